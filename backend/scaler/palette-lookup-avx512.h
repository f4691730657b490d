// The AVX-512 form of the palette look-up (x86-64 only), shared by the conversion and the fused
// convert-and-stretch. The 256 entries lie in eight registers as two byte planes (low bytes, high bytes)
// of 64 entries per register; 64 indices are looked up at once, each plane with two byte permutes over
// 128 entries and bit 7 picking between them, and the planes are interleaved into 16-bit pixels.
#ifndef BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H
#define BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H

#include "core/types.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PALETTE_LOOKUP_AVX512 1

#include <immintrin.h>

#define PALETTE_LOOKUP_AVX512_TARGET __attribute__((target("avx512bw,avx512vl,avx512vbmi")))

// True when the processor has AVX-512 BW, VL and VBMI and vector look-ups are allowed.
bool hasAvx512Lookup();

struct PaletteRegisters {
	__m512i low[4];  // the low bytes of entries 0-63, 64-127, 128-191, 192-255
	__m512i high[4]; // their high bytes
};

// Byte i is 2i (i < 64): picks the even bytes of two registers, 2i + 1 the odd ones.
const uint8 kEvenBytes[64] = {0,  2,  4,   6,   8,   10,  12,  14,  16,  18,  20,  22,  24,  26,  28,  30,
                              32, 34, 36,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  62,
                              64, 66, 68,  70,  72,  74,  76,  78,  80,  82,  84,  86,  88,  90,  92,  94,
                              96, 98, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126};

PALETTE_LOOKUP_AVX512_TARGET inline void loadPaletteRegisters(const uint16 *map, PaletteRegisters &regs) {
	const __m512i even = _mm512_loadu_si512((const void *)kEvenBytes);
	const __m512i odd = _mm512_add_epi8(even, _mm512_set1_epi8(1));
	for (int i = 0; i < 4; ++i) {
		const __m512i first = _mm512_loadu_si512((const void *)(map + 64 * i));
		const __m512i second = _mm512_loadu_si512((const void *)(map + 64 * i + 32));
		regs.low[i] = _mm512_permutex2var_epi8(first, even, second);
		regs.high[i] = _mm512_permutex2var_epi8(first, odd, second);
	}
}

// The pixels of up to 64 indices at src, those of mask (the others are not read and come out as entry 0):
// pixels 0 to 31 in first, 32 to 63 in second.
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpPixels(const PaletteRegisters &regs, const uint8 *src,
                                                      __mmask64 mask, __m512i &first, __m512i &second) {
	// The interleave works within 128-bit lanes: lane k takes index bytes 8k to 8k + 7 and 32 + 8k to
	// 32 + 8k + 7, so that its low half goes to first and its high half to second.
	const __m512i order = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
	const __m512i idx =
	    _mm512_maskz_permutexvar_epi64((__mmask8)0xFF, order, _mm512_maskz_loadu_epi8(mask, src));
	const __mmask64 upper = _mm512_movepi8_mask(idx);
	const __m512i low = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(regs.low[0], idx, regs.low[1]),
	                                           _mm512_permutex2var_epi8(regs.low[2], idx, regs.low[3]));
	const __m512i high =
	    _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(regs.high[0], idx, regs.high[1]),
	                           _mm512_permutex2var_epi8(regs.high[2], idx, regs.high[3]));
	first = _mm512_unpacklo_epi8(low, high);
	second = _mm512_unpackhi_epi8(low, high);
}

// The mask of the first n (> 0) of 64 lanes.
inline __mmask64 firstLanes(int n) {
	return n >= 64 ? (__mmask64)~0ull : (__mmask64)((1ull << n) - 1);
}

#endif

#endif
