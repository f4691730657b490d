/*
 * Decodes two kinds of IFF picture: bit-plane rows converted to one byte per pixel or to packed
 * pixels, and bodies that already hold one byte per pixel. Either decoder needs its BMHD loaded
 * first, because loadBitmap takes sizes and compression from the stored header. For a PBM file,
 * PBMLoader::load runs the IFF parser, which hands chunks to callback; the BODY is gathered in
 * memory, checked against the picture size and only then expanded into the surface. The ILBM path
 * works row by row straight from the caller's stream. Both expand compressed data through
 * PackBitsReadStream, which carries nothing over between reads.
 */
#include "graphics/iff.h"

#include <stdlib.h>
#include <string.h>

#include "core/array.h"
#include "core/endian.h"
#include "core/func.h"
#include "core/memstream.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Graphics {

namespace {

const uint32 kBMHDSize = 20;

// The most bytes PackBits makes of one input byte: a run header and its byte give 128 bytes.
const uint32 kPackBitsMaxExpansion = 64;

// A BODY is read into memory in pieces of this size, so a chunk that declares more than the file holds
// costs only what the file really has.
const uint32 kBodyReadPiece = 65536;

// Reads the whole of a chunk's data (at most size bytes, less when the input ends first).
void readChunkData(Common::ReadStream &stream, uint32 size, Common::Array<byte> &data) {
	data.clear();
	while (data.size() < size) {
		const uint32 have = data.size();
		const uint32 piece = MIN(size - have, kBodyReadPiece);
		data.resize(have + piece);
		const uint32 got = stream.read(&data[have], piece);
		// Trimmed to what arrived, so the array's size is the count of bytes really read, which
		// the caller checks against the picture size.
		data.resize(have + got);
		if (got < piece)
			break;
	}
}

} // End of anonymous namespace

// The zeros matter: a BODY met before any BMHD gives a picture size of 0, which
// PBMLoader::callback refuses.
BMHD::BMHD()
    : width(0), height(0), x(0), y(0), depth(0), masking(0), pack(0), flags(0), transparentColor(0),
      xAspect(0), yAspect(0), pageWidth(0), pageHeight(0) {}

bool BMHD::load(Common::ReadStream *stream) {
	byte raw[kBMHDSize];
	const uint32 got = stream->read(raw, kBMHDSize);
	memset(raw + got, 0, kBMHDSize - got);

	width = READ_BE_UINT16(raw);
	height = READ_BE_UINT16(raw + 2);
	x = READ_BE_INT16(raw + 4);
	y = READ_BE_INT16(raw + 6);
	depth = raw[8];
	masking = raw[9];
	pack = raw[10];
	flags = raw[11];
	transparentColor = READ_BE_UINT16(raw + 12);
	xAspect = raw[14];
	yAspect = raw[15];
	pageWidth = READ_BE_INT16(raw + 16);
	pageHeight = READ_BE_INT16(raw + 18);
	return got == kBMHDSize;
}

uint32 PackBitsReadStream::read(void *dataPtr, uint32 dataSize) {
	byte *out = (byte *)dataPtr;
	uint32 left = dataSize;
	while (left > 0 && !_input->eos()) {
		byte header;
		if (_input->read(&header, 1) != 1)
			break;
		if (header == 128)
			continue;

		if (header > 128) {
			// Header 254 stands for 3 copies; with only 2 bytes left, 2 are written and the value
			// byte is still consumed.
			const uint32 n = MIN<uint32>(257 - header, left);
			byte value;
			if (_input->read(&value, 1) != 1)
				break;
			memset(out, value, n);
			out += n;
			left -= n;
			continue;
		}

		const uint32 length = (uint32)header + 1;
		const uint32 n = MIN(length, left);
		const uint32 got = _input->read(out, n);
		out += got;
		left -= got;
		if (got < n)
			break;
		// The part of the literal that does not fit is dropped.
		byte dropped[128];
		// The rest must still be consumed, or the next read would take literal bytes for headers.
		// As n is at least 1 here, at most 127 bytes are dropped.
		if (length > n && _input->read(dropped, length - n) < length - n)
			break;
	}
	return dataSize - left;
}

bool ILBMDecoder::loadHeader(Common::ReadStream *stream) {
	return _header.load(stream);
}

void ILBMDecoder::planarToChunky(byte *out, uint32 outPitch, const byte *in, uint32 inPitch, uint32 nPlanes,
                                 bool packPlanes) {
	// Only 1, 2 and 4 planes divide a byte into whole pixels.
	if (packPlanes && nPlanes != 1 && nPlanes != 2 && nPlanes != 4)
		return;
	// A packed row of 40 bytes with 4 planes holds 40 * 8 / 4 = 80 pixels.
	const uint32 pixels = packPlanes ? outPitch * 8 / nPlanes : outPitch;
	// A pixel has 8 bits: further planes cannot contribute.
	const uint32 planes = MIN<uint32>(nPlanes, 8);

	for (uint32 x = 0; x < pixels; ++x) {
		const uint32 offset = x / 8;
		// Pixel 10 is bit 0x20 of byte 1 in each plane; plane p supplies bit p of its value.
		const byte bit = (byte)(0x80 >> (x % 8));
		byte value = 0;
		for (uint32 p = 0; p < planes; ++p) {
			if (in[p * inPitch + offset] & bit)
				value |= (byte)(1 << p);
		}

		if (!packPlanes) {
			out[x] = value;
		} else if (nPlanes == 1) {
			out[x / 8] |= (byte)(value << (x % 8));
		} else if (nPlanes == 2) {
			out[x / 4] |= (byte)(value << (2 * (x % 4)));
		} else if (nPlanes == 4) {
			// The even pixel takes the low nibble: values 3 and 10 give 0xA3. The OR is why the
			// buffer must start zeroed.
			out[x / 2] |= (byte)(value << (4 * (x % 2)));
		}
	}
}

bool ILBMDecoder::loadBitmap(uint32 mode, byte *buffer, Common::ReadStream *stream) {
	const uint32 numPlanes = MIN<uint32>(mode & 0xFF, _header.depth);
	bool packPixels = (mode & 0x100) != 0;
	// This also catches 0 planes, which keeps the division by numPlanes below from being reached
	// with zero.
	if (numPlanes != 1 && numPlanes != 2 && numPlanes != 4)
		packPixels = false;

	const uint32 outPitch = packPixels ? _header.width / (8 / numPlanes) : _header.width;

	if (_header.pack != 1) {
		warning("only RLE compressed ILBM files are supported");
		return false;
	}

	// Rows of every plane are padded to a multiple of 16 pixels.
	const uint32 planePitch = ((_header.width + 15u) / 16u) * 2u;
	// A picture 20 pixels wide has 4 bytes per plane row; with 5 planes the buffer takes 20 bytes.
	const uint32 rowSize = planePitch * _header.depth;
	// malloc(0) may return null, so at least one byte is requested and null can only mean a failed
	// allocation.
	byte *rowBuffer = (byte *)malloc(rowSize ? rowSize : 1);
	if (!rowBuffer) {
		warning("ILBMDecoder::loadBitmap: out of memory for a row of %u bytes", rowSize);
		return false;
	}

	PackBitsReadStream packed(*stream);
	bool complete = true;
	byte *out = buffer;
	for (uint32 row = 0; row < _header.height && complete; ++row) {
		// Every stored plane is read, even those beyond numPlanes, because the planes of a row
		// follow each other in the BODY and skipping one would misplace the rest.
		for (uint32 plane = 0; plane < _header.depth; ++plane) {
			if (packed.read(rowBuffer + plane * planePitch, planePitch) != planePitch) {
				complete = false;
				break;
			}
		}
		if (!complete)
			break;
		planarToChunky(out, outPitch, rowBuffer, planePitch, numPlanes, packPixels);
		out += outPitch;
	}

	free(rowBuffer);
	if (!complete)
		warning("ILBMDecoder::loadBitmap: the BODY ends before the picture does");
	return complete;
}

bool PBMDecoder::loadHeader(Common::ReadStream *stream) {
	return _header.load(stream);
}

uint32 PBMDecoder::loadBitmap(byte *buffer, Common::ReadStream *stream) {
	// The cast makes the product unsigned: 65535 x 65535 fits in 32 bits but would overflow a
	// signed int.
	const uint32 size = (uint32)_header.width * _header.height;
	if (size == 0)
		return 0;

	switch (_header.pack) {
		case 0:
			return stream->read(buffer, size);
		case 1: {
			PackBitsReadStream packed(*stream);
			// One read covers the whole picture, so a run or literal may cross from one row into
			// the next.
			return packed.read(buffer, size);
		}
		default:
			return 0;
	}
}

bool PBMLoader::load(Common::ReadStream &input, Surface &surface, byte *colors) {
	_surface = &surface;
	_colors = colors;
	_decoded = false;
	_failed = false;

	Common::IFFParser parser(&input);
	Common::Functor1Mem<Common::IFFChunk &, bool, PBMLoader> cb(this, &PBMLoader::callback);
	parser.parse(cb);

	// A failure already handled in callback is left alone here, which preserves a partly decoded
	// surface.
	if (!_decoded && !_failed) {
		warning("decodePBM: no BODY chunk");
		_surface->free();
	}
	return _decoded;
}

bool PBMLoader::callback(Common::IFFChunk &chunk) {
	switch (chunk.id) {
		case kIdBMHD:
			if (!_decoder.loadHeader(chunk.stream)) {
				warning("decodePBM: BMHD chunk of %u bytes is too short", chunk.size);
				_surface->free();
				_failed = true;
				return true;
			}
			return false;

		case kIdCMAP:
			if (_colors) {
				// The caller's buffer holds 256 colours; further entries are not kept.
				const uint32 n = MIN(chunk.size, kPBMPaletteSize);
				chunk.stream->read(_colors, n);
			}
			return false;

		case kIdBODY:
			break;

		default:
			return false;
	}

	// BODY: the picture must be one the data can hold before anything is allocated for it.
	_failed = true;
	// _failed stays set through every early return below and is cleared only once the full picture
	// is decoded.
	_surface->free();
	const BMHD &header = _decoder._header;
	const uint32 size = (uint32)header.width * header.height;
	if (size == 0) {
		warning("decodePBM: BODY without a picture size (missing BMHD)");
		return true;
	}

	Common::Array<byte> data;
	// Plain data beyond the picture is not read; the length of packed data cannot be known
	// beforehand, so the whole chunk is taken.
	const uint32 wanted = header.pack == 0 ? MIN(chunk.size, size) : chunk.size;
	readChunkData(*chunk.stream, wanted, data);
	// Computed in 64 bits so the product cannot wrap. A packed 320x200 picture, 64000 pixels,
	// needs at least 1000 bytes to pass.
	const uint64 reach = header.pack == 0 ? (uint64)data.size() : (uint64)data.size() * kPackBitsMaxExpansion;
	if (reach < size) {
		warning("decodePBM: %u bytes of BODY cannot hold a picture of %ux%u", data.size(), header.width,
		        header.height);
		return true;
	}

	_surface->create(header.width, header.height, 1);
	if (!_surface->pixels) {
		_surface->free();
		return true;
	}

	// Tested after the surface is created, so an unknown compression still leaves the caller a
	// surface of the right size.
	if (header.pack > 1) {
		warning("decodePBM: unknown compression %u", header.pack);
		return true;
	}

	// data has at least one byte here: size is not 0, and an empty array would have failed the
	// reach test.
	Common::MemoryReadStream body(&data[0], data.size());
	const uint32 got = _decoder.loadBitmap((byte *)_surface->pixels, &body);
	if (got < size) {
		warning("decodePBM: the BODY ends after %u of %u pixels", got, size);
		return true;
	}

	_failed = false;
	_decoded = true;
	return true;
}

bool decodePBM(Common::ReadStream &input, Surface &surface, byte *colors) {
	PBMLoader loader;
	return loader.load(input, surface, colors);
}

} // End of namespace Graphics
