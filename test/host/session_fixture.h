// The fixture of the tests that drive the program in a real X window under Xvfb: skipped when a tool
// is missing; the test engine's game files in game/ and an empty saves/ under the test's home; how the
// engine's picture looks on the window; and where the dialogs put what a session clicks.
#ifndef TEST_HOST_SESSION_FIXTURE_H
#define TEST_HOST_SESSION_FIXTURE_H

#include <stdio.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "host/commandline.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/host/commandline_run.h"
#include "test/support/xvfb_session.h"

class SessionFixture : public CliTest::CliFixture {
protected:
	void SetUp() override {
		CliTest::CliFixture::SetUp();
		if (IsSkipped())
			return;
		const std::string missing = TestSupport::missingXvfbTools();
		if (!missing.empty())
			GTEST_SKIP() << "not installed: " << missing;
		_gameDir = _home.dir("game");
		_home.file("game/tavtest.dat", CliTest::testEngineFileContents(kTestEngineDat));
		_home.file("game/TAVTEST.IDX", CliTest::testEngineFileContents(kTestEngineIdx));
		_saveDir = _home.dir("saves");
	}

	// Starts the X server and the program with the arguments after its name in the test's home, and
	// waits for its window.
	void startProgram(TestSupport::XvfbSession &x, std::vector<std::string> args = {}) {
		std::string error;
		ASSERT_TRUE(x.start(error)) << error;
		args.insert(args.begin(), TAVRION_TEST_EXECUTABLE);
		ASSERT_TRUE(x.launch(
		    args, {{"HOME", home()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, home()));
		ASSERT_NE(0u, x.waitForWindow()) << x.errors();
	}

	std::string _gameDir, _saveDir;
};

// The test engine's picture: pixel (x, y) of the game is colour x + y of a palette whose entry i is
// (i, 255 - i, i / 2), shown through a 16-bit screen. Row 0 of the game is row 0 of the
// aspect-corrected window.
inline bool showsGame(const TestSupport::Screenshot &s) {
	for (int x : {10, 100, 200}) {
		const unsigned i = (unsigned)x & 0xFF;
		if (s.pixelsOf(i << 16 | (255 - i) << 8 | i / 2, x, 0, 1, 1) != 1)
			return false;
	}
	return true;
}

// Where the dialogs put things on the sessions' window (the 320x240 overlay of a 320x200 game with
// aspect correction), found by laying them out in a child on SDL's dummy driver: body runs there with
// the GUI manager made and prints "name x y w h" lines (printRect and the like), read back by name.
inline std::map<std::string, TestSupport::ScreenRect>
overlayLayout(const std::function<void(GUI::GuiManager &)> &body) {
	const TestSupport::ChildResult r =
	    SdlTest::runBackend([&](SdlTest::TestableSDL &sys, const std::string &) {
		    ASSERT_EQ(0, SdlTest::setupScreen(sys, 320, 200, 0, true));
		    Base::registerDefaults();
		    body(GUI::GuiManager::instance());
		    GUI::GuiManager::destroy();
	    });
	EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.out << r.err;
	return TestSupport::readRects(r.out);
}

// One line of overlayLayout's.
inline void printRect(const std::string &name, const TestSupport::ScreenRect &r) {
	printf("%s %d %d %d %d\n", name.c_str(), r.x, r.y, r.w, r.h);
}

// Where the theme's layout puts the dialog or widget of that name (relative to its dialog), printed as
// label; the child fails when the layout has no such name.
inline void printThemeRect(GUI::GuiManager &gui, const std::string &name, const std::string &label) {
	int16 x, y;
	uint16 w, h;
	ASSERT_TRUE(gui.xmlEval()->getWidgetData(name.c_str(), x, y, w, h)) << name;
	TestSupport::ScreenRect r;
	r.x = x, r.y = y, r.w = w, r.h = h;
	printRect(label, r);
}

// "row": a list's top padding in y and the height of one of its rows in h.
inline void printListRow(GUI::GuiManager &gui) {
	TestSupport::ScreenRect row;
	row.y = gui.xmlEval()->getVar("Globals.ListWidget.Padding.Top", 0);
	row.h = gui.getFontHeight() + 2;
	printRect("row", row);
}

#endif
