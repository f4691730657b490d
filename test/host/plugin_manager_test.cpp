// The plug-in manager's filing, replacing and unloading with fake plug-ins, the engine manager's
// questions to all engine plug-ins, and the whole road with real plug-in files found on "pluginspath".
#include "test/host/host_fixture.h"

#include "test/support/capture_output.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using HostTest::goodPlugin;
using HostTest::isLibraryMapped;
using TestSupport::stdoutOf;

namespace {

// What happened to the fake plug-ins, in order: "load A#1", "unload A#1", "delete A#1", ...
std::vector<std::string> g_log;

// Serves in two roles: as a game that an engine knows by id, and as a result that its detection
// reports.
struct FakeGame {
	std::string id;
	std::string description;
};

// A meta-engine that answers from fixed lists. Its answers to findGame carry its own name, so a
// test can tell which engine replied even when two of them know the same id.
class FakeMetaEngine : public MetaEngine {
public:
	FakeMetaEngine(const std::string &name, const std::vector<FakeGame> &known,
	               const std::vector<FakeGame> &detected)
	    : _name(name), _known(known), _detected(detected) {}

	const char *getName() const override { return _name.c_str(); }
	const char *getRightsNotice() const override { return ""; }
	GameList getSupportedGames() const override { return GameList(); }
	// The match ignores case, and the descriptor returns the id as it was asked for, not as it is
	// stored: "OWN" against the known "own" of engine B gives gameid "OWN" and description "Own by
	// B".
	GameDescriptor findGame(const char *gameid) const override {
		for (const FakeGame &g : _known)
			if (Common::String(g.id.c_str()).equalsIgnoreCase(gameid))
				return GameDescriptor(gameid, (g.description + " by " + _name).c_str());
		// A miss leaves the gameid empty but still fills in the description. That shows which
		// engine was asked last: if A and B both miss, the caller ends up with "unknown to B".
		GameDescriptor unknown;
		unknown.description() = ("unknown to " + _name).c_str();
		return unknown;
	}
	GameList detectGames(const Common::FSList &fslist) const override {
		GameList list;
		// The files themselves are not looked at: one node of whatever name is enough to get the
		// whole detected list, and an empty list gives nothing.
		if (fslist.empty())
			return list;
		for (const FakeGame &g : _detected)
			list.push_back(GameDescriptor(g.id.c_str(), g.description.c_str()));
		return list;
	}
	Common::Error createInstance(OSystem *, Engine **) const override {
		return Common::kErrorGameDataNotFound;
	}

private:
	std::string _name;
	std::vector<FakeGame> _known, _detected;
};

class FakeMusicObject : public PluginObject {
public:
	explicit FakeMusicObject(const std::string &name) : _name(name) {}
	const char *getName() const override { return _name.c_str(); }

private:
	std::string _name;
};

// The recipe for a fake plug-in. The defaults describe an engine that loads and knows no games, so
// the helpers below set only what differs.
struct FakeSpec {
	std::string name;
	PluginType type = kPluginTypeEngine;
	bool loads = true;
	std::vector<FakeGame> known, detected;
};

// Writes each load, unload and delete to g_log under its tag, the name plus a serial number. "A#2"
// is thus the second copy made of "A", which lets a test tell a replaced copy from its successor.
class FakePlugin : public Plugin {
public:
	FakePlugin(const FakeSpec &spec, int serial)
	    : _spec(spec), _tag(spec.name + "#" + std::to_string(serial)) {}
	// An object that is still present means unloadPlugin() was not called first. The extra words
	// then break the exact log comparisons in the tests. After a proper unload the pointer is null
	// and the delete below does nothing.
	~FakePlugin() override {
		g_log.push_back("delete " + _tag + (_pluginObject ? " (still loaded)" : ""));
		delete _pluginObject;
	}

	// The attempt is logged before its outcome is known, so a failing plug-in leaves a "load"
	// entry too. It returns without setting a type or an object, which is why its later deletion
	// is logged without "(still loaded)".
	bool loadPlugin() override {
		g_log.push_back("load " + _tag);
		if (!_spec.loads)
			return false;
		_type = _spec.type;
		if (_spec.type == kPluginTypeEngine)
			_pluginObject = new FakeMetaEngine(_spec.name, _spec.known, _spec.detected);
		else
			_pluginObject = new FakeMusicObject(_spec.name);
		return true;
	}
	void unloadPlugin() override {
		g_log.push_back("unload " + _tag);
		delete _pluginObject;
		// The destructor relies on this null, both to avoid a second delete and to recognise that
		// the plug-in was unloaded.
		_pluginObject = 0;
	}

	const std::string &tag() const { return _tag; }

private:
	FakeSpec _spec;
	std::string _tag;
};

// Hands out new fake plug-ins made from its specs at every call.
class FakeProvider : public PluginProvider {
public:
	explicit FakeProvider(const std::vector<FakeSpec> &specs) : _specs(specs) {}
	~FakeProvider() override { g_log.push_back("delete provider"); }

	// The caller owns the returned plug-ins; the provider keeps only the specs and the counters.
	PluginList getPlugins() override {
		PluginList list;
		// Serials count per name and go on across calls, starting from the map's initial 0. The
		// specs A, B, C, A give A#1, B#1, C#1, A#2, and a second call would begin with A#3.
		for (const FakeSpec &s : _specs)
			list.push_back(new FakePlugin(s, ++_serial[s.name]));
		return list;
	}

private:
	std::vector<FakeSpec> _specs;
	std::map<std::string, int> _serial;
};

FakeSpec engine(const std::string &name, std::vector<FakeGame> known = {},
                std::vector<FakeGame> detected = {}) {
	FakeSpec s;
	s.name = name;
	s.known = known;
	s.detected = detected;
	return s;
}

// An engine spec whose loadPlugin() returns false.
FakeSpec failing(const std::string &name) {
	FakeSpec s = engine(name);
	s.loads = false;
	return s;
}

FakeSpec music(const std::string &name) {
	FakeSpec s;
	s.name = name;
	s.type = kPluginTypeMusic;
	return s;
}

// Works for lists that mix built-in and fake plug-ins, unlike tagsOf().
std::vector<std::string> namesOf(const PluginList &plugins) {
	std::vector<std::string> names;
	for (Plugin *p : plugins)
		names.push_back(p->getName());
	return names;
}

// The cast is unchecked, so the list may hold FakePlugin objects only. The engine list qualifies
// in these tests; the music list does not once the built-in plug-ins are loaded.
std::vector<std::string> tagsOf(const PluginList &plugins) {
	std::vector<std::string> tags;
	for (Plugin *p : plugins)
		tags.push_back(static_cast<FakePlugin *>(p)->tag());
	return tags;
}

typedef std::vector<std::string> Names;

class PluginManagerTest : public HostTest::HostFixture {
protected:
	// The log is global and outlives a test. Clearing it after the base set-up also drops whatever
	// was logged while that ran.
	void SetUp() override {
		HostFixture::SetUp();
		g_log.clear();
	}

	// Fetched anew at each use, because a kept reference would not survive
	// PluginManager::destroy().
	PluginManager &manager() { return PluginManager::instance(); }
	const PluginList &engines() { return manager().getPlugins(kPluginTypeEngine); }
	const PluginList &musics() { return manager().getPlugins(kPluginTypeMusic); }

	// The manager takes over the provider and deletes it when it is destroyed. Call this before
	// loadPlugins(), which is what asks the providers for plug-ins.
	void addFakes(const std::vector<FakeSpec> &specs) {
		manager().addPluginProvider(new FakeProvider(specs));
	}
};

// The second A loads after B, yet takes the slot of the first: A#1, B#1 becomes A#2, B#1, not B#1,
// A#2.
TEST_F(PluginManagerTest, KeepsFirstPositionAndLastLoadedCopyOfEachName) {
	addFakes({engine("A"), engine("B"), failing("C"), engine("A"), music("M")});
	// The message about a replacement is debug output, so the level is raised for the capture.
	// Neither the failed C nor the built-in plug-ins may add a line to it.
	gDebugLevel = 1;
	std::string out = stdoutOf([&] { manager().loadPlugins(); });

	EXPECT_EQ((Names{"A#2", "B#1"}), tagsOf(engines()));
	// The built-in music plug-ins come first (their provider is registered first).
	EXPECT_EQ((Names{"No music", "SEQ", "AdLib Emulator", "FM Towns Emulator", "TiMidity", "M"}),
	          namesOf(musics()));
	EXPECT_EQ(1u, std::count(out.begin(), out.end(), '\n')) << out;
	EXPECT_EQ("Replaced the duplicated plugin: 'A'\n", out);

	// The failed plug-in was deleted; the replaced one was unloaded before it was deleted.
	EXPECT_EQ((Names{"load A#1", "load B#1", "load C#1", "delete C#1", "load A#2", "unload A#1", "delete A#1",
	                 "load M#1"}),
	          g_log);
}

TEST_F(PluginManagerTest, LoadingAgainKeepsNamesAndOrderAndReleasesEveryOldCopy) {
	addFakes({engine("A"), engine("B"), music("M")});
	manager().loadPlugins();
	const Names musicNames = namesOf(musics());
	// Drops the entries of the first round, so that only the second one is compared below.
	g_log.clear();

	manager().loadPlugins();
	EXPECT_EQ((Names{"A#2", "B#2"}), tagsOf(engines()));
	EXPECT_EQ(musicNames, namesOf(musics()));
	// Each old copy goes as soon as its successor has loaded, before the next name is handled;
	// there is no unloading of everything up front.
	EXPECT_EQ((Names{"load A#2", "unload A#1", "delete A#1", "load B#2", "unload B#1", "delete B#1",
	                 "load M#2", "unload M#1", "delete M#1"}),
	          g_log);
}

// The manager takes over the plug-in in either case: a good one is filed in its list, a failing
// one is deleted at once. The caller must not use the pointer after a refusal.
TEST_F(PluginManagerTest, TryLoadPluginFilesOrRefuses) {
	EXPECT_TRUE(manager().tryLoadPlugin(new FakePlugin(engine("A"), 1)));
	EXPECT_FALSE(manager().tryLoadPlugin(new FakePlugin(failing("B"), 1)));
	EXPECT_EQ((Names{"A#1"}), tagsOf(engines()));
	EXPECT_TRUE(musics().empty()); // nothing of the providers was loaded
	EXPECT_EQ((Names{"load A#1", "load B#1", "delete B#1"}), g_log);
}

TEST_F(PluginManagerTest, UnloadPluginsExceptKeepsOnlyTheGivenPluginOfTheKind) {
	addFakes({engine("A"), engine("B"), engine("C"), music("M")});
	manager().loadPlugins();
	const Names musicNames = namesOf(musics());
	// Kept to check by address that B survives as the same object. The log backs this up by having
	// no entry for B.
	Plugin *b = engines()[1];
	g_log.clear();

	manager().unloadPluginsExcept(kPluginTypeEngine, b);
	ASSERT_EQ(1u, engines().size());
	EXPECT_EQ(b, engines()[0]);
	EXPECT_EQ((Names{"unload A#1", "delete A#1", "unload C#1", "delete C#1"}), g_log);
	EXPECT_EQ(musicNames, namesOf(musics()));

	// Through the engine view, as the run loop holds it.
	const EnginePlugin *view = b;
	// The view is a different pointer type but must still be recognised as B; otherwise the list
	// would end up empty here.
	manager().unloadPluginsExcept(kPluginTypeEngine, view);
	EXPECT_EQ(1u, engines().size());

	// A plug-in that is not in the list keeps nothing.
	FakePlugin stranger(engine("S"), 1);
	// B is released although the given plug-in is not in the list. The stranger lives on the stack
	// and was never loaded, so the manager must leave it alone.
	manager().unloadPluginsExcept(kPluginTypeEngine, &stranger);
	EXPECT_TRUE(engines().empty());
	EXPECT_EQ(musicNames, namesOf(musics()));

	// A null pointer matches no plug-in, so the whole list of that kind goes.
	manager().unloadPluginsExcept(kPluginTypeMusic, nullptr);
	EXPECT_TRUE(musics().empty());
}

// Engines are released before music plug-ins, and each plug-in is unloaded and then deleted before
// the next one is touched.
TEST_F(PluginManagerTest, UnloadPluginsAndDestructionReleaseEverything) {
	addFakes({engine("A"), music("M")});
	manager().loadPlugins();
	manager().unloadPlugins();
	EXPECT_TRUE(engines().empty());
	EXPECT_TRUE(musics().empty());
	EXPECT_EQ((Names{"load A#1", "load M#1", "unload A#1", "delete A#1", "unload M#1", "delete M#1"}), g_log);

	// Unloading keeps the providers registered, so a second load works and produces the copies
	// numbered 2.
	manager().loadPlugins();
	g_log.clear();
	// Destruction releases the loaded plug-ins first and the provider last.
	PluginManager::destroy();
	EXPECT_EQ((Names{"unload A#2", "delete A#2", "unload M#2", "delete M#2", "delete provider"}), g_log);
}

TEST_F(PluginManagerTest, FindGameAsksEnginesInOrder) {
	addFakes({engine("A", {{"shared", "Shared"}}), engine("B", {{"shared", "Shared"}, {"own", "Own"}})});
	manager().loadPlugins();
	const EnginePlugin *found = nullptr;

	struct Case {
		const char *id;
		const char *gameid;
		const char *description;
		int plugin; // index in the engine list, -1 for none
	} cases[] = {
	    {"shared", "shared", "Shared by A", 0},
	    {"OWN", "OWN", "Own by B", 1},
	    {"nothing", "", "unknown to B", -1}, // the last answer received
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		// A non-null marker that is never dereferenced. If findGame() left the out-argument
		// untouched on a miss, the comparison with null below would fail.
		found = reinterpret_cast<const EnginePlugin *>(1);
		GameDescriptor g = EngineManager::instance().findGame(c.id, &found);
		EXPECT_EQ(c.gameid, g.gameid());
		EXPECT_EQ(c.description, g.description());
		// "shared" is known to A and B, and A answers because it comes first. "OWN" is missed by A
		// and found in B at index 1.
		EXPECT_EQ(c.plugin < 0 ? nullptr : static_cast<const EnginePlugin *>(engines()[c.plugin]), found);
	}
	EXPECT_EQ("Own by B", EngineManager::instance().findGame("own").description()); // no out-argument

	manager().unloadPlugins();
	// With no engine left to ask, the out-argument must still be reset.
	found = reinterpret_cast<const EnginePlugin *>(1);
	GameDescriptor none = EngineManager::instance().findGame("shared", &found);
	EXPECT_EQ(nullptr, found);
	EXPECT_EQ("", none.gameid());
	EXPECT_EQ("", none.description());
	// The blank descriptor has both keys with empty values; comparing the values alone would not
	// prove that the keys exist.
	EXPECT_TRUE(none.contains("gameid"));
	EXPECT_TRUE(none.contains("description"));
}

TEST_F(PluginManagerTest, DetectGamesCollectsEveryEngineInOrder) {
	// N detects nothing and stands in the middle, to show that an engine without results neither
	// ends the search nor leaves a gap.
	addFakes({engine("A", {}, {{"a1", "A one"}}), engine("N"),
	          engine("B", {}, {{"b1", "B one"}, {"b2", "B two"}})});
	manager().loadPlugins();
	Common::FSList files;
	// The fake engines need a non-empty list, not a particular file.
	files.push_back(Common::FSNode(_cwd.file("data.bin").c_str()));

	GameList games = EngineManager::instance().detectGames(files);
	std::vector<std::string> ids;
	for (uint i = 0; i < games.size(); ++i)
		ids.push_back(games[i].gameid().c_str());
	EXPECT_EQ((Names{"a1", "b1", "b2"}), ids);
	EXPECT_TRUE(EngineManager::instance().detectGames(Common::FSList()).empty());

	EnginePlugin::List list = EngineManager::instance().getPlugins();
	ASSERT_EQ(3u, list.size());
	// The views must lead back to the same handles, in the order of the manager's list.
	for (uint i = 0; i < list.size(); ++i)
		EXPECT_EQ(engines()[i], list[i]->getPlugin());
	// The star yields the view, whose own arrow operator then reaches the plug-in's object.
	EXPECT_STREQ("B", (*list[2])->getName());
}

TEST_F(PluginManagerTest, MusicManagerShowsTheMusicList) {
	addFakes({music("M")});
	manager().loadPlugins();
	MusicPlugin::List list = MusicManager::instance().getPlugins();
	ASSERT_EQ(musics().size(), list.size());
	for (uint i = 0; i < list.size(); ++i)
		EXPECT_EQ(musics()[i], list[i]->getPlugin());
	EXPECT_STREQ("No music", (*list[0])->getName());
	EXPECT_STREQ("SEQ", (*list[1])->getName());
}

// Real plug-in files through the POSIX provider: two files with one name and one with another.
class RealPluginsTest : public HostTest::HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		// The provider reads this setting when it scans, so it has to be in place before
		// loadPlugins().
		Common::ConfigManager::instance().set("pluginspath", TAVRION_TEST_PLUGIN_DIR);
		PluginManager::instance().addPluginProvider(new POSIXPluginProvider());
	}

	// Sorted, because the order in which a directory lists its files is not fixed. Use
	// namesOfEngines() where the order itself matters.
	Names engineNames() {
		Names names = namesOfEngines();
		std::sort(names.begin(), names.end());
		return names;
	}
	Names namesOfEngines() {
		Names names;
		for (Plugin *p : PluginManager::instance().getPlugins(kPluginTypeEngine))
			names.push_back(p->getName());
		return names;
	}
};

TEST_F(RealPluginsTest, LoadFindDetectAndUnload) {
	std::string err = TestSupport::stderrOf([] { PluginManager::instance().loadPlugins(); });
	EXPECT_EQ("", err);
	EXPECT_EQ((Names{"Other Engine", "Test Engine"}), engineNames());
	// The replaced copy's object is gone and exactly one of the twin files is still open.
	EXPECT_EQ(2, g_testEngineObjectsAlive);
	// Comparing two booleans for inequality acts as an exclusive or. Which twin stays depends on
	// the scan order, so the test asks only that exactly one is mapped.
	EXPECT_NE(isLibraryMapped(goodPlugin("testengine")), isLibraryMapped(goodPlugin("testengine_twin")));
	EXPECT_TRUE(isLibraryMapped(goodPlugin("otherengine")));

	// Loading again (as after a game) replaces every copy without leaving any behind.
	const Names order = namesOfEngines();
	PluginManager::instance().loadPlugins();
	EXPECT_EQ(order, namesOfEngines());
	EXPECT_EQ(2, g_testEngineObjectsAlive);

	const EnginePlugin *plugin = nullptr;
	GameDescriptor game = EngineManager::instance().findGame("testgame2", &plugin);
	EXPECT_EQ("Test Game Two", game.description());
	ASSERT_NE(nullptr, plugin);
	// Both engines know "testgame2", so the first in the list has to be the one that answers.
	EXPECT_STREQ(order[0].c_str(), plugin->getName());

	HostTest::TempDir data;
	// The upper-case name checks that real detection ignores case.
	data.file("TESTGAME.DAT");
	data.file("testgame2.dat");
	data.file("other.txt");
	Common::FSList files;
	ASSERT_TRUE(Common::FSNode(data.root().c_str()).getChildren(files, Common::FSNode::kListModeAll));
	GameList games = EngineManager::instance().detectGames(files);
	ASSERT_EQ(4u, games.size()); // both engines recognise both files
	std::vector<std::string> descriptions;
	for (uint i = 0; i < games.size(); ++i)
		descriptions.push_back(games[i].description().c_str());
	std::sort(descriptions.begin(), descriptions.end());
	// Each text appears twice, once from each engine. An empty extra leaves only platform and
	// language in the brackets, while "Demo" is put in front of them.
	EXPECT_EQ((Names{"Test Game (DOS/English)", "Test Game (DOS/English)",
	                 "Test Game Two (Demo/Amiga/German)", "Test Game Two (Demo/Amiga/German)"}),
	          descriptions);

	// Keeping one engine closes the other files.
	PluginManager::instance().unloadPluginsExcept(kPluginTypeEngine, plugin);
	EXPECT_EQ(1, g_testEngineObjectsAlive);
	EXPECT_EQ((Names{order[0]}), namesOfEngines());

	PluginManager::instance().unloadPlugins();
	// The counter proves that the objects were destroyed, the mappings below that the files were
	// closed as well.
	EXPECT_EQ(0, g_testEngineObjectsAlive);
	EXPECT_FALSE(isLibraryMapped(goodPlugin("testengine")));
	EXPECT_FALSE(isLibraryMapped(goodPlugin("testengine_twin")));
	EXPECT_FALSE(isLibraryMapped(goodPlugin("otherengine")));
}

TEST_F(RealPluginsTest, PluginSharesTheHostsSingletons) {
	PluginManager::instance().loadPlugins();
	const PluginList &plugins = PluginManager::instance().getPlugins(kPluginTypeEngine);
	ASSERT_FALSE(plugins.empty());
	// The unchecked cast holds because the POSIX provider is the only source of engine plug-ins in
	// this fixture.
	POSIXPlugin *plugin = static_cast<POSIXPlugin *>(plugins[0]);

	typedef void (*SingletonsFunc)(void **, void **, void **);
	SingletonsFunc singletons = reinterpret_cast<SingletonsFunc>(plugin->findSymbol("TESTPLUGIN_singletons"));
	ASSERT_NE(nullptr, singletons);
	void *pm = nullptr, *em = nullptr, *cm = nullptr;
	// A plug-in with its own copies of the singletons would report other addresses than the
	// host's, and its settings and lists would then be separate from the host's.
	singletons(&pm, &em, &cm);
	EXPECT_EQ(&PluginManager::instance(), pm);
	EXPECT_EQ(&EngineManager::instance(), em);
	EXPECT_EQ(&Common::ConfigManager::instance(), cm);
	EngineManager::destroy();
}

} // End of anonymous namespace
