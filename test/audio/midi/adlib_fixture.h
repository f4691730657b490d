// A fixture for the AdLib driver tests run once per OPL emulator: the mixer fixture at the test's
// output rate with the emulator named by the test's parameter chosen for the run (the transient
// "opl_driver"), the configuration removed again after the test.
#ifndef TEST_AUDIO_MIDI_ADLIB_FIXTURE_H
#define TEST_AUDIO_MIDI_ADLIB_FIXTURE_H

#include <gtest/gtest.h>

#include "files/config-manager.h"
#include "test/audio/mixer_fixture.h"

namespace AudioTest {

class OplEmulatorFixture : public MixerFixture<testing::TestWithParam<const char *>> {
protected:
	explicit OplEmulatorFixture(int outputRate) : MixerFixture(outputRate) {}

	void SetUp() override {
		MixerFixture::SetUp();
		Common::ConfigManager::destroy();
		Common::ConfigManager::instance().set("opl_driver", GetParam(),
		                                      Common::ConfigManager::kTransientDomain);
	}
	void TearDown() override {
		Common::ConfigManager::destroy();
		MixerFixture::TearDown();
	}
};

} // namespace AudioTest

#endif
