// Colour tables, scaled plotting and screen hand-over of the MPEG cut-scene shell. The tables are built
// once per overlay format; per pixel there are only table reads, additions and ORs.
#include "graphics/video/mpeg_player.h"

#include <stdlib.h>
#include <string.h>

#include "core/textconsole.h"
#include "core/util.h"

namespace Graphics {

// The scale is set in the body because scaleForOverlay reads the movie size and _sys, and
// allocOverlay then needs the scale. The colour tables stay null, so plotting draws nothing until
// buildLookup has run.
BaseAnimationState::BaseAnimationState(OSystem *sys, int width, int height)
    : _movieWidth(width), _movieHeight(height), _frameWidth(width), _frameHeight(height), _movieScale(0),
      _sys(sys), _frameNum(0), _frameSkipped(0), _overlay(nullptr), _colorTab(nullptr), _rgbToPix(nullptr) {
	_movieScale = scaleForOverlay();
	allocOverlay();
}

BaseAnimationState::~BaseAnimationState() {
	free(_overlay);
	free(_colorTab);
	free(_rgbToPix);
}

bool BaseAnimationState::init(const char *) {
	return false;
}

bool BaseAnimationState::decodeFrame() {
	return false;
}

bool BaseAnimationState::checkPaletteSwitch() {
	return false;
}

// Both quotients are whole divisions: a 320x200 movie on a 640x480 overlay gives min(2, 2) = 2. An
// overlay smaller than the movie in either direction gives 0, which means no picture at all.
int BaseAnimationState::scaleForOverlay() const {
	if (_movieWidth <= 0 || _movieHeight <= 0)
		return 0;
	const int16 ow = _sys->getOverlayWidth(), oh = _sys->getOverlayHeight();
	const int scale = MIN(ow / _movieWidth, oh / _movieHeight);
	return scale < 0 ? 0 : MIN(scale, 3);
}

// The buffer is sized from _movieScale, so it must be remade whenever the scale changes. At scale
// 0 _overlay stays null, which plotScaled and updateScreen both test for.
void BaseAnimationState::allocOverlay() {
	free(_overlay);
	_overlay = nullptr;
	const size_t pixels = (size_t)(_movieScale * _movieWidth) * (size_t)(_movieScale * _movieHeight);
	if (!pixels)
		return;
	_overlay = (uint16 *)calloc(pixels, sizeof(uint16));
	if (!_overlay)
		error("BaseAnimationState: cannot allocate a picture of %u pixels", (uint32)pixels);
}

void BaseAnimationState::handleScreenChanged() {
	const int scale = scaleForOverlay();
	if (scale != _movieScale) {
		// updateScreen writes only the centred rectangle, so the edges of a larger earlier picture
		// would stay visible around a smaller new one unless the whole overlay is cleared.
		const int16 ow = _sys->getOverlayWidth(), oh = _sys->getOverlayHeight();
		if (ow > 0 && oh > 0) {
			uint16 *blank = (uint16 *)calloc((size_t)ow * oh, sizeof(uint16));
			if (!blank)
				error("BaseAnimationState: cannot allocate a blank overlay of %dx%d", ow, oh);
			_sys->copyRectToOverlay(blank, ow, 0, 0, ow, oh);
			free(blank);
		}
		_movieScale = scale;
		allocOverlay();
	}
	// Done even at an unchanged scale, because the pixel format can change on its own.
	buildLookup();
}

void BaseAnimationState::buildLookup() {
	const Graphics::PixelFormat format = _sys->getOverlayFormat();
	if (format == _overlayFormat && _colorTab && _rgbToPix)
		return;
	free(_colorTab);
	free(_rgbToPix);
	_colorTab = (int16 *)malloc(1024 * sizeof(int16));
	_rgbToPix = (uint16 *)malloc(2304 * sizeof(uint16));
	if (!_colorTab || !_rgbToPix)
		error("BaseAnimationState: cannot allocate the colour tables");

	// Contributions of the chroma values (truncated toward zero), offset to the middle of the red (256),
	// green (768 + 256) and blue (1536 + 256) tables.
	for (int i = 0; i < 256; ++i) {
		// Each colour has a 768-entry table, and luma plus contribution must index inside it. Red
		// runs from 256 - 179 + 0 = 77 to 256 + 177 + 255 = 688.
		const int c = i - 128;
		_colorTab[kRedFromCr + i] = (int16)(256 + (int)(c * 1.4013377926421404));
		_colorTab[kGreenFromCr + i] = (int16)(1024 + (int)(c * -0.7136038186157518));
		// No offset here: this term is added to the Cr term, which already carries the 1024 of
		// green.
		_colorTab[kGreenFromCb + i] = (int16)(int)(c * -0.34441087613293053);
		_colorTab[kBlueFromCb + i] = (int16)(1792 + (int)(c * 1.7734138972809665));
	}
	uint16 *const red = _rgbToPix, *const green = _rgbToPix + 768, *const blue = _rgbToPix + 1536;
	for (int i = 0; i < 256; ++i) {
		red[256 + i] = (uint16)format.RGBToColor((uint8)i, 0, 0);
		green[256 + i] = (uint16)format.RGBToColor(0, (uint8)i, 0);
		blue[256 + i] = (uint16)format.RGBToColor(0, 0, (uint8)i);
	}
	// Components below 0 or above 255 clamp to the ends.
	uint16 *const tables[3] = {red, green, blue};
	for (uint16 *t : tables)
		for (int i = 0; i < 256; ++i) {
			t[i] = t[256];
			t[512 + i] = t[511];
		}
	_overlayFormat = format;
}

void BaseAnimationState::plotYUV(int width, int height, byte *const *planes) {
	switch (_movieScale) {
		case 1:
			plotYUV1x(width, height, planes);
			break;
		case 2:
			plotYUV2x(width, height, planes);
			break;
		case 3:
			plotYUV3x(width, height, planes);
			break;
		default:
			break;
	}
}

// _overlay is sized for _movieScale, so this method and its 2x and 3x siblings must be called only
// at the matching scale, as plotYUV does.
void BaseAnimationState::plotYUV1x(int width, int height, byte *const *planes) {
	plotScaled<1>(width, height, planes);
}

void BaseAnimationState::plotYUV2x(int width, int height, byte *const *planes) {
	plotScaled<2>(width, height, planes);
}

void BaseAnimationState::plotYUV3x(int width, int height, byte *const *planes) {
	plotScaled<3>(width, height, planes);
}

template <int Scale> void BaseAnimationState::plotScaled(int width, int height, byte *const *planes) {
	if (!_overlay || !_colorTab || !_rgbToPix || width <= 0 || height <= 0)
		return;
	// The planes' strides come from the picture's size; what is drawn is the part that fits the movie.
	const int lumaStride = width, chromaStride = width / 2;
	const int w = MIN(width, _movieWidth) & ~1, h = MIN(height, _movieHeight) & ~1;
	const int pitch = Scale * _movieWidth;
	const byte *const lum = planes[0], *const cb = planes[1], *const cr = planes[2];
	for (int r = 0; r < h; r += 2) {
		const byte *y0 = lum + r * lumaStride, *y1 = y0 + lumaStride;
		const byte *cbRow = cb + (r / 2) * chromaStride, *crRow = cr + (r / 2) * chromaStride;
		// A pair of luma rows lands Scale rows apart: at Scale 2, r = 2 gives output rows 4 and 6,
		// and the copies below fill rows 5 and 7.
		uint16 *out0 = _overlay + r * Scale * pitch, *out1 = out0 + Scale * pitch;
		for (int c = 0; c < w; c += 2) {
			const int u = *cbRow++, v = *crRow++;
			// One Cb and Cr pair serves a 2x2 block of luma. For v = 228 this is 256 + 140 = 396;
			// luma 128 then reads entry 524, in the clamped upper end.
			const int red = _colorTab[kRedFromCr + v];
			const int green = _colorTab[kGreenFromCr + v] + _colorTab[kGreenFromCb + u];
			const int blue = _colorTab[kBlueFromCb + u];
			const byte ys[4] = {y0[c], y0[c + 1], y1[c], y1[c + 1]};
			uint16 px[4];
			for (int k = 0; k < 4; ++k)
				px[k] = _rgbToPix[ys[k] + red] | _rgbToPix[ys[k] + green] | _rgbToPix[ys[k] + blue];
			for (int s = 0; s < Scale; ++s) {
				out0[c * Scale + s] = px[0];
				out0[(c + 1) * Scale + s] = px[1];
				out1[c * Scale + s] = px[2];
				out1[(c + 1) * Scale + s] = px[3];
			}
		}
		// The repeated rows are copies of the converted ones.
		for (int s = 1; s < Scale; ++s) {
			memcpy(out0 + s * pitch, out0, pitch * sizeof(uint16));
			memcpy(out1 + s * pitch, out1, pitch * sizeof(uint16));
		}
	}
}

// The shown area starts at the top left of the picture, so the frame size must not exceed the
// movie size. A 320x200 movie at scale 2 on a 640x480 overlay goes to x 0, y 40.
void BaseAnimationState::updateScreen() {
	const int w = _movieScale * _frameWidth, h = _movieScale * _frameHeight;
	const int pitch = _movieScale * _movieWidth;
	const int x = (_sys->getOverlayWidth() - w) / 2, y = (_sys->getOverlayHeight() - h) / 2;
	if (_overlay)
		_sys->copyRectToOverlay(_overlay, pitch, x, y, w, h);
	_sys->updateScreen();
}

} // End of namespace Graphics
