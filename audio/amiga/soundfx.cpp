// SoundFX module loading (samples inline or through the callback) and the row and tick handling.
#include "audio/amiga/soundfx.h"

#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// A position at or past the reported size gives 0; without the signed test the negative difference
// would become a huge unsigned length.
uint32 bytesLeft(Common::SeekableReadStream &stream) {
	const int32 left = stream.size() - stream.pos();
	return left > 0 ? (uint32)left : 0;
}

// A name that the callback may turn into a file name: no directories, drives or hidden files.
bool isPlainName(const char *name) {
	// The leading dot rules out "." and ".." as well as hidden files. An empty name passes, so
	// loadNamedInstrument() sorts those out first.
	if (name[0] == '.')
		return false;
	for (const char *c = name; *c; ++c)
		if (*c == '/' || *c == '\\' || *c == ':')
			return false;
	return true;
}

} // End of anonymous namespace

SoundFx::SoundFx(int rate, bool stereo)
    : Paula(stereo, rate, 0), _ticks(0), _delay(0), _numOrders(0), _curOrder(0), _curPos(0),
      _patternData(nullptr), _patternCount(0) {
	setTimerBaseValue(kPalCiaClock);
	// The null data pointers let the destructor run after a load() that failed before it reached
	// the instruments.
	memset(_instruments, 0, sizeof(_instruments));
	memset(_ordersTable, 0, sizeof(_ordersTable));
	memset(_effects, 0, sizeof(_effects));
}

SoundFx::~SoundFx() {
	free(_patternData);
	for (int i = 0; i < NUM_INSTRUMENTS; ++i)
		free(_instruments[i].data);
}

bool SoundFx::load(Common::SeekableReadStream *data, LoadCallback loadCb) {
	if (data == nullptr)
		return false;
	// Only a module that carries its samples starts with their sizes in bytes.
	uint32 sizes[NUM_INSTRUMENTS] = {};
	// These are 15 big-endian values, 60 bytes in all, and must be consumed before the header
	// because "SONG" follows them directly.
	if (!loadCb)
		for (int i = 0; i < NUM_INSTRUMENTS; ++i)
			sizes[i] = data->readUint32BE();

	FileHeader header;
	// A stream that ends early then leaves zeros in the fields it did not reach, not stack
	// contents.
	memset(&header, 0, sizeof(header));
	data->read(&header, sizeof(header));
	if (memcmp(header.mark, "SONG", 4) != 0) {
		warning("SoundFx: no SONG mark in the module");
		return false;
	}
	// The order list has to be in place before readPatterns(), which derives the number of
	// patterns from it.
	takeHeader(header);
	if (!readPatterns(*data))
		return false;
	for (int i = 0; i < NUM_INSTRUMENTS; ++i) {
		Instrument &ins = _instruments[i];
		ins.data = nullptr;
		ins.size = 0;
		if (!(loadCb ? loadNamedInstrument(ins, loadCb) : readInlineInstrument(*data, ins, i, sizes[i])))
			return false;
		clampToData(ins);
	}
	return true;
}

void SoundFx::takeHeader(const FileHeader &header) {
	_delay = header.delay;
	for (int i = 0; i < NUM_INSTRUMENTS; ++i) {
		const AmigaSampleRecord &record = header.instruments[i];
		Instrument &ins = _instruments[i];
		memset(ins.name, 0, sizeof(ins.name));
		// The field is one byte longer than the record's, so the zero fill above terminates even a
		// name that uses all 22 characters.
		memcpy(ins.name, record.name, sizeof(record.name));
		ins.len = record.lengthWords;
		ins.finetune = record.finetune;
		ins.volume = record.volume;
		ins.repeatPos = record.repeatStartWords;
		ins.repeatLen = record.repeatLengthWords;
	}
	memcpy(_ordersTable, header.orders, sizeof(_ordersTable));
	_numOrders = header.numOrders > NUM_ORDERS ? (byte)NUM_ORDERS : header.numOrders;
}

bool SoundFx::readPatterns(Common::SeekableReadStream &data) {
	// The module stores no pattern count, so it follows from the highest number in the used
	// orders: orders 0, 2, 1 give 3 patterns, or 3072 bytes. An empty list still gets one pattern.
	int highest = 0;
	for (int i = 0; i < _numOrders; ++i)
		if (_ordersTable[i] > highest)
			highest = _ordersTable[i];
	_patternCount = highest + 1;
	// Zeroed memory turns rows missing from a short file into empty cells: no note, no instrument,
	// no effect.
	_patternData = (byte *)calloc((size_t)_patternCount, PATTERN_SIZE);
	if (!_patternData) {
		warning("SoundFx: not enough memory for %d patterns", _patternCount);
		return false;
	}
	data.read(_patternData, (uint32)_patternCount * PATTERN_SIZE);
	return true;
}

bool SoundFx::readInlineInstrument(Common::SeekableReadStream &data, Instrument &ins, int index,
                                   uint32 size) {
	// The size comes from the file, so it is cut to what the stream still holds before it decides
	// an allocation. An instrument with nothing to read succeeds with null data and stays silent.
	if (size > bytesLeft(data))
		size = bytesLeft(data);
	if (size == 0)
		return true;
	ins.data = (int8 *)malloc(size);
	if (!ins.data) {
		warning("SoundFx: not enough memory for instrument %d", index + 1);
		return false;
	}
	ins.size = data.read(ins.data, size);
	return true;
}

bool SoundFx::loadNamedInstrument(Instrument &ins, LoadCallback loadCb) {
	if (!ins.name[0])
		return true;
	ins.name[8] = 0;
	if (!isPlainName(ins.name)) {
		warning("SoundFx: refused instrument name '%s'", ins.name);
		return false;
	}
	uint32 size = 0xFFFFFFFF; // stays so when the callback does not report the size
	ins.data = (int8 *)loadCb(ins.name, &size);
	if (!ins.data) {
		warning("SoundFx: instrument '%s' did not load", ins.name);
		return false;
	}
	ins.size = size;
	return true;
}

void SoundFx::clampToData(Instrument &ins) {
	// An odd last byte is dropped. The repeat start is limited before the repeat length, so the
	// subtraction cannot wrap: with 100 bytes (50 words), start 40 and length 20 become 40 and 10.
	const uint32 words = ins.size / 2;
	if (ins.len > words)
		ins.len = (uint16)words;
	if (ins.repeatPos > words)
		ins.repeatPos = (uint16)words;
	if (ins.repeatLen > words - ins.repeatPos)
		ins.repeatLen = (uint16)(words - ins.repeatPos);
}

void SoundFx::play() {
	_curPos = 0;
	_curOrder = 0;
	_ticks = 0;
	setInterruptFreqUnscaled(_delay);
	startPaula();
}

void SoundFx::setupPaulaChannel(int ch, const int8 *data, uint16 len, uint16 repeatPos, uint16 repeatLen) {
	// Lengths and positions are words here and bytes in the call, hence the doubling. An empty or
	// one-word sample leaves the channel's data as they were.
	if (data && len > 1)
		setChannelData((byte)ch, data, data + repeatPos * 2, len * 2, repeatLen * 2, 0);
}

// A cell holds the period in its high word, then four bits of instrument, four of effect and eight
// of parameter. 0x00D61520 is period 214, instrument 1, effect 5, parameter 32. The values 0xFFFD
// and 0xFFFE in the period's place are commands: the first only clears the effect, the second
// silences the channel.
void SoundFx::handlePattern(int ch, uint32 pat) {
	const uint16 note = (uint16)(pat >> 16);
	if (note == 0xFFFD) {
		_effects[ch] = 0;
		return;
	}
	_effects[ch] = (uint16)(pat & 0xFFFF);
	if (note == 0xFFFE) {
		disablePaulaChannel(ch);
		return;
	}
	const int ins = (pat >> 12) & 0xF;
	if (ins != 0) {
		const Instrument &i = _instruments[ins - 1];
		setupPaulaChannel(ch, i.data, i.len, i.repeatPos, i.repeatLen);
		int volume = i.volume;
		const int param = pat & 0xFF;
		// Effects 5 and 6 change the instrument's own volume once, as the note starts: volume 40
		// with parameter 32 would be 72 and is held at 63.
		switch ((pat >> 8) & 0xF) {
			case 5:
				volume += param;
				if (volume > 63)
					volume = 63;
				break;
			case 6:
				volume -= param;
				if (volume < 0)
					volume = 0;
				break;
			default:
				break;
		}
		setChannelVolume((byte)ch, (byte)volume);
	}
	// A zero period keeps the current pitch, so a cell can change the instrument alone.
	if (note != 0)
		setChannelPeriod((byte)ch, (int16)note);
}

void SoundFx::updateEffects(int ch) {
	const int effect = (_effects[ch] >> 8) & 0xF;
	switch (effect) {
		case 1:
		case 2:
		case 3:
		case 4:
		case 7:
		case 8:
			warning("Unhandled effect %d", effect);
			break;
		default:
			break;
	}
}

// Rows fall on every sixth tick, the first one six ticks after play(); the five ticks between go
// to updateEffects().
void SoundFx::handleTick() {
	++_ticks;
	if (_ticks == 6) {
		_ticks = 0;
		if (_curOrder >= _numOrders) {
			stopPaula();
			return;
		}
		// A row is 16 bytes, 4 per channel, so _curPos runs from 0 to 1008 through the 64 rows of
		// a pattern.
		const byte *row = _patternData + _ordersTable[_curOrder] * PATTERN_SIZE + _curPos;
		for (int ch = 0; ch < NUM_CHANNELS; ++ch)
			handlePattern(ch, READ_BE_UINT32(row + 4 * ch));
		_curPos += 16;
		if (_curPos > 1023) {
			_curPos = 0;
			++_curOrder;
			if (_curOrder == _numOrders)
				stopPaula();
		}
	} else {
		for (int ch = 0; ch < NUM_CHANNELS; ++ch)
			updateEffects(ch);
	}
}

AudioStream *makeSoundFxStream(Common::SeekableReadStream *data, SoundFx::LoadCallback loadCb, int rate,
                               bool stereo) {
	SoundFx *player = new SoundFx(rate, stereo);
	if (player->load(data, loadCb)) {
		player->play();
		return player;
	}
	delete player;
	return nullptr;
}

} // End of namespace Audio
