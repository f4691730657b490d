// Plug-in files loaded through the dynamic loader (good ones, and ones refused by each entry-point
// check), the directory scan of the file provider, and the built-in music plug-ins.
#include "test/host/host_fixture.h"

#include "audio/midi/musicplugin.h"
#include "test/support/capture_output.h"

extern "C" {
// The engine plug-ins refer to this as an external symbol, so the test executable has to define
// it. Their meta-engine's constructor adds one and its destructor takes one away; zero after
// unloading means that no object was left behind.
int g_testEngineObjectsAlive = 0;
}

using HostTest::brokenPlugin;
using HostTest::goodPlugin;
using HostTest::isLibraryMapped;
using TestSupport::stderrOf;
using TestSupport::stdoutOf;

namespace {

class PluginFileTest : public HostTest::HostFixture {};

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t countOf(const std::string &text, const std::string &what) {
	size_t n = 0;
	for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
		++n;
	return n;
}

TEST_F(PluginFileTest, EnginePluginLoadsRunsItsMetaEngineAndUnloadsCompletely) {
	const std::string path = goodPlugin("testengine");
	POSIXPlugin plugin(path.c_str());
	// Constructing the handle only records the path; the object appears with loadPlugin().
	EXPECT_EQ(nullptr, plugin.getObject());

	// ASSERT_TRUE needs a function returning void, which this lambda is; on failure it leaves the
	// lambda, not the test.
	std::string err = stderrOf([&] { ASSERT_TRUE(plugin.loadPlugin()); });
	EXPECT_EQ("", err);
	EXPECT_EQ(kPluginTypeEngine, plugin.getType());
	EXPECT_STREQ("Test Engine", plugin.getName());
	EXPECT_EQ(1, g_testEngineObjectsAlive);
	EXPECT_TRUE(isLibraryMapped(path));

	// The engine view reaches the plug-in's own operations and the host's defaults alike.
	const EnginePlugin *engine = &plugin;
	EXPECT_STREQ("Test Engine", engine->getName());
	EXPECT_STREQ("Test games (C) nobody", (*engine)->getRightsNotice());
	// The upper-case id shows that the plug-in's table lookup ignores case.
	EXPECT_EQ("Test Game Two", (*engine)->findGame("TESTGAME2").description());
	EXPECT_TRUE((*engine)->findGame("nogame").gameid().empty());
	// The table has three rows, but the last one, with null pointers, only marks its end and is
	// not counted.
	EXPECT_EQ(2u, (*engine)->getSupportedGames().size());
	EXPECT_TRUE((*engine)->listSaves("target").empty());
	EXPECT_EQ(0, (*engine)->getMaximumSaveSlot());
	EXPECT_FALSE((*engine)->hasFeature(MetaEngine::kMetaFeatureListSaves));
	SaveStateDescriptor meta = (*engine)->querySaveMetaInfos("target", 3);
	EXPECT_EQ("-1", meta.save_slot());
	EXPECT_EQ("", meta.description());

	plugin.unloadPlugin();
	EXPECT_EQ(nullptr, plugin.getObject());
	// The object's destructor is code inside the library, so the object has to be deleted before
	// the file is closed.
	EXPECT_EQ(0, g_testEngineObjectsAlive);
	EXPECT_FALSE(isLibraryMapped(path));
	plugin.unloadPlugin(); // a second unload has nothing left to release
}

// Every refused file gives exactly its one warning, leaves no object and leaves the library closed.
TEST_F(PluginFileTest, RefusedFilesWarnOnceAndStayClosed) {
	HostTest::TempDir tmp;
	const std::string notLibrary = tmp.file("text.plugin", "this is not a shared object\n");
	// Only names a path and creates nothing, unlike file() above.
	const std::string missing = tmp.path("missing.plugin");

	struct Case {
		std::string path;
		std::string warning; // the expected start of the warning's text
		std::string detail;  // also in the warning (the loader's words)
	} cases[] = {
	    {brokenPlugin("api_version2"),
	     "Plugin uses a different API version (you have: '2', needed is: '1')!\n", ""},
	    {brokenPlugin("type2"), "Plugin type unknown: 2!\n", ""},
	    {brokenPlugin("type_minus1"), "Plugin type unknown: -1!\n", ""},
	    {brokenPlugin("type_version3"),
	     "Plugin uses a different type API version (you have: '3', needed is: '1')!\n", ""},
	    {brokenPlugin("no_type_version"),
	     "Failed loading symbol 'PLUGIN_getTypeVersion' from plugin '" + brokenPlugin("no_type_version") +
	         "' (",
	     "PLUGIN_getTypeVersion"},
	    {brokenPlugin("null_object"), "Couldn't get the plugin object!\n", ""},
	    {brokenPlugin("missing_host_symbol"),
	     "Failed loading plugin '" + brokenPlugin("missing_host_symbol") + "' (",
	     "tavrionHostFunctionThatDoesNotExist"},
	    {notLibrary, "Failed loading plugin '" + notLibrary + "' (", ""},
	    {missing, "Failed loading plugin '" + missing + "' (", "No such file"},
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		POSIXPlugin plugin(c.path.c_str());
		// Starts as true, so the check below passes only if loadPlugin() really returned false.
		bool loaded = true;
		std::string err = stderrOf([&] { loaded = plugin.loadPlugin(); });
		EXPECT_FALSE(loaded);
		// Position 0 means that the output begins with the warning. Only the start is compared,
		// since the text after "' (" is the dynamic loader's own and may vary.
		EXPECT_EQ(0u, err.find("WARNING: " + c.warning)) << err;
		EXPECT_EQ(1u, countOf(err, "WARNING: "));
		// back() must not be called on an empty string, hence the 0, which then fails the
		// comparison.
		EXPECT_EQ('\n', err.empty() ? 0 : err.back());
		if (!c.detail.empty()) {
			EXPECT_NE(std::string::npos, err.find(c.detail)) << err;
		}
		EXPECT_EQ(nullptr, plugin.getObject());
		EXPECT_FALSE(isLibraryMapped(c.path));
	}
}

// A provider that shows its protected operations, with the fixed directory replaced when asked.
class ScanProvider : public POSIXPluginProvider {
public:
	// Pass false to leave out the fixed directory, so that the scan's output does not depend on
	// what is installed on the machine.
	explicit ScanProvider(bool keepCustom = true) : _keepCustom(keepCustom) {}
	using POSIXPluginProvider::addCustomDirectories;
	using POSIXPluginProvider::isPluginFilename;

	void addCustomDirectories(Common::FSList &dirs) const override {
		if (_keepCustom)
			POSIXPluginProvider::addCustomDirectories(dirs);
	}

private:
	bool _keepCustom;
};

// The cast is unchecked: use this only on lists from the file provider.
std::vector<std::string> pathsOf(const PluginList &plugins) {
	std::vector<std::string> paths;
	for (Plugin *p : plugins)
		paths.push_back(static_cast<POSIXPlugin *>(p)->getFileName().c_str());
	return paths;
}

// getPlugins() hands its plug-ins over to the caller, so a test that calls a provider directly,
// without the manager, must delete them.
void deleteAll(const PluginList &plugins) {
	for (Plugin *p : plugins)
		delete p;
}

TEST_F(PluginFileTest, OnlyNamesEndingExactlyInThePluginSuffixAreOffered) {
	ScanProvider provider;
	// The suffix is compared with its dot, by case and only at the very end. A bare ".plugin"
	// therefore counts, while "engineplugin" and "engine.plugin.bak" do not.
	struct Case {
		const char *name;
		bool offered;
	} cases[] = {
	    {"engine.plugin", true},      {".plugin", true},
	    {"engine.PLUGIN", false},     {"engine.Plugin", false},
	    {"engine.plugin.bak", false}, {"engine.plugin~", false},
	    {"engine.so", false},         {"engineplugin", false},
	};
	// path() creates no file, so the decision rests on the name alone.
	for (const Case &c : cases)
		EXPECT_EQ(c.offered, provider.isPluginFilename(Common::FSNode(_cwd.path(c.name).c_str()))) << c.name;
}

TEST_F(PluginFileTest, ScanWalksWorkingDirPluginsCustomDirsThenPluginsPath) {
	_cwd.file("a.plugin");
	_cwd.file("readme.txt");
	_cwd.file("plugins/b.plugin");
	_cwd.dir("plugins/dir.plugin"); // a directory is no plug-in file
	HostTest::TempDir extra;
	extra.file("c.plugin");
	extra.file("C.PLUGIN");
	extra.file("c.plugin.bak");
	// Ends in the right suffix but is missing from the expected paths, as hidden files are not
	// offered.
	extra.file(".hidden.plugin");
	Common::ConfigManager::instance().set("pluginspath", extra.root().c_str());

	ScanProvider provider;
	PluginList plugins;
	gDebugLevel = 1;
	std::string out = stdoutOf([&] { plugins = provider.getPlugins(); });

	// "." is the working directory's full path; "plugins" stays relative to it.
	const std::string cwd = Common::FSNode(".").getPath().c_str();
	// The order matters beyond this test: the manager lets a later plug-in replace an earlier one
	// of the same name, so one found through "pluginspath" wins over one in the working directory.
	EXPECT_EQ((std::vector<std::string>{cwd + "/a.plugin", "plugins/b.plugin", extra.path("c.plugin")}),
	          pathsOf(plugins));
	for (Plugin *p : plugins)
		EXPECT_EQ(nullptr, p->getObject()); // nothing is opened by the scan
	deleteAll(plugins);

	const std::string expected = "Reading plugins from plugin directory '" + cwd + "'\n" +
	                             "Reading plugins from plugin directory 'plugins'\n" +
	                             "Couldn't open plugin directory '/usr/local/lib/tavrion'\n" +
	                             "Reading plugins from plugin directory '" + extra.root() + "'\n";
	// The third line holds only where the fixed directory does not exist, so the output is not
	// compared on a machine that has it.
	if (!std::filesystem::is_directory("/usr/local/lib/tavrion")) {
		EXPECT_EQ(expected, out);
	}
}

TEST_F(PluginFileTest, PluginsPathEmptyAddsNothingAndMissingOnlyGivesTheDebugLine) {
	// Without the fixed directory, the debug lines are the same on every machine.
	ScanProvider provider(false);
	gDebugLevel = 1;
	const std::string cwd = Common::FSNode(".").getPath().c_str();
	// The fresh working directory has no "plugins" folder, so even the base output contains one
	// "Couldn't open" line.
	const std::string base = "Reading plugins from plugin directory '" + cwd + "'\n" +
	                         "Couldn't open plugin directory 'plugins'\n";

	Common::ConfigManager::instance().set("pluginspath", "");
	PluginList plugins;
	std::string err;
	// The captures are nested to keep the two streams apart: the inner one takes standard error,
	// the outer one the debug lines.
	std::string out = stdoutOf([&] { err = stderrOf([&] { plugins = provider.getPlugins(); }); });
	EXPECT_TRUE(plugins.empty());
	EXPECT_EQ(base, out);
	EXPECT_EQ("", err);

	const std::string missing = _cwd.path("no/such/dir");
	Common::ConfigManager::instance().set("pluginspath", missing.c_str());
	// The same provider picks up the changed setting, so "pluginspath" is read at each scan and
	// not stored at construction.
	out = stdoutOf([&] { err = stderrOf([&] { plugins = provider.getPlugins(); }); });
	EXPECT_TRUE(plugins.empty());
	EXPECT_EQ(base + "Couldn't open plugin directory '" + missing + "'\n", out);
	EXPECT_EQ("", err);

	// The same directory named twice yields its plug-ins twice.
	Common::ConfigManager::instance().set("pluginspath", cwd.c_str());
	_cwd.file("x.plugin");
	gDebugLevel = 0;
	plugins = provider.getPlugins();
	// The scan does not filter duplicates; the manager resolves them later by plug-in name.
	EXPECT_EQ((std::vector<std::string>{cwd + "/x.plugin", cwd + "/x.plugin"}), pathsOf(plugins));
	deleteAll(plugins);
}

TEST_F(PluginFileTest, DefaultCustomDirectoryIsAppended) {
	ScanProvider provider;
	Common::FSList dirs;
	// Starts with one entry, to show that the call appends to the list and does not replace it.
	dirs.push_back(Common::FSNode("."));
	provider.addCustomDirectories(dirs);
	ASSERT_EQ(2u, dirs.size());
	EXPECT_EQ("/usr/local/lib/tavrion", dirs[1].getPath());
}

TEST_F(PluginFileTest, StaticProviderYieldsTheBuiltInMusicPluginsInOrder) {
	StaticPluginProvider provider;
	PluginList plugins = provider.getPlugins();
	// This order is also the start of the manager's music list, so a change here affects the tests
	// of the manager as well.
	const char *names[] = {"No music", "SEQ", "AdLib Emulator", "FM Towns Emulator", "TiMidity"};
	ASSERT_EQ(5u, plugins.size());
	for (uint i = 0; i < plugins.size(); ++i) {
		EXPECT_TRUE(plugins[i]->loadPlugin());
		EXPECT_EQ(kPluginTypeMusic, plugins[i]->getType());
		EXPECT_STREQ(names[i], plugins[i]->getName());
		// No cast is needed: the handle converts to its music view implicitly.
		const MusicPlugin *music = plugins[i];
		EXPECT_STREQ(names[i], (*music)->getName());
		plugins[i]->unloadPlugin(); // does nothing: the object stays until the plug-in is deleted
		EXPECT_NE(nullptr, plugins[i]->getObject());
	}
	deleteAll(plugins);
}

} // End of anonymous namespace
