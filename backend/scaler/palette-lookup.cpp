// The palette look-up: two pixels per 32-bit word where the output row allows it, and on x86-64
// processors with AVX-512 (BW, VL and VBMI) 64 pixels per step through in-register table look-ups (two
// rows per step where they are at most 32 pixels wide) from the byte planes of the prepared table.
#include "backend/scaler/palette-lookup.h"

#include <stdint.h>
#include <string.h>

#include "backend/scaler/palette-lookup-avx512.h"
#include "backend/scaler/stretch.h"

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

template <class Rows>
PALETTE_LOOKUP_AVX512_TARGET void convertRowsAvx512(const uint8 *src, uint32 srcPitch, const Rows &rows,
                                                    int width, int height, const PaletteTable &table) {
	PaletteRegisters regs;
	loadPaletteRegisters(table, regs);
	if (width <= 32) {
		const __mmask32 mask = (__mmask32)firstLanes(width);
		__m512i first, second;
		int y = 0;
		for (; y + 2 <= height; y += 2, src += 2 * (size_t)srcPitch) {
			lookUpTwoRows(regs, src, src + srcPitch, mask, first, second);
			_mm512_mask_storeu_epi16((void *)rows(y), mask, first);
			_mm512_mask_storeu_epi16((void *)rows(y + 1), mask, second);
		}
		if (y < height) {
			lookUpPixels(regs, src, mask, first, second);
			_mm512_mask_storeu_epi16((void *)rows(y), mask, first);
		}
		return;
	}
	for (int y = 0; y < height; ++y, src += srcPitch) {
		uint8 *const dst = rows(y);
		for (int x = 0; x < width; x += 64) {
			const __mmask64 mask = firstLanes(width - x);
			__m512i first, second;
			lookUpPixels(regs, src + x, mask, first, second);
			_mm512_mask_storeu_epi16((void *)(dst + 2 * x), (__mmask32)mask, first);
			_mm512_mask_storeu_epi16((void *)(dst + 2 * x + 64), (__mmask32)(mask >> 32), second);
		}
	}
}

#endif

template <class Rows>
void convertRows(const uint8 *src, uint32 srcPitch, const Rows &rows, int width, int height,
                 const PaletteTable &table) {
	if (width <= 0 || height <= 0)
		return;
#ifdef PALETTE_LOOKUP_AVX512
	if (hasAvx512Lookup()) {
		convertRowsAvx512(src, srcPitch, rows, width, height, table);
		return;
	}
#endif
	convertRowsPortable(src, srcPitch, rows, width, height, table.pixels);
}

} // End of anonymous namespace

#ifdef PALETTE_LOOKUP_AVX512
namespace {
bool processorHasAvx512Lookup() {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
	       __builtin_cpu_supports("avx512vbmi");
}
} // namespace

bool gAvx512LookupUsable = processorHasAvx512Lookup();
#endif

void allowVectorLookups(bool allow) {
#ifdef PALETTE_LOOKUP_AVX512
	gAvx512LookupUsable = allow && processorHasAvx512Lookup();
#else
	(void)allow;
#endif
}

void preparePaletteTable(PaletteTable &table) {
#ifdef PALETTE_LOOKUP_AVX512
	for (int i = 0; i < 256; ++i) {
		table.lowBytes[i] = (uint8)(table.pixels[i] & 0xFF);
		table.highBytes[i] = (uint8)(table.pixels[i] >> 8);
	}
#else
	(void)table;
#endif
}

PaletteTable makePaletteTable(const uint16 *map) {
	PaletteTable table;
	memcpy(table.pixels, map, sizeof(table.pixels));
	preparePaletteTable(table);
	return table;
}

void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const PaletteTable &table) {
	convertRows(src, srcPitch, PlainRows{dst, dstPitch}, width, height, table);
}

void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const uint16 *map) {
	convertIndexedPixels(src, srcPitch, dst, dstPitch, width, height, makePaletteTable(map));
}

void convertIndexedPixelsStretched(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                                   int height, int srcY, const PaletteTable &table) {
	convertRows(src, srcPitch, StretchedRows{dst, dstPitch, srcY}, width, height, table);
}
