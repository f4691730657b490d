// What the SDL backend tests share: a backend subclass that opens the internals to the tests (and can
// refuse chosen display settings, as a real SDL might), and running a test body against a started
// backend in a child process (SDL is process-global, and quit ends the process).
#ifndef TEST_BACKEND_SDL_SDL_TEST_SUPPORT_H
#define TEST_BACKEND_SDL_SDL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/sdl/sdl.h"
#include "files/config-manager.h"
#include "test/support/child_process.h"

namespace SdlTest {

class TestableSDL : public OSystem_SDL {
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
			_screen = SDL_CreateRGBSurface(SDL_SWSURFACE, _videoState.screenWidth, _videoState.screenHeight, 8,
			                               0, 0, 0, 0);
			if (!_savedVideoState.isValid)
				error("SDL_SetVideoMode says we can't switch to that mode (%s)", "refused by the test");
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
	uint32 osdFadeStart() const { return _osdFadeStart; }
	void setOsdFadeStart(uint32 t) { _osdFadeStart = t; }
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
	using OSystem_SDL::handleScalerHotkeys;
	using OSystem_SDL::internUpdateScreen;
	using OSystem_SDL::pickAspectRatioMode;
	using OSystem_SDL::fitDesiredAspectRatio;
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

// A fresh directory that is removed with the object.
class TempDir {
public:
	TempDir() {
		char tmpl[] = "/tmp/tavrion-sdl-XXXXXX";
		const char *dir = mkdtemp(tmpl);
		_path = dir ? dir : "/tmp";
	}
	~TempDir() {
		std::error_code ec;
		std::filesystem::remove_all(_path, ec);
	}
	const std::string &path() const { return _path; }

private:
	std::string _path;
};

// Environment for one child run.
struct ChildEnv {
	std::string audioDriver = "dummy";
	std::string diskAudioFile; // with audioDriver "disk"
	std::vector<std::pair<std::string, std::string>> config; // application-domain settings
};

// Runs body in a child against a started backend that is g_system, with HOME and the working
// directory in a fresh directory (passed to body). A body that returns ends the child with status 1
// when a check failed in it, else 0 (the backend's quit is not called unless body calls it).
inline TestSupport::ChildResult runBackend(const std::function<void(TestableSDL &, const std::string &)> &body,
                                           const ChildEnv &env = ChildEnv()) {
	TempDir dir;
	const std::string root = dir.path();
	return TestSupport::runInChild([&] {
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", env.audioDriver.c_str(), 1);
		if (!env.diskAudioFile.empty()) {
			setenv("SDL_DISKAUDIOFILE", env.diskAudioFile.c_str(), 1);
			setenv("SDL_DISKAUDIODELAY", "1", 1);
		}
		setenv("HOME", root.c_str(), 1);
		if (chdir(root.c_str()) != 0)
			_exit(3);
		registerBackendDefaults();
		for (const auto &kv : env.config)
			Common::ConfigManager::instance().set(kv.first.c_str(), kv.second.c_str());
		TestableSDL *backend = new TestableSDL();
		g_system = backend;
		backend->initBackend();
		body(*backend, root);
		fflush(nullptr);
		_exit(::testing::Test::HasFailure() ? 1 : 0);
	});
}

// Expects the child to have ended with status 0, showing what it printed otherwise.
#define EXPECT_CHILD_OK(r)                                                                                   \
	EXPECT_TRUE((r).exited && (r).exitStatus == 0)                                                           \
	    << "status " << (r).exitStatus << " signal " << (r).signal << "\nstdout:\n"                          \
	    << (r).out << "\nstderr:\n"                                                                           \
	    << (r).err

// Sets up a game screen of w x h in the given mode and aspect setting, in one transaction.
inline int setupScreen(OSystem_SDL &sys, int w, int h, int mode, bool aspect = false, bool fullscreen = false) {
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

inline uint16 paletteColour(int i) {
	return rgb(i, 255 - i, (i * 7) & 255);
}

} // End of namespace SdlTest

#endif
