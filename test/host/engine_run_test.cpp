// The executable running the test engine plug-in for real, under SDL's dummy video and audio drivers:
// a configured target started from the command line, what the engine finds set up for it (caption,
// search set with the game directory and "extrapath", debug channels, screen, sound, save files), the
// events that reach it (quit, return to the launcher, main menu, mute), the detector's messages, the
// exit status of a normal and a fatal end, and the configuration file afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test/host/commandline_run.h"
#include "test/host/engine/testengine_files.h"

namespace {

using CliTest::ConfigFile;
using CliTest::countOf;
using CliTest::readConfig;

// Each test writes a configuration whose testengine_action key tells the test engine what to do,
// starts the program through run(), and then checks the printed "ENGINE" lines, the exit status
// and in some cases the configuration file left behind.
class EngineRunTest : public CliTest::CliFixture {
protected:
	std::string gameDir, extraDir, saveDir;

	void SetUp() override {
		CliTest::CliFixture::SetUp();
		// A skip in the base SetUp only returns from that function, so this one has to stop by
		// itself before it creates files.
		if (IsSkipped())
			return;
		gameDir = _home.dir("game");
		extraDir = _home.dir("extra");
		saveDir = _home.dir("saves");
		_home.file("game/tavtest.dat", CliTest::testEngineFileContents(kTestEngineDat));
		// Upper case on disk, while the detector's report further down names it "tavtest.idx", so
		// these runs also cover file names that differ in case.
		_home.file("game/TAVTEST.IDX", CliTest::testEngineFileContents(kTestEngineIdx));
		// Lies outside the game directory, so the engine can find it only through "extrapath".
		_home.file("extra/extra.dat", "extra data");
	}

	// Writes ".tavrionrc" with the plug-in directory and save path, and a target "mygame" with the
	// game's directory, the extra path and these further keys.
	void writeConfig(const std::string &targetLines, const std::string &more = "") {
		// The qualified name is needed: this method hides the base one and takes the same two
		// strings, so a plain call would recurse without end. The text in more follows the
		// target's own lines and must open a new section, or its keys would become part of
		// [mygame].
		CliTest::CliFixture::writeConfig("savepath=" + saveDir + "\n", "[mygame]\npath=" + gameDir +
		                                                                   "\nextrapath=" + extraDir + "\n" +
		                                                                   targetLines + "\n" + more);
	}
};

TEST_F(EngineRunTest, AConfiguredTargetRunsFromStartToShutdown) {
	writeConfig("gameid=tavtest\ndescription=My Test Game\ntestengine_action=quit");
	// "sound" is left out on purpose: the channels line below must show it as 0 next to the two
	// named channels.
	const TestSupport::ChildResult r = run({"--debugflags=script,graphics", "mygame"});
	// Stops here if the program did not exit by itself, since the exit status would then mean
	// nothing.
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);

	const std::string &out = r.out;
	EXPECT_NE(std::string::npos, out.find("ENGINE run target=mygame gameid=tavtest extra=\n")) << describe(r);
	EXPECT_NE(std::string::npos, out.find("ENGINE caption=My Test Game\n")) << describe(r);
	EXPECT_NE(std::string::npos, out.find("ENGINE channels script=1 sound=0 graphics=1\n")) << describe(r);
	EXPECT_NE(std::string::npos, out.find("ENGINE file tavtest.dat found\n"))
	    << "the game directory is searched";
	EXPECT_NE(std::string::npos, out.find("ENGINE file extra.dat found\n")) << "so is the extra path";
	EXPECT_NE(std::string::npos, out.find("ENGINE screen 320x200 mode=0 pixel=120\n")) << describe(r);
	EXPECT_NE(std::string::npos, out.find("ENGINE sound ready=1 playing=1\n")) << describe(r);
	EXPECT_NE(std::string::npos, out.find("ENGINE end shouldQuit=1 pauses=0 resumes=0\n")) << describe(r);
	// Exactly one deletion: none would mean a leaked engine, two a double delete.
	EXPECT_EQ(1u, countOf(out, "ENGINE deleted\n")) << describe(r);
	EXPECT_EQ(std::string::npos, r.err.find("Sound initialization failed")) << describe(r);
	EXPECT_EQ(std::string::npos, r.err.find("does not support debug level")) << describe(r);

	const ConfigFile conf = readConfig(configPath());
	// The at() calls below throw on a missing key, so the section is checked first.
	ASSERT_TRUE(conf.count("mygame"));
	EXPECT_EQ("mygame", conf.at("tavrion").at("lastselectedgame"));
	// The test wrote no "guioptions" line, so this value can only come from the run itself.
	EXPECT_EQ("sndNoSpeech", conf.at("mygame").at("guioptions"))
	    << "the detected release's options are stored";
	EXPECT_EQ("tavtest", conf.at("mygame").at("gameid"));
}

TEST_F(EngineRunTest, AFatalErrorEndsWithStatusOne) {
	writeConfig("gameid=tavtest\ntestengine_action=error");
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(1, r.exitStatus) << describe(r);
	EXPECT_NE(std::string::npos, r.err.find("Test engine gives up!\n")) << describe(r);
	// The fatal error leaves the engine's run at once, so the closing line that the other tests
	// look for is not printed.
	EXPECT_EQ(std::string::npos, r.out.find("ENGINE end")) << describe(r);
}

TEST_F(EngineRunTest, AReturnToTheLauncherEndsTheGameAndTheProgramGoesOn) {
	// The engine asks only for the launcher, so the launcher must be ended as well for the program
	// to exit; the added section is there for that.
	writeConfig("gameid=tavtest\ntestengine_action=rtl", quitLauncherTarget());
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	// A second "run" line would mean that the launcher had started the target again.
	EXPECT_EQ(1u, countOf(r.out, "ENGINE run ")) << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("ENGINE event 16\n"))
	    << "the engine sees the request" << describe(r);
	// shouldQuit reads 1 here just as it does after a plain quit; the event number, 16 here and 10
	// for the menu's quit, tells the two apart.
	EXPECT_NE(std::string::npos, r.out.find("ENGINE end shouldQuit=1")) << describe(r);
	EXPECT_EQ(1u, countOf(r.out, "ENGINE deleted\n")) << describe(r);
}

TEST_F(EngineRunTest, ASlotIsSavedWithAThumbnailAndLoadedAgain) {
	// Actions are separated by commas and run in order, so the slot is saved and loaded before the
	// engine quits.
	writeConfig("gameid=tavtest\ntestengine_action=savecycle,quit");
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("ENGINE saved slot 1 thumbnail=1 ok=1\n")) << describe(r);
	// The description and the state have to come back from the file. The thumbnail is 160x100,
	// half of the 320x200 screen in each direction.
	EXPECT_NE(std::string::npos,
	          r.out.find("ENGINE loaded slot 1 ok=1 desc=First save thumbnail=160x100x2 state=12345678\n"))
	    << describe(r);
	// The file is named after the target and not the game id, with the slot in two digits: slot 1
	// of "mygame" gives "mygame.s01".
	EXPECT_TRUE(std::filesystem::exists(saveDir + "/mygame.s01"));
}

TEST_F(EngineRunTest, TheMainMenuKeyAndMuteReachTheRunningEngine) {
	// The music volume starts at 100, so that a 0 reported after muting cannot be the configured
	// value.
	writeConfig("gameid=tavtest\nmusic_volume=100\ntestengine_action=menu:p,mute,quit");
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	// The menu's "Resume" key closes it; the engine is paused while it is open.
	const size_t action = r.out.find("ENGINE action menu:p\n");
	ASSERT_NE(std::string::npos, action) << describe(r);
	// Searched as one string, so the engine may print nothing between the pause and the resume.
	const size_t paused = r.out.find("ENGINE paused\nENGINE resumed\n");
	// If the pair is missing, paused is npos, the largest size_t, and this check passes; the next
	// one then fails, because nothing is greater than npos.
	EXPECT_LT(action, paused) << describe(r);
	EXPECT_LT(paused, r.out.find("ENGINE action mute\n")) << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("ENGINE mute=true volumes=0,0,0\n")) << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("ENGINE end shouldQuit=1 pauses=1 resumes=1\n")) << describe(r);
}

TEST_F(EngineRunTest, TheMainMenuQuitsTheGame) {
	// There is no "quit" action in the list, so the end of the game must come from the menu's key.
	writeConfig("gameid=tavtest\ntestengine_action=menu:q");
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("ENGINE event 10\n")) << describe(r);
	// The engine is resumed even though the menu quits the game, so pauses and resumes stay
	// balanced.
	EXPECT_NE(std::string::npos, r.out.find("ENGINE end shouldQuit=1 pauses=1 resumes=1\n")) << describe(r);
	EXPECT_EQ(1u, countOf(r.out, "ENGINE deleted\n")) << describe(r);
}

TEST_F(EngineRunTest, AnUnknownReleaseIsReportedAndRecognisedByItsFileNames) {
	std::string changed = CliTest::testEngineFileContents(kTestEngineDat);
	// An XOR with a value other than zero changes the byte whatever it was, while the name and the
	// length of the file stay as they were.
	changed[10] ^= 0x55;
	_home.file("game/tavtest.dat", changed);
	writeConfig("gameid=tavtest\ntestengine_action=quit");
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("The game in '" + gameDir + "' seems to be unknown.\n"))
	    << describe(r);
	// The index file is untouched, so its usual checksum and size are reported, under the
	// lower-case name although the file on disk is in upper case.
	EXPECT_NE(std::string::npos,
	          r.out.find("  \"tavtest.idx\", \"" + std::string(kTestEngineIdx.md5) + "\", 1234\n"))
	    << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("variant of tavtest.\n")) << describe(r);
	// The target still runs, but extra is "Variant", where an exact match of the release leaves it
	// empty.
	EXPECT_NE(std::string::npos, r.out.find("ENGINE run target=mygame gameid=tavtest extra=Variant\n"))
	    << describe(r);
}

TEST_F(EngineRunTest, AnObsoleteGameIdIsUpgradedInTheConfiguration) {
	writeConfig("gameid=oldtavtest\ntestengine_action=quit");
	const TestSupport::ChildResult r = run({"mygame"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_NE(std::string::npos, r.err.find("WARNING: Target upgraded from oldtavtest to tavtest!\n"))
	    << describe(r);
	EXPECT_NE(std::string::npos, r.out.find("ENGINE run target=mygame gameid=tavtest")) << describe(r);
	// The new id is written back too, so the next start reads the current one.
	EXPECT_EQ("tavtest", readConfig(configPath()).at("mygame").at("gameid"));
}

TEST_F(EngineRunTest, TargetsThatCannotStartGoBackToTheLauncher) {
	// A directory that exists but holds no game files: the engine's plug-in is found, and only the
	// detection can fail.
	const std::string empty = _home.dir("empty");
	writeConfig("gameid=tavtest", "[nodata]\ngameid=tavtest\npath=" + empty +
	                                  "\n\n[noplugin]\ngameid=nosuchgame\npath=" + gameDir + "\n\n" +
	                                  quitLauncherTarget());

	TestSupport::ChildResult r = run({"nodata"});
	ASSERT_TRUE(r.exited) << describe(r);
	// A target that cannot start is not fatal: the program goes on to the launcher and ends
	// normally from there.
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_EQ(std::string::npos, r.out.find("ENGINE run")) << describe(r);
	EXPECT_NE(std::string::npos, r.err.find("failed to instantiate engine")) << describe(r);
	EXPECT_TRUE(readConfig(configPath()).count("nodata")) << "a configured target is kept";

	// This target has a directory with real game files, so its unknown id alone makes it fail.
	r = run({"noplugin"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_NE(std::string::npos,
	          r.err.find("WARNING: Could not find any engine capable of running the selected game!\n"))
	    << describe(r);
}

TEST_F(EngineRunTest, AGameIdFromTheCommandLineRunsWithoutBecomingATarget) {
	writeConfig("gameid=tavtest");
	// The configuration has no section called "tavtest", only "mygame" with that id, so the
	// argument is taken as a game id and the option supplies the directory.
	const TestSupport::ChildResult r = run({"--path=" + gameDir, "tavtest"});
	ASSERT_TRUE(r.exited) << describe(r);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	// The id doubles as the target name of this run.
	EXPECT_NE(std::string::npos, r.out.find("ENGINE run target=tavtest gameid=tavtest extra=\n"))
	    << describe(r);
	// Without a "description" setting the caption is the detected game's own text; the first test
	// shows the setting taking its place.
	EXPECT_NE(std::string::npos, r.out.find("ENGINE caption=Tavrion Test Quest")) << describe(r);
	EXPECT_FALSE(readConfig(configPath()).count("tavtest")) << "the domain of this run is never written";
}

} // End of anonymous namespace
