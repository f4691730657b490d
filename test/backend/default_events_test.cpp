// The default event manager on a fake clock with a scripted backend source and scripted stand-ins for
// the engine, the message dialogs and the virtual keyboard: key repeat timing, the special keys, the
// quit and return-to-launcher confirmations, mute, and the mouse and button state.
#include "backend/events/default-events.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "backend/events/event-seams.h"
#include "files/config-manager.h"
#include "test/support/event_makers.h"
#include "test/support/test_system.h"

namespace {

using Common::Event;
using Common::KeyState;
using TestSupport::keyEvent;
using TestSupport::mouseEvent;
using TestSupport::typedEvent;

// The backend's events, handed out oldest first.
class ScriptedSource : public Common::EventSource {
public:
	std::deque<Event> events;
	bool pollEvent(Event &event) override {
		if (events.empty())
			return false;
		event = events.front();
		events.pop_front();
		return true;
	}
};

class FakeEngine : public Common::EngineSeam {
public:
	int pauseLevel = 0;
	std::vector<int> pauseLevelsSeen; // pause level at each menu, dialog or keyboard call
	int menuOpens = 0;
	int muteFlips = 0;
	std::function<void()> menuAction; // what the user does in the menu

	bool isPaused() override { return pauseLevel != 0; }
	void pauseEngine(bool pause) override { pauseLevel += pause ? 1 : -1; }
	void openMainMenuDialog() override {
		++menuOpens;
		if (menuAction)
			menuAction();
	}
	void flipMute() override { ++muteFlips; }
};

class ScriptedDialogs : public Common::MessageDialogSeam {
public:
	struct Shown {
		std::string text, first, second;
	};
	std::vector<Shown> shown;
	std::deque<int> answers;          // the results, in order; 0 when used up
	std::function<void()> whileShown; // runs inside the dialog, as its GUI loop would
	FakeEngine *engine = nullptr;

	int runMessageDialog(const Common::String &text, const char *first, const char *second) override {
		shown.push_back({text.c_str(), first ? first : "", second ? second : ""});
		if (engine)
			engine->pauseLevelsSeen.push_back(engine->pauseLevel);
		if (whileShown)
			whileShown();
		if (answers.empty())
			return 0;
		const int answer = answers.front();
		answers.pop_front();
		return answer;
	}
	void runTimedMessageDialog(const Common::String &, uint32) override {}
};

class FakeKeyboard : public Common::VirtualKeyboardSeam {
public:
	static FakeKeyboard *last; // the keyboard the manager made
	static bool lastDestroyed;

	std::vector<std::string> packsLoaded;
	bool displaying = false;
	int shows = 0;
	std::vector<bool> closes;         // the submit flag of each close
	std::function<void()> whileShown; // the keyboard's display loop
	FakeEngine *engine = nullptr;

	FakeKeyboard() {
		last = this;
		lastDestroyed = false;
	}
	~FakeKeyboard() override { lastDestroyed = true; }

	bool loadKeyboardPack(const Common::String &name) override {
		packsLoaded.push_back(name.c_str());
		return true;
	}
	void show() override {
		++shows;
		if (engine)
			engine->pauseLevelsSeen.push_back(engine->pauseLevel);
		displaying = true;
		if (whileShown)
			whileShown();
		displaying = false;
	}
	void close(bool submit) override { closes.push_back(submit); }
	bool isDisplaying() override { return displaying; }
};
FakeKeyboard *FakeKeyboard::last = nullptr;
bool FakeKeyboard::lastDestroyed = false;

Common::VirtualKeyboardSeam *makeFakeKeyboard() {
	return new FakeKeyboard();
}

class DefaultEventsTest : public ::testing::Test {
protected:
	TestSystem system;
	ScriptedSource backend;
	FakeEngine engine;
	ScriptedDialogs dialogs;
	DefaultEventManager *events = nullptr;

	void SetUp() override {
		system.install();
		system.useFakeClock(5000);
		Common::ConfigManager::destroy();
		Common::ConfigManager::instance().registerDefault("confirm_exit", false);
		Common::setVirtualKeyboardFactory(makeFakeKeyboard);
		Common::setMessageDialogs(&dialogs);
		Common::setRunningEngine(nullptr);
		dialogs.engine = &engine;
		events = new DefaultEventManager(&backend);
		keyboard().engine = &engine;
	}
	void TearDown() override {
		delete events;
		Common::setVirtualKeyboardFactory(nullptr);
		Common::setMessageDialogs(nullptr);
		Common::setRunningEngine(nullptr);
		Common::ConfigManager::destroy();
		system.uninstall();
	}

	FakeKeyboard &keyboard() { return *FakeKeyboard::last; }

	void setConfirmExit(bool on) {
		Common::ConfigManager::instance().set("confirm_exit", on ? "true" : "false",
		                                      Common::ConfigManager::kTransientDomain);
	}

	// Polls once with an event record pre-filled with a marker mouse position.
	bool poll(Event &event) {
		event = Event();
		event.mouse.x = 77;
		event.mouse.y = 88;
		return events->pollEvent(event);
	}

	// Everything the manager delivers until it has nothing more.
	std::vector<Event> drain() {
		std::vector<Event> out;
		Event e;
		while (poll(e))
			out.push_back(e);
		return out;
	}
};

// Key repeat ------------------------------------------------------------------------------------------

TEST_F(DefaultEventsTest, HeldKeyRepeatsAfter400ThenEvery100Milliseconds) {
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_a, 'A', Common::KBD_SHIFT));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_KEYDOWN);
	EXPECT_FALSE(e.synthetic);
	EXPECT_EQ(events->getModifierState(), Common::KBD_SHIFT);

	system.advanceMillis(400); // not later than the repeat time yet
	EXPECT_FALSE(poll(e));
	system.advanceMillis(1);
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_KEYDOWN);
	EXPECT_TRUE(e.synthetic);
	EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_a);
	EXPECT_EQ(e.kbd.ascii, 'A');
	EXPECT_EQ(e.kbd.flags, Common::KBD_SHIFT);
	EXPECT_EQ(e.mouse.x, 77); // the caller's record keeps its mouse position
	EXPECT_EQ(e.mouse.y, 88);
	EXPECT_FALSE(poll(e)); // one repeat per due time

	system.advanceMillis(100);
	EXPECT_FALSE(poll(e));
	system.advanceMillis(1);
	ASSERT_TRUE(poll(e));
	EXPECT_TRUE(e.synthetic);

	// A pending event goes first; the repeat waits for a poll that finds nothing.
	system.advanceMillis(500);
	backend.events.push_back(mouseEvent(Common::EVENT_MOUSEMOVE, 3, 4));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_MOUSEMOVE);
	ASSERT_TRUE(poll(e));
	EXPECT_TRUE(e.synthetic);
}

TEST_F(DefaultEventsTest, ReleasingTheHeldKeyStopsRepeatsReleasingAnotherDoesNot) {
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_a, 'a'));
	backend.events.push_back(keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_b, 'b', Common::KBD_CTRL));
	EXPECT_EQ(drain().size(), 2u);
	EXPECT_EQ(events->getModifierState(), Common::KBD_CTRL); // key-ups set it too

	system.advanceMillis(401);
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_TRUE(e.synthetic);
	EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_a);

	backend.events.push_back(keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_a, 'a'));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_KEYUP);
	system.advanceMillis(1000);
	EXPECT_FALSE(poll(e));

	// A new key-down restarts the 400 ms wait for the new key.
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_c, 'c'));
	ASSERT_TRUE(poll(e));
	system.advanceMillis(300);
	EXPECT_FALSE(poll(e));
	system.advanceMillis(101);
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_c);
}

TEST_F(DefaultEventsTest, RepeatTimingSurvivesTheClockWrappingAround) {
	system.useFakeClock(0xFFFFFF00u);
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_a, 'a'));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_FALSE(poll(e)); // the repeat time lies past the wrap: not due yet
	system.advanceMillis(300);
	EXPECT_FALSE(poll(e));
	system.advanceMillis(101);
	ASSERT_TRUE(poll(e));
	EXPECT_TRUE(e.synthetic);
}

TEST_F(DefaultEventsTest, BackspaceAlwaysCarriesCharacter8AndQueuedEventsAreNotSynthetic) {
	Event bs = keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_BACKSPACE, 127);
	bs.synthetic = true;
	backend.events.push_back(bs);
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_BACKSPACE);
	EXPECT_EQ(e.kbd.ascii, 8);
	EXPECT_FALSE(e.synthetic);
}

// Main menu -------------------------------------------------------------------------------------------

TEST_F(DefaultEventsTest, CtrlF5OpensTheMenuOnlyForARunningUnpausedEngine) {
	struct Case {
		const char *name;
		bool engineRuns;
		int pauseLevel;
		uint8 flags;
		bool opensMenu;
	} cases[] = {
	    {"ctrl, engine running", true, 0, Common::KBD_CTRL, true},
	    {"ctrl with num and caps lock", true, 0,
	     Common::KBD_CTRL | Common::KBD_NUM_LOCK | Common::KBD_CAPS_LOCK, true},
	    {"ctrl, engine paused", true, 1, Common::KBD_CTRL, false},
	    {"ctrl, no engine", false, 0, Common::KBD_CTRL, false},
	    {"ctrl+shift", true, 0, Common::KBD_CTRL | Common::KBD_SHIFT, false},
	    {"no modifier", true, 0, 0, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		engine.menuOpens = 0;
		engine.pauseLevel = c.pauseLevel;
		Common::setRunningEngine(c.engineRuns ? &engine : nullptr);

		Event down = keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F5, Common::ASCII_F5, c.flags);
		down.mouse.x = 10;
		down.mouse.y = 20;
		backend.events.push_back(down);
		Event e;
		ASSERT_TRUE(poll(e));
		EXPECT_EQ(engine.menuOpens, c.opensMenu ? 1 : 0);
		if (c.opensMenu) {
			EXPECT_EQ(e.type, Common::EVENT_MAINMENU);
			EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_INVALID);
			EXPECT_EQ(e.kbd.ascii, 0);
			EXPECT_EQ(e.kbd.flags, 0);
			EXPECT_EQ(e.mouse.x, 0);
			EXPECT_EQ(e.mouse.y, 0);
		} else {
			EXPECT_EQ(e.type, Common::EVENT_KEYDOWN);
			EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_F5);
			EXPECT_EQ(e.kbd.flags, c.flags);
			EXPECT_EQ(e.mouse.x, 10);
		}
		backend.events.push_back(keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_F5, 0));
		drain();
	}
}

TEST_F(DefaultEventsTest, MenuThatAsksToLeaveTurnsTheEventIntoQuitOrReturn) {
	Common::setRunningEngine(&engine);
	struct Case {
		Common::EventType pushedByMenu;
		Common::EventType delivered;
		Common::EventType trigger; // the Ctrl+F5 key or the main-menu event
	} cases[] = {
	    {Common::EVENT_RTL, Common::EVENT_RTL, Common::EVENT_KEYDOWN},
	    {Common::EVENT_RTL, Common::EVENT_RTL, Common::EVENT_MAINMENU},
	    {Common::EVENT_QUIT, Common::EVENT_QUIT, Common::EVENT_KEYDOWN},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pushedByMenu * 100 + c.trigger);
		delete events;
		events = new DefaultEventManager(&backend);
		engine.menuOpens = 0;
		// The menu's GUI loop polls the same manager, which takes the pushed request.
		engine.menuAction = [&] {
			events->pushEvent(typedEvent(c.pushedByMenu));
			Event inner;
			while (events->pollEvent(inner)) {
			}
		};
		if (c.trigger == Common::EVENT_KEYDOWN)
			backend.events.push_back(
			    keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F5, 0, Common::KBD_CTRL));
		else
			backend.events.push_back(typedEvent(Common::EVENT_MAINMENU));
		Event e;
		ASSERT_TRUE(poll(e));
		EXPECT_EQ(engine.menuOpens, 1);
		EXPECT_EQ(e.type, c.delivered);
	}
	engine.menuAction = nullptr;
}

TEST_F(DefaultEventsTest, MainMenuEventOpensTheMenuAndIsDelivered) {
	struct Case {
		bool engineRuns;
		int pauseLevel;
		int menuOpens;
	} cases[] = {{true, 0, 1}, {true, 2, 0}, {false, 0, 0}};
	for (const Case &c : cases) {
		engine.menuOpens = 0;
		engine.pauseLevel = c.pauseLevel;
		Common::setRunningEngine(c.engineRuns ? &engine : nullptr);
		backend.events.push_back(typedEvent(Common::EVENT_MAINMENU));
		Event e;
		ASSERT_TRUE(poll(e));
		EXPECT_EQ(e.type, Common::EVENT_MAINMENU);
		EXPECT_EQ(engine.menuOpens, c.menuOpens);
	}
}

// Virtual keyboard ---------------------------------------------------------------------------------

TEST_F(DefaultEventsTest, InitLoadsTheConfiguredPackOrTheDefault) {
	events->init();
	EXPECT_EQ(keyboard().packsLoaded, std::vector<std::string>({"vkeybd_default"}));

	Common::ConfigManager::instance().set("vkeybd_pack_name", "big", Common::ConfigManager::kTransientDomain);
	events->init();
	EXPECT_EQ(keyboard().packsLoaded, std::vector<std::string>({"vkeybd_default", "big"}));
}

TEST_F(DefaultEventsTest, F7WithoutModifiersShowsTheKeyboardWithTheEnginePaused) {
	Common::setRunningEngine(&engine);
	struct Case {
		const char *name;
		uint8 flags;
		bool shows;
	} cases[] = {
	    {"plain", 0, true},
	    {"num lock on", Common::KBD_NUM_LOCK, true},
	    {"shift", Common::KBD_SHIFT, false},
	    {"ctrl", Common::KBD_CTRL, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		keyboard().shows = 0;
		engine.pauseLevelsSeen.clear();
		backend.events.push_back(
		    keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F7, Common::ASCII_F7, c.flags));
		Event e;
		if (c.shows) {
			EXPECT_FALSE(poll(e)); // the press that opened the keyboard is not delivered
			EXPECT_EQ(keyboard().shows, 1);
			EXPECT_EQ(engine.pauseLevelsSeen, std::vector<int>({1}));
		} else {
			ASSERT_TRUE(poll(e));
			EXPECT_EQ(e.type, Common::EVENT_KEYDOWN);
			EXPECT_EQ(e.kbd.keycode, Common::KEYCODE_F7);
			EXPECT_EQ(keyboard().shows, 0);
		}
		EXPECT_EQ(engine.pauseLevel, 0);
		backend.events.push_back(keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_F7, 0));
		drain();
	}

	// Without an engine the keyboard shows all the same.
	Common::setRunningEngine(nullptr);
	keyboard().shows = 0;
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F7, Common::ASCII_F7));
	Event e;
	EXPECT_FALSE(poll(e));
	EXPECT_EQ(keyboard().shows, 1);
}

TEST_F(DefaultEventsTest, F7WhileTheKeyboardShowsSubmitsItAndTypedKeysFollow) {
	std::vector<Event> seenInside;
	keyboard().whileShown = [&] {
		// The display loop polls the manager; a second F7 arrives.
		backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F7, Common::ASCII_F7));
		Event inner;
		while (events->pollEvent(inner))
			seenInside.push_back(inner);
		// On submit the keyboard pushes what was typed.
		events->pushEvent(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_h, 'h'));
		events->pushEvent(keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_h, 'h'));
	};
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F7, Common::ASCII_F7));
	Event e;
	EXPECT_FALSE(poll(e));
	ASSERT_EQ(seenInside.size(), 1u);
	EXPECT_EQ(seenInside[0].type, Common::EVENT_KEYDOWN);
	EXPECT_EQ(seenInside[0].kbd.keycode, Common::KEYCODE_F7);
	EXPECT_EQ(keyboard().closes, std::vector<bool>({true}));

	std::vector<Event> after = drain();
	ASSERT_EQ(after.size(), 2u);
	EXPECT_EQ(after[0].kbd.keycode, Common::KEYCODE_h);
	EXPECT_EQ(after[0].type, Common::EVENT_KEYDOWN);
	EXPECT_EQ(after[1].type, Common::EVENT_KEYUP);
}

TEST_F(DefaultEventsTest, DestructionDeletesTheKeyboard) {
	EXPECT_FALSE(FakeKeyboard::lastDestroyed);
	delete events;
	events = nullptr;
	EXPECT_TRUE(FakeKeyboard::lastDestroyed);

	// Without a keyboard maker there is no keyboard: F7 is used up with a warning.
	Common::setVirtualKeyboardFactory(nullptr);
	events = new DefaultEventManager(&backend);
	events->init();
	backend.events.push_back(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F7, Common::ASCII_F7));
	Event e;
	EXPECT_FALSE(poll(e));
}

// Quit and return to the launcher ------------------------------------------------------------------

TEST_F(DefaultEventsTest, QuitWithoutConfirmationIsDeliveredAndFurtherPushedQuitsDropped) {
	EXPECT_FALSE(events->shouldQuit());
	backend.events.push_back(typedEvent(Common::EVENT_QUIT));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_QUIT);
	EXPECT_TRUE(events->shouldQuit());
	EXPECT_TRUE(dialogs.shown.empty());

	events->pushEvent(typedEvent(Common::EVENT_QUIT));
	events->pushEvent(typedEvent(Common::EVENT_MUTE)); // other pushed events still pass
	std::vector<Event> rest = drain();
	ASSERT_EQ(rest.size(), 1u);
	EXPECT_EQ(rest[0].type, Common::EVENT_MUTE);
}

TEST_F(DefaultEventsTest, QuitConfirmation) {
	setConfirmExit(true);
	Common::setRunningEngine(&engine);

	dialogs.answers = {0}; // Cancel
	backend.events.push_back(typedEvent(Common::EVENT_QUIT));
	Event e;
	EXPECT_FALSE(poll(e));
	EXPECT_FALSE(events->shouldQuit());
	ASSERT_EQ(dialogs.shown.size(), 1u);
	EXPECT_EQ(dialogs.shown[0].text, "Do you really want to quit?");
	EXPECT_EQ(dialogs.shown[0].first, "Quit");
	EXPECT_EQ(dialogs.shown[0].second, "Cancel");
	EXPECT_EQ(engine.pauseLevelsSeen, std::vector<int>({1}));
	EXPECT_EQ(engine.pauseLevel, 0);

	dialogs.answers = {1}; // Quit
	backend.events.push_back(typedEvent(Common::EVENT_QUIT));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_QUIT);
	EXPECT_TRUE(events->shouldQuit());
	EXPECT_EQ(engine.pauseLevel, 0);

	// Once accepted it stays accepted: a later quit from the backend neither asks nor cancels it.
	backend.events.push_back(typedEvent(Common::EVENT_QUIT));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_QUIT);
	EXPECT_EQ(dialogs.shown.size(), 2u);
	EXPECT_TRUE(events->shouldQuit());
}

TEST_F(DefaultEventsTest, QuitArrivingWhileTheQuitDialogShowsIsSwallowed) {
	setConfirmExit(true);
	std::vector<bool> innerResults;
	dialogs.whileShown = [&] {
		dialogs.whileShown = nullptr;
		backend.events.push_back(typedEvent(Common::EVENT_QUIT));
		Event inner;
		innerResults.push_back(events->pollEvent(inner));
	};
	dialogs.answers = {1};
	backend.events.push_back(typedEvent(Common::EVENT_QUIT));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(innerResults, std::vector<bool>({false}));
	EXPECT_EQ(dialogs.shown.size(), 1u);
	EXPECT_TRUE(events->shouldQuit());
}

TEST_F(DefaultEventsTest, ReturnToLauncher) {
	// Without confirmation: delivered, flag set until resetRTL.
	backend.events.push_back(typedEvent(Common::EVENT_RTL));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_RTL);
	EXPECT_TRUE(events->shouldRTL());
	EXPECT_FALSE(events->shouldQuit());
	events->resetRTL();
	EXPECT_FALSE(events->shouldRTL());

	setConfirmExit(true);
	Common::setRunningEngine(&engine);
	dialogs.answers = {0, 1};
	backend.events.push_back(typedEvent(Common::EVENT_RTL));
	EXPECT_FALSE(poll(e));
	EXPECT_FALSE(events->shouldRTL());
	backend.events.push_back(typedEvent(Common::EVENT_RTL));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_RTL);
	EXPECT_TRUE(events->shouldRTL());
	ASSERT_EQ(dialogs.shown.size(), 2u);
	EXPECT_EQ(dialogs.shown[0].text, "Do you really want to return to the Launcher?");
	EXPECT_EQ(dialogs.shown[0].first, "Launcher");
	EXPECT_EQ(dialogs.shown[0].second, "Cancel");
	EXPECT_EQ(engine.pauseLevelsSeen, std::vector<int>({1, 1}));
	EXPECT_EQ(engine.pauseLevel, 0);

	// A main-menu event after the accepted return comes out as the return.
	backend.events.push_back(typedEvent(Common::EVENT_MAINMENU));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_RTL);
}

TEST_F(DefaultEventsTest, WithoutDialogsAConfirmedRequestStandsAsMade) {
	setConfirmExit(true);
	Common::setMessageDialogs(nullptr);
	backend.events.push_back(typedEvent(Common::EVENT_RTL));
	backend.events.push_back(typedEvent(Common::EVENT_QUIT));
	std::vector<Event> out = drain();
	EXPECT_EQ(out.size(), 2u);
	EXPECT_TRUE(events->shouldRTL());
	EXPECT_TRUE(events->shouldQuit());
}

// Mute, mouse and buttons --------------------------------------------------------------------------

TEST_F(DefaultEventsTest, MuteFlipsTheRunningEngineAndIsDelivered) {
	backend.events.push_back(typedEvent(Common::EVENT_MUTE));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_MUTE);

	Common::setRunningEngine(&engine);
	backend.events.push_back(typedEvent(Common::EVENT_MUTE));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_MUTE);
	EXPECT_EQ(engine.muteFlips, 1);
}

TEST_F(DefaultEventsTest, MouseAndButtonStateFollowTheDeliveredEvents) {
	struct Step {
		Event event;
		int16 x, y;
		int buttons;
	} steps[] = {
	    {mouseEvent(Common::EVENT_MOUSEMOVE, 10, 20), 10, 20, 0},
	    {mouseEvent(Common::EVENT_LBUTTONDOWN, 11, 21), 11, 21, 1},
	    {mouseEvent(Common::EVENT_RBUTTONDOWN, 12, 22), 12, 22, 3},
	    {mouseEvent(Common::EVENT_WHEELUP, 99, 99), 12, 22, 3},
	    {mouseEvent(Common::EVENT_WHEELDOWN, 98, 98), 12, 22, 3},
	    {mouseEvent(Common::EVENT_MBUTTONDOWN, 97, 97), 12, 22, 3},
	    {mouseEvent(Common::EVENT_LBUTTONUP, 13, 23), 13, 23, 2},
	    {mouseEvent(Common::EVENT_MBUTTONUP, 96, 96), 13, 23, 2},
	    {mouseEvent(Common::EVENT_SCREEN_CHANGED, 95, 95), 13, 23, 2},
	    {mouseEvent((Common::EventType)12, 94, 94), 13, 23, 2},
	    {mouseEvent(Common::EVENT_RBUTTONUP, -5, 300), -5, 300, 0},
	};
	EXPECT_EQ(events->getMousePos().x, 0);
	EXPECT_EQ(events->getButtonState(), 0);
	for (const Step &s : steps) {
		SCOPED_TRACE(s.event.type);
		backend.events.push_back(s.event);
		Event e;
		ASSERT_TRUE(poll(e));
		EXPECT_EQ(e.type, s.event.type); // delivered as it came
		EXPECT_EQ(e.mouse.x, s.event.mouse.x);
		EXPECT_EQ(events->getMousePos().x, s.x);
		EXPECT_EQ(events->getMousePos().y, s.y);
		EXPECT_EQ(events->getButtonState(), s.buttons);
	}
}

TEST_F(DefaultEventsTest, BackendEventsComeBeforePushedOnesOnePerPoll) {
	events->pushEvent(typedEvent(Common::EVENT_MUTE));
	backend.events.push_back(mouseEvent(Common::EVENT_MOUSEMOVE, 1, 1));
	backend.events.push_back(mouseEvent(Common::EVENT_MOUSEMOVE, 2, 2));
	Event e;
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.mouse.x, 1);
	EXPECT_TRUE(backend.events.empty()); // the whole source was drained into the queue
	events->pushEvent(typedEvent(Common::EVENT_WHEELUP));
	std::vector<Event> rest = drain();
	ASSERT_EQ(rest.size(), 3u);
	EXPECT_EQ(rest[0].mouse.x, 2);
	EXPECT_EQ(rest[1].type, Common::EVENT_MUTE);
	EXPECT_EQ(rest[2].type, Common::EVENT_WHEELUP);

	// The manager as an observer consumes what it is offered.
	EXPECT_TRUE(events->notifyEvent(typedEvent(Common::EVENT_WHEELDOWN)));
	ASSERT_TRUE(poll(e));
	EXPECT_EQ(e.type, Common::EVENT_WHEELDOWN);
}

} // namespace
