// The executable in a real X window under Xvfb, driven with xdotool like a user: it starts into the
// launcher, starts a configured game that returns to the launcher, edits one target, removes another,
// changes a global option and quits; another session adds a game by detection and mass-adds a tree.
// Screenshots are checked on the way and the configuration file at the end. Skipped when Xvfb, xdotool or
// ImageMagick is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher/editgame.h"
#include "app/launcher/global-options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/massadd.h"
#include "files/fs.h"
#include "gui/browser.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/host/commandline_run.h"
#include "test/host/session_fixture.h"
#include "test/support/xvfb_session.h"

namespace {

using TestSupport::Screenshot;
using Rect = TestSupport::ScreenRect;
using TestSupport::XvfbSession;

// The dialogs with the widgets the session clicks in reach.
class EditDialog : public GUI::EditGameDialog {
public:
	EditDialog() : GUI::EditGameDialog("probe", "") {}
	GUI::Widget *description() { return _descriptionWidget; }
};

class OptionsDialog : public GUI::GlobalOptionsDialog {
public:
	GUI::Widget *aspect() { return _grAspectCheckbox; }
};

Rect rectOf(GUI::Widget *w) {
	Rect r;
	if (w) {
		r.x = w->getAbsX();
		r.y = w->getAbsY();
		r.w = w->getWidth();
		r.h = w->getHeight();
	}
	return r;
}

// Where the built-in theme puts the widgets on the 320x240 overlay of the launcher, found by laying the
// dialogs out in a child on SDL's dummy driver. Also "row" (the height of a list row in "h" and the
// list's top padding in "y").
std::map<std::string, Rect> launcherLayout() {
	return overlayLayout([](GUI::GuiManager &gui) {
		for (const char *name :
		     {"StartButton", "EditGameButton", "RemoveGameButton", "OptionsButton", "QuitButton", "GameList"})
			printThemeRect(gui, std::string("Launcher.") + name, name);
		printListRow(gui);

		Common::ConfigManager::instance().addGameDomain("probe");
		{
			EditDialog edit;
			printRect("EditDescription", rectOf(edit.description()));
			printRect("EditOk", rectOf(edit.findWidget("GameOptions.Ok")));
		}
		{
			OptionsDialog options;
			printRect("OptionsAspect", rectOf(options.aspect()));
			printRect("OptionsOk", rectOf(options.findWidget("GlobalOptions.Ok")));
		}
	});
}

class LauncherSession : public SessionFixture {
protected:
	// Polls the configuration file until it satisfies the check; false at the deadline.
	bool waitForConfig(const std::function<bool(CliTest::ConfigFile &)> &check) {
		return TestSupport::waitUntil(
		    [&] {
			    CliTest::ConfigFile conf = CliTest::readConfig(configPath());
			    return check(conf);
		    },
		    TestSupport::kPatientMillis, 50);
	}
};

TEST_F(LauncherSession, StartEditRemoveOptionsAndQuit) {
	const std::map<std::string, Rect> layout = launcherLayout();
	ASSERT_EQ(11u, layout.size());
	const Rect list = layout.at("GameList");
	const Rect row = layout.at("row");
	auto rowCentre = [&](int i) { return list.y + row.y + i * row.h + row.h / 2; };

	writeConfig("savepath=" + _saveDir + "\nlastselectedgame=alpha\n",
	            "[alpha]\ngameid=tavtest\ndescription=Alpha Target\npath=" + _gameDir +
	                "\ntestengine_action=rtl\n\n[beta]\ngameid=tavtest\ndescription=Beta Target\npath=" +
	                _gameDir + "\n");

	XvfbSession x;
	ASSERT_NO_FATAL_FAILURE(startProgram(x));
	auto failed = [&](const char *where) { return x.failure(where, "launcher-session-failed.ppm"); };

	// The launcher: its buttons drawn, the remembered game (the first row) highlighted.
	const Rect start = layout.at("StartButton");
	Screenshot launcher;
	ASSERT_TRUE(x.waitForScreen(
	    [&](const Screenshot &s) {
		    return s.width == 320 && s.height == 240 && s.litPixels(start.x, start.y, start.w, start.h) > 0 &&
		           s.pixel(list.x + 4, rowCentre(0)) != 0 && s.pixel(list.x + 4, rowCentre(1)) == 0;
	    },
	    &launcher))
	    << failed("no launcher frame");
	launcher = x.waitForSteadyScreen();

	// Start: the game runs and returns to the launcher, which shows the same list again.
	ASSERT_TRUE(x.click(start.cx(), start.cy()));
	ASSERT_TRUE(x.waitForOutput("ENGINE deleted\n")) << failed("the game did not run");
	EXPECT_NE(std::string::npos, x.output().find("ENGINE run target=alpha gameid=tavtest"));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.differencesIn(launcher, list.x, list.y, list.w, list.h) == 0;
	})) << failed("not back at the launcher");

	// Edit the selected game: a new description, written on OK.
	const Rect edit = layout.at("EditGameButton");
	ASSERT_TRUE(x.click(edit.cx(), edit.cy()));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.differencesIn(launcher, list.x, list.y, list.w, list.h) > 100;
	})) << failed("no edit dialog");
	const Rect desc = layout.at("EditDescription");
	ASSERT_TRUE(x.click(desc.x + desc.w - 4, desc.cy()));
	ASSERT_TRUE(x.key("End"));
	for (int i = 0; i < 14; ++i)
		ASSERT_TRUE(x.key("BackSpace"));
	ASSERT_TRUE(x.type("Edited"));
	const Rect editOk = layout.at("EditOk");
	ASSERT_TRUE(x.click(editOk.cx(), editOk.cy()));
	ASSERT_TRUE(waitForConfig([](CliTest::ConfigFile &c) { return c["alpha"]["description"] == "Edited"; }))
	    << failed("the edit was not written");

	// Remove beta, now the first row ("Beta Target" before "Edited"), after saying yes.
	Screenshot edited = x.waitForSteadyScreen();
	EXPECT_GT(edited.differencesIn(launcher, list.x, list.y, list.w, list.h), 0);
	ASSERT_TRUE(x.click(list.x + 20, rowCentre(0)));
	const Rect remove = layout.at("RemoveGameButton");
	ASSERT_TRUE(x.click(remove.cx(), remove.cy()));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.differencesIn(edited, list.x, list.y, list.w, list.h) > 100;
	})) << failed("no question");
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(waitForConfig([](CliTest::ConfigFile &c) { return c.count("beta") == 0; }))
	    << failed("beta was not removed");

	// A global option: aspect-ratio correction (on by default on the handheld) switched off, written on OK.
	const Rect options = layout.at("OptionsButton");
	Screenshot removed = x.waitForSteadyScreen();
	ASSERT_TRUE(x.click(options.cx(), options.cy()));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.differencesIn(removed, list.x, list.y, list.w, list.h) > 100;
	})) << failed("no options dialog");
	const Rect aspect = layout.at("OptionsAspect");
	ASSERT_TRUE(x.click(aspect.x + 5, aspect.cy()));
	const Rect optionsOk = layout.at("OptionsOk");
	ASSERT_TRUE(x.click(optionsOk.cx(), optionsOk.cy()));
	ASSERT_TRUE(waitForConfig([](CliTest::ConfigFile &c) { return c["tavrion"]["aspect_ratio"] == "false"; }))
	    << failed("the option was not written");

	// Quit.
	x.waitForSteadyScreen();
	const Rect quit = layout.at("QuitButton");
	ASSERT_TRUE(x.click(quit.cx(), quit.cy()));
	int signal = 0;
	EXPECT_EQ(0, x.waitForExit(&signal)) << "signal " << signal << failed("did not quit");

	CliTest::ConfigFile conf = CliTest::readConfig(configPath());
	EXPECT_EQ("alpha", conf["tavrion"]["lastselectedgame"]);
	EXPECT_EQ("Edited", conf["alpha"]["description"]);
	EXPECT_EQ("tavtest", conf["alpha"]["gameid"]);
	EXPECT_EQ(_gameDir, conf["alpha"]["path"]);
	EXPECT_EQ(0u, conf.count("beta"));
	EXPECT_EQ("false", conf["tavrion"]["aspect_ratio"]);
	EXPECT_EQ(1u, CliTest::countOf(x.output(), "ENGINE run "));
}

// Where the add button, the browser's Choose button and the edit dialog's OK are on the 320x240 overlay.
std::map<std::string, Rect> addGameLayout() {
	return overlayLayout([](GUI::GuiManager &) {
		{
			GUI::LauncherDialog launcher;
			printRect("AddGameButton", rectOf(launcher.findWidget("Launcher.AddGameButton")));
		}
		{
			GUI::BrowserDialog browser("probe", true);
			printRect("BrowserChoose", rectOf(browser.findWidget("Browser.Choose")));
		}
		Common::ConfigManager::instance().addGameDomain("probe");
		{
			EditDialog edit;
			printRect("EditOk", rectOf(edit.findWidget("GameOptions.Ok")));
		}
	});
}

// The built-in theme writes the label of an enabled button in its green, of a disabled one in grey.
const unsigned kEnabledLabel = 0x20A020;

// The mass-add dialog printing where its OK button's label is drawn, a few passes after its scan ended:
// "x y" for each pixel of the enabled label's colour.
class CompletedMassAdd : public GUI::MassAddDialog {
public:
	explicit CompletedMassAdd(const std::string &dir)
	    : GUI::MassAddDialog(Common::FSNode(Common::String(dir.c_str()))) {}
	void handleTickle() override {
		GUI::MassAddDialog::handleTickle();
		// The GUI loop has put the finished dialog on the overlay by then.
		if (!_okButton->isEnabled() || ++_passesSinceDone < 5)
			return;
		const Rect r = rectOf(_okButton);
		const int w = g_system->getOverlayWidth();
		std::vector<uint16> overlay((size_t)w * g_system->getOverlayHeight());
		g_system->grabOverlay(overlay.data(), w);
		const uint16 label = (uint16)g_system->getOverlayFormat().RGBToColor(
		    (kEnabledLabel >> 16) & 0xFF, (kEnabledLabel >> 8) & 0xFF, kEnabledLabel & 0xFF);
		for (int y = r.y; y < r.y + r.h; ++y)
			for (int x = r.x; x < r.x + r.w; ++x)
				if (overlay[(size_t)y * w + x] == label)
					printf("%d %d\n", x, y);
		close();
	}

private:
	int _passesSinceDone = 0;
};

// The pixels of the mass-add dialog's OK label on the 320x240 overlay once the button is enabled, found
// in a child on SDL's dummy driver by scanning an empty directory. The dialog lets the launcher show
// through, so only the label itself tells the button's state.
std::vector<std::pair<int, int>> enabledMassAddOkLabel() {
	SdlTest::ChildEnv env;
	env.fakeClock = true;
	const TestSupport::ChildResult r = SdlTest::runBackend(
	    [](SdlTest::TestableSDL &sys, const std::string &dir) {
		    ASSERT_EQ(0, SdlTest::setupScreen(sys, 320, 200, 0, true));
		    Base::registerDefaults();
		    GUI::GuiManager::instance();
		    {
			    CompletedMassAdd dialog(dir);
			    dialog.runModal();
		    }
		    GUI::GuiManager::destroy();
	    },
	    env);
	EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.out << r.err;
	std::vector<std::pair<int, int>> points;
	std::istringstream in(r.out);
	int x, y;
	while (in >> x >> y)
		points.push_back({x, y});
	return points;
}

TEST_F(LauncherSession, AddByDetectionThenMassAddTheTree) {
	const std::map<std::string, Rect> layout = addGameLayout();
	ASSERT_EQ(3u, layout.size());
	const std::vector<std::pair<int, int>> okLabel = enabledMassAddOkLabel();
	ASSERT_GT(okLabel.size(), 10u);
	// The pointer rests at the window's corner while the scan runs, off the button.
	for (const auto &p : okLabel)
		ASSERT_TRUE(p.first > 20 || p.second > 20);
	auto scanDone = [&](const Screenshot &s) {
		for (const auto &p : okLabel)
			if (s.pixelsOf(kEnabledLabel, p.first, p.second, 1, 1) != 1)
				return false;
		return true;
	};
	// The game the single add detects, and below it a tree with three more directories of games and a
	// link back up that the mass add must not follow for ever.
	_home.file("tree/tavtest.dat", CliTest::testEngineFileContents(kTestEngineDat));
	_home.file("tree/TAVTEST.IDX", CliTest::testEngineFileContents(kTestEngineIdx));
	_home.file("tree/a/alpha.dat", "a");
	_home.file("tree/b/beta.dat", "b");
	_home.file("tree/b/c/twin.dat", "t");
	const std::string tree = _home.path("tree");
	ASSERT_EQ(0, symlink("..", _home.path("tree/b/c/up").c_str()));
	writeConfig("savepath=" + _saveDir + "\nbrowser_lastpath=" + tree + "\n");

	XvfbSession x;
	ASSERT_NO_FATAL_FAILURE(startProgram(x));
	auto failed = [&](const char *where) { return x.failure(where, "add-game-session-failed.ppm"); };
	const Rect add = layout.at("AddGameButton");
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.litPixels(add.x, add.y, add.w, add.h) > 0;
	})) << failed("no launcher frame");
	Screenshot launcher = x.waitForSteadyScreen();
	const Screenshot plainAddButton = launcher;

	// Add: the browser opens in the tree, Choose takes it, the edit dialog confirms the detected game.
	ASSERT_TRUE(x.click(add.cx(), add.cy()));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) { return s.differences(launcher) > 100; }))
	    << failed("no browser");
	const Rect choose = layout.at("BrowserChoose");
	Screenshot browser = x.waitForSteadyScreen();
	ASSERT_TRUE(x.click(choose.cx(), choose.cy()));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) { return s.differences(browser) > 100; }))
	    << failed("no edit dialog");
	x.waitForSteadyScreen();
	const Rect editOk = layout.at("EditOk");
	ASSERT_TRUE(x.click(editOk.cx(), editOk.cy()));
	ASSERT_TRUE(waitForConfig([&](CliTest::ConfigFile &c) {
		return c.count("tavtest") && c["tavtest"]["path"] == tree;
	})) << failed("the added game was not written");
	launcher = x.waitForSteadyScreen();

	// Shift-click: the mass detector, after a yes, scans the same tree (the browser kept it). Shift is
	// held until the question shows: the program reads it when the click ends, and a busy program may
	// take the whole press, click and release in one pass. The button's label tells that Shift was seen.
	bool ok = false;
	x.runOnDisplay({"xdotool", "windowfocus", std::to_string(x.window()), "keydown", "shift"}, &ok);
	ASSERT_TRUE(ok);
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) {
		return s.differencesIn(plainAddButton, add.x, add.y, add.w, add.h) > 0;
	})) << failed("no mass-add label");
	ASSERT_TRUE(x.click(add.cx(), add.cy()));
	Screenshot question;
	ASSERT_TRUE(
	    x.waitForScreen([&](const Screenshot &s) { return s.differences(launcher) > 100; }, &question))
	    << failed("no question");
	x.runOnDisplay({"xdotool", "keyup", "shift"}, &ok);
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) { return s.differences(question) > 100; }))
	    << failed("no browser");
	browser = x.waitForSteadyScreen();
	ASSERT_TRUE(x.click(choose.cx(), choose.cy()));
	ASSERT_TRUE(x.waitForScreen([&](const Screenshot &s) { return s.differences(browser) > 100; }))
	    << failed("no mass-add dialog");
	// Return is OK once the scan has ended and enabled the button (before, the dialog ignores it).
	x.runOnDisplay({"xdotool", "mousemove", "--window", std::to_string(x.window()), "0", "0"}, &ok);
	ASSERT_TRUE(ok);
	ASSERT_TRUE(x.waitForScreen(scanDone)) << failed("the scan did not end");
	ASSERT_TRUE(x.key("Return"));
	ASSERT_TRUE(waitForConfig([](CliTest::ConfigFile &c) { return c.size() >= 5; }))
	    << failed("the mass add was not written");

	x.waitForSteadyScreen();
	ASSERT_TRUE(x.key("Escape")); // leaves the launcher
	int signal = 0;
	EXPECT_EQ(0, x.waitForExit(&signal)) << "signal " << signal << failed("did not quit");

	// The configured game in the tree's top directory is not added again; the three others are,
	// the directory with two candidates giving both.
	CliTest::ConfigFile conf = CliTest::readConfig(configPath());
	std::map<std::string, int> byGameid;
	std::multiset<std::string> alphaPaths;
	for (auto &domain : conf) {
		if (domain.first == "tavrion")
			continue;
		++byGameid[domain.second["gameid"]];
		if (domain.second["gameid"] == "alpha")
			alphaPaths.insert(domain.second["path"]);
		if (domain.second["gameid"] == "beta") {
			EXPECT_EQ(tree + "/b", domain.second["path"]);
		}
	}
	EXPECT_EQ(1, byGameid["tavtest"]);
	EXPECT_EQ(3, byGameid["alpha"]);
	EXPECT_EQ(1, byGameid["beta"]);
	EXPECT_EQ((std::multiset<std::string>{tree + "/a", tree + "/b/c", tree + "/b/c"}), alphaPaths);
	EXPECT_FALSE(conf["tavrion"]["lastselectedgame"].empty());
}

} // End of anonymous namespace
