// The AVX-512 form of the palette look-up (x86-64 only), shared by the conversion and the fused
// convert-and-stretch. The 256 entries lie in eight registers as two byte planes (low bytes, high bytes)
// of 64 entries per register; 64 indices are looked up at once, each plane with two byte permutes over
// 128 entries and bit 7 picking between them, and the planes are interleaved into 16-bit pixels. Rows of
// at most 32 pixels are looked up two at a time, one in each half of the indices.
#ifndef BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H
#define BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H

#include "core/types.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PALETTE_LOOKUP_AVX512 1

#include <immintrin.h>
#include <stdint.h>

#define PALETTE_LOOKUP_AVX512_TARGET __attribute__((target("avx512bw,avx512vl,avx512vbmi")))

// True when the processor has AVX-512 BW, VL and VBMI and vector look-ups are allowed.
bool hasAvx512Lookup();

struct PaletteRegisters {
	__m512i low[4];  // the low bytes of entries 0-63, 64-127, 128-191, 192-255
	__m512i high[4]; // their high bytes
	// Permutes of the low and high planes into pixels 0-31 and 32-63.
	__m512i interleaveFirst, interleaveSecond;
};

// Byte i is 2i (i < 64): picks the even bytes of two registers, 2i + 1 the odd ones.
const uint8 kEvenBytes[64] = {0,  2,  4,   6,   8,   10,  12,  14,  16,  18,  20,  22,  24,  26,  28,  30,
                              32, 34, 36,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  62,
                              64, 66, 68,  70,  72,  74,  76,  78,  80,  82,  84,  86,  88,  90,  92,  94,
                              96, 98, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126};

// Bytes 2i and 2i + 1 are i and 64 + i (i < 32): byte i of the first register, then of the second.
const uint8 kInterleaveBytes[64] = {0,  64, 1,  65, 2,  66, 3,  67, 4,  68, 5,  69, 6,  70, 7,  71,
                                    8,  72, 9,  73, 10, 74, 11, 75, 12, 76, 13, 77, 14, 78, 15, 79,
                                    16, 80, 17, 81, 18, 82, 19, 83, 20, 84, 21, 85, 22, 86, 23, 87,
                                    24, 88, 25, 89, 26, 90, 27, 91, 28, 92, 29, 93, 30, 94, 31, 95};

PALETTE_LOOKUP_AVX512_TARGET inline void loadPaletteRegisters(const uint16 *map, PaletteRegisters &regs) {
	const __m512i even = _mm512_loadu_si512((const void *)kEvenBytes);
	const __m512i odd = _mm512_add_epi8(even, _mm512_set1_epi8(1));
	for (int i = 0; i < 4; ++i) {
		const __m512i first = _mm512_loadu_si512((const void *)(map + 64 * i));
		const __m512i second = _mm512_loadu_si512((const void *)(map + 64 * i + 32));
		regs.low[i] = _mm512_permutex2var_epi8(first, even, second);
		regs.high[i] = _mm512_permutex2var_epi8(first, odd, second);
	}
	regs.interleaveFirst = _mm512_loadu_si512((const void *)kInterleaveBytes);
	regs.interleaveSecond = _mm512_add_epi8(regs.interleaveFirst, _mm512_set1_epi8(32));
}

// The pixels of the 64 indices in idx: pixels 0 to 31 in first, 32 to 63 in second.
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpIndices(const PaletteRegisters &regs, __m512i idx,
                                                       __m512i &first, __m512i &second) {
	const __mmask64 upper = _mm512_movepi8_mask(idx);
	const __m512i low = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(regs.low[0], idx, regs.low[1]),
	                                           _mm512_permutex2var_epi8(regs.low[2], idx, regs.low[3]));
	const __m512i high =
	    _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(regs.high[0], idx, regs.high[1]),
	                           _mm512_permutex2var_epi8(regs.high[2], idx, regs.high[3]));
	first = _mm512_permutex2var_epi8(low, regs.interleaveFirst, high);
	second = _mm512_permutex2var_epi8(low, regs.interleaveSecond, high);
}

// The pixels of up to 64 indices at src, those of mask (the others are not read and come out as entry 0):
// pixels 0 to 31 in first, 32 to 63 in second.
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpPixels(const PaletteRegisters &regs, const uint8 *src,
                                                      __mmask64 mask, __m512i &first, __m512i &second) {
	lookUpIndices(regs, _mm512_maskz_loadu_epi8(mask, src), first, second);
}

// The same for two rows of up to 32 indices, those of mask in each: the pixels of row a in first, of row b
// in second. Masked lanes are not read, so row b is loaded as the upper half of the 64 bytes ending 32
// bytes after it.
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpTwoRows(const PaletteRegisters &regs, const uint8 *a,
                                                       const uint8 *b, __mmask32 mask, __m512i &first,
                                                       __m512i &second) {
	const __m512i lower = _mm512_maskz_loadu_epi8((__mmask64)mask, a);
	const void *const upperStart = (const void *)((uintptr_t)b - 32);
	lookUpIndices(regs, _mm512_mask_loadu_epi8(lower, (__mmask64)mask << 32, upperStart), first, second);
}

// The mask of the first n (> 0) of 64 lanes.
inline __mmask64 firstLanes(int n) {
	return n >= 64 ? (__mmask64)~0ull : (__mmask64)((1ull << n) - 1);
}

#endif

#endif
