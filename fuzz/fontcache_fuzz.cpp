// Arbitrary bytes as a font cache file. A font that loads draws every character at the surface's edges
// on 1- and 2-byte surfaces, so that any offset or box the reader let through is used.
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "fuzz/font_exercise.h"
#include "graphics/newfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, (uint32)size);
	Graphics::NewFont *font = Graphics::NewFont::loadFromCache(stream);
	if (!font)
		return 0;

	drawEverywhere(font, Graphics::kHAlignRight);
	delete font;
	return 0;
}
