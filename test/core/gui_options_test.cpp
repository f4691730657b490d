#include "core/gui-options.h"

#include "files/config-manager.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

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
		EXPECT_EQ(c.bits & 0x3F, Common::parseGameGUIOptions(c.words)) << c.words;
	}
}

TEST(GameGUIOptionsTest, ParseIsASubstringTestThatMindsCase) {
	struct Case {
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
	EXPECT_FALSE(Common::checkGameGUIOption(0x21, "launchNoLoad"));
	EXPECT_FALSE(Common::checkGameGUIOption(0, "sndNoSubs"));
	EXPECT_FALSE(Common::checkGameGUIOption(0x40, "sndNoSubs"));
}

class UpdateGameGUIOptionsTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The test system's configuration file lies in a fresh directory of its own.
		ASSERT_FALSE(_system.configPath().empty());
		_system.install();
		Common::ConfigManager::destroy();
	}
	void TearDown() override { Common::ConfigManager::destroy(); }
	std::string fileContents() const {
		std::ifstream in(_system.configPath());
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	TestSystem _system;
};

TEST_F(UpdateGameGUIOptionsTest, WritesOnlyWhenTheStoredWordsDiffer) {
	Common::ConfigManager &config = Common::ConfigManager::instance();
	config.loadDefaultConfigFile(); // no file yet: empty configuration, written at once
	config.addGameDomain("monkey");
	config.setActiveDomain("monkey");

	// No key and no bits: nothing is stored, nothing written.
	remove(_system.configPath().c_str());
	Common::updateGameGUIOptions(0);
	EXPECT_FALSE(config.hasKey("guioptions"));
	EXPECT_EQ("", fileContents());

	Common::updateGameGUIOptions(0x21);
	EXPECT_STREQ("sndNoSubs launchNoLoad", config.get("guioptions", "monkey").c_str());
	EXPECT_EQ("[monkey]\nguioptions=sndNoSubs launchNoLoad\n\n", fileContents());

	// The same bits in another spelling of the words: no rewrite.
	config.set("guioptions", "launchNoLoad sndNoSubs");
	remove(_system.configPath().c_str());
	Common::updateGameGUIOptions(0x21);
	EXPECT_STREQ("launchNoLoad sndNoSubs", config.get("guioptions").c_str());
	EXPECT_EQ("", fileContents());

	// Bits 0 with a stored key clear the words.
	Common::updateGameGUIOptions(0);
	EXPECT_TRUE(config.hasKey("guioptions"));
	EXPECT_STREQ("", config.get("guioptions").c_str());
}

} // namespace
