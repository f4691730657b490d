// The GP2X Wiz backend's display: its 320x240 screen shows the game screen pixel for pixel (stretched
// from 200 to 240 lines with aspect-ratio correction), or halved in both directions for game screens
// larger than the display. The mode follows the game-screen size; the cursor, pointer warping and the
// overlay switch convert between game and display pixels in the half-size mode.
#include "backend/re2dodu/re2dodu.h"

#include <stdio.h>

#include "backend/scaler/downscaler.h"

namespace {

// The handheld's display.
const int kDisplayWidth = 320;
const int kDisplayHeight = 240;

// The handheld's modes, both of scale 1; only the first is offered for selection (the half-size one is
// picked by the backend itself).
const OSystem_SDL::GraphicsMode kHandheldModes[] = {
    {OSystem_RE2DODU::kGfxNormal, "1x", "Fullscreen", 1, Normal1x, OSystem_SDL::kFamilyUnchanged},
    {OSystem_RE2DODU::kGfxHalf, "half", "Half size", 1, DownscaleAllByHalf, OSystem_SDL::kFamilyUnchanged},
};

const OSystem::GraphicsModeInfo kSupportedModes[] = {
    {kHandheldModes[0].name, kHandheldModes[0].description, kHandheldModes[0].id}, {nullptr, nullptr, 0}};

const OSystem_SDL::GraphicsMode *findHandheldMode(int id) {
	for (const OSystem_SDL::GraphicsMode &mode : kHandheldModes)
		if (mode.id == id)
			return &mode;
	return nullptr;
}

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
	// A game screen larger than the display is only ever shown halved: drawn pixel for pixel it
	// would not fit the display surface.
	if (mode == kGfxNormal && needsHalving(_videoState.screenWidth, _videoState.screenHeight))
		mode = kGfxHalf;

	return OSystem_SDL::setGraphicsMode(mode);
}

const OSystem_SDL::GraphicsMode *OSystem_RE2DODU::modeRow(int id) const {
	return findHandheldMode(id);
}

void OSystem_RE2DODU::startInPlainMode() {
	const GraphicsMode *row = findHandheldMode(kGfxNormal);
	_videoState.graphicsMode = row->id;
	_videoState.scaleFactor = row->scale;
	_scaler = row->scaler;
}

bool OSystem_RE2DODU::loadGFXMode() {
	if (needsHalving(_videoState.screenWidth, _videoState.screenHeight)) {
		_videoState.aspectRatioCorrection = false;
		setGraphicsMode(kGfxHalf);
		// Also when the transaction's saved state made setGraphicsMode return early.
		_videoState.graphicsMode = kGfxHalf;
		_videoState.scaleFactor = findHandheldMode(kGfxHalf)->scale;
		printf("GFX_HALF\n");
	} else {
		setGraphicsMode(kGfxNormal);
		_videoState.graphicsMode = kGfxNormal;
		_videoState.scaleFactor = findHandheldMode(kGfxNormal)->scale;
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

void OSystem_RE2DODU::scaleDirtyRect(SDL_Rect &r, const UpdatePass &pass) {
	if (!isHalfSize() || pass.scaler != DownscaleAllByHalf) {
		OSystem_SDL::scaleDirtyRect(r, pass);
		return;
	}

	const int height = pass.height;
	int dstY = r.y + _shownShakeOffset;
	int dstH = 0;
	const bool visible = dstY < height;
	if (visible) {
		dstH = r.h;
		if (dstH > height - dstY)
			dstH = height - dstY;
	}
	// The 2x2 blocks start on even columns and rows.
	int dstCol = r.x;
	int w = r.w;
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
		if (dstCol / 2 + (w + 1) / 2 > pass.displayWidth)
			w = (pass.displayWidth - dstCol / 2) * 2;
		if (dstY / 2 + dstH / 2 > _videoSurface->h)
			dstH = (_videoSurface->h - dstY / 2) * 2;
		if (w > 0 && dstH > 0)
			pass.scaler(pass.srcBase + (dstCol + 1) * 2 + (dstY + 1) * pass.srcPitch, pass.srcPitch,
			            pass.dstBase + (dstCol / 2) * 2 + (dstY / 2) * pass.dstPitch, pass.dstPitch, w, dstH);
	} else {
		dstH = 0;
	}
	r.x = (Sint16)(dstCol / 2);
	r.y = (Sint16)(dstY / 2);
	r.w = (Uint16)(r.w / 2);
	r.h = (Uint16)(dstH > 0 ? dstH / 2 : 0);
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

void OSystem_RE2DODU::scalePictureToOverlay() {
	if (!isHalfSize() || _scaler != DownscaleAllByHalf) {
		OSystem_SDL::scalePictureToOverlay();
		return;
	}
	// The whole game picture halved, as far as it fits the overlay.
	int w = _videoState.screenWidth;
	int h = _videoState.screenHeight;
	if ((w + 1) / 2 > _overlayscreen->w)
		w = _overlayscreen->w * 2;
	if (h / 2 > _overlayscreen->h)
		h = _overlayscreen->h * 2;
	DownscaleAllByHalf((const byte *)_tmpscreen->pixels + _tmpscreen->pitch + 2, _tmpscreen->pitch,
	                   (byte *)_overlayscreen->pixels, _overlayscreen->pitch, w, h);
}
