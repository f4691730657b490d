// The palette look-up, two pixels per 32-bit word where the output row allows it.
#include "backend/scaler/palette-lookup.h"

#include <stdint.h>
#include <string.h>

namespace {

void convertRow(const uint8 *src, uint8 *dst, int width, const PaletteTable &table) {
	// Rows on 2-byte boundaries (the surfaces' pixels) go as words after at most one leading pixel.
	if (((uintptr_t)dst & 1) == 0) {
		if (width > 0 && ((uintptr_t)dst & 2) != 0) {
			const uint16 p = (uint16)table.pixels[*src++];
			memcpy(dst, &p, 2);
			dst += 2;
			--width;
		}
		PixelPair *pairs = (PixelPair *)dst;
		for (; width >= 4; width -= 4, src += 4, pairs += 2) {
			pairs[0] = lookUpPair(table, src);
			pairs[1] = lookUpPair(table, src + 2);
		}
		if (width >= 2) {
			*pairs++ = lookUpPair(table, src);
			src += 2;
			width -= 2;
		}
		dst = (uint8 *)pairs;
	}
	for (; width > 0; --width, dst += 2) {
		const uint16 p = (uint16)table.pixels[*src++];
		memcpy(dst, &p, 2);
	}
}

} // End of anonymous namespace

PaletteTable makePaletteTable(const uint16 *map) {
	PaletteTable table;
	for (int i = 0; i < 256; ++i)
		table.pixels[i] = map[i];
	return table;
}

void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const PaletteTable &table) {
	if (width <= 0)
		return;
	for (int y = 0; y < height; ++y, src += srcPitch, dst += dstPitch)
		convertRow(src, dst, width, table);
}

void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const uint16 *map) {
	convertIndexedPixels(src, srcPitch, dst, dstPitch, width, height, makePaletteTable(map));
}
