// The presentation half of an MPEG cut-scene player: YUV 4:2:0 pictures converted through integer lookup
// tables into 16-bit overlay pixels, scaled by 1, 2 or 3 to fill the overlay, and shown centred. This
// build has no MPEG decoder behind it, so opening and decoding a cut-scene always fail; engines derive
// from it and supply the drawing of a decoded picture.
#ifndef GRAPHICS_VIDEO_MPEG_PLAYER_H
#define GRAPHICS_VIDEO_MPEG_PLAYER_H

#include "core/system.h"
#include "core/types.h"
#include "graphics/pixelformat.h"

namespace Graphics {

class BaseAnimationState {
public:
	// Takes the scale for the overlay's size now and an empty (zero) picture of that scale.
	BaseAnimationState(OSystem *sys, int width, int height);
	// Frees the tables and the picture.
	virtual ~BaseAnimationState();

	// Hands a decoded picture (Y, Cb, Cr planes) to the subclass's presentation.
	virtual void drawYUV(int width, int height, byte *const *planes) = 0;

	// There is no MPEG decoder in this build: these do nothing and return false.
	bool init(const char *name);
	bool decodeFrame();
	bool checkPaletteSwitch();

	// After the overlay's size or format changed: a new scale gets a new (zero) picture and a cleared
	// overlay; the tables follow the overlay format.
	void handleScreenChanged();
	// Copies the shown area of the picture to the overlay, centred, and updates the screen.
	void updateScreen();
	// Builds the colour tables for the overlay format unless they already fit it.
	void buildLookup();

	// Converts one picture into the scaled picture. planes[0] is width x height luma bytes, planes[1]
	// and planes[2] the Cb and Cr planes of (width / 2) x (height / 2). Only even sizes are supported (odd
	// ones lose their last column or row), and only the part that fits the movie's size is drawn.
	void plotYUV(int width, int height, byte *const *planes);
	void plotYUV1x(int width, int height, byte *const *planes);
	void plotYUV2x(int width, int height, byte *const *planes);
	void plotYUV3x(int width, int height, byte *const *planes);

	// The scale rule: min(overlay width / movie width, overlay height / movie height), at most 3.
	int scaleForOverlay() const;

	int getMovieScale() const { return _movieScale; }
	const uint16 *getOverlayPicture() const { return _overlay; }
	const int16 *getColorTable() const { return _colorTab; }
	const uint16 *getRGBToPix() const { return _rgbToPix; }

protected:
	// Four 256-entry tables of chroma contributions, in this order in _colorTab.
	enum { kRedFromCr = 0, kGreenFromCr = 256, kGreenFromCb = 512, kBlueFromCb = 768 };

	// Converts the picture (clipped to the movie) into _overlay, every pixel repeated Scale x Scale times.
	template <int Scale> void plotScaled(int width, int height, byte *const *planes);
	void allocOverlay();

	int32 _movieWidth;
	int32 _movieHeight;
	int32 _frameWidth;
	int32 _frameHeight;
	int32 _movieScale;
	OSystem *_sys;
	// For the subclasses' frame bookkeeping; no operation here uses them.
	int32 _frameNum;
	int32 _frameSkipped;
	uint16 *_overlay;
	Graphics::PixelFormat _overlayFormat;
	int16 *_colorTab;
	uint16 *_rgbToPix;
};

} // End of namespace Graphics

#endif
