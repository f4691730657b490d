// The Protracker player: plays a module on the Paula model with the Protracker command set (speed and
// tempo, slides, vibrato, arpeggio, jumps, breaks, loops and delays), looping the song endlessly.
#ifndef AUDIO_AMIGA_PROTRACKER_H
#define AUDIO_AMIGA_PROTRACKER_H

#include "audio/amiga/module.h"
#include "audio/amiga/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Modules {

class ProtrackerStream : public Audio::Paula {
public:
	// One period of a sine, scaled to 255.
	static const int16 sinetable[64];

	// Loads the module at offset of stream and starts playing; when it does not load the stream stays
	// stopped (see loaded()). The stream is not used after construction.
	ProtrackerStream(Common::SeekableReadStream *stream, int offset, int rate, bool stereo);
	~ProtrackerStream() override;

	bool loaded() const { return _loaded; }

protected:
	struct Track {
		byte sample; // to start at the end of the tick; 0 = none
		int16 period;
		Offset offset;
		byte volume;
		byte finetune;
		bool arpeggio;
		byte arpeggioNotes[3];
		uint16 portaToNote;
		byte portaToNoteSpeed;
		int32 vibrato;
		byte vibratoPos;
		byte vibratoSpeed;
		byte vibratoDepth;
		byte delaySample;
		byte delaySampleTick;
		byte lastSample; // the sample a retrigger restarts
	};

	// A cell's command, its parameter and the parameter's two nibbles.
	struct Command {
		byte code;
		byte param;
		byte x;
		byte y;
		explicit Command(const Note &n);
	};

	void interrupt() override;
	// The first tick of a row: each track's new note and its command.
	void updateRow();
	// Takes a cell's sample and note onto track t; returns the cell's valid sample header or null.
	SampleHeader *startNote(int t, const Note &n, const Command &cmd);
	void runRowCommand(int t, const Note &n, const Command &cmd, SampleHeader *s);
	// The first-tick E commands, x the sub-command and y its parameter.
	void runExtendedRowCommand(int t, const Note &n, byte x, byte y, SampleHeader *s);
	// The later ticks of a row.
	void updateEffects();
	void doPorta(int track);
	void doVibrato(int track);
	void doVolSlide(int track, byte up, byte down);
	void doPortaVolSlide(int track, const Command &cmd);
	void doVibratoVolSlide(int track, const Command &cmd);
	// The cell of track in the current row.
	const Note &currentNote(int track) const;
	// The valid sample header of a cell's sample number, or null (0 or above 31).
	SampleHeader *sampleOf(byte number);

	Module _module;
	bool _loaded;
	int _tick;
	int _row;
	int _pos;
	int _speed;
	int _bpm;
	bool _hasJumpToPattern;
	int _jumpToPattern;
	bool _hasPatternBreak;
	int _skipRow;
	bool _hasPatternLoop;
	int _patternLoopCount;
	int _patternLoopRow;
	byte _patternDelay;
	Track _track[NUM_CHANNELS];
};

} // End of namespace Modules

namespace Audio {

// A playing Protracker stream of the module at offset in stream, or null when it does not load. The
// caller keeps the read stream, which is not used afterwards.
AudioStream *makeProtrackerStream(Common::SeekableReadStream *stream, int offset = 0, int rate = 44100,
                                  bool stereo = true);

} // End of namespace Audio

#endif
