// An engine plug-in for the tests, built as a shared object and loaded through the dynamic loader:
// the four entry points, a meta-engine with two games and a detection by one file name, and a look at
// the host's singletons. It links back against the test executable.
#include "core/types.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "host/metaengine.h"
#include "host/plugin-manager.h"
#include "test/host/plugin_entry_points.h"

#ifndef TEST_ENGINE_NAME
#define TEST_ENGINE_NAME "Test Engine"
#endif

// Defined by the test executable: how many objects of this plug-in are alive.
extern "C" int g_testEngineObjectsAlive;

namespace {

const PlainGameDescriptor s_games[] = {
    {"testgame", "Test Game"},
    {"testgame2", "Test Game Two"},
    {0, 0},
};

class TestMetaEngine : public MetaEngine {
public:
	TestMetaEngine() { ++g_testEngineObjectsAlive; }
	~TestMetaEngine() override { --g_testEngineObjectsAlive; }

	const char *getName() const override { return TEST_ENGINE_NAME; }
	const char *getRightsNotice() const override { return "Test games (C) nobody"; }
	GameList getSupportedGames() const override { return GameList(s_games); }

	GameDescriptor findGame(const char *gameid) const override {
		const PlainGameDescriptor *g = findPlainGameDescriptor(gameid, s_games);
		return g ? GameDescriptor(*g) : GameDescriptor();
	}

	// "testgame.dat" is the English DOS release, "testgame2.dat" the German Amiga demo.
	GameList detectGames(const Common::FSList &fslist) const override {
		GameList detected;
		for (uint i = 0; i < fslist.size(); ++i) {
			if (fslist[i].isDirectory())
				continue;
			const Common::String name = fslist[i].getName();
			if (name.equalsIgnoreCase("testgame.dat")) {
				GameDescriptor gd("testgame", "Test Game", Common::kLangEnglish, Common::kPlatformDOS);
				gd.updateDesc("");
				detected.push_back(gd);
			} else if (name.equalsIgnoreCase("testgame2.dat")) {
				GameDescriptor gd("testgame2", "Test Game Two", Common::kLangGerman, Common::kPlatformAmiga);
				gd.updateDesc("Demo");
				detected.push_back(gd);
			}
		}
		return detected;
	}

	// This plug-in has no engine to run.
	Common::Error createInstance(OSystem *syst, Engine **engine) const override {
		(void)syst;
		*engine = 0;
		return Common::kErrorGameDataNotFound;
	}
};

} // End of anonymous namespace

TEST_ENGINE_PLUGIN_ENTRY_POINTS(TestMetaEngine)

extern "C" {

// The instances this plug-in reaches, for the test to compare with its own.
TAVRION_EXPORT void TESTPLUGIN_singletons(void **pluginManager, void **engineManager, void **configManager) {
	*pluginManager = &PluginManager::instance();
	*engineManager = &EngineManager::instance();
	*configManager = &Common::ConfigManager::instance();
}

} // extern "C"
