// Arbitrary bytes as an IFF PBM file. The palette buffer is exactly 256 colours long, and a decoded
// picture must be fully readable and sized as a BMHD said.
#include <stdint.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "files/iff-container.h"
#include "fuzz/fuzz_check.h"
#include "graphics/iff.h"

namespace {

// Walks the form as far as the loader can (it stops at the BODY at the latest).
struct BodyStop {
	bool onChunk(Common::IFFChunk &chunk) { return chunk.id == 0x424F4459; } // "BODY"
};

// True when the loader's walk cannot meet a fatal fault of the form; checked with the parser's
// checking forms.
bool formIsSound(const uint8_t *data, size_t size) {
	Common::MemoryReadStream in(data, (uint32)size);
	Common::String failure;
	Common::IFFParser parser(&in, false, failure);
	BodyStop stop;
	Common::Functor1Mem<Common::IFFChunk &, bool, BodyStop> cb(&stop, &BodyStop::onChunk);
	return parser.parse(cb, failure) && failure.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16) || !formIsSound(data, size))
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Graphics::Surface surface;
	byte *palette = (byte *)malloc(Graphics::kPBMPaletteSize);
	const bool ok = Graphics::decodePBM(in, surface, palette);
	if (ok)
		FUZZ_CHECK(surface.pixels && surface.bytesPerPixel == 1 && surface.pitch == surface.width);
	if (surface.pixels) {
		// A plain picture needs its bytes in the file; a packed one at most 1/64 of them.
		FUZZ_CHECK((uint64)surface.width * surface.height <= (uint64)size * 64);
		uint32 sum = 0;
		for (int y = 0; y < surface.height; ++y)
			for (int x = 0; x < surface.width; ++x)
				sum += *(const byte *)surface.getBasePtr(x, y);
		(void)sum;
	}
	surface.free();
	free(palette);
	return 0;
}
