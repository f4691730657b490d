// The AVX-512 form of the palette look-up (x86-64 only), shared by the conversion and the fused
// convert-and-stretch: the 256-entry table lies in eight registers of 32 entries; a pixel's index picks
// its pair of registers with bits 6 and 7 and its entry in the pair with bits 0 to 5.
#ifndef BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H
#define BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H

#include "core/types.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PALETTE_LOOKUP_AVX512 1

#include <immintrin.h>

#define PALETTE_LOOKUP_AVX512_TARGET __attribute__((target("avx512bw,avx512vl")))

// True when the processor has AVX-512 BW and VL and vector look-ups are allowed.
bool hasAvx512Lookup();

PALETTE_LOOKUP_AVX512_TARGET inline void loadPaletteRegisters(const uint16 *map, __m512i table[8]) {
	for (int i = 0; i < 8; ++i)
		table[i] = _mm512_loadu_si512((const void *)(map + 32 * i));
}

// The pixels of up to 32 indices at src, those of mask (the others are not read and come out 0).
PALETTE_LOOKUP_AVX512_TARGET inline __m512i lookUpPixels(const __m512i table[8], const uint8 *src,
                                                         __mmask32 mask) {
	const __m512i idx = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, src));
	const __m512i r0 = _mm512_permutex2var_epi16(table[0], idx, table[1]);
	const __m512i r1 = _mm512_permutex2var_epi16(table[2], idx, table[3]);
	const __m512i r2 = _mm512_permutex2var_epi16(table[4], idx, table[5]);
	const __m512i r3 = _mm512_permutex2var_epi16(table[6], idx, table[7]);
	const __mmask32 bit6 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x40));
	const __m512i below128 = _mm512_mask_blend_epi16(bit6, r0, r1);
	const __m512i from128 = _mm512_mask_blend_epi16(bit6, r2, r3);
	return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x80)), below128, from128);
}

// The mask of the first n (> 0) of 32 lanes.
inline __mmask32 firstLanes(int n) {
	return n >= 32 ? (__mmask32)~0u : (__mmask32)((1u << n) - 1);
}

#endif

#endif
