// The mass add over a generated tree of 10,000 directories (100 game directories of 99 sub-directories
// each, one file in every directory) of which the 100 game directories hold a file an engine detects:
// the dialog scans the whole tree in its time slices and OK creates the 100 targets and writes the
// configuration. The reference is a plain recursive listing of the same tree with opendir and readdir,
// so the ratio is what detection, the link-loop guard and the dialog add per directory.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "app/launcher/massadd.h"
#include "bench/bench_support.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/widget.h"
#include "host/metaengine.h"
#include "host/plugin-manager.h"
#include "host/plugins.h"

namespace {

const int kGames = 100;
const int kSubdirsPerGame = 99;
const int kDirectories = kGames * (1 + kSubdirsPerGame);

// Detects a game in every listing that holds "game.dat".
class BenchMeta : public MetaEngine {
public:
	const char *getName() const override { return "bench"; }
	const char *getRightsNotice() const override { return ""; }
	GameList getSupportedGames() const override { return GameList(); }
	GameDescriptor findGame(const char *) const override { return GameDescriptor(); }
	GameList detectGames(const Common::FSList &fslist) const override {
		GameList list;
		for (uint i = 0; i < fslist.size(); ++i) {
			if (!fslist[i].isDirectory() && fslist[i].getName().equalsIgnoreCase("game.dat"))
				list.push_back(GameDescriptor("benchgame", fslist[i].getPath()));
		}
		return list;
	}
	Common::Error createInstance(OSystem *, Engine **) const override { return Common::kErrorNone; }
};

class BenchPlugin : public Plugin {
public:
	bool loadPlugin() override {
		_pluginObject = new BenchMeta;
		_type = kPluginTypeEngine;
		return true;
	}
	void unloadPlugin() override {
		delete _pluginObject;
		_pluginObject = nullptr;
	}
};

class BenchProvider : public PluginProvider {
public:
	PluginList getPlugins() override {
		PluginList list;
		list.push_back(new BenchPlugin);
		return list;
	}
};

class BenchTree {
public:
	BenchTree() : _dir("massadd_bench") {
		char rel[64];
		for (int g = 0; g < kGames; ++g) {
			snprintf(rel, sizeof(rel), "g%03d", g);
			makeDir(rel, "game.dat");
			for (int s = 0; s < kSubdirsPerGame; ++s) {
				snprintf(rel, sizeof(rel), "g%03d/s%02d", g, s);
				makeDir(rel, "data.bin");
			}
		}
	}
	const std::string &root() const { return _dir.root(); }
	std::string configFile() const { return _dir.path("tavrion.ini"); }

private:
	void makeDir(const char *rel, const char *file) {
		if (mkdir(_dir.path(rel).c_str(), 0755) != 0 ||
		    !BenchSupport::writeFile(_dir.path(std::string(rel) + "/" + file), "", 0))
			abort();
	}

	BenchSupport::TempDir _dir;
};

const BenchTree &tree() {
	static BenchTree t;
	return t;
}

void setUp() {
	static bool done = false;
	if (done)
		return;
	done = true;
	BenchSupport::startGui();
	PluginManager::instance().addPluginProvider(new BenchProvider);
	PluginManager::instance().loadPlugins();
	// The configuration the dialog writes lives in the tree's directory.
	FILE *f = fopen(tree().configFile().c_str(), "w");
	if (f)
		fclose(f);
	Common::ConfigManager::instance().loadConfigFile(tree().configFile().c_str());
}

// The games of an earlier iteration would be left out as configured.
void removeAddedTargets() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	Common::Array<Common::String> names;
	Common::ConfigManager::DomainMap &domains = conf.getGameDomains();
	for (Common::ConfigManager::DomainMap::iterator i = domains.begin(); i != domains.end(); ++i)
		names.push_back(i->_key);
	for (uint i = 0; i < names.size(); ++i)
		conf.removeGameDomain(names[i]);
}

void setPerDirectory(benchmark::State &state) {
	state.counters["per_dir"] = benchmark::Counter(
	    (double)kDirectories, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MassAddTree_Ours(benchmark::State &state) {
	setUp();
	const Common::FSNode start(Common::String(tree().root().c_str()));
	for (auto _ : state) {
		GUI::MassAddDialog dialog(start);
		dialog.open();
		while (!dialog.findWidget("MassAdd.Ok")->isEnabled())
			dialog.handleTickle();
		dialog.handleCommand(nullptr, GUI::kOkCommand, 0);
		state.PauseTiming();
		if (Common::ConfigManager::instance().getGameDomains().size() != (uint)kGames)
			state.SkipWithError("not every game was added");
		removeAddedTargets();
		state.ResumeTiming();
	}
	setPerDirectory(state);
}

int listRecursively(const std::string &path) {
	DIR *dir = opendir(path.c_str());
	if (!dir)
		return 0;
	int count = 1;
	while (struct dirent *e = readdir(dir)) {
		if (e->d_name[0] == '.')
			continue;
		if (e->d_type == DT_DIR)
			count += listRecursively(path + "/" + e->d_name);
	}
	closedir(dir);
	return count;
}

void BM_MassAddTree_Ref(benchmark::State &state) {
	const std::string root = tree().root();
	for (auto _ : state) {
		const int dirs = listRecursively(root);
		if (dirs != kDirectories + 1)
			state.SkipWithError("the tree is not as made");
		benchmark::DoNotOptimize(dirs);
	}
	setPerDirectory(state);
}

} // namespace

BENCHMARK(BM_MassAddTree_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MassAddTree_Ref)->Unit(benchmark::kMillisecond)->Iterations(5);
