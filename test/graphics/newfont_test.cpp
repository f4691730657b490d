// BDF fonts and the font cache: hand-written BDF files loaded field by field, malformed files rejected
// with their warnings, cache files written, checked byte by byte and read back identical, and damaged
// cache files rejected.
#include "graphics/newfont.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/posix-fs-factory.h"
#include "graphics/fontman.h"
#include "graphics/surface.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

using Graphics::FontDesc;
using Graphics::NewFont;
using Graphics::NewFontData;

namespace {

// A proportional font in the file's own words:
//   'A' 5x7, rows given in one hex byte each (F8 is a 5-pixel row);
//   'C' 3x4 whose rows end early with ENDCHAR;
//   'D' 9x2, rows given in two hex bytes;
//   a glyph above 255 and a second 'A', both left out; 'B' has no glyph; DEFAULT_CHAR is not loaded.
// Some lines end in CR LF, and comments and empty lines are mixed in.
const char kPropFont[] = "STARTFONT 2.1\n"
                         "COMMENT made by hand for the tests\n"
                         "FONT -Test-Tiny-Medium-R-Normal--12\r\n"
                         "SIZE 12 75 75\n"
                         "FONTBOUNDINGBOX 6 10 -1 -2\n"
                         "\n"
                         "STARTPROPERTIES 4\n"
                         "COPYRIGHT \"Made for the tests\"\r\n"
                         "FONT_ASCENT 9\n"
                         "FONT_DESCENT 3\n"
                         "DEFAULT_CHAR 500\n"
                         "ENDPROPERTIES\n"
                         "CHARS 5\n"
                         "STARTCHAR A\n"
                         "ENCODING 65\n"
                         "SWIDTH 500 0\n"
                         "DWIDTH 6 0\n"
                         "BBX 5 7 0 0\n"
                         "BITMAP\n"
                         "20\n50\n88\nF8\r\n88\n88\n88\n"
                         "ENDCHAR\n"
                         "STARTCHAR C\n"
                         "ENCODING 67\n"
                         "DWIDTH 4 0\n"
                         "BBX 3 4 1 2\n"
                         "BITMAP\n"
                         "E0\n"
                         "COMMENT inside a glyph\n"
                         "80\n"
                         "ENDCHAR\n"
                         "STARTCHAR D\n"
                         "ENCODING 68\n"
                         "DWIDTH 10 0\n"
                         "BBX 9 2 0 -2\n"
                         "BITMAP\n"
                         "FF80\n8080\n"
                         "ENDCHAR\n"
                         "STARTCHAR beyond\n"
                         "ENCODING 300\n"
                         "DWIDTH 6 0\n"
                         "BBX 5 7 0 0\n"
                         "BITMAP\n"
                         "FF\nFF\nFF\nFF\nFF\nFF\nFF\n"
                         "ENDCHAR\n"
                         "STARTCHAR A again\n"
                         "ENCODING 65\n"
                         "DWIDTH 3 0\n"
                         "BBX 2 1 0 0\n"
                         "BITMAP\n"
                         "C0\n"
                         "ENDCHAR\n"
                         "ENDFONT\n";

// A fixed-width font of three 4x3 glyphs at (-1, -1) laid out at i * fbbh: no table is needed.
const char kMonoFont[] =
    "STARTFONT 2.1\n"
    "FONT mono\n"
    "FONTBOUNDINGBOX 4 3 -1 -1\n"
    "FONT_ASCENT 2\n"
    "FONT_DESCENT 1\n"
    "CHARS 3\n"
    "STARTCHAR zero\nENCODING 48\nDWIDTH 4 0\nBBX 4 3 -1 -1\nBITMAP\nF0\n90\nF0\nENDCHAR\n"
    "STARTCHAR one\nENCODING 49\nDWIDTH 4 0\nBBX 4 3 -1 -1\nBITMAP\n20\n60\n20\nENDCHAR\n"
    "STARTCHAR two\nENCODING 50\nDWIDTH 4 0\nBBX 4 3 -1 -1\nBITMAP\nE0\n20\nC0\nENDCHAR\n"
    "ENDFONT\n";

// The stream is handed a pointer into the string's own storage, so the string has to outlive the
// last read. Callers keep it in a local or a parameter for that long.
Common::MemoryReadStream streamOf(const std::string &text) {
	return Common::MemoryReadStream((const byte *)text.data(), (uint32)text.size());
}

// body is any callable, here a lambda that stores its result in a variable of the caller. Google
// Test allows one stderr capture at a time, so calls must not be nested.
template <class F> std::string stderrOf(F body) {
	::testing::internal::CaptureStderr();
	body();
	return ::testing::internal::GetCapturedStderr();
}

// Null means that the reader refused the text; otherwise the caller owns the data and gives it
// back with free_font. stderr is captured even when no string is passed, which keeps expected
// warnings out of the test output.
NewFontData *readBdf(const std::string &text, std::string *warnings = nullptr) {
	NewFontData *data = nullptr;
	const std::string out = stderrOf([&] {
		Common::MemoryReadStream s = streamOf(text);
		data = Graphics::bdf_read_font(s);
	});
	if (warnings)
		*warnings = out;
	return data;
}

// Warnings are captured and dropped here, so a test that checks them goes through readBdf instead.
// The caller deletes the font.
NewFont *loadBdf(const std::string &text) {
	Common::MemoryReadStream s = streamOf(text);
	NewFont *font = nullptr;
	stderrOf([&] { font = NewFont::loadFont(s); });
	return font;
}

// The stream reads from the vector's memory, and a caller may pass a temporary:
// BuiltInFontsSurviveTheCache draws with the font after its bytes are gone. A loaded font
// therefore has to hold its own rows and tables.
NewFont *loadCache(const std::vector<byte> &bytes) {
	Common::MemoryReadStream s(bytes.data(), (uint32)bytes.size());
	return NewFont::loadFromCache(s);
}

// Every character 0-255 drawn on its own 2-byte surface, as raw pixels, for comparing two fonts.
std::vector<std::vector<byte>> drawAll(const NewFont &font) {
	std::vector<std::vector<byte>> all;
	// Codes outside the font's range are drawn as well, so comparing two results also covers the
	// fallback to the default character.
	for (int c = 0; c < 256; ++c) {
		Graphics::Surface s;
		s.create(24, 24, 2);
		font.drawChar(&s, (byte)c, 4, 2, 0xBEEF);
		// The pixels are copied as one block of 24 * 24 * 2 = 1152 bytes, which takes the rows to
		// lie 48 bytes apart without padding. The copy has to come before free() gives the memory
		// back.
		all.emplace_back((const byte *)s.pixels, (const byte *)s.pixels + 24 * 24 * 2);
		s.free();
	}
	return all;
}

// Compares the descriptor's fields first, then the raw tables, then the drawn pixels. An ASSERT
// that fails here leaves only this function; the calling test runs on and still deletes its fonts.
void expectSameFont(const NewFont &a, const NewFont &b) {
	const FontDesc &x = a.getFontDesc(), &y = b.getFontDesc();
	EXPECT_EQ(x.maxwidth, y.maxwidth);
	EXPECT_EQ(x.height, y.height);
	EXPECT_EQ(x.fbbw, y.fbbw);
	EXPECT_EQ(x.fbbh, y.fbbh);
	EXPECT_EQ(x.fbbx, y.fbbx);
	EXPECT_EQ(x.fbby, y.fbby);
	EXPECT_EQ(x.ascent, y.ascent);
	EXPECT_EQ(x.firstchar, y.firstchar);
	EXPECT_EQ(x.size, y.size);
	EXPECT_EQ(x.defaultchar, y.defaultchar);
	// This has to hold before the memcmp below, which takes its length from x and reads as many
	// bytes from y. bits_size counts 16-bit words, hence the factor in that call.
	ASSERT_EQ(x.bits_size, y.bits_size);
	EXPECT_EQ(0, memcmp(x.bits, y.bits, x.bits_size * sizeof(uint16)));
	// Both fonts must have a table or both must lack it. Without these checks a table present only
	// in x would be compared with a null pointer.
	ASSERT_EQ(x.offset != nullptr, y.offset != nullptr);
	ASSERT_EQ(x.width != nullptr, y.width != nullptr);
	ASSERT_EQ(x.bbx != nullptr, y.bbx != nullptr);
	if (x.offset) {
		EXPECT_EQ(0, memcmp(x.offset, y.offset, x.size * sizeof(uint32)));
	}
	if (x.width) {
		EXPECT_EQ(0, memcmp(x.width, y.width, x.size));
	}
	if (x.bbx) {
		EXPECT_EQ(0, memcmp(x.bbx, y.bbx, x.size * sizeof(Graphics::GlyphBox)));
	}
	// A mismatch reports only that the drawings differ; EXPECT_EQ would print pixel bytes as well.
	EXPECT_TRUE(drawAll(a) == drawAll(b));
}

// A temporary directory, and a test system that makes POSIX nodes so that DumpFile can write there.
class FontCacheTest : public ::testing::Test {
protected:
	// When an ASSERT fails in SetUp, Google Test skips the test body but still calls TearDown, so
	// the system installed before the check is uninstalled in that case too.
	void SetUp() override {
		_sys.setFilesystemFactory(&_factory);
		_sys.install();
		ASSERT_TRUE(_tree.ok());
	}
	// TearDown runs before the fixture's members are destroyed, so the system is uninstalled while
	// _sys and _factory still exist.
	void TearDown() override { _sys.uninstall(); }

	std::string path(const char *name) const { return _tree.path(name); }

	// Every call writes the same font.fcc, so a later call in one test replaces the file, while
	// the vectors already returned stay as they were. The check is an EXPECT because ASSERT works
	// only in functions that return void.
	std::vector<byte> cacheBytes(const NewFont &font) {
		const std::string file = path("font.fcc");
		EXPECT_TRUE(NewFont::cacheFontData(font, file.c_str()));
		return TestSupport::readFileBytes(file);
	}

	TestSystem _sys;
	POSIXFilesystemFactory _factory;
	TestSupport::TempDir _tree;
};

} // namespace

// Lines and hex rows ------------------------------------------------------------------------------

TEST(BdfLines, SkipsEmptyAndCommentLinesAndDropsCarriageReturns) {
	const std::string text = "first\r\n\n\nCOMMENT skipped\nCOMMENTARY too\r\n se\rcond \nlast";
	Common::MemoryReadStream s = streamOf(text);
	char buf[256];
	std::vector<std::string> lines;
	std::vector<int32> ends; // where the stream stands after each line: just past its newline
	// buf is reused for each line, so its text is copied into a string before the next call
	// overwrites it.
	while (Graphics::bdf_getline(s, buf, sizeof(buf))) {
		lines.push_back(buf);
		ends.push_back(s.pos());
	}
	// "COMMENTARY too" is left out because COMMENT is matched as a prefix. The carriage return in
	// the middle of " se\rcond " is dropped as well, while the spaces at both ends stay.
	EXPECT_EQ((std::vector<std::string>{"first", " second ", "last"}), lines);
	// "first" with CR LF takes 7 bytes, so the stream stands at 7. The last line has no newline
	// and still counts, which leaves the stream at the end of the text.
	EXPECT_EQ((std::vector<int32>{7, (int32)text.find("last"), (int32)text.size()}), ends);
	EXPECT_EQ(nullptr, Graphics::bdf_getline(s, buf, sizeof(buf)));
}

TEST(BdfLines, LongLinesGoOnAsTheNextLine) {
	// 255 characters fill the buffer; the byte read then is dropped and the rest comes next.
	const std::string text = std::string(255, 'x') + "#rest\n" + std::string(255, 'y') + "\nend\n";
	Common::MemoryReadStream s = streamOf(text);
	char buf[256];
	ASSERT_NE(nullptr, Graphics::bdf_getline(s, buf, sizeof(buf)));
	EXPECT_EQ(std::string(255, 'x'), buf);
	// 255 characters were stored, the last byte of buf holds the terminator, and the '#' was read
	// and lost: 256 bytes in all.
	EXPECT_EQ(256, s.pos());
	ASSERT_NE(nullptr, Graphics::bdf_getline(s, buf, sizeof(buf)));
	EXPECT_STREQ("rest", buf);
	// Exactly 255 characters before the newline make one line.
	ASSERT_NE(nullptr, Graphics::bdf_getline(s, buf, sizeof(buf)));
	// Here the byte read with the buffer full is the newline itself, so losing it costs nothing
	// and the next call goes straight on to "end".
	EXPECT_EQ(std::string(255, 'y'), buf);
	ASSERT_NE(nullptr, Graphics::bdf_getline(s, buf, sizeof(buf)));
	EXPECT_STREQ("end", buf);
	EXPECT_EQ(nullptr, Graphics::bdf_getline(s, buf, sizeof(buf)));
}

// Each character moves the 16-bit result up by one hex digit, so in "12345" the 1 falls out at the
// top and 0x2345 is left. A character that is no hex digit counts as a zero and keeps its place:
// "1 2" gives 0x102, not 0x12.
TEST(BdfLines, HexValueKeepsTheLastFourDigits) {
	struct Case {
		const char *text;
		uint16 value;
	} cases[] = {
	    {"", 0},           {"F8", 0xF8}, {"f8", 0xF8},   {"FF80", 0xFF80},
	    {"12345", 0x2345}, {"G1", 0x01}, {"1 2", 0x102}, {"aBcD", 0xABCD},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.value, Graphics::bdf_hexval(c.text)) << c.text;
}

// The BDF reader ----------------------------------------------------------------------------------

TEST(BdfReader, LoadsEveryFieldOfAProportionalFont) {
	// These bounds decide which codes are loaded, and the expectations below rest on 0 to 255: 65,
	// 67 and 68 lie inside, 300 lies outside.
	EXPECT_EQ(0, Graphics::start_char);
	EXPECT_EQ(255, Graphics::limit_char);

	std::string warnings;
	NewFontData *f = readBdf(kPropFont, &warnings);
	ASSERT_NE(nullptr, f) << warnings;
	// The second 'A' is reported and skipped without failing the load. Glyph 300 is skipped
	// without a message, since the whole output is compared.
	EXPECT_EQ("WARNING: Error: duplicate encoding for character 65 (0x41), ignoring duplicate!\n", warnings);

	EXPECT_EQ(nullptr, f->name);
	EXPECT_STREQ("-Test-Tiny-Medium-R-Normal--12", f->facename);
	EXPECT_STREQ("Made for the tests", f->notice);
	EXPECT_EQ(9, f->ascent);
	EXPECT_EQ(3, f->descent);
	// The height is ascent plus descent, 9 + 3, and not the bounding box height of 10.
	EXPECT_EQ(12, f->height);
	EXPECT_EQ(6, f->fbbw);
	EXPECT_EQ(10, f->fbbh);
	EXPECT_EQ(-1, f->fbbx);
	EXPECT_EQ(-2, f->fbby);
	EXPECT_EQ(65, f->firstchar);
	// size counts the codes from the lowest to the highest one loaded, 68 - 65 + 1 = 4, so the gap
	// at 'B' has a table entry too.
	EXPECT_EQ(4, f->size);
	EXPECT_EQ(65, f->defaultchar); // 500 is not loaded: the lowest code instead
	// The widest advance is that of 'D'. It may exceed the bounding box width, which is 6 here.
	EXPECT_EQ(10, f->maxwidth);

	// 'A' 7 rows, 'C' 4 rows (2 given, 2 clear), 'D' 2 rows of 9 pixels; the store shrinks to 13 words.
	ASSERT_EQ(13, f->bits_size);
	// A row is stored with its leftmost pixel in the top bit of a 16-bit word. The one-byte row 20
	// therefore becomes 0x2000, while the two-byte row FF80 fills the word as it stands.
	const uint16 bits[13] = {0x2000, 0x5000, 0x8800, 0xF800, 0x8800, 0x8800, 0x8800,
	                         0xE000, 0x8000, 0x0000, 0x0000, 0xFF80, 0x8080};
	for (int i = 0; i < 13; ++i)
		EXPECT_EQ(bits[i], f->bits[i]) << i;

	// 'B' has no glyph and takes the default 'A's.
	ASSERT_NE(nullptr, f->offset);
	ASSERT_NE(nullptr, f->width);
	ASSERT_NE(nullptr, f->bbx);
	// Offsets count words from the start of bits. 'A' takes 7 words, so 'C' starts at 7, and the 4
	// rows of 'C' put 'D' at 7 + 4 = 11.
	const uint32 offsets[4] = {0, 0, 7, 11};
	const byte widths[4] = {6, 6, 4, 10};
	const int boxes[4][4] = {{5, 7, 0, 0}, {5, 7, 0, 0}, {3, 4, 1, 2}, {9, 2, 0, -2}};
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(offsets[i], f->offset[i]) << i;
		EXPECT_EQ(widths[i], f->width[i]) << i;
		EXPECT_EQ(boxes[i][0], f->bbx[i].w) << i;
		EXPECT_EQ(boxes[i][1], f->bbx[i].h) << i;
		EXPECT_EQ(boxes[i][2], f->bbx[i].x) << i;
		EXPECT_EQ(boxes[i][3], f->bbx[i].y) << i;
	}
	Graphics::free_font(f);
	// Null is accepted, which RejectsMalformedFilesWithTheirWarning relies on when it frees a
	// refused result.
	Graphics::free_font(nullptr);
}

TEST(BdfReader, LoadedFontDrawsItsGlyphsAndTheDefaultForMissingCodes) {
	NewFont *font = loadBdf(kPropFont);
	ASSERT_NE(nullptr, font);
	EXPECT_EQ(12, font->getFontHeight());
	EXPECT_EQ(10, font->getMaxCharWidth());
	// A code can lack a glyph in three ways: 'B' is a gap inside the range, 'E' (69) lies just
	// above the last code 68, and 0 lies below the first. All three take the width 6 of the
	// default 'A'.
	EXPECT_EQ(6, font->getCharWidth('B'));
	EXPECT_EQ(6, font->getCharWidth('E'));
	EXPECT_EQ(6, font->getCharWidth(0));
	EXPECT_EQ(6 + 4 + 10, font->getStringWidth("ACD"));

	Graphics::Surface s;
	s.create(24, 12, 1);
	// Baseline at row 9. 'A' rows 2-8; 'C' one column in, bottom two rows above the baseline; 'D' hangs
	// two rows below it.
	font->drawString(&s, "ACD", 0, 0, 24, 1, Graphics::kHAlignLeft, 0, false);
	std::vector<std::string> rows;
	for (int y = 0; y < 12; ++y) {
		std::string row;
		for (int x = 0; x < 24; ++x)
			row += *(byte *)s.getBasePtr(x, y) ? '#' : '.';
		rows.push_back(row);
	}
	// A glyph's top row is ascent - y - h: 9 - 0 - 7 = 2 for 'A', 9 - 2 - 4 = 3 for 'C' and 9 + 2
	// - 2 = 9 for 'D'. The pen moves on by the widths 6 and 4, so 'C' starts at column 6 + 1 = 7
	// and 'D' at column 10.
	EXPECT_EQ((std::vector<std::string>{
	              "........................",
	              "........................",
	              "..#.....................",
	              ".#.#...###..............",
	              "#...#..#................",
	              "#####...................",
	              "#...#...................",
	              "#...#...................",
	              "#...#...................",
	              "..........#########.....",
	              "..........#.......#.....",
	              "........................",
	          }),
	          rows);

	// A missing code draws exactly as the default character.
	Graphics::Surface a, b;
	a.create(12, 12, 1);
	b.create(12, 12, 1);
	font->drawChar(&a, 'B', 2, 0, 1);
	font->drawChar(&b, 'A', 2, 0, 1);
	// 144 is the whole surface, 12 * 12 pixels of one byte.
	EXPECT_EQ(0, memcmp(a.pixels, b.pixels, 144));
	a.free();
	b.free();
	s.free();
	delete font;
}

TEST(BdfReader, FixedWidthFontWithOneBoxLosesItsTables) {
	NewFontData *f = readBdf(kMonoFont);
	ASSERT_NE(nullptr, f);
	// All three glyphs share the width 4 and the font's own box, and they follow each other at
	// equal distances, so a glyph's place can be computed. Code that reads these fields has to
	// expect null.
	EXPECT_EQ(nullptr, f->offset);
	EXPECT_EQ(nullptr, f->width);
	EXPECT_EQ(nullptr, f->bbx);
	EXPECT_EQ(4, f->maxwidth);
	EXPECT_EQ(48, f->firstchar);
	EXPECT_EQ(3, f->size);
	EXPECT_EQ(9, f->bits_size);
	// Without an offset table, glyph i starts at word i * fbbh. The first row of 'one' is thus
	// word 1 * 3 = 3, and its hex 20 is stored as 0x2000.
	EXPECT_EQ(0x2000, f->bits[3]);
	Graphics::free_font(f);
}

TEST(BdfReader, HandlesTheOddCases) {
	// CHARS is not a strict limit on the number of glyphs: the DEFAULT_CHAR block below puts two
	// STARTCHAR sections after this CHARS 1 and still loads.
	const std::string head = "FONTBOUNDINGBOX 8 2 0 0\nFONT_ASCENT 2\nFONT_DESCENT 0\nCHARS 1\n";
	// DWIDTH 0 becomes fbbw - fbbx; a glyph taller than the bounding box still fits the slack.
	{
		std::string warnings;
		NewFontData *f = readBdf("FONTBOUNDINGBOX 8 2 -3 0\nFONT_ASCENT 2\nFONT_DESCENT 0\nCHARS 1\n"
		                         "STARTCHAR x\nENCODING 120\nDWIDTH 0 0\nBBX 8 10 0 0\nBITMAP\n"
		                         "01\n02\n03\n04\n05\n06\n07\n08\n09\n0A\nENDCHAR\nENDFONT\n",
		                         &warnings);
		ASSERT_NE(nullptr, f);
		// With fbbw 8 and fbbx -3 the width comes to 8 + 3 = 11. The warning checked below does
		// not stop the load.
		EXPECT_EQ(11, f->maxwidth);
		// All 10 rows are kept although the font's bounding box is only 2 rows high.
		EXPECT_EQ(10, f->bits_size);
		EXPECT_EQ(0x0A00, f->bits[9]);
		EXPECT_EQ("WARNING: Warning: DWIDTH spec > max FONTBOUNDINGBOX!\n", warnings);
		Graphics::free_font(f);
	}
	// A default character that has no glyph leaves the codes without one empty rather than pointing
	// nowhere.
	{
		NewFont *font = loadBdf(head + "DEFAULT_CHAR 70\n"
		                               "STARTCHAR A\nENCODING 65\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\nFF\n"
		                               "ENDCHAR\nSTARTCHAR F\nENCODING 70\nENDCHAR\nENDFONT\n");
		ASSERT_NE(nullptr, font);
		// Code 70 has an ENCODING line but no BITMAP. That is enough for it to stay the default,
		// unlike the 500 in kPropFont, which is replaced by the lowest code.
		EXPECT_EQ(70, font->getFontDesc().defaultchar);
		EXPECT_EQ(8, font->getCharWidth('A'));
		EXPECT_EQ(0, font->getCharWidth('B'));
		EXPECT_EQ(0, font->getCharWidth('F'));
		// 'z' lies above the last code, so it goes to the default 'F', which is itself empty.
		EXPECT_EQ(0, font->getCharWidth('z'));
		Graphics::Surface s;
		s.create(8, 2, 1);
		// 'z' is drawn first, while the surface is still blank, so any stray pixel would show. 'A'
		// then proves that the surface takes pixels: (7, 1) is the last pixel of its second FF
		// row.
		font->drawChar(&s, 'z', 0, 0, 1);
		EXPECT_EQ(0, *(byte *)s.getBasePtr(0, 0));
		font->drawChar(&s, 'A', 0, 0, 1);
		EXPECT_EQ(1, *(byte *)s.getBasePtr(7, 1));
		s.free();
		delete font;
	}
	// A second FONT or COPYRIGHT line replaces the first; a glyph's hex rows may be lower case.
	{
		NewFontData *f = readBdf("FONT first\nFONT second\nCOPYRIGHT \"one\"\nCOPYRIGHT   \"two\n" + head +
		                         "STARTCHAR a\nENCODING 97\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nff\n0f\n"
		                         "ENDCHAR\nENDFONT\n");
		ASSERT_NE(nullptr, f);
		EXPECT_STREQ("second", f->facename);
		// Spaces before the opening quote are skipped, and the closing quote may be missing.
		EXPECT_STREQ("two", f->notice);
		EXPECT_EQ(0x0F00, f->bits[1]);
		Graphics::free_font(f);
	}
	// The reader starts at the stream's position and goes back there for its second pass.
	{
		const std::string text = std::string("ENDFONT\n") + kMonoFont;
		Common::MemoryReadStream s = streamOf(text);
		// Offset 8 is just past the leading "ENDFONT\n". A pass that started at 0 instead would
		// meet that line at once and find no glyphs.
		s.seek(8);
		NewFontData *f = Graphics::bdf_read_font(s);
		ASSERT_NE(nullptr, f);
		EXPECT_EQ(3, f->size);
		Graphics::free_font(f);
	}
}

TEST(BdfReader, RejectsMalformedFilesWithTheirWarning) {
	// This header asks for one glyph of 2 rows, so the store is small. The later cases with 200
	// rows, or with one row of 3000 pixels (188 words of 16 bits), go beyond it and its slack.
	const std::string props = "FONTBOUNDINGBOX 8 2 0 0\nFONT_ASCENT 2\nFONT_DESCENT 0\nCHARS 1\n";
	const std::string glyph = "STARTCHAR a\nENCODING 97\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\n81\nENDCHAR\n";
	// The reader goes over the text twice. Properties and ENCODING lines are checked in the first
	// pass, so their faults end with this message; DWIDTH, BBX and the bitmap rows are checked in
	// the second and end with the other one.
	const std::string header = "Error reading font header";
	const std::string bitmaps = "Error reading font bitmaps";
	// A faulty line stands either before or after the valid ones. Each occurrence of a property is
	// checked, so a good FONT_ASCENT does not make up for a later one that is out of range.
	struct Case {
		std::string text;
		std::string warning;
		std::string pass;
	} cases[] = {
	    {"", "Error: EOF on file", header},
	    {props + glyph, "Error: EOF on file", header},
	    {"FONT   \n" + props + glyph + "ENDFONT\n", "Error: bad 'FONT'", header},
	    {"COPYRIGHT none\n" + props + glyph + "ENDFONT\n", "Error: bad 'COPYRIGHT'", header},
	    {"COPYRIGHT \"\"\n" + props + glyph + "ENDFONT\n", "Error: bad 'COPYRIGHT'", header},
	    {"DEFAULT_CHAR x\n" + props + glyph + "ENDFONT\n", "Error: bad 'DEFAULT_CHAR'", header},
	    {"FONT_DESCENT -\n" + props + glyph + "ENDFONT\n", "Error: bad 'FONT_DESCENT'", header},
	    {"FONT_ASCENT \n" + props + glyph + "ENDFONT\n", "Error: bad 'FONT_ASCENT'", header},
	    {"FONTBOUNDINGBOX 8 2 0\n" + props + glyph + "ENDFONT\n", "Error: bad 'FONTBOUNDINGBOX'", header},
	    {"CHARS many\n" + props + glyph + "ENDFONT\n", "Error: bad 'CHARS'", header},
	    {"ENCODING ?\n" + props + glyph + "ENDFONT\n", "Error: bad 'ENCODING'", header},
	    // Out-of-range numbers are as bad as missing ones.
	    {"CHARS -1\n" + props + glyph + "ENDFONT\n", "Error: bad 'CHARS'", header},
	    {props + "FONT_ASCENT 99999999999\n" + glyph + "ENDFONT\n", "Error: bad 'FONT_ASCENT'", header},
	    {props + "FONTBOUNDINGBOX 8 40000 0 0\n" + glyph + "ENDFONT\n", "Error: bad 'FONTBOUNDINGBOX'",
	     header},
	    // The three properties every font needs.
	    {"FONTBOUNDINGBOX 8 2 0 0\nFONT_DESCENT 0\n" + glyph + "ENDFONT\n",
	     "Error: Invalid BDF file, requires FONT_ASCENT/FONT_DESCENT/ENCODING", header},
	    {"FONTBOUNDINGBOX 8 2 0 0\nFONT_ASCENT 2\n" + glyph + "ENDFONT\n",
	     "Error: Invalid BDF file, requires FONT_ASCENT/FONT_DESCENT/ENCODING", header},
	    {props + "STARTCHAR big\nENCODING 256\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\nFF\nENDCHAR\nENDFONT\n",
	     "Error: Invalid BDF file, requires FONT_ASCENT/FONT_DESCENT/ENCODING", header},
	    // A header asking for an absurd glyph store.
	    {"FONTBOUNDINGBOX 32767 32767 0 0\nFONT_ASCENT 2\nFONT_DESCENT 0\nCHARS 2000000000\n" + glyph +
	         "ENDFONT\n",
	     "Error: no memory for font load", header},
	    // Glyph faults show in the second pass.
	    {props + "STARTCHAR a\nENCODING 97\nDWIDTH wide\nENDCHAR\nENDFONT\n", "Error: bad 'DWIDTH'", bitmaps},
	    {props + "STARTCHAR a\nENCODING 97\nBBX 8 2 0\nENDCHAR\nENDFONT\n", "Error: bad 'BBX'", bitmaps},
	    {props + "STARTCHAR a\nENCODING 97\nDWIDTH 8 0\nBBX 8 5 0 0\nBITMAP\nFF\nENDFONT\n",
	     "Error: EOF reading BITMAP data", bitmaps},
	    {props + "STARTCHAR a\nENCODING 97\nDWIDTH 8 0\nBBX 8 200 0 0\nBITMAP\nENDCHAR\nENDFONT\n",
	     "Error: Not enough bits initially allocated", bitmaps},
	    {props + "STARTCHAR a\nENCODING 97\nDWIDTH 8 0\nBBX 16 2 0 0\nBITMAP\nFF\nFF\nENDCHAR\n"
	             "STARTCHAR b\nENCODING 98\nDWIDTH 8 0\nBBX 3000 1 0 0\nBITMAP\nFF\nENDCHAR\nENDFONT\n",
	     "Error: Not enough bits initially allocated", bitmaps},
	};
	for (const Case &c : cases) {
		std::string warnings;
		NewFontData *f = readBdf(c.text, &warnings);
		EXPECT_EQ(nullptr, f) << c.text;
		// f is null when the case passes; if a bad text was loaded after all, its data is released
		// here.
		Graphics::free_font(f);
		// Two lines are expected, first the fault itself and then the pass that gave up. Comparing
		// the whole output also catches extra warnings.
		EXPECT_EQ("WARNING: " + c.warning + "!\nWARNING: " + c.pass + "!\n", warnings) << c.text;

		// The same text goes through NewFont::loadFont, which has to hand the reader's refusal on
		// as null.
		Common::MemoryReadStream s = streamOf(c.text);
		NewFont *font = nullptr;
		stderrOf([&] { font = NewFont::loadFont(s); });
		EXPECT_EQ(nullptr, font) << c.text;
	}
}

TEST(BdfReader, LoadFontRefusesAStreamReportingAnError) {
	class FailingStream : public Common::MemoryReadStream {
	public:
		FailingStream(const char *text) : MemoryReadStream((const byte *)text, (uint32)strlen(text)) {}
		// The text is a valid font and reads work as usual; only err() reports a failure. The
		// refusal therefore comes from the error check and not from the data.
		bool err() const override { return true; }
	};
	FailingStream s(kMonoFont);
	NewFont *font = nullptr;
	stderrOf([&] { font = NewFont::loadFont(s); });
	EXPECT_EQ(nullptr, font);
}

// The font cache ----------------------------------------------------------------------------------

TEST_F(FontCacheTest, WritesTheLayoutAndReadsItBackIdentical) {
	NewFont *font = loadBdf(kPropFont);
	ASSERT_NE(nullptr, font);
	const std::vector<byte> bytes = cacheBytes(*font);

	// Header, 13 words, then the three tables of 4 entries behind their presence bytes.
	ASSERT_EQ(24u + 2 * 13 + 1 + 4 * 4 + 1 + 4 + 1 + 4 * 4, bytes.size());
	// Ten 16-bit fields come first, high byte first: maxwidth 10, height 12, a box of 6 x 10 at
	// (-1, -2), ascent 9, first code 65, size 4 and default 65. The word count 13 follows in 32
	// bits, which makes 10 * 2 + 4 = 24 bytes.
	const std::vector<byte> head = {0, 10, 0, 12, 0, 6, 0, 10, 0xFF, 0xFF, 0xFF, 0xFE,
	                                0, 9,  0, 65, 0, 4, 0, 65, 0,    0,    0,    13};
	EXPECT_EQ(head, std::vector<byte>(bytes.begin(), bytes.begin() + 24));
	EXPECT_EQ(0x20, bytes[24]);
	EXPECT_EQ(0x00, bytes[25]);
	// Word 11 is the first row of 'D', FF80, with its high byte first as in the header.
	EXPECT_EQ(0xFF, bytes[24 + 2 * 11]);
	EXPECT_EQ(0x80, bytes[24 + 2 * 11 + 1]);
	const size_t offsets = 24 + 26;
	EXPECT_EQ(1, bytes[offsets]);
	// The entry of 'D' is the fourth, so it lies behind the presence byte and three 4-byte
	// entries: 1 + 3 * 4 = 13.
	EXPECT_EQ((std::vector<byte>{0, 0, 0, 11}),
	          std::vector<byte>(bytes.begin() + offsets + 13, bytes.begin() + offsets + 17));
	const size_t widths = offsets + 17;
	EXPECT_EQ((std::vector<byte>{1, 6, 6, 4, 10}),
	          std::vector<byte>(bytes.begin() + widths, bytes.begin() + widths + 5));
	const size_t boxes = widths + 5;
	EXPECT_EQ(1, bytes[boxes]);
	// A box takes one byte each for w, h, x and y, and the y of -2 is stored as 0xFE. The range
	// runs to bytes.end(), so 'D' is also shown to be the last thing in the file.
	EXPECT_EQ((std::vector<byte>{9, 2, 0, 0xFE}), std::vector<byte>(bytes.begin() + boxes + 13, bytes.end()));

	NewFont *cached = loadCache(bytes);
	ASSERT_NE(nullptr, cached);
	expectSameFont(*font, *cached);
	EXPECT_EQ(nullptr, cached->getFontDesc().name);
	delete cached;
	delete font;
}

TEST_F(FontCacheTest, FixedWidthFontWritesAbsentTablesAndKeepsNegativeOffsets) {
	NewFont *font = loadBdf(kMonoFont);
	ASSERT_NE(nullptr, font);
	const std::vector<byte> bytes = cacheBytes(*font);
	// 9 words take 18 bytes, and each of the three absent tables is written as a single zero byte.
	ASSERT_EQ(24u + 18 + 3, bytes.size());
	EXPECT_EQ((std::vector<byte>{0, 0, 0}), std::vector<byte>(bytes.end() - 3, bytes.end()));
	EXPECT_EQ((std::vector<byte>{0xFF, 0xFF, 0xFF, 0xFF}),
	          std::vector<byte>(bytes.begin() + 8, bytes.begin() + 12));

	NewFont *cached = loadCache(bytes);
	ASSERT_NE(nullptr, cached);
	// FF FF has to come back as -1 and not as 65535, so the reader must treat these two fields as
	// signed.
	EXPECT_EQ(-1, cached->getFontDesc().fbbx);
	EXPECT_EQ(-1, cached->getFontDesc().fbby);
	expectSameFont(*font, *cached);
	delete cached;
	delete font;
}

TEST_F(FontCacheTest, BuiltInFontsSurviveTheCache) {
	// instance() comes before the font globals are read and destroy() after their last use. The
	// cached copies are separate objects and are deleted one by one.
	Graphics::FontManager::instance();
	for (const NewFont *font : {Graphics::g_consolefont, Graphics::g_sysfont, Graphics::g_sysfont_big}) {
		NewFont *cached = loadCache(cacheBytes(*font));
		ASSERT_NE(nullptr, cached) << font->getFontDesc().name;
		expectSameFont(*font, *cached);
		delete cached;
	}
	Graphics::FontManager::destroy();
}

TEST_F(FontCacheTest, UnwritableFileGivesFalseWithAWarning) {
	NewFont *font = loadBdf(kMonoFont);
	ASSERT_NE(nullptr, font);
	// path() only builds the name. The directory missing/dir does not exist, so the file cannot be
	// opened.
	const std::string file = path("missing/dir/font.fcc");
	// Starting from true, ok can turn false only through the value that cacheFontData returns.
	bool ok = true;
	const std::string out = stderrOf([&] { ok = NewFont::cacheFontData(*font, file.c_str()); });
	EXPECT_FALSE(ok);
	EXPECT_NE(std::string::npos, out.find("WARNING: Couldn't open file '" + file + "' for writing!\n"))
	    << out;
	delete font;
}

TEST_F(FontCacheTest, EveryTruncationIsRejected) {
	NewFont *font = loadBdf(kPropFont);
	ASSERT_NE(nullptr, font);
	const std::vector<byte> bytes = cacheBytes(*font);
	// The lengths run from 0, an empty file, to one byte short of the full 89, so a cut inside the
	// header, the rows or a table is covered, as is one right between them.
	for (size_t len = 0; len < bytes.size(); ++len) {
		NewFont *cached = loadCache(std::vector<byte>(bytes.begin(), bytes.begin() + len));
		EXPECT_EQ(nullptr, cached) << len;
		delete cached;
	}
	// Data after the last table is not the cache's business.
	std::vector<byte> longer = bytes;
	longer.push_back(0x55);
	NewFont *cached = loadCache(longer);
	EXPECT_NE(nullptr, cached);
	delete cached;
	delete font;
}

TEST_F(FontCacheTest, TablesPointingOutsideTheGlyphRowsAreRejected) {
	NewFont *font = loadBdf(kPropFont);
	ASSERT_NE(nullptr, font);
	const std::vector<byte> good = cacheBytes(*font);
	// First entry of each table: 24 + 26 + 1 = 51, 51 + 16 + 1 = 68 and 68 + 4 + 1 = 73. Each + 1
	// steps over a presence byte.
	const size_t offsets = 24 + 26 + 1, widths = offsets + 16 + 1, boxes = widths + 4 + 1;
	// 'D' is entry 3, so its offset and box lie 12 bytes into their tables. Two rows at word 12,
	// or three at word 11, end at 14, past the 13 words stored. In the header, byte 16 holds size,
	// 18 the default (valid from 65 to 68) and 20 the word count; 0x1000 words would need 8192
	// bytes.
	struct Case {
		const char *what;
		size_t at;
		std::vector<byte> value;
	} cases[] = {
	    // 'D' (2 rows at 11 of 13 words) moved to word 12.
	    {"offset past the rows", offsets + 12, {0, 0, 0, 12}},
	    {"huge offset", offsets + 12, {0xFF, 0xFF, 0xFF, 0xF0}},
	    // 'D' made 3 rows high.
	    {"box taller than the rows", boxes + 12 + 1, {3}},
	    {"default below the font", 18, {0, 64}},
	    {"default above the font", 18, {0, 69}},
	    {"no characters", 16, {0, 0}},
	    {"more glyph words than the file holds", 20, {0, 0, 0x10, 0}},
	};
	for (const Case &c : cases) {
		std::vector<byte> bytes = good;
		// The value overwrites bytes in place, so the length stays the same and the refusal cannot
		// come from a short file.
		std::copy(c.value.begin(), c.value.end(), bytes.begin() + c.at);
		NewFont *cached = loadCache(bytes);
		EXPECT_EQ(nullptr, cached) << c.what;
		delete cached;
	}
	// Glyphs that draw nothing may point anywhere: a blank 'D' (0 columns) far out is fine.
	std::vector<byte> bytes = good;
	bytes[boxes + 12] = 0;
	// The offset of 'D' becomes 0x7F00000B, far beyond the 13 words. It is accepted because the
	// line above set the width of 'D' to 0.
	bytes[offsets + 12] = 0x7F;
	NewFont *cached = loadCache(bytes);
	EXPECT_NE(nullptr, cached);
	delete cached;
	delete font;
}
