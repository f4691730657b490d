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

	void interrupt() override;
	void updateRow();
	void updateEffects();
	void doPorta(int track);
	void doVibrato(int track);
	void doVolSlide(int track, byte up, byte down);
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
