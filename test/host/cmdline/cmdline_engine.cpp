// An engine plug-in for the command-line and start-up tests, loaded by the real executable: three
// games, detection by file name (with ambiguous files for the detector test and the upgrade), a save
// list, and an engine whose run is steered by the target's "cmdline_mode" setting.
#include "core/error.h"
#include "core/types.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "host/metaengine.h"
#include "host/plugins.h"

#include <stdio.h>

#include "core/debug-channels.h"
#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/file.h"
#include "host/engine.h"

// SDL's, reached through the executable, which links SDL: the window caption the host set.
extern "C" void SDL_WM_GetCaption(char **title, char **icon);

namespace {

const PlainGameDescriptor s_games[] = {
    {"alpha", "Alpha Quest"},
    {"beta", "Beta Saga"},
    {"gamma", "Gamma Run"},
    {0, 0},
};

GameDescriptor alpha(Common::Language lang) {
	GameDescriptor gd("alpha", "Alpha Quest", lang, Common::kPlatformDOS, 0x04 /* sndNoSpeech */);
	gd.updateDesc("");
	return gd;
}

GameDescriptor beta() {
	GameDescriptor gd("beta", "Beta Saga", Common::kLangGerman, Common::kPlatformAmiga);
	gd.updateDesc("Demo");
	return gd;
}

// Prints what the host set up for it, then ends as the target's "cmdline_mode" says: "quit" (the
// default) returns 0, "rtl" asks to return to the launcher, "error" raises a fatal error, "code"
// returns an error code.
class CmdlineEngine : public Engine {
public:
	explicit CmdlineEngine(OSystem *syst) : Engine(syst) {
		Common::addDebugChannel(1, "alpha", "first channel");
		Common::addDebugChannel(2, "beta", "second channel");
		Common::addDebugChannel(4, "gamma", "third channel");
	}

	Common::Error run() override {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		printf("ENGINE run target=%s\n", conf.getActiveDomainName().c_str());
		printf("ENGINE channels alpha=%d beta=%d gamma=%d\n", Common::isDebugChannelEnabled("alpha"),
		       Common::isDebugChannelEnabled("beta"), Common::isDebugChannelEnabled("gamma"));
		printf("ENGINE music_volume=%s\n", conf.get("music_volume").c_str());
		char *title = 0;
		char *icon = 0;
		SDL_WM_GetCaption(&title, &icon);
		printf("ENGINE caption=%s\n", title ? title : "(none)");
		Common::File data;
		printf("ENGINE data file %s\n", data.open("alpha.dat") ? "found" : "missing");
		Common::File extra;
		printf("ENGINE extra file %s\n", extra.open("extra.dat") ? "found" : "missing");
		fflush(stdout);

		const Common::String mode = conf.get("cmdline_mode");
		if (mode == "error")
			error("Cmdline engine gives up");
		if (mode == "code")
			return Common::kErrorUnknown;
		if (mode == "rtl") {
			Common::Event ev;
			ev.type = Common::EVENT_RTL;
			g_system->getEventManager()->pushEvent(ev);
			Common::Event polled;
			while (g_system->getEventManager()->pollEvent(polled)) {
			}
		}
		return Common::kErrorNone;
	}
};

class CmdlineMetaEngine : public MetaEngine {
public:
	const char *getName() const override { return "Cmdline Engine"; }
	const char *getRightsNotice() const override { return "Cmdline games (C) nobody"; }
	GameList getSupportedGames() const override { return GameList(s_games); }

	GameDescriptor findGame(const char *gameid) const override {
		const PlainGameDescriptor *g = findPlainGameDescriptor(gameid, s_games);
		return g ? GameDescriptor(*g) : GameDescriptor();
	}

	// "alpha.dat": Alpha Quest in English; "beta.dat": the German Amiga demo of Beta Saga; "twin.dat":
	// Alpha Quest in English and in French; "mixed.dat": Alpha Quest and Beta Saga.
	GameList detectGames(const Common::FSList &fslist) const override {
		GameList detected;
		for (uint i = 0; i < fslist.size(); ++i) {
			if (fslist[i].isDirectory())
				continue;
			const Common::String name = fslist[i].getName();
			if (name.equalsIgnoreCase("alpha.dat")) {
				detected.push_back(alpha(Common::kLangEnglish));
			} else if (name.equalsIgnoreCase("beta.dat")) {
				detected.push_back(beta());
			} else if (name.equalsIgnoreCase("twin.dat")) {
				detected.push_back(alpha(Common::kLangEnglish));
				detected.push_back(alpha(Common::kLangFrench));
			} else if (name.equalsIgnoreCase("mixed.dat")) {
				detected.push_back(alpha(Common::kLangEnglish));
				detected.push_back(beta());
			}
		}
		return detected;
	}

	// "cmdline_mode" "noengine" reports success without an engine; "nodata" reports missing data.
	Common::Error createInstance(OSystem *syst, Engine **engine) const override {
		*engine = 0;
		const Common::String mode = Common::ConfigManager::instance().get("cmdline_mode");
		if (mode == "noengine")
			return Common::kErrorNone;
		if (mode == "nodata") {
			// What a detector does for a target without "path".
			Common::ConfigManager::instance().set("autoadded", "true");
			return Common::kErrorGameDataNotFound;
		}
		*engine = new CmdlineEngine(syst);
		return Common::kErrorNone;
	}

	SaveStateList listSaves(const char *target) const override {
		SaveStateList saves;
		if (Common::String(target) == "savetarget") {
			saves.push_back(SaveStateDescriptor(0, "First save"));
			saves.push_back(SaveStateDescriptor(12, "Twelfth save"));
		}
		return saves;
	}

	bool hasFeature(MetaEngineFeature f) const override { return f == kMetaFeatureListSaves; }
};

} // End of anonymous namespace

extern "C" {

TAVRION_EXPORT int32 PLUGIN_getVersion() {
	return kPluginApiVersion;
}

TAVRION_EXPORT int32 PLUGIN_getType() {
	return kPluginTypeEngine;
}

TAVRION_EXPORT int32 PLUGIN_getTypeVersion() {
	return pluginTypeVersions[kPluginTypeEngine];
}

TAVRION_EXPORT PluginObject *PLUGIN_getObject() {
	return new CmdlineMetaEngine();
}

} // extern "C"
