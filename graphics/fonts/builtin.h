// The static descriptions and glyph tables of the built-in fonts, generated from freely licensed X11
// bitmap fonts by tools/fontgen/make_builtin_fonts.py (the licences head each generated file).
#ifndef GRAPHICS_FONTS_BUILTIN_H
#define GRAPHICS_FONTS_BUILTIN_H

#include "core/types.h"
#include "graphics/newfont.h"

namespace Graphics {

// The console font "5x8-L1": fixed 5x8, characters 0-255.
extern const FontDesc consoleFontDesc;
// The GUI font "clR6x12-L1": fixed 6x12, characters 0-255.
extern const FontDesc sysFontDesc;
// The big GUI font "helvB12-L1": proportional, 14 pixels high, characters 32-255.
extern const FontDesc sysFontBigDesc;

// The VerdoFont table: a 6-byte header (byte 4: number of advances, byte 5: glyph height), the advances
// of characters 0-225, then their glyphs of 8 byte rows each, bit 7 the leftmost column.
extern const byte verdoFontData[2040];

} // End of namespace Graphics

#endif
