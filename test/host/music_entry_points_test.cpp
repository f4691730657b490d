// Every entry point the host exports for music and sound chips is defined: a plug-in calling each of
// them, linked for immediate binding, loads into the host and its calls succeed.
#include "test/host/host_fixture.h"

#include "audio/mixer_intern.h"

namespace {

class MusicEntryPointsTest : public HostTest::HostFixture {};

TEST_F(MusicEntryPointsTest, PluginCallingEveryEntryPointLoadsAndRuns) {
	Audio::MixerImpl mixer(&_system);
	mixer.setOutputRate(22050);
	_system.setMixer(&mixer);

	const std::string path = std::string(TAVRION_TEST_MUSIC_PLUGIN);
	void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(nullptr, handle) << dlerror();
	typedef int (*CallAll)();
	CallAll callAll = reinterpret_cast<CallAll>(dlsym(handle, "tavrionCallMusicEntryPoints"));
	ASSERT_NE(nullptr, callAll);
	EXPECT_EQ(0, callAll());
	dlclose(handle);
	_system.setMixer(nullptr);
}

} // namespace
