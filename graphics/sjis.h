// Shift-JIS text for the Japanese versions of games: 16x16 glyphs for double-byte characters and 8x16
// glyphs for single-byte ones, optionally with a one-pixel outline, from the FM-Towns font ROM
// ("FMT_FNT.ROM") or the host's own font file ("SJIS.FNT"). Offered to engines; the host draws nothing
// with it itself.
#ifndef GRAPHICS_SJIS_H
#define GRAPHICS_SJIS_H

#include "core/platform.h"
#include "core/types.h"

namespace Graphics {

struct Surface;

// A Shift-JIS font. A character is a 16-bit value with the lead byte of the sequence in the low byte
// and the trail byte in the high byte; single-byte characters have a zero high byte.
class FontSJIS {
public:
	virtual ~FontSJIS() {}

	// Reads the glyphs; false when the font file is missing, short or not a font of this kind.
	virtual bool loadData() = 0;
	// Switches the one-pixel outline around every glyph on or off; the base ignores it.
	virtual void enableOutline(bool /*enable*/) {}
	// Height of a character box in pixels (16, or 18 outlined).
	virtual int getFontHeight() const = 0;
	// Width of the widest character box in pixels.
	virtual int getMaxFontWidth() const = 0;
	// Width of the character's box in pixels.
	virtual int getCharWidth(uint16 ch) const = 0;
	// Draws the character with its box's top-left corner at dst into pixels of 1 or 2 bytes whose rows
	// lie pitch bytes apart; only set pixels are written. No clipping: the whole box must lie inside the
	// caller's buffer. Other pixel sizes are fatal.
	virtual void drawChar(void *dst, uint16 ch, int pitch, int bpp, uint32 color,
	                      uint32 outlineColor) const = 0;

	// Draws the character with its box's top-left corner at (x, y) of the surface, clipped to it:
	// nothing is written outside the surface, wherever the box lies. Surfaces of other than 1 or 2
	// bytes per pixel are fatal when any part of the box lies on them. A font must not write outside
	// the box of getCharWidth x getFontHeight pixels.
	void drawChar(Surface &dst, uint16 ch, int x, int y, uint32 color, uint32 outlineColor) const;

	// A new font for the platform, loaded, owned by the caller: the FM-Towns ROM font on FM-Towns when
	// its ROM is found, else the font of "SJIS.FNT"; null when neither loads.
	static FontSJIS *createFont(Common::Platform platform);
};

// The glyph handling shared by the ROM font and the file font: sizes, outline and drawing.
class FontSJISBase : public FontSJIS {
public:
	FontSJISBase() : _outlineEnabled(false) {}

	using FontSJIS::drawChar;

	void enableOutline(bool enable) override { _outlineEnabled = enable; }
	int getFontHeight() const override { return _outlineEnabled ? 18 : 16; }
	int getMaxFontWidth() const override { return _outlineEnabled ? 18 : 16; }
	// 8 for a single-byte character (10 outlined), else the maximal width.
	int getCharWidth(uint16 ch) const override;
	// Single-byte characters draw 8 pixels wide, others 16. A character without a glyph is skipped
	// with a warning.
	void drawChar(void *dst, uint16 ch, int pitch, int bpp, uint32 color, uint32 outlineColor) const override;

	// Glyph of 16 rows of 2 bytes (bit 7 leftmost); null when the font has none for the character.
	virtual const uint8 *getCharData(uint16 ch) const = 0;
	// Glyph of 16 rows of 1 byte; null when the font has none for the character.
	virtual const uint8 *getCharData8x16(uint16 ch) const = 0;

	// True for the single-byte characters: 0x00-0x7F (ASCII) and 0xA1-0xDF (half-width katakana).
	static bool is8x16(uint16 ch) { return ch <= 0x7F || (ch >= 0xA1 && ch <= 0xDF); }

	// Writes into outline, which the caller cleared (324 bytes hold any glyph), the glyph of w x h
	// pixels grown by one pixel on every side: (w + 2) x (h + 2) pixels, rows of (w + 9) / 8 bytes,
	// the glyph itself lying at (1, 1).
	static void createOutline(uint8 *outline, const uint8 *glyph, int w, int h);

	// Sets the pixels of the bitmap bits (w x h, rows of (w + 7) / 8 bytes, bit 7 leftmost) to the
	// colour's low byte (8-bit) or low 16 bits (16-bit); the others stay as they are.
	static void blitCharacter(const uint8 *bits, int w, int h, uint8 *dst, int pitch, uint8 color);
	static void blitCharacter(const uint8 *bits, int w, int h, uint8 *dst, int pitch, uint16 color);

protected:
	bool _outlineEnabled;
};

// The font ROM of the FM-Towns, "FMT_FNT.ROM", which a player copies from that machine:
//   0x00000  0x3D000  7808 glyphs of 16x16 in ROM order
//   0x3D800  0x01000  256 glyphs of 8x16 by character code
// The glyphs live inside the object so that a lookup is arithmetic only.
class FontTowns : public FontSJISBase {
public:
	enum {
		kFont16x16Chars = 7808,
		kFont8x16Chars = 256,
		kFont16x16Size = kFont16x16Chars * 32, // 0x3D000
		kFont8x16Offset = 0x3D800,
		kFont8x16Size = kFont8x16Chars * 16, // 0x1000
		kRomSize = kFont8x16Offset + kFont8x16Size
	};

	FontTowns();

	// False when "FMT_FNT.ROM" is not in the search set, shorter than its glyph tables (with a warning)
	// or unreadable.
	bool loadData() override;

	// The ROM's glyph of a kana, kanji or extended kanji; null when its position falls outside the ROM.
	const uint8 *getCharData(uint16 ch) const override;
	// Glyph ch of the 8x16 table; null from 256 on.
	const uint8 *getCharData8x16(uint16 ch) const override;

private:
	uint8 _fontData16x16[kFont16x16Size];
	uint8 _fontData8x16[kFont8x16Size];
};

// The host's font file "SJIS.FNT" (numbers big-endian):
//   0   4          "TAVR"
//   4   4          "SJIS"
//   8   4          version, 2
//   12  2          N16, count of 16x16 glyphs
//   14  2          N8, count of 8x16 glyphs
//   16  32 x N16   16x16 glyphs, lead bytes 0x81-0x9F and 0xE0-0xEF in groups of 188 trail bytes
//   ..  16 x N8    8x16 glyphs of the codes 0x00-0x7F, then 0xA1-0xDF
class FontSjisTVR : public FontSJISBase {
public:
	enum { kCharsPerLead = 188 };

	FontSjisTVR()
	    : _fontData16x16(nullptr), _fontData16x16Size(0), _fontData8x16(nullptr), _fontData8x16Size(0) {}
	~FontSjisTVR() override;

	FontSjisTVR(const FontSjisTVR &) = delete;
	FontSjisTVR &operator=(const FontSjisTVR &) = delete;

	// False when "SJIS.FNT" is not in the search set, is not a version 2 font file (silently), is
	// shorter than its glyph counts say (with a warning) or unreadable. Glyphs loaded before are
	// dropped first.
	bool loadData() override;

	// Null for lead bytes outside 0x81-0x9F and 0xE0-0xEF, trail bytes outside 0x40-0xFC or 0x7F, and
	// positions past the file's glyphs.
	const uint8 *getCharData(uint16 ch) const override;
	// Null for non-single-byte characters and positions past the file's glyphs.
	const uint8 *getCharData8x16(uint16 ch) const override;

private:
	uint8 *_fontData16x16;
	uint32 _fontData16x16Size;
	uint8 *_fontData8x16;
	uint32 _fontData8x16Size;

	void freeData();
};

} // End of namespace Graphics

#endif
