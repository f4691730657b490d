// The IFF picture forms of Amiga-era games: ILBM (interleaved bit planes) and PBM (one byte per pixel),
// both described by a "BMHD" header and usually compressed with PackBits (ByteRun1). Engines walk ILBM
// files themselves and hand the decoder the chunk streams; decodePBM walks a whole PBM file.
#ifndef GRAPHICS_IFF_H
#define GRAPHICS_IFF_H

#include "core/stream.h"
#include "core/types.h"
#include "files/iff-container.h"
#include "graphics/surface.h"

namespace Graphics {

// Chunk ids of the pictures: the big-endian values of their four characters.
const uint32 kIdBMHD = 0x424D4844; // "BMHD"
const uint32 kIdCMAP = 0x434D4150; // "CMAP"
const uint32 kIdBODY = 0x424F4459; // "BODY"

// The bitmap header, 20 bytes, 16-bit fields big-endian in the file:
//   0  2  width (pixels per row)     10  1  pack: 0 none, 1 PackBits
//   2  2  height (rows)              11  1  flags
//   4  2  x (ignored)                12  2  transparent colour
//   6  2  y (ignored)                14  1  x aspect   15  1  y aspect
//   8  1  depth (bit planes)         16  2  page width 18  2  page height
//   9  1  masking
struct BMHD {
	uint16 width, height;
	int16 x, y;
	byte depth, masking, pack, flags;
	uint16 transparentColor;
	byte xAspect, yAspect;
	int16 pageWidth, pageHeight;

	// Every field 0.
	BMHD();

	// Reads the 20 header bytes; false (fields past the end of the data set to 0) when the stream
	// holds fewer.
	bool load(Common::ReadStream *stream);
};

// Expands PackBits data read from another stream, which it does not own. Each header byte h announces
// a literal of h + 1 bytes (0..127), a run of one byte repeated 257 - h times (129..255), or nothing
// (128). A literal or run is never carried over to the next read: what does not fit is dropped, so
// callers read in the units the encoder used (one plane row of an ILBM, a whole PBM body).
class PackBitsReadStream : public Common::ReadStream {
public:
	explicit PackBitsReadStream(Common::ReadStream &input) : _input(&input) {}

	// The input's end-of-stream flag.
	bool eos() const override { return _input->eos(); }
	// Expands up to dataSize bytes; fewer when the input ends or fails first.
	uint32 read(void *dataPtr, uint32 dataSize) override;

private:
	Common::ReadStream *_input;
};

// Reads the BODY of an ILBM whose BMHD the engine found, converting bit planes to chunky pixels.
struct ILBMDecoder {
	BMHD _header;

	// Reads the header from the BMHD chunk's stream; false when the chunk is shorter than a header.
	bool loadHeader(Common::ReadStream *stream);

	// Converts the BODY read from stream into buffer, height rows of the output row size. The low 8 bits
	// of mode are the most planes to convert; bit 8 (0x100) asks for packed output, several pixels per
	// byte filled from the least significant bits up, honoured for 1, 2 or 4 converted planes only (the
	// row is then width / (8 / planes) bytes, else width bytes). A packed buffer must come zeroed.
	// False, with a warning, for an image that is not PackBits compressed (nothing is written) or
	// data that ends early (the rows not reached keep their contents).
	bool loadBitmap(uint32 mode, byte *buffer, Common::ReadStream *stream);

	// Converts one row of planes (plane p at in + p * inPitch, bit 7 of a byte first) into outPitch
	// bytes of chunky pixels, or packed ones when packPlanes is set (then only 1, 2 or 4 planes are
	// converted; other counts write nothing). Planes beyond the eighth add nothing.
	static void planarToChunky(byte *out, uint32 outPitch, const byte *in, uint32 inPitch, uint32 nPlanes,
	                           bool packPlanes);
};

// Reads the BODY of a PBM: rows of exactly width bytes.
struct PBMDecoder {
	BMHD _header;

	// Reads the header from the BMHD chunk's stream; false when the chunk is shorter than a header.
	bool loadHeader(Common::ReadStream *stream);

	// Reads width x height bytes into buffer, plain (pack 0) or through PackBits (pack 1); any other pack
	// reads nothing. Returns the number of bytes delivered: data that ends early leaves the rest of the
	// buffer as it was.
	uint32 loadBitmap(byte *buffer, Common::ReadStream *stream);
};

// Walks one IFF PBM file into a surface and a palette; lives for one decodePBM call.
struct PBMLoader {
	PBMDecoder _decoder;
	Surface *_surface;
	byte *_colors;
	bool _decoded; // a BODY was read
	bool _failed;  // the walk was stopped by bad data

	PBMLoader() : _surface(nullptr), _colors(nullptr), _decoded(false), _failed(false) {}

	// See decodePBM.
	bool load(Common::ReadStream &input, Surface &surface, byte *colors);

	// Handles one chunk of the walk: BMHD, CMAP and BODY; true stops the walk (after BODY, or on bad
	// data).
	bool callback(Common::IFFChunk &chunk);
};

// The size of the palette buffer decodePBM fills: 256 colours of 3 bytes.
const uint32 kPBMPaletteSize = 768;

// Decodes an IFF PBM file: surface is (re)created at 1 byte per pixel and filled from the BODY; when
// colors is not null the CMAP chunk before the BODY is copied to it (at most kPBMPaletteSize bytes).
// True when the whole picture was decoded. False, with a warning: when there is no BODY, no BMHD before
// it, a BMHD cut short, a BODY too small to hold the picture even at the best compression, or a picture
// that cannot be allocated (the surface is then left empty); for an unknown compression (the surface is
// then all zeros); for PackBits data that ends early (the pixels not reached stay zero).
bool decodePBM(Common::ReadStream &input, Surface &surface, byte *colors);

} // End of namespace Graphics

#endif
