// The small proportional font of the backend's on-screen messages: 8 pixels high, one byte per glyph
// row, with advances and glyphs for characters 0-225.
#ifndef GRAPHICS_VERDOFONT_H
#define GRAPHICS_VERDOFONT_H

#include "graphics/font.h"

namespace Graphics {

class VerdoFont : public Font {
public:
	int getFontHeight() const override { return 8; }
	int getMaxCharWidth() const override { return 8; }
	// The table's advance; 0 for characters 226-255, which the font does not cover.
	int getCharWidth(byte chr) const override;
	// Characters 226-255 draw nothing.
	void drawChar(Surface *dst, byte chr, int x, int y, uint32 color) const override;
};

} // End of namespace Graphics

#endif
