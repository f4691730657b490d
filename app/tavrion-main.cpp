// The start-up of the host and the loop that alternates between the launcher and one running engine
// until the user quits: the order in which the global services come to life and die, and the hand-over
// between the launcher and the engine through the configuration manager's active domain.
#include "app/tavrion-main.h"

#include <stdio.h>
#include <stdlib.h>

#include "app/engine-menu.h"
#include "app/launcher/launcher.h"
#include "audio/audiocd.h"
#include "backend/events/event-recorder.h"
#include "core/debug-channels.h"
#include "core/debug.h"
#include "core/error.h"
#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/tokenizer.h"
#include "core/version.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/gui-manager.h"
#include "host/commandline.h"
#include "host/engine.h"
#include "host/plugin-manager.h"

namespace {

// The engine plug-in that knows the active target's game id; null (with a warning) when none does.
const EnginePlugin *findPluginForTarget() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String target = conf.getActiveDomainName();

	Common::String gameid = target;
	if (conf.hasKey("gameid")) {
		gameid = conf.get("gameid");
		conf.set("lastselectedgame", target, Common::ConfigManager::kApplicationDomain);
		conf.flushToDisk();
	}
	gameid.toLowercase();
	conf.set("gameid", gameid);

	printf("User picked target '%s' (gameid '%s')...\n", target.c_str(), gameid.c_str());
	printf("  Looking for a plugin supporting this gameid... ");

	const EnginePlugin *plugin = nullptr;
	const GameDescriptor game = EngineManager::instance().findGame(gameid, &plugin);
	if (!plugin) {
		printf("failed\n");
		fflush(stdout);
		warning("%s is an invalid gameid. Use the --list-games option to list supported gameid",
		        gameid.c_str());
		return nullptr;
	}

	printf("%s\n", plugin->getName());
	printf("  Starting '%s'\n", game.description().c_str());
	return plugin;
}

const char *errorName(Common::Error err) {
	switch (err) {
		case Common::kErrorInvalidGamePath:
			return "Invalid game path";
		case Common::kErrorGameDataNotFound:
			return "Unable to locate game data";
		default:
			return "Unknown error";
	}
}

// Creates, runs and deletes the engine of the active target; returns the engine's result, or why it
// could not be created.
Common::Error runSelectedGame(const EnginePlugin *plugin, OSystem &system, const Common::String &debugFlags) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String target = conf.getActiveDomainName();

	Engine *engine = nullptr;
	const Common::FSNode dir(conf.get("path"));
	Common::Error err;
	if (!dir.exists() || !dir.isDirectory())
		err = Common::kErrorInvalidGamePath;
	else
		err = (*plugin)->createInstance(&system, &engine);

	if (!engine || err != Common::kErrorNone) {
		// A meta-engine that reports success without making an engine failed all the same: the loop
		// must go back to the launcher rather than end as after a game.
		if (err == Common::kErrorNone)
			err = Common::kErrorUnknown;
		fflush(stdout);
		warning("%s failed to instantiate engine: %s (target '%s', path '%s')", plugin->getName(),
		        errorName(err), target.c_str(), dir.getPath().c_str());

		// Only a target made on the fly for a game id of the command line goes away with its failed
		// start; one the user configured stays, whatever the detector marked in it.
		const Common::ConfigManager::Domain *domain = conf.getActiveDomain();
		if (conf.hasKey("autoadded") && domain && domain->contains("id_came_from_command_line"))
			conf.removeGameDomain(target);
		return err;
	}

	Common::String caption = conf.get("description");
	if (caption.empty())
		caption = EngineManager::instance().findGame(conf.get("gameid")).description();
	if (caption.empty())
		caption = target;
	if (!caption.empty())
		system.setWindowCaption(caption.c_str());

	Common::SearchManager &search = Common::SearchManager::instance();
	search.addDirectory(dir.getPath(), dir, 0, 4);
	Common::String extraPath;
	if (conf.hasKey("extrapath")) {
		const Common::FSNode extra(conf.get("extrapath"));
		extraPath = extra.getPath();
		search.addDirectory(extraPath, extra, 0, 1);
	}
	if (conf.hasKey("extrapath", Common::ConfigManager::kApplicationDomain)) {
		// The global extra path is usually the one just looked up: adding it twice would only warn.
		const Common::FSNode extra(conf.get("extrapath", Common::ConfigManager::kApplicationDomain));
		if (extra.getPath() != extraPath)
			search.addDirectory(extra.getPath(), extra, 0, 1);
	}

	Common::StringTokenizer tokens(debugFlags, " ,");
	while (!tokens.empty()) {
		const Common::String token = tokens.nextToken();
		if (!token.empty() && !Common::enableDebugChannel(token))
			warning("Engine does not support debug level '%s'", token.c_str());
	}

	system.engineInit();
	const Common::Error result = engine->run();
	system.engineDone();

	Common::clearAllDebugChannels();
	delete engine;
	search.clear();

	return result;
}

// The graphics of the launcher: the configured mode, a 320x200 game screen, the aspect-ratio and
// full-screen settings given anywhere but in the defaults; the version as the caption, a black screen.
void setupLauncherGraphics(OSystem &system) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();

	system.beginGFXTransaction();
	system.setGraphicsMode(conf.get("gfx_mode").c_str());
	system.initSize(320, 200);
	if (conf.hasKey("aspect_ratio"))
		system.setFeatureState(OSystem::kFeatureAspectRatioCorrection, conf.getBool("aspect_ratio"));
	if (conf.hasKey("fullscreen"))
		system.setFeatureState(OSystem::kFeatureFullscreenMode, conf.getBool("fullscreen"));
	system.endGFXTransaction();

	// The first call creates the GUI manager with its theme; later ones find it adapting to the new screen.
	GUI::GuiManager::instance().checkScreenChange();

	system.setWindowCaption(gTavrionFullVersion);
	system.fillScreen(0);
}

// Runs the launcher; true unless it was cancelled. It leaves the chosen target as the active domain,
// or none when the user quits.
bool runLauncher() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.getDomain(Common::ConfigManager::kTransientDomain)->clear();

	GUI::LauncherDialog launcher;
	const int result = launcher.runModal();
	// A quit event ends the GUI loop with the launcher still open; it closes as on Quit before it goes.
	if (GUI::GuiManager::instance().getTopDialog() == &launcher)
		launcher.close();
	return result != -1;
}

// Loads the configuration file the command line names, or else the backend's default one, and records
// the version in it.
void loadConfiguration(Common::StringMap &settings) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (settings.contains("config")) {
		conf.loadConfigFile(settings.getVal("config"));
		settings.erase("config");
	} else {
		conf.loadDefaultConfigFile();
	}

	conf.set("versioninfo", gTavrionVersion, Common::ConfigManager::kApplicationDomain);
}

// Sets the debug level from the command line or the configuration and takes the debug flags, which
// apply to each engine run, out of the settings; returns them.
Common::String takeDebugSettings(Common::StringMap &settings) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (settings.contains("debuglevel")) {
		gDebugLevel = (int32)strtol(settings.getVal("debuglevel").c_str(), nullptr, 10);
		printf("Debuglevel (from command line): %d\n", (int)gDebugLevel);
		settings.erase("debuglevel");
	} else if (conf.hasKey("debuglevel")) {
		gDebugLevel = conf.getInt("debuglevel");
	}

	Common::String debugFlags;
	if (settings.contains("debugflags")) {
		debugFlags = settings.getVal("debugflags");
		settings.erase("debugflags");
	}
	return debugFlags;
}

// Runs the selected target, or the launcher first when none is, and goes back to the launcher after
// every game that asks for it or fails, until the user quits the launcher or a game ends.
void runLauncherAndGames(OSystem &system, const Common::String &debugFlags) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.getActiveDomainName().empty())
		runLauncher();

	while (!conf.getActiveDomainName().empty()) {
		const EnginePlugin *plugin = findPluginForTarget();
		if (plugin) {
			PluginManager::instance().unloadPluginsExcept(kPluginTypeEngine, plugin);

			const Common::Error result = runSelectedGame(plugin, system, debugFlags);
			Common::EventManager *events = system.getEventManager();
			if (result == Common::kErrorNone && !events->shouldRTL())
				break;

			events->resetRTL();
			conf.getDomain(Common::ConfigManager::kTransientDomain)->clear();
			conf.setActiveDomain("");
			PluginManager::instance().loadPlugins();
		} else {
			fflush(stdout);
			warning("Could not find any engine capable of running the selected game");
		}

		Audio::AudioCDManager::destroy();
		setupLauncherGraphics(system);
		runLauncher();
	}
}

// Unloads the plug-ins, finishes a recording and destroys the global services that outlive the games.
void shutDown() {
	PluginManager::instance().unloadPlugins();

	// A recording is finished while the configuration still names the save directory it goes to. The
	// backend deletes the recorder itself when it shuts down, once its timer and audio threads (which
	// read the clock through it) have stopped.
	Common::EventRecorder::instance().deinit();

	PluginManager::destroy();
	Common::ConfigManager::destroy();
	Common::SearchManager::destroy();
	GUI::GuiManager::destroy();
}

} // End of anonymous namespace

int tavrion_main(int argc, const char *const argv[]) {
	OSystem &system = *g_system;
	installEngineMainMenu();
	Base::registerDefaults();

	Common::StringMap settings;
	Common::String command = Base::parseCommandLine(settings, argc, argv);
	loadConfiguration(settings);
	const Common::String debugFlags = takeDebugSettings(settings);

	PluginManager::instance().loadPlugins();

	if (!Base::processSettings(command, settings))
		return 0;

	system.initBackend();
	setupLauncherGraphics(system);

	system.getEventManager()->init();
	Common::EventRecorder::instance().init();

	runLauncherAndGames(system, debugFlags);
	shutDown();
	return 0;
}
