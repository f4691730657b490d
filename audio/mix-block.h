// The last step of every rate converter: a block of converted frames added into the interleaved stereo
// output, scaled by the left and right volumes and saturated. One portable form, and on SSE2 builds (not
// the scalar build) a vector form with the same results, which the converters run where it is built.
#ifndef AUDIO_MIX_BLOCK_H
#define AUDIO_MIX_BLOCK_H

#include "core/types.h"
#include "core/util.h"

#if defined(__SSE2__) && !defined(TAVRION_SCALAR)
#define AUDIO_MIX_BLOCK_SSE2 1
#include <emmintrin.h>
#endif

namespace Audio {

// out + floor(value * scale / 65536), saturated to 16 bits. The product needs more than 32 bits only
// at volume 256 with a value beyond +-32640.
inline int16 mixSample(int16 out, int32 value, int32 scale) {
	const int32 sum = out + (int32)(((int64)value * scale) >> 16);
	return (int16)CLIP<int32>(sum, -32768, 32767);
}

#ifdef AUDIO_MIX_BLOCK_SSE2
// Four stereo frames at once, with exactly the results of mixSample. The vector multiply is signed 16
// by 16 bits, high half (floor of the product / 65536), so a factor is split:
// - below 32768 it is the multiplier itself;
// - from 32768 to 65535 the multiplier reads as factor - 65536, and the value itself is added back;
//   either way the scaled value is exact and fits 16 bits, and one saturating add clamps the sum;
// - 65792 (volume 256) scales to value + floor(value * 256 / 65536), which need not fit 16 bits; the
//   two parts are added one after the other with saturation, which clamps exactly because both have
//   the sign of the value.
struct Sse2MixFactor {
	int16 mask;  // -1 where the value itself is part of the scaled value
	int16 mul;   // multiplier of the part added together with it
	int16 extra; // multiplier of the part added after the first saturating add
};

inline Sse2MixFactor splitSse2Factor(int32 scale) {
	Sse2MixFactor f;
	if (scale >= 65536) {
		f.mask = -1;
		f.mul = 0;
		f.extra = (int16)(scale - 65536);
	} else {
		f.mask = scale >= 32768 ? -1 : 0;
		f.mul = (int16)(uint16)scale;
		f.extra = 0;
	}
	return f;
}

inline void mixFourFramesSse2(int16 *out, __m128i values, __m128i mask, __m128i mul, __m128i extra) {
	const __m128i first = _mm_add_epi16(_mm_and_si128(values, mask), _mm_mulhi_epi16(values, mul));
	const __m128i second = _mm_mulhi_epi16(values, extra);
	const __m128i prior = _mm_loadu_si128((const __m128i *)out);
	_mm_storeu_si128((__m128i *)out, _mm_adds_epi16(_mm_adds_epi16(prior, first), second));
}

// The SSE2 form: mixes the largest prefix of the block it can do in whole vectors, as mixBlockPortable
// would; returns how many frames that was.
template <bool stereo, bool swap>
int mixBlockSse2(int16 *out, const int16 *values, int frames, int32 leftScale, int32 rightScale) {
	const Sse2MixFactor l = splitSse2Factor(leftScale);
	const Sse2MixFactor r = splitSse2Factor(rightScale);
	const __m128i mask = _mm_set_epi16(r.mask, l.mask, r.mask, l.mask, r.mask, l.mask, r.mask, l.mask);
	const __m128i mul = _mm_set_epi16(r.mul, l.mul, r.mul, l.mul, r.mul, l.mul, r.mul, l.mul);
	const __m128i extra =
	    _mm_set_epi16(r.extra, l.extra, r.extra, l.extra, r.extra, l.extra, r.extra, l.extra);

	int i = 0;
	if (stereo) {
		for (; i + 4 <= frames; i += 4) {
			__m128i v = _mm_loadu_si128((const __m128i *)(values + 2 * i));
			if (swap)
				v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
			mixFourFramesSse2(out + 2 * i, v, mask, mul, extra);
		}
	} else {
		for (; i + 8 <= frames; i += 8) {
			const __m128i v = _mm_loadu_si128((const __m128i *)(values + i));
			mixFourFramesSse2(out + 2 * i, _mm_unpacklo_epi16(v, v), mask, mul, extra);
			mixFourFramesSse2(out + 2 * i + 8, _mm_unpackhi_epi16(v, v), mask, mul, extra);
		}
	}
	return i;
}
#endif

// The portable form: adds frames converted frames into the stereo output. Mono values go to both sides,
// stereo values are (left, right) pairs in the stream's order, swapped when swap is set. The left output
// is scaled by leftScale and the right one by rightScale (16.16 factors up to 65792).
template <bool stereo, bool swap>
void mixBlockPortable(int16 *out, const int16 *values, int frames, int32 leftScale, int32 rightScale) {
	const int channels = stereo ? 2 : 1;
	for (int i = 0; i < frames; ++i) {
		const int16 *v = values + channels * i;
		const int16 left = (stereo && swap) ? v[1] : v[0];
		const int16 right = (stereo && !swap) ? v[1] : v[0];
		out[2 * i] = mixSample(out[2 * i], left, leftScale);
		out[2 * i + 1] = mixSample(out[2 * i + 1], right, rightScale);
	}
}

// What the converters run: the SSE2 form where the build has it, the portable one for the frames left.
template <bool stereo, bool swap>
void mixBlock(int16 *out, const int16 *values, int frames, int32 leftScale, int32 rightScale) {
	int done = 0;
#ifdef AUDIO_MIX_BLOCK_SSE2
	done = mixBlockSse2<stereo, swap>(out, values, frames, leftScale, rightScale);
#endif
	mixBlockPortable<stereo, swap>(out + 2 * done, values + (stereo ? 2 : 1) * done, frames - done, leftScale,
	                               rightScale);
}

} // End of namespace Audio

#endif
