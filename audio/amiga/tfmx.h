// The TFMX player: an mdat file of songs (tracksteps arranging 8 pattern tracks), patterns of notes and
// commands, macros (small per-note programs that drive a Paula channel) and sound effects, played with
// the raw samples of a second file. Several players may share one pair of loaded files.
#ifndef AUDIO_AMIGA_TFMX_H
#define AUDIO_AMIGA_TFMX_H

#include "audio/amiga/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class Tfmx : public Paula {
public:
	enum { kNumSongs = 32, kNumPatterns = 128, kNumMacros = 128, kNumTracks = 8, kNumChannels = 4 };

	// The mdat file from its data start on; offsets in the file address it through dataAt().
	struct MdatResource {
		struct Song {
			uint16 startPos; // first trackstep
			uint16 endPos;   // last trackstep
			uint16 tempo;
		};

		byte *buffer;     // owned (malloc)
		uint32 dataStart; // file offset of buffer[0]
		uint32 fileSize;  // 0: no data
		uint16 headerFlags;
		Song songs[kNumSongs];
		uint32 trackstepOffset;
		uint32 sfxTableOffset;
		uint32 patternOffsets[kNumPatterns];
		uint32 macroOffsets[kNumMacros];

		MdatResource();
		~MdatResource();
		MdatResource(const MdatResource &) = delete;
		MdatResource &operator=(const MdatResource &) = delete;

		// True when size bytes at file offset lie within the kept data.
		bool boundaryCheck(uint32 offset, uint32 size) const;
		const byte *dataAt(uint32 offset) const { return buffer + (offset - dataStart); }
	};

	struct SampleResource {
		const int8 *data;
		uint32 length; // bytes

		// True when size bytes at offset lie within the sample data.
		bool boundaryCheck(uint32 offset, uint32 size) const {
			return data && offset <= length && size <= length - offset;
		}
	};

	Tfmx(int rate, bool stereo);
	~Tfmx() override;

	// The song data of an mdat stream, or null (with a warning) when it is no TFMX module, ends before
	// its tables or data, or there is no memory.
	static MdatResource *loadMdatFile(Common::SeekableReadStream &musicData);
	// The whole stream as sample data (malloc), its first four bytes silenced; null (sampleLen 0) on a
	// stream of 3 bytes or less, a short read or no memory.
	static int8 *loadSampleFile(uint32 &sampleLen, Common::SeekableReadStream &sampleStream);
	// Loads both files and installs them; false, with the player unchanged, when either fails.
	bool load(Common::SeekableReadStream &musicData, Common::SeekableReadStream &sampleData,
	          bool autoDelete = true);
	// Stops everything and installs the resources; autoDelete: the player deletes them (the samples
	// with free) when it lets go of them.
	void setModuleData(const MdatResource *resource, const int8 *sampleData, uint32 sampleLen,
	                   bool autoDelete = true);
	// Shares the other player's resources; it keeps them and must outlive their use here.
	void setModuleData(Tfmx &otherPlayer);
	bool hasResources() const;

	// Starts song songPos (0 to 31); stopAudio also silences what the channels play.
	void doSong(int songPos, bool stopAudio = false);
	// Schedules sound effect sfxIndex for the next tick; the channel it plays on, or -1 when refused.
	int doSfx(uint16 sfxIndex, bool unlockChannel = false);
	// Plays macro as a note on channel channelNo and starts the chip.
	void doMacro(int note, int macro, int relVol = 0, int finetune = 0, int channelNo = 0);
	// Stops what channel (0 to 3) plays.
	void stopMacroEffect(int channel);
	// Ends the song; stopAudio also stops the chip and the channels.
	void stopSong(bool stopAudio = true);

	// Values the music writes for the program (not owned; null: none).
	void setSignalPtr(uint16 *signals, uint16 count);
	// Stops the chip once no pattern track runs any more.
	void stopWithLastPattern(bool stop);

	static const uint16 notePeriods[64];

protected:
	struct ChannelContext {
		byte paulaChannel;
		uint16 macroWait;
		uint32 macroOffset;
		uint32 macroReturnOffset;
		uint16 macroStep;
		uint16 macroReturnStep;
		byte macroLoopCount; // 0xFF: no loop runs
		bool macroRunning;
		int8 macroSfxRun; // -1 no effects, 0 on the tick a note starts, 1 effects run
		byte sfxCode[4];  // a pending sound effect; all 0: none
		byte sfxIndex;
		byte sfxPriority;
		bool sfxLocked;
		int16 sfxLockTime;
		bool keyUp;
		bool deferWait;
		uint16 dmaWaitCount;
		uint32 sampleStart;  // bytes into the sample data
		uint16 sampleLength; // words
		uint16 refPeriod;
		uint16 period;
		int8 volume;
		byte relVolume;
		byte note, prevNote;
		int16 fineTune;
		byte portaSkip, portaCount;
		uint16 portaDelta;
		uint16 portaValue;
		byte envSkip, envCount;
		byte envDelta;
		int8 envEndVolume;
		byte vibLength, vibCount;
		int16 vibValue;
		int8 vibDelta;
		byte addBeginLength, addBeginCount;
		int32 addBeginDelta;
	};

	struct PatternContext {
		uint32 offset;
		uint32 savedOffset;
		uint16 step;
		uint16 savedStep;
		byte command; // < 0x80 pattern, 0x80-0x8F keeps running, 0xFE stops a channel, others idle
		int8 transpose;
		byte loopCount; // 0xFF: no loop runs
		byte wait;
	};

	// What the channel last asked of Paula's repeat part; it reaches Paula clamped to the samples.
	struct PaulaSample {
		uint32 start;
		uint16 length; // words
	};

	void interrupt() override;

	// Channels, macros and sound effects.
	void stopSongImpl(bool stopAudio);
	// How a macro step leaves the channel's macro: on to the next step, waiting (unless a DMA-off step
	// deferred the waits), or done for this tick whatever was deferred.
	enum MacroStepEnd { kMacroStepGoesOn, kMacroStepWaits, kMacroStepLeaves };

	// Runs the channel's macro up to its next wait.
	void macroRun(ChannelContext &channel);
	MacroStepEnd runMacroStep(ChannelContext &channel, const byte *step, bool &deferWait);
	// Stops the channel's DMA; b1 defers the waits, b2 and b3 set the volume.
	void dmaOff(ChannelContext &channel, byte b1, byte b2, byte b3, bool &deferWait);
	// The steps that move the channel's sample window: set and add begin and length, loop, one shot.
	void runSampleCommand(ChannelContext &channel, byte command, byte b1, uint16 w);
	void noteCommand(byte b0, byte b1, byte b2, byte b3);
	void effects(ChannelContext &channel);
	void initFadeCommand(byte fadeSkip, int8 endVolume);
	void initMacroProgramm(ChannelContext &channel);
	void clearEffects(ChannelContext &channel);
	void haltMacroProgramm(ChannelContext &channel);
	void unlockMacroChannel(ChannelContext &channel);
	void setNoteMacro(ChannelContext &channel, uint32 note, int fineTune);
	void setSampleStart(ChannelContext &channel, uint32 offset);
	void setSampleLen(ChannelContext &channel, uint16 words);
	void sendSample(byte voice);

	// The song sequencer.
	void advancePatterns();
	bool trackRun(bool incStep = false);
	// Runs the pattern up to its next wait; true when it ended, so the song moves to the next trackstep.
	bool patternRun(PatternContext &pattern);
	// How a pattern step leaves the pattern: on to the next step, waiting (or stopped), or ended.
	enum PatternStepEnd { kPatternStepGoesOn, kPatternStepWaits, kPatternStepEnds };
	// A note step (first byte below 0xF0) and a command step.
	PatternStepEnd runPatternNote(PatternContext &pattern, const byte *step);
	PatternStepEnd runPatternCommand(PatternContext &pattern, const byte *step);
	// A loop step of a pattern or macro: jumps to target count more times (the counter at 0xFF when idle).
	static void loopStep(byte &loopCount, uint16 &step, byte count, uint16 target);
	void initPattern(PatternContext &pattern, byte command, int8 transpose, uint32 offset);

	// The steps of loadMdatFile after its header: the pattern and macro offset tables at their file
	// offsets, and the data from dataStart to the end; false (with a warning) when they are not there.
	static bool readOffsetTables(Common::SeekableReadStream &musicData, MdatResource &resource,
	                             uint32 patternTable, uint32 macroTable);
	static bool readMdatData(Common::SeekableReadStream &musicData, MdatResource &resource, uint32 dataStart);

	// Resources. The accessors return the record at the address, or a harmless stand-in (a stop
	// command, an empty sound effect) where the data does not hold it.
	void freeResourceDataImpl();
	const byte *getTrackPtr(uint16 position) const;
	const byte *getSfxPtr(uint16 index) const;
	const byte *getPatternPtr(uint32 offset) const;
	const byte *getMacroPtr(uint32 offset) const;
	const int8 *getSamplePtr(uint32 offset) const { return _samples.data ? _samples.data + offset : nullptr; }

	const MdatResource *_resource;
	SampleResource _samples;
	bool _ownsResources;

	ChannelContext _channels[kNumChannels];
	PatternContext _patterns[kNumTracks];
	PaulaSample _paulaSamples[kNumChannels];
	uint16 _trackFirst, _trackLast, _trackPos;
	int16 _trackLoopCount;
	int8 _song;
	uint16 _stepCountdown;
	uint16 _ticksPerStep;
	int8 _masterVolume;
	byte _fadeSkip, _fadeCount;
	int8 _fadeEndVolume;
	int8 _fadeDelta;
	uint32 _tickCount;
	uint16 *_signals;
	uint16 _signalCount;
	bool _stopWithLastPattern;
	// The song's position failures are reported once a song: the audio thread meets them every tick.
	bool _songPositionWarned;
	int _patternStepBudget; // pattern steps left in this pattern tick
};

} // End of namespace Audio

#endif
