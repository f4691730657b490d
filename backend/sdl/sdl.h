// The system interface on SDL 1.2: an 8-bit palettized game screen shown through a scaler on a 16-bit
// SDL display (optionally stretched from 200 to 240 lines), a 16-bit overlay for the GUI, a cursor drawn
// by the backend, on-screen messages, screenshots, SDL input, audio output for the mixer, a 10 ms timer
// for the timer manager, recursive mutexes and CD audio. The handheld backend derives from this class.
#ifndef BACKEND_SDL_SDL_H
#define BACKEND_SDL_SDL_H

#include <SDL.h>

#include "backend/base-backend.h"
#include "backend/scaler/palette-lookup.h"
#include "backend/scaler/scalers.h"
#include "core/events.h"
#include "core/str.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

namespace Audio {
class MixerImpl;
}

class DefaultTimerManager;

// A proportion of the display wanted in full screen; (0, 0) means none (automatic).
class AspectRatio {
public:
	AspectRatio() : _kw(0), _kh(0) {}
	AspectRatio(int w, int h) : _kw(w), _kh(h) {}

	bool isAuto() const { return _kw == 0 && _kh == 0; }
	int kw() const { return _kw; }
	int kh() const { return _kh; }

private:
	int _kw;
	int _kh;
};

class OSystem_SDL : public BaseBackend {
public:
	// Graphics mode ids. 8 and 9 stand in the family table (family 2) but are no modes.
	enum GraphicsModeId {
		kGfxNone = -1, // no mode (a gap in the family table)
		kGfxNormal1x = 0,
		kGfxNormal2x = 1,
		kGfxNormal3x = 2,
		kGfx2xSaI = 3,
		kGfxSuper2xSaI = 4,
		kGfxSuperEagle = 5,
		kGfxAdvMame2x = 6,
		kGfxAdvMame3x = 7,
		kGfxReserved2x = 8,
		kGfxReserved3x = 9,
		kGfxTV2x = 10,
		kGfxDotMatrix = 11,
		kGfxDefault = kGfxNormal2x
	};

	// The scaler families of the hot keys: rows of the family table, one column per scale 1 to 4.
	enum { kScalerFamilies = 8, kFamilyScales = 4 };
	// The family of a mode that leaves the current family as it is.
	enum { kFamilyUnchanged = -1 };

	// One row of the graphics-mode table.
	struct GraphicsMode {
		int id; // a GraphicsModeId (a derived backend's table has its own ids)
		const char *name;
		const char *description;
		int scale;
		ScalerProc *scaler;
		int family; // row of scalerFamilyTable, or kFamilyUnchanged
	};
	// The row of a mode id; null for an id without one.
	static const GraphicsMode *findGraphicsMode(int id);

	// The bits of the screen-options word.
	enum ScreenOption {
		kScreenOptionAutoDirtyRects = 1 << 0 // find the dirty rectangles by block checksums (feature 3)
	};

	// Fields at their start values, the two colour tables and the file-system factory; no SDL yet.
	OSystem_SDL();
	// Removes the timer and the mixer, frees the tables and the cursor; SDL itself is left to quit().
	~OSystem_SDL() override;

	// Starts SDL (fatal when it cannot), the graphics mutex, the icon, the joystick, the save-file
	// manager, the mixer with the audio device and the timer manager with its 10 ms SDL timer.
	void initBackend() override;

	// Features 0 (full screen), 1 (aspect ratio), 3 (automatic dirty rectangles), 4 (cursor palette;
	// always reads as off) and 6 (iconify).
	bool hasFeature(Feature f) override;
	void setFeatureState(Feature f, bool enable) override;
	bool getFeatureState(Feature f) override;

	// Graphics modes and transactions -----------------------------------------------------------------

	const GraphicsModeInfo *getSupportedGraphicsModes() const override;
	int getDefaultGraphicsMode() const override;
	// Records a mode for the open transaction; false (with a warning) for an id without a table row.
	bool setGraphicsMode(int mode) override;
	using OSystem::setGraphicsMode;
	int getGraphicsMode() const override;
	// Records a new game-screen size (always 8-bit palettized) and remakes the block checksums.
	void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) override;
	int getScreenChangeID() const override { return _screenChangeId; }
	void beginGFXTransaction() override;
	// Applies the recorded changes; rolls back one setting per failure; returns the failure bits.
	int endGFXTransaction() override;

	// Game screen -------------------------------------------------------------------------------------

	int16 getHeight() override;
	int16 getWidth() override;
	// Entries outside 0..255 are ignored.
	void setPalette(const byte *colors, uint start, uint num) override;
	// Entries outside 0..255 are left unwritten.
	void grabPalette(byte *colors, uint start, uint num) override;
	// The block is clipped to the game screen.
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) override;
	// The game screen; the graphics mutex is held until unlockScreen. Null without a game screen.
	Graphics::Surface *lockScreen() override;
	void unlockScreen() override;
	void updateScreen() override;
	void setShakePos(int shakeOffset) override;

	// Overlay -----------------------------------------------------------------------------------------

	void showOverlay() override;
	void hideOverlay() override;
	Graphics::PixelFormat getOverlayFormat() const override { return _overlayFormat; }
	void clearOverlay() override;
	void grabOverlay(uint16 *buf, int pitch) override;
	void copyRectToOverlay(const uint16 *buf, int pitch, int x, int y, int w, int h) override;
	int16 getOverlayHeight() override;
	int16 getOverlayWidth() override;

	// Mouse cursor ------------------------------------------------------------------------------------

	bool showMouse(bool visible) override;
	void warpMouse(int x, int y) override;
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                    int cursorTargetScale, const Graphics::PixelFormat *format = nullptr) override;
	// Entries outside 0..255 are ignored.
	void setCursorPalette(const byte *colors, uint start, uint num) override;
	void disableCursorPalette(bool disable) override;

	// Time, timers, mutexes, audio -----------------------------------------------------------------------

	// SDL's ticks as the event recorder passes them (it replays recorded readings).
	uint32 getMillis() override;
	void delayMillis(uint msecs) override;
	void getTimeAndDate(TimeDate &t) const override;
	Common::TimerManager *getTimerManager() override;
	Common::HardwareKeySet *getHardwareKeySet() override { return nullptr; }

	MutexRef createMutex() override;
	void lockMutex(MutexRef mutex) override;
	void unlockMutex(MutexRef mutex) override;
	void deleteMutex(MutexRef mutex) override;

	Audio::Mixer *getMixer() override;

	// CD audio through SDL's CD-ROM interface ------------------------------------------------------

	bool openCD(int drive) override;
	bool pollCD() override;
	// A track outside the drive's table of contents is refused with a warning.
	void playCD(int track, int num_loops, int start_frame, int duration) override;
	void stopCD() override;
	void updateCD() override;

	// Process and window ----------------------------------------------------------------------------

	// Shuts the backend down in order and ends the process: status 1 when error() called it or the
	// display could not be set up, else 0.
	// Called on a thread other than the one that started the backend (an error on the audio or timer
	// thread), it ends the process at once, since the orderly shut-down waits for those threads.
	void quit() override;
	// The Latin-1 caption as UTF-8 window and icon title.
	void setWindowCaption(const char *caption) override;
	// A centred box with the lines of msg over the picture; it fades out after two seconds.
	void displayMessageOnOSD(const char *msg) override;

	// Files and configuration -------------------------------------------------------------------------

	Common::SaveFileManager *getSavefileManager() override;
	FilesystemFactory *getFilesystemFactory() override;
	// "/usr/local/share/tavrion" (depth 4) when it is a directory.
	void addSysArchivesToSearchSet(Common::SearchSet &s, int priority) override;
	// ".tavrionrc" in HOME (or in the working directory; see defaultConfigPath); null when there is
	// none, a stream that fails at once when it exists but cannot be read.
	Common::SeekableReadStream *createConfigReadStream() override;
	// The same file, written to a new file beside it that is moved over it once complete
	// (Common::ReplacingWriteStream).
	Common::WriteStream *createConfigWriteStream() override;

	// The event source: screen changes first, then translated SDL events.
	bool pollEvent(Common::Event &event) override;

	// Where the configuration file lives: HOME/.tavrionrc when HOME is set and shorter than 256
	// characters, else ".tavrionrc" in the working directory.
	static Common::String defaultConfigPath();

	// The character value of a key event (SDL key, SDL modifier mask, SDL Unicode value).
	static uint16 mapKey(SDLKey key, SDLMod mod, Uint16 unicode);
	// Sets the event's modifier flags from an SDL modifier mask (no Scroll Lock).
	static void sdlModToKbdFlags(SDLMod mod, Common::Event &event);
	// The Shift, Alt and Ctrl flags of an SDL modifier mask.
	static uint8 modifierKeyFlags(SDLMod mod);

protected:
	// SDL_GetTicks: the clock getMillis and the fade of the on-screen message read; virtual so that a
	// test can run the backend on a clock of its own.
	virtual uint32 getTicks();

	// One graphics setting of the backend, as recorded by a transaction or in force.
	struct VideoState {
		bool isValid; // a mode was set up with this state
		bool fullscreen;
		bool aspectRatioCorrection;
		AspectRatio desiredAspectRatio;
		int graphicsMode;
		int scaleFactor;
		int screenWidth, screenHeight;   // game pixels
		int overlayWidth, overlayHeight; // overlay pixels
		int outputWidth, outputHeight;   // the SDL display
	};

	// The pointer and the cursor bitmap's geometry.
	struct MousePos {
		int16 x, y; // game pixels while the overlay is hidden, overlay pixels while shown
		int16 width, height;
		int16 hotspotX, hotspotY;
		int16 drawWidth, drawHeight; // as drawn, output pixels
		int16 drawHotspotX, drawHotspotY;
		int16 gameWidth, gameHeight; // erase area while the overlay is hidden, game pixels
		int16 gameHotspotX, gameHotspotY;
		MousePos()
		    : x(0), y(0), width(0), height(0), hotspotX(0), hotspotY(0), drawWidth(0), drawHeight(0),
		      drawHotspotX(0), drawHotspotY(0), gameWidth(0), gameHeight(0), gameHotspotX(0),
		      gameHotspotY(0) {}
	};

	// The pointer moved by joystick axes, in window pixels, with acceleration.
	struct KeyMouseState {
		int16 x, y;
		int16 xVelocity, yVelocity;
		int16 xMax, yMax;
		int16 xAccel, yAccel; // 0 none, 1 to start, 2 running
		uint32 lastStepTime;
		uint32 stepDelay;
		uint32 xAccelStart, yAccelStart;
		KeyMouseState()
		    : x(0), y(0), xVelocity(0), yVelocity(0), xMax(0), yMax(0), xAccel(0), yAccel(0), lastStepTime(0),
		      stepDelay(0), xAccelStart(0), yAccelStart(0) {}
	};

	enum { kNumDirtyRects = 100 };
	enum { kTransactionNone = 0, kTransactionActive = 1, kTransactionRollback = 2 };

	// Event translation (every handler returns true when the event is to be delivered).
	virtual bool dispatchSDLEvent(SDL_Event &ev, Common::Event &event);
	virtual bool handleKeyDown(SDL_Event &ev, Common::Event &event);
	virtual bool handleKeyUp(SDL_Event &ev, Common::Event &event);
	virtual bool handleMouseMotion(SDL_Event &ev, Common::Event &event);
	virtual bool handleMouseButtonDown(SDL_Event &ev, Common::Event &event);
	virtual bool handleMouseButtonUp(SDL_Event &ev, Common::Event &event);
	virtual bool handleJoyButtonDown(SDL_Event &ev, Common::Event &event);
	virtual bool handleJoyButtonUp(SDL_Event &ev, Common::Event &event);
	virtual bool handleJoyAxisMotion(SDL_Event &ev, Common::Event &event);

	// Makes the mixer (before the audio device) and opens the device; a missing device leaves the mixer
	// not ready with an output rate of 0.
	virtual void setupMixer();
	// Marks the mixer not ready, closes the device (waiting for the callback) and deletes the mixer.
	virtual void closeMixer();
	// Called with every SDL event before it is translated; nothing here.
	virtual void preprocessEvents(SDL_Event *event);

	// Makes the recorded mode current (scaler and family); fatal for a mode without a table row.
	virtual void setGraphicsModeIntern();
	// The row of a mode id in this backend's mode table; null for an id without one.
	virtual const GraphicsMode *modeRow(int id) const;

	// Marks a rectangle for the next update: in game pixels (overlay pixels while it is shown), or in
	// output pixels with realCoordinates.
	virtual void addDirtyRect(int x, int y, int w, int h, bool realCoordinates = false);

	virtual void drawMouse();
	virtual void undrawMouse();
	// Colours and scales the cursor bitmap into the cursor surfaces.
	virtual void blitCursor();

	// Fills the event's position from window pixels (game or overlay pixels) and follows it with the
	// joystick-driven mouse.
	virtual void fillMouseEvent(Common::Event &event, int x, int y);

	// The update pass: palette, shake, message fade, dirty areas scaled and stretched, cursor, message.
	virtual void internUpdateScreen();

	// Builds the surfaces for the recorded state; false when SDL refuses the display and an earlier
	// valid state exists to fall back to (without one the program quits).
	virtual bool loadGFXMode();
	virtual void unloadGFXMode();
	// Rebuilds the surfaces for a new scale, full-screen or aspect setting, keeping the pictures.
	virtual bool hotswapGFXMode();

	// Writes the display to a BMP file; false when SDL could not.
	virtual bool saveScreenshot(const char *filename);

	// Hook for derived backends: true when it filled the event itself.
	virtual bool remapKey(SDL_Event &ev, Common::Event &event);

	// Not virtual ---------------------------------------------------------------------------------------

	void setFullscreenMode(bool enable);
	void setAspectRatioCorrection(bool enable);
	// The game screen's height on the display, in output pixels.
	int effectiveScreenHeight() const;
	// Sets the overlay (and display) to the game size times the scale, stretched with aspect correction;
	// done before every load of a mode (a derived loadGFXMode may set its own sizes).
	void computeOverlaySize();

	// SDL refused the display and no earlier valid state exists to fall back to: warns with SDL's reason
	// and ends the program through quit, with exit status 1. Does not return.
	void quitWithoutDisplay(const char *reason);

	// The proportion "desired_screen_aspect_ratio" asks for ("auto", "4/3", "16/9", "16/10").
	static AspectRatio readDesiredAspectRatio();
	// Widens width x height to the smallest full-screen size of the desired proportion that holds it;
	// unchanged (with a warning) when SDL offers none.
	static void fitDesiredAspectRatio(const AspectRatio &desired, int &width, int &height);
	// The size fitDesiredAspectRatio takes from SDL's null-terminated list of full-screen sizes: the one
	// of exactly the proportion, at least width x height, with the least area (the later of equals).
	// False when none qualifies.
	static bool pickAspectRatioMode(SDL_Rect **modes, const AspectRatio &desired, int &width, int &height);

	// Holds the graphics mutex for its lifetime.
	class GfxLock {
	public:
		explicit GfxLock(OSystem_SDL *system) : _system(system) { _system->lockMutex(_system->_gfxMutex); }
		~GfxLock() { _system->unlockMutex(_system->_gfxMutex); }
		GfxLock(const GfxLock &) = delete;
		GfxLock &operator=(const GfxLock &) = delete;

	private:
		OSystem_SDL *_system;
	};

	// Makes zeroed block checksums for the recorded game-screen size.
	void resizeBlockChecksums();
	void addDirtyRgnAuto(const byte *buf);
	void makeChecksums(const byte *buf);

	// Records the pointer position without moving the system pointer.
	void setMousePos(int x, int y);
	void toggleMouseGrab();
	// Ctrl+Alt keys that change the scaler or the aspect setting; true when the key was one.
	bool handleScalerHotkeys(const SDL_KeyboardEvent &key);
	// Moves the joystick-driven mouse one step when a step is due.
	void handleKbdMouse();
	// Writes a screenshot under the first free "tavrion%05d.bmp" name and reports it.
	void takeScreenshot();

	// Event translation steps the backends share (see events.cpp).

	// The start of every poll: steps the joystick-driven pointer; true when event now holds a pending
	// screen change, which goes before any SDL event.
	bool pollScreenChange(Common::Event &event);
	// Makes event a key event of that type, key code and character value; the flags are left alone.
	static void setKeyEvent(Common::Event &event, Common::EventType type, SDLKey key, SDLMod mod,
	                        Uint16 unicode);
	// True when the event's flags hold both Ctrl and Alt (the scaler hot keys' modifiers).
	static bool hasCtrlAlt(const Common::Event &event);
	// Makes event a pointer event of that type at the joystick-driven pointer; returns true (deliver).
	bool keyMouseEvent(Common::EventType type, Common::Event &event);
	// A press or release of a joystick button: 0 and 2 click, 1, 3, 4 and 5 are keys; false for others.
	bool joyButtonEvent(int button, bool pressed, Common::Event &event);

	// Steps of the update pass the backends share (see screen-update.cpp), in the order they run.

	// The surfaces and scaler an update pass reads: the game screen or, while shown, the overlay.
	struct UpdateSource {
		SDL_Surface *orig;     // the pictures' own surface
		SDL_Surface *bordered; // 16-bit, with the one-pixel border the scalers read
		int width, height;
		ScalerProc *scaler; // never null
		int scale;
	};
	// Blackens the band above a shaken picture, applies palette changes (both redraw everything) and
	// steps the message fade.
	void applyPendingChanges(bool stretch);
	// What the pass reads in the present state (overlay shown or not).
	UpdateSource updateSource() const;
	// Erases a changed cursor and makes a full redraw one rectangle of width x height.
	void collectDirtyRects(int width, int height);
	// Converts every dirty rectangle of orig into bordered (through the palette for the game screen).
	void convertDirtyRects(SDL_Surface *orig, SDL_Surface *bordered);
	// What the per-rectangle step of an update pass reads and writes.
	struct UpdatePass {
		const byte *srcBase; // the scaler input (bordered), and its pitch in bytes
		uint32 srcPitch;
		byte *dstBase; // the display, and its pitch in bytes
		uint32 dstPitch;
		int height; // of the source
		int scale;
		ScalerProc *scaler;
		bool stretch;     // the 200-to-240 aspect stretch follows the scaler
		int displayWidth; // output pixels
		int displayCols;  // source columns the display has room for
		int displayRows;  // source rows the display has room for
		// With the game screen shown pixel for pixel (Normal1x at scale 1), its palette indices, converted
		// straight onto the display (and stretched in the same pass); null otherwise.
		const uint8 *indices;
		uint32 indexPitch;

		// The source rows of dirty rectangle r, shown from source row shownRow on, that lie on the picture
		// and the display (0 for none), and in w its columns that lie on the display.
		int visibleRows(const SDL_Rect &r, int shownRow, int &w) const;
	};
	// The per-rectangle step of the update pass: scales (and stretches) dirty rectangle r of the source
	// onto the display, never past it, and turns r into the output rectangle to hand to SDL.
	virtual void scaleDirtyRect(SDL_Rect &r, const UpdatePass &pass);
	// The same for dirty rectangle i of a pass shown pixel for pixel (pass.indices set): converts the
	// game screen's indices straight onto the display, only the columns and rows that changed where the
	// output allows.
	void convertDirtyRect(int i, const UpdatePass &pass);
	// Draws the cursor and the on-screen message over the scaled picture.
	void drawCursorAndMessage();
	// The step of clearOverlay that draws the converted game picture (in _tmpscreen) into the overlay,
	// scaled and stretched as the display shows it; both surfaces are locked.
	virtual void scalePictureToOverlay();
	// Cuts the dirty rectangles (now in output pixels) to the display and hands them to SDL.
	void handOverDirtyRects();
	// Converts the whole game screen into its bordered copy, from which the overlay starts.
	void convertWholeScreen();
	// Converts a rectangle of the game screen into its bordered copy through _paletteTable (the area is cut
	// to the game screen).
	void convertScreenRect(int x, int y, int w, int h);
	// Gives the game screen colours first to end - 1 of _screenPalette and maps them into _paletteTable.
	void setScreenColors(uint first, uint end);
	// Maps the game screen's colours first to end - 1 to display pixels, as SDL's blit would.
	void updatePaletteMap(uint first, uint end);
	// Draws the cursor with its pointer at (x, y) (game pixels while the overlay is hidden, overlay
	// pixels while shown) and records where it went; nothing while it is hidden or not made.
	void drawCursorAt(int x, int y);
	// Where the cursor as drawn (output pixels, clipped to the display) reaches past _cursorLastRect,
	// makes it the screen or overlay pixels under the drawing instead.
	void coverDrawnCursor(const SDL_Rect &drawn, int scale);

	// The sound of the display.
	static void mixCallback(void *s, byte *samples, int len);
	static Uint32 sdlTimerCallback(Uint32 interval, void *param);

	// The window icon from the built-in picture.
	void setupIcon();
	// The fade step of the on-screen message, run by the update pass.
	void updateOSDFade();
	// Frees the block checksums, both colour tables and the cursor bitmap.
	void freeBuffers();
	// Removes the timer and closes the audio device (their threads stop), then frees the buffers.
	void stopThreadsAndFreeBuffers();

	// Fields ----------------------------------------------------------------------------------------------

	SDL_AudioSpec _obtainedSpec;

	SDL_Surface *_osdSurface;
	uint8 _osdOpacity;
	uint32 _osdFadeStart;

	SDL_Surface *_videoSurface;
	SDL_Surface *_screen;
	SDL_Surface *_tmpscreen;
	SDL_Surface *_tmpscreen2;
	SDL_Surface *_overlayscreen;
	bool _overlayShown;
	Graphics::PixelFormat _overlayFormat;

	int _outputRate;

	// CD audio.
	SDL_CD *_cdDrive;
	int _cdTrack;
	int _cdLoops;
	int _cdStartFrame;
	int _cdDuration;
	uint32 _cdEndTime;
	uint32 _cdStopTime;

	bool _sizeChangePending;
	bool _hotswapPending;
	bool _redrawPending;

	VideoState _videoState;
	VideoState _savedVideoState;

	bool _fullRedraw;
	ScalerProc *_scaler;
	int _scalerFamily;
	int _gfxTransactionState;

	Graphics::Surface _lockedScreen;
	uint32 _screenOptions; // ScreenOption bits

	bool _screenChangePending;
	int _screenChangeId;

	SDL_Rect _dirtyRects[kNumDirtyRects];
	int _dirtyRectCount;
	// For the first _changedAreaCount dirty rectangles: the columns that changed (made even for the
	// stretch) and the first row that did, before the growth for the scalers' neighbours, with the
	// recorded rectangle they belong to.
	struct ChangedArea {
		SDL_Rect recorded;
		int first, end;
		int top;
	};
	ChangedArea _changedAreas[kNumDirtyRects];
	int _changedAreaCount;

	uint32 *_blockChecksums; // 2 x _blockCount: the latest full copy, then the one shown
	bool _checksumsValid;
	int _blockCount;

	KeyMouseState _keyMouse;

	// Cursor.
	bool _cursorVisible;
	bool _cursorDirty;
	byte *_cursorPixels;
	SDL_Rect _cursorLastRect;
	MousePos _cursorState;
	uint8 _cursorKeyColour;
	int _cursorScale;
	bool _useScreenPaletteForCursor;
	SDL_Surface *_mouseOrigSurface;
	SDL_Surface *_mouseSurface;

	bool _scrollLockOn;
	SDL_Joystick *_joystick;

	int _shownShakeOffset;
	int _requestedShakeOffset;

	SDL_Color *_screenPalette;  // 256 entries
	PaletteTable _paletteTable; // the game screen's palette as display pixels (see updatePaletteMap)
	uint _paletteChangeFirst;
	uint _paletteChangeEnd;    // exclusive; equal to first: nothing pending
	SDL_Color *_cursorPalette; // 256 entries

	MutexRef _gfxMutex;
	FilesystemFactory *_filesystemFactory;
	Common::SaveFileManager *_savefileManager;
	Audio::MixerImpl *_mixer;
	SDL_TimerID _sdlTimer;
	DefaultTimerManager *_timerManager;

	// The thread that ran initBackend; quit on any other thread ends the process at once.
	Uint32 _mainThreadId;
	bool _backendStarted;
	// Set when the program ends because it could not run (see quitWithoutDisplay): quit exits with 1.
	bool _quitWithFailure;
};

// The graphics modes in families, one column per scale 1 to 4 (kGfxNone: none), for the scaler hot keys.
extern const int scalerFamilyTable[OSystem_SDL::kScalerFamilies][OSystem_SDL::kFamilyScales];

#endif
