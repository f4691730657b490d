// The tone output of a PC's built-in speaker as a mono audio stream: one tone at a time, of a chosen
// wave form, frequency and length. The engine starts and stops tones on its thread while the mixer
// pulls samples on the audio thread; a mutex keeps the two apart.
#ifndef AUDIO_SYNTH_PCSPK_H
#define AUDIO_SYNTH_PCSPK_H

#include "audio/audiostream.h"
#include "core/mutex.h"
#include "core/types.h"

namespace Audio {

class PCSpeaker : public AudioStream {
public:
	enum WaveForm { kWaveFormSquare = 0, kWaveFormSine, kWaveFormSaw, kWaveFormTriangle };

	explicit PCSpeaker(int rate);
	~PCSpeaker() override {}

	// Starts a tone at once, replacing the current one; length in milliseconds, -1 plays until stop.
	// A frequency of 0 or below acts as one above the rate; an unknown wave form plays as a square.
	void play(WaveForm wave, int frequency, int32 length);
	// Ends the current tone after delay milliseconds (at once for 0), even an endless one.
	void stop(int32 delay = 0);
	void setVolume(byte volume) { _volume = volume; }
	// Whether a tone still sounds (an endless one until stop).
	bool isPlaying() const { return _samplesLeft != 0; }

	// Renders the tone, then zeros; always returns numSamples.
	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return false; }
	bool endOfStream() const override { return false; }

	// The wave generators, indexed by WaveForm: a signed 8-bit sample for position x of period p.
	typedef int8 (*WaveGenerator)(uint32 x, uint32 p);
	static const WaveGenerator generateWave[4];

	static int8 generateSquare(uint32 x, uint32 p);
	static int8 generateSine(uint32 x, uint32 p);
	static int8 generateSaw(uint32 x, uint32 p);
	static int8 generateTriangle(uint32 x, uint32 p);

protected:
	Common::Mutex _mutex;

	int _rate;
	WaveForm _waveForm;
	bool _endless;
	uint32 _periodSamples;  // P: one period lasts P + 1 samples
	uint32 _periodPosition; // 0..P
	uint32 _samplesLeft;    // 0 means silent
	byte _volume;
};

} // End of namespace Audio

#endif
