// The Infogrames player: songs of per-channel block lists, each block a byte code of notes, durations,
// instrument changes, volume envelopes and period slides, with the samples in a separate instruments
// file that several players may share. A song plays once, a number of times or forever.
#ifndef AUDIO_AMIGA_INFOGRAMES_H
#define AUDIO_AMIGA_INFOGRAMES_H

#include "audio/amiga/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class Infogrames : public Paula {
public:
	// The sample set of an instruments file.
	class Instruments {
	public:
		Instruments();
		~Instruments();
		Instruments(const Instruments &) = delete;
		Instruments &operator=(const Instruments &) = delete;

		// Reads the sample table and data; false when no sample lies in the file.
		bool load(Common::SeekableReadStream &ins);
		// The same for a game file; false when it does not open.
		bool load(const char *ins);
		void unload();

		byte getCount() const { return _count; }

	private:
		friend class Infogrames;

		struct Sample {
			const int8 *data;
			const int8 *dataRepeat;
			uint32 length;       // bytes; never past the sample data
			uint32 lengthRepeat; // bytes; never past the sample data
		};

		void init();

		Sample _samples[32];
		byte _count;
		int8 *_sampleData;
	};

	static const byte tickCount[];
	static const uint16 periods[];

	Infogrames(Instruments &ins, bool stereo = false, int rate = 44100, int interruptFreq = 0);
	~Infogrames() override;

	// Reads a song and starts it; false (not playing) when it is shorter than 20 bytes or its offsets
	// lie outside it.
	bool load(Common::SeekableReadStream &dum);
	// The same for a game file; false when it does not open.
	bool load(const char *dum);
	void unload();

	// -1: repeat forever; above 0: that many more times; otherwise stop at the end.
	int getRepeat() const { return _repCount; }
	void setRepeat(int repCount) { _repCount = repCount; }

protected:
	enum { kNone = -1 };

	// A volume envelope or period slide: four segments of (steps, signed delta, ticks per step).
	struct Slide {
		int32 data; // first segment in the song data; kNone: no slide
		int8 loopAmount;
		byte segmentOffset; // 0, 3, 6 or 9
		int16 base;
		int16 value;
		byte tickCount;
		byte stepCount;
		byte flags; // bit 0: add the delta next; bit 2: finished; bit 7: loop
	};
	struct Channel {
		int32 cmdBlockIndices; // the block list
		int32 cmdBlocks;       // position in the block list
		int32 cmds;            // position in the current block
		byte ticks;
		byte tickCount;
		Slide volSlide;
		Slide periodSlide;
		int16 period;
		int8 periodMod;
		byte flags; // bit 0: start; bit 6: finished
	};

	void interrupt() override;
	void init();
	void reset();
	// The channel's volume and period for this tick, reading its commands when its note ends.
	void getNextSample(Channel &chn);
	// Moves to the channel's next command block; false (the channel finished) after the last.
	bool startNextBlock(Channel &chn);
	// A note command (below 0x80): the note's period, both slides from their start.
	void startNote(Channel &chn, int cmd);
	// The commands from 0x80 on: duration, sample, slides and transpose.
	void runCommand(Channel &chn, int cmd);
	static void restartSlide(Slide &sl);
	// The volume and period of the channel's slides.
	void tuneChannel(Channel &chn);
	int16 tune(Slide &slide, int16 start);
	// Byte at offset p of the song data, or -1 past its end.
	int dataByte(int32 p) const;

	Instruments *_instruments;
	byte *_data;
	uint32 _dataSize;
	int _repCount;
	int32 _subSong;
	int32 _cmdBlocks;
	int32 _volSlideBlocks;
	int32 _periodSlideBlocks;
	byte _speedCounter;
	byte _speed;
	uint16 _volume;
	int16 _period;
	byte _sample;
	Channel _chn[4];
};

} // End of namespace Audio

#endif
