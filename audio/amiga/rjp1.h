// The RJP1 player: a song file of seven blocks (instruments, envelopes, sub-songs, sequences and
// patterns) and an instruments file of sample data, played at 50 ticks a second; each note starts an
// instrument with an ADSR envelope, optional volume and period waveforms and an optional portamento.
#ifndef AUDIO_AMIGA_RJP1_H
#define AUDIO_AMIGA_RJP1_H

#include "audio/amiga/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

// Positions into the player's blocks are byte offsets; kNone marks an absent one.
struct Rjp1Channel {
	int32 waveData;
	int32 periodModData;
	int32 volumeModData;
	int32 envelope;
	uint16 volumeScale;
	int16 volume;
	uint16 periodModStart;
	uint32 periodModEnd;
	uint32 periodModIndex;
	uint16 volumeModStart;
	uint32 volumeModEnd;
	uint32 volumeModIndex;
	byte portamentoSteps;
	int32 portamentoIncrement;
	int32 portamentoTotal;
	int32 instrumentRecord;
	int32 sequenceData;
	int32 patternData; // kNone once the channel's sequence has ended
	byte speed;
	byte speedCounter;
	byte duration;
	byte durationCounter;
	bool active;
	int16 basePeriod;
	int16 currentPeriod;
	bool newNote;
	int8 envelopeMode;
	int8 envelopeDelta;
	int8 envelopeCounter;
	int8 envelopeLength;
	int8 envelopeTarget;
	int8 envelopeVolume;
	byte currentInstrument;
	int32 sampleData;
	uint16 sampleStart;
	uint16 sampleEnd;
	uint16 repeatStart;
	uint16 repeatLength;
	bool effect;
};

class Rjp1 : public Paula {
public:
	enum { kNone = -1, NUM_BLOCKS = 7 };
	static const int16 _periodsTable[];
	static const int _periodsCount;

	Rjp1(int rate, bool stereo);
	~Rjp1() override;

	// Reads both files; false on a missing signature, a block larger than the file or a failed
	// allocation.
	bool load(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData);
	void unload();

	// Plays sub-song num (an invalid number plays sub-song 1 with a warning).
	void startSong(int num);
	// Plays one pattern as a sound effect on channel; the stream ends with it.
	void startPattern(int channel, int pattern);

protected:
	struct Block {
		byte *data;
		uint32 size;
	};

	void interrupt() override;
	void startSequence(byte channel, byte sequence);
	void playChannel(Rjp1Channel *channel);
	void playSongSequence(Rjp1Channel *channel);
	// One command of a pattern; returns whether reading goes on.
	bool executeSongSequenceOp(Rjp1Channel *channel, byte code, int32 &p);
	bool executeSfxSequenceOp(Rjp1Channel *channel, byte code, int32 &p);
	// The pattern that follows in the channel's sequence, or kNone when it has ended.
	int32 nextPatternOfSequence(Rjp1Channel *channel);
	void setupNote(Rjp1Channel *channel, int16 freq);
	void setupInstrument(Rjp1Channel *channel, byte num);
	void setupPaulaChannel(byte channel, int32 waveData, uint16 offset, uint16 len, uint16 repeatPos,
	                       uint16 repeatLen);
	void turnOnChannel(Rjp1Channel *channel);
	void turnOffChannel(Rjp1Channel *channel);
	void stopPaulaChannel(byte channel);
	void modulateVolume(Rjp1Channel *channel);
	void modulateVolumeEnvelope(Rjp1Channel *channel);
	void modulateVolumeWaveform(Rjp1Channel *channel);
	void setVolume(Rjp1Channel *channel);
	void modulatePeriod(Rjp1Channel *channel);
	void setRelease(Rjp1Channel *channel);
	void setDecay(Rjp1Channel *channel);
	void setSustain(Rjp1Channel *channel);

	// The start of sequence or pattern num in blocks 5 and 6, or kNone.
	int32 sequenceStart(int num) const;
	int32 patternStart(int num) const;
	// Entry num of the offset table in block offsetsBlock, when it lies within block dataBlock; else kNone.
	int32 blockStart(int offsetsBlock, int dataBlock, int num) const;
	// Byte at position p of a block, or -1 past its end.
	int blockByte(int block, int32 p) const;
	byte channelNumber(const Rjp1Channel *channel) const { return (byte)(channel - _channels); }

	byte *_instrumentData;
	uint32 _instrumentSize;
	Block _blocks[NUM_BLOCKS];
	byte _activeChannels;
	byte _currentChannel;
	int _subsongsCount;
	int _instrumentsCount;
	Rjp1Channel _channels[4];
};

// A playing RJP1 stream: sub-song num, or for a negative num pattern -num as a sound effect on channel
// 3; null when the files do not load. The caller keeps both read streams.
AudioStream *makeRjp1Stream(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData,
                            int num, int rate = 44100, bool stereo = true);

} // End of namespace Audio

#endif
