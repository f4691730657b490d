// A fixture for code that reads the sound settings: the test system installed with a fresh
// configuration, both removed again after the test.
#ifndef TEST_AUDIO_SOUND_CONFIG_FIXTURE_H
#define TEST_AUDIO_SOUND_CONFIG_FIXTURE_H

#include <gtest/gtest.h>

#include "files/config-manager.h"
#include "test/support/test_system.h"

namespace AudioTest {

class SoundConfigFixture : public testing::Test {
protected:
	void SetUp() override {
		_system.install();
		Common::ConfigManager::destroy();
	}
	void TearDown() override {
		Common::ConfigManager::destroy();
		_system.uninstall();
	}

	// Starts over with a configuration that holds only the key, set to value in the transient domain
	// (where the command line puts settings); with a null value the key is not set at all.
	void configureOnly(const char *key, const char *value) {
		Common::ConfigManager::destroy();
		if (value)
			Common::ConfigManager::instance().set(key, value, Common::ConfigManager::kTransientDomain);
	}

	TestSystem _system;
};

} // namespace AudioTest

#endif
