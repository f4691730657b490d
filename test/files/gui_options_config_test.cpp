// Storing a game's GUI option bits in the active configuration.
#include "files/gui-options-config.h"

#include "files/config-manager.h"
#include "test/support/file_io.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace {

class UpdateGameGUIOptionsTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The test system's configuration file lies in a fresh directory of its own.
		ASSERT_FALSE(_system.configPath().empty());
		_system.install();
		Common::ConfigManager::destroy();
	}
	void TearDown() override { Common::ConfigManager::destroy(); }
	std::string fileContents() const { return TestSupport::readFile(_system.configPath()); }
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
