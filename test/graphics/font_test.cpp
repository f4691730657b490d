// Fonts: string width, word wrapping and aligned drawing with the ellipsis (on a recording font), glyph
// drawing of NewFont and VerdoFont pinned pixel by pixel on small surfaces, the built-in fonts and the
// font manager.
#include "graphics/font.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/fontman.h"
#include "graphics/fonts/builtin.h"
#include "graphics/newfont.h"
#include "graphics/surface.h"
#include "graphics/verdofont.h"

using Graphics::Font;
using Graphics::FontDesc;
using Graphics::FontManager;
using Graphics::GlyphBox;
using Graphics::NewFont;
using Graphics::Surface;

namespace {

// Every character is 1 pixel wide except the ones given; drawChar only records its calls.
class RecordingFont : public Font {
public:
	explicit RecordingFont(std::vector<std::pair<char, int>> widths = {}) {
		for (int i = 0; i < 256; ++i)
			_widths[i] = 1;
		for (auto &w : widths)
			_widths[(byte)w.first] = w.second;
	}
	int getFontHeight() const override { return 1; }
	int getMaxCharWidth() const override { return 1; }
	int getCharWidth(byte chr) const override { return _widths[chr]; }
	void drawChar(Surface *, byte chr, int x, int y, uint32) const override {
		_drawn.push_back(std::make_tuple((char)chr, x, y));
	}

	// The characters drawn so far, as text, and their x positions.
	std::string text() const {
		std::string s;
		for (auto &d : _drawn)
			s += std::get<0>(d);
		return s;
	}
	std::vector<int> xs() const {
		std::vector<int> v;
		for (auto &d : _drawn)
			v.push_back(std::get<1>(d));
		return v;
	}
	void reset() { _drawn.clear(); }

private:
	int _widths[256];
	mutable std::vector<std::tuple<char, int, int>> _drawn;
};

std::vector<std::string> wrap(const Font &font, const char *text, int maxWidth, int *widest = nullptr) {
	Common::Array<Common::String> lines;
	const int w = font.wordWrapText(text, maxWidth, lines);
	if (widest)
		*widest = w;
	std::vector<std::string> out;
	for (uint i = 0; i < lines.size(); ++i)
		out.push_back(lines[i].c_str());
	return out;
}

// The surface's pixels as rows of '#' (non-zero) and '.'.
std::vector<std::string> picture(const Surface &s) {
	std::vector<std::string> rows;
	for (int y = 0; y < s.height; ++y) {
		std::string row;
		for (int x = 0; x < s.width; ++x) {
			uint32 v = s.bytesPerPixel == 1 ? *(const byte *)s.getBasePtr(x, y)
			                                : *(const uint16 *)s.getBasePtr(x, y);
			row += v ? '#' : '.';
		}
		rows.push_back(row);
	}
	return rows;
}

struct OwnedSurface {
	Surface s;
	OwnedSurface(int w, int h, int bpp) { s.create(w, h, bpp); }
	~OwnedSurface() { s.free(); }
};

// A small proportional font with every table present: characters 'a'..'d' (97-100), default 'b'.
//   'a': 3x2 box at (0, 0)      ###   #.#           advance 4
//   'b': 2x3 box at (1, -1)     ##  .#  ##          advance 3, one row below the baseline
//   'c': shares 'a's rows, box 3x2 at (0, 1)                advance 4
//   'd': 0 columns (blank)                                  advance 2
const uint16 kTinyBits[] = {0xE000, 0xA000, 0xC000, 0x4000, 0xC000};
const uint32 kTinyOffset[] = {0, 2, 0, 0};
const byte kTinyWidth[] = {4, 3, 4, 2};
const GlyphBox kTinyBbx[] = {{3, 2, 0, 0}, {2, 3, 1, -1}, {3, 2, 0, 1}, {0, 0, 0, 0}};
FontDesc tinyDesc() {
	FontDesc d = {"tiny", 4, 5, 3, 3, 0, -1, 4, 97, 4, kTinyBits, kTinyOffset, kTinyWidth, kTinyBbx, 98, 5};
	return d;
}

// A fixed-width font without offset, width and box tables: 2 characters of 4x3 at (-1, -1), ascent 2.
const uint16 kFixedBits[] = {0xF000, 0x9000, 0xF000, 0x8000, 0x4000, 0x2000};
FontDesc fixedDesc() {
	FontDesc d = {"fixed", 5, 3, 4, 3, -1, -1, 2, 48, 2, kFixedBits, nullptr, nullptr, nullptr, 48, 6};
	return d;
}

} // namespace

// String width ------------------------------------------------------------------------------------

TEST(FontStringWidth, SumsAdvancesOfUnsignedCharacters) {
	RecordingFont font({{'W', 3}, {(char)0xE9, 5}});
	EXPECT_EQ(0, font.getStringWidth(""));
	EXPECT_EQ(3, font.getStringWidth("abc"));
	EXPECT_EQ(1 + 3 + 5, font.getStringWidth("aW\xE9"));
}

// Word wrapping -----------------------------------------------------------------------------------

TEST(FontWordWrap, FollowsTheBreakRules) {
	RecordingFont font({{'W', 3}});
	struct Case {
		const char *text;
		int maxWidth;
		std::vector<std::string> lines;
		int widest;
	} cases[] = {
	    {"", 5, {}, 0},
	    {"hello world", 5, {"hello", "world"}, 5},
	    // The blank between words stays inside a line and counts in its width.
	    {"ab cd ef", 5, {"ab cd", "ef"}, 5},
	    {"a b", 10, {"a b"}, 3},
	    // The white space in front of a word that starts a new line is dropped.
	    {"ab cd", 4, {"ab", "cd"}, 2},
	    // Blanks that still fit stay at the end of the line; only the one that overflows is dropped.
	    {"ab  \t cd", 4, {"ab  ", " cd"}, 4},
	    // A blank that would overflow the line ends it and is not carried over.
	    {"abc d", 3, {"abc", "d"}, 3},
	    // A word wider than the line is cut wherever the next character would overflow.
	    {"abcdefgh", 3, {"abc", "def", "gh"}, 3},
	    {"x abcdefgh", 3, {"x", "abc", "def", "gh"}, 3},
	    // Newlines always end a line; two give an empty line; a last one adds nothing.
	    {"a\n\nb", 10, {"a", "", "b"}, 1},
	    {"ab\n", 10, {"ab"}, 2},
	    {"ab\ncd\n", 10, {"ab", "cd"}, 2},
	    {"\n", 10, {""}, 0},
	    // A character wider than the whole line: an empty line first, then the character alone.
	    {"W", 2, {"", "W"}, 3},
	    {"aW", 2, {"a", "W"}, 3},
	};
	for (const Case &c : cases) {
		int widest = -1;
		EXPECT_EQ(c.lines, wrap(font, c.text, c.maxWidth, &widest))
		    << '"' << c.text << "\" in " << c.maxWidth;
		EXPECT_EQ(c.widest, widest) << '"' << c.text << "\" in " << c.maxWidth;
	}
}

TEST(FontWordWrap, AppendsAfterExistingLinesAndReportsOnlyTheNewOnes) {
	RecordingFont font;
	Common::Array<Common::String> lines;
	lines.push_back("a much longer line that was there before");
	EXPECT_EQ(2, font.wordWrapText("ab cd", 2, lines));
	ASSERT_EQ(3u, lines.size());
	EXPECT_STREQ("a much longer line that was there before", lines[0].c_str());
	EXPECT_STREQ("ab", lines[1].c_str());
	EXPECT_STREQ("cd", lines[2].c_str());
}

TEST(FontWordWrap, TextOfWidthZeroGivesNoLine) {
	RecordingFont font({{'z', 0}});
	EXPECT_EQ(std::vector<std::string>{}, wrap(font, "zzz", 5));
}

TEST(FontWordWrap, WrappedLinesOfTheGuiFontFitTheWidth) {
	FontManager::instance();
	const Font &font = *Graphics::g_sysfont;
	Common::Array<Common::String> lines;
	const int widest =
	    font.wordWrapText("The quick brown fox jumps over the lazy dog, twice over.", 60, lines);
	ASSERT_EQ(6u, lines.size());
	EXPECT_STREQ("The quick", lines[0].c_str());
	EXPECT_STREQ("brown fox", lines[1].c_str());
	EXPECT_STREQ("jumps over", lines[2].c_str());
	EXPECT_STREQ("the lazy", lines[3].c_str());
	EXPECT_STREQ("dog, twice", lines[4].c_str());
	EXPECT_STREQ("over.", lines[5].c_str());
	EXPECT_EQ(60, widest);
	FontManager::destroy();
}

// Drawing strings ---------------------------------------------------------------------------------

TEST(FontDrawString, AlignsAndShiftsInsideTheSpan) {
	RecordingFont font;
	Surface dummy;
	struct Case {
		const char *text;
		int x, w;
		Graphics::TextAlign align;
		int deltax;
		bool ellipsis;
		std::string drawn;
		std::vector<int> xs;
	} cases[] = {
	    {"abc", 10, 10, Graphics::kHAlignLeft, 0, true, "abc", {10, 11, 12}},
	    {"abc", 10, 10, Graphics::kHAlignNone, 0, true, "abc", {10, 11, 12}},
	    {"abc", 10, 10, Graphics::kHAlignCentre, 0, true, "abc", {13, 14, 15}},
	    {"abc", 10, 10, Graphics::kHAlignRight, 0, true, "abc", {17, 18, 19}},
	    // Characters left of the span advance the pen without being drawn.
	    {"abcd", 10, 10, Graphics::kHAlignLeft, -2, true, "cd", {10, 11}},
	    {"abc", 10, 10, Graphics::kHAlignRight, 1, true, "ab", {18, 19}},
	    // A character ending exactly at the right edge is drawn; the first one crossing it ends the text.
	    {"abcd", 0, 3, Graphics::kHAlignLeft, 0, false, "abc", {0, 1, 2}},
	    // Centring a text wider than the span shows its middle.
	    {"abcdefgh", 0, 4, Graphics::kHAlignCentre, 0, false, "cdef", {0, 1, 2, 3}},
	    {"abcdefghi", 0, 4, Graphics::kHAlignCentre, 0, false, "cdef", {0, 1, 2, 3}},
	};
	for (const Case &c : cases) {
		font.reset();
		font.drawString(&dummy, c.text, c.x, 5, c.w, 1, c.align, c.deltax, c.ellipsis);
		EXPECT_EQ(c.drawn, font.text()) << c.text << " align " << c.align << " delta " << c.deltax;
		EXPECT_EQ(c.xs, font.xs()) << c.text << " align " << c.align << " delta " << c.deltax;
	}
}

TEST(FontDrawString, EllipsisShortensTheMiddle) {
	RecordingFont font;
	Surface dummy;
	struct Case {
		const char *text;
		int w;
		std::string drawn;
	} cases[] = {
	    // Fits: unchanged, even with dots at the end.
	    {"abcdefghij", 10, "abcdefghij"},
	    {"abc...", 6, "abc..."},
	    // Too wide: the head up to half of (w - 3), the dots, and as much tail as fits.
	    {"abcdefghij", 7, "ab...ij"},
	    {"abcdefghij", 8, "ab...hij"},
	    {"abcdefghij", 9, "abc...hij"},
	    // Too wide with trailing dots: those go first, and when the rest fits it is drawn without them.
	    {"abcdefg...", 8, "abcdefg"},
	    {"abcdefghij...", 7, "ab...ij"},
	    // Narrower than "...": the dots alone, as many as fit.
	    {"abcdefghij", 3, "..."},
	    {"abcdefghij", 2, ".."},
	    {"abcdefghij", 0, ""},
	};
	for (const Case &c : cases) {
		font.reset();
		font.drawString(&dummy, c.text, 0, 0, c.w, 1, Graphics::kHAlignLeft, 0, true);
		EXPECT_EQ(c.drawn, font.text()) << c.text << " in " << c.w;
	}
}

TEST(FontDrawString, EllipsisWithProportionalWidthsNeverExceedsTheSpan) {
	// Dots of width 2 make "..." 6 wide; letters of width 3 except 'i' (1).
	RecordingFont font({{'.', 2}, {'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {'e', 3}, {'f', 3}});
	Surface dummy;
	// width 3 * 6 + 1 = 19 > 15: half = (15 - 6) / 2 = 4 -> head "a" (3; "ab" would be 6);
	// skip = 19 + 6 - 15 = 10 -> b, c, d, e go (12) -> tail "fi".
	font.drawString(&dummy, "abcdefi", 0, 0, 15, 1, Graphics::kHAlignLeft, 0, true);
	EXPECT_EQ("a...fi", font.text());
	EXPECT_EQ((std::vector<int>{0, 3, 5, 7, 9, 12}), font.xs());

	for (int w = 6; w < 19; ++w) {
		font.reset();
		font.drawString(&dummy, "abcdefi", 0, 0, w, 1, Graphics::kHAlignLeft, 0, true);
		const std::string drawn = font.text();
		EXPECT_NE(std::string::npos, drawn.find("...")) << w;
		EXPECT_LE(font.getStringWidth(drawn.c_str()), w) << w;
	}
}

TEST(FontDrawString, EllipsisResultIsAlignedByItsOwnWidth) {
	RecordingFont font({{'.', 2}, {'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {'e', 3}, {'f', 3}});
	Surface dummy;
	// "a...fi" is 13 wide in a span of 15.
	font.drawString(&dummy, "abcdefi", 0, 0, 15, 1, Graphics::kHAlignCentre, 0, true);
	EXPECT_EQ((std::vector<int>{1, 4, 6, 8, 10, 13}), font.xs());
	font.reset();
	font.drawString(&dummy, "abcdefi", 0, 0, 15, 1, Graphics::kHAlignRight, 0, true);
	EXPECT_EQ((std::vector<int>{2, 5, 7, 9, 11, 14}), font.xs());
}

// NewFont glyphs ----------------------------------------------------------------------------------

TEST(NewFontGlyphs, WidthsUseTheDefaultCharacterOutsideTheFont) {
	NewFont font(tinyDesc());
	EXPECT_EQ(5, font.getFontHeight());
	EXPECT_EQ(4, font.getMaxCharWidth());
	EXPECT_EQ(4, font.getCharWidth('a'));
	EXPECT_EQ(3, font.getCharWidth('b'));
	EXPECT_EQ(2, font.getCharWidth('d'));
	// Below firstchar, one past the last code, far above: all the default 'b'.
	EXPECT_EQ(3, font.getCharWidth('a' - 1));
	EXPECT_EQ(3, font.getCharWidth('a' + 4));
	EXPECT_EQ(3, font.getCharWidth(255));

	NewFont fixed(fixedDesc());
	EXPECT_EQ(5, fixed.getCharWidth('0'));
	EXPECT_EQ(5, fixed.getCharWidth(200));
}

TEST(NewFontGlyphs, DrawsGlyphBoxesRelativeToTheBaseline) {
	NewFont font(tinyDesc());
	OwnedSurface o(8, 6, 1);
	// Baseline at row 0 + ascent 4: 'a' (2 rows, bottom at the baseline) covers rows 2-3.
	font.drawChar(&o.s, 'a', 0, 0, 7);
	// 'b' one column right of the pen, one row below the baseline: rows 2-4.
	font.drawChar(&o.s, 'b', 4, 0, 7);
	EXPECT_EQ((std::vector<std::string>{
	              "........",
	              "........",
	              "###..##.",
	              "#.#...#.",
	              ".....##.",
	              "........",
	          }),
	          picture(o.s));
	EXPECT_EQ(7, *(byte *)o.s.getBasePtr(0, 2));

	// 'c' shares 'a's rows one row higher; out-of-range codes draw the default 'b'.
	OwnedSurface p(8, 6, 1);
	font.drawChar(&p.s, 'c', 0, 0, 1);
	font.drawChar(&p.s, 'z', 4, 0, 1);
	font.drawChar(&p.s, 'd', 6, 0, 1); // blank
	EXPECT_EQ((std::vector<std::string>{
	              "........",
	              "###.....",
	              "#.#..##.",
	              "......#.",
	              ".....##.",
	              "........",
	          }),
	          picture(p.s));
}

TEST(NewFontGlyphs, WithoutTablesUsesTheFontBoxAndRowsAtIndexTimesHeight) {
	NewFont font(fixedDesc());
	OwnedSurface o(8, 4, 2);
	// Box 4x3 at (-1, -1), ascent 2: columns x-1 .. x+2, rows y+0 .. y+2.
	font.drawChar(&o.s, '0', 1, 0, 0x12345678);
	font.drawChar(&o.s, '1', 5, 1, 0x12345678);
	EXPECT_EQ((std::vector<std::string>{
	              "####....",
	              "#..##...",
	              "####.#..",
	              "......#.",
	          }),
	          picture(o.s));
	EXPECT_EQ(0x5678, *(uint16 *)o.s.getBasePtr(0, 0));
}

TEST(NewFontGlyphs, ClipsEveryEdgeKeepingPixelsInPlace) {
	NewFont font(fixedDesc());
	struct Case {
		int x, y;
		std::vector<std::string> pic;
	} cases[] = {
	    // One row above the top and one column left of the left edge.
	    {0, -1, {"..#.", "###.", "....", "...."}},
	    // Two rows above.
	    {1, -2, {"####", "....", "....", "...."}},
	    // Cut at the right and bottom edges.
	    {3, 2, {"....", "....", "..##", "..#."}},
	    // Wholly outside.
	    {-3, 0, {"....", "....", "....", "...."}},
	    {6, 0, {"....", "....", "....", "...."}},
	    {0, -3, {"....", "....", "....", "...."}},
	    {0, 4, {"....", "....", "....", "...."}},
	};
	for (const Case &c : cases) {
		OwnedSurface o(4, 4, 1);
		font.drawChar(&o.s, '0', c.x, c.y, 1);
		EXPECT_EQ(c.pic, picture(o.s)) << c.x << "," << c.y;
	}
}

TEST(NewFontGlyphs, LeavesOtherPixelDepthsUntouched) {
	NewFont font(fixedDesc());
	for (int bpp : {3, 4}) {
		OwnedSurface o(4, 4, bpp);
		ASSERT_NE(nullptr, o.s.pixels);
		font.drawChar(&o.s, '0', 1, 0, 0xFFFFFFFF);
		for (int i = 0; i < 4 * 4 * bpp; ++i)
			EXPECT_EQ(0, ((byte *)o.s.pixels)[i]) << bpp;
	}
}

TEST(NewFontGlyphs, DrawStringOnASurfaceDrawsOnlyInsideTheSpan) {
	NewFont font(fixedDesc());
	OwnedSurface o(16, 3, 1);
	// Advance 5 per character; span [2, 13): the first at pen 2 (glyph from column 1), the second at
	// 7; a third at 12 would cross 13.
	font.drawString(&o.s, "010", 2, 0, 11, 1, Graphics::kHAlignLeft, 0, false);
	EXPECT_EQ((std::vector<std::string>{
	              ".####.#.........",
	              ".#..#..#........",
	              ".####...#.......",
	          }),
	          picture(o.s));
}

// VerdoFont ---------------------------------------------------------------------------------------

TEST(VerdoFont, MetricsAndUncoveredCharacters) {
	Graphics::VerdoFont font;
	EXPECT_EQ(8, font.getFontHeight());
	EXPECT_EQ(8, font.getMaxCharWidth());
	EXPECT_EQ(226, Graphics::verdoFontData[4]);
	EXPECT_EQ(8, Graphics::verdoFontData[5]);
	for (int c = 0; c < 226; ++c) {
		EXPECT_EQ(Graphics::verdoFontData[6 + c], font.getCharWidth((byte)c)) << c;
		EXPECT_LE(font.getCharWidth((byte)c), 8) << c;
	}
	EXPECT_GT(font.getCharWidth('A'), 0);
	EXPECT_GT(font.getCharWidth(' '), 0);
	for (int c = 226; c < 256; ++c) {
		EXPECT_EQ(0, font.getCharWidth((byte)c)) << c;
		OwnedSurface o(8, 8, 1);
		font.drawChar(&o.s, (byte)c, 0, 0, 1);
		EXPECT_EQ(std::vector<std::string>(8, "........"), picture(o.s)) << c;
	}
}

TEST(VerdoFont, DrawsTheTableGlyphClippedToTheSurface) {
	Graphics::VerdoFont font;
	const byte *glyph = Graphics::verdoFontData + 6 + 226 + 'A' * 8;
	auto expected = [&](int ox, int oy, int w, int h) {
		std::vector<std::string> rows(h, std::string(w, '.'));
		for (int i = 0; i < 8; ++i)
			for (int j = 0; j < 8; ++j)
				if ((glyph[i] & (0x80 >> j)) && ox + j >= 0 && ox + j < w && oy + i >= 0 && oy + i < h)
					rows[oy + i][ox + j] = '#';
		return rows;
	};
	struct Case {
		int x, y, bpp;
	} cases[] = {{0, 0, 1}, {1, 1, 2}, {-2, -3, 1}, {5, 4, 2}, {-8, 0, 1}, {0, 8, 1}};
	for (const Case &c : cases) {
		OwnedSurface o(8, 8, c.bpp);
		font.drawChar(&o.s, 'A', c.x, c.y, 0xABCD);
		EXPECT_EQ(expected(c.x, c.y, 8, 8), picture(o.s)) << c.x << "," << c.y;
	}
	// The pattern is a real letter: the 5x8 'A' cut to its ink.
	OwnedSurface o(8, 8, 1);
	font.drawChar(&o.s, 'A', 0, 0, 1);
	EXPECT_EQ((std::vector<std::string>{
	              "........",
	              ".##.....",
	              "#..#....",
	              "#..#....",
	              "####....",
	              "#..#....",
	              "#..#....",
	              "........",
	          }),
	          picture(o.s));
}

// Built-in fonts and the font manager -------------------------------------------------------------

TEST(BuiltinFonts, DescriptionsHaveThePromisedMetrics) {
	struct Case {
		const FontDesc *desc;
		const char *name;
		int maxwidth, height, fbbw, fbbh, fbbx, fbby, ascent, firstchar, size;
		bool offset, width, bbx;
		int defaultchar, bitsSize;
	} cases[] = {
	    {&Graphics::consoleFontDesc, "5x8-L1", 5, 8, 5, 8, 0, -1, 7, 0, 256, true, false, false, 0, 1784},
	    {&Graphics::sysFontBigDesc, "helvB12-L1", 13, 14, 13, 15, -1, -3, 11, 32, 224, true, true, true, 32,
	     1644},
	    {&Graphics::sysFontDesc, "clR6x12-L1", 6, 12, 6, 12, 0, -3, 9, 0, 256, true, false, false, 0, 2676},
	};
	for (const Case &c : cases) {
		const FontDesc &d = *c.desc;
		EXPECT_STREQ(c.name, d.name);
		EXPECT_EQ(c.maxwidth, d.maxwidth) << c.name;
		EXPECT_EQ(c.height, d.height) << c.name;
		EXPECT_EQ(c.fbbw, d.fbbw) << c.name;
		EXPECT_EQ(c.fbbh, d.fbbh) << c.name;
		EXPECT_EQ(c.fbbx, d.fbbx) << c.name;
		EXPECT_EQ(c.fbby, d.fbby) << c.name;
		EXPECT_EQ(c.ascent, d.ascent) << c.name;
		EXPECT_EQ(c.firstchar, d.firstchar) << c.name;
		EXPECT_EQ(c.size, d.size) << c.name;
		EXPECT_EQ(c.offset, d.offset != nullptr) << c.name;
		EXPECT_EQ(c.width, d.width != nullptr) << c.name;
		EXPECT_EQ(c.bbx, d.bbx != nullptr) << c.name;
		EXPECT_EQ(c.defaultchar, d.defaultchar) << c.name;
		EXPECT_EQ(c.bitsSize, d.bits_size) << c.name;

		// Every glyph lies inside the rows, and no advance is wider than maxwidth (at most 16).
		int widest = 0;
		for (int i = 0; i < d.size; ++i) {
			const int h = d.bbx ? d.bbx[i].h : d.fbbh;
			const int w = d.bbx ? d.bbx[i].w : d.fbbw;
			const uint32 first = d.offset ? d.offset[i] : (uint32)(i * d.fbbh);
			EXPECT_LE(w, 16) << c.name << " " << i;
			EXPECT_LE(first + h, (uint32)d.bits_size) << c.name << " " << i;
			if (d.width)
				widest = std::max<int>(widest, d.width[i]);
		}
		if (d.width) {
			EXPECT_EQ(d.maxwidth, widest) << c.name;
		}
		EXPECT_LE(d.maxwidth, 16) << c.name;
	}
}

TEST(BuiltinFonts, ManagerOwnsTheFontsByUsage) {
	FontManager &fm = FontManager::instance();
	ASSERT_NE(nullptr, Graphics::g_verdofont);
	ASSERT_NE(nullptr, Graphics::g_consolefont);
	ASSERT_NE(nullptr, Graphics::g_sysfont);
	ASSERT_NE(nullptr, Graphics::g_sysfont_big);
	EXPECT_EQ((const Font *)Graphics::g_verdofont, fm.getFontByUsage(FontManager::kFontUsageMessage));
	EXPECT_EQ((const Font *)Graphics::g_consolefont, fm.getFontByUsage(FontManager::kFontUsageConsole));
	EXPECT_EQ((const Font *)Graphics::g_sysfont, fm.getFontByUsage(FontManager::kFontUsageGUI));
	EXPECT_EQ((const Font *)Graphics::g_sysfont_big, fm.getFontByUsage(FontManager::kFontUsageBigGUI));
	EXPECT_EQ(nullptr, fm.getFontByUsage((FontManager::FontUsage)4));
	EXPECT_EQ(nullptr, fm.getFontByUsage((FontManager::FontUsage)-1));

	EXPECT_STREQ("5x8-L1", Graphics::g_consolefont->getFontDesc().name);
	EXPECT_STREQ("clR6x12-L1", Graphics::g_sysfont->getFontDesc().name);
	EXPECT_STREQ("helvB12-L1", Graphics::g_sysfont_big->getFontDesc().name);
	// The built-in names are not registered: the map starts empty.
	EXPECT_EQ(nullptr, fm.getFontByName("clR6x12-L1"));

	FontManager::destroy();
	EXPECT_EQ(nullptr, Graphics::g_verdofont);
	EXPECT_EQ(nullptr, Graphics::g_consolefont);
	EXPECT_EQ(nullptr, Graphics::g_sysfont);
	EXPECT_EQ(nullptr, Graphics::g_sysfont_big);
}

TEST(BuiltinFonts, NamesAreCaseSensitiveAndTheLastAssignmentWins) {
	FontManager &fm = FontManager::instance();
	NewFont a(fixedDesc()), b(tinyDesc());
	EXPECT_EQ(nullptr, fm.getFontByName("theme.bdf"));
	EXPECT_TRUE(fm.assignFontToName("theme.bdf", &a));
	EXPECT_TRUE(fm.assignFontToName("Theme.bdf", &b));
	EXPECT_EQ(&a, fm.getFontByName("theme.bdf"));
	EXPECT_EQ(&b, fm.getFontByName("Theme.bdf"));
	EXPECT_EQ(nullptr, fm.getFontByName("THEME.BDF"));
	EXPECT_TRUE(fm.assignFontToName("theme.bdf", &b));
	EXPECT_EQ(&b, fm.getFontByName("theme.bdf"));
	// Registered fonts are not the manager's: destroying it leaves them alone (a and b die here).
	FontManager::destroy();
}

TEST(BuiltinFonts, FixedFontsMeasureEveryCharacterTheSame) {
	FontManager::instance();
	EXPECT_EQ(0, Graphics::g_sysfont->getStringWidth(""));
	EXPECT_EQ(18, Graphics::g_sysfont->getStringWidth("abc"));
	EXPECT_EQ(18, Graphics::g_sysfont->getStringWidth("\x01\xFF "));
	EXPECT_EQ(15, Graphics::g_consolefont->getStringWidth("xyz"));
	EXPECT_EQ(12, Graphics::g_sysfont->getFontHeight());
	EXPECT_EQ(8, Graphics::g_consolefont->getFontHeight());
	EXPECT_EQ(14, Graphics::g_sysfont_big->getFontHeight());
	EXPECT_EQ(13, Graphics::g_sysfont_big->getMaxCharWidth());
	FontManager::destroy();
}

TEST(BuiltinFonts, MissingCodesDrawAsTheDefaultCharacter) {
	FontManager::instance();
	struct Case {
		const NewFont *font;
		int missing, standIn;
	} cases[] = {
	    {Graphics::g_sysfont_big, 0, 32},   {Graphics::g_sysfont_big, 31, 32},
	    {Graphics::g_sysfont_big, 140, 32}, {Graphics::g_consolefont, 127, 0},
	    {Graphics::g_consolefont, 159, 0},  {Graphics::g_sysfont, 130, 0},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.font->getCharWidth((byte)c.standIn), c.font->getCharWidth((byte)c.missing)) << c.missing;
		OwnedSurface a(16, 16, 1), b(16, 16, 1);
		c.font->drawChar(&a.s, (byte)c.missing, 2, 0, 1);
		c.font->drawChar(&b.s, (byte)c.standIn, 2, 0, 1);
		EXPECT_EQ(picture(b.s), picture(a.s)) << c.missing;
	}
	FontManager::destroy();
}

TEST(BuiltinFonts, GlyphsArePinned) {
	FontManager::instance();
	OwnedSurface con(5, 8, 1);
	Graphics::g_consolefont->drawChar(&con.s, 'A', 0, 0, 1);
	EXPECT_EQ((std::vector<std::string>{
	              ".....",
	              ".##..",
	              "#..#.",
	              "#..#.",
	              "####.",
	              "#..#.",
	              "#..#.",
	              ".....",
	          }),
	          picture(con.s));

	OwnedSurface big(10, 14, 2);
	Graphics::g_sysfont_big->drawChar(&big.s, 'A', 1, 0, 0xFFFF);
	EXPECT_EQ(8, Graphics::g_sysfont_big->getCharWidth('A'));
	EXPECT_EQ((std::vector<std::string>{
	              "..........",
	              "..........",
	              "....##....",
	              "...####...",
	              "...#..#...",
	              "..##..##..",
	              "..##..##..",
	              "..######..",
	              ".##....##.",
	              ".##....##.",
	              ".##....##.",
	              "..........",
	              "..........",
	              "..........",
	          }),
	          picture(big.s));

	OwnedSurface gui(6, 12, 1);
	Graphics::g_sysfont->drawChar(&gui.s, 'g', 0, 0, 1);
	// A descender reaches below the baseline (row 9).
	const std::vector<std::string> g = picture(gui.s);
	EXPECT_NE(std::string::npos, g[10].find('#'));
	FontManager::destroy();
}
