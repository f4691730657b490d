// The DOSBox OPL emulator: one OPL2, two OPL2 chips as a stereo pair, or one OPL3 in front of the FM
// engine of dosbox-opl-engine.h, with the I/O port mapping, the two timers and the status byte of each
// chip. The engine's chip state is process-wide: every emulator of the same engine kind shares it.
#ifndef AUDIO_SYNTH_DOSBOX_OPL_H
#define AUDIO_SYNTH_DOSBOX_OPL_H

#include "audio/synth/opl.h"
#include "core/types.h"

namespace OPL {
namespace DOSBox {

// One hardware timer; times are in seconds.
struct Timer {
	double dueTime; // when the timer overflows
	double period;  // seconds from start to overflow; 0 until first started
	bool running;
	bool overflowed; // the flag the status byte reports
	bool masked;     // a masked timer never sets overflowed
	uint8 preset;    // start value of the count

	Timer() : dueTime(0), period(0), running(false), overflowed(false), masked(false), preset(0) {}

	// Starts counting from preset at time, scale microseconds per count; a running timer is left alone.
	void start(double time, int scale);
	void stop() { running = false; }
	// Sets overflowed once the due time has passed (unless masked).
	void update(double time);
	// Clears overflowed; a running timer's next overflow stays on its grid of whole periods.
	void reset(double time);
};

// The timer and status part of one chip.
struct Chip {
	Timer timers[2]; // timer 1: 80 microseconds per count, timer 2: 320

	// Handles the timer registers 2, 3 and 4 and returns true; false for any other register.
	//   0x02  tttttttt  timer 1 preset
	//   0x03  tttttttt  timer 2 preset
	//   0x04  r12---21  reset flags, mask timer 1, mask timer 2, start timer 2, start timer 1
	bool write(uint32 reg, uint8 val);
	// The status byte: 0x80 when either timer overflowed, 0x40 timer 1, 0x20 timer 2.
	uint8 read();
};

// One engine kind as the emulator drives it; OPL2::Handler and OPL3::Handler (in dosbox-opl.cpp) drive
// the process's one chip of each build.
class Handler {
public:
	virtual ~Handler() {}
	// An address port write; returns the register index it selects.
	virtual uint32 writeAddr(uint32 port, uint8 val) = 0;
	virtual void writeReg(uint32 reg, uint8 val) = 0;
	// Renders frames frames: one value each from an OPL2, a left and right pair from an OPL3.
	virtual void generate(int16 *out, uint32 frames) = 0;
	// Resets the engine for an output rate in Hz.
	virtual void init(uint32 rate) = 0;
};

class OPL : public ::OPL::OPL {
public:
	// An emulator of the chip kind; it has no engine until init.
	explicit OPL(Config::OplType type);
	~OPL() override;

	// Makes a fresh engine for the rate; false for an unknown chip kind or a rate that is not positive.
	bool init(int rate) override;
	// init again at the same rate.
	void reset() override;
	// Port writes: 0x388/0x389 the OPL2 or the OPL3's first register set, 0x38A/0x38B the OPL3's second
	// one; on a dual OPL2 base+0/1 chip 0, base+2/3 chip 1, base+8/9 both. Only bits 0, 1 and 3 count.
	void write(int port, int val) override;
	// The status byte of the chip the port selects (even port); the odd ports give 0 (0xFF dual OPL2).
	byte read(int port) override;
	// Writes one register through the ports, the timers included; the address latch keeps its low byte.
	void writeReg(int reg, int val) override;
	// Renders length values: length frames of an OPL2, length / 2 stereo frames otherwise.
	void readBuffer(int16 *buffer, int length) override;
	bool isStereo() const override { return _chipType != Config::kOpl2; }

private:
	void free();
	// One data write to chip index (0 or 1) of a dual OPL2.
	void dualWrite(uint8 index, uint8 reg, uint8 val);

	Config::OplType _chipType;
	uint32 _outputRate;
	Handler *_engineHandler;
	Chip _timerChips[2];
	uint16 _addressLatch;
};

} // End of namespace DOSBox
} // End of namespace OPL

#endif
