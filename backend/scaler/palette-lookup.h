// Palette conversion for the update pass: 8-bit palette indices turned into 16-bit display pixels through
// a 256-entry table of display pixels, which the backend rebuilds whenever the palette changes. Replaces
// SDL's generic blit on the per-frame path; the pixels are the same.
#ifndef BACKEND_SCALER_PALETTE_LOOKUP_H
#define BACKEND_SCALER_PALETTE_LOOKUP_H

#include "backend/scaler/blend.h"
#include "core/types.h"

// The display pixels of the 256 palette indices, each in the low half of a 32-bit word: ARM processors
// load a word at an index in one instruction, a half-word only after computing its address.
struct PaletteTable {
	uint32 pixels[256];
};

// The table of the 256 pixels of map.
PaletteTable makePaletteTable(const uint16 *map);

// The word of the pixels of the two indices at src, in memory order.
inline uint32 lookUpPair(const PaletteTable &table, const uint8 *src) {
	return pixelPair(table.pixels[src[0]], table.pixels[src[1]]);
}

// Converts width x height indices at src (rows srcPitch bytes apart) into 16-bit pixels at dst (rows
// dstPitch bytes apart): dst pixel = map[src index]. Nothing for an empty area.
void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const PaletteTable &table);
// The same through the 256 pixels of map.
void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const uint16 *map);

#endif
