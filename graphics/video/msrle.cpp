// Microsoft RLE, 8 bits per pixel: pairs of count and value, coded from the bottom row upwards.
#include <string.h>

#include "core/textconsole.h"
#include "graphics/video/codec.h"

namespace Graphics {

MSRLEDecoder::MSRLEDecoder(uint16 width, uint16 height, byte bitsPerPixel)
    : PictureCodec(width, height, bitsPerPixel, 1) {}

Surface *MSRLEDecoder::decodeImage(Common::SeekableReadStream *stream) {
	if (_bitsPerPixel != 8)
		error("Unhandled %d bit Microsoft RLE encoding", _bitsPerPixel);
	decode8(stream);
	return _surface;
}

void MSRLEDecoder::decode8(Common::SeekableReadStream *stream) {
	const int32 width = _surface->width;
	byte *const pixels = (byte *)_surface->pixels;
	// Positions are offsets into the whole buffer: a run may pass the right edge into the next row.
	const uint32 end = (uint32)width * _surface->height;
	if (!pixels || end == 0)
		return;
	int32 line = _surface->height - 1;
	uint32 x = 0;
	uint32 pos = (uint32)line * width;

	for (;;) {
		byte pair[2];
		if (stream->read(pair, 2) != 2)
			break;
		const byte count = pair[0], value = pair[1];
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
			const byte dx = stream->readByte();
			const byte dy = stream->readByte();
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
				stream->skip(length);
				continue;
			}
			if (stream->read(pixels + pos, value) != value)
				break;
			stream->skip(value & 1);
			pos += value;
			x += value;
		}
	}
	warning("No end-of-picture code");
}

} // End of namespace Graphics
