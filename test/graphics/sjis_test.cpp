// Shift-JIS fonts: glyph lookup of the font file and the FM-Towns ROM, loading and refusing font files
// found through the search set, the factory's choice of source, and drawn pixels (plain, outlined,
// clipped at every edge of a surface) against a model of the glyphs built here.
#include "graphics/sjis.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/archive.h"
#include "graphics/surface.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/test_streams.h"

using Graphics::FontSJIS;
using Graphics::FontSJISBase;
using Graphics::FontSjisTVR;
using Graphics::FontTowns;
using Graphics::Surface;
using TestSupport::stderrOf;

namespace {

typedef std::vector<uint8_t> Bytes;

// An archive of in-memory files under exact names. A file can be marked to hand out a stream whose
// reads fail; the streams it made report their deletion.
class MemoryArchive : public Common::Archive {
public:
	std::map<std::string, Bytes> files;
	std::map<std::string, bool> failing;
	mutable int streamsMade = 0;

	bool hasFile(const Common::String &name) override { return files.count(name.c_str()) != 0; }
	int listMembers(Common::ArchiveMemberList &list) override {
		for (auto &f : files)
			list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(f.first.c_str(), this)));
		return (int)files.size();
	}
	Common::ArchiveMemberPtr getMember(const Common::String &name) override {
		if (!hasFile(name))
			return Common::ArchiveMemberPtr();
		return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(name, this));
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::String &name) const override {
		auto it = files.find(name.c_str());
		if (it == files.end())
			return nullptr;
		auto *s = new TestSupport::ScriptedReadStream(it->second, 4096); // short reads, as from a pipe
		s->failReads(failing.count(name.c_str()) != 0);
		_deleted.push_back(false);
		s->deletedFlag = &_deleted.back();
		++streamsMade;
		return s;
	}
	// True when every stream handed out was deleted again.
	bool allStreamsReleased() const {
		for (bool d : _deleted)
			if (!d)
				return false;
		return true;
	}

private:
	mutable std::deque<bool> _deleted; // stable addresses for the streams' flags
};

// --- Font files built here ---------------------------------------------------------------------------

// A 16x16 glyph as 16 rows of 16 bits, bit 15 leftmost.
typedef std::vector<uint16_t> Glyph16;
// An 8x16 glyph as 16 rows of 8 bits, bit 7 leftmost.
typedef std::vector<uint8_t> Glyph8;

// Every 16x16 glyph of a fixture carries its number in its first row and every 8x16 glyph its number in
// its first byte (+1, so glyph 0 is not blank); a few get drawable shapes.
uint16_t mark16(int n) {
	return (uint16_t)(n + 1);
}
uint8_t mark8(int n) {
	return (uint8_t)(n + 1);
}

const Glyph16 kKanjiShape = {0x8001, 0x4002, 0xFFFF, 0x0180, 0x8000, 0x0001, 0x00FF, 0xFF00,
                             0x1008, 0x0000, 0x0000, 0x7E7E, 0x8181, 0x0000, 0x5555, 0xAAAA};
const Glyph8 kLetterShape = {0x81, 0x42, 0x24, 0x18, 0xFF, 0x00, 0x80, 0x01,
                             0x10, 0x00, 0xAA, 0x55, 0x00, 0xF0, 0x0F, 0x81};

Glyph16 numbered16(int n) {
	Glyph16 g(16, 0);
	g[0] = mark16(n);
	return g;
}

void put16(Bytes &b, size_t at, const Glyph16 &g) {
	for (int r = 0; r < 16; ++r) {
		b[at + 2 * r] = (uint8_t)(g[r] >> 8);
		b[at + 2 * r + 1] = (uint8_t)g[r];
	}
}

void put8(Bytes &b, size_t at, const Glyph8 &g) {
	for (int r = 0; r < 16; ++r)
		b[at + r] = g[r];
}

Bytes fontFile(uint16_t n16, uint16_t n8, uint32_t version = 2, const char *magic = "TAVRSJIS") {
	Bytes b(16 + 32 * (size_t)n16 + 16 * (size_t)n8, 0);
	memcpy(b.data(), magic, 8);
	b[8] = (uint8_t)(version >> 24);
	b[9] = (uint8_t)(version >> 16);
	b[10] = (uint8_t)(version >> 8);
	b[11] = (uint8_t)version;
	b[12] = (uint8_t)(n16 >> 8);
	b[13] = (uint8_t)n16;
	b[14] = (uint8_t)(n8 >> 8);
	b[15] = (uint8_t)n8;
	for (int i = 0; i < n16; ++i)
		put16(b, 16 + 32 * (size_t)i, numbered16(i));
	for (int i = 0; i < n8; ++i)
		b[16 + 32 * (size_t)n16 + 16 * (size_t)i] = mark8(i);
	return b;
}

// 64 double-byte glyphs (lead 0x81, trail 0x40-0x80), every single-byte glyph; 0x8140 and 'A' drawable.
Bytes drawableFontFile() {
	Bytes b = fontFile(64, 0xBF);
	put16(b, 16, kKanjiShape);
	put8(b, 16 + 32 * 64 + 16 * 0x41, kLetterShape);
	return b;
}

// A ROM image whose glyphs carry their numbers like the font file's; the gap between the tables and
// whatever follows them hold 0xEE, so reading from a wrong place shows.
Bytes romImage(size_t size = FontTowns::kRomSize) {
	Bytes b(size, 0xEE);
	for (int i = 0; i < FontTowns::kFont16x16Chars && 32 * (size_t)(i + 1) <= size; ++i)
		put16(b, 32 * (size_t)i, numbered16(i));
	for (int i = 0; i < 256 && FontTowns::kFont8x16Offset + 16 * (size_t)(i + 1) <= size; ++i) {
		Glyph8 g(16, 0);
		g[0] = (uint8_t)(0xFF - i);
		put8(b, FontTowns::kFont8x16Offset + 16 * (size_t)i, g);
	}
	return b;
}

uint16_t number16(const uint8_t *glyph) {
	return (uint16_t)(glyph[0] << 8 | glyph[1]) - 1;
}

// Character code from lead and trail byte.
uint16_t sj(int lead, int trail) {
	return (uint16_t)(trail << 8 | lead);
}

// The glyph number a double-byte code gives, -1 for none.
struct GlyphCase {
	int lead, trail;
	int glyph;
};

template <size_t N> void expectGlyphs(const Graphics::FontSJISBase &font, const GlyphCase (&cases)[N]) {
	for (const GlyphCase &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.lead << " " << c.trail);
		const uint8_t *g = font.getCharData(sj(c.lead, c.trail));
		if (c.glyph < 0) {
			EXPECT_EQ(nullptr, g);
			continue;
		}
		ASSERT_NE(nullptr, g);
		EXPECT_EQ(c.glyph, number16(g));
	}
}

// --- The fixture: font files in the search set -------------------------------------------------------

class SjisFontTest : public ::testing::Test {
protected:
	MemoryArchive *_archive = nullptr;

	void SetUp() override {
		_archive = new MemoryArchive();
		Common::SearchManager::instance().add("sjis-fonts", _archive, 100, true);
	}
	void TearDown() override { Common::SearchManager::instance().remove("sjis-fonts"); }

	std::unique_ptr<FontSjisTVR> loadFile(const Bytes &b) {
		_archive->files["SJIS.FNT"] = b;
		std::unique_ptr<FontSjisTVR> font(new FontSjisTVR());
		EXPECT_TRUE(font->loadData());
		return font;
	}
	std::unique_ptr<FontTowns> loadRom(const Bytes &b) {
		_archive->files["FMT_FNT.ROM"] = b;
		std::unique_ptr<FontTowns> font(new FontTowns());
		EXPECT_TRUE(font->loadData());
		return font;
	}
};

TEST_F(SjisFontTest, FontFileLooksUpDoubleByteGlyphsInGroupsOf188) {
	auto font = loadFile(fontFile(47 * 188, 0));
	const GlyphCase cases[] = {
	    {0x81, 0x40, 0},   {0x81, 0x7E, 62},       {0x81, 0x80, 63},   {0x81, 0xFC, 187},
	    {0x82, 0x40, 188}, {0x9F, 0x40, 30 * 188}, {0xE0, 0x40, 5828}, {0xEF, 0xFC, 46 * 188 + 187},
	    {0x81, 0x7F, -1},  {0x81, 0x3F, -1},       {0x81, 0xFD, -1},   {0x80, 0x40, -1},
	    {0xA0, 0x40, -1},  {0xDF, 0x40, -1},       {0xF0, 0x40, -1},   {0x80, 0x00, -1},
	};
	expectGlyphs(*font, cases);

	// Positions past the file's glyphs have none.
	auto small = loadFile(fontFile(63, 0));
	EXPECT_NE(nullptr, small->getCharData(sj(0x81, 0x7E)));
	EXPECT_EQ(nullptr, small->getCharData(sj(0x81, 0x80)));
}

TEST_F(SjisFontTest, FontFileSingleByteGlyphsSkipTheGapBeforeKatakana) {
	auto font = loadFile(fontFile(0, 0xBF));
	struct Case {
		uint16_t ch;
		int glyph;
	} cases[] = {
	    {0x00, 0},  {0x41, 0x41}, {0x7F, 0x7F}, {0xA1, 0x80}, {0xDF, 0xBE},
	    {0x80, -1}, {0xA0, -1},   {0xE0, -1},   {0x4141, -1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ch);
		const uint8_t *g = font->getCharData8x16(c.ch);
		if (c.glyph < 0) {
			EXPECT_EQ(nullptr, g);
			continue;
		}
		ASSERT_NE(nullptr, g);
		EXPECT_EQ(mark8(c.glyph), g[0]);
	}
	auto fewer = loadFile(fontFile(0, 0x80));
	EXPECT_NE(nullptr, fewer->getCharData8x16(0x7F));
	EXPECT_EQ(nullptr, fewer->getCharData8x16(0xA1));
}

TEST_F(SjisFontTest, RomLooksUpKanaKanjiAndExtendedKanjiByChunks) {
	std::unique_ptr<FontTowns> font = loadRom(romImage());
	const GlyphCase cases[] = {
	    {0x81, 0x40, 33},                     // kana, group 0x3F
	    {0x81, 0x81, 289},                    // group 0x7F, row correction -1
	    {0x81, 0x7F, 576},                    // 0x7F moves to group 0x5F
	    {0x81, 0xBE, 576},                    // 0xBE moves to group 0xBF
	    {0x81, 0xDE, 320},                    // 0xDE moves to group 0xDF
	    {0x82, 0x40, 97},                     // next lead byte: two chunks on
	    {0x88, 0x9F, 1025},                   // kanji, group 0x9F, row correction +1
	    {0x90, 0x40, 1505},                   // kanji before the correction
	    {0x90, 0x9F, 2561},                   // lead 0x90 from group 0x9F on is corrected
	    {0x91, 0x40, 2593},                   // corrected kanji
	    {0xE0, 0x40, 4577},                   // extended kanji
	    {0xEA, 0xFC, 6302}, {0xFF, 0x40, -1}, // past the ROM
	    {0x80, 0x00, -1},                     // before it
	    {0x81, 0x00, 1},                      // no group: chunk 0, the trail byte counts from -1
	};
	expectGlyphs(*font, cases);

	// No code reaches outside the table.
	int found = 0;
	for (int ch = 0; ch < 0x10000; ++ch) {
		const uint8_t *g = font->getCharData((uint16_t)ch);
		if (!g)
			continue;
		++found;
		ASSERT_LT(number16(g), FontTowns::kFont16x16Chars) << ch;
	}
	EXPECT_GT(found, 7000);

	// The 8x16 table is read from its own offset, by code.
	EXPECT_EQ(0xFF, font->getCharData8x16(0x00)[0]);
	EXPECT_EQ(0xFF - 0x41, font->getCharData8x16(0x41)[0]);
	EXPECT_EQ(0x00, font->getCharData8x16(0xFF)[0]);
	EXPECT_EQ(nullptr, font->getCharData8x16(0x100));
}

TEST_F(SjisFontTest, SizesFollowTheOutline) {
	auto font = loadFile(fontFile(1, 1));
	struct Case {
		uint16_t ch;
		int width, outlined;
	} cases[] = {{0x41, 8, 10},  {0xA1, 8, 10},  {0xDF, 8, 10},
	             {0x80, 16, 18}, {0xA0, 16, 18}, {sj(0x81, 0x41), 16, 18}};
	for (const Case &c : cases) {
		font->enableOutline(false);
		EXPECT_EQ(c.width, font->getCharWidth(c.ch)) << c.ch;
		font->enableOutline(true);
		EXPECT_EQ(c.outlined, font->getCharWidth(c.ch)) << c.ch;
	}
	font->enableOutline(false);
	EXPECT_EQ(16, font->getFontHeight());
	EXPECT_EQ(16, font->getMaxFontWidth());
	font->enableOutline(true);
	EXPECT_EQ(18, font->getFontHeight());
	EXPECT_EQ(18, font->getMaxFontWidth());
}

// --- Loading and refusing ----------------------------------------------------------------------------

TEST_F(SjisFontTest, BadFontFilesAreRefused) {
	Bytes good = fontFile(3, 2);
	Bytes wrongMagic = good, wrongTag = good, version1 = fontFile(3, 2, 1), version3 = fontFile(3, 2, 3);
	wrongMagic[0] = 'X';
	wrongTag[7] = 'X';
	Bytes shortGlyphs(good.begin(), good.end() - 1);
	Bytes shortHeader(good.begin(), good.begin() + 15);
	Bytes onlyMagic(good.begin(), good.begin() + 4);
	Bytes tagsWithoutVersion(good.begin(), good.begin() + 10);
	Bytes notAFont = {'X', 'Y'};
	Bytes countsTooLarge = good;
	countsTooLarge[12] = 0xFF; // 65283 double-byte glyphs claimed

	struct Case {
		const char *what;
		const Bytes *file; // null: no file
		bool warns;
	} cases[] = {
	    {"missing", nullptr, false},
	    {"wrong magic", &wrongMagic, false},
	    {"wrong second tag", &wrongTag, false},
	    {"version 1", &version1, false},
	    {"version 3", &version3, false},
	    {"too short for the second tag", &onlyMagic, false},
	    {"too short for the version", &tagsWithoutVersion, false},
	    {"two bytes of something else", &notAFont, false},
	    {"glyphs cut short", &shortGlyphs, true},
	    {"header cut short", &shortHeader, true},
	    {"counts past the end", &countsTooLarge, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_archive->files.clear();
		if (c.file)
			_archive->files["SJIS.FNT"] = *c.file;
		FontSjisTVR font;
		bool loaded = true;
		std::string err = stderrOf([&] { loaded = font.loadData(); });
		EXPECT_FALSE(loaded);
		if (c.warns)
			EXPECT_NE(std::string::npos, err.find("WARNING: FontSjisTVR::loadData: 'SJIS.FNT'")) << err;
		else
			EXPECT_EQ("", err);
		EXPECT_EQ(nullptr, font.getCharData(sj(0x81, 0x40)));
		EXPECT_EQ(nullptr, font.getCharData8x16(0x00));
	}
	EXPECT_TRUE(_archive->allStreamsReleased());

	// A font that loaded and then fails to reload keeps no glyphs of the old file.
	_archive->files["SJIS.FNT"] = good;
	FontSjisTVR font;
	ASSERT_TRUE(font.loadData());
	EXPECT_NE(nullptr, font.getCharData(sj(0x81, 0x40)));
	_archive->files["SJIS.FNT"] = shortGlyphs;
	stderrOf([&] { EXPECT_FALSE(font.loadData()); });
	EXPECT_EQ(nullptr, font.getCharData(sj(0x81, 0x40)));
}

TEST_F(SjisFontTest, RomShorterThanItsTablesOrUnreadableIsRefused) {
	struct Case {
		const char *what;
		size_t size;
		bool failingReads;
		bool loads;
		bool warns;
	} cases[] = {
	    {"exact", FontTowns::kRomSize, false, true, false},
	    {"longer", FontTowns::kRomSize + 100, false, true, false},
	    {"one byte short", FontTowns::kRomSize - 1, false, false, true},
	    {"only the big table", FontTowns::kFont16x16Size, false, false, true},
	    {"empty", 0, false, false, true},
	    {"read errors", FontTowns::kRomSize, true, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_archive->files["FMT_FNT.ROM"] = romImage(c.size);
		_archive->failing.clear();
		if (c.failingReads)
			_archive->failing["FMT_FNT.ROM"] = true;
		std::unique_ptr<FontTowns> font(new FontTowns());
		bool loaded = !c.loads;
		std::string err = stderrOf([&] { loaded = font->loadData(); });
		EXPECT_EQ(c.loads, loaded);
		EXPECT_EQ(c.warns, err.find("WARNING: FontTowns::loadData: 'FMT_FNT.ROM'") != std::string::npos)
		    << err;
	}
	_archive->files.clear();
	EXPECT_FALSE(std::unique_ptr<FontTowns>(new FontTowns())->loadData());
	EXPECT_TRUE(_archive->allStreamsReleased());
}

// The number of the glyph a font draws for the character: the first row of the fixtures' glyphs.
int drawnMark(FontSJIS &font, uint16_t ch) {
	Surface s;
	s.create(16, 16, 1);
	font.drawChar(s, ch, 0, 0, 1, 2);
	int value = 0;
	for (int x = 0; x < 16; ++x)
		value = value << 1 | (((uint8_t *)s.pixels)[x] == 1);
	s.free();
	return value;
}

TEST_F(SjisFontTest, CreateFontTriesTheRomOnlyOnFMTowns) {
	const Bytes file = fontFile(64, 1);
	const Bytes rom = romImage();
	// Character 0x8140 is glyph 0 of the file and glyph 33 of the ROM.
	const int fromFile = mark16(0), fromRom = mark16(33);
	Bytes shortRom(rom.begin(), rom.end() - 16);

	struct Case {
		const char *what;
		Common::Platform platform;
		const Bytes *rom, *file;
		int drawn; // 0: no font
	} cases[] = {
	    {"Towns with both", Common::kPlatformFMTowns, &rom, &file, fromRom},
	    {"Towns, ROM only", Common::kPlatformFMTowns, &rom, nullptr, fromRom},
	    {"Towns, file only", Common::kPlatformFMTowns, nullptr, &file, fromFile},
	    {"Towns, short ROM", Common::kPlatformFMTowns, &shortRom, &file, fromFile},
	    {"Towns, neither", Common::kPlatformFMTowns, nullptr, nullptr, 0},
	    {"DOS with both", Common::kPlatformDOS, &rom, &file, fromFile},
	    {"PC-98, ROM only", Common::kPlatformPC98, &rom, nullptr, 0},
	    {"unknown, file only", Common::kPlatformUnknown, nullptr, &file, fromFile},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_archive->files.clear();
		if (c.rom)
			_archive->files["FMT_FNT.ROM"] = *c.rom;
		if (c.file)
			_archive->files["SJIS.FNT"] = *c.file;
		FontSJIS *font = nullptr;
		stderrOf([&] { font = FontSJIS::createFont(c.platform); });
		if (!c.drawn) {
			EXPECT_EQ(nullptr, font);
			continue;
		}
		ASSERT_NE(nullptr, font);
		EXPECT_EQ(c.drawn, drawnMark(*font, sj(0x81, 0x40)));
		delete font;
	}

	// Other platforms never open the ROM.
	_archive->files.clear();
	_archive->files["FMT_FNT.ROM"] = rom;
	_archive->files["SJIS.FNT"] = file;
	const int before = _archive->streamsMade;
	delete FontSJIS::createFont(Common::kPlatformDOS);
	EXPECT_EQ(before + 1, _archive->streamsMade);
	EXPECT_TRUE(_archive->allStreamsReleased());
}

// --- Drawing -----------------------------------------------------------------------------------------

// What a character looks like: the box of w x h pixels, each -1 (untouched), the colour or the outline
// colour, worked out from the glyph rows (bit 0 of row[y] >> (glyphWidth - 1 - x) is pixel x).
struct Model {
	int w, h;
	std::vector<int64_t> px;
	int64_t at(int x, int y) const { return px[y * w + x]; }
};

Model model(const std::vector<uint32_t> &rows, int glyphWidth, bool outline, uint32_t color,
            uint32_t ocolor) {
	auto bit = [&](int x, int y) {
		return x >= 0 && y >= 0 && x < glyphWidth && y < 16 && ((rows[y] >> (glyphWidth - 1 - x)) & 1);
	};
	const int o = outline ? 1 : 0;
	Model m{glyphWidth + 2 * o, 16 + 2 * o, {}};
	m.px.assign(m.w * m.h, -1);
	for (int y = 0; y < m.h; ++y)
		for (int x = 0; x < m.w; ++x) {
			if (bit(x - o, y - o))
				m.px[y * m.w + x] = color;
			else if (outline)
				for (int dy = -1; dy <= 1; ++dy)
					for (int dx = -1; dx <= 1; ++dx)
						if (bit(x - 1 + dx, y - 1 + dy))
							m.px[y * m.w + x] = ocolor;
		}
	return m;
}

std::vector<uint32_t> rowsOf(const Glyph16 &g) {
	return std::vector<uint32_t>(g.begin(), g.end());
}
std::vector<uint32_t> rowsOf(const Glyph8 &g) {
	return std::vector<uint32_t>(g.begin(), g.end());
}

// A surface of w x h pixels lying in a larger buffer with a guard band of a few pixels around it (also
// to the right of every row, through the pitch), everything filled with a background value.
class GuardedSurface {
public:
	static const int kGuard = 5;
	GuardedSurface(int w, int h, int bpp, uint32_t background) : _w(w), _h(h), _bpp(bpp), _bg(background) {
		_pitch = (w + 2 * kGuard) * bpp;
		_buf.assign((size_t)_pitch * (h + 2 * kGuard), 0);
		for (int y = -kGuard; y < h + kGuard; ++y)
			for (int x = -kGuard; x < w + kGuard; ++x)
				set(x, y, background);
		surface.width = (uint16_t)w;
		surface.height = (uint16_t)h;
		surface.pitch = (uint16_t)_pitch;
		surface.bytesPerPixel = (uint8_t)bpp;
		surface.pixels = &_buf[(size_t)kGuard * _pitch + kGuard * bpp];
	}
	// Pixel at (x, y) relative to the surface, guard band included.
	uint32_t get(int x, int y) const {
		const uint8_t *p = &_buf[(size_t)(y + kGuard) * _pitch + (x + kGuard) * _bpp];
		return _bpp == 1 ? p[0] : *(const uint16_t *)p;
	}
	void set(int x, int y, uint32_t v) {
		uint8_t *p = &_buf[(size_t)(y + kGuard) * _pitch + (x + kGuard) * _bpp];
		if (_bpp == 1)
			p[0] = (uint8_t)v;
		else
			*(uint16_t *)p = (uint16_t)v;
	}
	// Checks every pixel, guard band included, against the model placed at (x, y) and clipped to the
	// surface.
	void expectModelAt(const Model &m, int64_t x, int64_t y) const {
		int wrong = 0;
		for (int py = -kGuard; py < _h + kGuard; ++py)
			for (int px = -kGuard; px < _w + kGuard; ++px) {
				int64_t want = _bg;
				const bool onSurface = px >= 0 && py >= 0 && px < _w && py < _h;
				const int64_t bx = px - x, by = py - y;
				if (onSurface && bx >= 0 && by >= 0 && bx < m.w && by < m.h && m.at((int)bx, (int)by) >= 0)
					want = m.at((int)bx, (int)by);
				if (get(px, py) != want && ++wrong <= 5)
					ADD_FAILURE() << "pixel " << px << "," << py << " is " << get(px, py) << ", expected "
					              << want;
			}
		EXPECT_EQ(0, wrong);
	}
	void *at(int x, int y) { return &_buf[(size_t)(y + kGuard) * _pitch + (x + kGuard) * _bpp]; }
	int pitch() const { return _pitch; }

	Surface surface;

private:
	int _w, _h, _bpp;
	uint32_t _bg;
	int _pitch;
	std::vector<uint8_t> _buf;
};

struct DrawCase {
	const char *what;
	uint16_t ch;
	int glyphWidth;
	bool outline;
	int bpp;
	uint32_t color, ocolor;
};

const DrawCase kDrawCases[] = {
    {"letter, 8-bit", 0x41, 8, false, 1, 0x0C, 0x0D},
    {"letter, 16-bit", 0x41, 8, false, 2, 0xF81F, 0x07E0},
    {"letter outlined, 8-bit", 0x41, 8, true, 1, 0x0C, 0x0D},
    {"letter outlined, 16-bit", 0x41, 8, true, 2, 0xF81F, 0x07E0},
    {"kanji, 8-bit", 0x4081, 16, false, 1, 0xFE, 0x01},
    {"kanji outlined, 8-bit", 0x4081, 16, true, 1, 0xFE, 0x01},
    {"kanji outlined, 16-bit, colours above 16 bits", 0x4081, 16, true, 2, 0xABCD1234, 0x5678FEDC},
    {"kanji outlined, colours 0 and 1", 0x4081, 16, true, 2, 0, 1},
};

Model modelOf(const DrawCase &c) {
	const uint32_t mask = c.bpp == 1 ? 0xFF : 0xFFFF;
	return model(c.glyphWidth == 8 ? rowsOf(kLetterShape) : rowsOf(kKanjiShape), c.glyphWidth, c.outline,
	             c.color & mask, c.ocolor & mask);
}

TEST_F(SjisFontTest, DrawsSetPixelsOnlyWithTheOutlineAroundThem) {
	auto font = loadFile(drawableFontFile());
	for (const DrawCase &c : kDrawCases) {
		SCOPED_TRACE(c.what);
		font->enableOutline(c.outline);
		const Model m = modelOf(c);
		ASSERT_EQ(font->getCharWidth(c.ch), m.w);
		ASSERT_EQ(font->getFontHeight(), m.h);

		// Straight into a buffer, with the raw pointer, pitch and depth.
		GuardedSurface raw(m.w + 3, m.h + 2, c.bpp, 0x77);
		font->drawChar(raw.at(2, 1), c.ch, raw.pitch(), c.bpp, c.color, c.ocolor);
		raw.expectModelAt(m, 2, 1);

		// Onto a surface at a position inside it.
		GuardedSurface s(m.w + 3, m.h + 2, c.bpp, 0x77);
		font->drawChar(s.surface, c.ch, 1, 2, c.color, c.ocolor);
		s.expectModelAt(m, 1, 2);
	}
}

TEST_F(SjisFontTest, RomGlyphsDrawTheSameWay) {
	Bytes rom = romImage();
	put16(rom, 33 * 32, kKanjiShape);                                // 0x8140
	put8(rom, FontTowns::kFont8x16Offset + 0xA1 * 16, kLetterShape); // half-width katakana
	auto font = loadRom(rom);
	font->enableOutline(true);
	GuardedSurface s(20, 20, 2, 0);
	font->drawChar(s.surface, 0x4081, 0, 0, 0x1234, 0x4321);
	s.expectModelAt(model(rowsOf(kKanjiShape), 16, true, 0x1234, 0x4321), 0, 0);

	font->enableOutline(false);
	GuardedSurface k(10, 16, 1, 0);
	font->drawChar(k.surface, 0xA1, 1, 0, 9, 8);
	k.expectModelAt(model(rowsOf(kLetterShape), 8, false, 9, 8), 1, 0);
}

TEST_F(SjisFontTest, DrawingClipsToTheSurfaceWhereverTheCharacterLies) {
	auto font = loadFile(drawableFontFile());
	const int W = 12, H = 10; // smaller than a character box
	const int64_t positions[][2] = {
	    {0, 0},         {-3, 0},   {0, -5},      {-7, -15},        {W - 4, 2},   {3, H - 3},
	    {W - 1, H - 1}, {-17, 0},  {0, -17},     {-18, -18},       {W, 0},       {0, H},
	    {-100, 5},      {5, 1000}, {INT_MIN, 0}, {INT_MAX - 3, 0}, {0, INT_MIN}, {2, INT_MAX},
	};
	for (const DrawCase &c : kDrawCases) {
		SCOPED_TRACE(c.what);
		font->enableOutline(c.outline);
		const Model m = modelOf(c);
		for (auto &p : positions) {
			SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
			GuardedSurface s(W, H, c.bpp, 0x55);
			font->drawChar(s.surface, c.ch, (int)p[0], (int)p[1], c.color, c.ocolor);
			s.expectModelAt(m, p[0], p[1]);
		}
	}

	// An empty surface takes nothing.
	Surface empty;
	font->drawChar(empty, 0x41, 0, 0, 1, 2);
}

TEST_F(SjisFontTest, CharactersWithoutGlyphsWarnAndDrawNothing) {
	auto font = loadFile(drawableFontFile());
	struct Case {
		uint16_t ch;
		const char *bytes;
	} cases[] = {
	    {0x0080, "80 00"}, {sj(0x81, 0x7F), "81 7F"}, {sj(0x82, 0x40), "82 40"}, {sj(0xE0, 0x41), "E0 41"}};
	for (const Case &c : cases) {
		for (bool outline : {false, true}) {
			font->enableOutline(outline);
			GuardedSurface s(20, 20, 1, 0x33);
			std::string err = stderrOf([&] { font->drawChar(s.surface, c.ch, 1, 1, 1, 2); });
			EXPECT_EQ(std::string("WARNING: FontSJISBase::drawChar: Font does not offer data for ") +
			              c.bytes + "!\n",
			          err);
			s.expectModelAt(Model{1, 1, {-1}}, 0, 0);

			// Also at the edge, where the box is clipped.
			err = stderrOf([&] { font->drawChar(s.surface, c.ch, -4, 15, 1, 2); });
			EXPECT_EQ(1u, std::count(err.begin(), err.end(), '\n')) << err;
			s.expectModelAt(Model{1, 1, {-1}}, 0, 0);
		}
	}

	// The ROM font has none for 0x0080 either.
	auto rom = loadRom(romImage());
	EXPECT_EQ(nullptr, rom->getCharData(0x0080));
	GuardedSurface s(20, 20, 1, 0x33);
	std::string err = stderrOf([&] { rom->drawChar(s.surface, 0x0080, 0, 0, 1, 2); });
	EXPECT_NE(std::string::npos, err.find("Font does not offer data for 80 00")) << err;
	s.expectModelAt(Model{1, 1, {-1}}, 0, 0);
}

TEST_F(SjisFontTest, OtherPixelSizesAreFatal) {
	auto font = loadFile(drawableFontFile());
	uint8_t buffer[16 * 16 * 4];
	for (int bpp : {3, 4}) {
		TestSupport::ChildResult r =
		    TestSupport::runInChild([&] { font->drawChar(buffer, 0x41, 16 * bpp, bpp, 1, 2); });
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(1, r.exitStatus);
		EXPECT_NE(std::string::npos,
		          r.err.find("FontSJISBase::drawChar: unsupported bpp: " + std::to_string(bpp)))
		    << r.err;
	}
	Surface deep;
	deep.create(20, 20, 4);
	TestSupport::ChildResult r = TestSupport::runInChild([&] { font->drawChar(deep, 0x41, -2, -2, 1, 2); });
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("unsupported bpp: 4")) << r.err;
	deep.free();
}

TEST(FontSJISBase, OutlineIsTheGlyphGrownByOnePixel) {
	// One pixel at each corner of a 16x16 glyph, and one in the middle of the last bit of a byte.
	uint8_t glyph[32] = {};
	glyph[0] = 0x80;          // (0, 0)
	glyph[1] = 0x01;          // (15, 0)
	glyph[8 * 2] = 0x01;      // (7, 8)
	glyph[15 * 2 + 1] = 0x01; // (15, 15)
	uint8_t outline[324];
	memset(outline, 0, sizeof(outline));
	FontSJISBase::createOutline(outline, glyph, 16, 16);

	std::vector<uint32_t> rows(16);
	for (int y = 0; y < 16; ++y)
		rows[y] = glyph[2 * y] << 8 | glyph[2 * y + 1];
	const Model m = model(rows, 16, true, 1, 1);
	for (int y = 0; y < 18; ++y)
		for (int x = 0; x < 18; ++x)
			EXPECT_EQ(m.at(x, y) >= 0, ((outline[y * 3 + x / 8] << (x % 8)) & 0x80) != 0) << x << "," << y;
	// Nothing beyond the 18 rows of 3 bytes, nor in the 6 unused bits of each row.
	for (int i = 18 * 3; i < 324; ++i)
		EXPECT_EQ(0, outline[i]) << i;
	for (int y = 0; y < 18; ++y)
		EXPECT_EQ(0, outline[y * 3 + 2] & 0x3F) << y;
}

} // End of anonymous namespace
