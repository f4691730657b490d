// Aspect-ratio correction: games drawn for 320x200 screens with tall pixels are shown with every 5 lines
// stretched to 6 (200 to 240), the inserted lines blended from their neighbours, in place in the output
// surface after the scaler has written a rectangle.
#ifndef BACKEND_SCALER_STRETCH_H
#define BACKEND_SCALER_STRETCH_H

#include "core/types.h"

struct PaletteTable;

// The output line on which unstretched line y (y >= 0) starts.
inline int stretchedRow(int y) {
	return y + (y + 1) / 5;
}

// The unstretched line shown on output line y (y >= 0).
inline int unstretchedRow(int y) {
	return (y * 5 + 4) / 6;
}

// Stretches, in place, the width x height rectangle whose scaled rows were written at output line y
// onwards, column x onwards, of the 16-bit surface buf (pitch in bytes); srcY is the rectangle's top line
// in unstretched output coordinates, with y = stretchedRow(srcY). Returns the stretched height, 0 for an
// empty rectangle. Lines stretchedRow(srcY + height - 1) and above are written; when y lies inside a
// group of five (not its first or last line) the line above y is read too, which makeRectStretchable
// prevents. Blended lines get width / 2 pixel pairs (an odd last pixel is left alone), copied lines width
// pixels.
int stretch200To240(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int srcY);
template <int bitFormat>
int stretch200To240(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int srcY);

// Converts width x height palette indices at src (rows srcPitch bytes apart) through map (see
// convertIndexedPixels) and writes them stretched into buf: the same pixels as converting them into
// output lines y onwards and then stretch200To240, in one pass. For a rectangle of even width on the first
// or last line of a group of five (srcY % 5 is 0 or 4, as makeRectStretchable leaves it; y =
// stretchedRow(srcY)); returns the stretched height.
int convertStretched200To240(const uint8 *src, uint32 srcPitch, const uint16 *map, uint8 *buf, uint32 pitch,
                             int width, int height, int x, int srcY);
// The same through a palette table (see palette-lookup.h), which saves making one per call.
int convertStretched200To240(const uint8 *src, uint32 srcPitch, const PaletteTable &table, uint8 *buf,
                             uint32 pitch, int width, int height, int x, int srcY);

// Adjusts a rectangle in unstretched game coordinates (y >= 0) for the stretch: a top edge on the second
// to fourth line of its group of five moves up to the group's first line (the height grows by as much),
// and x and the width become even; the bottom edge stays.
inline void makeRectStretchable(int &x, int &y, int &w, int &h) {
	const int m = stretchedRow(y) % 6;
	if (m != 0 && m != 5) {
		y -= m;
		h += m;
	}
	if (x & 1) {
		--x;
		++w;
	}
	if (w & 1)
		++w;
}

#endif
