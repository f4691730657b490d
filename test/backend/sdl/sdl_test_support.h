// What the SDL backend tests share (the handheld's tests too): a backend subclass that opens the
// internals to the tests (and can refuse chosen display settings, as a real SDL might) and can run on
// the test's clock, running a test body against a started backend in a child process (SDL is
// process-global, and quit ends the process), and pushing SDL input events and reading back what the
// event manager makes of them.
#ifndef TEST_BACKEND_SDL_SDL_TEST_SUPPORT_H
#define TEST_BACKEND_SDL_SDL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backend/sdl/sdl.h"
#include "core/events.h"
#include "files/config-manager.h"
#include "test/support/child_process.h"
#include "test/support/fake_clock.h"
#include "test/support/temp_dir.h"

namespace SdlTest {

// The backend (the SDL one or one derived from it) on the test's clock once useFakeClock is called:
// getMillis (through the event recorder, as ever) and the fade of the on-screen message read it, and
// delayMillis moves it instead of sleeping. Until then, and after useRealClock, SDL's own clock.
template <class Backend> class FakeClockBackend : public Backend {
public:
	void useFakeClock(uint32 start = TestSupport::FakeClock::kDefaultStart) { _clock.start(start); }
	void advanceMillis(uint32 ms) { _clock.advance(ms); }
	void useRealClock() { _clock.stop(); }

	void delayMillis(uint msecs) override {
		if (_clock.isOn())
			_clock.advance(msecs);
		else
			Backend::delayMillis(msecs);
	}

protected:
	uint32 getTicks() override { return _clock.isOn() ? _clock.now() : Backend::getTicks(); }

private:
	TestSupport::FakeClock _clock;
};

class TestableSDL : public FakeClockBackend<OSystem_SDL> {
public:
	using OSystem_SDL::VideoState;

	// When set, loadGFXMode fails for the states it returns true for (a display SDL refuses).
	std::function<bool(const VideoState &)> refuse;
	int loadCalls = 0;

	bool loadGFXMode() override {
		++loadCalls;
		if (refuse && refuse(_videoState)) {
			// As the real one does before it asks SDL for the display.
			_fullRedraw = true;
			_screen = SDL_CreateRGBSurface(SDL_SWSURFACE, _videoState.screenWidth, _videoState.screenHeight,
			                               8, 0, 0, 0, 0);
			if (!_savedVideoState.isValid)
				quitWithoutDisplay("refused by the test");
			return false;
		}
		return OSystem_SDL::loadGFXMode();
	}

	const VideoState &videoState() const { return _videoState; }
	const VideoState &savedVideoState() const { return _savedVideoState; }
	SDL_Surface *screen() const { return _screen; }
	SDL_Surface *videoSurface() const { return _videoSurface; }
	SDL_Surface *overlaySurface() const { return _overlayscreen; }
	SDL_Surface *osdSurface() const { return _osdSurface; }
	SDL_Surface *mouseSurface() const { return _mouseSurface; }
	const MousePos &cursorState() const { return _cursorState; }
	const SDL_Rect &cursorLastRect() const { return _cursorLastRect; }
	int dirtyRectCount() const { return _dirtyRectCount; }
	const SDL_Rect &dirtyRect(int i) const { return _dirtyRects[i]; }
	bool fullRedraw() const { return _fullRedraw; }
	void setFullRedraw(bool on) { _fullRedraw = on; }
	void setScaler(ScalerProc *scaler) { _scaler = scaler; }
	bool cursorDirty() const { return _cursorDirty; }
	void clearDirty() {
		_dirtyRectCount = 0;
		_fullRedraw = false;
		_cursorDirty = false;
	}
	uint paletteChangeFirst() const { return _paletteChangeFirst; }
	uint paletteChangeEnd() const { return _paletteChangeEnd; }
	int blockCount() const { return _blockCount; }
	int scalerFamily() const { return _scalerFamily; }
	ScalerProc *scaler() const { return _scaler; }
	uint8 osdOpacity() const { return _osdOpacity; }
	int outputRate() const { return _outputRate; }
	const SDL_AudioSpec &obtainedSpec() const { return _obtainedSpec; }
	bool screenChangePending() const { return _screenChangePending; }
	int gfxTransactionState() const { return _gfxTransactionState; }
	void setCursorPos(int x, int y) {
		_cursorState.x = (int16)x;
		_cursorState.y = (int16)y;
	}

	using OSystem_SDL::addDirtyRect;
	using OSystem_SDL::closeMixer;
	using OSystem_SDL::effectiveScreenHeight;
	using OSystem_SDL::fitDesiredAspectRatio;
	using OSystem_SDL::handleScalerHotkeys;
	using OSystem_SDL::internUpdateScreen;
	using OSystem_SDL::pickAspectRatioMode;
	using OSystem_SDL::readDesiredAspectRatio;
	using OSystem_SDL::saveScreenshot;
	using OSystem_SDL::setupMixer;
	using OSystem_SDL::takeScreenshot;
	using OSystem_SDL::updateOSDFade;
};

// The defaults the host start-up registers for the keys the backend reads.
inline void registerBackendDefaults() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("fullscreen", false);
	conf.registerDefault("aspect_ratio", false);
	conf.registerDefault("gfx_mode", "normal");
	conf.registerDefault("desired_screen_aspect_ratio", "auto");
	conf.registerDefault("joystick_num", -1);
	conf.registerDefault("disable_sdl_parachute", false);
	conf.registerDefault("confirm_exit", false);
}

using TestSupport::TempDir;

// Settings stored in the application domain.
typedef std::vector<std::pair<std::string, std::string>> ConfigList;

// The host's defaults (registerBackendDefaults), then the settings of config.
inline void applyConfig(const ConfigList &config) {
	registerBackendDefaults();
	for (const auto &kv : config)
		Common::ConfigManager::instance().set(kv.first.c_str(), kv.second.c_str());
}

// Runs child in a child process on SDL's dummy video driver and the given audio driver, with HOME and
// the working directory in a fresh directory (passed to child). A child that returns ends with status
// 1 when a check failed in it, else 0.
inline TestSupport::ChildResult runInFreshHome(const std::function<void(const std::string &)> &child,
                                               const std::string &audioDriver = "dummy") {
	TempDir dir;
	const std::string root = dir.root();
	return TestSupport::runInChild([&] {
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
		setenv("HOME", root.c_str(), 1);
		if (chdir(root.c_str()) != 0)
			_exit(3);
		child(root);
		fflush(nullptr);
		_exit(::testing::Test::HasFailure() ? 1 : 0);
	});
}

// Environment for one child run.
struct ChildEnv {
	std::string audioDriver = "dummy";
	std::string diskAudioFile; // with audioDriver "disk"
	ConfigList config;         // application-domain settings
	bool fakeClock = false;    // the backend on the test's clock from before its start
};

// Runs body in a child against a started backend that is g_system, with HOME and the working
// directory in a fresh directory (passed to body). A body that returns ends the child with status 1
// when a check failed in it, else 0 (the backend's quit is not called unless body calls it).
inline TestSupport::ChildResult
runBackend(const std::function<void(TestableSDL &, const std::string &)> &body,
           const ChildEnv &env = ChildEnv()) {
	return runInFreshHome(
	    [&](const std::string &root) {
		    if (!env.diskAudioFile.empty()) {
			    setenv("SDL_DISKAUDIOFILE", env.diskAudioFile.c_str(), 1);
			    setenv("SDL_DISKAUDIODELAY", "1", 1);
		    }
		    applyConfig(env.config);
		    TestableSDL *backend = new TestableSDL();
		    if (env.fakeClock)
			    backend->useFakeClock();
		    g_system = backend;
		    backend->initBackend();
		    body(*backend, root);
	    },
	    env.audioDriver);
}

// Expects the child to have ended with status 0, showing what it printed otherwise.
#define EXPECT_CHILD_OK(r)                                                                                   \
	EXPECT_TRUE((r).exited && (r).exitStatus == 0)                                                           \
	    << "status " << (r).exitStatus << " signal " << (r).signal << "\nstdout:\n"                          \
	    << (r).out << "\nstderr:\n"                                                                          \
	    << (r).err

// Sets up a game screen of w x h in the given mode and aspect setting, in one transaction.
inline int setupScreen(OSystem_SDL &sys, int w, int h, int mode, bool aspect = false,
                       bool fullscreen = false) {
	sys.beginGFXTransaction();
	sys.setGraphicsMode(mode);
	sys.initSize((uint)w, (uint)h);
	sys.setFeatureState(OSystem::kFeatureAspectRatioCorrection, aspect);
	sys.setFeatureState(OSystem::kFeatureFullscreenMode, fullscreen);
	return sys.endGFXTransaction();
}

// The 16-bit pixel at (x, y) of the SDL display.
inline uint16 displayPixel(int x, int y) {
	SDL_Surface *s = SDL_GetVideoSurface();
	return ((const uint16 *)((const uint8 *)s->pixels + y * s->pitch))[x];
}

inline uint16 rgb(int r, int g, int b) {
	return (uint16)SDL_MapRGB(SDL_GetVideoSurface()->format, (Uint8)r, (Uint8)g, (Uint8)b);
}

// A palette of 256 entries: entry i is (i, 255 - i, (i * 7) & 255); 4 bytes each.
inline std::vector<byte> testPalette() {
	std::vector<byte> pal(256 * 4);
	for (int i = 0; i < 256; ++i) {
		pal[i * 4] = (byte)i;
		pal[i * 4 + 1] = (byte)(255 - i);
		pal[i * 4 + 2] = (byte)((i * 7) & 255);
		pal[i * 4 + 3] = 0;
	}
	return pal;
}

// The display colour of entry i of testPalette().
inline uint16 paletteColour(int i) {
	return rgb(i, 255 - i, (i * 7) & 255);
}

// Makes testPalette() the whole game palette.
inline void setTestPalette(OSystem &sys) {
	const std::vector<byte> pal = testPalette();
	sys.setPalette(pal.data(), 0, 256);
}

// Fills the whole w x h game screen with one palette index (shown at the next update).
inline void fillGameScreen(OSystem &sys, int w, int h, byte colour) {
	const std::vector<byte> pic((size_t)w * h, colour);
	sys.copyRectToScreen(pic.data(), w, 0, 0, w, h);
}

// SDL input events, pushed onto SDL's queue for the backend's next poll ------------------------------

// A zeroed event of that type.
inline SDL_Event blankEvent(Uint8 type) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = type;
	return ev;
}

inline void pushEvent(SDL_Event ev) {
	SDL_PushEvent(&ev);
}

inline void pushKey(bool down, int sym, int mod, int unicode = 0) {
	SDL_Event ev = blankEvent(down ? SDL_KEYDOWN : SDL_KEYUP);
	ev.key.keysym.sym = (SDLKey)sym;
	ev.key.keysym.mod = (SDLMod)mod;
	ev.key.keysym.unicode = (Uint16)unicode;
	pushEvent(ev);
}

// A button of joystick 0.
inline void pushJoyButton(bool down, int button) {
	SDL_Event ev = blankEvent(down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
	ev.jbutton.which = 0;
	ev.jbutton.button = (Uint8)button;
	ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
	pushEvent(ev);
}

inline void pushJoyAxis(int axis, int value) {
	SDL_Event ev = blankEvent(SDL_JOYAXISMOTION);
	ev.jaxis.axis = (Uint8)axis;
	ev.jaxis.value = (Sint16)value;
	pushEvent(ev);
}

// A move to window pixel (x, y).
inline void pushMouseMotion(int x, int y) {
	SDL_Event ev = blankEvent(SDL_MOUSEMOTION);
	ev.motion.x = (Uint16)x;
	ev.motion.y = (Uint16)y;
	pushEvent(ev);
}

inline void pushMouseButton(bool down, int button, int x, int y) {
	SDL_Event ev = blankEvent(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
	ev.button.button = (Uint8)button;
	ev.button.x = (Uint16)x;
	ev.button.y = (Uint16)y;
	pushEvent(ev);
}

inline void pushQuit() {
	pushEvent(blankEvent(SDL_QUIT));
}

// Every event the event manager delivers until it has none.
inline std::vector<Common::Event> drainEvents() {
	std::vector<Common::Event> out;
	Common::EventManager *em = g_system->getEventManager();
	Common::Event ev;
	while (em->pollEvent(ev))
		out.push_back(ev);
	return out;
}

} // End of namespace SdlTest

#endif
