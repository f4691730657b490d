// The base of the software MIDI synthesizers: a MIDI driver that is also the audio stream the mixer
// pulls, running the MIDI timer at 250 Hz between slices of generated samples so that music timing
// follows the number of samples produced.
#ifndef AUDIO_MIDI_EMUMIDI_H
#define AUDIO_MIDI_EMUMIDI_H

#include "audio/audiostream.h"
#include "audio/midi/mididrv.h"
#include "audio/mixer.h"

class MidiDriver_Emulated : public Audio::AudioStream, public MidiDriver {
public:
	// Closed, without timer procedure; the driver will play on mixer.
	explicit MidiDriver_Emulated(Audio::Mixer *mixer);

	// Marks the driver open and computes the tick length from the output rate; returns 0. The derived
	// driver calls it from its own open.
	int open() override;
	// The timer procedure run once per tick from the sample pull; a null procedure switches it off.
	void setTimerCallback(void *timerParam, TimerProc timerProc) override;
	// The tick period in microseconds: 4000.
	uint32 getBaseTempo() override { return 1000000 / _tickRate; }

	// Renders numSamples values (left/right pairs when stereo), running the ticks that fall due in
	// between; always returns numSamples.
	int readBuffer(int16 *buffer, const int numSamples) override;
	// The stream never runs dry.
	bool endOfData() const override { return false; }

protected:
	// Renders frames frames (frames may be 0).
	virtual void generateSamples(int16 *buffer, int frames) = 0;
	// The driver's own periodic work, after the timer procedure of each tick.
	virtual void onTimer() {}

	bool _opened;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _handle;
	TimerProc _timerCallback;
	void *_timerCallbackData;
	int32 _samplesUntilTick; // output frames until the next tick, 16.16 fixed point
	int32 _samplesPerTick;   // output frames per tick, 16.16 fixed point
	int _tickRate;           // ticks per second
};

#endif
