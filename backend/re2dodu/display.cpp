// The GP2X Wiz backend's display: its 320x240 screen shows the game screen pixel for pixel (stretched
// from 200 to 240 lines with aspect-ratio correction), or halved in both directions for game screens
// larger than the display. The mode follows the game-screen size; the cursor, pointer warping and the
// overlay switch convert between game and display pixels in the half-size mode.
#include "backend/re2dodu/re2dodu.h"

#include <stdio.h>

#include "backend/scaler/downscaler.h"
#include "backend/scaler/stretch.h"
#include "core/textconsole.h"

namespace {

// The handheld's display.
const int kDisplayWidth = 320;
const int kDisplayHeight = 240;

const OSystem::GraphicsModeInfo kSupportedModes[] = {{"1x", "Fullscreen", OSystem_RE2DODU::kGfxNormal},
                                                     {nullptr, nullptr, 0}};

// Game screens this large need the half-size mode.
bool needsHalving(int width, int height) {
	return width > kDisplayWidth || height > kDisplayHeight;
}

} // End of anonymous namespace

const OSystem::GraphicsModeInfo *OSystem_RE2DODU::getSupportedGraphicsModes() const {
	return kSupportedModes;
}

int OSystem_RE2DODU::getDefaultGraphicsMode() const {
	return kGfxNormal;
}

bool OSystem_RE2DODU::setGraphicsMode(int mode) {
	GfxLock lock(this);

	// A game screen larger than the display is only ever shown halved: drawn pixel for pixel it
	// would not fit the display surface.
	if (mode == kGfxNormal && needsHalving(_videoState.screenWidth, _videoState.screenHeight))
		mode = kGfxHalf;

	if (_savedVideoState.isValid && _savedVideoState.graphicsMode == mode)
		return true;

	if (mode != kGfxNormal && mode != kGfxHalf) {
		warning("unknown gfx mode %d", mode);
		return false;
	}

	if (_savedVideoState.isValid && _savedVideoState.scaleFactor != 1)
		_hotswapPending = true;
	_redrawPending = true;

	_videoState.graphicsMode = mode;
	_videoState.scaleFactor = 1;
	return true;
}

void OSystem_RE2DODU::setGraphicsModeIntern() {
	GfxLock lock(this);

	switch (_videoState.graphicsMode) {
		case kGfxNormal:
			_scaler = Normal1x;
			break;
		case kGfxHalf:
			_scaler = DownscaleAllByHalf;
			break;
		default:
			error("Unknown gfx mode %d", _videoState.graphicsMode);
	}

	if (_screen && _videoSurface) {
		_fullRedraw = true;
		blitCursor();
	}
}

bool OSystem_RE2DODU::loadGFXMode() {
	if (needsHalving(_videoState.screenWidth, _videoState.screenHeight)) {
		_videoState.aspectRatioCorrection = false;
		setGraphicsMode(kGfxHalf);
		// Also when the transaction's saved state made setGraphicsMode return early.
		_videoState.graphicsMode = kGfxHalf;
		_videoState.scaleFactor = 1;
		printf("GFX_HALF\n");
	} else {
		setGraphicsMode(kGfxNormal);
		_videoState.graphicsMode = kGfxNormal;
		_videoState.scaleFactor = 1;
		printf("GFX_NORMAL\n");
	}

	if (gameIsHalved()) {
		_videoState.overlayWidth = _videoState.screenWidth / 2;
		_videoState.overlayHeight = _videoState.screenHeight / 2;
		_videoState.fullscreen = true;
	} else {
		// At scale 1 the display is the overlay's size: the game screen, stretched with aspect correction.
		computeOverlaySize();
	}

	if (!OSystem_SDL::loadGFXMode())
		return false;

	// The joystick-driven pointer moves in display pixels: halved, the display is smaller than the
	// game screen the SDL backend limits it to.
	if (isHalfSize() && _videoSurface) {
		_keyMouse.xMax = (int16)(_videoSurface->w - 1);
		_keyMouse.yMax = (int16)(_videoSurface->h - 1);
	}
	return true;
}

void OSystem_RE2DODU::internUpdateScreen() {
	if (!_videoSurface || !_screen || !_tmpscreen || !_overlayscreen || !_tmpscreen2)
		return;

	const bool stretch = _videoState.aspectRatioCorrection && !_overlayShown;
	applyPendingChanges(stretch);

	const UpdateSource source = updateSource();
	const int height = source.height;
	ScalerProc *const scalerProc = source.scaler;
	const bool halving = isHalfSize() && scalerProc == DownscaleAllByHalf;

	collectDirtyRects(source.width, height);

	if (_dirtyRectCount > 0 || _cursorDirty) {
		convertDirtyRects(source.orig, source.bordered);

		SDL_Surface *const srcSurf = source.bordered;
		SDL_LockSurface(srcSurf);
		SDL_LockSurface(_videoSurface);

		const uint32 srcPitch = srcSurf->pitch;
		const uint32 dstPitch = _videoSurface->pitch;
		byte *const srcBase = (byte *)srcSurf->pixels;
		byte *const dstBase = (byte *)_videoSurface->pixels;
		const int displayWidth = _videoSurface->w;
		// The source rows that fit the display, before the stretch adds its lines.
		const int displayRows = stretch ? unstretchedRow(_videoSurface->h - 1) + 1 : _videoSurface->h;

		SDL_Rect *const lastRect = _dirtyRects + _dirtyRectCount;
		for (SDL_Rect *r = _dirtyRects; r != lastRect; ++r) {
			int dstY = r->y + _shownShakeOffset;
			int dstH = 0;
			int origDstY = 0;

			if (halving) {
				const bool visible = dstY < height;
				if (visible) {
					dstH = r->h;
					if (dstH > height - dstY)
						dstH = height - dstY;
				}
				// The 2x2 blocks start on even columns and rows.
				int dstCol = r->x;
				int w = r->w;
				if (dstCol & 1) {
					--dstCol;
					++w;
				}
				if (dstY & 1) {
					--dstY;
					++dstH;
				}
				if (visible) {
					// The scaler writes (w + 1) / 2 pixels and dstH / 2 rows: keep them on the display.
					if (dstCol / 2 + (w + 1) / 2 > displayWidth)
						w = (displayWidth - dstCol / 2) * 2;
					if (dstY / 2 + dstH / 2 > _videoSurface->h)
						dstH = (_videoSurface->h - dstY / 2) * 2;
					if (w > 0 && dstH > 0)
						scalerProc(srcBase + (dstCol + 1) * 2 + (dstY + 1) * srcPitch, srcPitch,
						           dstBase + (dstCol / 2) * 2 + (dstY / 2) * dstPitch, dstPitch, w, dstH);
				} else {
					dstH = 0;
				}
				r->x = (Sint16)(dstCol / 2);
				r->y = (Sint16)(dstY / 2);
				r->w = (Uint16)(r->w / 2);
				r->h = (Uint16)(dstH > 0 ? dstH / 2 : 0);
				continue;
			}

			int w = r->w;
			if (dstY < height) {
				dstH = r->h;
				if (dstH > height - dstY)
					dstH = height - dstY;
				origDstY = dstY;
				if (stretch)
					dstY = stretchedRow(dstY);
				// Never past the display, whatever the recorded sizes.
				if (w > displayWidth - r->x)
					w = displayWidth - r->x;
				if (dstH > displayRows - origDstY)
					dstH = displayRows - origDstY;
				if (w > 0 && dstH > 0)
					scalerProc(srcBase + (r->x + 1) * 2 + (r->y + 1) * srcPitch, srcPitch,
					           dstBase + r->x * 2 + dstY * dstPitch, dstPitch, w, dstH);
				else
					dstH = 0;
			}

			r->y = (Sint16)dstY;
			r->w = (Uint16)(w > 0 ? w : 0);
			r->h = (Uint16)dstH;

			if (stretch && origDstY < height && dstH > 0 && w > 0)
				r->h = (Uint16)stretch200To240(dstBase, dstPitch, r->w, r->h, r->x, r->y, origDstY);
		}

		SDL_UnlockSurface(_videoSurface);
		SDL_UnlockSurface(srcSurf);

		if (_fullRedraw) {
			_dirtyRects[0].y = 0;
			_dirtyRects[0].h = (Uint16)(isHalfSize() ? effectiveScreenHeight() / 2 : effectiveScreenHeight());
		}

		drawCursorAndMessage();
		handOverDirtyRects();
	}

	_dirtyRectCount = 0;
	_fullRedraw = false;
	_cursorDirty = false;
}

void OSystem_RE2DODU::drawMouse() {
	// The display shows the game halved: the pointer stands at half its game position.
	if (gameIsHalved())
		drawCursorAt(_cursorState.x / 2, _cursorState.y / 2);
	else
		OSystem_SDL::drawMouse();
}

void OSystem_RE2DODU::undrawMouse() {
	int x = _cursorLastRect.x;
	int y = _cursorLastRect.y;
	int w = _cursorLastRect.w;
	int h = _cursorLastRect.h;

	if (!_overlayShown && (x >= _videoState.screenWidth || y >= _videoState.screenHeight))
		return;
	if (w == 0 || h == 0)
		return;

	// drawMouse kept the halved rectangle: back to game pixels.
	if (gameIsHalved()) {
		x *= 2;
		y *= 2;
		w *= 2;
		h *= 2;
	}
	addDirtyRect(x, y, w, h, false);
}

void OSystem_RE2DODU::warpMouse(int x, int y) {
	if (!gameIsHalved()) {
		OSystem_SDL::warpMouse(x, y);
		return;
	}
	// The system pointer moves on the display, at half the game position; the position kept is the
	// game one, as every event reports it.
	if (x != _cursorState.x || y != _cursorState.y) {
		SDL_WarpMouse((Uint16)(x / 2), (Uint16)(y / 2));
		setMousePos(x, y);
	}
}

void OSystem_RE2DODU::showOverlay() {
	// Overlay pixels are display pixels: the pointer's game position is halved. Only on the actual
	// switch: the SDL backend ignores a second show, and halving again would lose the position.
	if (isHalfSize() && !_overlayShown) {
		_cursorState.x = (int16)(_cursorState.x / 2);
		_cursorState.y = (int16)(_cursorState.y / 2);
	}
	OSystem_SDL::showOverlay();
}

void OSystem_RE2DODU::hideOverlay() {
	// Doubled back only when the overlay really goes (see showOverlay).
	if (isHalfSize() && _overlayShown) {
		_cursorState.x = (int16)(_cursorState.x * 2);
		_cursorState.y = (int16)(_cursorState.y * 2);
	}
	OSystem_SDL::hideOverlay();
}

void OSystem_RE2DODU::clearOverlay() {
	if (!isHalfSize() || _scaler != DownscaleAllByHalf) {
		OSystem_SDL::clearOverlay();
		return;
	}

	GfxLock lock(this);

	if (!_overlayShown || !_screen || !_tmpscreen || !_overlayscreen)
		return;

	convertWholeScreen();

	SDL_LockSurface(_tmpscreen);
	SDL_LockSurface(_overlayscreen);

	// The whole game picture halved, as far as it fits the overlay.
	int w = _videoState.screenWidth;
	int h = _videoState.screenHeight;
	if ((w + 1) / 2 > _overlayscreen->w)
		w = _overlayscreen->w * 2;
	if (h / 2 > _overlayscreen->h)
		h = _overlayscreen->h * 2;
	DownscaleAllByHalf((const byte *)_tmpscreen->pixels + _tmpscreen->pitch + 2, _tmpscreen->pitch,
	                   (byte *)_overlayscreen->pixels, _overlayscreen->pitch, w, h);

	SDL_UnlockSurface(_overlayscreen);
	SDL_UnlockSurface(_tmpscreen);

	_fullRedraw = true;
}
