// PC speaker tones: a position running 0..P through one period and a sample count per tone.
#include "audio/synth/pcspk.h"

#include <math.h>

namespace Audio {

namespace {

// (rate × ms) / 1000 without overflowing 32 bits for long tones, saturated to the counter's range.
uint32 samplesFor(int rate, int32 ms) {
	if (rate <= 0 || ms <= 0)
		return 0;
	const int64 n = ((int64)rate * ms) / 1000;
	return n > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (uint32)n;
}

} // End of anonymous namespace

const PCSpeaker::WaveGenerator PCSpeaker::generateWave[4] = {
    &PCSpeaker::generateSquare, &PCSpeaker::generateSine, &PCSpeaker::generateSaw,
    &PCSpeaker::generateTriangle};

PCSpeaker::PCSpeaker(int rate)
    : _rate(rate), _waveForm(kWaveFormSquare), _endless(false), _periodSamples(0), _periodPosition(0),
      _samplesLeft(0), _volume(255) {}

void PCSpeaker::play(WaveForm wave, int frequency, int32 length) {
	Common::StackLock lock(_mutex);
	_waveForm = (wave >= kWaveFormSquare && wave <= kWaveFormTriangle) ? wave : kWaveFormSquare;
	_periodPosition = 0;
	// A frequency of 0 has no period; it sounds like one above the rate (P = 0).
	_periodSamples = frequency > 0 ? (uint32)(_rate / frequency) : 0;
	if (length == -1) {
		_samplesLeft = 1;
		_endless = true;
	} else {
		_samplesLeft = samplesFor(_rate, length);
		_endless = false;
	}
}

void PCSpeaker::stop(int32 delay) {
	Common::StackLock lock(_mutex);
	_samplesLeft = samplesFor(_rate, delay);
	_endless = false;
}

int PCSpeaker::readBuffer(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	const WaveGenerator gen = generateWave[_waveForm];
	int i = 0;
	for (; _samplesLeft != 0 && i < numSamples; ++i) {
		buffer[i] = (int16)(gen(_periodPosition, _periodSamples) * _volume);
		if (_periodPosition >= _periodSamples)
			_periodPosition = 0;
		else
			++_periodPosition;
		if (!_endless)
			--_samplesLeft;
	}
	for (; i < numSamples; ++i)
		buffer[i] = 0;
	return numSamples;
}

int8 PCSpeaker::generateSquare(uint32 x, uint32 p) {
	return (x < p / 2) ? 127 : -128;
}

int8 PCSpeaker::generateSine(uint32 x, uint32 p) {
	if (p == 0)
		return 0;
	// Floating point here as the tone's shape is defined by it; the sine wave is the rare choice.
	const int v = (int)(sin((double)x * (2.0 * M_PI) / (double)p) * 128.0);
	return (int8)(v > 127 ? 127 : (v < -128 ? -128 : v));
}

int8 PCSpeaker::generateSaw(uint32 x, uint32 p) {
	if (p == 0)
		return 0;
	return (int8)((int)(((x * (65536 / p)) >> 8) & 255) - 128);
}

int8 PCSpeaker::generateTriangle(uint32 x, uint32 p) {
	if (p == 0)
		return 0;
	const uint32 h = p / 2;
	if (h == 0) // P = 1 has no half period to divide by
		return 0;
	const uint32 v = ((x * (65536 / h)) >> 8) - 128;
	const uint8 low = (uint8)(v & 0xFF);
	return (int8)(x <= h ? low : (uint8)(-low));
}

} // End of namespace Audio
