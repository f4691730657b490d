// Arbitrary bytes as a BDF font file. A font that loads is measured, wrapped and drawn, character by
// character at the surface's edges, on 1- and 2-byte surfaces, so that its tables are used everywhere.
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "fuzz/font_exercise.h"
#include "graphics/newfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, (uint32)size);
	Graphics::NewFont *font = Graphics::NewFont::loadFont(stream);
	if (!font)
		return 0;

	drawEverywhere(font, Graphics::kHAlignCentre);
	Common::Array<Common::String> lines;
	font->wordWrapText("A few words\nto wrap, and a longwordthatneverends.", 30, lines);
	delete font;
	return 0;
}
