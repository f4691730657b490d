// The GUI's drawing back end: a stateful renderer that fills, strokes, shades and bevels shapes, blits
// bitmaps and draws text into a 16-bit surface, and the DrawStep record through which the theme engine
// describes one drawing step of a widget's look.
#ifndef GRAPHICS_VECTOR_RENDERER_H
#define GRAPHICS_VECTOR_RENDERER_H

#include "core/rect.h"
#include "core/str.h"
#include "core/types.h"
#include "graphics/font.h"
#include "graphics/surface.h"

class OSystem;

namespace GUI {

// The theme engine's words for screen shading and vertical text alignment. The theme engine derives
// from this (so they read GUI::ThemeEngine::ShadingStyle, GUI::ThemeEngine::kShadingDim, ...); they live
// here because the renderer's interface takes them.
struct ThemeRenderEnums {
	enum TextAlignVertical : int { kVAlignInvalid = 0, kVAlignBottom = 1, kVAlignCenter = 2, kVAlignTop = 3 };
	enum ShadingStyle : int { kShadingNone = 0, kShadingDim = 1, kShadingLuminance = 2 };
};

} // End of namespace GUI

namespace Graphics {

class VectorRenderer;
struct DrawStep;

// A drawing callback of the renderer, run by drawStep with the widget's area.
typedef void (VectorRenderer::*DrawingFunctionCallback)(const Common::Rect &, const DrawStep &);

// One drawing step of a widget's look, as read from a theme's "drawstep" element. Plain data.
struct DrawStep {
	struct StepColor {
		uint8 r, g, b;
		bool set; // the theme gave this colour
	};

	enum StepAlignment : int32 {
		kStepAlignManual = 0, // use the x / y offset
		kStepAlignLeft = 1,   // horizontal only
		kStepAlignRight = 2,  // horizontal only
		kStepAlignBottom = 3, // vertical only
		kStepAlignTop = 4,    // vertical only
		kStepAlignCentre = 5
	};

	StepColor fgColor;       // "fg_color"
	StepColor bgColor;       // "bg_color"
	StepColor gradientStart; // "gradient_start"
	StepColor gradientEnd;   // "gradient_end"
	StepColor bevelColor;    // "bevel_color"

	bool autoWidth;  // spans the area's full width
	bool autoHeight; // spans the area's full height

	int16 x; // manual offset; negative counts from the area's right edge
	int16 y; // manual offset; negative counts from the area's bottom edge
	int16 w; // -1: as tall as the area
	int16 h; // -1: as wide as the area

	StepAlignment xAlign;
	StepAlignment yAlign;

	uint8 shadow;
	uint8 stroke;
	uint8 gradientFactor;
	uint8 radius; // 255: half the smaller side of the area
	uint8 bevel;
	uint8 fillMode; // a VectorRenderer::FillMode

	uint32 extraData; // triangle orientation
	uint32 scale;     // 16.16 scale of positions, sizes and radius; 0 and 65536 leave them as they are

	DrawingFunctionCallback callback;
	Surface *blitSrc; // bitmap of a "bitmap" step, not owned

	// Every colour unset, automatic size, manual placement at 0, radius automatic, unscaled, no callback.
	DrawStep();
};

// The fixed-point square root: sqrt(x) in 16.16 for the low 16 bits of x, computed by 24 rounds of
// shift and subtract (no floating point).
uint32 fp_sqroot(uint32 x);

// The abstract renderer. Every setting persists until it is changed; the surface is not owned. Shapes
// and blits never write a pixel outside the surface.
class VectorRenderer {
public:
	enum FillMode : int { kFillNone = 0, kFillForeground = 1, kFillBackground = 2, kFillGradient = 3 };

	enum TriangleOrientation : int {
		kTriangleAuto = 0,
		kTriangleTop = 1,    // apex up
		kTriangleBottom = 2, // apex down
		kTriangleLeft = 3,
		kTriangleRight = 4
	};

	VectorRenderer();
	virtual ~VectorRenderer() {}

	// A line with the current stroke in the foreground colour.
	virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
	// A circle centred on (x, y); drawn only when it lies inside the surface.
	virtual void drawCircle(int x, int y, int r) = 0;
	// A w x h square at (x, y); drawn only when it lies inside the surface.
	virtual void drawSquare(int x, int y, int w, int h) = 0;
	// A square with corners of radius r; drawn only when it lies inside the surface.
	virtual void drawRoundedSquare(int x, int y, int r, int w, int h) = 0;
	// An isosceles triangle centred in the box, pointing as orient says (or as _extraData says).
	virtual void drawTriangle(int x, int y, int w, int h, TriangleOrientation orient) = 0;
	// A square framed by a bevel of the given width.
	virtual void drawBeveledSquare(int x, int y, int w, int h, int bevel) = 0;
	// A tab open at the bottom, with corners of radius r.
	virtual void drawTab(int x, int y, int r, int w, int h) = 0;
	// Two lines joining the box's opposite corners.
	virtual void drawCross(int x, int y, int w, int h);

	virtual void setFgColor(uint8 r, uint8 g, uint8 b) = 0;
	virtual void setBgColor(uint8 r, uint8 g, uint8 b) = 0;
	virtual void setBevelColor(uint8 r, uint8 g, uint8 b) = 0;
	// Start colour (r1, g1, b1), end colour (r2, g2, b2).
	virtual void setGradientColors(uint8 r1, uint8 g1, uint8 b1, uint8 r2, uint8 g2, uint8 b2) = 0;

	// The surface every operation draws into (not owned).
	virtual void setSurface(Surface *surface) { _surface = surface; }
	// Fills the whole surface by the fill mode.
	virtual void fillSurface() = 0;
	// Sets every byte of the surface's pixel buffer to 0.
	virtual void clearSurface();

	virtual void setFillMode(FillMode mode) { _fillMode = mode; }
	virtual void setStrokeWidth(int width) { _strokeWidth = width; }
	// Negative offsets are ignored.
	virtual void setShadowOffset(int offset) {
		if (offset >= 0)
			_shadowOffset = offset;
	}
	// Negative widths are ignored.
	virtual void setBevel(int amount) {
		if (amount >= 0)
			_bevel = amount;
	}
	// Factors of 0 or less are ignored.
	virtual void setGradientFactor(int factor) {
		if (factor > 0)
			_gradientFactor = factor;
	}

	// Applies the step's colours and settings, then runs its callback in area.
	virtual void drawStep(const Common::Rect &area, const DrawStep &step, uint32 extra = 0);

	// Hands the rectangle r of the surface to the system's overlay (clipped to the surface).
	virtual void copyFrame(OSystem *sys, const Common::Rect &r) = 0;
	virtual void copyWholeFrame(OSystem *sys) = 0;

	// Copies the rectangle r of source to the same place of the surface.
	virtual void blitSurface(const Surface *source, const Common::Rect &r) = 0;
	// Copies source's top-left r.width() x r.height() pixels to (r.left, r.top).
	virtual void blitSubSurface(const Surface *source, const Common::Rect &r) = 0;
	// Copies the whole of source, centred in r, leaving its key-coloured (magenta) pixels out.
	virtual void blitAlphaBitmap(const Surface *source, const Common::Rect &r) = 0;

	// Draws one line of text into area in the foreground colour.
	virtual void drawString(const Font *font, const Common::String &text, const Common::Rect &area,
	                        TextAlign alignH, GUI::ThemeRenderEnums::TextAlignVertical alignV, int deltax,
	                        bool useEllipsis) = 0;

	// While shadows are disabled every step runs with shadow offset 0.
	virtual void disableShadows() { _shadowsDisabled = true; }
	virtual void enableShadows() { _shadowsDisabled = false; }

	// Dims or greys the whole surface.
	virtual void applyScreenShading(GUI::ThemeRenderEnums::ShadingStyle style) = 0;

	// Where a step lands in area: x, y, w, h, all 16-bit unsigned. A vertical alignment in xAlign or a
	// horizontal one in yAlign is fatal.
	void stepGetPositions(const DrawStep &step, const Common::Rect &area, uint16 &x, uint16 &y, uint16 &w,
	                      uint16 &h);
	// The step's radius in area (255 = half the smaller side), scaled.
	int stepGetRadius(const DrawStep &step, const Common::Rect &area);

	// The drawing callbacks a step may name.
	void drawCallback_CIRCLE(const Common::Rect &area, const DrawStep &step);
	void drawCallback_SQUARE(const Common::Rect &area, const DrawStep &step);
	void drawCallback_LINE(const Common::Rect &area, const DrawStep &step);
	void drawCallback_ROUNDSQ(const Common::Rect &area, const DrawStep &step);
	void drawCallback_BEVELSQ(const Common::Rect &area, const DrawStep &step);
	void drawCallback_TRIANGLE(const Common::Rect &area, const DrawStep &step);
	void drawCallback_FILLSURFACE(const Common::Rect &area, const DrawStep &step);
	void drawCallback_TAB(const Common::Rect &area, const DrawStep &step);
	void drawCallback_BITMAP(const Common::Rect &area, const DrawStep &step);
	void drawCallback_CROSS(const Common::Rect &area, const DrawStep &step);
	void drawCallback_VOID(const Common::Rect &area, const DrawStep &step);

protected:
	Surface *_surface;       // not owned
	FillMode _fillMode;      // how shapes are filled
	int _shadowOffset;       // 0: no shadow
	int _bevel;              // bevel width of bevels and tabs
	bool _shadowsDisabled;   // steps run with shadow offset 0
	int _strokeWidth;        // 0: no outline
	uint32 _extraData;       // extra value of the step being run (tabs, triangles)
	int _gradientFactor;     // at least 1
	int32 _gradientDelta[3]; // end minus start of red, green, blue, in place in the pixel word
};

// The renderer of a theme engine renderer mode: 1 the standard 16-bit renderer, 2 the anti-aliased
// one, both in the overlay's pixel format; null for any other mode. The caller owns the result.
VectorRenderer *createRenderer(int mode);

} // End of namespace Graphics

#endif
