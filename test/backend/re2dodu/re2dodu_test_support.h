// What the handheld backend tests share: a backend subclass that opens its internals and runs on the
// test's clock, a volume device that records what was written, a keyboard and an engine standing in for
// the real ones, and running a test body against a started handheld backend in a child process in a
// fresh working directory (SDL is process-global, and quit ends the process).
#ifndef TEST_BACKEND_RE2DODU_RE2DODU_TEST_SUPPORT_H
#define TEST_BACKEND_RE2DODU_RE2DODU_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/events/event-seams.h"
#include "backend/re2dodu/re2dodu.h"
#include "backend/re2dodu/volume.h"
#include "test/backend/sdl/sdl_test_support.h"

namespace Re2doduTest {

// Every value written to the PCM volume; "absent" refuses the writes as a missing device would.
class RecordingVolumeDevice : public WIZ_HW::VolumeDevice {
public:
	std::vector<int> written;
	bool absent = false;
	int attempts = 0;

	bool writePcmVolume(int value) override {
		++attempts;
		if (absent)
			return false;
		written.push_back(value);
		return true;
	}
};

class TestableHandheld : public SdlTest::FakeClockBackend<OSystem_RE2DODU> {
public:
	using OSystem_RE2DODU::KeyMouseState;
	using OSystem_RE2DODU::VideoState;

	std::vector<std::string> osdMessages;

	void displayMessageOnOSD(const char *msg) override {
		osdMessages.push_back(msg);
		OSystem_RE2DODU::displayMessageOnOSD(msg);
	}

	const VideoState &videoState() const { return _videoState; }
	const KeyMouseState &keyMouse() const { return _keyMouse; }
	KeyMouseState &keyMouseState() { return _keyMouse; }
	const MousePos &cursorState() const { return _cursorState; }
	void setCursorPos(int x, int y) {
		_cursorState.x = (int16)x;
		_cursorState.y = (int16)y;
	}
	bool buttonHeld(int b) const { return _buttonHeld[b]; }
	bool overlayShown() const { return _overlayShown; }
	ScalerProc *scaler() const { return _scaler; }
	SDL_Surface *overlaySurface() const { return _overlayscreen; }
	const SDL_Rect &cursorLastRect() const { return _cursorLastRect; }
	const SDL_Rect &dirtyRect(int i) const { return _dirtyRects[i]; }
	int dirtyRectCount() const { return _dirtyRectCount; }
	bool fullRedraw() const { return _fullRedraw; }
	// Replaces the pending update by exactly one rectangle (game pixels, not grown).
	void setOnlyDirtyRect(int x, int y, int w, int h) {
		_fullRedraw = false;
		_cursorDirty = false;
		_dirtyRectCount = 1;
		_dirtyRects[0].x = (Sint16)x;
		_dirtyRects[0].y = (Sint16)y;
		_dirtyRects[0].w = (Uint16)w;
		_dirtyRects[0].h = (Uint16)h;
	}

	void setRecordedMode(int mode) { _videoState.graphicsMode = mode; }

	using OSystem_RE2DODU::internUpdateScreen;
	using OSystem_RE2DODU::moveStick;
	using OSystem_RE2DODU::setGraphicsModeIntern;
};

// Stands in for the virtual keyboard: counts how often it is shown.
class CountingKeyboard : public Common::VirtualKeyboardSeam {
public:
	static int shows;
	bool loadKeyboardPack(const Common::String &) override { return true; }
	void show() override { ++shows; }
	void close(bool) override {}
	bool isDisplaying() override { return false; }
};
inline int CountingKeyboard::shows = 0;

inline Common::VirtualKeyboardSeam *makeCountingKeyboard() {
	return new CountingKeyboard();
}

// Stands in for a running engine: counts the main menus opened.
class MenuCountingEngine : public Common::EngineSeam {
public:
	int pauseLevel = 0;
	int menuOpens = 0;
	bool isPaused() override { return pauseLevel != 0; }
	void pauseEngine(bool pause) override { pauseLevel += pause ? 1 : -1; }
	void openMainMenuDialog() override { ++menuOpens; }
	void flipMute() override {}
};

struct Options {
	// Settings stored in the application domain before start-up.
	SdlTest::ConfigList config;
	// Runs in the fresh working directory before the backend starts.
	std::function<void(const std::string &)> prepare;
	bool startBackend = true;
};

// Runs body in a child against a started handheld backend that is g_system, the volume written to a
// recording device, with HOME and the working directory in a fresh directory (passed to body). A body
// that returns ends the child with status 1 when a check failed in it, else 0.
inline TestSupport::ChildResult
runHandheld(const std::function<void(TestableHandheld &, RecordingVolumeDevice &, const std::string &)> &body,
            const Options &options = Options()) {
	return SdlTest::runInFreshHome([&](const std::string &root) {
		if (options.prepare)
			options.prepare(root);
		// An event manager an earlier test left in this process polls that test's backend.
		BaseBackend::deleteEventManager();
		SdlTest::applyConfig(options.config);
		Common::setVirtualKeyboardFactory(makeCountingKeyboard);
		static RecordingVolumeDevice volume;
		WIZ_HW::setVolumeDevice(&volume);
		TestableHandheld *backend = new TestableHandheld();
		// Held buttons repeat and move the pointer by the clock: the test's, standing at 1000 ms until
		// the test moves it.
		backend->useFakeClock();
		g_system = backend;
		if (options.startBackend)
			backend->initBackend();
		body(*backend, volume, root);
	});
}

// The SDL input events and the event manager's read-back of the SDL backend's tests.
using SdlTest::drainEvents;
using SdlTest::pushJoyAxis;
using SdlTest::pushJoyButton;
using SdlTest::pushKey;
using SdlTest::pushMouseButton;
using SdlTest::pushMouseMotion;
using SdlTest::pushQuit;

// Sets up a game screen of w x h (with the aspect setting) in one transaction and throws away the
// screen-change event it makes.
inline int setupGame(OSystem_RE2DODU &sys, int w, int h, bool aspect) {
	sys.beginGFXTransaction();
	sys.initSize((uint)w, (uint)h);
	sys.setFeatureState(OSystem::kFeatureAspectRatioCorrection, aspect);
	const int errors = sys.endGFXTransaction();
	drainEvents();
	return errors;
}

} // End of namespace Re2doduTest

#endif
