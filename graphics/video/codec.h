// The picture codecs of the AVI reader: Microsoft RLE (8-bit run lengths) and Microsoft Video 1 (4x4
// blocks). Each keeps one picture that persists from frame to frame, since both code a frame as changes
// to the previous one.
#ifndef GRAPHICS_VIDEO_CODEC_H
#define GRAPHICS_VIDEO_CODEC_H

#include "core/stream.h"
#include "core/types.h"
#include "graphics/surface.h"

namespace Graphics {

class Codec {
public:
	virtual ~Codec() {}
	// Decodes one frame's chunk data; the surface stays the codec's and is valid until the next call.
	virtual Surface *decodeImage(Common::SeekableReadStream *stream) = 0;
};

// What both codecs keep: the stream's bit count and the picture, zero-filled at first, that persists
// from frame to frame.
class PictureCodec : public Codec {
public:
	~PictureCodec() override;

protected:
	PictureCodec(uint16 width, uint16 height, byte bitsPerPixel, byte bytesPerPixel);

	byte _bitsPerPixel;
	Surface *_surface;
};

class MSRLEDecoder : public PictureCodec {
public:
	MSRLEDecoder(uint16 width, uint16 height, byte bitsPerPixel);

	// Only 8 bits per pixel are coded; any other bit count is fatal.
	Surface *decodeImage(Common::SeekableReadStream *stream) override;

private:
	void decode8(Common::SeekableReadStream *stream);
};

class MSVideo1Decoder : public PictureCodec {
public:
	MSVideo1Decoder(uint16 width, uint16 height, byte bitsPerPixel);

	// Only 8 bits per pixel are coded; the 16-bit form is fatal.
	Surface *decodeImage(Common::SeekableReadStream *stream) override;

private:
	void decode8(Common::SeekableReadStream *stream);
};

} // End of namespace Graphics

#endif
