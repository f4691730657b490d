// Colour arithmetic of the scalers on packed 16-bit pixels (565 or 555): weighted means computed with
// masks instead of splitting channels. Every result is, per colour channel, the floor of the weighted
// mean. Internal to the scalers, the aspect-ratio stretch and the downscalers.
#ifndef BACKEND_SCALER_BLEND_H
#define BACKEND_SCALER_BLEND_H

#include "core/types.h"

// The bit masks of one 16-bit layout: kLow1 holds the lowest bit of every channel, kLow2 the two lowest
// and kLow3 the three lowest; kRedBlue and kGreen select the channels the TV look scales together.
template <int bitFormat> struct ScalerMasks;

//  565: rrrrrggg gggbbbbb
template <> struct ScalerMasks<565> {
	enum {
		kLow1 = 0x0821,
		kLow2 = 0x1863,
		kLow3 = 0x38E7,
		kRedBlue = 0xF81F,
		kGreen = 0x07E0,
		kHigh1 = 0x7BEF, // every channel without its top bit, for (p >> 1) & kHigh1
		kHigh2 = 0x39E7, // every channel without its two top bits, for (p >> 2) & kHigh2
		kUsed = 0xFFFF   // the bits of the three channels
	};
};

//  555: -rrrrrgg gggbbbbb
template <> struct ScalerMasks<555> {
	enum {
		kLow1 = 0x0421,
		kLow2 = 0x0C63,
		kLow3 = 0x1CE7,
		kRedBlue = 0x7C1F,
		kGreen = 0x03E0,
		kHigh1 = 0x3DEF,
		kHigh2 = 0x1CE7,
		kUsed = 0x7FFF
	};
};

// Mean of two pixels.
template <int bitFormat> inline uint16 meanOf2(uint32 a, uint32 b) {
	return (uint16)((a + b - ((a ^ b) & ScalerMasks<bitFormat>::kLow1)) >> 1);
}

// Mean of four pixels.
template <int bitFormat> inline uint16 meanOf4(uint32 a, uint32 b, uint32 c, uint32 d) {
	const uint32 lo2 = ScalerMasks<bitFormat>::kLow2;
	return (uint16)((a + b + c + d - (((a & lo2) + (b & lo2) + (c & lo2) + (d & lo2)) & lo2)) >> 2);
}

// 3/4 a + 1/4 b.
template <int bitFormat> inline uint16 blend31(uint32 a, uint32 b) {
	const uint32 lo1 = ScalerMasks<bitFormat>::kLow1;
	const uint32 lo2 = ScalerMasks<bitFormat>::kLow2;
	return (uint16)((b + 3 * a - (((a & lo1) * 2 + (a & lo2) + (b & lo2)) & lo2)) >> 2);
}

// 6/8 a + 1/8 b + 1/8 c.
template <int bitFormat> inline uint16 blend611(uint32 a, uint32 b, uint32 c) {
	const uint32 lo1 = ScalerMasks<bitFormat>::kLow1;
	const uint32 lo2 = ScalerMasks<bitFormat>::kLow2;
	const uint32 lo3 = ScalerMasks<bitFormat>::kLow3;
	return (uint16)((b + 6 * a + c - (((b & lo3) + (c & lo3) + (a & lo2) * 2 + (a & lo1) * 4) & lo3)) >> 3);
}

// A 32-bit word of two pixels that may alias the 16-bit pixels it covers.
typedef uint32 __attribute__((__may_alias__)) PixelPair;

// The word holding pixel a followed by pixel b in memory (a and b below 65536).
inline uint32 pixelPair(uint32 a, uint32 b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	return (a << 16) | b;
#else
	return a | (b << 16);
#endif
}

// The same means on two pixels packed into one 32-bit word (the masks repeated in both halves):
// a + b = 2 (a & b) + (a ^ b), halved channel by channel (a bit outside the channels is ignored).
template <int bitFormat> inline uint32 meanOf2Pair(uint32 a, uint32 b) {
	const uint32 high1 = ScalerMasks<bitFormat>::kHigh1 * 0x10001u;
	const uint32 used = ScalerMasks<bitFormat>::kUsed * 0x10001u;
	return (a & b & used) + (((a ^ b) >> 1) & high1);
}

// 3/4 a + 1/4 b on two pixels packed into one 32-bit word: the mean of a and the mean of a and b, whose
// two floors give the floor of (3a + b) / 4.
template <int bitFormat> inline uint32 blend31Pair(uint32 a, uint32 b) {
	return meanOf2Pair<bitFormat>(a, meanOf2Pair<bitFormat>(a, b));
}

// The same half-and-half mean written on a single pixel, as the horizontal downscaler uses it.
template <int bitFormat> inline uint16 meanOf2Shifted(uint32 a, uint32 b) {
	const uint32 high1 = ScalerMasks<bitFormat>::kHigh1;
	return (uint16)(((a >> 1) & high1) + ((b >> 1) & high1) + (a & b & ScalerMasks<bitFormat>::kLow1));
}

#endif
