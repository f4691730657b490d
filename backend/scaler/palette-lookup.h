// Palette conversion for the update pass: 8-bit palette indices turned into 16-bit display pixels through
// a 256-entry table of display pixels, which the backend rebuilds whenever the palette changes. Replaces
// SDL's generic blit on the per-frame path; the pixels are the same.
#ifndef BACKEND_SCALER_PALETTE_LOOKUP_H
#define BACKEND_SCALER_PALETTE_LOOKUP_H

#include "core/types.h"

// The display pixels of the 256 palette indices and, on processors with vector look-ups, the same table
// in the form they load (two byte planes), made once per change by preparePaletteTable.
struct PaletteTable {
	uint16 pixels[256];
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(TAVRION_SCALAR)
	alignas(64) uint8 lowBytes[256];
	alignas(64) uint8 highBytes[256];
#endif
};

// Makes the rest of table follow its pixels; to be called after they change.
void preparePaletteTable(PaletteTable &table);
// A prepared table of the 256 pixels of map.
PaletteTable makePaletteTable(const uint16 *map);

// Converts width x height indices at src (rows srcPitch bytes apart) into 16-bit pixels at dst (rows
// dstPitch bytes apart): dst pixel = map[src index]. Nothing for an empty area.
void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const uint16 *map);
// The same through a prepared table, which saves making its vector form on every call.
void convertIndexedPixels(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                          int height, const PaletteTable &table);

// The same with source line i written to output line stretchedRow(srcY + i) - stretchedRow(srcY) from
// dst: where the aspect-ratio stretch puts its plain copies (srcY >= 0).
void convertIndexedPixelsStretched(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int width,
                                   int height, int srcY, const PaletteTable &table);

// Whether the vector forms of the conversion (and of the fused stretch) may run where the processor has
// them; on by default. Off, the portable code runs on any machine (for checking it).
void allowVectorLookups(bool allow);

#endif
