// Arbitrary bytes as an ILBM file walked the way an engine does: the BMHD read into the decoder, the
// BODY converted into a buffer of exactly the rows the header asks for, in a mode the input chooses.
#include <stdint.h>
#include <stdlib.h>

#include "core/func.h"
#include "core/memstream.h"
#include "files/iff-container.h"
#include "graphics/iff.h"

namespace {

// Buffers above this are not made: the decoder trusts its caller's buffer, and callers size it from
// the header.
const uint64 kMaxBuffer = 1 << 22;

struct Walker {
	Graphics::ILBMDecoder decoder;
	uint32 mode;

	bool onChunk(Common::IFFChunk &chunk) {
		if (chunk.id == Graphics::kIdBMHD) {
			decoder.loadHeader(chunk.stream);
			return false;
		}
		if (chunk.id != Graphics::kIdBODY)
			return false;
		const Graphics::BMHD &h = decoder._header;
		const uint32 planes = (mode & 0xFF) < h.depth ? (mode & 0xFF) : h.depth;
		const bool pack = (mode & 0x100) && (planes == 1 || planes == 2 || planes == 4);
		const uint32 row = pack ? h.width / (8 / planes) : h.width;
		const uint64 size = (uint64)row * h.height;
		if (size > kMaxBuffer)
			return true;
		byte *buffer = (byte *)calloc(size ? size : 1, 1);
		decoder.loadBitmap(mode, buffer, chunk.stream);
		free(buffer);
		return true;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || size > (1 << 16))
		return 0;
	Walker walker;
	walker.mode = (uint32)(data[0] | (data[1] & 1) << 8);
	Common::MemoryReadStream in(data + 2, (uint32)size - 2);
	// The checking forms: a broken form is reported, not fatal.
	Common::String failure;
	Common::IFFParser parser(&in, false, failure);
	Common::Functor1Mem<Common::IFFChunk &, bool, Walker> cb(&walker, &Walker::onChunk);
	parser.parse(cb, failure);
	return 0;
}
