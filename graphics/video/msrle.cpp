// Microsoft RLE, 8 bits per pixel: pairs of count and value, coded from the bottom row upwards.
#include <string.h>

#include "core/textconsole.h"
#include "graphics/video/codec.h"

namespace Graphics {

MSRLEDecoder::MSRLEDecoder(uint16 width, uint16 height, byte bitsPerPixel, byte *picture)
    : PictureCodec(width, height, bitsPerPixel, 1, picture) {}

Surface *MSRLEDecoder::decodeFrame(const byte *data, uint32 size) {
	if (_bitsPerPixel != 8)
		error("Unhandled %d bit Microsoft RLE encoding", _bitsPerPixel);
	decode8(data, size);
	return _surface;
}

void MSRLEDecoder::decode8(const byte *data, uint32 size) {
	const int32 width = _surface->width;
	byte *const pixels = (byte *)_surface->pixels;
	// Positions are offsets into the whole buffer: a run may pass the right edge into the next row.
	const uint32 end = (uint32)width * _surface->height;
	if (!pixels || end == 0)
		return;
	int32 line = _surface->height - 1;
	uint32 x = 0;
	uint32 pos = (uint32)line * width;
	uint32 at = 0; // the read position in data

	while (size - at >= 2) {
		const byte count = data[at], value = data[at + 1];
		at += 2;
		if (count > 0) {
			if ((uint64)pos + count <= end) {
				memset(pixels + pos, value, count);
				pos += count;
				x += count;
			}
			continue;
		}
		if (value == 0) {
			if (--line < 0) {
				warning("Next line is beyond picture bounds");
				return;
			}
			x = 0;
			pos = (uint32)line * width;
		} else if (value == 1) {
			return;
		} else if (value == 2) {
			// A delta cut short by the end of the chunk takes its missing bytes as 0.
			const byte dx = at < size ? data[at] : 0;
			const byte dy = at + 1 < size ? data[at + 1] : 0;
			at = size - at < 2 ? size : at + 2;
			line -= dy;
			x += dx;
			if (line < 0) {
				warning("Skip beyond picture bounds");
				return;
			}
			pos = (uint32)line * width + x;
		} else {
			const uint32 length = value + (value & 1);
			if ((uint64)pos + value > end) {
				// Bytes that do not fit are passed over; a pass beyond the chunk's end is not made, and
				// the codes go on from where they were.
				if (length <= size - at)
					at += length;
				continue;
			}
			if (size - at < value) {
				memcpy(pixels + pos, data + at, size - at);
				break;
			}
			memcpy(pixels + pos, data + at, value);
			at += value;
			// The pad byte is passed over only when the chunk holds it.
			if ((value & 1) && at < size)
				++at;
			pos += value;
			x += value;
		}
	}
	warning("No end-of-picture code");
}

} // End of namespace Graphics
