// The SDL backend's own mouse cursor: the bitmap coloured through a palette, scaled to the display and
// stretched for aspect-ratio correction once per change, drawn at every update pass and erased by
// redrawing what lies under it; pointer warping and the input grab.
#include "backend/sdl/sdl.h"

#include <stdlib.h>
#include <string.h>

#include "backend/scaler/stretch.h"
#include "core/textconsole.h"

namespace {

// The pixel value that is transparent in the cursor surfaces.
const Uint32 kMouseColorKey = 1;
const Uint32 kCursorSurfaceFlags = SDL_RLEACCEL | SDL_SRCCOLORKEY | SDL_SRCALPHA;

// Cursors larger than this are refused (the sizes are kept as 16-bit values, scaled up to 3 times).
const uint kMaxCursorSize = 1024;

// The scaler that enlarges a cursor made for scale c (rows 1 to 3) on a screen of scale s (columns).
ScalerProc *const cursorScalerTable[3][3] = {
    {Normal1x, AdvMame2x, AdvMame3x},
    {Normal1x, Normal1x, Normal1o5x},
    {Normal1x, Normal1x, Normal1x},
};

// Stretches rows of 16-bit pixels in place by repeating them, bottom up; returns the new height.
int stretchCursorForAspect(byte *buf, uint32 pitch, int width, int height, int srcX, int srcY, int origSrcY) {
	const int maxDstY = stretchedRow(origSrcY + height - 1);
	byte *startSrcPtr = buf + srcX * 2 + (srcY - origSrcY) * pitch;
	byte *dstPtr = buf + srcX * 2 + maxDstY * pitch;
	for (int y = maxDstY; y >= srcY; y--) {
		const byte *srcPtr = startSrcPtr + unstretchedRow(y) * pitch;
		if (srcPtr == dstPtr)
			break;
		memcpy(dstPtr, srcPtr, (size_t)width * 2);
		dstPtr -= pitch;
	}
	return 1 + maxDstY - srcY;
}

// A 16-bit surface for a cursor, in the given masks, with the transparent colour key; fatal when SDL
// cannot make it (what names the surface in the message).
SDL_Surface *createCursorSurface(int w, int h, Uint32 rMask, Uint32 gMask, Uint32 bMask, Uint32 aMask,
                                 const char *what) {
	SDL_Surface *surface =
	    SDL_CreateRGBSurface(SDL_SWSURFACE | kCursorSurfaceFlags, w, h, 16, rMask, gMask, bMask, aMask);
	if (!surface)
		error("allocating %s failed", what);
	SDL_SetColorKey(surface, kCursorSurfaceFlags, kMouseColorKey);
	return surface;
}

// Makes the locked surface transparent, then paints the bitmap's pixels other than keyColour through
// the palette inside its one-pixel border.
void paintCursorBitmap(SDL_Surface *surface, const byte *bitmap, int w, int h, uint8 keyColour,
                       const SDL_Color *palette) {
	const int pitch = surface->pitch;
	byte *pixels = (byte *)surface->pixels;
	for (int y = 0; y < surface->h; ++y) {
		uint16 *row = (uint16 *)(pixels + y * pitch);
		for (int x = 0; x < surface->w; ++x)
			row[x] = (uint16)kMouseColorKey;
	}
	const byte *src = bitmap;
	for (int y = 0; y < h; ++y) {
		uint16 *row = (uint16 *)(pixels + (y + 1) * pitch) + 1;
		for (int x = 0; x < w; ++x) {
			const byte colour = *src++;
			if (colour != keyColour) {
				const SDL_Color &c = palette[colour];
				row[x] = (uint16)SDL_MapRGB(surface->format, c.r, c.g, c.b);
			}
		}
	}
}

// A cursor's size and hot spot.
struct CursorExtent {
	int width, height;
	int hotspotX, hotspotY;
};

// The extent times num / den.
CursorExtent scaledExtent(const CursorExtent &e, int num, int den) {
	const CursorExtent scaled = {e.width * num / den, e.height * num / den, e.hotspotX * num / den,
	                             e.hotspotY * num / den};
	return scaled;
}

} // End of anonymous namespace

void OSystem_SDL::setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                                 int cursorTargetScale, const Graphics::PixelFormat *) {
	if (w == 0 || h == 0)
		return;
	if (!buf)
		return;
	if (w > kMaxCursorSize || h > kMaxCursorSize) {
		warning("OSystem_SDL::setMouseCursor: a cursor of %u x %u is too large", w, h);
		return;
	}

	_cursorState.hotspotX = (int16)hotspotX;
	_cursorState.hotspotY = (int16)hotspotY;
	_cursorKeyColour = (uint8)(keycolor & 0xFF);
	_cursorScale = cursorTargetScale;

	if ((int)w != _cursorState.width || (int)h != _cursorState.height || !_mouseOrigSurface) {
		_cursorState.width = (int16)w;
		_cursorState.height = (int16)h;

		if (_mouseOrigSurface)
			SDL_FreeSurface(_mouseOrigSurface);

		// The display's masks; before a mode exists, SDL's 16-bit default layout (565).
		Uint32 rMask = 0xF800, gMask = 0x07E0, bMask = 0x001F, aMask = 0;
		if (_videoSurface) {
			rMask = _videoSurface->format->Rmask;
			gMask = _videoSurface->format->Gmask;
			bMask = _videoSurface->format->Bmask;
			aMask = _videoSurface->format->Amask;
		}
		_mouseOrigSurface =
		    createCursorSurface((int)w + 2, (int)h + 2, rMask, gMask, bMask, aMask, "_mouseOrigSurface");
	}

	free(_cursorPixels);
	_cursorPixels = (byte *)malloc((size_t)w * h);
	if (!_cursorPixels)
		error("allocating the cursor bitmap failed");
	memcpy(_cursorPixels, buf, (size_t)w * h);

	blitCursor();
}

void OSystem_SDL::setCursorPalette(const byte *colors, uint start, uint num) {
	if (!colors || !_cursorPalette || start >= 256)
		return;
	if (num > 256 - start)
		num = 256 - start;
	for (uint i = 0; i < num; ++i) {
		SDL_Color &c = _cursorPalette[start + i];
		c.r = colors[4 * i];
		c.g = colors[4 * i + 1];
		c.b = colors[4 * i + 2];
	}
	_useScreenPaletteForCursor = false;
	blitCursor();
}

void OSystem_SDL::disableCursorPalette(bool disable) {
	_useScreenPaletteForCursor = disable;
	blitCursor();
}

void OSystem_SDL::blitCursor() {
	if (!_mouseOrigSurface || !_cursorPixels)
		return;

	_cursorDirty = true;

	const int w = _cursorState.width;
	const int h = _cursorState.height;
	const SDL_Color *palette = _useScreenPaletteForCursor ? _screenPalette : _cursorPalette;
	if (!palette)
		return;

	SDL_LockSurface(_mouseOrigSurface);
	paintCursorBitmap(_mouseOrigSurface, _cursorPixels, w, h, _cursorKeyColour, palette);

	// Cursor scale and screen scale, each 1 to 3 (the table's range). The bitmap is drawn at the larger
	// of the two; the game sees it at its own scale.
	const int s = CLIP(_videoState.scaleFactor, 1, 3);
	const int c = CLIP(_cursorScale, 1, 3);
	const CursorExtent bitmap = {w, h, _cursorState.hotspotX, _cursorState.hotspotY};
	CursorExtent drawn = c >= s ? bitmap : scaledExtent(bitmap, s, c);
	const CursorExtent game = c >= s ? scaledExtent(bitmap, c, s) : bitmap;
	_cursorState.gameWidth = (int16)game.width;
	_cursorState.gameHeight = (int16)game.height;
	_cursorState.gameHotspotX = (int16)game.hotspotX;
	_cursorState.gameHotspotY = (int16)game.hotspotY;

	const int unstretchedHeight = drawn.height;
	const bool stretch = _videoState.aspectRatioCorrection && c == 1;
	if (stretch) {
		drawn.height = stretchedRow(drawn.height - 1) + 1;
		drawn.hotspotY = stretchedRow(drawn.hotspotY);
	}
	_cursorState.drawHotspotX = (int16)drawn.hotspotX;
	_cursorState.drawHotspotY = (int16)drawn.hotspotY;

	if (drawn.width != _cursorState.drawWidth || drawn.height != _cursorState.drawHeight || !_mouseSurface) {
		_cursorState.drawWidth = (int16)drawn.width;
		_cursorState.drawHeight = (int16)drawn.height;

		if (_mouseSurface)
			SDL_FreeSurface(_mouseSurface);
		const SDL_PixelFormat *fmt = _mouseOrigSurface->format;
		_mouseSurface = createCursorSurface(drawn.width, drawn.height, fmt->Rmask, fmt->Gmask, fmt->Bmask,
		                                    fmt->Amask, "_mouseSurface");
	}

	ScalerProc *scalerProc;
	if (c == 1 && (_videoState.graphicsMode == kGfxNormal2x || _videoState.graphicsMode == kGfxNormal3x) &&
	    _scaler)
		scalerProc = _scaler;
	else
		scalerProc = cursorScalerTable[c - 1][s - 1];

	const int origPitch = _mouseOrigSurface->pitch;
	SDL_LockSurface(_mouseSurface);
	scalerProc((byte *)_mouseOrigSurface->pixels + origPitch + 2, origPitch, (byte *)_mouseSurface->pixels,
	           _mouseSurface->pitch, w, h);
	if (stretch)
		stretchCursorForAspect((byte *)_mouseSurface->pixels, _mouseSurface->pitch, drawn.width,
		                       unstretchedHeight, 0, 0, 0);
	SDL_UnlockSurface(_mouseSurface);
	SDL_UnlockSurface(_mouseOrigSurface);
}

void OSystem_SDL::drawMouse() {
	drawCursorAt(_cursorState.x, _cursorState.y);
}

void OSystem_SDL::drawCursorAt(int x, int y) {
	if (!_cursorVisible || !_mouseSurface || !_videoSurface) {
		_cursorLastRect.x = _cursorLastRect.y = 0;
		_cursorLastRect.w = _cursorLastRect.h = 0;
		return;
	}

	int scale, width, height, hotX, hotY;
	if (!_overlayShown) {
		scale = _videoState.scaleFactor;
		width = _cursorState.gameWidth;
		height = _cursorState.gameHeight;
		hotX = _cursorState.gameHotspotX;
		hotY = _cursorState.gameHotspotY;
	} else {
		scale = 1;
		width = _cursorState.drawWidth;
		height = _cursorState.drawHeight;
		hotX = _cursorState.drawHotspotX;
		hotY = _cursorState.drawHotspotY;
	}

	_cursorLastRect.x = (Sint16)(x - hotX);
	_cursorLastRect.y = (Sint16)(y - hotY);
	_cursorLastRect.w = (Uint16)width;
	_cursorLastRect.h = (Uint16)height;

	if (!_overlayShown) {
		y += _shownShakeOffset;
		if (_videoState.aspectRatioCorrection)
			y = stretchedRow(y);
	}

	SDL_Rect dst;
	dst.x = (Sint16)(x * scale - _cursorState.drawHotspotX);
	dst.y = (Sint16)(y * scale - _cursorState.drawHotspotY);
	dst.w = (Uint16)_cursorState.drawWidth;
	dst.h = (Uint16)_cursorState.drawHeight;

	// SDL clips dst to the display.
	if (SDL_BlitSurface(_mouseSurface, nullptr, _videoSurface, &dst) != 0)
		error("SDL_BlitSurface failed: %s", SDL_GetError());

	coverDrawnCursor(dst, scale);
	addDirtyRect(dst.x, dst.y, dst.w, dst.h, true);
}

void OSystem_SDL::coverDrawnCursor(const SDL_Rect &drawn, int scale) {
	if (drawn.w == 0 || drawn.h == 0 || scale < 1)
		return;

	// The pixels of the screen or overlay whose redraw covers the drawn output rectangle.
	const int x0 = drawn.x / scale;
	const int x1 = (drawn.x + drawn.w + scale - 1) / scale;
	int rowTop = drawn.y, rowEnd = drawn.y + drawn.h;
	int shake = 0, margin = 0;
	if (!_overlayShown) {
		shake = _shownShakeOffset;
		if (_videoState.aspectRatioCorrection) {
			margin = 1;
			// The first line redrawn from an unstretched line is the one it starts on; the last is the
			// line before the next one starts (the blended line between them included).
			rowTop = unstretchedRow(rowTop) - (rowTop % 6 == 4 ? 1 : 0);
			rowEnd = unstretchedRow(rowEnd - 1) + 1;
		}
	}
	const int y0 = MAX(rowTop / scale - shake, 0);
	const int y1 = (rowEnd + scale - 1) / scale - shake;
	if (y1 <= y0)
		return;

	// The area the cursor's geometry gives stays unless the drawing reaches past it, as a cursor made
	// for a larger scale does with its hotspot outside the bitmap. Stretched, an ordinary cursor also
	// touches the blended line at either end, which the row above and below that the update pass
	// redraws around every area takes care of; columns have no such margin, as the pass may redraw only
	// the columns that changed.
	const SDL_Rect &r = _cursorLastRect;
	if (r.x <= x0 && r.y - margin <= y0 && r.x + r.w >= x1 && r.y + r.h + margin >= y1)
		return;
	_cursorLastRect.x = (Sint16)x0;
	_cursorLastRect.y = (Sint16)y0;
	_cursorLastRect.w = (Uint16)(x1 - x0);
	_cursorLastRect.h = (Uint16)(y1 - y0);
}

void OSystem_SDL::undrawMouse() {
	const int x = _cursorLastRect.x;
	const int y = _cursorLastRect.y;

	if (!_overlayShown && (x >= _videoState.screenWidth || y >= _videoState.screenHeight))
		return;

	if (_cursorLastRect.w != 0 && _cursorLastRect.h != 0)
		addDirtyRect(x, y, _cursorLastRect.w, _cursorLastRect.h, false);
}

bool OSystem_SDL::showMouse(bool visible) {
	if (_cursorVisible == visible)
		return visible;

	const bool last = _cursorVisible;
	_cursorVisible = visible;
	_cursorDirty = true;
	return last;
}

void OSystem_SDL::setMousePos(int x, int y) {
	if (x != _cursorState.x || y != _cursorState.y) {
		_cursorState.x = (int16)x;
		_cursorState.y = (int16)y;
		_cursorDirty = true;
	}
}

void OSystem_SDL::warpMouse(int x, int y) {
	int y1 = y;
	if (_videoState.aspectRatioCorrection && !_overlayShown)
		y1 = stretchedRow(y);

	if (_cursorState.x != x || _cursorState.y != y) {
		if (!_overlayShown)
			SDL_WarpMouse((Uint16)(x * _videoState.scaleFactor), (Uint16)(y1 * _videoState.scaleFactor));
		else
			SDL_WarpMouse((Uint16)x, (Uint16)y1);

		setMousePos(x, y);
	}
}

void OSystem_SDL::toggleMouseGrab() {
	if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_OFF)
		SDL_WM_GrabInput(SDL_GRAB_ON);
	else
		SDL_WM_GrabInput(SDL_GRAB_OFF);
}
