// The Amiga's Paula sound chip as an audio stream: four DMA channels of signed 8-bit samples, each at a
// period of the PAL clock and a volume of 0 to 64, and a periodic interrupt in which a music player
// updates the channels. Every Amiga player derives from Paula and supplies interrupt().
#ifndef AUDIO_AMIGA_PAULA_H
#define AUDIO_AMIGA_PAULA_H

#include "audio/audiostream.h"
#include "core/frac.h"
#include "core/mutex.h"
#include "core/types.h"

namespace Audio {

class Paula : public AudioStream {
public:
	enum { NUM_VOICES = 4 };
	// The PAL system clock that the periods divide.
	static const double kPalSystemClock;
	// The PAL CIA timer clock, the timer base of players that time their ticks with a CIA value.
	enum { kPalCiaClock = 709379 };

	// A playing position: a byte index into the channel's data and a fraction of a byte (0 to 0xFFFF).
	struct Offset {
		uint32 integer;
		int32 fraction;

		explicit Offset(int position = 0) : integer((uint32)position), fraction(0) {}
	};

	// One DMA channel. The data pointers refer to the player's memory.
	struct Channel {
		const int8 *data;       // now playing; null: the channel is off
		const int8 *dataRepeat; // replaces data each time its end is reached
		uint32 length;          // bytes of data
		uint32 lengthRepeat;    // bytes of dataRepeat
		int16 period;           // 0 or less: silent
		byte volume;            // 0 to 64; more is mixed (and stored back) as 64
		Offset offset;          // position within data
		byte panning;           // left gain 255 - panning, right gain panning, over 128
		int dmaCount;           // times the end of the data was reached

		Channel() : offset(0) {}
	};

	// Stopped, all channels cleared, default pans; interruptFreq output frames between two ticks (0:
	// one tick a second).
	Paula(bool stereo = false, int rate = 44100, uint interruptFreq = 0);
	~Paula() override;

	// Mixes the four channels, calling interrupt() every tick; silence without ticks while not playing.
	// Takes the mutex for the whole call.
	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return _end; }

	bool playing() const { return _playing; }

	// Playing, and no longer at the end.
	void startPaula();
	// Not playing, and at the end: the mixer drops the stream.
	void stopPaula();
	// Paused: silence without ticks, but the stream goes on.
	void stopPlay();

	void clearVoice(byte voice);
	void clearVoices();
	// The repeat part becomes the current data, from its start.
	void enableChannel(byte voice);
	// The channel falls silent; nothing else changes.
	void disableChannel(byte voice) { _voice[voice].data = nullptr; }
	void setChannelPeriod(byte voice, int16 period) { _voice[voice].period = period; }
	void setChannelVolume(byte voice, byte volume) { _voice[voice].volume = volume; }
	// Starts data (length bytes) at once from byte offset; repeatData (repeatLength bytes) loops after it.
	void setChannelData(byte voice, const int8 *data, const int8 *repeatData, uint32 length,
	                    uint32 repeatLength, int32 offset = 0);
	// The repeat part, taking effect when the current data ends; the length counts 16-bit words.
	void setChannelSampleStart(byte voice, const int8 *data) { _voice[voice].dataRepeat = data; }
	void setChannelSampleLen(byte voice, uint32 length) { _voice[voice].lengthRepeat = length * 2; }
	int getChannelDmaCount(byte voice) const { return _voice[voice].dmaCount; }
	void setChannelDmaCount(byte voice, int count) { _voice[voice].dmaCount = count; }
	Offset getChannelOffset(byte voice) const { return _voice[voice].offset; }
	void setChannelOffset(byte voice, Offset offset) { _voice[voice].offset = offset; }

	// The Amiga's low-pass filter is not modelled.
	void setAudioFilter(bool) {}
	// samples output frames a tick (at least 1); the next tick comes before the next frame.
	void setInterruptFreq(uint samples);
	void setTimerBaseValue(uint32 ticksPerSecond) { _timerBase = ticksPerSecond; }
	// A tick of timerValue periods of the timer base clock.
	void setInterruptFreqUnscaled(uint timerValue);

protected:
	// The player's tick; runs on the audio thread with the mutex held.
	virtual void interrupt() = 0;

	template <bool stereo> int readBufferIntern(int16 *buffer, const int numSamples);

	bool _end;
	Common::Mutex _mutex;
	Channel _voice[NUM_VOICES];
	const bool _stereo;
	const int _rate;
	const double _periodScale;
	uint _intFreq; // output frames a tick
	uint _curInt;  // frames left until the next tick
	uint32 _timerBase;
	bool _playing;
};

// Mixes up to count frames of data from offset (advancing by step, 16.16 bytes a frame) into out until
// the offset reaches end; returns the frames mixed and leaves out behind the last one.
template <bool stereo>
int mixBuffer(int16 *&out, const int8 *data, Paula::Offset &offset, frac_t step, int count, uint32 end,
              byte volume, byte panning);

} // End of namespace Audio

#endif
