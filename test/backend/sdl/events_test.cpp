// The SDL backend's event translation through real SDL events (SDL_PushEvent, dummy video driver) read
// back from the event manager: the hot keys and which modifiers they accept, the sticky Scroll Lock,
// the joystick buttons and the stick-driven pointer with its acceleration, and pointer positions with
// and without the overlay.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "test/backend/sdl/sdl_test_support.h"

namespace {

using namespace SdlTest;

// The SDL backend with the joystick-driven pointer open to the checks.
class ClockedSDL : public TestableSDL {
public:
	const KeyMouseState &keyMouse() const { return _keyMouse; }
	bool scrollLockOn() const { return _scrollLockOn; }
};

TestSupport::ChildResult runClocked(const std::function<void(ClockedSDL &, const std::string &)> &body) {
	return runInFreshHome([&](const std::string &root) {
		// An event manager an earlier test left in this process polls that test's backend.
		BaseBackend::deleteEventManager();
		registerBackendDefaults();
		Common::ConfigManager::instance().set("joystick_num", "0");
		ClockedSDL *backend = new ClockedSDL();
		// A held key repeats and the stick moves the pointer by the clock: the test's, standing at 1000
		// ms until the test moves it.
		backend->useFakeClock();
		g_system = backend;
		backend->initBackend();
		body(*backend, root);
	});
}

TEST(SdlEventTranslation, HotKeysAndTheModifiersTheyAccept) {
	auto r = runClocked([](ClockedSDL &sys, const std::string &root) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, false));
		// The screen change comes first, before any SDL event of that poll.
		pushKey(true, 'k', 0, 'k');
		auto events = drainEvents();
		ASSERT_EQ(2u, events.size());
		EXPECT_EQ(Common::EVENT_SCREEN_CHANGED, events[0].type);
		EXPECT_EQ(Common::EVENT_KEYDOWN, events[1].type);

		struct Case {
			int sym;
			SDLMod state; // SDL_GetModState
			int keyMod;   // the key event's own mask
			bool delivered;
			Common::EventType type;
		};
		const Case cases[] = {
		    {'q', (SDLMod)(KMOD_LCTRL | KMOD_LSHIFT), KMOD_LCTRL | KMOD_LSHIFT, true, Common::EVENT_QUIT},
		    {'u', KMOD_RCTRL, KMOD_RCTRL, true, Common::EVENT_MUTE},
		    // Quit and mute read the key event's own mask.
		    {'q', KMOD_LCTRL, KMOD_NONE, true, Common::EVENT_KEYDOWN},
		    // The grab wants Ctrl alone.
		    {'m', KMOD_LCTRL, KMOD_LCTRL, false, Common::EVENT_INVALID},
		    {'m', (SDLMod)(KMOD_LCTRL | KMOD_LSHIFT), KMOD_LCTRL | KMOD_LSHIFT, true, Common::EVENT_KEYDOWN},
		    // Alt with Shift is no screenshot key.
		    {'s', (SDLMod)(KMOD_LALT | KMOD_LSHIFT), KMOD_LALT | KMOD_LSHIFT, true, Common::EVENT_KEYDOWN},
		    // Ctrl+Alt keys the scaler hot keys do not take are keys.
		    {'z', (SDLMod)(KMOD_LCTRL | KMOD_LALT), KMOD_LCTRL | KMOD_LALT, true, Common::EVENT_KEYDOWN},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << "key " << (char)c.sym << " state " << c.state);
			SDL_SetModState(c.state);
			pushKey(true, c.sym, c.keyMod);
			events = drainEvents();
			SDL_SetModState(KMOD_NONE);
			if (!c.delivered) {
				EXPECT_TRUE(events.empty());
				continue;
			}
			ASSERT_EQ(1u, events.size());
			EXPECT_EQ(c.type, events[0].type);
		}

		// Alt+S writes a screenshot and delivers nothing.
		SDL_SetModState(KMOD_LALT);
		pushKey(true, 's', KMOD_LALT);
		EXPECT_TRUE(drainEvents().empty());
		SDL_SetModState(KMOD_NONE);
		EXPECT_EQ(0, access((root + "/tavrion00000.bmp").c_str(), F_OK));

		// Alt+Return and Alt+keypad Enter switch full screen.
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
		SDL_SetModState(KMOD_RALT);
		pushKey(true, SDLK_RETURN, KMOD_RALT);
		EXPECT_TRUE(drainEvents().empty());
		EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
		EXPECT_TRUE(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
		pushKey(true, SDLK_KP_ENTER, KMOD_RALT);
		drainEvents();
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
		SDL_SetModState(KMOD_NONE);
	});
	EXPECT_CHILD_OK(r);
	EXPECT_NE(std::string::npos, r.out.find("Saved 'tavrion00000.bmp'\n")) << r.out;
}

TEST(SdlEventTranslation, ScrollLockIsStickyAndLockStatesAreFlags) {
	auto r = runClocked([](ClockedSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, false));
		drainEvents();
		SDL_SetModState((SDLMod)(KMOD_NUM | KMOD_CAPS));
		pushKey(true, 'a', KMOD_NONE, 'a');
		pushKey(true, SDLK_SCROLLOCK, KMOD_NONE);
		pushKey(true, 'b', KMOD_NONE, 'b');
		pushKey(false, 'b', KMOD_NONE, 'b');
		pushKey(true, SDLK_SCROLLOCK, KMOD_NONE);
		pushKey(true, 'c', KMOD_NONE, 'c');
		const auto events = drainEvents();
		SDL_SetModState(KMOD_NONE);
		ASSERT_EQ(6u, events.size());
		const uint8 locks = Common::KBD_NUM_LOCK | Common::KBD_CAPS_LOCK;
		EXPECT_EQ(locks, events[0].kbd.flags);
		EXPECT_EQ(0, events[1].kbd.ascii); // the lock key itself has no character
		EXPECT_EQ(locks | Common::KBD_SCROLL_LOCK, events[1].kbd.flags);
		EXPECT_EQ(locks | Common::KBD_SCROLL_LOCK, events[2].kbd.flags);
		EXPECT_EQ(Common::EVENT_KEYUP, events[3].type);
		EXPECT_EQ(locks | Common::KBD_SCROLL_LOCK, events[3].kbd.flags);
		EXPECT_EQ(locks, events[4].kbd.flags);
		EXPECT_EQ(locks, events[5].kbd.flags);
		EXPECT_FALSE(sys.scrollLockOn());
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlEventTranslation, JoystickButtonsAndPointerPositions) {
	auto r = runClocked([](ClockedSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, true));
		drainEvents();
		// Window (100, 240) at scale 2 with aspect correction is game (50, 100).
		pushMouseMotion(100, 240);
		auto events = drainEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(50, events[0].mouse.x);
		EXPECT_EQ(100, events[0].mouse.y);

		struct Case {
			int button;
			Common::EventType down, up;
			int keycode, ascii;
		};
		const Case cases[] = {
		    {0, Common::EVENT_LBUTTONDOWN, Common::EVENT_LBUTTONUP, 0, 0},
		    {2, Common::EVENT_RBUTTONDOWN, Common::EVENT_RBUTTONUP, 0, 0},
		    {1, Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, 46, 46},
		    {3, Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, 27, 27},
		    {4, Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, 32, 32},
		    {5, Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, 286, 319},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << "button " << c.button);
			pushJoyButton(true, c.button);
			pushJoyButton(false, c.button);
			events = drainEvents();
			ASSERT_EQ(2u, events.size());
			EXPECT_EQ(c.down, events[0].type);
			EXPECT_EQ(c.up, events[1].type);
			if (c.down == Common::EVENT_KEYDOWN) {
				EXPECT_EQ(c.keycode, events[0].kbd.keycode);
				EXPECT_EQ(c.ascii, events[0].kbd.ascii);
				EXPECT_EQ(c.keycode, events[1].kbd.keycode);
			} else {
				// Where the pointer stands.
				EXPECT_EQ(50, events[0].mouse.x);
				EXPECT_EQ(100, events[0].mouse.y);
			}
		}
		// Buttons past the table stand for nothing.
		for (int button : {6, 17, 255}) {
			pushJoyButton(true, button);
			pushJoyButton(false, button);
		}
		EXPECT_TRUE(drainEvents().empty());

		// With the overlay shown the window coordinates stay.
		sys.showOverlay();
		drainEvents();
		pushMouseMotion(100, 240);
		events = drainEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(100, events[0].mouse.x);
		EXPECT_EQ(240, events[0].mouse.y);
		sys.hideOverlay();

		// An exposed window is redrawn; nothing is delivered.
		pushEvent(blankEvent(SDL_VIDEOEXPOSE));
		sys.clearDirty();
		EXPECT_TRUE(drainEvents().empty());
		EXPECT_TRUE(sys.fullRedraw());
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlEventTranslation, TheStickDrivesThePointerWithAcceleration) {
	auto r = runClocked([](ClockedSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, false));
		EXPECT_EQ(639, sys.keyMouse().xMax);
		EXPECT_EQ(399, sys.keyMouse().yMax);
		EXPECT_EQ(25u, sys.keyMouse().stepDelay);
		drainEvents();
		pushMouseMotion(600, 100);
		drainEvents();

		struct AxisCase {
			int value, speed;
		};
		const AxisCase axisCases[] = {{32767, 14}, {-32768, -14}, {3200, 0},  {-3201, 0},
		                              {5199, 0},   {5200, 1},     {-7200, -2}};
		for (const AxisCase &c : axisCases) {
			pushJoyAxis(0, c.value);
			const auto events = drainEvents();
			ASSERT_EQ(1u, events.size()) << c.value;
			EXPECT_EQ(Common::EVENT_MOUSEMOVE, events[0].type);
			EXPECT_EQ(c.speed, sys.keyMouse().xVelocity) << c.value;
			EXPECT_EQ(0, sys.keyMouse().xAccel);
		}

		// Full speed right: 14 pixels a step until the last column, where it stops and bounces to 1.
		pushJoyAxis(0, 32767);
		drainEvents();
		const int xs[] = {614, 628, 639};
		for (int x : xs) {
			sys.advanceMillis(25);
			drainEvents();
			EXPECT_EQ(x, sys.keyMouse().x);
		}
		EXPECT_EQ(1, sys.keyMouse().xVelocity);
		EXPECT_EQ(1, sys.keyMouse().xAccel);
		// A step is not due before 25 ms have passed.
		sys.advanceMillis(24);
		drainEvents();
		EXPECT_EQ(1, sys.keyMouse().xAccel);
		sys.advanceMillis(1);
		drainEvents();
		EXPECT_EQ(639, sys.keyMouse().x);

		// Back inside the dead zone the pointer stops.
		pushJoyAxis(0, 100);
		drainEvents();
		sys.advanceMillis(25);
		drainEvents();
		EXPECT_EQ(639, sys.keyMouse().x);
		EXPECT_EQ(0, sys.keyMouse().xVelocity);
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
