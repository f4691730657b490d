// An engine plug-in for the launcher tests that detects games by marker files: every file "<id>.game"
// of a listing is one candidate (in name order) with gameid <id> and the "key=value" lines of the
// file as further keys ("description", "language", "platform", "preferredtarget"). A detection may be
// made to take time on the system's clock, to hold a mass-add scan at one directory per time slice.
#ifndef TEST_APP_LAUNCHER_MARKER_ENGINE_H
#define TEST_APP_LAUNCHER_MARKER_ENGINE_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "host/plugin-manager.h"
#include "host/plugins.h"
#include "test/support/stub_meta_engine.h"

namespace MarkerEngine {

class Meta : public TestSupport::StubMetaEngine {
public:
	Meta() : StubMetaEngine("marker") {}
	GameList detectGames(const Common::FSList &fslist) const override {
		++detections;
		if (delayMs)
			g_system->delayMillis(delayMs);
		std::vector<std::string> markers;
		for (uint i = 0; i < fslist.size(); ++i) {
			const std::string name = fslist[i].getName().c_str();
			if (!fslist[i].isDirectory() && name.size() > 5 && name.compare(name.size() - 5, 5, ".game") == 0)
				markers.push_back(fslist[i].getPath().c_str());
		}
		std::sort(markers.begin(), markers.end());
		GameList list;
		for (const std::string &path : markers) {
			const std::string stem = std::filesystem::path(path).stem().string();
			GameDescriptor game(stem.c_str(), stem.c_str());
			std::ifstream in(path);
			std::string line;
			while (std::getline(in, line)) {
				const size_t eq = line.find('=');
				if (eq != std::string::npos)
					game[line.substr(0, eq).c_str()] = line.substr(eq + 1).c_str();
			}
			list.push_back(game);
		}
		return list;
	}

	// Milliseconds every detection takes (a delay on the system's clock: on the test's clock it passes
	// at once).
	static inline int delayMs = 0;
	static inline int detections = 0;
};

class Plugin : public ::Plugin {
public:
	bool loadPlugin() override {
		_pluginObject = new Meta;
		_type = kPluginTypeEngine;
		return true;
	}
	void unloadPlugin() override {
		delete _pluginObject;
		_pluginObject = nullptr;
	}
	~Plugin() override { delete _pluginObject; }
};

class Provider : public PluginProvider {
public:
	PluginList getPlugins() override {
		PluginList list;
		list.push_back(new Plugin);
		return list;
	}
};

// Makes the marker engine the loaded engine plug-in.
inline void install() {
	PluginManager::instance().addPluginProvider(new Provider);
	PluginManager::instance().loadPlugins();
}

} // namespace MarkerEngine

#endif
