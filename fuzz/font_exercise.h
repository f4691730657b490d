// What the font fuzz targets do with a font that loaded: draw its characters at and beyond the edges of
// small 1- and 2-byte surfaces, so that any offset, box or table the reader let through is used.
#ifndef FUZZ_FONT_EXERCISE_H
#define FUZZ_FONT_EXERCISE_H

#include "graphics/font.h"
#include "graphics/newfont.h"
#include "graphics/surface.h"

// Draws and measures, at five positions around a 12x12 surface, every character the font holds and one
// it does not (all codes outside the font draw the same default character, so one of them stands for
// the rest), then a string longer than the surface with the given alignment, on both surface depths.
inline void drawEverywhere(Graphics::NewFont *font, Graphics::TextAlign align) {
	// Made once: an input costs what its font holds.
	static Graphics::Surface surfaces[2];
	if (!surfaces[0].pixels) {
		surfaces[0].create(12, 12, 1);
		surfaces[1].create(12, 12, 2);
	}
	const Graphics::FontDesc &desc = font->getFontDesc();
	const int positions[][2] = {{0, 0}, {-5, -5}, {6, 9}, {-20, 3}, {3, -30}};
	for (Graphics::Surface &surface : surfaces) {
		bool outsideDrawn = false;
		for (int c = 0; c < 256; ++c) {
			const bool inFont = c >= desc.firstchar && c < desc.firstchar + desc.size;
			if (!inFont && outsideDrawn)
				continue;
			outsideDrawn = outsideDrawn || !inFont;
			for (const auto &p : positions)
				font->drawChar(&surface, (byte)c, p[0], p[1], 0xFFFF);
			font->getCharWidth((byte)c);
		}
		font->drawString(&surface, "Hello, world... and more", -3, 2, 20, 1, align, 0, true);
	}
}

#endif
