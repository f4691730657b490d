// The handheld's input through real SDL events (SDL_PushEvent under the dummy video driver, which has
// no joystick: the joystick events are pushed as the handheld's driver would send them), read back from
// the event manager: the button table, the L shoulder combinations, the volume buttons, the direction
// pad and the stick driving the pointer with acceleration, and keys and mouse without the SDL hot keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "backend/events/event-seams.h"
#include "test/backend/re2dodu/re2dodu_test_support.h"

namespace {

using namespace Re2doduTest;
typedef OSystem_RE2DODU H;

struct Expected {
	Common::EventType type;
	int keycode; // -1: not checked
	int ascii;
};

// Presses or releases the button and expects exactly one event.
void expectButton(bool down, int button, const Expected &e) {
	SCOPED_TRACE(testing::Message() << "button " << button << (down ? " down" : " up"));
	pushJoyButton(down, button);
	const auto events = drainEvents();
	ASSERT_EQ(1u, events.size());
	const Common::Event &ev = events[0];
	EXPECT_EQ(e.type, ev.type);
	if (e.keycode >= 0) {
		EXPECT_EQ(e.keycode, ev.kbd.keycode);
		EXPECT_EQ(e.ascii, ev.kbd.ascii);
		EXPECT_EQ(0, ev.kbd.flags);
	}
}

TEST(HandheldButtons, TheButtonTableWithoutL) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, true));
		// Key events from buttons carry no modifiers, whatever SDL reports.
		SDL_SetModState(KMOD_LSHIFT);
		struct Case {
			int button;
			Expected down, up;
		};
		const Case cases[] = {
		    {H::kButtonF5, {Common::EVENT_KEYDOWN, 286, 319}, {Common::EVENT_KEYUP, 286, 319}},
		    {H::kButtonEscape, {Common::EVENT_KEYDOWN, 27, 27}, {Common::EVENT_KEYUP, 27, 27}},
		    {H::kButtonReturn, {Common::EVENT_KEYDOWN, 13, 13}, {Common::EVENT_KEYUP, 13, 13}},
		    {H::kButtonPeriod, {Common::EVENT_KEYDOWN, 46, 46}, {Common::EVENT_KEYUP, 46, 46}},
		    {H::kButtonSpace, {Common::EVENT_KEYDOWN, 32, 32}, {Common::EVENT_KEYUP, 32, 32}},
		    {H::kButtonLeftClick, {Common::EVENT_LBUTTONDOWN, -1, 0}, {Common::EVENT_LBUTTONUP, -1, 0}},
		    {H::kButtonRightClick, {Common::EVENT_RBUTTONDOWN, -1, 0}, {Common::EVENT_RBUTTONUP, -1, 0}},
		};
		for (const Case &c : cases) {
			expectButton(true, c.button, c.down);
			EXPECT_TRUE(sys.buttonHeld(c.button));
			expectButton(false, c.button, c.up);
			EXPECT_FALSE(sys.buttonHeld(c.button));
		}
		SDL_SetModState(KMOD_NONE);

		// The mouse buttons click where the pointer stands, in game pixels (aspect-corrected here).
		pushMouseMotion(100, 239);
		drainEvents();
		pushJoyButton(true, H::kButtonLeftClick);
		auto events = drainEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(100, events[0].mouse.x);
		EXPECT_EQ(199, events[0].mouse.y);
		EXPECT_EQ(1, g_system->getEventManager()->getButtonState() & 1);
		pushJoyButton(false, H::kButtonLeftClick);
		drainEvents();
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldButtons, ShoulderCombinations) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, true));
		MenuCountingEngine engine;
		Common::setRunningEngine(&engine);
		CountingKeyboard::shows = 0;
		const Expected noKeyDown = {Common::EVENT_KEYDOWN, 0, 0};
		const Expected noKeyUp = {Common::EVENT_KEYUP, 0, 0};

		EXPECT_EQ(0, GP2X_BUTTON_STATE_L);
		expectButton(true, H::kButtonL, noKeyDown);
		EXPECT_EQ(1, GP2X_BUTTON_STATE_L);

		// Main menu on both the press and the release.
		expectButton(true, H::kButtonF5, {Common::EVENT_MAINMENU, -1, 0});
		EXPECT_EQ(1, engine.menuOpens);
		expectButton(false, H::kButtonF5, {Common::EVENT_MAINMENU, -1, 0});
		EXPECT_EQ(2, engine.menuOpens);

		// F7 opens the virtual keyboard and is used up by the event manager; its release goes through.
		pushJoyButton(true, H::kButtonReturn);
		EXPECT_TRUE(drainEvents().empty());
		EXPECT_EQ(1, CountingKeyboard::shows);
		expectButton(false, H::kButtonReturn, {Common::EVENT_KEYUP, 288, 321});

		expectButton(true, H::kButtonPeriod, {(Common::EventType)12, -1, 0});
		expectButton(false, H::kButtonPeriod, {Common::EVENT_KEYUP, 46, 46});
		expectButton(true, H::kButtonSpace, {Common::EVENT_KEYDOWN, 32, 32});
		expectButton(false, H::kButtonSpace, {Common::EVENT_KEYUP, 32, 32});

		expectButton(false, H::kButtonL, noKeyUp);
		EXPECT_EQ(0, GP2X_BUTTON_STATE_L);

		// A button pressed before L and released while it is held gives the L release.
		expectButton(true, H::kButtonReturn, {Common::EVENT_KEYDOWN, 13, 13});
		expectButton(true, H::kButtonL, noKeyDown);
		expectButton(false, H::kButtonReturn, {Common::EVENT_KEYUP, 288, 321});

		// The quit button also sees a held L that the global no longer shows; the others do not.
		GP2X_BUTTON_STATE_L = 0;
		expectButton(true, H::kButtonF5, {Common::EVENT_KEYDOWN, 286, 319});
		expectButton(false, H::kButtonF5, {Common::EVENT_KEYUP, 286, 319});
		EXPECT_FALSE(g_system->getEventManager()->shouldQuit());
		expectButton(true, H::kButtonEscape, {Common::EVENT_QUIT, -1, 0});
		EXPECT_TRUE(g_system->getEventManager()->shouldQuit());
		expectButton(false, H::kButtonEscape, {Common::EVENT_KEYUP, 27, 27});
		Common::setRunningEngine(nullptr);
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldButtons, VolumeButtonsStepTheHardwareAndSayWhatTheyDid) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &volume, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, true));
		volume.written.clear();
		std::vector<int> expectedWrites;
		for (int level : {68, 76, 84, 92, 100, 100}) {
			expectButton(true, H::kButtonVolumeUp, {Common::EVENT_KEYDOWN, 0, 0});
			EXPECT_EQ(level, WIZ_HW::volumeLevel);
			expectedWrites.push_back((level << 8) | level);
			// The release steps nothing.
			expectButton(false, H::kButtonVolumeUp, {Common::EVENT_KEYUP, 0, 0});
		}
		EXPECT_EQ(expectedWrites, volume.written);
		EXPECT_EQ(std::vector<std::string>({"Increasing Volume", "Increasing Volume", "Increasing Volume",
		                                    "Increasing Volume", "Maximum Volume", "Maximum Volume"}),
		          sys.osdMessages);

		WIZ_HW::volumeLevel = 12;
		volume.written.clear();
		sys.osdMessages.clear();
		for (int level : {4, 0, 0}) {
			expectButton(true, H::kButtonVolumeDown, {Common::EVENT_KEYDOWN, 0, 0});
			EXPECT_EQ(level, WIZ_HW::volumeLevel);
			expectButton(false, H::kButtonVolumeDown, {Common::EVENT_KEYUP, 0, 0});
		}
		EXPECT_EQ(std::vector<int>({(4 << 8) | 4, 0, 0}), volume.written);
		EXPECT_EQ(std::vector<std::string>({"Decreasing Volume", "Minimal Volume", "Minimal Volume"}),
		          sys.osdMessages);

		// Without the device the level still moves and the message still shows.
		volume.absent = true;
		expectButton(true, H::kButtonVolumeUp, {Common::EVENT_KEYDOWN, 0, 0});
		EXPECT_EQ(4, WIZ_HW::volumeLevel);
		EXPECT_EQ("Increasing Volume", sys.osdMessages.back());
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldButtons, ButtonsBeyondTheTableAreIgnored) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, true));
		for (int button : {18, 31, 32, 100, 255}) {
			pushJoyButton(true, button);
			pushJoyButton(false, button);
		}
		EXPECT_TRUE(drainEvents().empty());
		for (int b = 0; b < H::kHeldButtons; ++b)
			EXPECT_FALSE(sys.buttonHeld(b)) << b;
		EXPECT_EQ(0, GP2X_BUTTON_STATE_L);
		EXPECT_EQ(0, sys.keyMouse().xVelocity);
		// The table still works after them.
		expectButton(true, H::kButtonSpace, {Common::EVENT_KEYDOWN, 32, 32});
	});
	EXPECT_CHILD_OK(r);
}

// Lets the clock run by steps of the pointer's 25 ms and polls after each.
std::vector<Common::Event> step(TestableHandheld &sys, int steps = 1) {
	std::vector<Common::Event> all;
	for (int i = 0; i < steps; ++i) {
		sys.advanceMillis(25);
		const auto events = drainEvents();
		all.insert(all.end(), events.begin(), events.end());
	}
	return all;
}

TEST(HandheldStick, TheDirectionPadMovesThePointerWithDiagonalsYieldingToStraightDirections) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, false));
		pushMouseMotion(100, 100);
		drainEvents();
		ASSERT_EQ(100, sys.keyMouse().x);

		struct Case {
			std::vector<int> held;
			int xVelocity, yVelocity;
		};
		const Case cases[] = {
		    {{H::kButtonUp, H::kButtonRight}, 1, -1},
		    {{H::kButtonUp, H::kButtonUpRight}, 0, -1},
		    {{H::kButtonUpLeft}, -1, -1},
		    {{H::kButtonDownRight}, 1, 1},
		    {{H::kButtonDownLeft, H::kButtonDown}, 0, 1},
		    {{H::kButtonLeft, H::kButtonRight}, -1, 0},
		    {{H::kButtonUp, H::kButtonDown}, 0, -1},
		    // Two diagonals: left and up are taken first.
		    {{H::kButtonUpRight, H::kButtonDownLeft}, -1, -1},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message()
			             << "case with " << c.held.size() << " buttons, first " << c.held[0]);
			for (int b : c.held)
				pushJoyButton(true, b);
			const auto pressEvents = drainEvents();
			ASSERT_EQ(c.held.size(), pressEvents.size());
			for (const auto &e : pressEvents)
				EXPECT_EQ(Common::EVENT_MOUSEMOVE, e.type);
			EXPECT_EQ(c.xVelocity, sys.keyMouse().xVelocity);
			EXPECT_EQ(c.yVelocity, sys.keyMouse().yVelocity);

			const int x = sys.keyMouse().x, y = sys.keyMouse().y;
			const auto moved = step(sys);
			EXPECT_EQ(x + c.xVelocity, sys.keyMouse().x);
			EXPECT_EQ(y + c.yVelocity, sys.keyMouse().y);
			// The system pointer was moved, and its motion reached the event manager.
			ASSERT_FALSE(moved.empty());
			EXPECT_EQ(Common::EVENT_MOUSEMOVE, moved.back().type);
			EXPECT_EQ(x + c.xVelocity, moved.back().mouse.x);
			EXPECT_EQ(y + c.yVelocity, moved.back().mouse.y);

			for (int b : c.held)
				pushJoyButton(false, b);
			drainEvents();
			EXPECT_EQ(0, sys.keyMouse().xVelocity);
			EXPECT_EQ(0, sys.keyMouse().yVelocity);
			EXPECT_EQ(0, sys.keyMouse().xAccel);
		}
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldStick, AHeldDirectionAcceleratesAndStopsAtOnceOnRelease) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, false));
		EXPECT_EQ(319, sys.keyMouse().xMax);
		EXPECT_EQ(199, sys.keyMouse().yMax);
		pushMouseMotion(10, 50);
		drainEvents();

		pushJoyButton(true, H::kButtonRight);
		drainEvents();
		// The speed of each 25 ms step: 1 while starting, 5 after 200 ms, then one more per step after
		// 300 ms.
		const int speeds[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 6, 7, 8};
		int x = sys.keyMouse().x;
		for (int speed : speeds) {
			step(sys);
			EXPECT_EQ(speed, sys.keyMouse().xVelocity);
			EXPECT_EQ(x + speed, sys.keyMouse().x);
			x = sys.keyMouse().x;
		}
		// A straight direction added while running restarts at the running speed.
		pushJoyButton(true, H::kButtonDown);
		drainEvents();
		EXPECT_EQ(4, sys.keyMouse().xVelocity);
		EXPECT_EQ(1, sys.keyMouse().yVelocity);
		pushJoyButton(false, H::kButtonDown);
		pushJoyButton(false, H::kButtonRight);
		drainEvents();
		x = sys.keyMouse().x;
		const int y = sys.keyMouse().y;
		EXPECT_TRUE(step(sys, 3).empty());
		EXPECT_EQ(x, sys.keyMouse().x);
		EXPECT_EQ(y, sys.keyMouse().y);

		// At the last column the pointer stops, bounces to speed 1 and starts again.
		pushMouseMotion(315, 50);
		drainEvents();
		pushJoyButton(true, H::kButtonRight);
		drainEvents();
		step(sys, 12);
		EXPECT_EQ(319, sys.keyMouse().x);
		EXPECT_EQ(1, sys.keyMouse().xVelocity);
		EXPECT_EQ(1, sys.keyMouse().xAccel);
		step(sys);
		EXPECT_EQ(319, sys.keyMouse().x);
		EXPECT_EQ(1, sys.keyMouse().xAccel);
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldStick, AxesBeyondTheDeadZoneStartThePointer) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, false));
		pushMouseMotion(40, 30);
		drainEvents();
		struct Case {
			int axis, value;
			int xVelocity, yVelocity, xAccel, yAccel;
		};
		const Case cases[] = {
		    {0, 10000, 1, 0, 1, 0}, {0, -2201, -1, 0, 1, 0}, {0, 2200, 0, 0, 0, 0},  {1, -32768, 0, -1, 0, 1},
		    {1, 2201, 0, 1, 0, 1},  {1, -2200, 0, 0, 0, 0},  {2, 30000, 0, 0, 0, 0},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << "axis " << c.axis << " value " << c.value);
			pushJoyAxis(c.axis, c.value);
			const auto events = drainEvents();
			ASSERT_EQ(1u, events.size());
			EXPECT_EQ(Common::EVENT_MOUSEMOVE, events[0].type);
			EXPECT_EQ(40, events[0].mouse.x);
			EXPECT_EQ(30, events[0].mouse.y);
			EXPECT_EQ(c.xVelocity, sys.keyMouse().xVelocity);
			EXPECT_EQ(c.yVelocity, sys.keyMouse().yVelocity);
			EXPECT_EQ(c.xAccel, sys.keyMouse().xAccel);
			EXPECT_EQ(c.yAccel, sys.keyMouse().yAccel);
		}
		pushJoyAxis(0, 20000);
		drainEvents();
		step(sys, 2);
		EXPECT_EQ(42, sys.keyMouse().x);
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldKeys, KeysAndMouseWithoutTheHotKeys) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &root) {
		ASSERT_EQ(0, setupGame(sys, 320, 200, true));
		struct Case {
			bool down;
			int sym, mod, unicode;
			SDLMod state; // what SDL_GetModState reports
			bool delivered;
			Common::EventType type;
			int ascii;
			uint8 flags;
		};
		const Case cases[] = {
		    {true, 'a', KMOD_LSHIFT, 0, KMOD_LSHIFT, true, Common::EVENT_KEYDOWN, 'A', Common::KBD_SHIFT},
		    {true, 'a', KMOD_NONE, 0xE4, KMOD_NONE, true, Common::EVENT_KEYDOWN, 0xE4, 0},
		    {true, SDLK_KP7, KMOD_NUM, 0, KMOD_NUM, true, Common::EVENT_KEYDOWN, '7', 0},
		    {true, SDLK_LEFT, KMOD_NONE, 0, KMOD_CAPS, true, Common::EVENT_KEYDOWN, 276, 0},
		    // No screenshot, grab, full-screen switch or quit on the handheld: plain keys.
		    {true, 's', KMOD_LALT, 's', KMOD_LALT, true, Common::EVENT_KEYDOWN, 's', Common::KBD_ALT},
		    {true, 'q', KMOD_LCTRL, 17, KMOD_LCTRL, true, Common::EVENT_KEYDOWN, 17, Common::KBD_CTRL},
		    {true, SDLK_RETURN, KMOD_LALT, 13, KMOD_LALT, true, Common::EVENT_KEYDOWN, 13, Common::KBD_ALT},
		    {true, SDLK_SCROLLOCK, KMOD_NONE, 0, KMOD_NONE, true, Common::EVENT_KEYDOWN, 0, 0},
		    {false, 'x', KMOD_NONE, 0, KMOD_NONE, true, Common::EVENT_KEYUP, 'x', 0},
		    {false, 'x', KMOD_LCTRL | KMOD_LALT, 0, (SDLMod)(KMOD_LCTRL | KMOD_LALT), false,
		     Common::EVENT_KEYUP, 0, 0},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << "key " << c.sym << (c.down ? " down" : " up"));
			SDL_SetModState(c.state);
			pushKey(c.down, c.sym, c.mod, c.unicode);
			const auto events = drainEvents();
			if (!c.delivered) {
				EXPECT_TRUE(events.empty());
				continue;
			}
			ASSERT_EQ(1u, events.size());
			EXPECT_EQ(c.type, events[0].type);
			EXPECT_EQ(c.sym, events[0].kbd.keycode);
			EXPECT_EQ(c.ascii, events[0].kbd.ascii);
			EXPECT_EQ(c.flags, events[0].kbd.flags);
		}
		SDL_SetModState(KMOD_NONE);
		EXPECT_NE(0, access((root + "/tavrion00000.bmp").c_str(), F_OK));
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));

		// The mouse: window pixels to game pixels under the stretch; wheel turns only on the press.
		pushMouseMotion(100, 239);
		pushMouseButton(true, SDL_BUTTON_RIGHT, 30, 120);
		pushMouseButton(true, SDL_BUTTON_WHEELDOWN, 30, 120);
		pushMouseButton(false, SDL_BUTTON_WHEELDOWN, 30, 120);
		pushMouseButton(false, SDL_BUTTON_RIGHT, 30, 120);
		pushQuit();
		const auto events = drainEvents();
		ASSERT_EQ(5u, events.size());
		EXPECT_EQ(Common::EVENT_MOUSEMOVE, events[0].type);
		EXPECT_EQ(100, events[0].mouse.x);
		EXPECT_EQ(199, events[0].mouse.y);
		EXPECT_EQ(100, sys.cursorState().x);
		EXPECT_EQ(199, sys.cursorState().y);
		EXPECT_EQ(Common::EVENT_RBUTTONDOWN, events[1].type);
		EXPECT_EQ(30, events[1].mouse.x);
		EXPECT_EQ(100, events[1].mouse.y);
		EXPECT_EQ(Common::EVENT_WHEELDOWN, events[2].type);
		EXPECT_EQ(Common::EVENT_RBUTTONUP, events[3].type);
		EXPECT_EQ(Common::EVENT_QUIT, events[4].type);
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
