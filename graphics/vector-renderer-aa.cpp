// The anti-aliased workers: Wu lines with an error accumulator, and circles and rounded squares whose
// edge pixels are blended with the coverage that fp_sqroot gives.
#include "graphics/vector-renderer-aa.h"

namespace Graphics {

// Replaces the line, circle and rounded square workers that the base renderer's shape methods
// call, so that slanted and curved edges are blended by coverage. The base class settles bounds,
// colours, shadows and fill modes before these run, and its clipped writers store the pixels.
// Lines split each step between two pixels with an error accumulator; arcs take their coverage
// from CircleWuStep, through blendRing when outlined.
template <typename PixelType>
void VectorRendererAA<PixelType>::drawLineAlg(int x1, int y1, int x2, int y2, int dx, int dy,
                                              PixelType color) {
	if (!this->canDraw())
		return;
	this->plot(x1, y1, color);
	const int xdir = x1 < x2 ? 1 : -1;
	int x = x1;
	int y = y1;

	if (dx > dy) {
		// The slope as a 16-bit fraction of a row per column. For dx 4 and dy 1 it is 16384, so
		// the three inner steps give the lower pixel alpha 64, 128 and 192.
		const uint16 g = (uint16)(((uint32)dy << 16) / (uint32)dx);
		uint16 acc = 0;
		for (int i = 0; i < dx - 1; ++i) {
			acc = (uint16)(acc + g);
			// A sum smaller than g means the accumulator wrapped, which is a whole row gained.
			if (acc < g || g == 0)
				y += 1;
			x += xdir;
			const uint8 a = (uint8)(acc >> 8);
			this->blendAt(x, y, color, (uint8)(255 - a));
			this->blendAt(x, y + 1, color, a);
		}
	} else if (dy > 0) {
		const uint16 g = (uint16)(((uint32)dx << 16) / (uint32)dy);
		uint16 acc = 0;
		for (int i = 0; i < dy - 1; ++i) {
			acc = (uint16)(acc + g);
			y += 1;
			// When dx equals dy the quotient 65536 is cut to 0, so g == 0 has to step on every
			// row.
			if (acc < g || g == 0)
				x += xdir;
			const uint8 a = (uint8)(acc >> 8);
			this->blendAt(x, y, color, (uint8)(255 - a));
			this->blendAt(x + xdir, y, color, a);
		}
	}
	this->plot(x2, y2, color);
}

template <typename PixelType>
void VectorRendererAA<PixelType>::drawCircleAlg(int cx, int cy, int r, PixelType color,
                                                VectorRenderer::FillMode fillMode) {
	if (!this->canDraw() || r <= 0)
		return;
	const typename Base::Quadrants q = Base::circleQuadrants(cx, cy);

	if (fillMode != VectorRenderer::kFillNone) {
		// The Wu step starts at row 1, so the centre row is filled separately.
		this->fillRun(cy, cx - r, cx + r + 1, color);
		CircleWuStep wu(r, r);
		while (wu.x > wu.y) {
			wu.next();
			this->fillRun(cy + wu.py, cx - wu.x, cx + wu.x, color);
			this->fillRun(cy - wu.py, cx - wu.x, cx + wu.x, color);
			this->fillRun(cy + wu.px, cx - wu.y, cx + wu.y, color);
			this->fillRun(cy - wu.px, cx - wu.y, cx + wu.y, color);
			this->blendOctants(q, wu.x, wu.y, wu.px, wu.py, color, wu.outerAlpha());
		}
		return;
	}

	const int stroke = this->_strokeWidth;
	for (int i = 0; i < stroke; ++i) {
		const int ri = r - i; // rings of radius 0 and below plot their axis points only
		this->plot(cx + ri, cy, color);
		this->plot(cx - ri, cy, color);
		this->plot(cx, cy + ri, color);
		this->plot(cx, cy - ri, color);
		// Rings between the first and the last are opaque.
		blendRing(q, ri, r, color, i == 0 || i == stroke - 1);
	}
}

template <typename PixelType>
void VectorRendererAA<PixelType>::drawRoundedSquareAlg(int x1, int y1, int r, int w, int h, PixelType color,
                                                       VectorRenderer::FillMode fillMode) {
	if (!this->canDraw() || w <= 0 || h <= 0 || r < 0)
		return;
	const typename Base::Quadrants q = Base::squareQuadrants(x1, y1, r, w, h);

	if (fillMode != VectorRenderer::kFillNone) {
		CircleWuStep wu(r, r);
		// A step taken at x = y + 1 would land on or past the diagonal, where mirrored octants
		// coincide or repeat, so the loop ends sooner than the circle's.
		while (wu.x > wu.y + 1) {
			wu.next();
			this->fillRun(q.tly - wu.py, q.tlx - wu.x, q.trx + wu.x, color);
			this->fillRun(q.tly - wu.px, q.tlx - wu.y, q.trx + wu.y, color);
			this->fillRun(q.bly + wu.py, q.blx - wu.x, q.brx + wu.x, color);
			this->fillRun(q.bly + wu.px, q.blx - wu.y, q.brx + wu.y, color);
			this->blendOctants(q, wu.x, wu.y, wu.px, wu.py, color, wu.outerAlpha());
		}
		this->fillStraightPart(x1, y1, r, w, h, h - 2 * r + 1, color, false);
		return;
	}

	const int stroke = this->_strokeWidth;
	for (int i = 0; i < stroke; ++i) {
		// The runs end at the corner centres because the ring's columns begin one pixel beyond
		// them.
		this->fillRun(y1 + i, x1 + r, x1 + w - r + 1, color);
		this->fillRun(y1 + h - i, x1 + r, x1 + w - r + 1, color);
		const int ri = r - i;
		if (ri > 0)
			blendRing(q, ri, r, color, i == 0 || i == stroke - 1);
	}
	this->strokeStraightPart(x1, y1, r, w, h - 2 * r + 1, stroke, color);
}

template <typename PixelType>
void VectorRendererAA<PixelType>::blendRing(const typename Base::Quadrants &q, int ri, int r, PixelType color,
                                            bool edgeRing) {
	// The full radius drives the steps while the start column shrinks, so inner rings keep the
	// outer curve. With ri and r both 10, the first step's edge lies at 9.95, giving about 243
	// outside and 12 inside.
	CircleWuStep wu(ri, r);
	while (wu.x > wu.y) {
		wu.next();
		const uint8 a1 = edgeRing ? wu.outerAlpha() : 255;
		const uint8 a2 = edgeRing ? wu.innerAlpha() : 255;
		this->blendOctants(q, wu.x - 1, wu.y, wu.px - 1, wu.py, color, a2);
		this->blendOctants(q, wu.x, wu.y, wu.px, wu.py, color, a1);
	}
}

template class VectorRendererAA<uint16>;

} // End of namespace Graphics
