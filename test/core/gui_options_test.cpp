/*
 * Checks the translation between option bits and their words in both directions, and the test for
 * a single option. Words are searched for as plain substrings, and bits without a word are
 * ignored.
 */
#include "core/gui-options.h"

#include <gtest/gtest.h>

namespace {

TEST(GameGUIOptionsTest, WordsAndBits) {
	struct Case {
		uint32 bits;
		const char *words;
	} cases[] = {
	    {0, ""},
	    {0x01, "sndNoSubs"},
	    {0x21, "sndNoSubs launchNoLoad"},
	    {0x3F, "sndNoSubs sndNoMusic sndNoSpeech sndNoSFX sndNoMIDI launchNoLoad"},
	    {0x14, "sndNoSpeech sndNoMIDI"},
	    {0x40, ""}, // no option has that bit
	};
	for (const Case &c : cases) {
		EXPECT_STREQ(c.words, Common::getGameGUIOptionsDescription(c.bits).c_str()) << c.bits;
		// The mask removes bits without a word: 0x40 is described as "", which parses back to 0.
		EXPECT_EQ(c.bits & 0x3F, Common::parseGameGUIOptions(c.words)) << c.words;
	}
}

TEST(GameGUIOptionsTest, ParseIsASubstringTestThatMindsCase) {
	struct Case {
		// Separators are not needed: "sndNoSFXsndNoMIDI" yields 0x08 | 0x10 = 0x18.
		const char *text;
		uint32 bits;
	} cases[] = {
	    {"", 0},           {"xxsndNoMusicyy", 0x02},         {"sndNoSFXsndNoMIDI", 0x18},
	    {"sndnomusic", 0}, {"launchNoLoad sndNoSubs", 0x21},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.bits, Common::parseGameGUIOptions(c.text)) << c.text;
}

TEST(GameGUIOptionsTest, CheckLooksAtTheFirstOptionOfTheBits) {
	EXPECT_TRUE(Common::checkGameGUIOption(Common::kGUIOptionLaunchNoLoad, "sndNoSubs launchNoLoad"));
	EXPECT_FALSE(Common::checkGameGUIOption(Common::kGUIOptionNoMusic, "sndNoSubs launchNoLoad"));
	// Of 0x21 only the lowest option in table order counts: sndNoSubs.
	EXPECT_TRUE(Common::checkGameGUIOption(0x21, "sndNoSubs"));
	// The text does contain the word for 0x20, but only sndNoSubs is looked for.
	EXPECT_FALSE(Common::checkGameGUIOption(0x21, "launchNoLoad"));
	EXPECT_FALSE(Common::checkGameGUIOption(0, "sndNoSubs"));
	EXPECT_FALSE(Common::checkGameGUIOption(0x40, "sndNoSubs"));
}

} // namespace
