// What the font fuzz targets do with a font that loaded: draw every character at and beyond the edges
// of small 1- and 2-byte surfaces, so that any offset, box or table the reader let through is used.
#ifndef FUZZ_FONT_EXERCISE_H
#define FUZZ_FONT_EXERCISE_H

#include "graphics/font.h"
#include "graphics/newfont.h"
#include "graphics/surface.h"

// Draws and measures each of the 256 characters at five positions around a 12x12 surface, then a
// string longer than the surface with the given alignment, on both surface depths.
inline void drawEverywhere(Graphics::NewFont *font, Graphics::TextAlign align) {
	const int positions[][2] = {{0, 0}, {-5, -5}, {6, 9}, {-20, 3}, {3, -30}};
	for (int bpp = 1; bpp <= 2; ++bpp) {
		Graphics::Surface surface;
		surface.create(12, 12, (uint8)bpp);
		for (int c = 0; c < 256; ++c) {
			for (const auto &p : positions)
				font->drawChar(&surface, (byte)c, p[0], p[1], 0xFFFF);
			font->getCharWidth((byte)c);
		}
		font->drawString(&surface, "Hello, world... and more", -3, 2, 20, 1, align, 0, true);
		surface.free();
	}
}

#endif
