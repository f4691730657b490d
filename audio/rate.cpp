#include "audio/rate.h"

#include <limits.h>
#include <stdlib.h>

#include "audio/audiostream.h"
#include "audio/mix-block.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

namespace {

// The largest frame count one call handles, so that sample counts and the returned count fit an int.
const uint kMaxFramesPerCall = INT_MAX / 2;

// The decimator and the interpolator convert this many frames into a local block, then mix the block.
const int kBlockFrames = 256;

// A 0..256 volume as a 16.16 factor: 255 gives 65535 (just below unity), 256 gives 65792.
inline int32 volumeScale(uint16 volume) {
	return (int32)volume * 257;
}

// Refills a converter's fixed input buffer; the count is kept within the buffer whatever the stream
// claims, so a misbehaving stream cannot make us read past it.
inline int refill(AudioStream &input, int16 *buffer, int size) {
	return CLIP(input.readBuffer(buffer, size), 0, size);
}

// Makes sure a whole frame of channels samples is left at inPtr, refilling buffer when it is used up;
// false when the stream has no whole frame more.
inline bool haveFrame(AudioStream &input, int16 *buffer, int size, const int16 *&inPtr, int &inLen,
                      int channels) {
	if (inLen >= channels)
		return true;
	inLen = refill(input, buffer, size);
	inPtr = buffer;
	return inLen >= channels;
}

// Writes the output frames that lie between the input frames prev and cur, from pos on (-65536 at prev,
// 0 at cur): each the value at fraction frac of the way, (prev * 65536 + 32768 + frac * (cur - prev))
// >> 16, rounded to nearest, halves up. Stops once pos passes cur or, when bounded, after room frames;
// returns how many it wrote.
template <bool stereo, bool bounded>
inline int interpolateRun(int16 *dst, int32 &pos, int32 step, int16 prevL, int16 curL, int16 prevR,
                          int16 curR, int room) {
	const int channels = stereo ? 2 : 1;
	const int64 baseL = (int64)prevL * 0x10000 + 0x8000;
	const int32 diffL = curL - prevL;
	const int64 baseR = (int64)prevR * 0x10000 + 0x8000;
	const int32 diffR = curR - prevR;
	int n = 0;
	do {
		const int32 frac = pos + 0x10000;
		dst[channels * n] = (int16)((baseL + (int64)frac * diffL) >> 16);
		if (stereo)
			dst[channels * n + 1] = (int16)((baseR + (int64)frac * diffR) >> 16);
		++n;
		pos += step;
	} while (pos < 0 && (!bounded || n < room));
	return n;
}

} // End of anonymous namespace

// CopyRateConverter ------------------------------------------------------------------------------------

template <bool stereo, bool reverseStereo>
CopyRateConverter<stereo, reverseStereo>::CopyRateConverter() : _buffer(nullptr), _bufferSize(0) {}

template <bool stereo, bool reverseStereo> CopyRateConverter<stereo, reverseStereo>::~CopyRateConverter() {
	free(_buffer);
}

template <bool stereo, bool reverseStereo>
int CopyRateConverter<stereo, reverseStereo>::flow(AudioStream &input, int16 *output, uint frames,
                                                   uint16 leftVolume, uint16 rightVolume) {
	const uint channels = stereo ? 2 : 1;
	frames = MIN(frames, kMaxFramesPerCall);
	const uint needed = frames * channels;
	if (needed == 0)
		return 0;

	if (_bufferSize < needed) {
		free(_buffer);
		_buffer = (int16 *)malloc(needed * sizeof(int16));
		if (!_buffer) {
			// Out of memory on the audio thread: this pass stays silent, the next one tries again.
			_bufferSize = 0;
			return 0;
		}
		_bufferSize = needed;
	}

	const int read = CLIP(input.readBuffer(_buffer, (int)needed), 0, (int)needed);
	// A trailing half frame of a stereo stream is dropped rather than paired with a stale sample.
	const int got = read / (int)channels;
	mixBlock<stereo, reverseStereo>(output, _buffer, got, volumeScale(leftVolume), volumeScale(rightVolume));
	return got;
}

// SimpleRateConverter ----------------------------------------------------------------------------------

template <bool stereo, bool reverseStereo>
SimpleRateConverter<stereo, reverseStereo>::SimpleRateConverter(uint inputRate, uint outputRate) {
	if (inputRate == outputRate)
		error("Input and Output rates must be different to use rate effect");
	if (inputRate == 0 || outputRate == 0)
		error("rate effect needs rates above 0");
	if ((inputRate % outputRate) != 0)
		error("Input rate must be a multiple of Output rate to use rate effect");
	if (inputRate >= 65536 || outputRate >= 65536)
		error("rate effect can only handle rates < 65536");

	_pos = 1;
	_step = (int)(inputRate / outputRate);
}

template <bool stereo, bool reverseStereo>
int SimpleRateConverter<stereo, reverseStereo>::flow(AudioStream &input, int16 *output, uint frames,
                                                     uint16 leftVolume, uint16 rightVolume) {
	const int channels = stereo ? 2 : 1;
	frames = MIN(frames, kMaxFramesPerCall);

	int16 block[2 * kBlockFrames];
	uint written = 0;
	bool dry = false;
	while (written < frames && !dry) {
		const int want = (int)MIN<uint>(frames - written, kBlockFrames);
		int got = 0;
		while (got < want) {
			// Take input frames, skipping until the position says this one is used.
			do {
				if (!haveFrame(input, _inBuf, kBufferSize, _inPtr, _inLen, channels)) {
					dry = true;
					break;
				}
				_inLen -= channels;
				_inPtr += channels;
				--_pos;
			} while (_pos >= 0);
			if (dry)
				break;

			// _inPtr has passed the frame to use; the position is advanced before this call can end
			// so that the next call continues the sequence.
			const int16 *frame = _inPtr - channels;
			_pos += _step;
			block[channels * got] = frame[0];
			if (stereo)
				block[channels * got + 1] = frame[1];
			++got;
		}
		mixBlock<stereo, reverseStereo>(output + 2 * written, block, got, volumeScale(leftVolume),
		                                volumeScale(rightVolume));
		written += (uint)got;
	}
	return (int)written;
}

// LinearRateConverter ----------------------------------------------------------------------------------

template <bool stereo, bool reverseStereo>
LinearRateConverter<stereo, reverseStereo>::LinearRateConverter(uint inputRate, uint outputRate) {
	if (inputRate == outputRate)
		error("Input and Output rates must be different to use rate effect");
	if (inputRate == 0 || outputRate == 0)
		error("rate effect needs rates above 0");
	if (inputRate >= 65536 || outputRate >= 65536)
		error("rate effect can only handle rates < 65536");
	if (inputRate / outputRate >= 32768)
		error("rate effect can only handle rate ratios < 32768");

	_pos = 0x10000;
	_step = (uint32)((inputRate << 16) / outputRate);
	_curL = _curR = 0;
	_prevL = _prevR = 0;
}

template <bool stereo, bool reverseStereo>
int LinearRateConverter<stereo, reverseStereo>::flow(AudioStream &input, int16 *output, uint frames,
                                                     uint16 leftVolume, uint16 rightVolume) {
	const int channels = stereo ? 2 : 1;
	const int32 step = (int32)_step;
	// The most output frames that fall between two input frames.
	const int maxRun = (int)((0x10000 + _step - 1) / _step);
	frames = MIN(frames, kMaxFramesPerCall);

	const int16 *inPtr = _inPtr;
	int inLen = _inLen;
	int32 pos = _pos;
	int16 curL = _curL, curR = _curR, prevL = _prevL, prevR = _prevR;

	// Between calls the position is always that of the next frame to write (the step is added right
	// after a frame is written), so a call that stopped because it had written enough resumes exactly
	// where one long call would have gone on.
	int16 block[2 * kBlockFrames];
	uint written = 0;
	bool dry = false;
	while (written < frames && !dry) {
		const int want = (int)MIN<uint>(frames - written, kBlockFrames);
		int got = 0;
		while (got < want) {
			while (pos >= 0) {
				if (!haveFrame(input, _inBuf, kBufferSize, inPtr, inLen, channels)) {
					dry = true;
					break;
				}
				inLen -= channels;
				prevL = curL;
				curL = inPtr[0];
				if (stereo) {
					prevR = curR;
					curR = inPtr[1];
				}
				inPtr += channels;
				pos -= 0x10000;
			}
			if (dry)
				break;

			// Every output frame up to the next input frame lies between prev and cur; when the whole run
			// fits the block only the position decides where it ends.
			int16 *dst = block + channels * got;
			const int n =
			    want - got >= maxRun
			        ? interpolateRun<stereo, false>(dst, pos, step, prevL, curL, prevR, curR, 0)
			        : interpolateRun<stereo, true>(dst, pos, step, prevL, curL, prevR, curR, want - got);
			got += n;
		}
		mixBlock<stereo, reverseStereo>(output + 2 * written, block, got, volumeScale(leftVolume),
		                                volumeScale(rightVolume));
		written += (uint)got;
	}

	_inPtr = inPtr;
	_inLen = inLen;
	_pos = pos;
	_curL = curL;
	_curR = curR;
	_prevL = prevL;
	_prevR = prevR;
	return (int)written;
}

// Factory ----------------------------------------------------------------------------------------------

template <bool stereo, bool reverseStereo>
static RateConverter *makeInstance(uint inputRate, uint outputRate) {
	if (inputRate == outputRate)
		return new CopyRateConverter<stereo, reverseStereo>();
	if ((inputRate % outputRate) != 0)
		return new LinearRateConverter<stereo, reverseStereo>(inputRate, outputRate);
	return new SimpleRateConverter<stereo, reverseStereo>(inputRate, outputRate);
}

RateConverter *makeRateConverter(uint inputRate, uint outputRate, bool stereo, bool reverseStereo) {
	if (inputRate == 0 || outputRate == 0) {
		warning("makeRateConverter: cannot convert %u Hz to %u Hz", inputRate, outputRate);
		return nullptr;
	}
	if (!stereo)
		return makeInstance<false, false>(inputRate, outputRate);
	if (reverseStereo)
		return makeInstance<true, true>(inputRate, outputRate);
	return makeInstance<true, false>(inputRate, outputRate);
}

template class CopyRateConverter<false, false>;
template class CopyRateConverter<true, false>;
template class CopyRateConverter<true, true>;
template class SimpleRateConverter<false, false>;
template class SimpleRateConverter<true, false>;
template class SimpleRateConverter<true, true>;
template class LinearRateConverter<false, false>;
template class LinearRateConverter<true, false>;
template class LinearRateConverter<true, true>;

} // End of namespace Audio
