// The one interface between the portable code (host, GUI, engines, mixer, file layer) and the platform:
// game screen and palette, overlay, cursor, time, timers, events, mutexes, audio, CD audio, save files,
// the file system, the configuration file and ending the process. Engine plug-ins compile against it,
// so the order of the virtual operations below is fixed: never insert, remove or reorder one.
#ifndef CORE_SYSTEM_H
#define CORE_SYSTEM_H

#include <stddef.h>

#include "core/list.h"
#include "core/noncopyable.h"
#include "core/pixelformat.h"
#include "core/rect.h"
#include "core/types.h"

namespace Audio {
class Mixer;
}

namespace Graphics {
struct Surface;
}

namespace Common {
class EventManager;
class HardwareKeySet;
class SaveFileManager;
class SearchSet;
class SeekableReadStream;
class TimerManager;
class WriteStream;
} // End of namespace Common

class FilesystemFactory;

// The opaque mutex handle; its contents belong to the backend.
struct OpaqueMutex;

// The local calendar time, as the first six fields of the C library's broken-down time.
struct TimeDate {
	int tm_sec;  // seconds after the minute
	int tm_min;  // minutes after the hour
	int tm_hour; // hours since midnight
	int tm_mday; // day of the month, 1-31
	int tm_mon;  // month, 0 = January
	int tm_year; // years since 1900
};

static_assert(sizeof(TimeDate) == 6 * sizeof(int32) && offsetof(TimeDate, tm_sec) == 0 &&
                  offsetof(TimeDate, tm_min) == 4 && offsetof(TimeDate, tm_hour) == 8 &&
                  offsetof(TimeDate, tm_mday) == 12 && offsetof(TimeDate, tm_mon) == 16 &&
                  offsetof(TimeDate, tm_year) == 20,
              "TimeDate: six 32-bit fields in the C library's order");

class OSystem : Common::NonCopyable {
public:
	typedef struct OpaqueMutex *MutexRef;

	// Optional backend capabilities, for hasFeature, setFeatureState and getFeatureState. Value 5 is
	// left free.
	enum Feature {
		kFeatureFullscreenMode = 0,        // full-screen display on or off ("fullscreen")
		kFeatureAspectRatioCorrection = 1, // 200 game lines stretched to 240 ("aspect_ratio")
		kFeatureVirtualKeyboard = 2,       // on while text entry is active
		kFeatureAutoComputeDirtyRects = 3, // the backend finds the changed areas of full-screen copies
		kFeatureCursorHasPalette = 4,      // setCursorPalette and disableCursorPalette take effect
		kFeatureIconifyWindow = 6          // turning it on minimises the window
	};

	// Failure bits of endGFXTransaction; 0 when everything was applied.
	enum TransactionError {
		kTransactionSuccess = 0,
		kTransactionAspectRatioFailed = 1 << 0,
		kTransactionFullscreenFailed = 1 << 1,
		kTransactionModeSwitchFailed = 1 << 2,
		kTransactionSizeChangeFailed = 1 << 3
	};

	// One row of a backend's table of graphics modes; the table ends with a row whose name is null.
	struct GraphicsModeInfo {
		const char *name;        // the short name the "gfx_mode" setting holds
		const char *description; // the text shown in the options dialog
		int id;                  // passed to setGraphicsMode
	};

	OSystem() {}
	virtual ~OSystem() {}

	// Start and engine hooks ------------------------------------------------------------------------

	// Starts the backend's services (save files, mixer and audio output, timers); called once, before
	// any graphics call.
	virtual void initBackend() {}
	// Called immediately before an engine runs.
	virtual void engineInit() {}
	// Called immediately after an engine's run returns, before the engine is deleted.
	virtual void engineDone() {}

	// Features ----------------------------------------------------------------------------------------

	// True when the backend offers the feature; false for any feature by default.
	virtual bool hasFeature(Feature /* f */) { return false; }
	// Turns the feature on or off; ignored for a feature the backend lacks.
	virtual void setFeatureState(Feature /* f */, bool /* enable */) {}
	// True when the feature is on; false for a feature the backend lacks.
	virtual bool getFeatureState(Feature /* f */) { return false; }

	// Graphics modes and transactions ---------------------------------------------------------------

	// The backend's table of graphics modes, ended by a row with a null name.
	virtual const GraphicsModeInfo *getSupportedGraphicsModes() const = 0;
	// The id of the backend's preferred mode.
	virtual int getDefaultGraphicsMode() const = 0;
	// Selects the mode with the given id; false for an id the backend does not know.
	virtual bool setGraphicsMode(int mode) = 0;
	// The id of the mode in force.
	virtual int getGraphicsMode() const = 0;
	// Sets the game screen's size in pixels; a null format means CLUT8, the only one supported here.
	virtual void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) = 0;
	// A number that changes whenever the screen's mode or size changes; callers compare it.
	virtual int getScreenChangeID() const { return 0; }
	// Starts recording changes of mode, size, full-screen and aspect-ratio settings.
	virtual void beginGFXTransaction() {}
	// Applies the recorded changes together; returns the TransactionError bits of what failed.
	virtual int endGFXTransaction() { return kTransactionSuccess; }

	// Game screen -------------------------------------------------------------------------------------

	// Height of the game screen in pixels as set by initSize.
	virtual int16 getHeight() = 0;
	// Width of the game screen in pixels as set by initSize.
	virtual int16 getWidth() = 0;
	// Sets num palette entries from start on; 4 bytes each: red, green, blue and an ignored byte.
	virtual void setPalette(const byte *colors, uint start, uint num) = 0;
	// Reads num entries from start on in the same layout, with 255 in every fourth byte.
	virtual void grabPalette(byte *colors, uint start, uint num) = 0;
	// Copies w x h 8-bit pixels with rows pitch bytes apart to (x, y); the caller keeps it on screen.
	virtual void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) = 0;
	// The game screen for direct drawing, until unlockScreen; the surface belongs to the backend.
	virtual Graphics::Surface *lockScreen() = 0;
	// Ends direct drawing; the whole screen then counts as changed.
	virtual void unlockScreen() = 0;
	// Fills the game screen with the palette index in the low 8 bits of col.
	virtual void fillScreen(uint32 col) = 0;
	// Brings the display up to date; nothing drawn is visible before.
	virtual void updateScreen() = 0;
	// Moves the game picture down by shakeOffset rows (0: no shake).
	virtual void setShakePos(int shakeOffset) = 0;
	// Names an area of the game screen as the focus; ignored by default.
	virtual void setFocusRectangle(const Common::Rect & /* rect */) {}
	// Removes the focus area; ignored by default.
	virtual void clearFocusRectangle() {}

	// Overlay ---------------------------------------------------------------------------------------

	// Shows the overlay instead of the game screen.
	virtual void showOverlay() = 0;
	// Shows the game screen again.
	virtual void hideOverlay() = 0;
	// The overlay's 16-bit pixel format.
	virtual Graphics::PixelFormat getOverlayFormat() const = 0;
	// Makes the overlay a copy of the current game picture, in the overlay's format and size.
	virtual void clearOverlay() = 0;
	// Copies the whole overlay into buf; pitch counts pixels.
	virtual void grabOverlay(uint16 *buf, int pitch) = 0;
	// Copies a w x h rectangle to (x, y) of the overlay; pitch counts pixels; parts outside are cut off.
	virtual void copyRectToOverlay(const uint16 *buf, int pitch, int x, int y, int w, int h) = 0;
	// Height of the overlay in pixels.
	virtual int16 getOverlayHeight() = 0;
	// Width of the overlay in pixels.
	virtual int16 getOverlayWidth() = 0;

	// Mouse cursor ------------------------------------------------------------------------------------

	// Shows or hides the cursor; returns whether it was visible before.
	virtual bool showMouse(bool visible) = 0;
	// Moves the pointer to (x, y) of the game screen (of the overlay while it is shown).
	virtual void warpMouse(int x, int y) = 0;
	// Sets the cursor image: w x h pixels of one byte (a null format means CLUT8, the only one), rows
	// without gaps, the hot spot, the transparent key colour and the scale the image was made for.
	virtual void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                            int cursorTargetScale, const Graphics::PixelFormat *format = nullptr) = 0;
	// Sets a palette for the cursor alone (layout as setPalette); ignored by default.
	virtual void setCursorPalette(const byte * /* colors */, uint /* start */, uint /* num */) {}
	// true: the cursor uses the game palette again; ignored by default.
	virtual void disableCursorPalette(bool /* disable */) {}

	// Time, timers, events ------------------------------------------------------------------------------

	// Milliseconds since an arbitrary start; wraps around. Callable from every thread.
	virtual uint32 getMillis() = 0;
	// Returns after at least msecs milliseconds.
	virtual void delayMillis(uint msecs) = 0;
	// Fills t with the local time now.
	virtual void getTimeAndDate(TimeDate &t) const = 0;
	// The one timer manager, owned by the backend.
	virtual Common::TimerManager *getTimerManager() = 0;
	// The one event manager, owned by the backend and created on first use.
	virtual Common::EventManager *getEventManager() = 0;
	// No backend of this system has a hardware key set: null by default, and nothing calls it.
	virtual Common::HardwareKeySet *getHardwareKeySet() { return nullptr; }

	// Mutexes -----------------------------------------------------------------------------------------
	// Recursive: the thread holding a mutex may lock it again and frees it after as many unlocks.
	// Callable from every thread.

	// A new mutex.
	virtual MutexRef createMutex() = 0;
	// Takes the mutex, waiting while another thread holds it.
	virtual void lockMutex(MutexRef mutex) = 0;
	// Releases one lock of the mutex.
	virtual void unlockMutex(MutexRef mutex) = 0;
	// Frees the mutex, which must not be locked.
	virtual void deleteMutex(MutexRef mutex) = 0;

	// Audio ---------------------------------------------------------------------------------------------

	// The one mixer, owned by the backend and ready after initBackend.
	virtual Audio::Mixer *getMixer() = 0;

	// CD audio (frames of 1/75 second) ----------------------------------------------------------------

	// Opens the drive; false when it could not be opened, and always by default.
	virtual bool openCD(int /* drive */) { return false; }
	// True while a track plays; false by default.
	virtual bool pollCD() { return false; }
	// Plays a track from start_frame for duration frames (0: to its end), num_loops times.
	virtual void playCD(int /* track */, int /* num_loops */, int /* start_frame */, int /* duration */) {}
	// Stops the track.
	virtual void stopCD() {}
	// Called regularly; keeps looping playback going.
	virtual void updateCD() {}

	// Process and window ----------------------------------------------------------------------------

	// Shuts the backend down and ends the process with status 0; a real backend does not return.
	virtual void quit() = 0;
	// Sets the window title; ignored by default.
	virtual void setWindowCaption(const char * /* caption */) {}
	// Shows a short text over the picture for a moment.
	virtual void displayMessageOnOSD(const char *msg) = 0;

	// Files and configuration -------------------------------------------------------------------------

	// The one save-file manager, owned by the backend.
	virtual Common::SaveFileManager *getSavefileManager() = 0;
	// The one file-system factory, owned by the backend.
	virtual FilesystemFactory *getFilesystemFactory() = 0;
	// Adds the backend's own data directories to s at the given priority; adds nothing by default.
	virtual void addSysArchivesToSearchSet(Common::SearchSet & /* s */, int /* priority */) {}
	// Opens the default configuration file for reading; null when it does not exist. Caller deletes.
	virtual Common::SeekableReadStream *createConfigReadStream() = 0;
	// Opens the default configuration file for writing (created or replaced); null on failure. Caller
	// deletes, which closes the file.
	virtual Common::WriteStream *createConfigWriteStream() = 0;

	// Not virtual ---------------------------------------------------------------------------------------

	// Selects a mode by name, ignoring ASCII case: "normal" and "default" pick the default mode, any
	// other name the first table row of that name. False for null, an unknown name or a refused mode.
	bool setGraphicsMode(const char *name);
	// The game screen's format: always CLUT8.
	Graphics::PixelFormat getScreenFormat() const;
	// The formats the game screen supports: CLUT8 alone.
	Common::List<Graphics::PixelFormat> getSupportedFormats() const;
};

// Plug-ins call the system through its table pointer alone and read the mode rows themselves.
static_assert(sizeof(OSystem) == sizeof(void *), "OSystem: no data members, only the table pointer");
static_assert(offsetof(OSystem::GraphicsModeInfo, name) == 0 &&
                  offsetof(OSystem::GraphicsModeInfo, description) == sizeof(void *) &&
                  offsetof(OSystem::GraphicsModeInfo, id) == 2 * sizeof(void *),
              "GraphicsModeInfo: name, description, id");

// The system object, set by the process entry before anything else runs; null until then.
extern OSystem *g_system;

#endif
