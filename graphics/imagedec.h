// Image decoders: the registry through which the host turns an image file into a 16-bit surface in a
// pixel format the caller chooses, and its one decoder, a reader of uncompressed 24-bit Windows BMP files.
#ifndef GRAPHICS_IMAGEDEC_H
#define GRAPHICS_IMAGEDEC_H

#include "core/str.h"
#include "core/stream.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

namespace Graphics {

class ImageDecoder {
public:
	virtual ~ImageDecoder() {}

	// Whether this decoder can read the stream; the stream may be moved.
	virtual bool decodeable(Common::SeekableReadStream &stream) = 0;

	// The decoded image as a new surface of 2 bytes per pixel in format (the caller frees and deletes
	// it); null when the stream is not an image this decoder reads.
	virtual Surface *decodeImage(Common::SeekableReadStream &stream, const PixelFormat &format) = 0;

	// Opens the file by name through the search set and decodes it with the first registered decoder
	// that takes it; null when the file cannot be opened or no decoder takes or decodes it.
	static Surface *loadFile(const Common::String &name, const PixelFormat &format);

	// Decodes the stream with the first registered decoder that takes it; null when none takes it or
	// that decoder fails.
	static Surface *loadFile(Common::SeekableReadStream &stream, const PixelFormat &format);
};

// Uncompressed 24-bit BMP files. The stream is left at position 0 after decodeImage, except when the
// probe already failed (then after the file-size field).
class BMPDecoder : public ImageDecoder {
public:
	// True for a stream that starts with "BM" and a non-zero file size.
	bool decodeable(Common::SeekableReadStream &stream) override;

	// Null for anything but 24 bits per pixel, headers or pixel data reaching past the end of the
	// stream, a width or height of 0 (or a negative height), or a picture that cannot be allocated.
	Surface *decodeImage(Common::SeekableReadStream &stream, const PixelFormat &format) override;
};

} // End of namespace Graphics

#endif
