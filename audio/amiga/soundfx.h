// The SoundFX player: 15 instruments, an order list of patterns of 64 rows by 4 channels, a row every
// 6 ticks at a CIA timer rate from the file. Sample data follow the module or come from files named
// after the instruments through the engine's callback. The song plays once.
#ifndef AUDIO_AMIGA_SOUNDFX_H
#define AUDIO_AMIGA_SOUNDFX_H

#include "audio/amiga/paula.h"
#include "audio/amiga/sample-record.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class SoundFx : public Paula {
public:
	// Returns the sample data of the named instrument, allocated with malloc (the player frees it), or
	// null. When size is not null the callback stores the data's size in bytes there.
	typedef byte *(*LoadCallback)(const char *name, uint32 *size);

	enum { NUM_CHANNELS = 4, NUM_INSTRUMENTS = 15, NUM_ORDERS = 128, PATTERN_SIZE = 1024 };

	SoundFx(int rate, bool stereo);
	~SoundFx() override;

	// Reads the module (with a callback the stream starts at "SONG" and the samples come from it);
	// false with a warning on a missing mark, a failed allocation, a refused name or a missing sample.
	bool load(Common::SeekableReadStream *data, LoadCallback loadCb);
	// Starts the song from its first order.
	void play();

protected:
	struct Instrument {
		char name[23];
		uint16 len; // words
		byte finetune;
		byte volume;
		uint16 repeatPos; // words
		uint16 repeatLen; // words
		int8 *data;       // owned (malloc); null when absent
		uint32 size;      // bytes of data; the lengths above never reach past them
	};

	// The module from its "SONG" mark up to the patterns.
	struct FileHeader {
		char mark[4];
		Common::BE16 delay; // CIA timer value of a tick
		byte reserved[14];
		AmigaSampleRecord instruments[NUM_INSTRUMENTS];
		byte numOrders;
		byte reserved2;
		byte orders[NUM_ORDERS];
	};
	static_assert(sizeof(FileHeader) == 600, "SoundFX header size");

	// Decodes the header's fields into the player's.
	void takeHeader(const FileHeader &header);
	// Reads the patterns the order list uses; false when their memory could not be had.
	bool readPatterns(Common::SeekableReadStream &data);
	// Reads up to size bytes of instrument index's data from the module; false when out of memory.
	bool readInlineInstrument(Common::SeekableReadStream &data, Instrument &ins, int index, uint32 size);
	// Loads a named instrument's data through the callback; false for a refused name or missing data.
	bool loadNamedInstrument(Instrument &ins, LoadCallback loadCb);
	// Keeps the lengths in words inside the data.
	static void clampToData(Instrument &ins);

	void interrupt() override { handleTick(); }
	void handleTick();
	void handlePattern(int ch, uint32 pat);
	void updateEffects(int ch);
	void setupPaulaChannel(int ch, const int8 *data, uint16 len, uint16 repeatPos, uint16 repeatLen);
	void disablePaulaChannel(int ch) { disableChannel((byte)ch); }

	byte _ticks;
	uint16 _delay;
	Instrument _instruments[NUM_INSTRUMENTS];
	byte _numOrders;
	byte _curOrder;
	uint16 _curPos;
	byte _ordersTable[NUM_ORDERS];
	byte *_patternData;
	int _patternCount;
	uint16 _effects[NUM_CHANNELS];
};

// A playing SoundFX stream, or null when the module does not load. The caller keeps the read stream.
AudioStream *makeSoundFxStream(Common::SeekableReadStream *data, SoundFx::LoadCallback loadCb,
                               int rate = 44100, bool stereo = true);

} // End of namespace Audio

#endif
