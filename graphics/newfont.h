// Bitmap fonts described by a FontDesc record: the built-in fonts (static tables) and fonts loaded from
// BDF text files or from the compact font cache files the theme engine writes to skip BDF parsing at
// start-up. Also the BDF reader itself and the heap record both loaders produce.
#ifndef GRAPHICS_NEWFONT_H
#define GRAPHICS_NEWFONT_H

#include "core/str.h"
#include "core/stream.h"
#include "core/types.h"
#include "graphics/font.h"

namespace Graphics {

// The box of one glyph: columns, rows, left edge relative to the pen, bottom row relative to the
// baseline (positive is up).
struct GlyphBox {
	int8 w;
	int8 h;
	int8 x;
	int8 y;
};

// Glyph rows are one 16-bit word per row, bit 15 the leftmost column (so at most 16 columns); a glyph of
// h rows takes h consecutive words, top row first. Several characters may share words.
//
//   bit  15 14 13 12 ... 0
//   col   0  1  2  3 ... 15

// Description of one bitmap font. The tables are not owned by the description.
struct FontDesc {
	const char *name;
	int32 maxwidth;       // widest advance; every advance when width is null
	int32 height;         // line height
	int32 fbbw, fbbh;     // font bounding box size: every glyph's box when bbx is null
	int32 fbbx, fbby;     // its x offset from the pen, its bottom row's offset from the baseline
	int32 ascent;         // top of the line box to the baseline
	int32 firstchar;      // first character code present
	int32 size;           // number of codes present, from firstchar on
	const uint16 *bits;   // glyph row words
	const uint32 *offset; // per character, index of its first row word; null: character i at i * fbbh
	const byte *width;    // per character advance; null: all maxwidth
	const GlyphBox *bbx;  // per character glyph box; null: all the font bounding box
	int32 defaultchar;    // measured and drawn in place of codes outside the font
	int32 bits_size;      // number of words in bits
};

// A loaded font on the heap (from a BDF or cache file), owned by the NewFont built on it and released
// with free_font. Every pointer is a malloc block or null.
struct NewFontData {
	char *name; // never filled by the loaders
	int32 maxwidth;
	int32 height; // ascent + descent
	int32 ascent;
	int32 firstchar;
	int32 size;
	uint16 *bits;
	uint32 *offset;
	byte *width;
	GlyphBox *bbx;
	int32 defaultchar;
	int32 bits_size;
	char *facename; // text of the FONT line
	char *notice;   // text of the COPYRIGHT line
	int32 descent;
	int32 fbbw, fbbh, fbbx, fbby;
};

// Releases a record and everything it points to; nothing for null.
void free_font(NewFontData *pf);

// Only characters with codes in [start_char, limit_char] are taken from a BDF file (0 and 255).
extern int32 start_char;
extern int32 limit_char;

// Reads a BDF font from the stream's position; null (after a warning naming the fault) for a file it
// cannot read. The caller owns the record.
NewFontData *bdf_read_font(Common::SeekableReadStream &fp);

// Reads the next line that is neither empty nor a COMMENT into buf (len bytes, zero-terminated, carriage
// returns dropped; a longer line is cut and goes on as the next line). Null at the end of the stream.
char *bdf_getline(Common::SeekableReadStream &fp, char *buf, int len);

// The hexadecimal value of a row of digits, kept to 16 bits; characters that are no digit count 0.
uint16 bdf_hexval(const char *buf);

// A font over a FontDesc, optionally owning the heap record its tables point into.
class NewFont : public Font {
public:
	// Copies desc (not the tables it points to); font, when given, is released with the font.
	NewFont(const FontDesc &desc, NewFontData *font = nullptr);
	~NewFont() override;
	NewFont(const NewFont &) = delete;
	NewFont &operator=(const NewFont &) = delete;

	int getFontHeight() const override { return _desc.height; }
	int getMaxCharWidth() const override { return _desc.maxwidth; }
	// Codes outside the font measure as the default character.
	int getCharWidth(byte chr) const override;
	// Codes outside the font draw as the default character.
	void drawChar(Surface *dst, byte chr, int x, int y, uint32 color) const override;

	// The description the font draws from.
	const FontDesc &getFontDesc() const { return _desc; }

	// Reads a BDF font; null when it cannot be read or the stream reports an error.
	static NewFont *loadFont(Common::SeekableReadStream &stream);
	// Writes the font as a cache file; false (after a warning) when the file cannot be created, or when
	// writing it failed.
	static bool cacheFontData(const NewFont &font, const Common::String &filename);
	// Reads a cache file; null, without a message, for a file that is cut short, unreadable, or whose
	// tables point outside its glyph rows, so that the caller can fall back to the BDF file.
	static NewFont *loadFromCache(Common::SeekableReadStream &stream);

private:
	FontDesc _desc;
	NewFontData *_font;
};

} // End of namespace Graphics

#endif
