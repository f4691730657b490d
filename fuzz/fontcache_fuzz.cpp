// Arbitrary bytes as a font cache file. A font that loads draws every character at the surface's edges
// on 1- and 2-byte surfaces, so that any offset or box the reader let through is used.
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "graphics/newfont.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, (uint32)size);
	Graphics::NewFont *font = Graphics::NewFont::loadFromCache(stream);
	if (!font)
		return 0;

	const int positions[][2] = {{0, 0}, {-5, -5}, {6, 9}, {-20, 3}, {3, -30}};
	for (int bpp = 1; bpp <= 2; ++bpp) {
		Graphics::Surface surface;
		surface.create(12, 12, (uint8)bpp);
		for (int c = 0; c < 256; ++c) {
			for (const auto &p : positions)
				font->drawChar(&surface, (byte)c, p[0], p[1], 0xFFFF);
			font->getCharWidth((byte)c);
		}
		font->drawString(&surface, "Hello, world... and more", -3, 2, 20, 1, Graphics::kHAlignRight, 0, true);
		surface.free();
	}
	delete font;
	return 0;
}
