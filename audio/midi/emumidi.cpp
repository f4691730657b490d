// The emulated MIDI driver base: the 250 Hz tick between slices of generated samples.
#include "audio/midi/emumidi.h"

MidiDriver_Emulated::MidiDriver_Emulated(Audio::Mixer *mixer)
    : _opened(false), _mixer(mixer), _timerCallback(nullptr), _timerCallbackData(nullptr),
      _samplesUntilTick(0), _samplesPerTick(0), _tickRate(250) {}

int MidiDriver_Emulated::open() {
	_opened = true;
	const int rate = getRate();
	const int f = _tickRate;
	_samplesPerTick = (rate / f) * 65536 + ((rate % f) * 65536) / f;
	return 0;
}

void MidiDriver_Emulated::setTimerCallback(void *timerParam, TimerProc timerProc) {
	_timerCallback = timerProc;
	_timerCallbackData = timerParam;
}

int MidiDriver_Emulated::readBuffer(int16 *buffer, const int numSamples) {
	const int channels = isStereo() ? 2 : 1;
	int left = numSamples / channels;
	if (_samplesPerTick <= 0) {
		// Not opened, or no output rate: no tick could ever end, so render without the timer.
		generateSamples(buffer, left);
		return numSamples;
	}
	do {
		int step = _samplesUntilTick >> 16;
		if (left < step)
			step = left;
		generateSamples(buffer, step);
		_samplesUntilTick -= step * 65536;
		if ((_samplesUntilTick >> 16) == 0) {
			if (_timerCallback)
				_timerCallback(_timerCallbackData);
			onTimer();
			_samplesUntilTick += _samplesPerTick;
		}
		buffer += step * channels;
		left -= step;
	} while (left);
	return numSamples;
}
