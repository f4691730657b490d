/*
 * Measures and draws single characters from verdoFontData, a glyph table with one bit per pixel.
 * Both public methods test the character against the count in the table's header before indexing.
 * Drawing then picks the pixel type from the surface's bytes per pixel, clips each pixel to the
 * surface and leaves the background under clear bits untouched.
 */
#include "graphics/verdofont.h"

#include "graphics/fonts/builtin.h"
#include "graphics/surface.h"

namespace Graphics {

namespace {

// Layout of verdoFontData: header bytes, then the advances, then 8 rows per glyph.
const int kHeaderSize = 6;
const int kGlyphHeight = 8;

int coveredChars() {
	return verdoFontData[4];
}

const byte *glyphOf(byte chr) {
	// With 226 characters covered, character 65 starts at 6 + 226 + 65 * 8 = 752.
	return verdoFontData + kHeaderSize + coveredChars() + chr * kGlyphHeight;
}

template <typename PixelType> void drawGlyph(Surface *dst, const byte *glyph, int x, int y, PixelType color) {
	for (int i = 0; i < kGlyphHeight; ++i) {
		const int py = y + i;
		if (py < 0 || py >= dst->height)
			continue;
		const byte row = glyph[i];
		for (int j = 0; j < 8; ++j) {
			const int px = x + j;
			if (px < 0 || px >= dst->width || !(row & (0x80 >> j)))
				continue;
			*(PixelType *)dst->getBasePtr(px, py) = color;
		}
	}
}

} // End of anonymous namespace

int VerdoFont::getCharWidth(byte chr) const {
	if (chr >= coveredChars())
		return 0;
	return verdoFontData[kHeaderSize + chr];
}

void VerdoFont::drawChar(Surface *dst, byte chr, int x, int y, uint32 color) const {
	if (chr >= coveredChars())
		return;
	// Surfaces of other pixel sizes are left unchanged.
	if (dst->bytesPerPixel == 1)
		drawGlyph<byte>(dst, glyphOf(chr), x, y, (byte)color);
	else if (dst->bytesPerPixel == 2)
		drawGlyph<uint16>(dst, glyphOf(chr), x, y, (uint16)color);
}

} // End of namespace Graphics
