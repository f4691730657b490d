#include "graphics/imagedec.h"

#include <stdlib.h>
#include <string.h>

#include "core/util.h"
#include "files/file.h"

namespace Graphics {

namespace {

// The registered decoders, tried in order, ending in null. Made on first use, destroyed at exit.
ImageDecoder **decoderList() {
	static BMPDecoder bmpDecoder;
	static ImageDecoder *decoders[] = {&bmpDecoder, nullptr};
	return decoders;
}

const uint16 kBMPSignature = 0x424D; // "BM"
const uint16 kBMPSupportedDepth = 24;

// The fields of the file header and of the information header that the decoder reads.
struct BMPHeader {
	uint16 signature;
	uint32 fileSize;
	uint32 dataOffset;
	uint32 width;
	uint32 height;
	uint16 bitsPerPixel;
};

void readHeader(Common::SeekableReadStream &stream, BMPHeader &header) {
	header.signature = stream.readUint16BE();
	header.fileSize = stream.readUint32LE();
	stream.readUint16LE(); // reserved
	stream.readUint16LE(); // reserved
	header.dataOffset = stream.readUint32LE();
	stream.readUint32LE(); // size of the information header
	header.width = stream.readUint32LE();
	header.height = stream.readUint32LE();
	stream.readUint16LE(); // planes
	header.bitsPerPixel = stream.readUint16LE();
	// Compression, image size, resolutions and colour counts: not used.
	for (int i = 0; i < 6; ++i)
		stream.readUint32LE();
}

} // End of anonymous namespace

Surface *ImageDecoder::loadFile(const Common::String &name, const PixelFormat &format) {
	Common::File file;
	if (!file.open(name))
		return nullptr;
	Surface *surface = loadFile(file, format);
	file.close();
	return surface;
}

Surface *ImageDecoder::loadFile(Common::SeekableReadStream &stream, const PixelFormat &format) {
	for (ImageDecoder **decoder = decoderList(); *decoder; ++decoder) {
		if ((*decoder)->decodeable(stream))
			return (*decoder)->decodeImage(stream, format);
	}
	return nullptr;
}

bool BMPDecoder::decodeable(Common::SeekableReadStream &stream) {
	stream.seek(0, SEEK_SET);
	const uint16 signature = stream.readUint16BE();
	const uint32 fileSize = stream.readUint32LE();
	return signature == kBMPSignature && fileSize != 0;
}

Surface *BMPDecoder::decodeImage(Common::SeekableReadStream &stream, const PixelFormat &format) {
	if (!decodeable(stream))
		return nullptr;

	stream.seek(0, SEEK_SET);
	BMPHeader header;
	readHeader(stream, header);
	// A stream that ends inside the headers is refused like a wrong signature.
	if (header.fileSize == 0 || header.signature != kBMPSignature || stream.eos() || stream.err()) {
		stream.seek(0, SEEK_SET);
		return nullptr;
	}

	stream.seek((int32)MIN<uint32>(header.dataOffset, 0x7FFFFFFF), SEEK_SET);
	if (header.bitsPerPixel != kBMPSupportedDepth) {
		stream.seek(0, SEEK_SET);
		return nullptr;
	}

	// Only the low 16 bits of the sizes count; a negative height (a top-down file) is not read. Every
	// row must lie inside the stream.
	const uint16 width = (uint16)header.width;
	const uint16 height = (uint16)header.height;
	const uint32 padding = width & 3;
	const uint32 rowBytes = (uint32)width * 3 + padding;
	const int64 dataEnd = (int64)header.dataOffset + (int64)rowBytes * height;
	if ((int32)header.height <= 0 || width == 0 || height == 0 || dataEnd > stream.size()) {
		stream.seek(0, SEEK_SET);
		return nullptr;
	}

	Surface *surface = new Surface();
	surface->create(width, height, 2);
	byte *row = (byte *)malloc(rowBytes);
	if (!surface->pixels || !row) {
		::free(row);
		surface->free();
		delete surface;
		stream.seek(0, SEEK_SET);
		return nullptr;
	}

	// Rows are stored bottom first, each pixel as blue, green, red.
	for (int y = height - 1; y >= 0; --y) {
		const uint32 got = stream.read(row, rowBytes);
		if (got < rowBytes)
			memset(row + got, 0, rowBytes - got);
		uint16 *out = (uint16 *)surface->getBasePtr(0, y);
		const byte *in = row;
		for (int x = 0; x < width; ++x, in += 3)
			out[x] = (uint16)format.RGBToColor(in[2], in[1], in[0]);
	}

	::free(row);
	stream.seek(0, SEEK_SET);
	return surface;
}

} // End of namespace Graphics
