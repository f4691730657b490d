// The DOSBox OPL emulator: port mapping, timers and status, and the handlers over the two engine builds.
#include "audio/synth/dosbox-opl.h"

#include <math.h>

#include "audio/synth/dosbox-opl-engine.h"
#include "core/system.h"

namespace OPL {
namespace DOSBox {

// Timers ---------------------------------------------------------------------------------------------
// The timers' clock in seconds.
static double currentTime() {
	return g_system ? g_system->getMillis() / 1000.0 : 0.0;
}

void Timer::start(double time, int scale) {
	if (running)
		return; // a new preset takes effect only after a stop
	running = true;
	period = ((256 - preset) * scale) / 1000000.0;
	dueTime = time + period;
}

void Timer::update(double time) {
	if (!running || period == 0)
		return;
	if (time - dueTime >= 0 && !masked)
		overflowed = true;
}

void Timer::reset(double time) {
	overflowed = false;
	if (period != 0 && running)
		dueTime = time + (period - fmod(time - dueTime, period));
}

bool Chip::write(uint32 reg, uint8 val) {
	switch (reg) {
		case 0x02:
			timers[0].preset = val;
			return true;
		case 0x03:
			timers[1].preset = val;
			return true;
		case 0x04: {
			double time = currentTime();
			if (val & 0x80) {
				timers[0].reset(time);
				timers[1].reset(time);
				return true;
			}
			timers[0].update(time);
			timers[1].update(time);
			if (val & 0x01)
				timers[0].start(time, 80);
			else
				timers[0].stop();
			timers[0].masked = (val & 0x40) != 0;
			if (timers[0].masked)
				timers[0].overflowed = false;
			if (val & 0x02)
				timers[1].start(time, 320);
			else
				timers[1].stop();
			timers[1].masked = (val & 0x20) != 0;
			if (timers[1].masked)
				timers[1].overflowed = false;
			return true;
		}
		default:
			return false;
	}
}

uint8 Chip::read() {
	double time = currentTime();
	timers[0].update(time);
	timers[1].update(time);
	uint8 ret = 0;
	if (timers[0].overflowed)
		ret |= 0x80 | 0x40;
	if (timers[1].overflowed)
		ret |= 0x80 | 0x20;
	return ret;
}

// Handlers -------------------------------------------------------------------------------------------
// Both builds keep one chip per process; a second live handler of a build shares it.

// The register writes, rendering and reset of one build's free functions.
template <void (*kWrite)(uint32, uint8), void (*kGenerate)(int16 *, int), void (*kInit)(uint32)>
class EngineHandler : public Handler {
public:
	void writeReg(uint32 reg, uint8 val) override { kWrite(reg, val); }
	void generate(int16 *out, uint32 frames) override { kGenerate(out, (int)frames); }
	void init(uint32 rate) override { kInit(rate); }
};

namespace OPL2 {
class Handler : public EngineHandler<adlib_write, adlib_getsample, adlib_init> {
public:
	// The OPL2 has one register set: the value is the register.
	uint32 writeAddr(uint32, uint8 val) override { return val; }
};
} // End of namespace OPL2

namespace OPL3 {
class Handler : public EngineHandler<adlib_write, adlib_getsample, adlib_init> {
public:
	uint32 writeAddr(uint32 port, uint8 val) override {
		adlib_write_index(port, val);
		return opl_index;
	}
};
} // End of namespace OPL3

// The emulator ---------------------------------------------------------------------------------------
OPL::OPL(Config::OplType type) : _chipType(type), _outputRate(0), _engineHandler(nullptr), _addressLatch(0) {}

OPL::~OPL() {
	free();
}

void OPL::free() {
	delete _engineHandler;
	_engineHandler = nullptr;
}

bool OPL::init(int rate) {
	free();

	_addressLatch = 0;
	for (int c = 0; c < 2; ++c) {
		for (int t = 0; t < 2; ++t)
			_timerChips[c].timers[t] = Timer();
	}

	// A rate of 0 or less would give the engine infinite steps.
	if (rate <= 0)
		return false;
	switch (_chipType) {
		case Config::kOpl2:
			_engineHandler = new OPL2::Handler();
			break;
		case Config::kDualOpl2:
		case Config::kOpl3:
			_engineHandler = new OPL3::Handler();
			break;
		default:
			return false;
	}
	_engineHandler->init(rate);

	// 0x105  -------n  OPL3 mode: the second register set and the output enables take effect
	if (_chipType == Config::kDualOpl2)
		_engineHandler->writeReg(0x105, 1);

	_outputRate = rate;
	return true;
}

void OPL::reset() {
	init(_outputRate);
}

void OPL::write(int port, int val) {
	if (!_engineHandler)
		return;
	const uint8 v = (uint8)val;
	switch (_chipType) {
		case Config::kOpl2:
		case Config::kOpl3:
			if (!(port & 1)) {
				const uint32 mask = _chipType == Config::kOpl2 ? 0xFF : 0x1FF;
				_addressLatch = (uint16)(_engineHandler->writeAddr(port, v) & mask);
			} else if (!_timerChips[0].write(_addressLatch, v)) {
				_engineHandler->writeReg(_addressLatch, v);
			}
			break;
		case Config::kDualOpl2: {
			const int index = (port >> 1) & 1;
			if (!(port & 1)) {
				if (port & 8)
					_addressLatch = (uint16)(v | (v << 8));
				else if (index)
					_addressLatch = (uint16)((_addressLatch & 0x00FF) | (v << 8));
				else
					_addressLatch = (uint16)((_addressLatch & 0xFF00) | v);
			} else if (port & 8) {
				dualWrite(0, _addressLatch & 0xFF, v);
				dualWrite(1, _addressLatch >> 8, v);
			} else {
				dualWrite(index, index ? _addressLatch >> 8 : _addressLatch & 0xFF, v);
			}
			break;
		}
		default:
			break;
	}
}

void OPL::dualWrite(uint8 index, uint8 reg, uint8 val) {
	// The chips' own OPL3 mode register is not theirs to change.
	if (reg == 0x05)
		return;
	if (reg >= 0xE0 && reg <= 0xE8)
		val &= 3;
	if (_timerChips[index].write(reg, val))
		return;
	// Each chip sounds on its own side only.
	if (reg >= 0xC0 && reg <= 0xC8)
		val = (uint8)((val & 0x0F) | (index ? 0xA0 : 0x50));
	_engineHandler->writeReg(index ? reg + 0x100 : reg, val);
}

byte OPL::read(int port) {
	switch (_chipType) {
		case Config::kOpl2:
			return (port & 1) ? 0 : (_timerChips[0].read() | 0x06);
		case Config::kOpl3:
			return (port & 1) ? 0 : _timerChips[0].read();
		case Config::kDualOpl2:
			return (port & 1) ? 0xFF : (_timerChips[(port >> 1) & 1].read() | 0x06);
		default:
			return 0;
	}
}

void OPL::writeReg(int reg, int val) {
	switch (_chipType) {
		case Config::kOpl2:
		case Config::kDualOpl2:
		case Config::kOpl3: {
			const uint8 kept = _addressLatch & 0xFF;
			write(0x388, reg);
			write(0x389, val);
			write(0x388, kept);
			break;
		}
		default:
			break;
	}
}

void OPL::readBuffer(int16 *buffer, int length) {
	if (!_engineHandler)
		return;
	if (_chipType != Config::kOpl2)
		length >>= 1;
	if (length > 0)
		_engineHandler->generate(buffer, (uint32)length);
}

} // End of namespace DOSBox
} // End of namespace OPL
