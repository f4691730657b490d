// The SDL backend's game screen and overlay: copying pixels in, the dirty rectangles (given or found by
// block checksums), the palette, shaking, and the update pass that scales, stretches and shows them.
#include "backend/sdl/sdl.h"

#include <string.h>

#include "backend/scaler/palette-lookup.h"
#include "backend/scaler/stretch.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace {

// Adler-32 (zlib's definition) of one 8x8 block whose rows are pitch bytes apart.
uint32 blockChecksum(const byte *p, int pitch) {
	uint32 s1 = 1, s2 = 0;
	for (int y = 0; y < 8; ++y, p += pitch) {
		for (int x = 0; x < 8; ++x) {
			s1 = (s1 + p[x]) % 65521;
			s2 = (s2 + s1) % 65521;
		}
	}
	return (s2 << 16) | s1;
}

// Cuts x, y, w, h to the area 0..width x 0..height; w or h end at 0 or below when nothing is left.
void clipToArea(int &x, int &y, int &w, int &h, int width, int height) {
	if (x < 0) {
		w += x;
		x = 0;
	}
	if (y < 0) {
		h += y;
		y = 0;
	}
	if (w > width - x)
		w = width - x;
	if (h > height - y)
		h = height - y;
}

// The same for a block of pixels (rows pitch elements apart), moving src to the first pixel left;
// false when nothing is left.
template <typename T>
bool clipBlock(const T *&src, int pitch, int &x, int &y, int &w, int &h, int width, int height) {
	if (x < 0)
		src -= x;
	if (y < 0)
		src -= (ptrdiff_t)y * pitch;
	clipToArea(x, y, w, h, width, height);
	return w > 0 && h > 0;
}

// v / scale (v >= 0, scale >= 1); pixel-for-pixel modes need no division.
inline int divideByScale(int v, int scale) {
	return scale == 1 ? v : v / scale;
}

// Surfaces SDL says need no lock (software ones without RLE or offset) are used unlocked: their lock
// would only be counted. A failing lock is fatal.
void lockSurface(SDL_Surface *surface) {
	if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
}

void unlockSurface(SDL_Surface *surface) {
	if (SDL_MUSTLOCK(surface))
		SDL_UnlockSurface(surface);
}

// A copy of size bytes (at most 32): a size the compiler knows, which it turns into a few moves in line.
template <size_t size> inline void copyChunk(byte *dst, const byte *src) {
	memcpy(dst, src, size);
}

// Copies h rows of n bytes of a block, rows pitch bytes apart in the source and dstPitch in the
// destination. The rows of a small block are too short for a call of memcpy to pay: rows of 4 to 64 bytes
// go as one fixed-size copy each (n = chunk) or two (chunk < n <= 2 chunk, the second overlapping the
// first), where the processor moves words at any address. The form is picked once for the whole block.
template <size_t chunk>
inline void copyRowsInChunks(byte *dst, int dstPitch, const byte *src, int pitch, size_t n, int h) {
	if (n == chunk) {
		for (int row = 0; row < h; ++row, src += pitch, dst += dstPitch)
			copyChunk<chunk>(dst, src);
		return;
	}
	for (int row = 0; row < h; ++row, src += pitch, dst += dstPitch) {
		copyChunk<chunk>(dst, src);
		copyChunk<chunk>(dst + n - chunk, src + n - chunk);
	}
}

void copyBlock(byte *dst, int dstPitch, const byte *src, int pitch, size_t n, int h) {
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__ARM_FEATURE_UNALIGNED)
	if (n >= 4 && n <= 64) {
		if (n >= 32)
			copyRowsInChunks<32>(dst, dstPitch, src, pitch, n, h);
		else if (n >= 16)
			copyRowsInChunks<16>(dst, dstPitch, src, pitch, n, h);
		else if (n >= 8)
			copyRowsInChunks<8>(dst, dstPitch, src, pitch, n, h);
		else
			copyRowsInChunks<4>(dst, dstPitch, src, pitch, n, h);
		return;
	}
#endif
	for (int row = 0; row < h; ++row, src += pitch, dst += dstPitch)
		memcpy(dst, src, n);
}

} // End of anonymous namespace

void OSystem_SDL::copyRectToScreen(const byte *src, int pitch, int x, int y, int w, int h) {
	if (!_screen) {
		warning("OSystem_SDL::copyRectToScreen: _screen == NULL");
		return;
	}
	if (!src)
		return;

	// Engines are outside code: a block reaching past the screen is cut, never written past it.
	const int screenWidth = _videoState.screenWidth;
	const int screenHeight = _videoState.screenHeight;
	if (!clipBlock(src, pitch, x, y, w, h, screenWidth, screenHeight))
		return;

	GfxLock lock(this);

	if (((uintptr_t)src & 3) == 0 && pitch == screenWidth && x == 0 && y == 0 && w == screenWidth &&
	    h == screenHeight && (_screenOptions & kScreenOptionAutoDirtyRects)) {
		addDirtyRgnAuto(src);
	} else {
		_checksumsValid = false;
		addDirtyRect(x, y, w, h, false);
	}

	lockSurface(_screen);

	const int dstPitch = _screen->pitch;
	byte *dst = (byte *)_screen->pixels + y * dstPitch + x;
	if (pitch == screenWidth && w == screenWidth && dstPitch == screenWidth) {
		memcpy(dst, src, (size_t)w * h);
	} else {
		copyBlock(dst, dstPitch, src, pitch, (size_t)w, h);
	}

	unlockSurface(_screen);
}

Graphics::Surface *OSystem_SDL::lockScreen() {
	lockMutex(_gfxMutex);
	if (!_screen) {
		_lockedScreen = Graphics::Surface();
		return nullptr;
	}
	if (SDL_LockSurface(_screen) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());

	_lockedScreen.pixels = _screen->pixels;
	_lockedScreen.width = (uint16)_screen->w;
	_lockedScreen.height = (uint16)_screen->h;
	_lockedScreen.pitch = (uint16)_screen->pitch;
	_lockedScreen.bytesPerPixel = 1;
	return &_lockedScreen;
}

void OSystem_SDL::unlockScreen() {
	if (_screen)
		SDL_UnlockSurface(_screen);
	_fullRedraw = true;
	unlockMutex(_gfxMutex);
}

void OSystem_SDL::updateScreen() {
	GfxLock lock(this);
	internUpdateScreen();
}

void OSystem_SDL::setShakePos(int shakeOffset) {
	_requestedShakeOffset = shakeOffset < 0 ? 0 : shakeOffset;
}

void OSystem_SDL::addDirtyRect(int x, int y, int w, int h, bool realCoordinates) {
	if (_fullRedraw)
		return;

	if (_dirtyRectCount == kNumDirtyRects) {
		_fullRedraw = true;
		return;
	}

	int width, height;
	if (_overlayShown || realCoordinates) {
		width = _videoState.overlayWidth;
		height = _videoState.overlayHeight;
	} else {
		width = _videoState.screenWidth;
		height = _videoState.screenHeight;
	}

	// The columns and the first row that change, as far as they lie on the screen.
	const int changedFirst = MAX(x, 0);
	const int changedEnd = MIN(x + w, width);
	const int changedTop = MAX(y, 0);

	// The scalers read the neighbours of every pixel.
	if (!realCoordinates) {
		x--;
		y--;
		w += 2;
		h += 2;
	}

	clipToArea(x, y, w, h, width, height);

	if (_videoState.aspectRatioCorrection && !_overlayShown && !realCoordinates) {
		makeRectStretchable(x, y, w, h);
		if (w > width - x)
			w = width - x;
	}

	if (w == width && h == height) {
		_fullRedraw = true;
		return;
	}

	if (w > 0 && h > 0) {
		// Made whole before it is stored: the copy for the changed columns then reads registers, not the
		// four halves just written.
		SDL_Rect r;
		r.x = (Sint16)x;
		r.y = (Sint16)y;
		r.w = (Uint16)w;
		r.h = (Uint16)h;
		_dirtyRects[_dirtyRectCount] = r;
		if (_changedAreaCount == _dirtyRectCount) {
			ChangedArea &c = _changedAreas[_changedAreaCount++];
			c.recorded = r;
			c.first = MAX(changedFirst & ~1, x);
			c.end = MIN((changedEnd + 1) & ~1, x + w);
			c.top = MAX(changedTop, y);
		}
		++_dirtyRectCount;
	}
}

void OSystem_SDL::makeChecksums(const byte *buf) {
	if (!_blockChecksums)
		return;
	const int width = _videoState.screenWidth;
	const int blocksX = width / 8;
	const int blocksY = _videoState.screenHeight / 8;
	uint32 *sums = _blockChecksums;
	for (int by = 0; by < blocksY; ++by)
		for (int bx = 0; bx < blocksX; ++bx)
			*sums++ = blockChecksum(buf + (size_t)by * 8 * width + bx * 8, width);
}

void OSystem_SDL::addDirtyRgnAuto(const byte *buf) {
	if (!_blockChecksums)
		return;

	makeChecksums(buf);

	if (!_checksumsValid) {
		_fullRedraw = true;
		_checksumsValid = true;
	}

	uint32 *newSums = _blockChecksums;
	uint32 *oldSums = _blockChecksums + _blockCount;
	const int blocksX = _videoState.screenWidth / 8;
	const int blocksY = _videoState.screenHeight / 8;

	if (!_fullRedraw) {
		for (int by = 0; by < blocksY && !_fullRedraw; ++by) {
			uint32 *n = newSums + by * blocksX;
			uint32 *o = oldSums + by * blocksX;
			for (int bx = 0; bx < blocksX; ++bx) {
				if (n[bx] == o[bx])
					continue;
				const int start = bx;
				while (bx < blocksX && n[bx] != o[bx]) {
					o[bx] = n[bx];
					++bx;
				}
				addDirtyRect(start * 8, by * 8, (bx - start) * 8, 8, false);
				if (_fullRedraw)
					break;
				--bx; // the loop's step goes on right after the run
			}
		}
	}

	if (_fullRedraw)
		memcpy(oldSums, newSums, (size_t)_blockCount * sizeof(uint32));
}

void OSystem_SDL::setPalette(const byte *colors, uint start, uint num) {
	if (!_screen)
		warning("OSystem_SDL::setPalette: _screen == NULL");

	// Engines are outside code: entries past the 256 of the table are ignored.
	if (!colors || !_screenPalette || start >= 256)
		return;
	if (num > 256 - start)
		num = 256 - start;
	if (num == 0)
		return;

	for (uint i = 0; i < num; ++i) {
		SDL_Color &c = _screenPalette[start + i];
		c.r = colors[4 * i];
		c.g = colors[4 * i + 1];
		c.b = colors[4 * i + 2];
	}

	if (_paletteChangeFirst == _paletteChangeEnd) {
		_paletteChangeFirst = start;
		_paletteChangeEnd = start + num;
	} else {
		if (start < _paletteChangeFirst)
			_paletteChangeFirst = start;
		if (start + num > _paletteChangeEnd)
			_paletteChangeEnd = start + num;
	}

	if (_useScreenPaletteForCursor)
		blitCursor();
}

void OSystem_SDL::grabPalette(byte *colors, uint start, uint num) {
	if (!colors || !_screenPalette || start >= 256)
		return;
	if (num > 256 - start)
		num = 256 - start;
	for (uint i = 0; i < num; ++i) {
		const SDL_Color &c = _screenPalette[start + i];
		colors[4 * i] = c.r;
		colors[4 * i + 1] = c.g;
		colors[4 * i + 2] = c.b;
		colors[4 * i + 3] = 0xFF;
	}
}

inline void OSystem_SDL::applyPendingChanges(bool stretch) {
	// A changed shake offset blackens the band above the picture and redraws it all.
	if (_requestedShakeOffset != _shownShakeOffset) {
		int bandHeight = (uint16)(_requestedShakeOffset * _videoState.scaleFactor);
		if (stretch)
			bandHeight = stretchedRow(bandHeight - 1) + 1;
		SDL_Rect band;
		band.x = 0;
		band.y = 0;
		band.w = (Uint16)(_videoState.screenWidth * _videoState.scaleFactor);
		band.h = (Uint16)bandHeight;
		SDL_FillRect(_videoSurface, &band, 0);
		_shownShakeOffset = _requestedShakeOffset;
		_fullRedraw = true;
	}

	if (_paletteChangeEnd > _paletteChangeFirst) {
		setScreenColors(_paletteChangeFirst, _paletteChangeEnd);
		_paletteChangeFirst = 0;
		_paletteChangeEnd = 0;
		_fullRedraw = true;
	}

	if (_osdOpacity != 0)
		updateOSDFade();
}

inline OSystem_SDL::UpdateSource OSystem_SDL::updateSource() const {
	UpdateSource source;
	if (!_overlayShown) {
		source.orig = _screen;
		source.bordered = _tmpscreen;
		source.width = _videoState.screenWidth;
		source.height = _videoState.screenHeight;
		source.scaler = _scaler;
		source.scale = _videoState.scaleFactor;
	} else {
		source.orig = _overlayscreen;
		source.bordered = _tmpscreen2;
		source.width = _videoState.overlayWidth;
		source.height = _videoState.overlayHeight;
		source.scaler = Normal1x;
		source.scale = 1;
	}
	if (!source.scaler)
		source.scaler = Normal1x;
	return source;
}

inline void OSystem_SDL::collectDirtyRects(int width, int height) {
	if (_cursorDirty)
		undrawMouse();

	if (_fullRedraw) {
		_changedAreaCount = 0;
		_dirtyRectCount = 1;
		_dirtyRects[0].x = 0;
		_dirtyRects[0].y = 0;
		_dirtyRects[0].w = (Uint16)width;
		_dirtyRects[0].h = (Uint16)height;
	}
}

void OSystem_SDL::setScreenColors(uint first, uint end) {
	SDL_SetColors(_screen, _screenPalette + first, (int)first, (int)(end - first));
	updatePaletteMap(first, end);
}

void OSystem_SDL::updatePaletteMap(uint first, uint end) {
	if (!_screen || !_tmpscreen || !_screen->format->palette)
		return;
	const SDL_Palette *palette = _screen->format->palette;
	if (end > (uint)palette->ncolors)
		end = (uint)palette->ncolors;
	for (uint i = first; i < end && i < 256; ++i) {
		const SDL_Color &c = palette->colors[i];
		_paletteTable.pixels[i] = (uint16)SDL_MapRGB(_tmpscreen->format, c.r, c.g, c.b);
	}
}

void OSystem_SDL::convertScreenRect(int x, int y, int w, int h) {
	clipToArea(x, y, w, h, _screen->w, _screen->h);
	if (w <= 0 || h <= 0)
		return;
	lockSurface(_screen);
	lockSurface(_tmpscreen);
	convertIndexedPixels((const uint8 *)_screen->pixels + y * _screen->pitch + x, _screen->pitch,
	                     (uint8 *)_tmpscreen->pixels + (y + 1) * _tmpscreen->pitch + (x + 1) * 2,
	                     _tmpscreen->pitch, w, h, _paletteTable);
	unlockSurface(_tmpscreen);
	unlockSurface(_screen);
}

void OSystem_SDL::convertDirtyRects(SDL_Surface *orig, SDL_Surface *bordered) {
	const SDL_Rect *const lastRect = _dirtyRects + _dirtyRectCount;
	if (orig == _screen && bordered == _tmpscreen) {
		for (const SDL_Rect *r = _dirtyRects; r != lastRect; ++r)
			convertScreenRect(r->x, r->y, r->w, r->h);
		return;
	}
	for (const SDL_Rect *r = _dirtyRects; r != lastRect; ++r) {
		SDL_Rect src = *r;
		SDL_Rect dst;
		dst.x = (Sint16)(r->x + 1);
		dst.y = (Sint16)(r->y + 1);
		dst.w = r->w;
		dst.h = r->h;
		if (SDL_BlitSurface(orig, &src, bordered, &dst) != 0)
			error("SDL_BlitSurface failed: %s", SDL_GetError());
	}
}

inline void OSystem_SDL::drawCursorAndMessage() {
	drawMouse();

	if (_osdOpacity != 0)
		SDL_BlitSurface(_osdSurface, nullptr, _videoSurface, nullptr);
}

inline void OSystem_SDL::handOverDirtyRects() {
	// SDL is handed only rectangles that lie on the display.
	for (int i = 0; i < _dirtyRectCount; ++i) {
		SDL_Rect &r = _dirtyRects[i];
		int x = r.x, y = r.y, w = r.w, h = r.h;
		clipToArea(x, y, w, h, _videoSurface->w, _videoSurface->h);
		if (w < 0)
			w = 0;
		if (h < 0)
			h = 0;
		r.x = (Sint16)x;
		r.y = (Sint16)y;
		r.w = (Uint16)w;
		r.h = (Uint16)h;
	}
	SDL_UpdateRects(_videoSurface, _dirtyRectCount, _dirtyRects);
}

inline int OSystem_SDL::UpdatePass::visibleRows(const SDL_Rect &r, int shownRow, int &w) const {
	w = r.w;
	if (shownRow >= height)
		return 0;
	// Never past the picture or the display, whatever the recorded sizes.
	const int rows = MIN(MIN((int)r.h, height - shownRow), displayRows - shownRow);
	w = MIN(w, displayCols - r.x);
	return w > 0 && rows > 0 ? rows : 0;
}

void OSystem_SDL::scaleDirtyRect(SDL_Rect &r, const UpdatePass &pass) {
	const int scale = pass.scale;
	const int srcCol = r.x, srcRow = r.y;
	const int shownRow = srcRow + _shownShakeOffset;
	int w;
	const int dstH = pass.visibleRows(r, shownRow, w);
	int dstY = shownRow;
	if (shownRow < pass.height) {
		dstY *= scale;
		if (pass.stretch)
			dstY = stretchedRow(dstY);
	}
	const int rx1 = srcCol * scale;

	r.x = (Sint16)rx1;
	r.y = (Sint16)dstY;
	r.w = (Uint16)(w > 0 ? w * scale : 0);
	r.h = (Uint16)(dstH * scale);
	if (dstH == 0)
		return;

	pass.scaler(pass.srcBase + (srcCol + 1) * 2 + (srcRow + 1) * pass.srcPitch, pass.srcPitch,
	            pass.dstBase + rx1 * 2 + dstY * pass.dstPitch, pass.dstPitch, w, dstH);
	if (pass.stretch)
		r.h = (Uint16)stretch200To240(pass.dstBase, pass.dstPitch, r.w, r.h, r.x, r.y, shownRow * scale);
}

void OSystem_SDL::convertDirtyRect(int i, const UpdatePass &pass) {
	SDL_Rect &r = _dirtyRects[i];
	const int srcCol = r.x, srcRow = r.y;
	// The columns and the first row that changed, where addDirtyRect recorded them for this rectangle.
	int changedFirst = srcCol, changedEnd = srcCol + r.w, changedTop = srcRow;
	if (i < _changedAreaCount && memcmp(&_changedAreas[i].recorded, &r, sizeof(SDL_Rect)) == 0) {
		const ChangedArea &c = _changedAreas[i];
		changedFirst = MAX(changedFirst, c.first);
		changedEnd = MIN(changedEnd, c.end);
		changedTop = MAX(changedTop, c.top);
	}

	const int shownRow = srcRow + _shownShakeOffset;
	int w;
	const int rows = pass.visibleRows(r, shownRow, w);
	const int dstY = pass.stretch && shownRow < pass.height ? stretchedRow(shownRow) : shownRow;
	r.y = (Sint16)dstY;
	r.w = (Uint16)(w > 0 ? w : 0);
	r.h = (Uint16)rows;
	if (rows == 0)
		return;

	// A rectangle made stretchable (and not shaken off it) is converted and stretched in one pass.
	const int groupLine = shownRow % 5;
	const bool fused = pass.stretch && (groupLine == 0 || groupLine == 4) && w % 2 == 0;
	// Where every output pixel follows from the game pixels of its own column (no scaler reads the
	// neighbours, and the stretch, unshaken, blends within whole groups of lines), only the columns that
	// changed are drawn; SDL is still handed the rectangle as recorded.
	int first = srcCol, end = srcCol + w;
	if (!pass.stretch || (fused && _shownShakeOffset == 0)) {
		const int narrowFirst = MAX(changedFirst, srcCol), narrowEnd = MIN(changedEnd, srcCol + w);
		if (narrowFirst < narrowEnd && (!fused || ((narrowFirst | narrowEnd) & 1) == 0)) {
			first = narrowFirst;
			end = narrowEnd;
		}
	}
	const uint8 *const indices = pass.indices + srcRow * pass.indexPitch + first;
	if (fused) {
		// A top row that is the last of its group and did not change gives only its own unchanged output
		// line (the one below starts a group): drawn from the next row on, handed over whole.
		if (_shownShakeOffset == 0 && groupLine == 4 && changedTop > srcRow) {
			r.h = (Uint16)(1 + convertStretched200To240(indices + pass.indexPitch, pass.indexPitch,
			                                            _paletteTable, pass.dstBase, pass.dstPitch,
			                                            end - first, rows - 1, first, shownRow + 1));
			return;
		}
		r.h = (Uint16)convertStretched200To240(indices, pass.indexPitch, _paletteTable, pass.dstBase,
		                                       pass.dstPitch, end - first, rows, first, shownRow);
		return;
	}
	convertIndexedPixels(indices, pass.indexPitch, pass.dstBase + first * 2 + dstY * pass.dstPitch,
	                     pass.dstPitch, end - first, rows, _paletteTable);
	if (pass.stretch)
		r.h = (Uint16)stretch200To240(pass.dstBase, pass.dstPitch, r.w, r.h, r.x, r.y, shownRow);
}

void OSystem_SDL::internUpdateScreen() {
	if (!_videoSurface || !_screen || !_tmpscreen || !_overlayscreen || !_tmpscreen2)
		return;

	const bool stretch = _videoState.aspectRatioCorrection && !_overlayShown;
	applyPendingChanges(stretch);

	const UpdateSource source = updateSource();
	collectDirtyRects(source.width, source.height);

	if (_dirtyRectCount > 0 || _cursorDirty) {
		// Shown pixel for pixel, the game screen goes onto the display without the scaler input (which
		// every change of scaler refills with a full redraw).
		const bool direct = source.orig == _screen && source.scaler == Normal1x && source.scale == 1;
		if (!direct)
			convertDirtyRects(source.orig, source.bordered);

		// The direct path reads the game screen, the others the scaler input.
		SDL_Surface *const srcSurf = direct ? _screen : source.bordered;
		lockSurface(srcSurf);
		lockSurface(_videoSurface);

		UpdatePass pass;
		pass.srcBase = direct ? nullptr : (const byte *)srcSurf->pixels;
		pass.srcPitch = source.bordered->pitch;
		pass.dstBase = (byte *)_videoSurface->pixels;
		pass.dstPitch = _videoSurface->pitch;
		pass.height = source.height;
		pass.scale = source.scale;
		pass.scaler = source.scaler;
		pass.stretch = stretch;
		pass.displayWidth = _videoSurface->w;
		pass.displayCols = divideByScale(_videoSurface->w, source.scale);
		// The source rows whose scaled lines fit the display, before the stretch adds its lines.
		pass.displayRows = divideByScale(
		    stretch ? unstretchedRow(_videoSurface->h - 1) + 1 : _videoSurface->h, source.scale);
		pass.indices = direct ? (const uint8 *)_screen->pixels : nullptr;
		pass.indexPitch = _screen->pitch;

		for (int i = 0; i < _dirtyRectCount; ++i) {
			if (direct)
				convertDirtyRect(i, pass);
			else
				scaleDirtyRect(_dirtyRects[i], pass);
		}

		unlockSurface(_videoSurface);
		unlockSurface(srcSurf);

		// The whole picture as far as the display shows it (a halved one covers half its height).
		if (_fullRedraw) {
			_dirtyRects[0].y = 0;
			_dirtyRects[0].h = (Uint16)MIN(effectiveScreenHeight(), _videoSurface->h);
		}

		drawCursorAndMessage();
		handOverDirtyRects();
	}

	_dirtyRectCount = 0;
	_changedAreaCount = 0;
	_fullRedraw = false;
	_cursorDirty = false;
}

void OSystem_SDL::showOverlay() {
	if (_overlayShown)
		return;
	_overlayShown = true;

	int x = _cursorState.x * _videoState.scaleFactor;
	int y = _cursorState.y;
	if (_videoState.aspectRatioCorrection)
		y = stretchedRow(y);
	y *= _videoState.scaleFactor;
	warpMouse(x, y);

	clearOverlay();
}

void OSystem_SDL::hideOverlay() {
	if (!_overlayShown)
		return;
	_overlayShown = false;

	const int scale = _videoState.scaleFactor > 0 ? _videoState.scaleFactor : 1;
	int x = _cursorState.x / scale;
	int y = _cursorState.y / scale;
	if (_videoState.aspectRatioCorrection)
		y = unstretchedRow(y);
	warpMouse(x, y);

	clearOverlay();
	_fullRedraw = true;
}

void OSystem_SDL::clearOverlay() {
	GfxLock lock(this);

	if (!_overlayShown || !_screen || !_tmpscreen || !_overlayscreen)
		return;

	convertWholeScreen();

	SDL_LockSurface(_tmpscreen);
	SDL_LockSurface(_overlayscreen);
	scalePictureToOverlay();
	SDL_UnlockSurface(_overlayscreen);
	SDL_UnlockSurface(_tmpscreen);

	_fullRedraw = true;
}

void OSystem_SDL::scalePictureToOverlay() {
	// The scaled picture must fit the overlay (a derived backend may size it otherwise).
	const int scale = _videoState.scaleFactor;
	int w = _videoState.screenWidth;
	int h = _videoState.screenHeight;
	if (w * scale > _overlayscreen->w)
		w = _overlayscreen->w / scale;
	if (h * scale > _overlayscreen->h)
		h = _overlayscreen->h / scale;
	ScalerProc *scalerProc = _scaler ? _scaler : Normal1x;
	scalerProc((byte *)_tmpscreen->pixels + _tmpscreen->pitch + 2, _tmpscreen->pitch,
	           (byte *)_overlayscreen->pixels, _overlayscreen->pitch, w, h);
	if (_videoState.aspectRatioCorrection && stretchedRow(h * scale - 1) < _overlayscreen->h)
		stretch200To240((uint8 *)_overlayscreen->pixels, _overlayscreen->pitch, _videoState.overlayWidth,
		                h * scale, 0, 0, 0);
}

void OSystem_SDL::convertWholeScreen() {
	convertScreenRect(0, 0, _videoState.screenWidth, _videoState.screenHeight);
}

void OSystem_SDL::grabOverlay(uint16 *buf, int pitch) {
	if (!_overlayscreen || !buf)
		return;

	if (SDL_LockSurface(_overlayscreen) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());

	const byte *src = (const byte *)_overlayscreen->pixels;
	for (int h = _videoState.overlayHeight; h > 0; --h) {
		memcpy(buf, src, (size_t)_videoState.overlayWidth * 2);
		src += _overlayscreen->pitch;
		buf += pitch;
	}

	SDL_UnlockSurface(_overlayscreen);
}

void OSystem_SDL::copyRectToOverlay(const uint16 *buf, int pitch, int x, int y, int w, int h) {
	if (!_overlayscreen || !buf)
		return;

	if (!clipBlock(buf, pitch, x, y, w, h, _videoState.overlayWidth, _videoState.overlayHeight))
		return;

	_checksumsValid = false;
	addDirtyRect(x, y, w, h, false);

	if (SDL_LockSurface(_overlayscreen) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());

	byte *dst = (byte *)_overlayscreen->pixels + y * _overlayscreen->pitch + x * 2;
	for (; h > 0; --h) {
		memcpy(dst, buf, (size_t)w * 2);
		dst += _overlayscreen->pitch;
		buf += pitch;
	}

	SDL_UnlockSurface(_overlayscreen);
}
