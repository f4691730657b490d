// Graphics modes of the SDL backend: the mode and scaler-family tables, graphics transactions with their
// roll-back, and the building, freeing and hot-swapping of the display surfaces.
#include "backend/sdl/sdl.h"

#include <string.h>

#include "backend/scaler/stretch.h"
#include "core/str.h"
#include "core/textconsole.h"
#include "files/config-manager.h"

namespace {

// Records requested graphics settings in _videoState and turns them into SDL surfaces when a
// transaction ends. beginGFXTransaction keeps a copy of the state and clears the pending flags,
// the setters change _videoState and raise a flag, and endGFXTransaction does the work the flags
// call for: a rebuild for a new size, a hot swap that keeps the screen contents, or a plain
// redraw. When the display refuses a mode, it takes back one setting at a time from the copy and
// tries again.
typedef OSystem_SDL::GraphicsMode Mode;

// The graphics modes, in the order getSupportedGraphicsModes lists them.
const Mode kGraphicsModes[] = {
    {OSystem_SDL::kGfxNormal1x, "1x", "Normal (no scaling)", 1, Normal1x, OSystem_SDL::kFamilyUnchanged},
    {OSystem_SDL::kGfxNormal2x, "2x", "2x", 2, Normal2x, 0},
    {OSystem_SDL::kGfxNormal3x, "3x", "3x", 3, Normal3x, 0},
    {OSystem_SDL::kGfx2xSaI, "2xsai", "2xSAI", 2, _2xSaI, 3},
    {OSystem_SDL::kGfxSuper2xSaI, "super2xsai", "Super2xSAI", 2, Super2xSaI, 4},
    {OSystem_SDL::kGfxSuperEagle, "supereagle", "SuperEagle", 2, SuperEagle, 5},
    {OSystem_SDL::kGfxAdvMame2x, "advmame2x", "AdvMAME2x", 2, AdvMame2x, 1},
    {OSystem_SDL::kGfxAdvMame3x, "advmame3x", "AdvMAME3x", 3, AdvMame3x, 1},
    {OSystem_SDL::kGfxTV2x, "tv2x", "TV2x", 2, TV2x, 6},
    {OSystem_SDL::kGfxDotMatrix, "dotmatrix", "DotMatrix", 2, DotMatrix, 7},
};

const size_t kGraphicsModeCount = sizeof(kGraphicsModes) / sizeof(kGraphicsModes[0]);

// The mode table as the system interface lists it: name, description and id of every mode, then the
// ending row.
struct SupportedModes {
	OSystem::GraphicsModeInfo rows[kGraphicsModeCount + 1];
	SupportedModes() {
		for (size_t i = 0; i < kGraphicsModeCount; ++i) {
			rows[i].name = kGraphicsModes[i].name;
			rows[i].description = kGraphicsModes[i].description;
			rows[i].id = kGraphicsModes[i].id;
		}
		rows[kGraphicsModeCount].name = nullptr;
		rows[kGraphicsModeCount].description = nullptr;
		rows[kGraphicsModeCount].id = 0;
	}
};

// Entry i belongs to aspectRatioChoices[i], and readDesiredAspectRatio walks both with a fixed
// count of 4, so the three change together.
const char *const aspectRatioNames[] = {"auto", "4/3", "16/9", "16/10"};
const int aspectRatioChoices[][2] = {{0, 0}, {4, 3}, {16, 9}, {16, 10}};

// Euclid's method: gcd(16, 10) steps through (10, 6), (6, 4), (4, 2) and (2, 0) and returns 2.
int gcd(int a, int b) {
	while (b) {
		const int t = a % b;
		a = b;
		b = t;
	}
	return a;
}

// Frees the surface, if any, and forgets it (freeing SDL's display surface does nothing).
void freeSurface(SDL_Surface *&surface) {
	if (surface) {
		SDL_FreeSurface(surface);
		surface = nullptr;
	}
}

} // End of anonymous namespace

// Mode families by scale 1 to 4, for the scaler hot keys. Family 2 names two ids without a mode.
const int scalerFamilyTable[OSystem_SDL::kScalerFamilies][OSystem_SDL::kFamilyScales] = {
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxNormal2x, OSystem_SDL::kGfxNormal3x, OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxAdvMame2x, OSystem_SDL::kGfxAdvMame3x,
     OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxReserved2x, OSystem_SDL::kGfxReserved3x,
     OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfx2xSaI, OSystem_SDL::kGfxNone, OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxSuper2xSaI, OSystem_SDL::kGfxNone, OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxSuperEagle, OSystem_SDL::kGfxNone, OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxTV2x, OSystem_SDL::kGfxNone, OSystem_SDL::kGfxNone},
    {OSystem_SDL::kGfxNormal1x, OSystem_SDL::kGfxDotMatrix, OSystem_SDL::kGfxNone, OSystem_SDL::kGfxNone},
};

// Returns a pointer into the constant table, so nobody frees it. Ids without a row, such as
// kGfxReserved2x, give null, which callers have to check.
const OSystem_SDL::GraphicsMode *OSystem_SDL::findGraphicsMode(int id) {
	for (size_t i = 0; i < kGraphicsModeCount; ++i)
		if (kGraphicsModes[i].id == id)
			return &kGraphicsModes[i];
	return nullptr;
}

const OSystem_SDL::GraphicsMode *OSystem_SDL::modeRow(int id) const {
	return findGraphicsMode(id);
}

const OSystem::GraphicsModeInfo *OSystem_SDL::getSupportedGraphicsModes() const {
	static const SupportedModes modes;
	return modes.rows;
}

int OSystem_SDL::getDefaultGraphicsMode() const {
	return kGfxDefault;
}

// Only records the mode and its scale; scaler and surfaces follow in endGFXTransaction. An unknown
// id leaves the state and the flags as they were.
bool OSystem_SDL::setGraphicsMode(int mode) {
	GfxLock lock(this);

	if (_savedVideoState.isValid && _savedVideoState.graphicsMode == mode)
		return true;

	const GraphicsMode *ms = modeRow(mode);
	if (!ms) {
		warning("unknown gfx mode %d", mode);
		return false;
	}

	_redrawPending = true;
	// A new scale changes the size of the surfaces, so they must be rebuilt; at the same scale a
	// redraw with the other scaler is enough. From 2x to 2xsai only _redrawPending is set, from 2x
	// to advmame3x _hotswapPending as well.
	if (_savedVideoState.isValid && _savedVideoState.scaleFactor != ms->scale)
		_hotswapPending = true;

	_videoState.graphicsMode = mode;
	_videoState.scaleFactor = ms->scale;
	return true;
}

void OSystem_SDL::setGraphicsModeIntern() {
	GfxLock lock(this);

	const GraphicsMode *ms = modeRow(_videoState.graphicsMode);
	if (!ms)
		error("Unknown gfx mode %d", _videoState.graphicsMode);
	_scaler = ms->scaler;
	// 1x is the first column of every family row, so it tells nothing about the family: keeping
	// the old one lets the hot keys go from 2xsai down to 1x and up to 2xsai again.
	if (ms->family != kFamilyUnchanged)
		_scalerFamily = ms->family;

	if (_screen && _videoSurface) {
		_fullRedraw = true;
		blitCursor();
	}
}

int OSystem_SDL::getGraphicsMode() const {
	return _videoState.graphicsMode;
}

// Belongs between beginGFXTransaction, which clears _sizeChangePending, and endGFXTransaction,
// which acts on it. The pixel format is ignored, since loadGFXMode makes the game screen with 8
// bits per pixel.
void OSystem_SDL::initSize(uint width, uint height, const Graphics::PixelFormat *) {
	if ((int)width == _videoState.screenWidth && (int)height == _videoState.screenHeight)
		return;

	_videoState.screenWidth = (int)width;
	_videoState.screenHeight = (int)height;
	_sizeChangePending = true;
	resizeBlockChecksums();
}

void OSystem_SDL::resizeBlockChecksums() {
	// One checksum per 8x8 block: 320x200 gives 64000 / 64 = 1000. For sizes that are no multiple
	// of 8 this is never less than the (width / 8) * (height / 8) sums makeChecksums writes.
	_blockCount = (int)(((uint)_videoState.screenWidth * (uint)_videoState.screenHeight) / 64);
	free(_blockChecksums);
	// Two tables in one: the new sums first, the old ones _blockCount further on. The extra
	// element keeps the request above zero bytes for a tiny screen. The zeroed sums describe no
	// picture, hence the cleared _checksumsValid, which makes addDirtyRgnAuto ask for a full
	// redraw.
	_blockChecksums = (uint32 *)calloc((size_t)_blockCount * 2 + 1, sizeof(uint32));
	_checksumsValid = false;
}

int16 OSystem_SDL::getHeight() {
	return (int16)_videoState.screenHeight;
}

int16 OSystem_SDL::getWidth() {
	return (int16)_videoState.screenWidth;
}

int16 OSystem_SDL::getOverlayHeight() {
	return (int16)_videoState.overlayHeight;
}

int16 OSystem_SDL::getOverlayWidth() {
	return (int16)_videoState.overlayWidth;
}

void OSystem_SDL::setFullscreenMode(bool enable) {
	GfxLock lock(this);
	if (_savedVideoState.isValid && _savedVideoState.fullscreen == enable)
		return;
	// Outside an active transaction the request is dropped.
	if (_gfxTransactionState == kTransactionActive) {
		_videoState.fullscreen = enable;
		_hotswapPending = true;
	}
}

void OSystem_SDL::setAspectRatioCorrection(bool enable) {
	GfxLock lock(this);
	if (_savedVideoState.isValid && _savedVideoState.aspectRatioCorrection == enable)
		return;
	if (_gfxTransactionState == kTransactionActive) {
		_videoState.aspectRatioCorrection = enable;
		_hotswapPending = true;
	}
}

int OSystem_SDL::effectiveScreenHeight() const {
	const int h =
	    _videoState.aspectRatioCorrection ? stretchedRow(_videoState.screenHeight) : _videoState.screenHeight;
	return h * _videoState.scaleFactor;
}

void OSystem_SDL::computeOverlaySize() {
	const int scale = _videoState.scaleFactor;
	const int height = _videoState.screenHeight * scale;
	_videoState.overlayWidth = _videoState.screenWidth * scale;
	// Adds a fifth of the lines: 200 rows at scale 2 give 400, plus 401 / 5 = 80, so 480.
	_videoState.overlayHeight = _videoState.aspectRatioCorrection ? height + (height + 1) / 5 : height;
	_videoState.outputWidth = _videoState.overlayWidth;
	_videoState.outputHeight = _videoState.overlayHeight;
}

void OSystem_SDL::beginGFXTransaction() {
	_gfxTransactionState = kTransactionActive;
	_sizeChangePending = false;
	_hotswapPending = false;
	_redrawPending = false;
	// isValid is copied too: it is set after a successful load, so the copy tells whether there is
	// a working state to go back to.
	_savedVideoState = _videoState;
}

// Returns kTransactionSuccess or the bits of the settings taken back. A failed load sets the
// roll-back state and calls this method again; the pending flags are still set then, so the inner
// call enters the same branch with one setting restored.
int OSystem_SDL::endGFXTransaction() {
	int errors = kTransactionSuccess;

	if (_gfxTransactionState == kTransactionRollback) {
		// One setting per pass, so that the other changes get another try. If fullscreen and mode
		// both changed, the first pass restores the fullscreen setting and retries with the new
		// mode; only if that fails too does the second pass restore the old mode.
		if (_videoState.fullscreen != _savedVideoState.fullscreen) {
			_videoState.fullscreen = _savedVideoState.fullscreen;
			errors |= kTransactionFullscreenFailed;
		} else if (_videoState.aspectRatioCorrection != _savedVideoState.aspectRatioCorrection) {
			_videoState.aspectRatioCorrection = _savedVideoState.aspectRatioCorrection;
			errors |= kTransactionAspectRatioFailed;
		} else if (_videoState.graphicsMode != _savedVideoState.graphicsMode) {
			_videoState.graphicsMode = _savedVideoState.graphicsMode;
			_videoState.scaleFactor = _savedVideoState.scaleFactor;
			errors |= kTransactionModeSwitchFailed;
		} else if (_videoState.screenWidth != _savedVideoState.screenWidth ||
		           _videoState.screenHeight != _savedVideoState.screenHeight) {
			_videoState.screenWidth = _savedVideoState.screenWidth;
			_videoState.screenHeight = _savedVideoState.screenHeight;
			_videoState.overlayWidth = _savedVideoState.overlayWidth;
			_videoState.overlayHeight = _savedVideoState.overlayHeight;
			// The checksums must cover the restored size again.
			resizeBlockChecksums();
			errors |= kTransactionSizeChangeFailed;
		}

		if (_videoState.fullscreen == _savedVideoState.fullscreen &&
		    _videoState.aspectRatioCorrection == _savedVideoState.aspectRatioCorrection &&
		    _videoState.graphicsMode == _savedVideoState.graphicsMode &&
		    _videoState.screenWidth == _savedVideoState.screenWidth &&
		    _videoState.screenHeight == _savedVideoState.screenHeight) {
			// Nothing is left to take back. Clearing this stops the recursion: if even the old
			// settings fail to load, loadGFXMode calls quitWithoutDisplay.
			_savedVideoState.isValid = false;
		}
	}

	if (_sizeChangePending) {
		unloadGFXMode();
		computeOverlaySize();
		if (!loadGFXMode()) {
			if (_savedVideoState.isValid) {
				_gfxTransactionState = kTransactionRollback;
				errors |= endGFXTransaction();
			}
		} else {
			// Must come before clearOverlay, which scales the picture into the new overlay surface
			// with the _scaler set here.
			setGraphicsModeIntern();
			clearOverlay();
			_videoState.isValid = true;
			_screenChangePending = true;
			++_screenChangeId;
		}
	} else if (_hotswapPending) {
		// Runs before the swap, unlike after a rebuild: hotswapGFXMode draws the screen at its end
		// and needs the new _scaler by then.
		setGraphicsModeIntern();
		if (!hotswapGFXMode()) {
			if (_savedVideoState.isValid) {
				_gfxTransactionState = kTransactionRollback;
				errors |= endGFXTransaction();
			}
		} else {
			_videoState.isValid = true;
			_screenChangePending = true;
			++_screenChangeId;
			if (_redrawPending)
				internUpdateScreen();
		}
	} else if (_redrawPending) {
		setGraphicsModeIntern();
		internUpdateScreen();
	}

	_gfxTransactionState = kTransactionNone;
	return errors;
}

// Builds the surfaces from _videoState. The surface pointers must be freed or set aside already,
// and computeOverlaySize must have run. Returns false only when SDL refuses the display mode;
// _screen exists by then and is left for unloadGFXMode to free.
bool OSystem_SDL::loadGFXMode() {
	_fullRedraw = true;

	_videoState.outputWidth = _videoState.overlayWidth;
	_videoState.outputHeight = _videoState.overlayHeight;

	_screen =
	    SDL_CreateRGBSurface(SDL_SWSURFACE, _videoState.screenWidth, _videoState.screenHeight, 8, 0, 0, 0, 0);
	if (!_screen)
		error("allocating _screen failed");
	// A new game screen shows the palette the engine set before.
	if (_screenPalette)
		SDL_SetColors(_screen, _screenPalette, 0, 256);

	if (_videoState.fullscreen)
		fitDesiredAspectRatio(_videoState.desiredAspectRatio, _videoState.outputWidth,
		                      _videoState.outputHeight);

	_videoSurface = SDL_SetVideoMode(_videoState.outputWidth, _videoState.outputHeight, 16,
	                                 _videoState.fullscreen ? SDL_FULLSCREEN : 0);
	if (!_videoSurface) {
		if (!_savedVideoState.isValid)
			quitWithoutDisplay(SDL_GetError());
		return false;
	}

	const SDL_PixelFormat *fmt = _videoSurface->format;

	// Game pixel (0, 0) is stored at (1, 1), which leaves one spare row and column before the
	// picture and two after it for scalers that read neighbouring pixels. 320x200 needs 323x203.
	_tmpscreen =
	    SDL_CreateRGBSurface(SDL_SWSURFACE, _videoState.screenWidth + 3, _videoState.screenHeight + 3, 16,
	                         fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (!_tmpscreen)
		error("allocating _tmpscreen failed");

	_overlayscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, _videoState.overlayWidth, _videoState.overlayHeight,
	                                      16, fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (!_overlayscreen)
		error("allocating _overlayscreen failed");

	const SDL_PixelFormat *ofmt = _overlayscreen->format;
	_overlayFormat.bytesPerPixel = ofmt->BytesPerPixel;
	_overlayFormat.redLoss = ofmt->Rloss;
	_overlayFormat.greenLoss = ofmt->Gloss;
	_overlayFormat.blueLoss = ofmt->Bloss;
	_overlayFormat.alphaLoss = ofmt->Aloss;
	_overlayFormat.redShift = ofmt->Rshift;
	_overlayFormat.greenShift = ofmt->Gshift;
	_overlayFormat.blueShift = ofmt->Bshift;
	_overlayFormat.alphaShift = ofmt->Ashift;

	_tmpscreen2 =
	    SDL_CreateRGBSurface(SDL_SWSURFACE, _videoState.overlayWidth + 3, _videoState.overlayHeight + 3, 16,
	                         fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (!_tmpscreen2)
		error("allocating _tmpscreen2 failed");

	_osdSurface =
	    SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_RLEACCEL | SDL_SRCCOLORKEY | SDL_SRCALPHA, _videoSurface->w,
	                         _videoSurface->h, 16, fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (!_osdSurface)
		error("allocating _osdSurface failed");
	// Key 1 is what displayMessageOnOSD fills the surface with, so the two values must agree.
	SDL_SetColorKey(_osdSurface, SDL_RLEACCEL | SDL_SRCCOLORKEY | SDL_SRCALPHA, 1);

	_keyMouse.xMax = (int16)(uint16)(_videoState.screenWidth * _videoState.scaleFactor - 1);
	_keyMouse.yMax = (int16)(uint16)(effectiveScreenHeight() - 1);
	_keyMouse.stepDelay = 25;
	_keyMouse.lastStepTime = 0;

	// Red in bits 10 to 14 means five bits for each colour; other layouts are taken as 565.
	InitScalers(fmt->Rmask == 0x7C00 ? 555 : 565);
	updatePaletteMap(0, 256);

	return true;
}

void OSystem_SDL::quitWithoutDisplay(const char *reason) {
	warning("SDL_SetVideoMode says we can't switch to that mode (%s)", reason ? reason : "");
	// The program could not start its display: that ends it as a failure, not as a normal quit.
	_quitWithFailure = true;
	quit();
}

// freeSurface skips null pointers and clears the others, so this also works on a half-built set
// after a failed load.
void OSystem_SDL::unloadGFXMode() {
	freeSurface(_screen);
	freeSurface(_videoSurface);
	freeSurface(_tmpscreen);
	freeSurface(_tmpscreen2);
	freeSurface(_overlayscreen);
	freeSurface(_osdSurface);
	DestroyScalers();
}

// Rebuilds the surfaces for a new scale, aspect or fullscreen setting and carries the game screen
// and overlay contents over.
bool OSystem_SDL::hotswapGFXMode() {
	if (!_screen)
		return false;

	// Set aside so that loadGFXMode can fill the members anew while the old pictures survive for
	// the copy or for a failure.
	SDL_Surface *oldScreen = _screen;
	SDL_Surface *oldOverlay = _overlayscreen;
	_screen = nullptr;
	_overlayscreen = nullptr;

	// The display surface belongs to SDL (freeing it does nothing); the rest is ours.
	freeSurface(_videoSurface);
	freeSurface(_tmpscreen);
	freeSurface(_tmpscreen2);
	freeSurface(_osdSurface);

	computeOverlaySize();
	if (!loadGFXMode()) {
		// Frees the new _screen made before the display mode failed; the old pictures then go back
		// so that the retry from endGFXTransaction can still copy them.
		unloadGFXMode();
		_screen = oldScreen;
		_overlayscreen = oldOverlay;
		return false;
	}

	setScreenColors(0, 256);

	// The game screen's bytes are palette indices: copied as they are, never mapped between palettes.
	if (SDL_LockSurface(_screen) == 0) {
		if (SDL_LockSurface(oldScreen) == 0) {
			const int rows = MIN(_screen->h, oldScreen->h);
			const int bytes = MIN(_screen->w, oldScreen->w);
			for (int y = 0; y < rows; ++y)
				memcpy((byte *)_screen->pixels + y * _screen->pitch,
				       (const byte *)oldScreen->pixels + y * oldScreen->pitch, (size_t)bytes);
			SDL_UnlockSurface(oldScreen);
		}
		SDL_UnlockSurface(_screen);
	}
	// SDL converts the colours if the layout changed but does not resize: a larger overlay gets
	// the old one in its top left corner.
	if (oldOverlay)
		SDL_BlitSurface(oldOverlay, nullptr, _overlayscreen, nullptr);

	SDL_FreeSurface(oldScreen);
	if (oldOverlay)
		SDL_FreeSurface(oldOverlay);

	blitCursor();
	internUpdateScreen();
	return true;
}

AspectRatio OSystem_SDL::readDesiredAspectRatio() {
	const Common::String &value = Common::ConfigManager::instance().get("desired_screen_aspect_ratio");
	for (int i = 0; i < 4; ++i) {
		if (value.equalsIgnoreCase(aspectRatioNames[i]))
			return AspectRatio(aspectRatioChoices[i][0], aspectRatioChoices[i][1]);
	}
	return AspectRatio();
}

// Enlarges width and height in place for fullscreen. They stay as they are with auto, with numbers
// of zero or below, or when no listed mode fits.
void OSystem_SDL::fitDesiredAspectRatio(const AspectRatio &desired, int &width, int &height) {
	if (desired.isAuto())
		return;

	const int kw = desired.kw();
	const int kh = desired.kh();
	if (kw <= 0 || kh <= 0 || width <= 0 || height <= 0) {
		warning("Unable to enforce the desired aspect ratio!");
		return;
	}

	SDL_Rect **modes = SDL_ListModes(nullptr, SDL_FULLSCREEN);
	// SDL returns -1 when any size will do and null when there is no mode; null goes on to
	// pickAspectRatioMode, which then returns false.
	if (modes == (SDL_Rect **)-1) {
		// Every size is possible: the smallest one of exactly that proportion that holds the picture.
		const int g = gcd(kw, kh);
		const int uw = kw / g, uh = kh / g;
		// Rounds up in both directions and takes the larger count: 640x480 at 16:9 needs 40 units
		// across and 54 down, giving 864x486.
		const int units = MAX((width + uw - 1) / uw, (height + uh - 1) / uh);
		width = units * uw;
		height = units * uh;
		return;
	}

	if (!pickAspectRatioMode(modes, desired, width, height))
		warning("Unable to enforce the desired aspect ratio!");
}

bool OSystem_SDL::pickAspectRatioMode(SDL_Rect **modes, const AspectRatio &desired, int &width, int &height) {
	const int kw = desired.kw();
	const int kh = desired.kh();
	const SDL_Rect *best = nullptr;
	uint bestMetric = (uint)-1;
	for (int i = 0; modes && modes[i]; ++i) {
		const SDL_Rect *m = modes[i];
		if (m->w < width || m->h < height)
			continue;
		// Multiplied crosswise to avoid rounding: for 4:3, 800x600 gives 2400 on both sides,
		// 1280x1024 gives 4096 against 3840.
		if ((int)m->h * kw != (int)m->w * kh)
			continue;
		// The spare pixels, never below zero because smaller modes were skipped above. For a
		// 640x400 picture, 640x480 leaves 51200 and beats 800x600 with 224000.
		const uint metric = (uint)m->w * m->h - (uint)width * height;
		if (metric > bestMetric)
			continue;
		bestMetric = metric;
		best = m;
	}
	if (!best)
		return false;
	width = best->w;
	height = best->h;
	return true;
}
