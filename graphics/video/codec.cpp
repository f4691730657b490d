// The picture that the AVI codecs keep from frame to frame, and their reading of a chunk from a stream.
#include "graphics/video/codec.h"

#include "core/array.h"

namespace Graphics {

Surface *Codec::decodeImage(Common::SeekableReadStream *stream) {
	const int32 left = stream->size() - stream->pos();
	Common::Array<byte> chunk;
	chunk.resize(left > 0 ? (uint32)left : 0);
	const uint32 size = chunk.empty() ? 0 : stream->read(chunk.begin(), chunk.size());
	return decodeFrame(chunk.begin(), size);
}

PictureCodec::PictureCodec(uint16 width, uint16 height, byte bitsPerPixel, byte bytesPerPixel, byte *picture)
    : _bitsPerPixel(bitsPerPixel), _surface(new Surface()), _ownsPicture(!picture) {
	if (!picture) {
		_surface->create(width, height, bytesPerPixel);
		return;
	}
	_surface->width = width;
	_surface->height = height;
	_surface->pitch = width;
	_surface->bytesPerPixel = 1;
	_surface->pixels = picture;
}

PictureCodec::~PictureCodec() {
	if (_ownsPicture)
		_surface->free();
	delete _surface;
}

} // End of namespace Graphics
