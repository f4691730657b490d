// The commands of the command line: help, version, the lists of games, targets, saves and themes, the
// detector test and the target upgrade; and, when no command was given, the selection of the target
// and the hand-over of the settings to the transient domain.
#include "host/commandline.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/language.h"
#include "core/platform.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/version.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/theme/theme-engine.h"
#include "host/plugin-manager.h"

namespace {

// The help text; "%s" is the program name.
const char s_helpString[] =
    "Tavrion - Graphical Adventure Game Interpreter\n"
    "Usage: %s [OPTIONS]... [GAME]\n"
    "  -v, --version            Display Tavrion version information and exit\n"
    "  -h, --help               Display a brief help text and exit\n"
    "  -z, --list-games         Display list of supported games and exit\n"
    "  -t, --list-targets       Display list of configured targets and exit\n"
    "  --list-saves=TARGET\t    Display a list of savegames for the game (TARGET) specified\n"
    "\n"
    "  -c, --config=CONFIG      Use alternate configuration file\n"
    "  -p, --path=PATH          Path to where the game is installed\n"
    "  -x, --save-slot[=NUM]    Save game slot to load (default: autosave)\n"
    "  -f, --fullscreen         Force full-screen mode\n"
    "  -F, --no-fullscreen      Force windowed mode\n"
    "  -g, --gfx-mode=MODE      Select graphics scaler (1x,2x,3x,2xsai,super2xsai,\n"
    "                           supereagle,advmame2x,advmame3x,hq2x,hq3x,tv2x,\n"
    "                           dotmatrix)\n"
    "  --gui-theme=THEME        Select GUI theme\n"
    "  --themepath=PATH         Path to where GUI themes are stored\n"
    "  --list-themes            Display list of all usable GUI themes\n"
    "  -e, --music-driver=MODE  Select music driver (see README for details)\n"
    "  -q, --language=LANG      Select language (en,de,fr,it,pt,es,jp,zh,kr,se,gb,\n"
    "                           hb,ru,cz)\n"
    "  -m, --music-volume=NUM   Set the music volume, 0-255 (default: 192)\n"
    "  -s, --sfx-volume=NUM     Set the sfx volume, 0-255 (default: 192)\n"
    "  -r, --speech-volume=NUM  Set the speech volume, 0-255 (default: 192)\n"
    "  --midi-gain=NUM          Set the gain for MIDI playback, 0-1000 (default:\n"
    "                           100) (only supported by some MIDI drivers)\n"
    "  -n, --subtitles          Enable subtitles (use with games that have voice)\n"
    "  -b, --boot-param=NUM     Pass number to the boot script (boot param)\n"
    "  -d, --debuglevel=NUM     Set debug verbosity level\n"
    "  --debugflags=FLAGS       Enable engine specific debug flags\n"
    "                           (separated by commas)\n"
    "  -u, --dump-scripts       Enable script dumping if a directory called 'dumps'\n"
    "                           exists in the current directory\n"
    "\n"
    "  --cdrom=NUM              CD drive to play CD audio from (default: 0 = first\n"
    "                           drive)\n"
    "  --joystick[=NUM]         Enable joystick input (default: 0 = first joystick)\n"
    "  --platform=WORD          Specify platform of game (allowed values: 2gs, 3do,\n"
    "                           acorn, amiga, atari, c64, fmtowns, nes, mac, pc, pc98,\n"
    "                           pce, segacd, wii, windows)\n"
    "  --savepath=PATH          Path to where savegames are stored\n"
    "  --extrapath=PATH         Extra path to additional game data\n"
    "  --soundfont=FILE         Select the SoundFont for MIDI playback (only\n"
    "                           supported by some MIDI drivers)\n"
    "  --multi-midi             Enable combination AdLib and native MIDI\n"
    "  --native-mt32            True Roland MT-32 (disable GM emulation)\n"
    "  --enable-gs              Enable Roland GS mode for MIDI playback\n"
    "  --output-rate=RATE       Select output sample rate in Hz (e.g. 22050)\n"
    "  --opl-driver=DRIVER      Select AdLib (OPL) emulator (db, mame)\n"
    "  --aspect-ratio           Enable aspect ratio correction\n"
    "  --render-mode=MODE       Enable additional render modes (cga, ega, hercGreen,\n"
    "                           hercAmber, amiga)\n"
    "\n"
    "  --alt-intro              Use alternative intro for CD versions of games that\n"
    "                           have one\n"
    "  --talkspeed=NUM          Set talk speed for games (default: 60)\n"
    "  --demo-mode              Start demo mode of games that have one\n"
    "  --tempo=NUM              Set music tempo (in percent, 50-200) for VERDO games\n"
    "                           (default: 100)\n"
    "  --dmusic-tempo=NUM       Set internal digital music tempo (10 - 100) per second\n"
    "                           (default: 10)\n"
    "\n"
    "The meaning of boolean long options can be inverted by prefixing them with\n"
    "\"no-\", e.g. \"--no-aspect-ratio\".\n";

// The longest "TAVRION_SAVEPATH" value that is looked at.
const size_t kMaxSavePathEnv = 255;

// The code of the language or platform for the listings; empty for a value without a table row.
const char *languageCode(Common::Language lang) {
	const char *code = Common::getLanguageCode(lang);
	// Callers hand the result straight to a "%s" of printf, where a null pointer is undefined
	// behaviour, so a missing code has to become an empty text here.
	return code ? code : "";
}

const char *platformCode(Common::Platform platform) {
	const char *code = Common::getPlatformCode(platform);
	return code ? code : "";
}

void printVersion() {
	printf("%s\n", gTavrionFullVersion);
	printf("Features compiled in: %s\n", gTavrionFeatures);
}

void printHelp() {
	// The help text is itself the format string and takes exactly one argument. A literal percent
	// sign added to it has to be written as "%%", and a second "%s" would need another argument
	// here.
	printf(s_helpString, Base::getProgramName());
}

void printThemeList() {
	Common::List<GUI::ThemeEngine::ThemeDescriptor> themes;
	GUI::ThemeEngine::listUsableThemes(themes);

	printf("Theme          Description\n");
	printf("-------------- ------------------------------------------------\n");
	// The width in "%-14s" pads short ids but does not cut long ones: an id of 20 characters is
	// printed in full and pushes its description out of the column.
	for (Common::List<GUI::ThemeEngine::ThemeDescriptor>::const_iterator i = themes.begin();
	     i != themes.end(); ++i)
		printf("%-14s %s\n", i->id.c_str(), i->name.c_str());
}

void printGameList() {
	printf("Game ID              Full Title                                            \n"
	       "-------------------- ------------------------------------------------------\n");

	const EnginePlugin::List plugins = EngineManager::instance().getPlugins();
	for (uint p = 0; p < plugins.size(); ++p) {
		const GameList games = (*plugins[p])->getSupportedGames();
		for (uint g = 0; g < games.size(); ++g)
			printf("%-20s %s\n", games[g].gameid().c_str(), games[g].description().c_str());
	}
}

void printTargetList() {
	printf("Target               Description                                           \n"
	       "-------------------- ------------------------------------------------------\n");

	Common::ConfigManager::DomainMap &domains = Common::ConfigManager::instance().getGameDomains();
	for (Common::ConfigManager::DomainMap::const_iterator i = domains.begin(); i != domains.end(); ++i) {
		const Common::String name = i->_key;
		Common::String description = i->_value.get("description");
		// The configured description wins. The fallback looks up the target's own name, not its
		// "gameid" entry, so it helps targets that are named after a game. When the lookup has no
		// description either, the column stays blank.
		if (description.empty()) {
			const GameDescriptor g = EngineManager::instance().findGame(name);
			if (!g.description().empty())
				description = g.description();
		}
		printf("%-20s %s\n", name.c_str(), description.c_str());
	}
}

// Finds the engine plugin for the target's game, makes the target the active domain while the
// plugin lists its saves, and then puts the former domain back. The target need not be configured:
// without a domain, or without a "gameid" in it, the given name itself serves as the game id.
void printSaveList(const Common::String &target) {
	g_system->initBackend();

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::ConfigManager::Domain *domain = conf.getDomain(target);
	Common::String gameid;
	if (domain && domain->contains("gameid"))
		gameid = domain->get("gameid");
	if (gameid.empty())
		gameid = target;
	// Just the game id used for the plugin lookup is lowered. With "--list-saves=Foo" and no
	// "gameid" entry, findGame gets "foo", while the domain switch, listSaves and the messages
	// still get "Foo".
	gameid.toLowercase();

	// This is a string object of its own, so the switch on the next line cannot change the name
	// that is restored at the end.
	const Common::String oldDomain = conf.getActiveDomainName();
	conf.setActiveDomain(target);

	const EnginePlugin *plugin = nullptr;
	EngineManager::instance().findGame(gameid, &plugin);
	// A null plugin means that the lookup found no engine. The pointer is dereferenced right
	// below, so the error call has to end the run; the former domain is not restored on this path.
	if (!plugin)
		error("Could not find any plugin to handle gameid '%s' (target '%s')", gameid.c_str(),
		      target.c_str());

	const SaveStateList saves = (*plugin)->listSaves(target.c_str());

	printf("Saves for target '%s':\n", target.c_str());
	printf("  Slot Description                                           \n"
	       "  ---- ------------------------------------------------------\n");
	for (uint i = 0; i < saves.size(); ++i)
		printf("  %-4s %s\n", saves[i].save_slot().c_str(), saves[i].description().c_str());

	conf.setActiveDomain(oldDomain);
}

// The entries of the target's directory: false when the path cannot be listed.
bool listGameDirectory(const Common::String &path, Common::FSList &files) {
	// The detector test and the target upgrade both list through this function, so detectGames
	// gets the same kind of listing in either case. Changing the mode here changes what both can
	// detect.
	Common::FSNode dir(path);
	return dir.getChildren(files, Common::FSNode::kListModeAll, false);
}

// Runs the detector on the directory of each configured target and compares the ids it finds with
// the configured one. It prints its verdicts and leaves the configuration as it is.
void testDetectorOnTargets() {
	int failure = 0;
	int success = 0;
	int total = 0;

	Common::ConfigManager::DomainMap &domains = Common::ConfigManager::instance().getGameDomains();
	for (Common::ConfigManager::DomainMap::const_iterator i = domains.begin(); i != domains.end(); ++i) {
		++total;
		const Common::String name = i->_key;
		Common::String gameid = i->_value.get("gameid");
		const Common::String path = i->_value.get("path");
		printf("Looking at target '%s', gameid '%s', path '%s' ...\n", name.c_str(), gameid.c_str(),
		       path.c_str());

		// The skipping paths leave both counters alone. The summary derives the skipped targets
		// from that: with 10 targets, 6 successes and 3 failures, it reports 10 - 3 - 6 = 1
		// skipped. A new way out of the loop must keep to this.
		if (path.empty()) {
			printf(" ... no path specified, skipping\n");
			continue;
		}
		// A target without a "gameid" entry is taken to be named after its game. The line printed
		// above still shows the entry as configured, that is, empty.
		if (gameid.empty())
			gameid = name;

		Common::FSList files;
		if (!listGameDirectory(path, files)) {
			printf(" ... invalid path, skipping\n");
			continue;
		}

		const GameList candidates = EngineManager::instance().detectGames(files);
		bool gameidDiffers = false;
		// One deviating candidate is enough to set the flag, and case does not count. For the id
		// "foo", the candidates "FOO" and "bar" set it, while "FOO" alone does not. With no
		// candidates it stays false, which is why the empty list is tested first below.
		for (uint c = 0; c < candidates.size(); ++c)
			gameidDiffers |= !gameid.equalsIgnoreCase(candidates[c].gameid());

		if (candidates.empty()) {
			printf(" FAILURE: No games detected\n");
			++failure;
		} else if (candidates.size() > 1) {
			if (gameidDiffers)
				printf(" WARNING: Multiple games detected, some/all with wrong gameid\n");
			else
				printf(" WARNING: Multiple games detected, but all have matching gameid\n");
			// An ambiguous result counts as a failure even when all the ids match, although the
			// text calls it a warning: success means exactly one candidate with the right id.
			++failure;
		} else if (gameidDiffers) {
			printf(" FAILURE: Wrong gameid detected\n");
			++failure;
		} else {
			printf(" SUCCESS: Game was detected correctly\n");
			++success;
		}

		// The candidates are printed whatever the verdict was, so that a wrong or ambiguous
		// detection can be compared with the target's entries.
		for (uint c = 0; c < candidates.size(); ++c) {
			const GameDescriptor &g = candidates[c];
			printf("    gameid '%s', desc '%s', language '%s', platform '%s'\n", g.gameid().c_str(),
			       g.description().c_str(), languageCode(g.language()), platformCode(g.platform()));
		}
	}

	printf("Detector test run: %d fail, %d success, %d skipped, out of %d\n", failure, success,
	       total - failure - success, total);
}

// Copies the settings into the transient domain, each key with its dashes turned into underscores.
void copySettingsToTransient(const Common::StringMap &settings) {
	Common::ConfigManager::Domain *transient =
	    Common::ConfigManager::instance().getDomain(Common::ConfigManager::kTransientDomain);
	for (Common::StringMap::const_iterator i = settings.begin(); i != settings.end(); ++i) {
		// The dashes are replaced in a copy of the key: "music-volume" is stored as
		// "music_volume", while the settings map keeps the dashed form. processSettings relies on
		// that when it reads "list-saves" after the first copy.
		Common::String key = i->_key;
		for (uint32 c = 0; c < key.size(); ++c) {
			if (key[c] == '-')
				key.setChar('_', c);
		}
		transient->setVal(key, i->_value);
	}
}

} // End of anonymous namespace

namespace Base {

// Each target passes through the same stages: list its directory, run the detector, settle on one
// candidate, then update the entries. Every skip comes before the first change to the domain, so a
// skipped target keeps its entries untouched. The loop edits the domains in place and neither adds
// nor removes one, which keeps the iterator valid.
void upgradeTargets() {
	printf("Upgrading all your existing targets\n");

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	Common::ConfigManager::DomainMap &domains = conf.getGameDomains();
	for (Common::ConfigManager::DomainMap::iterator i = domains.begin(); i != domains.end(); ++i) {
		Common::ConfigManager::Domain &dom = i->_value;
		const Common::String name = i->_key;
		Common::String gameid = dom.get("gameid");
		const Common::String path = dom.get("path");
		printf("Looking at target '%s', gameid '%s' ...\n", name.c_str(), gameid.c_str());

		if (path.empty()) {
			printf(" ... no path specified, skipping\n");
			continue;
		}
		if (gameid.empty())
			gameid = name;
		// The comparison with the candidates' ids below is exact, unlike the one in the detector
		// test, so the case has to be levelled here.
		gameid.toLowercase();

		Common::FSList files;
		if (!listGameDirectory(path, files)) {
			printf(" ... invalid path, skipping\n");
			continue;
		}

		// An unknown value has two effects further down. Among several candidates it matches just
		// those whose own value is unknown too, and at the end it allows the detected value to be
		// filled in.
		const Common::Language lang = Common::parseLanguage(dom.get("language"));
		const Common::Platform plat = Common::parsePlatform(dom.get("platform"));

		const GameList candidates = EngineManager::instance().detectGames(files);
		if (candidates.empty()) {
			printf(" ... failed to detect game, skipping\n");
			continue;
		}

		GameDescriptor g;
		// A single candidate is accepted without comparing its id, language or platform with the
		// target's, so the "gameid" written below can differ from the former one.
		if (candidates.size() == 1) {
			g = candidates[0];
		} else {
			GameList matches;
			for (uint c = 0; c < candidates.size(); ++c) {
				const GameDescriptor &cand = candidates[c];
				// All three must agree. For a target with id "foo", English and PC, the candidates
				// foo/English/PC and foo/German/PC leave one match, which is used. Two candidates
				// that are both foo/English/PC leave two, and the target is skipped.
				if (cand.gameid() == gameid && cand.language() == lang && cand.platform() == plat)
					matches.push_back(cand);
			}
			if (matches.size() != 1) {
				printf(" ... detected multiple games, could not establish unique match, skipping\n");
				continue;
			}
			g = matches[0];
		}

		dom.setVal("gameid", g.gameid());

		// The detector's answer replaces the stored options completely: when it gives none, an old
		// entry is removed rather than left behind.
		if (g.contains("guioptions")) {
			printf("  -> update guioptions to '%s'\n", g.getVal("guioptions").c_str());
			dom.setVal("guioptions", g.getVal("guioptions"));
		} else if (dom.contains("guioptions")) {
			dom.erase("guioptions");
		}

		// A known language or platform in the configuration is kept even if the detector reports
		// another. After a choice among several candidates these two steps change nothing, since
		// the chosen one already has the same language and platform as the target; they matter for
		// a single candidate.
		if (lang == Common::kLangUnknown && g.language() != Common::kLangUnknown) {
			printf("  -> set language to '%s'\n", languageCode(g.language()));
			dom.setVal("language", g.getVal("language"));
		}
		if (plat == Common::kPlatformUnknown && g.platform() != Common::kPlatformUnknown) {
			printf("  -> set platform to '%s'\n", platformCode(g.platform()));
			dom.setVal("platform", g.getVal("platform"));
		}
	}

	// Written once, after the loop, so the changes to all targets reach the disk together. This
	// also runs when every target was skipped.
	conf.flushToDisk();
}

// The parser returns the name of a command option and a trailing game or target name in the same
// string. The command names are therefore reserved: a last argument "help" is answered just like
// "--help". Each command branch must return false, or its name would go on to be looked up as a
// game.
bool processSettings(Common::String &command, Common::StringMap &settings) {
	// The options given before a command apply to it: "--themepath" to the theme list, "--savepath" to
	// the save list.
	copySettingsToTransient(settings);

	if (command == "list-targets") {
		printTargetList();
		return false;
	} else if (command == "list-games") {
		printGameList();
		return false;
	} else if (command == "list-saves") {
		// The parser stores the option's value under its dashed name before it returns the
		// command, so the target is read from there and not from the command string.
		printSaveList(settings.getVal("list-saves"));
		return false;
	} else if (command == "list-themes") {
		printThemeList();
		return false;
	} else if (command == "version") {
		printVersion();
		return false;
	} else if (command == "help") {
		printHelp();
		return false;
	} else if (command == "test-detector") {
		testDetectorOnTargets();
		return false;
	} else if (command == "upgrade-targets") {
		upgradeTargets();
		return false;
	}

	Common::ConfigManager &conf = Common::ConfigManager::instance();

	// Without a name this block is passed over and the active domain stays as it was.
	if (!command.empty()) {
		const GameDescriptor gd = EngineManager::instance().findGame(command);
		// This has to be asked before setActiveDomain, because that call provides a domain for a
		// bare game id as well, and afterwards the two cases could no longer be told apart.
		const bool configured = conf.hasGameDomain(command);
		if (!configured && gd.gameid().empty())
			usageError("Unrecognized game target '%s'", command.c_str());

		conf.setActiveDomain(command);
		if (!configured) {
			// A domain made on the fly for a game id: never written to the configuration file.
			conf.getActiveDomain()->setVal("id_came_from_command_line", "1");
		}
	}

	// A "--savepath" on the command line takes precedence; the environment is not even looked at
	// then.
	if (!settings.contains("savepath")) {
		const char *dir = getenv("TAVRION_SAVEPATH");
		// An unset, empty or overlong variable is passed over without a message: 255 characters
		// are accepted, 256 are not. A path that fails the checks below gives a warning and the
		// start continues, whereas a bad "--savepath" is refused by the parser.
		if (dir && *dir && strlen(dir) <= kMaxSavePathEnv) {
			Common::FSNode saveDir(dir);
			if (!saveDir.exists())
				warning("Non-existent TAVRION_SAVEPATH save path. It will be ignored.");
			else if (!saveDir.isWritable())
				warning("Non-writable TAVRION_SAVEPATH save path. It will be ignored.");
			else
				settings.setVal("savepath", dir);
		}
	}

	// The first copy ran before the environment was read, so a save path taken from there would be
	// missing from the transient domain without this second one. The other keys are set again to
	// the same values.
	copySettingsToTransient(settings);
	return true;
}

} // End of namespace Base
