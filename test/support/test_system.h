// A system object for tests, without SDL: recursive pthread mutexes, a millisecond clock the test owns
// (or the real one, for the few tests that need real time to pass), configuration streams on a file
// the test chooses, an in-memory game screen, palette and 565 overlay, a recorded cursor, and a quit
// that is only counted. Services of later subsystems (timer and event managers, mixer, save files,
// file-system factory) are null until a test hands some in.
#ifndef TEST_SUPPORT_TEST_SYSTEM_H
#define TEST_SUPPORT_TEST_SYSTEM_H

#include <atomic>
#include <string>
#include <vector>

#include "core/system.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "test/support/fake_clock.h"

class TestSystem : public OSystem {
public:
	// Graphics mode ids of the table getSupportedGraphicsModes returns: "1x" (the default), "2x", "3x".
	enum { kMode1x = 0, kMode2x = 1, kMode3x = 2 };

	// A 320x200 game screen and a 320x240 overlay; no optional feature; the fake clock standing at 1000
	// ms; the configuration file lives in a fresh temporary directory that the destructor removes again.
	TestSystem();
	// Uninstalls itself when it is g_system; every mutex must have been deleted.
	~TestSystem() override;

	// Makes this object g_system, remembering the previous one.
	void install();
	// Puts the previous g_system back when this object is g_system.
	void uninstall();

	// Clock -------------------------------------------------------------------------------------------
	// Sets the fake clock to start (switching back to it from the real one); delayMillis advances it
	// instead of sleeping.
	void useFakeClock(uint32 start = TestSupport::FakeClock::kDefaultStart);
	// Moves the fake clock forward (wrapping at 2^32).
	void advanceMillis(uint32 ms);
	// Switches getMillis to the steady clock and delayMillis to real sleeps.
	void useRealClock();

	// Quit ----------------------------------------------------------------------------------------------
	int quitCount() const { return _quitCount; }

	// Configuration file --------------------------------------------------------------------------------
	// The file createConfigReadStream and createConfigWriteStream open; an empty path opens nothing.
	void setConfigPath(const std::string &path) { _configPath = path; }
	const std::string &configPath() const { return _configPath; }

	// Services of later subsystems; not owned.
	void setTimerManager(Common::TimerManager *t) { _timerManager = t; }
	void setEventManager(Common::EventManager *e) { _eventManager = e; }
	void setMixer(Audio::Mixer *m) { _mixer = m; }
	void setSavefileManager(Common::SaveFileManager *s) { _savefileManager = s; }
	void setFilesystemFactory(FilesystemFactory *f) { _filesystemFactory = f; }

	// Features and transactions ---------------------------------------------------------------------
	// Offers the feature (or withdraws it, switching it off).
	void setFeatureSupported(Feature f, bool supported);
	// The next endGFXTransaction leaves the parts named by these TransactionError bits unapplied and
	// returns them.
	void failNextTransaction(int bits) { _failBits = bits; }
	bool inTransaction() const { return _inTransaction; }

	// Recorded state --------------------------------------------------------------------------------
	int liveMutexCount() const { return _liveMutexes.load(); }
	int initBackendCount() const { return _initBackendCount; }
	int engineInitCount() const { return _engineInitCount; }
	int engineDoneCount() const { return _engineDoneCount; }
	int updateScreenCount() const { return _updateScreenCount; }
	int shakePos() const { return _shakePos; }
	bool isScreenLocked() const { return _screenLocked; }
	const Graphics::Surface &screen() const { return _screen; }
	// Palette entry i as red, green, blue, 255.
	const byte *paletteEntry(uint i) const { return &_palette[i * 4]; }

	// Resizes (and clears) the overlay.
	void setOverlaySize(int w, int h);
	bool isOverlayVisible() const { return _overlayVisible; }
	const Graphics::Surface &overlay() const { return _overlay; }

	struct Cursor {
		std::vector<byte> pixels;
		uint w = 0, h = 0;
		int hotspotX = 0, hotspotY = 0;
		uint32 keycolor = 0;
		int targetScale = 1;
		bool hasFormat = false; // a format pointer was given
		Graphics::PixelFormat format;
	};
	const Cursor &cursor() const { return _cursor; }
	int setMouseCursorCount() const { return _setMouseCursorCount; }
	bool isMouseVisible() const { return _mouseVisible; }
	int mouseX() const { return _mouseX; }
	int mouseY() const { return _mouseY; }
	// Every palette handed to setCursorPalette, in order: 4 bytes per entry from entry start.
	struct CursorPaletteCall {
		std::vector<byte> colors;
		uint start, num;
	};
	const std::vector<CursorPaletteCall> &cursorPaletteCalls() const { return _cursorPaletteCalls; }
	// Every argument of disableCursorPalette, in order.
	const std::vector<bool> &disableCursorPaletteCalls() const { return _disableCursorPaletteCalls; }

	const std::string &windowCaption() const { return _windowCaption; }
	const std::vector<std::string> &osdMessages() const { return _osdMessages; }

	// OSystem -------------------------------------------------------------------------------------------
	using OSystem::setGraphicsMode;

	void initBackend() override { ++_initBackendCount; }
	void engineInit() override { ++_engineInitCount; }
	void engineDone() override { ++_engineDoneCount; }

	bool hasFeature(Feature f) override;
	void setFeatureState(Feature f, bool enable) override;
	bool getFeatureState(Feature f) override;

	const GraphicsModeInfo *getSupportedGraphicsModes() const override;
	int getDefaultGraphicsMode() const override { return kMode1x; }
	bool setGraphicsMode(int mode) override;
	int getGraphicsMode() const override { return _mode; }
	void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) override;
	int getScreenChangeID() const override { return _screenChangeID; }
	void beginGFXTransaction() override;
	int endGFXTransaction() override;

	int16 getHeight() override { return (int16)_screen.height; }
	int16 getWidth() override { return (int16)_screen.width; }
	void setPalette(const byte *colors, uint start, uint num) override;
	void grabPalette(byte *colors, uint start, uint num) override;
	// Copies the part of the rectangle that lies on the screen.
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) override;
	Graphics::Surface *lockScreen() override;
	void unlockScreen() override { _screenLocked = false; }
	void fillScreen(uint32 col) override;
	void updateScreen() override { ++_updateScreenCount; }
	void setShakePos(int shakeOffset) override { _shakePos = shakeOffset; }

	void showOverlay() override { _overlayVisible = true; }
	void hideOverlay() override { _overlayVisible = false; }
	Graphics::PixelFormat getOverlayFormat() const override;
	// The game picture through the palette, scaled to the overlay by nearest neighbour.
	void clearOverlay() override;
	void grabOverlay(uint16 *buf, int pitch) override;
	void copyRectToOverlay(const uint16 *buf, int pitch, int x, int y, int w, int h) override;
	int16 getOverlayHeight() override { return (int16)_overlay.height; }
	int16 getOverlayWidth() override { return (int16)_overlay.width; }

	bool showMouse(bool visible) override;
	void warpMouse(int x, int y) override;
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                    int cursorTargetScale, const Graphics::PixelFormat *format = nullptr) override;
	void setCursorPalette(const byte *colors, uint start, uint num) override;
	void disableCursorPalette(bool disable) override { _disableCursorPaletteCalls.push_back(disable); }

	uint32 getMillis() override;
	void delayMillis(uint msecs) override;
	void getTimeAndDate(TimeDate &t) const override;
	Common::TimerManager *getTimerManager() override { return _timerManager; }
	Common::EventManager *getEventManager() override { return _eventManager; }

	MutexRef createMutex() override;
	void lockMutex(MutexRef mutex) override;
	void unlockMutex(MutexRef mutex) override;
	void deleteMutex(MutexRef mutex) override;

	Audio::Mixer *getMixer() override { return _mixer; }

	// Counts the call and returns, so that a test survives it.
	void quit() override { ++_quitCount; }
	void setWindowCaption(const char *caption) override { _windowCaption = caption ? caption : ""; }
	void displayMessageOnOSD(const char *msg) override { _osdMessages.push_back(msg ? msg : ""); }

	Common::SaveFileManager *getSavefileManager() override { return _savefileManager; }
	FilesystemFactory *getFilesystemFactory() override { return _filesystemFactory; }
	// The configuration file's whole contents as a memory stream; null when it cannot be read.
	Common::SeekableReadStream *createConfigReadStream() override;
	// The configuration file, created or truncated; null when it cannot be opened.
	Common::WriteStream *createConfigWriteStream() override;

private:
	OSystem *_previous = nullptr;
	bool _installed = false;

	TestSupport::FakeClock _clock;
	std::atomic<int> _liveMutexes{0};

	int _quitCount = 0;
	int _initBackendCount = 0, _engineInitCount = 0, _engineDoneCount = 0;

	std::string _tempDir; // made by the constructor, removed by the destructor
	std::string _configPath;

	Common::TimerManager *_timerManager = nullptr;
	Common::EventManager *_eventManager = nullptr;
	Audio::Mixer *_mixer = nullptr;
	Common::SaveFileManager *_savefileManager = nullptr;
	FilesystemFactory *_filesystemFactory = nullptr;

	uint32 _supportedFeatures = 0; // bit f: feature f offered
	uint32 _featureStates = 0;     // bit f: feature f on

	int _mode = kMode1x;
	int _screenChangeID = 0;
	bool _inTransaction = false;
	int _failBits = 0;
	struct Pending {
		bool mode = false, size = false, fullscreen = false, aspect = false;
		int modeId = 0;
		uint width = 0, height = 0;
		bool fullscreenOn = false, aspectOn = false;
	} _pending;

	Graphics::Surface _screen;
	bool _screenLocked = false;
	byte _palette[256 * 4];
	int _updateScreenCount = 0;
	int _shakePos = 0;

	Graphics::Surface _overlay;
	bool _overlayVisible = false;

	Cursor _cursor;
	int _setMouseCursorCount = 0;
	bool _mouseVisible = false;
	int _mouseX = 0, _mouseY = 0;
	std::vector<CursorPaletteCall> _cursorPaletteCalls;
	std::vector<bool> _disableCursorPaletteCalls;

	std::string _windowCaption;
	std::vector<std::string> _osdMessages;

	void setFeatureBit(Feature f, bool on);
};

#endif
