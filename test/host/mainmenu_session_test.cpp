// The in-game main menu in a real X window under Xvfb, driven with xdotool like a user: a game started
// from the launcher, the menu opened with its key, a save with a typed description (and the game
// screen's thumbnail), a load of that save, the return to the launcher, the same save loaded from the
// launcher's Load button (the game starts on it), another return and the quit; screenshots are
// checked on the way and the configuration file at the end. Skipped when Xvfb, xdotool or ImageMagick is
// missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "host/commandline.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/host/commandline_run.h"
#include "test/host/session_fixture.h"
#include "test/support/xvfb_session.h"

namespace {

using TestSupport::Screenshot;
using Rect = TestSupport::ScreenRect;
using TestSupport::XvfbSession;

// Where the built-in theme puts the dialogs and the widgets the session clicks on the 320x240 overlay
// (a widget's place relative to its dialog), found in a child on SDL's dummy driver; "row" holds the
// list's top padding in y and a row's height in h.
std::map<std::string, Rect> layout() {
	return overlayLayout([](GUI::GuiManager &gui) {
		for (const char *name : {"Launcher.StartButton", "Launcher.LoadGameButton", "Launcher.QuitButton",
		                         "GlobalMenu", "SaveLoadChooser", "SaveLoadChooser.List"})
			printThemeRect(gui, name, name);
		printListRow(gui);
	});
}

class MainMenuSession : public SessionFixture {};

TEST_F(MainMenuSession, SaveLoadReturnToTheLauncherLoadFromItAndQuit) {
	const std::map<std::string, Rect> rects = layout();
	ASSERT_EQ(7u, rects.size());
	const Rect chooser = rects.at("SaveLoadChooser");
	Rect list = rects.at("SaveLoadChooser.List");
	list.x += chooser.x;
	list.y += chooser.y;
	const Rect row = rects.at("row");
	const Rect menuArea = rects.at("GlobalMenu");
	auto rowCentre = [&](int i) { return list.y + row.y + i * row.h + row.h / 2; };

	writeConfig("savepath=" + _saveDir + "\nlastselectedgame=alpha\n",
	            "[alpha]\ngameid=tavtest\ndescription=Alpha Target\npath=" + _gameDir +
	                "\ntestengine_action=play\n");

	XvfbSession x;
	ASSERT_NO_FATAL_FAILURE(startProgram(x));
	auto failed = [&](const char *where) { return x.failure(where, "mainmenu-session-failed.ppm"); };

	// The launcher, then the remembered game started.
	const Rect start = rects.at("Launcher.StartButton");
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.width == 320 && s.height == 240 && s.litPixels(start.x, start.y, start.w, start.h) > 0;
	})) << failed("no launcher frame");
	const Screenshot launcher = x.waitForSteadyScreen();
	ASSERT_TRUE(x.click(start.cx(), start.cy()));
	ASSERT_TRUE(x.waitForOutput("ENGINE screen 320x200")) << failed("the game did not start");
	Screenshot game;
	ASSERT_TRUE(x.waitForScreen(showsGame, &game)) << failed("no game picture");

	// The menu key: the menu over the game, the engine paused; the menu as it stands.
	auto openMenu = [&](size_t count) {
		EXPECT_TRUE(x.key("ctrl+F5"));
		EXPECT_TRUE(x.waitForOutput("ENGINE paused\n", count)) << failed("the menu did not open");
		EXPECT_TRUE(x.waitForScreen([&](const Screenshot &s) {
			return s.differencesIn(game, menuArea.x, menuArea.y, menuArea.w, menuArea.h) > 100;
		})) << failed("no menu on the screen");
		return x.waitForSteadyScreen();
	};
	// The menu's key for a chooser, and the chooser over the menu.
	auto openChooser = [&](const Screenshot &menu, const char *key) {
		EXPECT_TRUE(x.key(key));
		EXPECT_TRUE(x.waitForScreen([&](const Screenshot &s) {
			return s.differencesIn(menu, list.x, list.y, list.w, list.h) > 100;
		})) << failed("no chooser");
		x.waitForSteadyScreen();
	};

	// Save into the second row with a typed description; the game goes on.
	openChooser(openMenu(1), "s");
	ASSERT_TRUE(x.click(list.x + 20, rowCentre(1)));
	ASSERT_TRUE(x.type("Xvfb save"));
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.waitForOutput("ENGINE saved slot 1 thumbnail=1 ok=1\n")) << failed("no save");
	ASSERT_TRUE(x.waitForOutput("ENGINE resumed\n")) << failed("the game did not resume");
	EXPECT_TRUE(x.waitForScreen(showsGame)) << failed("the game picture is not back");
	EXPECT_TRUE(std::filesystem::exists(_saveDir + "/alpha.s01"));

	// Load it again: the description and the thumbnail come back.
	openChooser(openMenu(2), "l");
	ASSERT_TRUE(x.click(list.x + 20, rowCentre(1)));
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(
	    x.waitForOutput("ENGINE loaded slot 1 ok=1 desc=Xvfb save thumbnail=160x100x2 state=12345678\n"))
	    << failed("no load");
	EXPECT_TRUE(x.waitForScreen(showsGame)) << failed("the game picture is not back");

	// Return to the launcher: the engine ends and the launcher shows its list again.
	auto returnToLauncher = [&](size_t menus, size_t runs) {
		openMenu(menus);
		EXPECT_TRUE(x.key("r"));
		EXPECT_TRUE(x.waitForOutput("ENGINE deleted\n", runs)) << failed("the game did not end");
		EXPECT_TRUE(x.waitForScreen([&](const Screenshot &s) {
			return s.differencesIn(launcher, start.x, start.y, start.w, start.h) == 0 && !showsGame(s);
		})) << failed("not back at the launcher");
		return x.waitForSteadyScreen();
	};
	const Screenshot back = returnToLauncher(3, 1);
	EXPECT_NE(std::string::npos, x.output().find("ENGINE end shouldQuit=1 pauses=3 resumes=3\n"))
	    << x.output();

	// Load from the launcher: its chooser lists the save, and the game starts on it.
	const Rect load = rects.at("Launcher.LoadGameButton");
	ASSERT_TRUE(x.click(load.cx(), load.cy()));
	EXPECT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.differencesIn(back, list.x, list.y, list.w, list.h) > 100;
	})) << failed("no chooser from the launcher");
	const Screenshot listed = x.waitForSteadyScreen();
	ASSERT_TRUE(x.click(list.x + 20, rowCentre(1)));
	// The selection highlights the row and shows the save's thumbnail.
	EXPECT_TRUE(x.waitForScreen([&](const Screenshot &s) { return s.differences(listed) > 100; }))
	    << failed("the save was not selected");
	x.waitForSteadyScreen();
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.waitForOutput("ENGINE load on start slot 1\n")) << failed("the game did not load");
	ASSERT_TRUE(
	    x.waitForOutput("ENGINE loaded slot 1 ok=1 desc=Xvfb save thumbnail=160x100x2 state=12345678\n", 2))
	    << failed("no load at start");
	EXPECT_EQ(2u, CliTest::countOf(x.output(), "ENGINE run target=alpha gameid=tavtest"));
	EXPECT_TRUE(x.waitForScreen(showsGame)) << failed("no game picture after the load");

	// Back again, and quit from the launcher.
	returnToLauncher(4, 2);
	EXPECT_NE(std::string::npos, x.output().find("ENGINE end shouldQuit=1 pauses=1 resumes=1\n"))
	    << x.output();
	const Rect quit = rects.at("Launcher.QuitButton");
	ASSERT_TRUE(x.click(quit.cx(), quit.cy()));
	int signal = 0;
	EXPECT_EQ(0, x.waitForExit(&signal)) << "signal " << signal << failed("did not quit");
	EXPECT_EQ(2u, CliTest::countOf(x.output(), "ENGINE run "));
	EXPECT_EQ(1u, CliTest::countOf(x.output(), "ENGINE load on start "));

	// The chosen slot was for that start only: the file keeps the target as written (with the game's
	// options that the detector adds at the start) and the last game.
	CliTest::ConfigFile conf = CliTest::readConfig(configPath());
	EXPECT_EQ("alpha", conf["tavrion"]["lastselectedgame"]);
	EXPECT_EQ(_saveDir, conf["tavrion"]["savepath"]);
	for (auto &domain : conf)
		EXPECT_EQ(0u, domain.second.count("save_slot")) << domain.first;
	const std::map<std::string, std::string> alpha = {{"gameid", "tavtest"},
	                                                  {"description", "Alpha Target"},
	                                                  {"guioptions", "sndNoSpeech"},
	                                                  {"path", _gameDir},
	                                                  {"testengine_action", "play"}};
	EXPECT_EQ(alpha, conf["alpha"]);
	EXPECT_EQ(2u, conf.size());
}

} // End of anonymous namespace
