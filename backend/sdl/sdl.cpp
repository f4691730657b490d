// The core of the SDL backend: construction, start-up, features, time, mutexes, audio output, the timer
// thread, the configuration file, the system data directory, the window caption and icon, and the
// orderly shut-down.
#include "backend/sdl/sdl.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "audio/mixer_intern.h"
#include "backend/events/event-recorder.h"
#include "backend/sdl/cdrom.h"
#include "backend/timer/default-timer.h"
#include "core/debug.h"
#include "core/textconsole.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "files/fsdirectory.h"
#include "files/posix-fs-factory.h"
#include "files/posix-saves.h"
#include "files/replacing-stream.h"

namespace {

const char *const kConfigFileName = ".tavrionrc";
const char *const kSysDataPath = "/usr/local/share/tavrion";

// HOME values this long or longer are not used for the configuration path.
const size_t kMaxHomeLength = 256;

// Period of the timer that drives the timer manager.
const Uint32 kTimerInterval = 10;

// How long a shut-down after a fatal error may take before the process is ended regardless.
const unsigned kErrorShutdownSeconds = 3;

// The built-in window icon: width height colours characters-per-pixel, the colours, the rows.
const char *const kIcon[] = {
    "32 32 4 1",
    "  c None",
    ". c black",
    "X c #3060C0",
    "o c #F0D040",
    "                                ",
    "            ........            ",
    "         ..............         ",
    "        ...XXXXXXXXXX...        ",
    "      ...XXXXXXXXXXXXXX...      ",
    "     ...XXXXXXXXXXXXXXXX...     ",
    "    ..XXXXXXXXXXXXXXXXXXXX..    ",
    "    ..XXXXXXXooooooXXXXXXX..    ",
    "   ..XXXXXXXXooooooXXXXXXXX..   ",
    "  ..XXXXXXXXXooooooXXXXXXXXX..  ",
    "  ..XXXXXXXXXooooooXXXXXXXXX..  ",
    "  .XXXXXXXXXXooooooXXXXXXXXXX.  ",
    " ..XXXXXXXXXXooooooXXXXXXXXXX.. ",
    " ..XXXXooooooooooooooooooXXXX.. ",
    " ..XXXXooooooooooooooooooXXXX.. ",
    " ..XXXXooooooooooooooooooXXXX.. ",
    " ..XXXXooooooooooooooooooXXXX.. ",
    " ..XXXXooooooooooooooooooXXXX.. ",
    " ..XXXXooooooooooooooooooXXXX.. ",
    " ..XXXXXXXXXXooooooXXXXXXXXXX.. ",
    "  .XXXXXXXXXXooooooXXXXXXXXXX.  ",
    "  ..XXXXXXXXXooooooXXXXXXXXX..  ",
    "  ..XXXXXXXXXooooooXXXXXXXXX..  ",
    "   ..XXXXXXXXooooooXXXXXXXX..   ",
    "    ..XXXXXXXooooooXXXXXXX..    ",
    "    ..XXXXXXXXXXXXXXXXXXXX..    ",
    "     ...XXXXXXXXXXXXXXXX...     ",
    "      ...XXXXXXXXXXXXXX...      ",
    "        ...XXXXXXXXXX...        ",
    "         ..............         ",
    "            ........            ",
    "                                ",
};

// Ends the process when a shut-down after a fatal error hangs (a lock held by a thread that stopped).
void errorShutdownTimeout(int) {
	// _exit is used because exit would run the registered exit handlers and static destructors,
	// which could block on the same lock that stalled the shut-down.
	_exit(1);
}

} // End of anonymous namespace

// Every pointer starts as null and every flag as false or off, so quit and the destructor can run
// even if initBackend never did: their steps test for null or free null.
OSystem_SDL::OSystem_SDL()
    : _osdSurface(nullptr), _osdOpacity(0), _osdFadeStart(0), _videoSurface(nullptr), _screen(nullptr),
      _tmpscreen(nullptr), _tmpscreen2(nullptr), _overlayscreen(nullptr), _overlayShown(false),
      _outputRate(0), _cdDrive(nullptr), _cdTrack(0), _cdLoops(0), _cdStartFrame(0), _cdDuration(0),
      _cdEndTime(0), _cdStopTime(0), _sizeChangePending(false), _hotswapPending(false), _redrawPending(false),
      _fullRedraw(false), _scaler(nullptr), _scalerFamily(0), _gfxTransactionState(kTransactionNone),
      _screenOptions(0), _screenChangePending(false), _screenChangeId(0), _dirtyRectCount(0),
      _changedAreaCount(0), _blockChecksums(nullptr), _checksumsValid(false), _blockCount(0),
      _cursorVisible(false), _cursorDirty(false), _cursorPixels(nullptr), _cursorKeyColour(0),
      _cursorScale(1), _useScreenPaletteForCursor(true), _mouseOrigSurface(nullptr), _mouseSurface(nullptr),
      _scrollLockOn(false), _joystick(nullptr), _shownShakeOffset(0), _requestedShakeOffset(0),
      _screenPalette(nullptr), _paletteChangeFirst(0), _paletteChangeEnd(0), _cursorPalette(nullptr),
      _gfxMutex(nullptr), _filesystemFactory(nullptr), _savefileManager(nullptr), _mixer(nullptr),
      _sdlTimer(nullptr), _timerManager(nullptr), _mainThreadId(0), _backendStarted(false),
      _quitWithFailure(false) {
	// SDL_AudioSpec and the rectangle arrays are plain C data without constructors, so they are
	// cleared by hand.
	memset(&_obtainedSpec, 0, sizeof(_obtainedSpec));
	_videoState = VideoState();
	_savedVideoState = VideoState();
	_videoState.desiredAspectRatio = AspectRatio();
	_savedVideoState.desiredAspectRatio = AspectRatio();
	memset(_dirtyRects, 0, sizeof(_dirtyRects));
	memset(&_cursorLastRect, 0, sizeof(_cursorLastRect));
	memset(&_paletteTable, 0, sizeof(_paletteTable));
	// calloc makes all 256 colours black. Both tables live until freeBuffers.
	_screenPalette = (SDL_Color *)calloc(256, sizeof(SDL_Color));
	_cursorPalette = (SDL_Color *)calloc(256, sizeof(SDL_Color));
	// Made here and not in initBackend, so getFilesystemFactory has an answer before SDL is
	// started.
	_filesystemFactory = new POSIXFilesystemFactory();
}

// After quit the earlier steps find null pointers and do nothing more. The file-system factory is
// deleted here because quit leaves it alone.
OSystem_SDL::~OSystem_SDL() {
	stopThreadsAndFreeBuffers();
	delete _savefileManager;
	_savefileManager = nullptr;
	delete _timerManager;
	_timerManager = nullptr;
	delete _filesystemFactory;
	_filesystemFactory = nullptr;
}

void OSystem_SDL::freeBuffers() {
	free(_blockChecksums);
	_blockChecksums = nullptr;
	free(_screenPalette);
	_screenPalette = nullptr;
	free(_cursorPalette);
	_cursorPalette = nullptr;
	free(_cursorPixels);
	_cursorPixels = nullptr;
}

// Shared by quit and the destructor, and harmless to run twice because each pointer is cleared
// once its object is gone. Both callers delete _timerManager only afterwards, since the SDL timer
// calls into it until it is removed.
void OSystem_SDL::stopThreadsAndFreeBuffers() {
	if (_sdlTimer) {
		SDL_RemoveTimer(_sdlTimer);
		_sdlTimer = nullptr;
	}
	closeMixer();
	freeBuffers();
}

void OSystem_SDL::initBackend() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// A negative number means no joystick: SDL's joystick subsystem is then not started and no
	// device is opened below.
	const int joystickNum = conf.getInt("joystick_num");

	Uint32 flags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;
	if (conf.hasKey("disable_sdl_parachute"))
		flags |= SDL_INIT_NOPARACHUTE;
	if (joystickNum >= 0)
		flags |= SDL_INIT_JOYSTICK;

	if (SDL_Init(flags) == -1)
		error("Could not initialize SDL: %s", SDL_GetError());

	// quit compares its own thread with this id to decide between the orderly shut-down and an
	// immediate end.
	_mainThreadId = SDL_ThreadID();
	_backendStarted = true;

	// GfxLock takes this mutex without a null check, so it has to exist before any code that
	// draws.
	_gfxMutex = createMutex();

	SDL_ShowCursor(SDL_DISABLE);
	// SDL 1.2 fills in the Unicode value of key events only after this call, and mapKey takes that
	// value as input.
	SDL_EnableUNICODE(1);

	// Value-initialising zeroes every member, so isValid is false in both states and the first
	// mode set-up has no earlier state to fall back to.
	_videoState = VideoState();
	_savedVideoState = VideoState();
	_sizeChangePending = false;
	_hotswapPending = false;
	_redrawPending = false;
	_checksumsValid = false;
	// The result is used without a null check, so the mode table must keep a row for kGfxDefault.
	// Scale factor and scaler come from the same row, which keeps the three settings consistent.
	const GraphicsMode *defaultMode = findGraphicsMode(kGfxDefault);
	_videoState.graphicsMode = defaultMode->id;
	_videoState.scaleFactor = defaultMode->scale;

	_videoState.aspectRatioCorrection = conf.getBool("aspect_ratio");
	_videoState.desiredAspectRatio = readDesiredAspectRatio();
	_scaler = defaultMode->scaler;
	_scalerFamily = 0;
	_screenOptions = 0;
	_videoState.fullscreen = conf.getBool("fullscreen");

	// SDL 1.2 wants the icon set before the first video mode is, and no mode has been set up at
	// this point.
	setupIcon();

	// With joysticks attached but joystick_num beyond the last one, SDL returns null for both name
	// and device: "(unnamed)" is printed and _joystick stays null, which quit skips.
	if (joystickNum >= 0 && SDL_NumJoysticks() > 0) {
		const char *name = SDL_JoystickName(joystickNum);
		printf("Using joystick: %s\n", name ? name : "(unnamed)");
		_joystick = SDL_JoystickOpen(joystickNum);
	}

	if (!_savefileManager)
		_savefileManager = new POSIXSaveFileManager();

	// The clock readings of the audio and timer threads pass the event recorder: make it here, on this
	// thread, before those threads start.
	if (g_system == this)
		Common::EventRecorder::instance();

	if (!_mixer)
		setupMixer();

	// The SDL timer gets the manager itself as its parameter, not this object. The manager must
	// therefore exist before the timer starts and outlive it.
	if (!_timerManager) {
		_timerManager = new DefaultTimerManager();
		_sdlTimer = SDL_AddTimer(kTimerInterval, &sdlTimerCallback, _timerManager);
	}

	// The base class's part comes last, when the mutex, save-file manager, mixer and timer manager
	// are in place.
	OSystem::initBackend();
}

bool OSystem_SDL::hasFeature(Feature f) {
	return f == kFeatureFullscreenMode || f == kFeatureAspectRatioCorrection ||
	       f == kFeatureAutoComputeDirtyRects || f == kFeatureCursorHasPalette || f == kFeatureIconifyWindow;
}

// The cursor palette is reported by hasFeature but falls to the default case here;
// disableCursorPalette is the call that switches it.
void OSystem_SDL::setFeatureState(Feature f, bool enable) {
	switch (f) {
		case kFeatureFullscreenMode:
			setFullscreenMode(enable);
			break;
		case kFeatureAspectRatioCorrection:
			setAspectRatioCorrection(enable);
			break;
		case kFeatureAutoComputeDirtyRects:
			if (enable)
				_screenOptions |= kScreenOptionAutoDirtyRects;
			else
				_screenOptions &= ~(uint32)kScreenOptionAutoDirtyRects;
			break;
		// Only enabling acts. There is no call here to restore the window, and getFeatureState
		// reads this feature as false.
		case kFeatureIconifyWindow:
			if (enable)
				SDL_WM_IconifyWindow();
			break;
		default:
			break;
	}
}

bool OSystem_SDL::getFeatureState(Feature f) {
	switch (f) {
		case kFeatureFullscreenMode:
			return _videoState.fullscreen;
		case kFeatureAspectRatioCorrection:
			return _videoState.aspectRatioCorrection;
		// Compared with 0 so that the result depends on this one bit, whatever other option bits
		// may be set.
		case kFeatureAutoComputeDirtyRects:
			return (_screenOptions & kScreenOptionAutoDirtyRects) != 0;
		default:
			return false;
	}
}

uint32 OSystem_SDL::getTicks() {
	return SDL_GetTicks();
}

// The recorder gets the reading before the caller does and may replace it, so during a replay the
// result need not match SDL's clock. Code that needs the real clock reads getTicks.
uint32 OSystem_SDL::getMillis() {
	uint32 millis = getTicks();
	Common::EventRecorder::instance().processMillis(millis);
	return millis;
}

// The wait goes straight to SDL and takes real time, without passing the event recorder.
void OSystem_SDL::delayMillis(uint msecs) {
	SDL_Delay(msecs);
}

void OSystem_SDL::getTimeAndDate(TimeDate &td) const {
	const time_t now = time(nullptr);
	struct tm t;
	memset(&t, 0, sizeof(t));
	// localtime_r fills the local struct, where localtime would use a static buffer shared between
	// threads. Month and year keep the C library's form: January is 0 and years count from 1900.
	localtime_r(&now, &t);
	td.tm_sec = t.tm_sec;
	td.tm_min = t.tm_min;
	td.tm_hour = t.tm_hour;
	td.tm_mday = t.tm_mday;
	td.tm_mon = t.tm_mon;
	td.tm_year = t.tm_year;
}

Common::TimerManager *OSystem_SDL::getTimerManager() {
	return _timerManager;
}

OSystem::MutexRef OSystem_SDL::createMutex() {
	return (MutexRef)SDL_CreateMutex();
}

// SDL's mutexes are recursive: the owning thread may lock again, but must unlock as many times
// before another thread gets in.
void OSystem_SDL::lockMutex(MutexRef mutex) {
	SDL_mutexP((SDL_mutex *)mutex);
}

void OSystem_SDL::unlockMutex(MutexRef mutex) {
	SDL_mutexV((SDL_mutex *)mutex);
}

void OSystem_SDL::deleteMutex(MutexRef mutex) {
	SDL_DestroyMutex((SDL_mutex *)mutex);
}

Audio::Mixer *OSystem_SDL::getMixer() {
	return _mixer;
}

Common::SaveFileManager *OSystem_SDL::getSavefileManager() {
	return _savefileManager;
}

FilesystemFactory *OSystem_SDL::getFilesystemFactory() {
	return _filesystemFactory;
}

// SDL runs this on its audio thread. Without a mixer the buffer is filled with zeros, which is
// silence in the signed 16-bit format requested by setupMixer.
void OSystem_SDL::mixCallback(void *s, byte *samples, int len) {
	OSystem_SDL *system = (OSystem_SDL *)s;
	if (!system->_mixer || len <= 0) {
		if (len > 0)
			memset(samples, 0, (size_t)len);
		return;
	}
	system->_mixer->mixCallback(samples, (uint)len);
}

Uint32 OSystem_SDL::sdlTimerCallback(Uint32 interval, void *param) {
	((DefaultTimerManager *)param)->handler();
	// SDL takes the returned value as the next delay, so returning the interval keeps the timer
	// going; 0 would stop it.
	return interval;
}

void OSystem_SDL::setupMixer() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_outputRate = 0;
	if (conf.hasKey("output_rate"))
		_outputRate = conf.getInt("output_rate");
	// A missing, zero or negative output_rate falls back to this default.
	if (_outputRate <= 0)
		_outputRate = 22050;

	// Halves the buffer until it holds at most an eighth of a second. At 22050 Hz the limit is
	// 44100: 8192 gives 131072, 4096 gives 65536 and 2048 gives 32768, so 2048 samples are asked
	// for, about 93 ms.
	int samples = 8192;
	while (samples * 16 > _outputRate * 2)
		samples >>= 1;

	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = _outputRate;
	desired.format = AUDIO_S16SYS;
	desired.channels = 2;
	desired.samples = (Uint16)samples;
	desired.callback = &mixCallback;
	desired.userdata = this;

	// Made before the device is opened, so getMixer has an object to return even when there is no
	// sound; the failure path only marks it not ready.
	_mixer = new Audio::MixerImpl(this);

	if (SDL_OpenAudio(&desired, &_obtainedSpec) != 0) {
		warning("Could not open audio device: %s", SDL_GetError());
		_outputRate = 0;
		_mixer->setReady(false);
		return;
	}

	// The device may run at another rate than the one asked for, so the mixer is given the rate
	// SDL obtained.
	_outputRate = _obtainedSpec.freq;
	debug(1, "Output sample rate: %d Hz", _outputRate);
	_mixer->setOutputRate((uint)_outputRate);
	_mixer->setReady(true);
	// SDL opens the device paused. Sound starts here, once the mixer knows its rate and is ready.
	SDL_PauseAudio(0);
}

// The order matters: SDL_CloseAudio returns only when the callback can no longer run, so the mixer
// is deleted after it. Deleting first could leave the audio thread inside a freed object.
void OSystem_SDL::closeMixer() {
	if (_mixer)
		_mixer->setReady(false);
	SDL_CloseAudio();
	delete _mixer;
	_mixer = nullptr;
}

Common::String OSystem_SDL::defaultConfigPath() {
	const char *home = getenv("HOME");
	// A HOME of 255 characters is still used, one of 256 is not. An empty HOME counts as set and
	// gives "/.tavrionrc".
	if (home && strlen(home) < kMaxHomeLength)
		return Common::String(home) + "/" + kConfigFileName;
	return Common::String(kConfigFileName);
}

Common::SeekableReadStream *OSystem_SDL::createConfigReadStream() {
	return Common::openConfigReadStream(Common::FSNode(defaultConfigPath()));
}

Common::WriteStream *OSystem_SDL::createConfigWriteStream() {
	Common::FSNode file(defaultConfigPath());
	// A file cannot be moved over a directory, so this case is refused before anything is written,
	// and callers must expect null.
	if (file.isDirectory()) {
		warning("FSNode::createWriteStream: FSNode is a directory");
		return nullptr;
	}
	return Common::ReplacingWriteStream::make(file.getPath());
}

void OSystem_SDL::addSysArchivesToSearchSet(Common::SearchSet &s, int priority) {
	Common::FSNode dataNode(kSysDataPath);
	// Without the directory nothing is added and no warning is given.
	if (dataNode.exists() && dataNode.isDirectory())
		s.add(kSysDataPath, new Common::FSDirectory(dataNode, 4, false), priority, true);
}

void OSystem_SDL::setWindowCaption(const char *caption) {
	Common::String utf8;
	// Reading through unsigned bytes keeps characters from 0x80 up positive for the comparison and
	// the shift. A null caption gives an empty title.
	for (const byte *p = (const byte *)(caption ? caption : ""); *p; ++p) {
		if (*p < 0x80) {
			utf8 += (char)*p;
		} else {
			// Latin-1 codes equal Unicode code points, so two bytes are enough for the upper half:
			// 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
			utf8 += (char)(0xC0 | (*p >> 6));
			utf8 += (char)(0x80 | (*p & 0x3F));
		}
	}
	SDL_WM_SetCaption(utf8.c_str(), utf8.c_str());
}

// Turns the text picture into 32-bit pixels through a table indexed by character, then hands them
// to SDL. Any failure gives a warning and leaves the window without this icon; start-up goes on.
void OSystem_SDL::setupIcon() {
	int w = 0, h = 0, ncols = 0, nbytes = 0;
	// Exactly one character per pixel is accepted because that character is the index into the
	// 256-entry colour table.
	if (sscanf(kIcon[0], "%d %d %d %d", &w, &h, &ncols, &nbytes) != 4 || w <= 0 || h <= 0 || ncols <= 0 ||
	    w > 512 || h > 512 || ncols > 255 || nbytes > 1 || nbytes <= 0) {
		warning("Could not load the built-in icon (%d %d %d %d)", w, h, ncols, nbytes);
		return;
	}
	const int lines = (int)(sizeof(kIcon) / sizeof(kIcon[0]));
	// The picture needs one header line, ncols colours and h rows, here 1 + 4 + 32 = 37 strings.
	// Fewer would make the loops below read past the array.
	if (lines < 1 + ncols + h) {
		warning("Could not load the built-in icon (%d %d %d %d)", w, h, ncols, nbytes);
		return;
	}
	uint32 *icon = (uint32 *)malloc((size_t)w * h * sizeof(uint32));
	if (!icon) {
		warning("Could not allocate temp storage for the built-in icon");
		return;
	}

	uint32 rgba[256];
	memset(rgba, 0, sizeof(rgba));
	for (int i = 0; i < ncols; i++) {
		unsigned char code = 0;
		char color[32];
		color[0] = 0;
		// %c does not skip blanks, so the space that stands for the transparent colour is read as
		// a code like any other. The limit of 31 leaves room for the terminating zero in color.
		sscanf(kIcon[1 + i], "%c c %31s", (char *)&code, color);
		uint32 col;
		if (!strcmp(color, "None")) {
			col = 0x00000000;
		} else if (!strcmp(color, "black")) {
			col = 0xFF000000;
		} else if (color[0] == '#') {
			unsigned int hex = 0;
			sscanf(color + 1, "%06x", &hex);
			// The top byte is alpha, so "#3060C0" becomes the opaque pixel 0xFF3060C0, while
			// "None" stays 0 and transparent.
			col = hex | 0xFF000000;
		} else {
			warning("Could not load the built-in icon (%d %s - %s) ", code, color, kIcon[1 + i]);
			free(icon);
			return;
		}
		rgba[code] = col;
	}

	for (int y = 0; y < h; y++) {
		const char *line = kIcon[1 + ncols + y];
		const size_t len = strlen(line);
		// Pixels beyond the end of a short row become transparent, so the row is never read past
		// its end.
		for (int x = 0; x < w; x++)
			icon[x + w * y] = (size_t)x < len ? rgba[(byte)line[x]] : 0;
	}

	// The masks must match the layout built above: alpha, red, green, blue from the top byte down.
	// The surface uses the icon memory without copying it, so that memory is freed only after the
	// surface.
	SDL_Surface *sdlSurf =
	    SDL_CreateRGBSurfaceFrom(icon, w, h, 32, w * 4, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);
	if (!sdlSurf) {
		warning("SDL_CreateRGBSurfaceFrom(icon) failed");
	} else {
		SDL_WM_SetIcon(sdlSurf, nullptr);
		SDL_FreeSurface(sdlSurf);
	}
	free(icon);
}

// Does not return. Whatever calls SDL or uses another member goes before the thing it depends on,
// with SDL_Quit last.
void OSystem_SDL::quit() {
	const int status = (Common::isErrorExit() || _quitWithFailure) ? 1 : 0;

	// The orderly shut-down waits for the audio and timer threads (closing the device, removing the
	// timer, SDL_Quit); run on one of them it would wait for itself.
	if (_backendStarted && SDL_ThreadID() != _mainThreadId) {
		// _exit does not flush stdio, so messages still in the buffers, such as the error that led
		// here, would be lost without these calls.
		fflush(stdout);
		fflush(stderr);
		_exit(status);
	}
	// After a fatal error a lock may be held that the shut-down needs; never hang on it.
	if (status != 0) {
		// The handler is set before the alarm starts; otherwise an early SIGALRM would kill the
		// process by signal instead of ending it with status 1.
		signal(SIGALRM, errorShutdownTimeout);
		alarm(kErrorShutdownSeconds);
	}

	if (_cdDrive) {
		SdlCdInterface *cd = getSdlCdInterface();
		cd->stop(_cdDrive);
		cd->close(_cdDrive);
		_cdDrive = nullptr;
	}
	unloadGFXMode();
	if (_gfxMutex) {
		deleteMutex(_gfxMutex);
		_gfxMutex = nullptr;
	}
	if (_joystick) {
		SDL_JoystickClose(_joystick);
		_joystick = nullptr;
	}
	// initBackend hid the system pointer, so it is shown again while SDL is still running.
	SDL_ShowCursor(SDL_ENABLE);
	// Stops the audio and timer threads before the timer manager, the event manager and the
	// save-file manager are deleted, so no callback runs while they go.
	stopThreadsAndFreeBuffers();
	delete _timerManager;
	_timerManager = nullptr;

	// The recorder writes its final file through the save-file manager and unregisters from the event
	// manager, so it goes before both.
	if (g_system == this)
		Common::EventRecorder::destroy();
	deleteEventManager();
	delete _savefileManager;
	_savefileManager = nullptr;

	SDL_Quit();

	exit(status);
}
