// The picture that the AVI codecs keep from frame to frame.
#include "graphics/video/codec.h"

namespace Graphics {

PictureCodec::PictureCodec(uint16 width, uint16 height, byte bitsPerPixel, byte bytesPerPixel)
    : _bitsPerPixel(bitsPerPixel), _surface(new Surface()) {
	_surface->create(width, height, bytesPerPixel);
}

PictureCodec::~PictureCodec() {
	_surface->free();
	delete _surface;
}

} // End of namespace Graphics
