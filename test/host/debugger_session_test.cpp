// The executable running the test engine in a real X window under Xvfb, its debugger driven with
// xdotool like a user: Ctrl+D slides the console in over the game, Tab completes a command, the
// engine's command and variable answer, the history brings lines back, "exit" slides the console out
// and detaches, Escape closes it and leaves the debugger attached; a quit request then ends the game
// normally. Skipped when Xvfb, xdotool or ImageMagick is missing.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "gui/console.h"
#include "gui/gui-manager.h"
#include "host/commandline.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/host/commandline_run.h"
#include "test/host/session_fixture.h"
#include "test/support/xvfb_session.h"

namespace {

using TestSupport::ScreenRect;
using TestSupport::Screenshot;
using TestSupport::XvfbSession;

// The area the console covers on the 320x240 window (the top two thirds, inside its frame).
const int kConsoleX = 12, kConsoleY = 8, kConsoleW = 280, kConsoleH = 130;

// Where the debugger's console stands on the 320x240 overlay once it has slid in, found in a child on
// SDL's dummy driver.
ScreenRect consoleRect() {
	return overlayLayout([](GUI::GuiManager &) {
		GUI::ConsoleDialog console(1.0f, 0.67f); // as the debugger makes it
		printf("console %d 0 %d %d\n", console.x(), console.getWidth(), console.getHeight());
	})["console"];
}

class DebuggerSession : public SessionFixture {};

TEST_F(DebuggerSession, ConsoleSlidesInAndRunsTheEnginesCommandsAndVariables) {
	const ScreenRect console = consoleRect();
	ASSERT_GT(console.h, kConsoleY + kConsoleH);
	writeConfig("savepath=" + _saveDir + "\nconfirm_exit=false\n",
	            "[mygame]\ngameid=tavtest\npath=" + _gameDir + "\ntestengine_action=play\n");

	XvfbSession x;
	ASSERT_NO_FATAL_FAILURE(startProgram(x, {"mygame"}));
	auto failed = [&](const char *where) { return x.failure(where, "debugger-session-failed.ppm"); };
	// The console has slid in all the way (it takes keys only then): over the game, down to its last
	// row, which stands over the game only at the end of the slide.
	auto consoleShown = [&console](const Screenshot &game) {
		return [&game, &console](const Screenshot &s) {
			return s.differencesIn(game, kConsoleX, kConsoleY, kConsoleW, kConsoleH) > 2000 &&
			       s.differencesIn(game, console.x, console.h - 1, console.w, 1) > console.w / 2;
		};
	};
	auto consoleGone = [](const Screenshot &game) {
		return [&game](const Screenshot &s) {
			return s.differencesIn(game, kConsoleX, kConsoleY, kConsoleW, kConsoleH) == 0;
		};
	};

	ASSERT_TRUE(x.waitForOutput("ENGINE action play\n")) << failed("the game did not start");
	Screenshot game;
	ASSERT_TRUE(x.waitForScreen(showsGame, &game)) << failed("no game picture");
	ASSERT_EQ(320, game.width);
	ASSERT_EQ(240, game.height);

	// Ctrl+D: the engine attaches its debugger and the console slides in over the game.
	ASSERT_TRUE(x.key("ctrl+d"));
	ASSERT_TRUE(x.waitForOutput("ENGINE debugger attached\n")) << failed("Ctrl+D did not reach the game");
	ASSERT_TRUE(x.waitForScreen(consoleShown(game))) << failed("no console");

	// Tab completes "sta" to the engine's command "status", which prints the variable.
	ASSERT_TRUE(x.type("sta"));
	ASSERT_TRUE(x.key("Tab"));
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.waitForOutput("ENGINE debugger status words=1 score=42\n"))
	    << failed("completion and command");

	// The variable set from the console; Up twice brings "status" back from the history.
	ASSERT_TRUE(x.type("score 7"));
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.key("Up"));
	ASSERT_TRUE(x.key("Up"));
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.waitForOutput("ENGINE debugger status words=1 score=7\n"))
	    << failed("variable and history");

	// "exit" slides the console out and detaches the debugger; the game shows again.
	ASSERT_TRUE(x.type("exit"));
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.waitForOutput("ENGINE debugger closed leaving=1 score=7\n")) << failed("exit");
	ASSERT_TRUE(x.waitForScreen(consoleGone(game))) << failed("the console stayed");

	// Again: Escape closes the console but does not leave the debugger.
	ASSERT_TRUE(x.key("ctrl+d"));
	ASSERT_TRUE(x.waitForOutput("ENGINE debugger attached\n", 2)) << failed("second Ctrl+D");
	ASSERT_TRUE(x.waitForScreen(consoleShown(game))) << failed("no console the second time");
	ASSERT_TRUE(x.key("Escape"));
	ASSERT_TRUE(x.waitForOutput("ENGINE debugger closed leaving=0 score=7\n")) << failed("Escape");
	ASSERT_TRUE(x.waitForScreen(consoleGone(game))) << failed("the console stayed after Escape");

	// Ended from outside, as the handheld has no quit key (SDL turns the signal into a quit event): the
	// game and the program end normally.
	ASSERT_EQ(0, kill(x.pid(), SIGTERM));
	int signal = 0;
	EXPECT_EQ(0, x.waitForExit(&signal)) << "signal " << signal << failed("did not quit");
	EXPECT_NE(std::string::npos, x.output().find("ENGINE end shouldQuit=1")) << x.output();
}

} // End of anonymous namespace
