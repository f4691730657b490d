// The informational commands of the executable, with a configuration file and the test engine
// plug-in loaded through the dynamic loader (beside one it refuses): the lists of games, targets and
// saves (save files the plug-in reads), the detector test with each of its verdicts, the target upgrade
// and the file it writes, and "TAVRION_SAVEPATH".
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test/host/commandline_run.h"
#include "test/host/engine/testengine_files.h"

namespace {

using CliTest::lines;

class CommandsExe : public CliTest::CliFixture {
protected:
	// A game directory holding the named data files.
	std::string gameDir(const std::string &rel, const std::vector<std::string> &files) {
		_games.dir(rel);
		for (const auto &f : files)
			_games.file(rel + "/" + f, "data");
		return _games.path(rel);
	}

	// The output split into blocks, one per "Looking at target" line, keyed by target name; the lines
	// before the first block and after the last go under "".
	static std::map<std::string, std::vector<std::string>> blocks(const std::string &out) {
		std::map<std::string, std::vector<std::string>> result;
		std::string current;
		for (const std::string &line : lines(out)) {
			const std::string head = "Looking at target '";
			if (line.compare(0, head.size(), head) == 0) {
				current = line.substr(head.size(), line.find('\'', head.size()) - head.size());
			} else if (line.compare(0, 1, " ") != 0) {
				current = "";
			}
			result[current].push_back(line);
		}
		return result;
	}

	HostTest::TempDir _games;
};

// A save file of the test engine holding only its description.
std::string saveFile(const std::string &description) {
	std::string s;
	for (uint32_t n : {(uint32_t)TEST_ENGINE_SAVE_TAG, (uint32_t)description.size()})
		for (int shift = 24; shift >= 0; shift -= 8)
			s += (char)((n >> shift) & 0xFF);
	return s + description;
}

const char kListHeader[] = "-------------------- ------------------------------------------------------";

TEST_F(CommandsExe, ListGamesThroughARealPlugin) {
	writeConfig();
	for (const char *arg : {"-z", "--list-games"}) {
		const TestSupport::ChildResult r = run({arg});
		EXPECT_EQ(0, r.exitStatus) << r.err;
		EXPECT_EQ("Game ID              Full Title                                            \n"
		          "-------------------- ------------------------------------------------------\n"
		          "alpha                Alpha Quest\n"
		          "beta                 Beta Saga\n"
		          "gamma                Gamma Run\n"
		          "tavtest              Tavrion Test Quest\n",
		          r.out);
		EXPECT_EQ("", r.err);
	}

	// Without plug-ins only the header.
	writeConfig("", "", false);
	const TestSupport::ChildResult none = run({"--list-games"});
	EXPECT_EQ(0, none.exitStatus);
	EXPECT_EQ(2u, lines(none.out).size());
}

// A plug-in file that needs a function the executable does not have is refused when it is opened, with
// the loader's reason, and the program goes on with the others.
TEST_F(CommandsExe, PluginNeedingAMissingHostSymbolIsRefusedAndTheOthersList) {
	HostTest::TempDir plugins;
	const std::string broken = plugins.path("missing_host_symbol.plugin");
	std::filesystem::copy_file(HostTest::brokenPlugin("missing_host_symbol"), broken);
	std::filesystem::copy_file(std::string(TAVRION_TEST_ENGINE_PLUGIN_DIR) + "/tavtest.plugin",
	                           plugins.path("tavtest.plugin"));
	writeConfig("pluginspath=" + plugins.root() + "\n", "", false);

	const TestSupport::ChildResult r = run({"-z"});
	ASSERT_TRUE(r.exited && r.exitStatus == 0) << describe(r);
	EXPECT_EQ(6u, lines(r.out).size()) << r.out;
	EXPECT_NE(std::string::npos, r.out.find("\ntavtest              Tavrion Test Quest\n")) << r.out;
	EXPECT_EQ(0u, r.err.find("WARNING: Failed loading plugin '" + broken + "' (")) << r.err;
	EXPECT_NE(std::string::npos, r.err.find("tavrionHostFunctionThatDoesNotExist")) << r.err;
	EXPECT_EQ(1u, CliTest::countOf(r.err, "WARNING: ")) << r.err;
}

TEST_F(CommandsExe, ListTargets) {
	writeConfig("", "[zeta]\ndescription=Zeta The Game\ngameid=alpha\n\n"
	                "[alpha]\npath=/somewhere\n\n"
	                "[other]\ngameid=alpha\n\n"
	                "[averyveryverylongtargetname]\ndescription=Long\n");
	const TestSupport::ChildResult r = run({"-t"});
	EXPECT_EQ(0, r.exitStatus);
	std::vector<std::string> got = lines(r.out);
	ASSERT_EQ(6u, got.size()) << r.out;
	EXPECT_EQ("Target               Description                                           ", got[0]);
	EXPECT_EQ(kListHeader, got[1]);
	std::vector<std::string> rows(got.begin() + 2, got.end());
	std::sort(rows.begin(), rows.end());
	// A target without a description takes the description of the game id spelled like its name;
	// its own "gameid" is not consulted.
	EXPECT_EQ(
	    (std::vector<std::string>{"alpha                Alpha Quest", "averyveryverylongtargetname Long",
	                              "other                ", "zeta                 Zeta The Game"}),
	    rows);

	// No targets: only the header.
	writeConfig();
	const TestSupport::ChildResult empty = run({"--list-targets"});
	EXPECT_EQ(0, empty.exitStatus);
	EXPECT_EQ(2u, lines(empty.out).size());
}

TEST_F(CommandsExe, ListSaves) {
	HostTest::TempDir saveDir;
	saveDir.file("savetarget.s00", saveFile("First save"));
	saveDir.file("savetarget.s12", saveFile("Twelfth save"));
	writeConfig("savepath=" + saveDir.root() + "\n",
	            "[savetarget]\ngameid=ALPHA\npath=/somewhere\n\n[lost]\ngameid=nosuchgame\n");
	const TestSupport::ChildResult r = run({"--list-saves=savetarget"});
	EXPECT_EQ(0, r.exitStatus) << r.err;
	const std::string expected = "Saves for target 'savetarget':\n"
	                             "  Slot Description                                           \n"
	                             "  ---- ------------------------------------------------------\n"
	                             "  0    First save\n"
	                             "  12   Twelfth save\n";
	ASSERT_GE(r.out.size(), expected.size()) << r.out;
	EXPECT_EQ(expected, r.out.substr(r.out.size() - expected.size()));

	// An unconfigured name is taken as the game id.
	const TestSupport::ChildResult byId = run({"--list-saves=alpha"});
	EXPECT_EQ(0, byId.exitStatus);
	EXPECT_NE(std::string::npos, byId.out.find("Saves for target 'alpha':\n")) << byId.out;

	// No plug-in for the game id is fatal.
	const TestSupport::ChildResult lost = run({"--list-saves=lost"});
	EXPECT_EQ(1, lost.exitStatus);
	EXPECT_NE(std::string::npos,
	          lost.err.find("Could not find any plugin to handle gameid 'nosuchgame' (target 'lost')!\n"))
	    << lost.err;
	EXPECT_EQ(std::string::npos, lost.out.find("Saves for target"));
}

TEST_F(CommandsExe, DetectorTestVerdicts) {
	const std::string alphaDir = gameDir("alpha", {"alpha.dat"});
	const std::string twinDir = gameDir("twin", {"twin.dat"});
	const std::string mixedDir = gameDir("mixed", {"mixed.dat"});
	const std::string emptyDir = gameDir("empty", {});
	writeConfig("", "[t_ok]\ngameid=ALPHA\npath=" + alphaDir +
	                    "\n\n"
	                    "[alpha]\npath=" +
	                    alphaDir +
	                    "\n\n"
	                    "[t_wrong]\ngameid=beta\npath=" +
	                    alphaDir +
	                    "\n\n"
	                    "[t_none]\ngameid=alpha\npath=" +
	                    emptyDir +
	                    "\n\n"
	                    "[t_twin]\ngameid=alpha\npath=" +
	                    twinDir +
	                    "\n\n"
	                    "[t_mixed]\ngameid=alpha\npath=" +
	                    mixedDir +
	                    "\n\n"
	                    "[t_nopath]\ngameid=alpha\n\n"
	                    "[t_badpath]\ngameid=alpha\npath=/nonexistent/dir\n");
	const TestSupport::ChildResult r = run({"--test-detector"});
	EXPECT_EQ(0, r.exitStatus) << r.err;
	auto b = blocks(r.out);

	const std::string alphaEn =
	    "    gameid 'alpha', desc 'Alpha Quest (DOS/English)', language 'en', platform 'pc'";
	const std::string alphaFr =
	    "    gameid 'alpha', desc 'Alpha Quest (DOS/French)', language 'fr', platform 'pc'";
	const std::string betaDe =
	    "    gameid 'beta', desc 'Beta Saga (Demo/Amiga/German)', language 'de', platform 'amiga'";
	typedef std::vector<std::string> V;
	EXPECT_EQ((V{"Looking at target 't_ok', gameid 'ALPHA', path '" + alphaDir + "' ...",
	             " SUCCESS: Game was detected correctly", alphaEn}),
	          b["t_ok"]);
	// Without a "gameid" the target's name is the game id.
	EXPECT_EQ((V{"Looking at target 'alpha', gameid '', path '" + alphaDir + "' ...",
	             " SUCCESS: Game was detected correctly", alphaEn}),
	          b["alpha"]);
	EXPECT_EQ((V{"Looking at target 't_wrong', gameid 'beta', path '" + alphaDir + "' ...",
	             " FAILURE: Wrong gameid detected", alphaEn}),
	          b["t_wrong"]);
	EXPECT_EQ((V{"Looking at target 't_none', gameid 'alpha', path '" + emptyDir + "' ...",
	             " FAILURE: No games detected"}),
	          b["t_none"]);
	EXPECT_EQ((V{"Looking at target 't_twin', gameid 'alpha', path '" + twinDir + "' ...",
	             " WARNING: Multiple games detected, but all have matching gameid", alphaEn, alphaFr}),
	          b["t_twin"]);
	EXPECT_EQ((V{"Looking at target 't_mixed', gameid 'alpha', path '" + mixedDir + "' ...",
	             " WARNING: Multiple games detected, some/all with wrong gameid", alphaEn, betaDe}),
	          b["t_mixed"]);
	EXPECT_EQ(
	    (V{"Looking at target 't_nopath', gameid 'alpha', path '' ...", " ... no path specified, skipping"}),
	    b["t_nopath"]);
	EXPECT_EQ((V{"Looking at target 't_badpath', gameid 'alpha', path '/nonexistent/dir' ...",
	             " ... invalid path, skipping"}),
	          b["t_badpath"]);
	EXPECT_EQ((V{"Detector test run: 4 fail, 2 success, 2 skipped, out of 8"}), b[""]);

	writeConfig();
	const TestSupport::ChildResult none = run({"--test-detector"});
	EXPECT_EQ("Detector test run: 0 fail, 0 success, 0 skipped, out of 0\n", none.out);
}

TEST_F(CommandsExe, UpgradeTargetsRewritesTheConfiguration) {
	const std::string alphaDir = gameDir("alpha", {"alpha.dat"});
	const std::string betaDir = gameDir("beta", {"beta.dat"});
	const std::string twinDir = gameDir("twin", {"twin.dat"});
	const std::string emptyDir = gameDir("empty", {});
	writeConfig("", "[u_re]\ngameid=gamma\ndescription=Keep Me\nguioptions=sndNoSubs\npath=" + betaDir +
	                    "\n\n"
	                    "[u_keep]\ngameid=alpha\nlanguage=fr\npath=" +
	                    alphaDir +
	                    "\n\n"
	                    "[u_twin]\ngameid=Alpha\nlanguage=fr\nplatform=pc\npath=" +
	                    twinDir +
	                    "\n\n"
	                    "[u_amb]\ngameid=alpha\npath=" +
	                    twinDir +
	                    "\n\n"
	                    "[u_none]\ngameid=alpha\npath=" +
	                    emptyDir +
	                    "\n\n"
	                    "[u_nopath]\ngameid=alpha\n\n"
	                    "[u_bad]\ngameid=alpha\npath=/nonexistent/dir\n");
	const TestSupport::ChildResult r = run({"--upgrade-targets"});
	EXPECT_EQ(0, r.exitStatus) << r.err;
	auto b = blocks(r.out);
	typedef std::vector<std::string> V;
	EXPECT_EQ((V{"Upgrading all your existing targets"}), b[""]);
	EXPECT_EQ((V{"Looking at target 'u_re', gameid 'gamma' ...", "  -> set language to 'de'",
	             "  -> set platform to 'amiga'"}),
	          b["u_re"]);
	EXPECT_EQ((V{"Looking at target 'u_keep', gameid 'alpha' ...", "  -> update guioptions to 'sndNoSpeech'",
	             "  -> set platform to 'pc'"}),
	          b["u_keep"]);
	EXPECT_EQ(
	    (V{"Looking at target 'u_twin', gameid 'Alpha' ...", "  -> update guioptions to 'sndNoSpeech'"}),
	    b["u_twin"]);
	EXPECT_EQ((V{"Looking at target 'u_amb', gameid 'alpha' ...",
	             " ... detected multiple games, could not establish unique match, skipping"}),
	          b["u_amb"]);
	EXPECT_EQ((V{"Looking at target 'u_none', gameid 'alpha' ...", " ... failed to detect game, skipping"}),
	          b["u_none"]);
	EXPECT_EQ((V{"Looking at target 'u_nopath', gameid 'alpha' ...", " ... no path specified, skipping"}),
	          b["u_nopath"]);
	EXPECT_EQ((V{"Looking at target 'u_bad', gameid 'alpha' ...", " ... invalid path, skipping"}),
	          b["u_bad"]);

	CliTest::ConfigFile conf = CliTest::readConfig(configPath());
	typedef std::map<std::string, std::string> M;
	// One candidate of another game id: taken; guioptions removed; language and platform filled in;
	// the description stays.
	EXPECT_EQ((M{{"gameid", "beta"},
	             {"description", "Keep Me"},
	             {"language", "de"},
	             {"platform", "amiga"},
	             {"path", betaDir}}),
	          conf["u_re"]);
	// A language the target has is never overwritten.
	EXPECT_EQ((M{{"gameid", "alpha"},
	             {"language", "fr"},
	             {"platform", "pc"},
	             {"guioptions", "sndNoSpeech"},
	             {"path", alphaDir}}),
	          conf["u_keep"]);
	// Of several candidates the one of the target's game id, language and platform.
	EXPECT_EQ((M{{"gameid", "alpha"},
	             {"language", "fr"},
	             {"platform", "pc"},
	             {"guioptions", "sndNoSpeech"},
	             {"path", twinDir}}),
	          conf["u_twin"]);
	EXPECT_EQ((M{{"gameid", "alpha"}, {"path", twinDir}}), conf["u_amb"]);
	EXPECT_EQ((M{{"gameid", "alpha"}}), conf["u_nopath"]);
}

TEST_F(CommandsExe, SavePathFromTheEnvironment) {
	writeConfig("", quitLauncherTarget());
	// A missing directory is warned about and ignored.
	const TestSupport::ChildResult missing = run({}, {{"TAVRION_SAVEPATH", "/nonexistent/saves"}});
	EXPECT_EQ(0, missing.exitStatus);
	EXPECT_NE(std::string::npos,
	          missing.err.find("WARNING: Non-existent TAVRION_SAVEPATH save path. It will be ignored.!\n"))
	    << missing.err;

	// Too long a value is ignored without a word; a save path on the command line wins unexamined.
	const TestSupport::ChildResult tooLong = run({}, {{"TAVRION_SAVEPATH", "/" + std::string(255, 'x')}});
	EXPECT_EQ(std::string::npos, tooLong.err.find("TAVRION_SAVEPATH")) << tooLong.err;
	const TestSupport::ChildResult overridden =
	    run({"--savepath=" + home()}, {{"TAVRION_SAVEPATH", "/nonexistent/saves"}});
	EXPECT_EQ(std::string::npos, overridden.err.find("TAVRION_SAVEPATH")) << overridden.err;

	// A usable directory becomes this run's save path: a recording starts its files there.
	HostTest::TempDir saves;
	const TestSupport::ChildResult used = run({"--record-mode=record"}, {{"TAVRION_SAVEPATH", saves.root()}});
	EXPECT_EQ(0, used.exitStatus);
	EXPECT_EQ(0, access(saves.path("record.time").c_str(), F_OK)) << used.err;
}

} // End of anonymous namespace
