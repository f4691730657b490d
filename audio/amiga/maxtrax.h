// The MaxTrax player: MIDI-like scores of timed note, controller, tempo and special events on 16
// channels, and sampled instruments with attack and release envelopes in several octaves, mapped onto
// Paula's four voices; a 17th channel plays sound effects over the score.
#ifndef AUDIO_AMIGA_MAXTRAX_H
#define AUDIO_AMIGA_MAXTRAX_H

#include "audio/amiga/paula.h"
#include "core/endian-fields.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class MaxTrax : public Paula {
public:
	enum { kNumPatches = 64, kNumChannels = 17, kSfxChannel = 16, kNumRepeatPoints = 4 };

	// tickRate ticks a second (50 for PAL); load keeps at most scoreLimit scores.
	MaxTrax(int rate, bool stereo, uint16 tickRate = 50, uint16 scoreLimit = 128);
	~MaxTrax() override;

	// Reads scores and/or samples of a MaxTrax file; false (with a warning, having freed what it was
	// loading) on a foreign file, a file that ends early or claims more than it holds, or no memory.
	bool load(Common::SeekableReadStream &musicData, bool loadScores = true, bool loadSamples = true);
	void freeScores();
	void freePatches();

	// Starts score index from its beginning; false for an index that is not loaded.
	bool playSong(int index, bool loop = false);
	// Moves the playing score forward to its count-th marker (or its end) from the next event on.
	void advanceSong(int count = 1);
	// Ends the score; sound effects go on.
	void stopMusic();
	// Tempo in 1/16 beats a minute.
	void setTempo(uint16 tempo);
	// The function special events call with their value; null: none.
	void setSignalCallback(void (*callback)(int));
	// A sound effect: note of patch for duration milliseconds at volume (0 to 255) on the left or right
	// voices; the voice it plays on, or -1 when none was free or the patch has no samples.
	int8 playNote(byte note, byte patch, uint16 duration, uint16 volume, bool rightSide);

	// Debugging hooks of the score format; they print nothing.
	struct Event;
	struct Score;
	static void outPutEvent(const Event &ev, int num = -1);
	static void outPutScore(const Score &sc, int num = -1);

	struct Event {
		uint16 startTime; // score time since the previous event
		uint16 data;      // note length or argument
		byte command;
		byte parameter;
	};

	// events holds eventCount events and one end-of-score event after them.
	struct Score {
		Event *events;
		uint32 eventCount;
	};

	struct EnvelopePoint {
		uint16 duration; // milliseconds
		uint16 volume;   // 0 to 0x8000
	};

	struct Patch {
		EnvelopePoint *envelope; // attack points, then release points
		uint16 attackPoints;
		uint16 releasePoints;
		int16 tune;          // 1/288 octave
		uint16 volume;       // sustain volume without attack points, 0x8000 = full
		int8 *samples;       // every octave after the other, each twice as long as the one before
		uint32 sampleLength; // attack + sustain bytes of octave 0
		uint32 attackLength;
		uint16 octaves;
	};

	struct ChannelContext {
		const Patch *patch;
		uint16 registeredParameter;
		uint16 modulation;
		uint16 modulationTime;
		uint16 microtonal;
		uint16 portamentoTime; // milliseconds
		uint16 pitchBend;      // 14 bits, 0x2000 = centre
		int16 pitchOffset;     // 256 units a semitone
		int8 bendRange;        // semitones
		byte volume;           // 128 and above unscaled, 0 silent
		byte flags;
		bool altered;
		byte lastNote; // 255: none
	};

	// ChannelContext flags.
	enum { kFlagRightSide = 1, kFlagPortamento = 2, kFlagSustain = 4, kFlagMono = 8, kFlagMicroTonal = 16 };

	struct VoiceContext {
		ChannelContext *channel; // null: free
		const Patch *patch;
		const EnvelopePoint *envelope; // null: no envelope step running
		int32 noteValue;               // 16.16 base-2 logarithm of the period, octave removed
		uint32 ticksLeft;              // milliseconds * 256 left in the envelope step
		uint32 portaTicks;             // milliseconds * 256 since the slide began
		int32 volumeIncrement;
		uint16 pointsLeft;
		uint16 noteVolume;
		uint16 envelopeVolume; // 0 to 0x8000
		uint16 lastPeriod;     // 0: silent
		byte baseNote, endNote;
		byte octave;
		byte priority;
		byte status;
		byte lastVolume;
		byte tieBreak;
		bool releasePending; // ended while the sustain pedal was down
		bool sliding;
		byte endCount;  // DMA count that ends a note without a sustain part; 0: none
		int32 stopTime; // -1: no end pending
	};

	// VoiceContext status, from free to the start of an attack.
	enum {
		kStatusFree,
		kStatusHalt,
		kStatusDecay,
		kStatusRelease,
		kStatusSustain,
		kStatusAttack,
		kStatusStart
	};

protected:
	// The file starts with this header, then (when flags say so) a 256-byte microtonal table, the
	// score count and the scores, each an event count and its events, then the patches.
	struct FileHeader {
		Common::BE32 tag; // "MXTX"
		Common::BE16 tempo;
		Common::BE16 flags; // 1 filter, 2 velocity, 0x8000 microtonal table
	};
	static_assert(sizeof(FileHeader) == 8, "MaxTrax header size");

	struct EventRecord {
		byte command;
		byte parameter;
		Common::BE16 startTime;
		Common::BE16 data;
	};
	static_assert(sizeof(EventRecord) == 6, "MaxTrax event size");

	// A patch as the file has it; its envelope points and sample data follow.
	struct PatchRecord {
		Common::BE16 number;
		Common::BE16 tune; // signed
		Common::BE16 volume;
		Common::BE16 octaves;
		Common::BE32 attackLength;
		Common::BE32 sustainLength;
		Common::BE16 attackPoints;
		Common::BE16 releasePoints;
	};
	static_assert(sizeof(PatchRecord) == 20, "MaxTrax patch size");

	struct EnvelopeRecord {
		Common::BE16 duration;
		Common::BE16 volume;
	};
	static_assert(sizeof(EnvelopeRecord) == 4, "MaxTrax envelope point size");

	// The steps of load; each returns the warning of its failure, or null. readScores keeps up to
	// wanted scores and counts them in kept.
	const char *readScores(Common::SeekableReadStream &musicData, uint16 wanted, uint16 &kept);
	const char *skipScores(Common::SeekableReadStream &musicData, uint32 count);
	const char *readPatches(Common::SeekableReadStream &musicData);
	// A patch's envelope and sample data, after its record.
	const char *readPatchData(Common::SeekableReadStream &musicData, Patch &patch, uint32 points,
	                          size_t dataSize);

	void interrupt() override;

	// Voices, envelopes and controllers.
	int8 noteOn(ChannelContext &channel, byte note, uint16 volume, uint16 priority);
	// The highest voice playing channel, or -1.
	int8 lastVoiceOf(const ChannelContext &channel) const;
	// A legato note: voice slides from its note to note.
	void slideLegato(VoiceContext &voice, ChannelContext &channel, byte note, uint16 volume);
	// Starts note of the channel's patch on voice v from its attack.
	void startVoice(byte v, ChannelContext &channel, byte note, uint16 volume, uint16 priority);
	// Hands voice v's octave of its patch's sample to Paula: the attack part, then the sustain loop.
	void startVoiceSample(byte v);
	int8 pickvoice(uint side, int16 priority);
	void killVoice(byte voice);
	uint16 calcNote(const VoiceContext &voice) const;
	void controlCh(ChannelContext &channel, byte controller, byte value);
	// Sets flag for a switch controller's value.
	static void setSwitch(ChannelContext &channel, byte flag, byte value);
	// The pedal is up: the notes that ended under it go into their release.
	void releaseSustained(ChannelContext &channel);
	// Controllers 123, 126 and 127: every note of the channel ends, 126 and 127 also set the mode.
	void allNotesOff(ChannelContext &channel, byte controller);
	void resetChannel(ChannelContext &channel, bool rightSide);
	void resetPlayer();
	void noteOff(VoiceContext &voice);
	void pitchBend(ChannelContext &channel, uint16 value);
	void voicesTick();
	// A status change of voice v at the start of its tick; false when the tick leaves it alone.
	bool advanceVoiceStatus(byte v);
	// Starts the envelope point voice.envelope names, its volume stepped to from volume from.
	void startEnvelopePoint(VoiceContext &voice, int32 from);
	// One tick of the running envelope point, on to the next point or the end of the envelope.
	void stepEnvelope(VoiceContext &voice);
	// The volume and period of a voice that is sounding.
	void updateSoundingVoice(VoiceContext &voice);
	int channelNumber(const ChannelContext &channel) const { return (int)(&channel - _channels); }

	// Score playback within one tick; false once the score ended or restarted.
	bool processEvent(const Score &score, uint32 &index, int32 overdue);

	Score *_scores;
	int _scoreCount;
	const uint16 _tickRate;
	int32 _scoreClock; // score time * 256 since the score (re)started
	int32 _tickUnit;   // added to the score clock every tick
	const uint16 _frameUnit;
	const uint16 _scoreLimit;
	uint16 _fadeStartTempo; // the tempo in effect, where a fade starts
	uint16 _fileTempo;
	uint16 _fadeFrom;
	int16 _fadeDelta;
	uint32 _fadeLength; // score time * 256; 0: no fade
	uint32 _fadePosition;
	byte _volume;
	bool _filter;
	bool _velocity;
	bool _loop;
	int _scoreIndex; // -1: no score plays
	uint32 _nextEvent;
	int32 _nextEventTime;
	void (*_signalCallback)(int);
	int32 _repeatPoints[kNumRepeatPoints]; // event indices; -1 = free
	byte _repeatCounts[kNumRepeatPoints];
	Patch _patches[kNumPatches];
	ChannelContext _channels[kNumChannels];
	VoiceContext _voices[NUM_VOICES];
};

} // End of namespace Audio

#endif
