// The registered defaults: what every general key reads before any domain holds it.
#include <gtest/gtest.h>

#include "files/config-manager.h"
#include "host/commandline.h"
#include "test/host/host_fixture.h"

namespace {

// Adds nothing to the host fixture: each test calls registerDefaults() itself and then works on
// the one shared ConfigManager instance, so a key left in a domain would hide the default under
// test.
class DefaultsTest : public HostTest::HostFixture {};

TEST_F(DefaultsTest, EveryKeyReadsItsDefault) {
	Base::registerDefaults();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Values are written as the text get() returns, numbers and booleans included, so a default
	// changed in registerDefaults() has to be changed here in the same spelling.
	const struct {
		const char *key, *value;
	} cases[] = {
	    {"fullscreen", "false"},
	    {"aspect_ratio", "false"},
	    {"gfx_mode", "normal"},
	    {"render_mode", "default"},
	    {"desired_screen_aspect_ratio", "auto"},
	    {"music_volume", "192"},
	    {"sfx_volume", "192"},
	    {"speech_volume", "192"},
	    {"music_mute", "false"},
	    {"sfx_mute", "false"},
	    {"speech_mute", "false"},
	    {"mute", "false"},
	    {"multi_midi", "false"},
	    {"native_mt32", "false"},
	    {"enable_gs", "false"},
	    {"midi_gain", "100"},
	    {"cdrom", "0"},
	    {"path", ""},
	    {"platform", "0"},
	    {"language", "en"},
	    {"subtitles", "false"},
	    {"boot_param", "0"},
	    {"dump_scripts", "false"},
	    {"save_slot", "-1"},
	    {"autosave_period", "300"},
	    {"object_labels", "true"},
	    {"talkspeed", "60"},
	    {"demo_mode", "false"},
	    {"tempo", "0"},
	    {"dmusic_tempo", "10"},
	    {"alt_intro", "false"},
	    {"joystick_num", "-1"},
	    {"confirm_exit", "false"},
	    {"disable_sdl_parachute", "false"},
	    {"record_mode", "none"},
	    {"record_file_name", "record.bin"},
	    {"record_temp_file_name", "record.tmp"},
	    {"record_time_file_name", "record.time"},
	};
	for (const auto &c : cases) {
		// EXPECT rather than ASSERT lets the loop go on after a mismatch, and the key in the
		// message tells which row failed.
		EXPECT_STREQ(c.value, conf.get(c.key).c_str()) << c.key;
		// Defaults are not keys of any domain.
		EXPECT_FALSE(conf.hasKey(c.key)) << c.key;
	}
	// The typed getters parse the same defaults: "-1" becomes the number -1 and "true" the
	// boolean.
	EXPECT_EQ(-1, conf.getInt("save_slot"));
	EXPECT_TRUE(conf.getBool("object_labels"));
}

TEST_F(DefaultsTest, DomainsHideTheDefaultUntilTheKeyIsRemoved) {
	Base::registerDefaults();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("music_volume", "40", Common::ConfigManager::kApplicationDomain);
	EXPECT_STREQ("40", conf.get("music_volume").c_str());
	// Removal takes away only the application domain's 40; the registered 192 was hidden, not
	// overwritten, and shows through again.
	conf.removeKey("music_volume", Common::ConfigManager::kApplicationDomain);
	EXPECT_STREQ("192", conf.get("music_volume").c_str());

	// A later registration (the backend's, when it starts) replaces the value.
	conf.registerDefault("autosave_period", 240);
	// The default given as a number reads back through getInt() as 240, no longer the 300 that
	// registerDefaults() had set.
	EXPECT_EQ(240, conf.getInt("autosave_period"));
}

} // End of anonymous namespace
