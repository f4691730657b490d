// The language, platform and render-mode tables: their rows are part of the interface with the engine
// plug-ins and of the configuration file, so they are pinned here in full, with their parsers.
#include "core/language.h"
#include "core/platform.h"
#include "core/rendermode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes C strings comparable by content, since EXPECT_EQ on two char pointers would compare
// addresses. Null gets its own text because building a std::string from null is undefined, and so
// that a null field differs from an empty one.
std::string str(const char *s) {
	return s ? std::string(s) : std::string("<null>");
}

// Rows are compared by index, so inserting, removing or swapping a language fails here even if
// each row is still correct by itself. The values run from 0 to 20 in row order, and the last
// expected row is the end marker with null strings and -1.
TEST(LanguageTableTest, RowsInOrder) {
	struct Row {
		const char *code, *description;
		int value;
	} expected[] = {
	    {"zh-cn", "Chinese (China)", 0},
	    {"zh", "Chinese (Taiwan)", 1},
	    {"cz", "Czech", 2},
	    {"nl", "Dutch", 3},
	    {"en", "English", 4},
	    {"gb", "English (GB)", 5},
	    {"us", "English (US)", 6},
	    {"fr", "French", 7},
	    {"de", "German", 8},
	    {"gr", "Greek", 9},
	    {"hb", "Hebrew", 10},
	    {"hu", "Hungarian", 11},
	    {"it", "Italian", 12},
	    {"jp", "Japanese", 13},
	    {"kr", "Korean", 14},
	    {"nb", "Norwegian Bokm\xE5l", 15},
	    {"pl", "Polish", 16},
	    {"br", "Portuguese", 17},
	    {"ru", "Russian", 18},
	    {"es", "Spanish", 19},
	    {"se", "Swedish", 20},
	    {nullptr, nullptr, -1},
	};
	for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
		const Common::LanguageDescription &row = Common::g_languages[i];
		EXPECT_EQ(str(expected[i].code), str(row.code)) << i;
		// The Norwegian description holds the single byte E5, not a UTF-8 sequence, so saving the
		// table's text in another encoding would break this comparison.
		EXPECT_EQ(str(expected[i].description), str(row.description)) << i;
		EXPECT_EQ(expected[i].value, (int)row.id) << i;
	}
}

TEST(LanguageTableTest, ParseAndLookUp) {
	struct Case {
		const char *text;
		int value;
	} parse[] = {
	    {"ZH-CN", 0}, {"zh", 1},       {"En", 4}, {"nb", 15},     {"SE", 20},
	    {"", -1},     {"english", -1}, {"e", -1}, {"zh-cn ", -1},
	};
	// Case is ignored but the whole code has to match: "En" gives 4, while the prefix "e", the
	// description "english" and "zh-cn " with its trailing space all give -1.
	for (const Case &c : parse)
		EXPECT_EQ(c.value, (int)Common::parseLanguage(c.text)) << "'" << c.text << "'";

	EXPECT_STREQ("de", Common::getLanguageCode(Common::kLangGerman));
	EXPECT_STREQ("English (US)", Common::getLanguageDescription(Common::kLangEnglishUS));
	// Here the pointer itself has to be null, so an empty string would not pass.
	EXPECT_EQ(nullptr, Common::getLanguageCode(Common::kLangUnknown));
	EXPECT_EQ(nullptr, Common::getLanguageDescription(Common::kLangUnknown));
	// 21 is one past the last language value, so no row carries it and the result is the same as
	// for the unknown language.
	EXPECT_EQ(nullptr, Common::getLanguageCode((Common::Language)21));
	// Every code parses back to its own row.
	for (const Common::LanguageDescription *l = Common::g_languages; l->code; ++l)
		EXPECT_EQ(l->id, Common::parseLanguage(l->code)) << l->code;
}

TEST(PlatformTableTest, RowsInOrder) {
	struct Row {
		const char *code, *code2, *abbrev, *description;
		int value;
	} expected[] = {
	    {"2gs", "2gs", "2gs", "Apple IIgs", 14},
	    {"3do", "3do", "3do", "3DO", 12},
	    {"acorn", "acorn", "acorn", "Acorn", 10},
	    {"amiga", "ami", "amiga", "Amiga", 1},
	    {"atari", "atari-st", "st", "Atari ST", 2},
	    {"c64", "c64", "c64", "Commodore 64", 7},
	    {"pc", "dos", "ibm", "DOS", 0},
	    {"pc98", "pc98", "pc98", "PC-98", 15},
	    {"wii", "wii", "wii", "Nintendo Wii", 16},
	    {"coco3", "coco3", "coco3", "CoCo3", 8},
	    {"fmtowns", "towns", "fm", "FM-TOWNS", 4},
	    {"linux", "linux", "linux", "Linux", 9},
	    {"macintosh", "mac", "mac", "Macintosh", 3},
	    {"pce", "pce", "pce", "PC-Engine", 13},
	    {"nes", "nes", "nes", "NES", 6},
	    {"segacd", "segacd", "sega", "SegaCD", 11},
	    {"windows", "win", "win", "Windows", 5},
	    {"playstation", "psx", "psx", "Sony PlayStation", 17},
	    {"cdi", "cdi", "cdi", "Phillips CD-i", 18},
	    {nullptr, nullptr, nullptr, "Default", -1},
	};
	// Unlike the languages, platform values do not follow row order: row 0 has value 14 and "pc"
	// in row 6 has value 0. A platform value therefore cannot serve as an index into the table.
	// The end row also differs, as its three codes are null but it has the description "Default".
	for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
		const Common::PlatformDescription &row = Common::g_platforms[i];
		EXPECT_EQ(str(expected[i].code), str(row.code)) << i;
		EXPECT_EQ(str(expected[i].code2), str(row.code2)) << i;
		EXPECT_EQ(str(expected[i].abbrev), str(row.abbrev)) << i;
		EXPECT_EQ(str(expected[i].description), str(row.description)) << i;
		EXPECT_EQ(expected[i].value, (int)row.id) << i;
	}
}

// A platform is recognised by any of its three names in any case, so "Atari", "atari-st" and "ST"
// all give 2. The digits "1", "2" and "3" are accepted as well and give Amiga, Atari ST and
// Macintosh. This does not extend to other numbers: "0" and "4" give -1 although platforms with
// those values exist.
TEST(PlatformTableTest, ParseAndLookUp) {
	struct Case {
		const char *text;
		int value;
	} parse[] = {
	    {"ST", 2},  {"atari-st", 2},  {"Atari", 2},     {"2", 2},     {"1", 1},     {"3", 3},
	    {"MAC", 3}, {"Macintosh", 3}, {"Dos", 0},       {"ibm", 0},   {"pc", 0},    {"ami", 1},
	    {"fm", 4},  {"TOWNS", 4},     {"win", 5},       {"psx", 17},  {"sega", 11}, {"", -1},
	    {"4", -1},  {"0", -1},        {"atari st", -1}, {"amig", -1},
	};
	for (const Case &c : parse)
		EXPECT_EQ(c.value, (int)Common::parsePlatform(c.text)) << "'" << c.text << "'";

	EXPECT_STREQ("Default", Common::getPlatformDescription(Common::kPlatformUnknown));
	EXPECT_EQ(nullptr, Common::getPlatformCode(Common::kPlatformUnknown));
	EXPECT_EQ(nullptr, Common::getPlatformAbbrev(Common::kPlatformUnknown));
	// A value found in no row gets the end row's description, so callers receive "Default" here,
	// where the language lookup returns null.
	EXPECT_STREQ("Default", Common::getPlatformDescription((Common::Platform)99));
	EXPECT_STREQ("atari", Common::getPlatformCode(Common::kPlatformAtariST));
	EXPECT_STREQ("st", Common::getPlatformAbbrev(Common::kPlatformAtariST));
	EXPECT_STREQ("FM-TOWNS", Common::getPlatformDescription(Common::kPlatformFMTowns));
	// The walk ends at the first null code, which leaves the "Default" row out. Parsing each code
	// back to its own value also shows that no code is claimed by a different platform.
	for (const Common::PlatformDescription *p = Common::g_platforms; p->code; ++p)
		EXPECT_EQ(p->id, Common::parsePlatform(p->code)) << p->code;
}

TEST(RenderModeTableTest, CodesParseAndLookUp) {
	// Each mode's code (in any case) names it, and the mode gives back its code and description.
	struct Case {
		// The text to parse is kept apart from the expected code because the lookup returns the
		// table's spelling, not the caller's: "HERCGREEN" comes back as "hercGreen".
		const char *text;
		Common::RenderMode mode;
		const char *code;
		const char *description;
	} cases[] = {
	    {"hercGreen", Common::kRenderHercGreen, "hercGreen", "Hercules Green"},
	    {"HERCGREEN", Common::kRenderHercGreen, "hercGreen", "Hercules Green"},
	    {"hercamber", Common::kRenderHercAmber, "hercAmber", "Hercules Amber"},
	    {"cga", Common::kRenderCGA, "cga", "CGA"},
	    {"EGA", Common::kRenderEGA, "ega", "EGA"},
	    {"Amiga", Common::kRenderAmiga, "amiga", "Amiga"},
	    // No mode: the game's own choice, which has no code and no description.
	    {"", Common::kRenderDefault, nullptr, nullptr},
	    {"vga", Common::kRenderDefault, nullptr, nullptr},
	    {"herc", Common::kRenderDefault, nullptr, nullptr},
	    {"cga ", Common::kRenderDefault, nullptr, nullptr},
	};
	for (const Case &c : cases) {
		// The parsed mode feeds both lookups, so each case checks the full round trip from text to
		// mode to code and description. Unmatched text such as "herc" yields the default mode, for
		// which both lookups have to return null.
		const Common::RenderMode mode = Common::parseRenderMode(c.text);
		EXPECT_EQ(c.mode, mode) << "'" << c.text << "'";
		EXPECT_EQ(str(c.code), str(Common::getRenderModeCode(mode))) << "'" << c.text << "'";
		EXPECT_EQ(str(c.description), str(Common::getRenderModeDescription(mode))) << "'" << c.text << "'";
	}
	// 6 is one above the highest mode value in the table, 5 for Amiga.
	EXPECT_EQ(nullptr, Common::getRenderModeCode((Common::RenderMode)6));

	// A menu built by walking the table lists the five modes in this order and stops at the end row.
	std::string menu;
	// Declared outside the loop because the checks after it examine the row on which the walk
	// stopped.
	const Common::RenderModeDescription *row = Common::g_renderModes;
	for (; row->code; ++row)
		menu += std::string(row->description) + "=" + std::to_string((int)row->id) + ";";
	// The order is that of the rows, not of the values, which run 3, 4, 2, 1, 5. Sorting the table
	// by value would change the menu and fail here.
	EXPECT_EQ("Hercules Green=3;Hercules Amber=4;CGA=2;EGA=1;Amiga=5;", menu);
	EXPECT_EQ(nullptr, row->description);
	// The end row carries the default mode, the same value that parsing gives for text it does not
	// recognise.
	EXPECT_EQ(Common::kRenderDefault, row->id);
}

} // namespace
