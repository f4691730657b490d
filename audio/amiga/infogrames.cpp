// Infogrames instruments and songs: loading, the block and command reader, and the envelope and slide
// stepping. Every position taken from a file is checked against the data before it is read.
#include "audio/amiga/infogrames.h"

#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "files/file.h"

namespace Audio {

// Plays a four-channel song from one block of memory, addressing its parts by offsets, with kNone
// for a missing one. load turns the header into offsets and starts Paula; interrupt then visits
// each channel in turn. A channel reads commands until a note begins, and between notes only its
// slides move. Results pass through _volume, _period and _sample, which the channels share, so
// interrupt forwards them channel by channel. The instruments belong to a separate object, which
// must outlive the player.
const byte Infogrames::tickCount[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};

// Twelve entries make an octave: entry 12, 13672, is about half of entry 0, 27340, and a smaller
// period sounds higher. Every value fits the int16 that startNote stores.
const uint16 Infogrames::periods[] = {
    27340, 25804, 24357, 22990, 21699, 20483, 19334, 18247, 17222, 16267, 15347, 14482,        // 0
    13672, 12905, 12179, 11498, 10854, 10241, 9574,  9125,  8623,  8132,  7678,  7246,         // 12
    6844,  6454,  6092,  5750,  5427,  5121,  4836,  4565,  4308,  4067,  3838,  3622,         // 24
    3419,  3227,  3045,  2875,  2715,  2562,  2418,  2281,  2153,  2033,  1919,  1811,         // 36
    1709,  1613,  1522,  1437,  1357,  1280,  1208,  1141,  1077,  1016,  959,   906,          // 48
    854,   806,   761,   719,   678,   640,   604,   570,   538,   508,   480,   453,          // 60
    427,   403,   381,   359,   339,   320,   302,   285,   269,   254,   240,   226,          // 72
    214,   202,   190,   180,   170,   160,   151,   143,   135,   127,   120,   112,          // 84
    96,    80,    64,    48,    32,    16,    0,     0,     32,    8224,  8224,  8224,         // 96
    8224,  12336, 12336, 12320, 8224,  8224,  8224,  8224,  8224,  8224,  8224,  8224,         // 108
    8336,  16448, 16448, 16448, 16448, 16448, 16448, 16448, 16396, 3084,  3084,  3084,         // 120
    3084,  3136,  16448, 16448, 16448, 2313,  2313,  2313,  257,   257,   257,   257,          // 132
    257,   257,   257,   257,   257,   257,   16448, 16448, 16448, 2570,  2570,  2570,         // 144
    514,   514,   514,   514,   514,   514,   514,   514,   514,   514,   16448, 16448, 8192}; // 156

namespace {

enum { kPeriodCount = 169, kTickCountCount = 12 };

// Commands one channel may read in one interrupt before it is taken for stuck and finished.
const int kMaxCommandsPerStep = 65536;

} // End of anonymous namespace

// Instruments ---------------------------------------------------------------------------------------------

Infogrames::Instruments::Instruments() {
	init();
}

Infogrames::Instruments::~Instruments() {
	free(_sampleData);
}

// Forgets the sample block without freeing it, so unload has to free it first.
void Infogrames::Instruments::init() {
	memset(_samples, 0, sizeof(_samples));
	_count = 0;
	_sampleData = nullptr;
}

void Infogrames::Instruments::unload() {
	free(_sampleData);
	init();
}

bool Infogrames::Instruments::load(const char *ins) {
	Common::File f;
	if (!f.open(ins))
		return false;
	return load(f);
}

// The table carries no entry count: reading stops at the first entry that points before its own
// end or past the end of the samples. A failed load leaves no instruments, because _count is set
// only after the last check.
bool Infogrames::Instruments::load(Common::SeekableReadStream &ins) {
	unload();

	uint32 starts[32], repeats[32], lengths[32], repeatLengths[32];
	const uint32 end = ins.readUint32BE();
	uint32 lowest = end;
	int i = 0;
	while (i <= 31 && !ins.eos()) {
		const uint32 start = ins.readUint32BE();
		const uint32 repeat = ins.readUint32BE();
		// Positions count from byte 4 of the file. The first entry fills file bytes 4 to 19, so
		// its sample can start at 16 at the earliest.
		const uint32 entryEnd = (uint32)ins.pos() + 4;
		if (ins.eos() || start > end || repeat > end || start < entryEnd || repeat < entryEnd)
			break;
		lowest = MIN(lowest, MIN(start, repeat));
		ins.skip(4);
		lengths[i] = (uint32)ins.readUint16BE() * 2;
		repeatLengths[i] = (uint32)ins.readUint16BE() * 2;
		starts[i] = start;
		repeats[i] = repeat;
		++i;
	}
	if (lowest >= end)
		return false;

	// The sample block ends where the file does when the file is shorter than its table says.
	uint32 size = end - lowest;
	const int64 available = (int64)ins.size() - ((int64)lowest + 4);
	if (available <= 0)
		return false;
	if (size > (uint32)available)
		size = (uint32)available;
	_sampleData = (int8 *)malloc(size);
	if (!_sampleData)
		return false;
	ins.seek((int32)(lowest + 4));
	size = ins.read(_sampleData, size);

	_count = (byte)i;
	for (int j = 0; j < i; ++j) {
		Sample &s = _samples[j];
		const uint32 start = starts[j] - lowest, repeat = repeats[j] - lowest;
		// A sample that begins past the data read gets length 0 and a pointer to the end; one at
		// 90 of 100 bytes with length 40 is cut to 10.
		s.data = _sampleData + MIN(start, size);
		s.dataRepeat = _sampleData + MIN(repeat, size);
		s.length = start < size ? MIN(lengths[j], size - start) : 0;
		s.lengthRepeat = repeat < size ? MIN(repeatLengths[j], size - repeat) : 0;
	}
	return true;
}

// Player ----------------------------------------------------------------------------------------------------

Infogrames::Infogrames(Instruments &ins, bool stereo, int rate, int interruptFreq)
    : Paula(stereo, rate, (uint)interruptFreq), _instruments(&ins), _data(nullptr), _dataSize(0),
      _repCount(-1) {
	memset(_chn, 0, sizeof(_chn));
	reset();
}

Infogrames::~Infogrames() {
	free(_data);
}

// Rewinds the song but keeps the offsets load found, so interrupt can use it for repeats. Flag 1
// makes getNextSample begin again at cmdBlockIndices.
void Infogrames::init() {
	_volume = 0;
	_period = 0;
	_sample = 0;
	_speedCounter = _speed;
	for (int i = 0; i < 4; ++i) {
		Channel &c = _chn[i];
		c.cmdBlocks = kNone;
		c.cmds = kNone;
		c.ticks = 0;
		c.tickCount = 0;
		c.period = 0;
		c.periodMod = 0;
		c.flags = 1;
		memset(&c.volSlide, 0, sizeof(c.volSlide));
		memset(&c.periodSlide, 0, sizeof(c.periodSlide));
		c.volSlide.data = kNone;
		c.periodSlide.data = kNone;
	}
	_end = _data == nullptr;
}

void Infogrames::reset() {
	stopPlay();
	init();
	_subSong = kNone;
	_cmdBlocks = kNone;
	_volSlideBlocks = kNone;
	_periodSlideBlocks = kNone;
	_speed = 0;
	_speedCounter = 0;
	for (int i = 0; i < 4; ++i)
		_chn[i].cmdBlockIndices = kNone;
}

void Infogrames::unload() {
	stopPlay();
	free(_data);
	// Cleared before reset, because init derives _end from it.
	_data = nullptr;
	_dataSize = 0;
	clearVoices();
	reset();
}

bool Infogrames::load(const char *dum) {
	Common::File f;
	if (!f.open(dum))
		return false;
	return load(f);
}

bool Infogrames::load(Common::SeekableReadStream &dum) {
	unload();
	const int32 size = dum.size();
	if (size < 20)
		return false;
	dum.seek(0);
	_data = (byte *)malloc(size);
	if (!_data)
		return false;
	_dataSize = dum.read(_data, size);
	if (_dataSize < 20)
		return false;

	const uint32 sub = READ_BE_UINT16(_data);
	// The sub-song header itself (16 bytes) must be there too.
	if (sub + 16 > _dataSize)
		return false;
	// Offsets in the header count from the sub-song: with sub 32, a word of 40 places a list at
	// 72.
	_subSong = (int32)sub;
	const byte *s = _data + sub;
	_speedCounter = _speed = s[1];
	_volSlideBlocks = (int32)(sub + READ_BE_UINT16(s + 2));
	_periodSlideBlocks = (int32)(sub + READ_BE_UINT16(s + 4));
	bool inside = (uint32)_volSlideBlocks <= _dataSize && (uint32)_periodSlideBlocks <= _dataSize;
	for (int i = 0; i < 4; ++i) {
		_chn[i].cmdBlockIndices = (int32)(sub + READ_BE_UINT16(s + 6 + 2 * i));
		_chn[i].flags = 1;
		inside = inside && (uint32)_chn[i].cmdBlockIndices <= _dataSize;
	}
	_cmdBlocks = (int32)(sub + 16);
	if (!inside)
		return false;
	startPaula();
	return true;
}

// Returns -1 outside the data, which no real byte can be; callers treat it as an end mark or turn
// it into 0.
int Infogrames::dataByte(int32 p) const {
	if (p < 0 || (uint32)p >= _dataSize)
		return -1;
	return _data[p];
}

// Advances a slide by one interrupt and returns start plus its offset, not below 0. A record holds
// four segments of three bytes: steps, signed change, interrupts per step. A first segment of 3,
// 5, 2 with start 0 returns 5, 5, 10, 10, 15, 15 before the next one begins.
int16 Infogrames::tune(Slide &slide, int16 start) {
	if (slide.data == kNone)
		return start < 0 ? 0 : start;
	const int32 seg = slide.data + slide.segmentOffset;
	const int steps = MAX(dataByte(seg), 0);
	const int8 delta = (int8)MAX(dataByte(seg + 1), 0);
	const int ticksPerStep = MAX(dataByte(seg + 2), 0);

	if (slide.flags & 1)
		slide.value = (int16)(slide.value + delta);
	slide.flags &= ~1;

	int16 result = (int16)(start + slide.value - slide.base);
	if (result < 0)
		result = 0;
	if (slide.flags & 4)
		return result;

	if (++slide.tickCount != ticksPerStep)
		return result;
	slide.tickCount = 0;
	if (++slide.stepCount != steps) {
		slide.flags |= 1;
		return result;
	}
	slide.stepCount = 0;
	slide.segmentOffset += 3;
	if (slide.segmentOffset == 12) {
		if (!(slide.flags & 0x80)) {
			slide.flags |= 4;
			return result;
		}
		// A repeat goes back to the second segment, so the first is played only once per note; the
		// growing base takes a further loopAmount off each pass.
		slide.base = (int16)(slide.base + slide.loopAmount);
		slide.segmentOffset = 3;
	}
	slide.flags |= 1;
	return result;
}

void Infogrames::getNextSample(Channel &chn) {
	if (chn.flags & 64)
		return;

	bool nextBlock = false;
	if (chn.flags & 1) {
		chn.flags &= ~1;
		chn.cmdBlocks = chn.cmdBlockIndices;
		nextBlock = true;
	} else {
		// Ticks pass only when the shared counter reaches 0: with _speed 3 and a length of 4,
		// successive notes start 12 interrupts apart.
		if (_speedCounter == 0)
			--chn.ticks;
		if (chn.ticks != 0) {
			tuneChannel(chn);
			return;
		}
		chn.ticks = chn.tickCount;
	}

	for (int steps = 0;; ++steps) {
		if (steps >= kMaxCommandsPerStep)
			nextBlock = true, chn.cmdBlocks = kNone;
		if (nextBlock) {
			nextBlock = false;
			if (!startNextBlock(chn))
				return;
		}

		const int cmd = dataByte(chn.cmds);
		if (cmd < 0 || cmd == 0xFF) {
			nextBlock = true;
			continue;
		}
		++chn.cmds;
		if (cmd < 0x80) {
			startNote(chn, cmd);
			return;
		}
		runCommand(chn, cmd);
	}
}

bool Infogrames::startNextBlock(Channel &chn) {
	const int block = dataByte(chn.cmdBlocks);
	if (block < 0 || block == 0xFF) {
		chn.flags |= 64;
		_volume = 0;
		return false;
	}
	++chn.cmdBlocks;
	const int32 entry = _cmdBlocks + 2 * block;
	// Block 3 is found through the word at _cmdBlocks + 6. A missing entry gives kNone, which the
	// caller takes for an empty block and passes over.
	chn.cmds =
	    (entry >= 0 && (uint32)entry + 2 <= _dataSize) ? _subSong + READ_BE_UINT16(_data + entry) : kNone;
	return true;
}

void Infogrames::startNote(Channel &chn, int cmd) {
	// Note 0 ignores periodMod. The clip catches sums such as 127 + 127, which becomes 168.
	int n = cmd ? cmd + chn.periodMod : 0;
	n = CLIP(n, 0, kPeriodCount - 1);
	chn.period = (int16)periods[n];
	Slide *slides[2] = {&chn.volSlide, &chn.periodSlide};
	// The slides chosen earlier run afresh for each note, and their loop flag 0x80 is kept.
	for (Slide *sl : slides) {
		restartSlide(*sl);
		sl->flags = (byte)((sl->flags | 1) & ~4);
	}
	tuneChannel(chn);
}

void Infogrames::runCommand(Channel &chn, int cmd) {
	if (cmd < 0xA0) {
		// 0x83 selects 6 ticks. The low four bits can exceed the table, so 12 to 15 give its last
		// entry, 96.
		chn.ticks = chn.tickCount = tickCount[MIN(cmd & 0x0F, kTickCountCount - 1)];
	} else if (cmd < 0xC0) {
		_sample = (byte)(cmd & 0x1F);
	} else if (cmd < 0xE0) {
		Slide &sl = chn.volSlide;
		// A record is 13 bytes: a head, whose top bit asks for looping and whose other bits give
		// loopAmount, then the four segments.
		const int32 rec = _volSlideBlocks + 13 * (cmd & 0x1F);
		const int head = dataByte(rec);
		sl.data = (head >= 0 && (uint32)rec + 13 <= _dataSize) ? rec + 1 : kNone;
		sl.flags = (byte)(((head < 0 ? 0 : head) & 0x80) | 1);
		sl.loopAmount = (int8)((head < 0 ? 0 : head) & 0x7F);
		restartSlide(sl);
	} else if (cmd == 0xE0) {
		chn.periodMod = (int8)MAX(dataByte(chn.cmds), 0);
		++chn.cmds;
	} else if (cmd == 0xE1 || cmd == 0xE2) {
		Slide &sl = chn.periodSlide;
		const int num = MAX(dataByte(chn.cmds), 0);
		++chn.cmds;
		const int32 rec = _periodSlideBlocks + 13 * num;
		sl.data = ((uint32)rec + 13 <= _dataSize) ? rec + 1 : kNone;
		sl.loopAmount = 0;
		restartSlide(sl);
		// E1 loops, while E2 runs once and then holds; the record's head byte is not consulted
		// here.
		sl.flags = cmd == 0xE1 ? 0x81 : 1;
	} else if (cmd != 0xE3) {
		warning("Unknown Infogrames command: %X", cmd);
	}
}

// Leaves flags, data and loopAmount to the caller.
void Infogrames::restartSlide(Slide &sl) {
	sl.segmentOffset = 0;
	sl.base = sl.value = 0;
	sl.tickCount = sl.stepCount = 0;
}

// The volume starts from 0, so a channel without a volume slide is silent.
void Infogrames::tuneChannel(Channel &chn) {
	_volume = (uint16)MAX<int16>(0, tune(chn.volSlide, 0));
	_period = tune(chn.periodSlide, chn.period);
}

void Infogrames::interrupt() {
	if (!_data) {
		clearVoices();
		return;
	}
	// Lowered before the loop and reloaded after it, so all four channels see 0 in the same
	// interrupt.
	--_speedCounter;
	_sample = 0xFF;
	for (int i = 0; i < 4; ++i) {
		// Cleared for each channel, since a finished one returns at once and must not inherit its
		// predecessor's values.
		_volume = 0;
		_period = 0;
		getNextSample(_chn[i]);
		setChannelVolume((byte)i, (byte)(_volume & 0xFF));
		setChannelPeriod((byte)i, _period);
		if (_sample != 0xFF && _sample < _instruments->_count) {
			const Instruments::Sample &s = _instruments->_samples[_sample];
			setChannelData((byte)i, s.data, s.dataRepeat, s.length, s.lengthRepeat, 0);
			_sample = 0xFF;
		}
	}
	if (_speedCounter == 0)
		_speedCounter = _speed;

	if ((_chn[0].flags & 64) && (_chn[1].flags & 64) && (_chn[2].flags & 64) && (_chn[3].flags & 64)) {
		// A _repCount of 2 plays the song three times, -1 repeats it without end and 0 stops it.
		if (_repCount > 0) {
			--_repCount;
			init();
		} else if (_repCount == -1) {
			init();
		} else {
			stopPaula();
		}
	}
}

} // End of namespace Audio
