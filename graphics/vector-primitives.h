// The standard vector renderer: colour state, blending and gradients on packed 16-bit pixels, and the
// shapes the GUI is drawn with (lines, circles, squares, rounded squares, shadows, bevels, tabs,
// triangles), plus blits, text, screen shading and copying to the overlay.
#ifndef GRAPHICS_VECTOR_PRIMITIVES_H
#define GRAPHICS_VECTOR_PRIMITIVES_H

#include "core/util.h"
#include "graphics/pixelformat.h"
#include "graphics/vector-renderer.h"

namespace Graphics {

// Stores color into every pixel of [first, last); nothing for an empty range. Eight stores per loop
// test, the loop entered in its middle by the remainder.
template <typename PixelType> inline void colorFill(PixelType *first, PixelType *last, PixelType color) {
	const long count = last - first;
	if (count <= 0)
		return;
	long n = (count + 7) >> 3;
	switch (count & 7) {
		case 0:
			do {
				*first++ = color;
				[[fallthrough]];
				case 7:
					*first++ = color;
					[[fallthrough]];
				case 6:
					*first++ = color;
					[[fallthrough]];
				case 5:
					*first++ = color;
					[[fallthrough]];
				case 4:
					*first++ = color;
					[[fallthrough]];
				case 3:
					*first++ = color;
					[[fallthrough]];
				case 2:
					*first++ = color;
					[[fallthrough]];
				case 1:
					*first++ = color;
			} while (--n > 0);
	}
}

// The midpoint circle step of radius r: column offset x grows from 0, row offset y falls from r.
// Offsets are in pixels and rows (the row offsets px and py of the shapes are x and y rows).
struct CircleMidpointStep {
	int f, ddx, ddy, x, y;

	explicit CircleMidpointStep(int r) : f(1 - r), ddx(0), ddy(-2 * r), x(0), y(r) {}

	// One step while x < y (tested before stepping); false once the octant is done.
	bool next() {
		if (!(x < y))
			return false;
		x += 1;
		if (f >= 0) {
			y -= 1;
			ddy += 2;
			f += ddy;
		}
		ddx += 2;
		f += ddx + 1;
		return true;
	}
};

// Wu's step along a quarter circle of full radius r, starting at column offset startX: coverage in
// 16.16 fixed point from fp_sqroot. px is the row offset that goes with x (in rows).
struct CircleWuStep {
	int x, y, px, py;
	uint32 T, s, r2;

	CircleWuStep(int startX, int r) : x(startX), y(0), px(startX), py(0), T(0), s(0), r2((uint16)(r * r)) {}

	void next() {
		y += 1;
		s = fp_sqroot(r2 - (uint32)(y * y));
		const uint32 old = T;
		T = s ^ 65535;
		py += 1;
		if (T < old) {
			x -= 1;
			px -= 1;
		}
	}

	// Coverage of the outer pixel, and of the inner one.
	uint8 outerAlpha() const { return (uint8)((s >> 8) & 0xFF); }
	uint8 innerAlpha() const { return (uint8)(255 - outerAlpha()); }
};

// Instantiated for 16-bit pixels only.
template <typename PixelType> class VectorRendererSpec : public VectorRenderer {
public:
	explicit VectorRendererSpec(const PixelFormat &format);

	void drawLine(int x1, int y1, int x2, int y2) override;
	void drawCircle(int x, int y, int r) override;
	void drawSquare(int x, int y, int w, int h) override;
	void drawRoundedSquare(int x, int y, int r, int w, int h) override;
	void drawTriangle(int x, int y, int w, int h, TriangleOrientation orient) override;
	void drawBeveledSquare(int x, int y, int w, int h, int bevel) override;
	void drawTab(int x, int y, int r, int w, int h) override;

	void setFgColor(uint8 r, uint8 g, uint8 b) override { _fgColor = rgb(r, g, b); }
	void setBgColor(uint8 r, uint8 g, uint8 b) override { _bgColor = rgb(r, g, b); }
	void setBevelColor(uint8 r, uint8 g, uint8 b) override { _bevelColor = rgb(r, g, b); }
	void setGradientColors(uint8 r1, uint8 g1, uint8 b1, uint8 r2, uint8 g2, uint8 b2) override;

	void fillSurface() override;

	void copyFrame(OSystem *sys, const Common::Rect &r) override;
	void copyWholeFrame(OSystem *sys) override;

	void blitSurface(const Surface *source, const Common::Rect &r) override;
	void blitSubSurface(const Surface *source, const Common::Rect &r) override;
	void blitAlphaBitmap(const Surface *source, const Common::Rect &r) override;

	void drawString(const Font *font, const Common::String &text, const Common::Rect &area, TextAlign alignH,
	                GUI::ThemeRenderEnums::TextAlignVertical alignV, int deltax, bool useEllipsis) override;

	void applyScreenShading(GUI::ThemeRenderEnums::ShadingStyle style) override;

	// The workers behind the shapes; pixels outside the surface are skipped.
	virtual void drawLineAlg(int x1, int y1, int x2, int y2, int dx, int dy, PixelType color);
	virtual void drawCircleAlg(int x, int y, int r, PixelType color, FillMode fillMode);
	virtual void drawRoundedSquareAlg(int x1, int y1, int r, int w, int h, PixelType color,
	                                  FillMode fillMode);
	virtual void drawSquareAlg(int x, int y, int w, int h, PixelType color, FillMode fillMode);
	virtual void drawTriangleVertAlg(int x, int y, int w, int h, bool inverted, PixelType color,
	                                 FillMode fillMode);
	virtual void drawTriangleFast(int x, int y, int size, bool inverted, PixelType color, FillMode fillMode);
	virtual void drawBevelSquareAlg(int x, int y, int w, int h, int bevel, PixelType topColor,
	                                PixelType bottomColor, bool fill);
	virtual void drawTabAlg(int x, int y, int w, int h, int r, PixelType color, FillMode fillMode,
	                        int baseLeft = 0, int baseRight = 0);
	virtual void drawBevelTabAlg(int x, int y, int w, int h, int bevel, PixelType topColor,
	                             PixelType bottomColor, int baseLeft = 0, int baseRight = 0);
	virtual void drawSquareShadow(int x, int y, int w, int h, int blur);
	virtual void drawRoundedSquareShadow(int x, int y, int r, int w, int h, int blur);
	virtual void drawRoundedSquareFakeBevel(int x, int y, int r, int w, int h, int amount);

	// The gradient colour at position pos of max (max > 0; 0 gives the start colour).
	PixelType calcGradient(uint32 pos, uint32 max);
	// Blends color into the pixel at ptr with alpha 0-255.
	void blendPixelPtr(PixelType *ptr, PixelType color, uint8 alpha);
	// blendPixelPtr on every pixel of [first, last).
	void blendFill(PixelType *first, PixelType *last, PixelType color, uint8 alpha);
	// Stores color at (x, y) when that lies inside the surface.
	void putPixel(int x, int y, PixelType color) { plot(x, y, color); }

protected:
	// The four quarter-circle centres of a rounded shape (all equal for a circle).
	struct Quadrants {
		int trx, try_, tlx, tly, blx, bly, brx, bry;
	};

	PixelType rgb(uint8 r, uint8 g, uint8 b) const { return (PixelType)_format.RGBToColor(r, g, b); }

	// True when there is a surface of this renderer's pixel size to draw into.
	bool canDraw() const {
		return _surface && _surface->pixels && _surface->bytesPerPixel == sizeof(PixelType);
	}
	int surfW() const { return _surface->width; }
	int surfH() const { return _surface->height; }
	PixelType *pixelAt(int x, int y) { return (PixelType *)_surface->getBasePtr(x, y); }

	// Cuts columns [x1, x2) of row y to the surface; false when nothing of it is on the surface.
	bool clipRun(int y, int &x1, int &x2) const {
		if (y < 0 || y >= surfH())
			return false;
		x1 = MAX(x1, 0);
		x2 = MIN(x2, surfW());
		return x1 < x2;
	}
	bool onSurface(int x, int y) const { return x >= 0 && y >= 0 && x < surfW() && y < surfH(); }

	// Clipped writers: columns [x1, x2) of row y, or one pixel.
	void fillRun(int y, int x1, int x2, PixelType color);
	void blendRun(int y, int x1, int x2, PixelType color, uint8 alpha);
	void plot(int x, int y, PixelType color);
	void blendAt(int x, int y, PixelType color, uint8 alpha);

	// The eight octant points of column offsets colX, colY and row offsets rowX, rowY around q, in the
	// order: tr + y - px, tr + x - py, tl - x - py, tl - y - px, bl - y + px, bl - x + py, br + x + py,
	// br + y + px.
	void plotOctants(const Quadrants &q, int colX, int colY, int rowX, int rowY, PixelType color);
	void blendOctants(const Quadrants &q, int colX, int colY, int rowX, int rowY, PixelType color,
	                  uint8 alpha);

	// One midpoint step of the filled corner arcs of a rounded shape: the runs between the top corners
	// (colour c2 at row offset y, c1 at row offset x) or the bottom ones (c4 at y, c3 at x), and the
	// runs' ends with their mirror points in the same colours.
	void fillTopArcs(const Quadrants &q, const CircleMidpointStep &m, PixelType c1, PixelType c2) {
		fillRun(q.tly - m.y, q.tlx - m.x, q.trx + m.x, c2);
		fillRun(q.tly - m.x, q.tlx - m.y, q.trx + m.y, c1);
	}
	void fillBottomArcs(const Quadrants &q, const CircleMidpointStep &m, PixelType c3, PixelType c4) {
		fillRun(q.bly + m.y, q.blx - m.x, q.brx + m.x, c4);
		fillRun(q.bly + m.x, q.blx - m.y, q.brx + m.y, c3);
	}
	void plotTopArcEnds(const Quadrants &q, const CircleMidpointStep &m, PixelType c1, PixelType c2) {
		plot(q.trx + m.y, q.try_ - m.x, c1);
		plot(q.tlx - m.y, q.tly - m.x, c1);
		plot(q.trx + m.x, q.try_ - m.y, c2);
		plot(q.tlx - m.x, q.tly - m.y, c2);
	}
	void plotBottomArcEnds(const Quadrants &q, const CircleMidpointStep &m, PixelType c3, PixelType c4) {
		plot(q.blx - m.y, q.bly + m.x, c3);
		plot(q.brx + m.y, q.bry + m.x, c3);
		plot(q.blx - m.x, q.bly + m.y, c4);
		plot(q.brx + m.x, q.bry + m.y, c4);
	}

	// The straight part of a rounded shape at x1, y1 of width w and height h below its corner radius r:
	// rows r .. r + rows - 1 of the shape filled across, in the colour or each in its row's gradient
	// colour.
	void fillStraightPart(int x1, int y1, int r, int w, int h, int rows, PixelType color, bool gradient) {
		for (int k = 0; k < rows; ++k)
			fillRun(y1 + r + k, x1, x1 + w + 1, gradient ? calcGradient(r + k, h) : color);
	}
	// The same rows outlined: the stroke's width at either side.
	void strokeStraightPart(int x1, int y1, int r, int w, int rows, int stroke, PixelType color) {
		for (int k = 0; k < rows; ++k) {
			fillRun(y1 + r + k, x1, x1 + stroke, color);
			fillRun(y1 + r + k, x1 + w - stroke + 1, x1 + w + 1, color);
		}
	}
	// One ring of a stroke: the octants of radius ri around q, with the pixels beside them when the
	// stroke is wider than one.
	void plotRing(const Quadrants &q, int ri, PixelType color) {
		CircleMidpointStep m(ri);
		while (m.next()) {
			plotOctants(q, m.x, m.y, m.x, m.y, color);
			if (_strokeWidth > 1) {
				plotOctants(q, m.x - 1, m.y, m.x, m.y, color);
				plotOctants(q, m.x, m.y, m.x - 1, m.y, color);
			}
		}
	}

	static Quadrants circleQuadrants(int cx, int cy) {
		const Quadrants q = {cx, cy, cx, cy, cx, cy, cx, cy};
		return q;
	}
	static Quadrants squareQuadrants(int x, int y, int r, int w, int h) {
		const Quadrants q = {x + w - r, y + r, x + r, y + r, x + r, y + h - r, x + w - r, y + h - r};
		return q;
	}

	PixelFormat _format;
	PixelType _rMask, _gMask, _bMask, _aMask;
	PixelType _fgColor;
	PixelType _bgColor;
	PixelType _gradientStart;
	PixelType _gradientEnd;
	PixelType _bevelColor;
	PixelType _keyColor; // transparent colour of alpha bitmaps: magenta
};

} // End of namespace Graphics

#endif
