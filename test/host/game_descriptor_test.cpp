// Game descriptors, game lists and save-slot descriptors, and the meta-engine's defaults.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/gui-options.h"
#include "graphics/surface.h"
#include "host/metaengine.h"
#include "test/support/child_process.h"
#include "test/support/stub_meta_engine.h"

namespace {

// Gathers the keys in a sorted set, so that a test can compare all of them at once: a missing key
// fails, and so does an extra one, whatever order the map iterates in.
std::set<std::string> keysOf(const Common::StringMap &map) {
	std::set<std::string> keys;
	for (Common::StringMap::const_iterator i = map.begin(); i != map.end(); ++i)
		keys.insert(i->_key.c_str());
	return keys;
}

// The uses below wrap Keys{...} in parentheses because the preprocessor would otherwise split the
// macro's arguments at the commas inside the braces.
typedef std::set<std::string> Keys;

TEST(GameDescriptorTest, ConstructorsStoreOnlyTheKnownKeys) {
	EXPECT_EQ((Keys{"gameid", "description"}), keysOf(GameDescriptor()));
	EXPECT_EQ("", GameDescriptor().gameid());

	// Unknown language, unknown platform and no options leave their keys out altogether, rather
	// than storing empty values.
	GameDescriptor plain("game", "A Game", Common::kLangUnknown, Common::kPlatformUnknown, 0);
	EXPECT_EQ((Keys{"gameid", "description"}), keysOf(plain));

	GameDescriptor full("game", "A Game", Common::kLangGerman, Common::kPlatformAmiga,
	                    Common::kGUIOptionNoSubtitles | Common::kGUIOptionNoMusic);
	EXPECT_EQ((Keys{"gameid", "description", "language", "platform", "guioptions"}), keysOf(full));
	EXPECT_EQ("de", full["language"]);
	EXPECT_EQ("amiga", full["platform"]);
	// The options are bits of one number, so the order of the words comes from the conversion to
	// text and not from the order in the expression above.
	EXPECT_EQ("sndNoSubs sndNoMusic", full["guioptions"]);
	EXPECT_EQ(Common::kLangGerman, full.language());
	EXPECT_EQ(Common::kPlatformAmiga, full.platform());
	// A key that is absent reads as the unknown value, so callers need no check of their own.
	EXPECT_EQ(Common::kLangUnknown, plain.language());
	EXPECT_EQ(Common::kPlatformUnknown, plain.platform());

	const PlainGameDescriptor row = {"row", "Row Game"};
	GameDescriptor fromRow(row);
	EXPECT_EQ((Keys{"gameid", "description"}), keysOf(fromRow));
	EXPECT_EQ("Row Game", fromRow.description());

	const PlainGameDescriptorGUIOpts withOpts = {"row", "Row Game", Common::kGUIOptionLaunchNoLoad};
	EXPECT_EQ("launchNoLoad", GameDescriptor(withOpts)["guioptions"]);
	const PlainGameDescriptorGUIOpts noOpts = {"row", "Row Game", 0};
	EXPECT_FALSE(GameDescriptor(noOpts).contains("guioptions"));

	// Keys ignore case, as the map of the configuration does.
	EXPECT_EQ("A Game", plain["DESCRIPTION"]);
}

TEST(GameDescriptorTest, UpdateDescAppendsTheKnownParts) {
	// The parts are joined in the order extra, platform, language: "CD", German and Amiga give
	// "Game (CD/Amiga/German)". A null extra counts as an empty one, and with no part at all the
	// brackets are left out too.
	struct Case {
		const char *extra;
		Common::Language language;
		Common::Platform platform;
		const char *expected;
	} cases[] = {
	    {"", Common::kLangUnknown, Common::kPlatformUnknown, "Game"},
	    {nullptr, Common::kLangUnknown, Common::kPlatformUnknown, "Game"},
	    {"CD", Common::kLangGerman, Common::kPlatformAmiga, "Game (CD/Amiga/German)"},
	    {nullptr, Common::kLangGerman, Common::kPlatformUnknown, "Game (German)"},
	    {"", Common::kLangUnknown, Common::kPlatformDOS, "Game (DOS)"},
	    {"Demo", Common::kLangUnknown, Common::kPlatformUnknown, "Game (Demo)"},
	    {"Demo", Common::kLangFrench, Common::kPlatformUnknown, "Game (Demo/French)"},
	    {nullptr, Common::kLangEnglish, Common::kPlatformMacintosh, "Game (Macintosh/English)"},
	};
	for (const Case &c : cases) {
		// A new descriptor for each case, since updateDesc changes the stored description and a
		// second call would build on the first result.
		GameDescriptor g("game", "Game", c.language, c.platform);
		g.updateDesc(c.extra);
		EXPECT_EQ(c.expected, g.description()) << c.expected;
	}
}

TEST(GameDescriptorTest, AccessorsAndOptions) {
	GameDescriptor g("game", "Game");
	// Until the key is set, the game id stands in for the preferred target.
	EXPECT_EQ("game", g.preferredtarget());
	g["preferredtarget"] = "game-cd";
	EXPECT_EQ("game-cd", g.preferredtarget());

	g.setGUIOptions(Common::kGUIOptionNoSpeech);
	EXPECT_EQ("sndNoSpeech", g["guioptions"]);
	// Zero removes the key instead of storing an empty text, which matches what the constructors
	// do.
	g.setGUIOptions(0);
	EXPECT_FALSE(g.contains("guioptions"));

	// The modifiable form makes the entry; the constant form does not.
	GameDescriptor empty;
	// The default constructor stores an empty id, which would also read as ""; erasing it makes
	// the key truly absent.
	empty.erase("gameid");
	const GameDescriptor &constEmpty = empty;
	// Going through the constant reference picks the constant accessor; a call on empty itself
	// would pick the other one and insert the key.
	EXPECT_EQ("", constEmpty.gameid());
	EXPECT_FALSE(empty.contains("gameid"));
	empty.gameid() = "made";
	EXPECT_EQ("made", constEmpty.gameid());
}

// The null row ends the table, as no count is passed along. The id "first" appears twice to show
// that a list keeps both rows while a look-up stops at the earlier one.
const PlainGameDescriptor g_table[] = {
    {"first", "First Game"},
    {"second", "Second Game"},
    {"first", "First Game Again"},
    {nullptr, nullptr},
};

TEST(GameListTest, TableRowsAndLookUp) {
	GameList list(g_table);
	ASSERT_EQ(3u, list.size());
	EXPECT_EQ("second", list[1].gameid());
	EXPECT_EQ("Second Game", list[1].description());
	EXPECT_EQ((Keys{"gameid", "description"}), keysOf(list[2]));

	// Compares addresses: the look-up returns a pointer into the table, not a copy, and ignores
	// case.
	EXPECT_EQ(&g_table[1], findPlainGameDescriptor("SECOND", g_table));
	EXPECT_EQ(&g_table[0], findPlainGameDescriptor("First", g_table)); // the first row of the id
	EXPECT_EQ(nullptr, findPlainGameDescriptor("third", g_table));
	EXPECT_EQ(nullptr, findPlainGameDescriptor("", g_table));
	// Starts at the closing null row, which makes an empty table.
	EXPECT_TRUE(GameList(g_table + 3).empty());
}

TEST(SaveStateDescriptorTest, ConstructorsFlagsAndFormattedTimes) {
	SaveStateDescriptor def;
	EXPECT_EQ((Keys{"save_slot", "description"}), keysOf(def));
	EXPECT_EQ("-1", def.save_slot());
	EXPECT_EQ("", def.description());
	EXPECT_EQ(nullptr, def.getThumbnail());

	SaveStateDescriptor s(12, "In the cellar");
	EXPECT_EQ("12", s.save_slot());
	EXPECT_EQ("In the cellar", s.description());

	// The arguments go year, month, day, but the text is day first with zeros filled in: 2009, 3,
	// 7 gives "07.03.2009".
	s.setSaveDate(2009, 3, 7);
	s.setSaveTime(9, 5);
	s.setPlayTime(123, 4);
	EXPECT_EQ("07.03.2009", s["save_date"]);
	EXPECT_EQ("09:05", s["save_time"]);
	EXPECT_EQ("123:04", s["play_time"]);
	// The sign does not count towards the two digits, so -5 becomes "-05".
	s.setPlayTime(2000000000, -5); // formatted in a bounded buffer whatever the numbers
	EXPECT_EQ("2000000000:-05", s["play_time"]);

	s.setDeletableFlag(false);
	s.setWriteProtectedFlag(true);
	EXPECT_EQ("false", s["is_deletable"]);
	EXPECT_EQ("true", s["is_write_protected"]);
	EXPECT_FALSE(s.getBool("is_deletable"));
	EXPECT_TRUE(s.getBool("is_write_protected"));
}

TEST(SaveStateDescriptorTest, GetBoolReadsTheWordsAndFailsOnOthers) {
	struct Case {
		const char *value;
		bool expected;
	} cases[] = {{"true", true},   {"YES", true}, {"Yes", true}, {"1", true},
	             {"false", false}, {"No", false}, {"NO", false}, {"0", false}};
	SaveStateDescriptor s(3, "Save");
	for (const Case &c : cases) {
		s["flag"] = c.value;
		EXPECT_EQ(c.expected, s.getBool("flag")) << c.value;
	}
	// A missing key is simply false, unlike a key with an empty value, which is an error below.
	EXPECT_FALSE(s.getBool("missing"));

	// "TRUE " has a trailing space: the whole value must match, as nothing is trimmed.
	for (const char *bad : {"2", "", "TRUE ", "on"}) {
		// A bad value ends the process with status 1, so each one needs a child of its own.
		TestSupport::ChildResult r = TestSupport::runInChild([&] {
			s["flag"] = bad;
			s.getBool("flag");
		});
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(1, r.exitStatus);
		EXPECT_EQ("SaveStateDescriptor: 3 'Save' has unknown value '" + std::string(bad) +
		              "' for boolean 'flag'!\n",
		          r.err);
	}
}

// The tests never delete these surfaces; the descriptors that hold them do the freeing.
Graphics::Surface *newSurface() {
	Graphics::Surface *s = new Graphics::Surface();
	s->create(4, 3, 1);
	return s;
}

TEST(SaveStateDescriptorTest, CopiesShareTheThumbnail) {
	SaveStateDescriptor a(1, "One");
	Graphics::Surface *first = newSurface();
	a.setThumbnail(first);
	a.setThumbnail(first); // the surface it holds already: nothing changes (no double free)
	EXPECT_EQ(first, a.getThumbnail());

	// Covers both ways of copying: construction here and assignment to an existing descriptor
	// below.
	SaveStateDescriptor b = a;
	SaveStateDescriptor c;
	c = a;
	EXPECT_EQ(first, b.getThumbnail());
	EXPECT_EQ(first, c.getThumbnail());
	EXPECT_EQ("One", c.description());

	// Replacing it in one leaves the copies with the old surface, which stays valid.
	Graphics::Surface *second = newSurface();
	a.setThumbnail(second);
	EXPECT_EQ(second, a.getThumbnail());
	EXPECT_EQ(first, b.getThumbnail());
	// Reads through the old surface after its first holder has let it go, which would be a use
	// after free if the copies did not keep it alive.
	EXPECT_EQ(4, b.getThumbnail()->width);

	a.setThumbnail(nullptr);
	EXPECT_EQ(nullptr, a.getThumbnail());
}

TEST(MetaEngineTest, OptionalOperationsDefaultToNothing) {
	// Only the operations every engine must have are overridden.
	TestSupport::StubMetaEngine me("Minimal");
	EXPECT_TRUE(me.listSaves("target").empty());
	EXPECT_EQ(0, me.getMaximumSaveSlot());
	// Has no result to check; the test only needs the call to return.
	me.removeSaveState("target", 1);
	SaveStateDescriptor d = me.querySaveMetaInfos("target", 5);
	EXPECT_EQ((Keys{"save_slot", "description"}), keysOf(d));
	// Slot 5 was asked for, yet the default answer is an empty descriptor with slot -1.
	EXPECT_EQ("-1", d.save_slot());
	EXPECT_EQ("", d.description());
	// Walks the enumeration by number, so a feature added outside these two ends would not be
	// covered.
	for (int f = MetaEngine::kMetaFeatureListSaves; f <= MetaEngine::kMetaFeatureSavePlayTime; ++f)
		EXPECT_FALSE(me.hasFeature((MetaEngine::MetaEngineFeature)f));
}

} // End of anonymous namespace
