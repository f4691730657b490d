// The Paula model: channel set-up, the tick schedule and the integer mixing loop.
#include "audio/amiga/paula.h"

#include <string.h>

namespace Audio {

const double Paula::kPalSystemClock = 3546895.0;

namespace {

// A tick that resets the tick length inside interrupt() is followed at once by the next (a tempo change
// shortens the tick it happens in). Only one tick follows at once: when it resets the length as well,
// the next one waits its normal length. A song that resets its tempo on every tick thus runs at most
// two ticks a tick length and cannot hold the audio thread.
const int kMaxTicksWithoutFrame = 2;

} // End of anonymous namespace

Paula::Paula(bool stereo, int rate, uint interruptFreq)
    : _end(true), _stereo(stereo), _rate(rate), _periodScale(kPalSystemClock / rate), _intFreq(interruptFreq),
      _curInt(0), _timerBase(1), _playing(false) {
	clearVoices();
	_voice[0].panning = 191;
	_voice[1].panning = 63;
	_voice[2].panning = 63;
	_voice[3].panning = 191;
	if (_intFreq == 0)
		_intFreq = _rate > 0 ? (uint)_rate : 1;
}

Paula::~Paula() {}

void Paula::startPaula() {
	_playing = true;
	_end = false;
}

void Paula::stopPaula() {
	_playing = false;
	_end = true;
}

void Paula::stopPlay() {
	_playing = false;
}

void Paula::clearVoice(byte voice) {
	Channel &ch = _voice[voice];
	ch.data = nullptr;
	ch.dataRepeat = nullptr;
	ch.length = 0;
	ch.lengthRepeat = 0;
	ch.period = 0;
	ch.volume = 0;
	ch.offset = Offset(0);
	ch.dmaCount = 0;
}

void Paula::clearVoices() {
	for (int i = 0; i < NUM_VOICES; ++i)
		clearVoice((byte)i);
}

void Paula::enableChannel(byte voice) {
	Channel &ch = _voice[voice];
	ch.data = ch.dataRepeat;
	ch.length = ch.lengthRepeat;
	ch.offset = Offset(0);
}

void Paula::setChannelData(byte voice, const int8 *data, const int8 *repeatData, uint32 length,
                           uint32 repeatLength, int32 offset) {
	Channel &ch = _voice[voice];
	ch.dataRepeat = data;
	ch.lengthRepeat = length;
	enableChannel(voice);
	ch.offset = Offset(offset);
	ch.dataRepeat = repeatData;
	ch.lengthRepeat = repeatLength;
}

void Paula::setInterruptFreq(uint samples) {
	_intFreq = samples ? samples : 1;
	_curInt = 0;
}

void Paula::setInterruptFreqUnscaled(uint timerValue) {
	setInterruptFreq((uint)((double)timerValue * getRate() / _timerBase));
}

int Paula::readBuffer(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);

	if (numSamples <= 0)
		return 0;
	memset(buffer, 0, numSamples * sizeof(int16));
	if (!_playing)
		return numSamples;
	return _stereo ? readBufferIntern<true>(buffer, numSamples) : readBufferIntern<false>(buffer, numSamples);
}

template <bool stereo> int Paula::readBufferIntern(int16 *buffer, const int numSamples) {
	int frames = stereo ? numSamples / 2 : numSamples;
	int chained = 0;

	while (frames > 0) {
		if (_curInt == 0) {
			_curInt = _intFreq;
			interrupt();
			if (_curInt == 0 && ++chained >= kMaxTicksWithoutFrame)
				_curInt = _intFreq;
		}
		const int n = (uint)frames < _curInt ? frames : (int)_curInt;
		if (n > 0)
			chained = 0;

		for (int voice = 0; voice < NUM_VOICES; ++voice) {
			Channel &ch = _voice[voice];
			if (ch.data == nullptr || ch.period <= 0)
				continue;

			const frac_t step = doubleToFrac(_periodScale / ch.period);
			if (ch.volume > 64)
				ch.volume = 64;

			int16 *out = buffer;
			int remaining = n;
			remaining -=
			    mixBuffer<stereo>(out, ch.data, ch.offset, step, remaining, ch.length, ch.volume, ch.panning);
			if (ch.offset.integer >= ch.length) {
				ch.offset.integer -= ch.length;
				++ch.dmaCount;
				ch.data = ch.dataRepeat;
				ch.length = ch.lengthRepeat;
			}

			// The repeat part loops until the slice is full. Without repeat data the channel is done.
			if (remaining > 0 && ch.length > 2 && ch.data != nullptr) {
				while (remaining > 0) {
					remaining -= mixBuffer<stereo>(out, ch.data, ch.offset, step, remaining, ch.length,
					                               ch.volume, ch.panning);
					if (ch.offset.integer >= ch.length) {
						ch.offset.integer -= ch.length;
						++ch.dmaCount;
					}
				}
			}
		}

		buffer += stereo ? 2 * n : n;
		_curInt -= (uint)n;
		frames -= n;
	}
	return numSamples;
}

template <bool stereo>
int mixBuffer(int16 *&out, const int8 *data, Paula::Offset &offset, frac_t step, int count, uint32 end,
              byte volume, byte panning) {
	int i = 0;
	for (; i < count && offset.integer < end; ++i) {
		const int32 s = (int32)data[offset.integer] * volume;
		if (stereo) {
			out[0] = (int16)(out[0] + (((255 - panning) * s) >> 7));
			out[1] = (int16)(out[1] + ((panning * s) >> 7));
			out += 2;
		} else {
			out[0] = (int16)(out[0] + s);
			out += 1;
		}
		// Unsigned sum: a huge step (a tiny output rate) must not overflow the signed fraction.
		const uint32 fraction = (uint32)offset.fraction + (uint32)step;
		offset.integer += fraction >> 16;
		offset.fraction = (int32)(fraction & 0xFFFF);
	}
	return i;
}

template int mixBuffer<true>(int16 *&, const int8 *, Paula::Offset &, frac_t, int, uint32, byte, byte);
template int mixBuffer<false>(int16 *&, const int8 *, Paula::Offset &, frac_t, int, uint32, byte, byte);

} // End of namespace Audio
