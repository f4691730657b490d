// A fixture for code that plays through the mixer: the test system installed as g_system with a real
// mixer at the given output rate attached to it, both removed again after the test.
#ifndef TEST_AUDIO_MIXER_FIXTURE_H
#define TEST_AUDIO_MIXER_FIXTURE_H

#include <gtest/gtest.h>

#include "audio/mixer_intern.h"
#include "test/support/test_system.h"

namespace AudioTest {

// Base is the GoogleTest fixture class to build on (testing::Test or a testing::TestWithParam).
template <typename Base = testing::Test> class MixerFixture : public Base {
protected:
	// ready: whether the mixer mixes (a mixer that is not ready stays silent).
	explicit MixerFixture(int outputRate, bool ready = true) : _outputRate(outputRate), _ready(ready) {}

	void SetUp() override {
		_system.install();
		_mixer = new Audio::MixerImpl(&_system);
		_mixer->setOutputRate(_outputRate);
		if (_ready)
			_mixer->setReady(true);
		_system.setMixer(_mixer);
	}
	void TearDown() override {
		_system.setMixer(nullptr);
		delete _mixer;
		_mixer = nullptr;
		_system.uninstall();
	}

	TestSystem _system;
	Audio::MixerImpl *_mixer = nullptr;

private:
	int _outputRate;
	bool _ready;
};

} // namespace AudioTest

#endif
