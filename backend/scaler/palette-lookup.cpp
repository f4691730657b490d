// The palette look-up: two pixels per 32-bit word where the output row allows it, and on x86-64
// processors with AVX-512 (BW and VL) 32 pixels per step through in-register table look-ups.
#include "backend/scaler/palette-lookup.h"

#include <stdint.h>
#include <string.h>

#include "backend/scaler/stretch.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PALETTE_LOOKUP_AVX512 1
#endif

namespace {

// A 32-bit word of two pixels that may alias the 16-bit pixels it covers.
typedef uint32 __attribute__((__may_alias__)) PixelPair;

// The word holding pixel a followed by pixel b in memory.
inline uint32 pixelPair(uint32 a, uint32 b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	return (a << 16) | b;
#else
	return a | (b << 16);
#endif
}

void convertRow(const uint8 *src, uint16 *dst, int width, const uint16 *map) {
	if (width > 0 && ((uintptr_t)dst & 3) == 2) {
		*dst++ = map[*src++];
		--width;
	}
	if (((uintptr_t)dst & 3) == 0) {
		PixelPair *pairs = (PixelPair *)dst;
		for (; width >= 2; width -= 2, src += 2)
			*pairs++ = pixelPair(map[src[0]], map[src[1]]);
		dst = (uint16 *)pairs;
	}
	for (; width > 0; --width) {
		const uint16 p = map[*src++];
		memcpy(dst++, &p, 2);
	}
}

// Where each converted row goes: rows dstPitch bytes apart, or (stretched) source line i on output line
// stretchedRow(srcY + i) - stretchedRow(srcY).
struct PlainRows {
	uint8 *dst;
	uint32 dstPitch;
	uint8 *operator()(int i) const { return dst + (size_t)dstPitch * i; }
};

struct StretchedRows {
	uint8 *dst;
	uint32 dstPitch;
	int srcY;
	uint8 *operator()(int i) const {
		return dst + (size_t)dstPitch * (stretchedRow(srcY + i) - stretchedRow(srcY));
	}
};

template <class Rows>
void convertRowsPortable(const uint8 *src, uint32 srcPitch, const Rows &rows, int width, int height,
                         const uint16 *map) {
	for (int y = 0; y < height; ++y, src += srcPitch)
		convertRow(src, (uint16 *)rows(y), width, map);
}

#ifdef PALETTE_LOOKUP_AVX512

// The table lies in eight registers of 32 entries; a pixel's index selects its pair of registers with
// bits 6 and 7 and its entry in the pair with bits 0 to 5. A row's last block is read and written under
// a mask.
template <class Rows>
__attribute__((target("avx512bw,avx512vl"))) void convertRowsAvx512(const uint8 *src, uint32 srcPitch,
                                                                    const Rows &rows, int width, int height,
                                                                    const uint16 *map) {
	__m512i table[8];
	for (int i = 0; i < 8; ++i)
		table[i] = _mm512_loadu_si512((const void *)(map + 32 * i));
	const __m512i bit6 = _mm512_set1_epi16(0x40);
	const __m512i bit7 = _mm512_set1_epi16(0x80);
	for (int y = 0; y < height; ++y, src += srcPitch) {
		uint8 *const dst = rows(y);
		for (int x = 0; x < width; x += 32) {
			const int n = width - x;
			const __mmask32 mask = n >= 32 ? (__mmask32)~0u : (__mmask32)((1u << n) - 1);
			const __m512i idx = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, src + x));
			const __m512i r0 = _mm512_permutex2var_epi16(table[0], idx, table[1]);
			const __m512i r1 = _mm512_permutex2var_epi16(table[2], idx, table[3]);
			const __m512i r2 = _mm512_permutex2var_epi16(table[4], idx, table[5]);
			const __m512i r3 = _mm512_permutex2var_epi16(table[6], idx, table[7]);
			const __mmask32 high = _mm512_test_epi16_mask(idx, bit6);
			const __m512i low128 = _mm512_mask_blend_epi16(high, r0, r1);
			const __m512i high128 = _mm512_mask_blend_epi16(high, r2, r3);
			const __m512i pixels =
			    _mm512_mask_blend_epi16(_mm512_test_epi16_mask(idx, bit7), low128, high128);
			_mm512_mask_storeu_epi16((void *)(dst + 2 * x), mask, pixels);
		}
	}
}

bool hasAvx512() {
	static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
	return has;
}

#endif

template <class Rows>
void convertRows(const uint8 *src, uint32 srcPitch, const Rows &rows, int width, int height,
                 const uint16 *map) {
	if (width <= 0 || height <= 0)
		return;
#ifdef PALETTE_LOOKUP_AVX512
	if (hasAvx512()) {
		convertRowsAvx512(src, srcPitch, rows, width, height, map);
		return;
	}
#endif
	convertRowsPortable(src, srcPitch, rows, width, height, map);
}

} // End of anonymous namespace

void convertIndexedPixelsPortable(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                                  int height, const uint16 *map) {
	if (width > 0)
		convertRowsPortable(src, srcPitch, PlainRows{dst, dstPitch}, width, height, map);
}

void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const uint16 *map) {
	convertRows(src, srcPitch, PlainRows{dst, dstPitch}, width, height, map);
}

void convertIndexedPixelsStretched(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                                   int height, int srcY, const uint16 *map) {
	convertRows(src, srcPitch, StretchedRows{dst, dstPitch, srcY}, width, height, map);
}
