// The engines' graphics set-up over a test system that records what it is asked: which graphics mode
// the target's settings select, which of its own settings are applied, the one transaction around the
// screen size (with an engine's format never passed on), the message shown for each refused part, the
// fatal end of a refused size, and the start-up error box.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "backend/events/default-events.h"
#include "backend/vkeybd/virtual-keyboard.h"
#include "core/events.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/posix-fs-factory.h"
#include "gui/dialog.h"
#include "gui/gui-manager.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "host/engine-graphics.h"
#include "test/support/child_process.h"
#include "test/support/test_system.h"

namespace {

// A test system whose default mode is "3x" (so that it differs from "1x"), logging every graphics
// call: "begin", "mode N", "aspect B", "fullscreen B", "size WxH" (with " format" when one was given),
// "end F" with the failure bits it returned. The next transactions fail with the bits of failures, in
// order.
class LoggingSystem : public TestSystem {
public:
	LoggingSystem() {
		setFeatureSupported(kFeatureAspectRatioCorrection, true);
		setFeatureSupported(kFeatureFullscreenMode, true);
	}
	int getDefaultGraphicsMode() const override { return kMode3x; }
	bool setGraphicsMode(int mode) override {
		log.push_back("mode " + std::to_string(mode));
		return TestSystem::setGraphicsMode(mode);
	}
	using TestSystem::setGraphicsMode;
	void setFeatureState(Feature f, bool enable) override {
		if (f == kFeatureAspectRatioCorrection || f == kFeatureFullscreenMode)
			log.push_back(std::string(f == kFeatureAspectRatioCorrection ? "aspect " : "fullscreen ") +
			              (enable ? "1" : "0"));
		TestSystem::setFeatureState(f, enable);
	}
	void initSize(uint width, uint height, const Graphics::PixelFormat *format) override {
		log.push_back("size " + std::to_string(width) + "x" + std::to_string(height) +
		              (format ? " format" : ""));
		TestSystem::initSize(width, height, format);
	}
	void beginGFXTransaction() override {
		log.push_back("begin");
		TestSystem::beginGFXTransaction();
	}
	int endGFXTransaction() override {
		if (!failures.empty()) {
			failNextTransaction(failures.front());
			failures.erase(failures.begin());
		}
		const int failed = TestSystem::endGFXTransaction();
		log.push_back("end " + std::to_string(failed));
		return failed;
	}

	std::vector<std::string> log;
	std::vector<int> failures;
};

// Answers every message box the GUI shows with Return (its "OK"), keeping its text and buttons as
// "text [button]"; with echo each is also printed, for tests whose child ends in a fatal error.
class MessageReader : public Common::EventSource {
public:
	bool pollEvent(Common::Event &event) override {
		if (_releaseReturn) {
			_releaseReturn = false;
			event = returnKey(Common::EVENT_KEYUP);
			return true;
		}
		// The event manager drains this source before it hands out the key: one answer per dialog.
		GUI::Dialog *top = GUI::GuiManager::instance().getTopDialog();
		if (top == _answered)
			return false;
		_answered = top;
		if (!top)
			return false;
		std::vector<std::string> texts, buttons;
		for (GUI::Widget *w = top->firstWidget(); w; w = w->next()) {
			const std::string label = static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str();
			if (w->getType() == GUI::kWidgetTypeButton)
				buttons.insert(buttons.begin(), label);
			else if (w->getType() == GUI::kWidgetTypeStaticText)
				texts.insert(texts.begin(), label);
		}
		std::string shown;
		for (const std::string &t : texts)
			shown += (shown.empty() ? "" : " ") + t;
		for (const std::string &b : buttons)
			shown += " [" + b + "]";
		messages.push_back(shown);
		if (echo) {
			printf("MESSAGE %s\n", shown.c_str());
			fflush(stdout);
		}

		event = returnKey(Common::EVENT_KEYDOWN);
		_releaseReturn = true;
		return true;
	}

	std::vector<std::string> messages;
	bool echo = false; // print each message

private:
	static Common::Event returnKey(Common::EventType type) {
		Common::Event event;
		event.type = type;
		event.kbd.keycode = Common::KEYCODE_RETURN;
		event.kbd.ascii = Common::ASCII_RETURN;
		return event;
	}

	bool _releaseReturn = false;
	GUI::Dialog *_answered = nullptr;
};

class EngineGraphicsTest : public ::testing::Test {
protected:
	LoggingSystem system;
	POSIXFilesystemFactory fs;
	MessageReader reader;
	DefaultEventManager *events = nullptr;

	void SetUp() override {
		system.install();
		system.setFilesystemFactory(&fs);
		Common::ConfigManager::destroy();
		Base::registerDefaults();
		Common::setVirtualKeyboardFactory(nullptr);
		events = new DefaultEventManager(&reader);
		system.setEventManager(events);
	}
	void TearDown() override {
		GUI::GuiManager::destroy();
		Common::SearchManager::destroy();
		delete events;
		system.setEventManager(nullptr);
		Common::setVirtualKeyboardFactory(Common::makeVirtualKeyboard);
		Common::ConfigManager::destroy();
		system.uninstall();
	}

	Common::ConfigManager &conf() { return Common::ConfigManager::instance(); }

	// The game "game" active, with these settings of its own (null: none).
	void activeGame(const char *key = nullptr, const char *value = nullptr) {
		conf().addGameDomain("game");
		conf().setActiveDomain("game");
		if (key)
			conf().set(key, value, "game");
	}
	void transient(const char *key, const char *value) {
		conf().getDomain(Common::ConfigManager::kTransientDomain)->setVal(key, value);
	}
	void application(const char *key, const char *value) {
		conf().set(key, value, Common::ConfigManager::kApplicationDomain);
	}
};

TEST_F(EngineGraphicsTest, TheTargetsGraphicsModeOrOneXWhenItChoosesNone) {
	struct Case {
		bool game;                                  // a game is active
		const char *transient, *gameMode, *appMode; // "gfx_mode" in each (null: absent)
		bool prefer1x;
		const char *expected; // the mode call, or "" for none
	};
	const Case cases[] = {
	    {true, nullptr, nullptr, nullptr, true, "mode 0"},
	    {true, nullptr, "Normal", nullptr, true, "mode 0"},
	    {true, nullptr, "DEFAULT", nullptr, true, "mode 0"},
	    {true, nullptr, "2x", nullptr, true, "mode 1"},
	    {true, "2x", "normal", nullptr, true, "mode 1"},    // the command line always counts
	    {true, nullptr, nullptr, "2x", true, "mode 0"},     // the application's mode is not the game's choice
	    {true, nullptr, nullptr, nullptr, false, "mode 2"}, // the registered "normal": the default mode
	    {true, nullptr, "2x", nullptr, false, "mode 1"},
	    {true, nullptr, nullptr, "2x", false, "mode 1"},
	    {true, nullptr, "Normal", "2x", false, "mode 2"},
	    {false, nullptr, nullptr, "3x", true, "mode 0"},
	    {false, nullptr, nullptr, "3x", false, "mode 2"},
	    {true, nullptr, "nonesuch", nullptr, true, ""}, // an unknown name selects nothing
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.transient ? c.transient : "-") + "/" + (c.gameMode ? c.gameMode : "-") +
		             "/" + (c.appMode ? c.appMode : "-") + (c.prefer1x ? " 1x" : ""));
		Common::ConfigManager::destroy();
		Base::registerDefaults();
		if (c.game)
			activeGame(c.gameMode ? "gfx_mode" : nullptr, c.gameMode);
		if (c.transient)
			transient("gfx_mode", c.transient);
		if (c.appMode)
			application("gfx_mode", c.appMode);
		system.log.clear();
		initCommonGFX(c.prefer1x);
		const std::vector<std::string> expected =
		    *c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
		EXPECT_EQ(expected, system.log);
	}
}

TEST_F(EngineGraphicsTest, OnlyTheGamesOwnAspectRatioAndFullScreenSettingsAreApplied) {
	struct Case {
		const char *gameKey, *gameValue;    // the game's own setting (null: none)
		const char *otherDomain, *otherKey; // a setting elsewhere: "app" or "transient"
		const char *otherValue;
		std::vector<std::string> expected; // after the mode call
	};
	const Case cases[] = {
	    {"aspect_ratio", "true", nullptr, nullptr, nullptr, {"aspect 1"}},
	    {"fullscreen", "false", nullptr, nullptr, nullptr, {"fullscreen 0"}},
	    {nullptr, nullptr, "app", "fullscreen", "true", {}},
	    {nullptr, nullptr, "app", "aspect_ratio", "true", {}},
	    // The game's key makes the setting apply; its value is looked up as usual.
	    {"fullscreen", "false", "transient", "fullscreen", "true", {"fullscreen 1"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.gameKey ? c.gameKey : "-") + " " + (c.otherKey ? c.otherKey : "-"));
		Common::ConfigManager::destroy();
		Base::registerDefaults();
		activeGame(c.gameKey, c.gameValue);
		if (c.otherDomain && std::string(c.otherDomain) == "app")
			application(c.otherKey, c.otherValue);
		else if (c.otherDomain)
			transient(c.otherKey, c.otherValue);
		system.log.clear();
		initCommonGFX(true);
		std::vector<std::string> expected = {"mode 0"};
		expected.insert(expected.end(), c.expected.begin(), c.expected.end());
		EXPECT_EQ(expected, system.log);
	}
}

TEST_F(EngineGraphicsTest, OneTransactionSetsAPalettizedScreenWhateverFormatTheEngineAsks) {
	activeGame("aspect_ratio", "true");
	const Graphics::PixelFormat rgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
	Common::List<Graphics::PixelFormat> formats;
	formats.push_back(rgb565);

	initGraphics(640, 480, true, &rgb565);
	initGraphics(320, 200, false);
	initGraphics(320, 240, true, formats);
	const std::vector<std::string> expected = {"begin", "mode 0", "aspect 1", "size 640x480", "end 0",
	                                           "begin", "mode 2", "aspect 1", "size 320x200", "end 0",
	                                           "begin", "mode 0", "aspect 1", "size 320x240", "end 0"};
	EXPECT_EQ(expected, system.log);
	EXPECT_EQ(320, system.getWidth());
	EXPECT_EQ(240, system.getHeight());
	EXPECT_EQ(1, system.screen().bytesPerPixel);
	EXPECT_TRUE(system.getFeatureState(OSystem::kFeatureAspectRatioCorrection));
	EXPECT_TRUE(reader.messages.empty());

	const Graphics::PixelFormat clut8 = Graphics::PixelFormat::createFormatCLUT8();
	EXPECT_TRUE(clut8 == findCompatibleFormat(Common::List<Graphics::PixelFormat>(),
	                                          Common::List<Graphics::PixelFormat>()));
	EXPECT_TRUE(clut8 == findCompatibleFormat(formats, formats));
}

TEST_F(EngineGraphicsTest, EachRefusedSettingIsShownAndTheGameGoesOn) {
	struct Case {
		int failed;
		std::vector<std::string> messages;
	};
	const std::string mode = "Could not switch to video mode: '2x'. [OK]";
	const std::string aspect = "Could not apply aspect ratio setting. [OK]";
	const std::string fullscreen = "Could not apply fullscreen setting. [OK]";
	const Case cases[] = {
	    {OSystem::kTransactionModeSwitchFailed, {mode}},
	    {OSystem::kTransactionAspectRatioFailed, {aspect}},
	    {OSystem::kTransactionFullscreenFailed, {fullscreen}},
	    {OSystem::kTransactionFullscreenFailed | OSystem::kTransactionAspectRatioFailed,
	     {aspect, fullscreen}},
	    {OSystem::kTransactionModeSwitchFailed | OSystem::kTransactionAspectRatioFailed |
	         OSystem::kTransactionFullscreenFailed,
	     {mode, aspect, fullscreen}},
	};
	activeGame("gfx_mode", "2x");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.failed);
		system.failures = {c.failed};
		reader.messages.clear();
		initGraphics(320, 200, true);
		EXPECT_EQ(c.messages, reader.messages);
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
		EXPECT_EQ(200, system.getHeight()) << "the size was applied";
	}
}

TEST_F(EngineGraphicsTest, ARefusedSizeIsShownThenEndsTheProgram) {
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		activeGame();
		reader.echo = true;
		system.failures = {OSystem::kTransactionSizeChangeFailed};
		initGraphics(640, 480, false);
		printf("RETURNED\n");
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_EQ("MESSAGE Could not switch to resolution: '640x480'. [OK]\n", r.out);
	EXPECT_NE(std::string::npos, r.err.find("Could not switch to resolution: '640x480'.!\n")) << r.err;
}

TEST_F(EngineGraphicsTest, TheErrorBoxOnAPlainScreenOrTheFatalErrorWithoutOne) {
	activeGame("gfx_mode", "2x");
	GUIErrorMessage("The game data is damaged.");
	EXPECT_EQ("Error", system.windowCaption());
	const std::vector<std::string> expected = {"begin", "mode 1", "size 320x200", "end 0"};
	EXPECT_EQ(expected, system.log);
	EXPECT_EQ(std::vector<std::string>{"The game data is damaged. [OK]"}, reader.messages);

	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		reader.echo = true;
		system.failures = {OSystem::kTransactionSizeChangeFailed};
		GUIErrorMessage("Nothing to show it on.");
		printf("RETURNED\n");
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_EQ("", r.out) << "no message box without a screen";
	EXPECT_NE(std::string::npos, r.err.find("Nothing to show it on.!\n")) << r.err;

	// A refused size whose error box cannot be shown either ends with the resolution text alone.
	const TestSupport::ChildResult both = TestSupport::runInChild([&] {
		reader.echo = true;
		system.failures = {OSystem::kTransactionSizeChangeFailed, OSystem::kTransactionSizeChangeFailed};
		initGraphics(800, 600, false);
	});
	EXPECT_TRUE(both.exited);
	EXPECT_EQ(1, both.exitStatus);
	EXPECT_EQ("", both.out);
	EXPECT_NE(std::string::npos, both.err.find("Could not switch to resolution: '800x600'.!\n")) << both.err;
}

} // End of anonymous namespace
