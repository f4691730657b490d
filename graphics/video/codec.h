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
	// Decodes one frame's chunk data, the bytes of the stream from its position on; the surface stays the
	// codec's and is valid until the next call.
	Surface *decodeImage(Common::SeekableReadStream *stream);
	// As decodeImage, from the size bytes of a chunk where they lie.
	virtual Surface *decodeFrame(const byte *data, uint32 size) = 0;
};

// What both codecs keep: the stream's bit count and the picture, zero-filled at first, that persists
// from frame to frame.
class PictureCodec : public Codec {
public:
	~PictureCodec() override;

protected:
	// With picture (width x height bytes, zero at first, that stay the caller's) the codec draws there
	// rather than into a picture of its own; only for one byte per pixel.
	PictureCodec(uint16 width, uint16 height, byte bitsPerPixel, byte bytesPerPixel, byte *picture);

	byte _bitsPerPixel;
	Surface *_surface;

private:
	bool _ownsPicture;
};

class MSRLEDecoder : public PictureCodec {
public:
	MSRLEDecoder(uint16 width, uint16 height, byte bitsPerPixel, byte *picture = nullptr);

	// Only 8 bits per pixel are coded; any other bit count is fatal.
	Surface *decodeFrame(const byte *data, uint32 size) override;

private:
	void decode8(const byte *data, uint32 size);
};

class MSVideo1Decoder : public PictureCodec {
public:
	// picture only with 8 bits per pixel.
	MSVideo1Decoder(uint16 width, uint16 height, byte bitsPerPixel, byte *picture = nullptr);

	// Only 8 bits per pixel are coded; the 16-bit form is fatal.
	Surface *decodeFrame(const byte *data, uint32 size) override;

private:
	void decode8(const byte *data, uint32 size);
};

} // End of namespace Graphics

#endif
