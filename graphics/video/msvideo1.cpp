// Microsoft Video 1, 8 bits per pixel: 4x4 blocks, bottom block row first, each skipped, filled with one
// colour, or drawn from two or eight colours by a 16-bit mask.
#include <string.h>

#include "core/textconsole.h"
#include "graphics/video/codec.h"

namespace Graphics {

namespace {

// Draws one row of a block from four bits of its mask, bit 0 for the left pixel: a set bit takes the
// first colour of its half's pair, a clear bit the second.
inline void drawRow(byte *row, uint32 bits, const byte *left, const byte *right) {
	row[0] = left[(bits & 1) ^ 1];
	row[1] = left[((bits >> 1) & 1) ^ 1];
	row[2] = right[((bits >> 2) & 1) ^ 1];
	row[3] = right[((bits >> 3) & 1) ^ 1];
}

} // namespace

MSVideo1Decoder::MSVideo1Decoder(uint16 width, uint16 height, byte bitsPerPixel, byte *picture)
    : PictureCodec(width, height, bitsPerPixel, bitsPerPixel == 8 ? 1 : 2, picture) {}

Surface *MSVideo1Decoder::decodeFrame(const byte *data, uint32 size) {
	if (_bitsPerPixel != 8)
		error("Unhandled MS Video-1 16bpp encoding");
	decode8(data, size);
	return _surface;
}

void MSVideo1Decoder::decode8(const byte *data, uint32 size) {
	byte *const pixels = (byte *)_surface->pixels;
	if (!pixels)
		return;
	const int pitch = _surface->pitch;
	const int blocksWide = _surface->width / 4;
	const int blocksHigh = _surface->height / 4;
	uint32 at = 0; // the read position in data
	uint32 skip = 0;

	for (int by = blocksHigh - 1; by >= 0; --by) {
		// The bottom row of the block row; rows go upwards from it.
		byte *bottom = pixels + (by * 4 + 3) * pitch;
		for (int bx = 0; bx < blocksWide; ++bx, bottom += 4) {
			if (skip > 0) {
				--skip;
				continue;
			}
			if (size - at < 2) {
				warning("MS Video-1: Stream out of bounds (%d >= %d)", (int)(at + 2), (int)size);
				return;
			}
			const byte a = data[at], b = data[at + 1];
			at += 2;
			const uint32 flags = (uint32)b << 8 | a;

			if (b >= 0x84 && b <= 0x87) {
				skip = (uint32)(b - 0x84) * 256 + a - 1;
			} else if (b < 0x80) {
				if (size - at < 2) {
					warning("MS Video-1: Stream out of bounds (%d >= %d)", (int)(at + 2), (int)size);
					return;
				}
				const byte *colors = data + at;
				at += 2;
				for (int row = 0; row < 4; ++row)
					drawRow(bottom - row * pitch, flags >> (4 * row), colors, colors);
			} else if (b < 0x90) {
				for (int row = 0; row < 4; ++row)
					memset(bottom - row * pitch, a, 4);
			} else {
				if (size - at < 8) {
					warning("MS Video-1: Stream out of bounds (%d >= %d)", (int)(at + 8), (int)size);
					return;
				}
				// Quadrant pairs: bottom-left 0/1, bottom-right 2/3, top-left 4/5, top-right 6/7.
				const byte *colors = data + at;
				at += 8;
				for (int row = 0; row < 4; ++row) {
					const byte *pairs = colors + (row >= 2 ? 4 : 0);
					drawRow(bottom - row * pitch, flags >> (4 * row), pairs, pairs + 2);
				}
			}
		}
	}
}

} // End of namespace Graphics
