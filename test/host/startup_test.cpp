// The start-up and the launcher-and-engine loop of the executable under SDL's dummy drivers, with the
// test engine plug-in: a start without target (the launcher), the debug level, a game id no plug-in knows, a
// game run from the command line (caption, search set, debug channels, settings), the ways back to the
// launcher, engine creation failures, the exit status of a fatal error, and the end of a recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "test/host/commandline_run.h"

namespace {

using CliTest::countOf;

class StartupExe : public CliTest::CliFixture {
protected:
	void SetUp() override {
		CliTest::CliFixture::SetUp();
		_gameDir = _dirs.dir("game");
		_dirs.file("game/alpha.dat", "data");
		_extraDir = _dirs.dir("extra");
		_dirs.file("extra/extra.dat", "extra");
	}

	// A target of the test engine with the given extra lines.
	std::string target(const std::string &name, const std::string &lines) {
		return "[" + name + "]\ngameid=alpha\npath=" + _gameDir + "\n" + lines + "\n";
	}

	// What the handheld backend prints when it starts in the home directory and the launcher's graphics
	// are set up.
	std::string backendStartLines() const {
		return "Current working directory: " + home() + "\nCurrent save directory: " + home() +
		       "/saves\nPassing to OSystem::SDL initBackend.\nGFX_NORMAL\n";
	}

	// How many times the plug-ins were loaded (the scan's debug line for the plug-in directory).
	static size_t pluginLoads(const std::string &out) {
		return countOf(out, std::string("Reading plugins from plugin directory '") +
		                        TAVRION_TEST_ENGINE_PLUGIN_DIR + "'");
	}

	HostTest::TempDir _dirs;
	std::string _gameDir;
	std::string _extraDir;
};

TEST_F(StartupExe, StartWithoutTargetOpensTheLauncherAndQuittingItEnds) {
	HostTest::TempDir saves;
	writeConfig("savepath=" + saves.root() + "\nlastselectedgame=gone\n", quitLauncherTarget());
	const TestSupport::ChildResult r = run({"--record-mode=record"});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(0, r.exitStatus) << r.err;
	EXPECT_EQ(backendStartLines() + "ENGINE quit from the launcher\n", r.out);
	// Closed by the quit as by its Quit button: no game selected, none remembered.
	EXPECT_EQ(0u, CliTest::readConfig(configPath())["tavrion"].count("lastselectedgame"));
	// The event recorder was started after the graphics, and its recording is finished at shutdown
	// into the configured save directory (not the working directory).
	EXPECT_EQ(0, access(saves.path("record.bin").c_str(), F_OK)) << r.err;
	EXPECT_NE(0, access((home() + "/record.bin").c_str(), F_OK));
	EXPECT_EQ(std::string::npos, r.err.find("recording was not saved")) << r.err;

	// An informational command never starts the backend.
	HostTest::TempDir untouched;
	writeConfig("savepath=" + untouched.root() + "\n");
	const TestSupport::ChildResult info = run({"--record-mode=record", "--list-targets"});
	EXPECT_EQ(0, info.exitStatus);
	EXPECT_NE(0, access(untouched.path("record.time").c_str(), F_OK));
}

TEST_F(StartupExe, DebugLevel) {
	writeConfig("", quitLauncherTarget());
	const struct {
		std::vector<std::string> args;
		std::string line;
	} cases[] = {
	    {{"-d3"}, "Debuglevel (from command line): 3\n"},
	    {{"--debuglevel"}, "Debuglevel (from command line): 0\n"},
	    {{"-d", " -2x"}, "Debuglevel (from command line): -2\n"},
	    {{"--debuglevel=abc", "--list-targets"}, "Debuglevel (from command line): 0\n"},
	};
	for (const auto &c : cases) {
		const TestSupport::ChildResult r = run(c.args);
		EXPECT_EQ(0, r.exitStatus) << c.args[0];
		EXPECT_EQ(0u, r.out.find(c.line)) << r.out;
	}

	// From the configuration: no line, but the level applies (level 1 shows the plug-in scan).
	writeConfig("debuglevel=1\n");
	const TestSupport::ChildResult conf = run({"--list-targets"});
	EXPECT_EQ(0, conf.exitStatus);
	EXPECT_EQ(std::string::npos, conf.out.find("Debuglevel (from command line)"));
	EXPECT_EQ(1u, pluginLoads(conf.out)) << conf.out;

	// A configured level that is not a number is fatal: exit status 1.
	writeConfig("debuglevel=abc\n");
	const TestSupport::ChildResult bad = run({});
	EXPECT_TRUE(bad.exited);
	EXPECT_EQ(1, bad.exitStatus);
	EXPECT_NE(std::string::npos, bad.err.find("'abc' is not a valid integer!\n")) << bad.err;
}

TEST_F(StartupExe, GameIdThatNoPluginKnows) {
	writeConfig("", "[lost]\ngameid=NoSuchGame\npath=" + _gameDir + "\n\n" + quitLauncherTarget());
	const TestSupport::ChildResult r = run({"lost"});
	EXPECT_EQ(0, r.exitStatus);
	EXPECT_EQ(backendStartLines() + "User picked target 'lost' (gameid 'nosuchgame')...\n"
	                                "  Looking for a plugin supporting this gameid... failed\n"
	                                "ENGINE quit from the launcher\n",
	          r.out);
	EXPECT_EQ(
	    "WARNING: nosuchgame is an invalid gameid. Use the --list-games option to list supported gameid!\n"
	    "WARNING: Could not find any engine capable of running the selected game!\n",
	    r.err.substr(r.err.find("WARNING: nosuchgame")));
	// A target with its own "gameid" is remembered as the last one selected.
	EXPECT_EQ("lost", CliTest::readConfig(configPath())["tavrion"]["lastselectedgame"]);
}

TEST_F(StartupExe, GameRunsFromTheCommandLineAndQuits) {
	writeConfig("", target("run1", "description=My Run\nextrapath=" + _extraDir));
	const TestSupport::ChildResult r =
	    run({"-d1", "--debugflags=script,,sound graphics ,zzz", "-m77", "run1"});
	EXPECT_EQ(0, r.exitStatus) << r.err;
	const std::string out = r.out;
	EXPECT_NE(std::string::npos,
	          out.find("User picked target 'run1' (gameid 'alpha')...\n"
	                   "  Looking for a plugin supporting this gameid... Tavrion Test Engine\n"
	                   "  Starting 'Alpha Quest'\n"))
	    << out;
	EXPECT_NE(std::string::npos, out.find("ENGINE run target=run1 gameid=alpha extra=\n"));
	EXPECT_NE(std::string::npos, out.find("ENGINE channels script=1 sound=1 graphics=1\n"));
	EXPECT_NE(std::string::npos, out.find("ENGINE music_volume=77\n"));
	EXPECT_NE(std::string::npos, out.find("ENGINE caption=My Run\n"));
	EXPECT_NE(std::string::npos, out.find("ENGINE file alpha.dat found\n"));
	EXPECT_NE(std::string::npos, out.find("ENGINE file extra.dat found\n"));
	EXPECT_NE(std::string::npos, r.err.find("WARNING: Engine does not support debug level 'zzz'!\n"));
	EXPECT_EQ(1u, countOf(r.err, "debug level")) << r.err;
	// A plain quit ends the program: no second plug-in load for a launcher.
	EXPECT_EQ(1u, pluginLoads(out));

	CliTest::ConfigFile conf = CliTest::readConfig(configPath());
	EXPECT_EQ("run1", conf["tavrion"]["lastselectedgame"]);
	EXPECT_EQ("1.1.1", conf["tavrion"]["versioninfo"]);
	// Command-line settings stay out of the file.
	EXPECT_EQ(0u, conf["run1"].count("music_volume"));
}

TEST_F(StartupExe, CaptionFallsBackToTheGamesDescription) {
	writeConfig("", target("plain", ""));
	const TestSupport::ChildResult r = run({"plain"});
	EXPECT_EQ(0, r.exitStatus) << r.err;
	EXPECT_NE(std::string::npos, r.out.find("ENGINE caption=Alpha Quest\n")) << r.out;
	EXPECT_NE(std::string::npos, r.out.find("ENGINE file extra.dat missing\n"));
	EXPECT_NE(std::string::npos, r.out.find("ENGINE channels script=0 sound=0 graphics=0\n"));
}

TEST_F(StartupExe, GameIdWithoutTargetStartsInAFreshDomain) {
	writeConfig();
	const TestSupport::ChildResult r = run({"--path=" + _gameDir, "ALPHA"});
	EXPECT_EQ(0, r.exitStatus) << r.err;
	EXPECT_NE(std::string::npos, r.out.find("User picked target 'ALPHA' (gameid 'alpha')...\n")) << r.out;
	EXPECT_NE(std::string::npos, r.out.find("ENGINE file alpha.dat found\n"));
	EXPECT_EQ(0u, CliTest::readConfig(configPath()).count("ALPHA"));
}

TEST_F(StartupExe, WaysBackToTheLauncher) {
	const std::string aFile = _dirs.file("notadir", "x");
	writeConfig("", target("rtl", "testengine_action=rtl") + target("fail", "testengine_action=fail") +
	                    target("noengine", "testengine_action=noengine") +
	                    target("nodata", "testengine_action=nodata") +
	                    "[badpath]\ngameid=alpha\npath=" + aFile + "\n\n" + quitLauncherTarget());
	const struct {
		const char *target;
		std::string warning; // empty: none
	} cases[] = {
	    {"rtl", ""},
	    {"fail", ""},
	    // Success reported without an engine is a failure all the same.
	    {"noengine", "WARNING: Tavrion Test Engine failed to instantiate engine: Unknown error (target "
	                 "'noengine', path '" +
	                     _gameDir + "')!\n"},
	    {"nodata",
	     "WARNING: Tavrion Test Engine failed to instantiate engine: Unable to locate game data (target "
	     "'nodata', path '" +
	         _gameDir + "')!\n"},
	    {"badpath",
	     "WARNING: Tavrion Test Engine failed to instantiate engine: Invalid game path (target 'badpath', "
	     "path '" +
	         aFile + "')!\n"},
	};
	for (const auto &c : cases) {
		const TestSupport::ChildResult r = run({"-d1", c.target});
		EXPECT_TRUE(r.exited) << c.target;
		EXPECT_EQ(0, r.exitStatus) << c.target << r.err;
		// Back to the launcher: the plug-ins are loaded again.
		EXPECT_EQ(2u, pluginLoads(r.out)) << c.target << "\n" << r.out;
		EXPECT_EQ(1u, countOf(r.out, "ENGINE quit from the launcher\n")) << c.target;
		if (!c.warning.empty()) {
			EXPECT_NE(std::string::npos, r.err.find(c.warning)) << c.target << "\n" << r.err;
		} else {
			EXPECT_EQ(std::string::npos, r.err.find("failed to instantiate")) << c.target;
		}
	}
}

TEST_F(StartupExe, FatalErrorInTheEngineExitsWithOne) {
	writeConfig("", target("boom", "testengine_action=error"));
	const TestSupport::ChildResult r = run({"boom"});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Test engine gives up!\n")) << r.err;
}

} // End of anonymous namespace
