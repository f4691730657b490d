// The AVX-512 form of the palette look-up (x86-64 only), shared by the conversion and the fused
// convert-and-stretch. The 256 entries are the two byte planes of the prepared table (low bytes, high
// bytes) of 64 entries per vector; 64 indices are looked up at once, each plane with two byte permutes
// over 128 entries and bit 7 picking between them, and the planes are interleaved into 16-bit pixels.
// Rows of at most 32 pixels are looked up two at a time, one in each half of the indices.
#ifndef BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H
#define BACKEND_SCALER_PALETTE_LOOKUP_AVX512_H

#include "backend/scaler/palette-lookup.h"
#include "core/types.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(TAVRION_SCALAR)
#define PALETTE_LOOKUP_AVX512 1

#include <immintrin.h>
#include <stdint.h>

#define PALETTE_LOOKUP_AVX512_TARGET __attribute__((target("avx512bw,avx512vl,avx512vbmi")))

// True when the processor has AVX-512 BW, VL and VBMI and vector look-ups are allowed (set once at
// start-up, and by allowVectorLookups).
extern bool gAvx512LookupUsable;
inline bool hasAvx512Lookup() {
	return gAvx512LookupUsable;
}

// The planes held in registers, loaded once for a run of look-ups.
struct PaletteRegisters {
	__m512i low[4];  // the low bytes of entries 0-63, 64-127, 128-191, 192-255
	__m512i high[4]; // their high bytes

	PALETTE_LOOKUP_AVX512_TARGET __m512i lowPlane(int i) const { return low[i]; }
	PALETTE_LOOKUP_AVX512_TARGET __m512i highPlane(int i) const { return high[i]; }
};

PALETTE_LOOKUP_AVX512_TARGET inline void loadPaletteRegisters(const PaletteTable &table,
                                                              PaletteRegisters &regs) {
	for (int i = 0; i < 4; ++i) {
		regs.low[i] = _mm512_loadu_si512((const void *)(table.lowBytes + 64 * i));
		regs.high[i] = _mm512_loadu_si512((const void *)(table.highBytes + 64 * i));
	}
}

// The planes read from the table at every look-up, for code whose registers are taken by other values
// (the compiler would copy eight registers of planes to the stack and read them back from there).
struct PalettePlanes {
	const PaletteTable &table;

	PALETTE_LOOKUP_AVX512_TARGET __m512i lowPlane(int i) const {
		return _mm512_load_si512((const void *)(table.lowBytes + 64 * i));
	}
	PALETTE_LOOKUP_AVX512_TARGET __m512i highPlane(int i) const {
		return _mm512_load_si512((const void *)(table.highBytes + 64 * i));
	}
};

// The pixels of the 64 indices in idx through the planes of Planes (one of the two above): pixels 0 to 31
// in first, 32 to 63 in second.
template <class Planes>
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpIndices(const Planes &planes, __m512i idx, __m512i &first,
                                                       __m512i &second) {
	// The indices' 8-byte groups in the order (0, 4, 1, 5, 2, 6, 3, 7) in which interleaving the planes
	// within 16-byte lanes gives pixels 0-31 in one register and 32-63 in the other.
	idx = _mm512_permutexvar_epi64(_mm512_set_epi64(7, 3, 6, 2, 5, 1, 4, 0), idx);
	const __mmask64 upper = _mm512_movepi8_mask(idx);
	const __m512i low =
	    _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(planes.lowPlane(0), idx, planes.lowPlane(1)),
	                           _mm512_permutex2var_epi8(planes.lowPlane(2), idx, planes.lowPlane(3)));
	const __m512i high =
	    _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(planes.highPlane(0), idx, planes.highPlane(1)),
	                           _mm512_permutex2var_epi8(planes.highPlane(2), idx, planes.highPlane(3)));
	first = _mm512_unpacklo_epi8(low, high);
	second = _mm512_unpackhi_epi8(low, high);
}

// The pixels of up to 64 indices at src, those of mask (the others are not read and come out as entry 0):
// pixels 0 to 31 in first, 32 to 63 in second.
template <class Planes>
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpPixels(const Planes &planes, const uint8 *src, __mmask64 mask,
                                                      __m512i &first, __m512i &second) {
	lookUpIndices(planes, _mm512_maskz_loadu_epi8(mask, src), first, second);
}

// The same for two rows of up to 32 indices, those of mask in each: the pixels of row a in first, of row b
// in second. Masked lanes are not read, so row b is loaded as the upper half of the 64 bytes ending 32
// bytes after it.
template <class Planes>
PALETTE_LOOKUP_AVX512_TARGET inline void lookUpTwoRows(const Planes &planes, const uint8 *a, const uint8 *b,
                                                       __mmask32 mask, __m512i &first, __m512i &second) {
	const __m512i lower = _mm512_maskz_loadu_epi8((__mmask64)mask, a);
	const void *const upperStart = (const void *)((uintptr_t)b - 32);
	lookUpIndices(planes, _mm512_mask_loadu_epi8(lower, (__mmask64)mask << 32, upperStart), first, second);
}

// The mask of the first n (> 0) of 64 lanes.
inline __mmask64 firstLanes(int n) {
	return n >= 64 ? (__mmask64)~0ull : (__mmask64)((1ull << n) - 1);
}

#endif

#endif
