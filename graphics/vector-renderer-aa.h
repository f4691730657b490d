// The anti-aliased renderer (the theme engine's default): the standard renderer with smooth edges on
// lines of arbitrary slope, circles and rounded squares, coverage computed in integer fixed point.
#ifndef GRAPHICS_VECTOR_RENDERER_AA_H
#define GRAPHICS_VECTOR_RENDERER_AA_H

#include "graphics/vector-primitives.h"

namespace Graphics {

// Instantiated for 16-bit pixels only. Only the four workers below differ from the standard renderer;
// background and gradient fills of rounded squares stay hard-edged.
template <typename PixelType> class VectorRendererAA : public VectorRendererSpec<PixelType> {
	typedef VectorRendererSpec<PixelType> Base;

public:
	explicit VectorRendererAA(const PixelFormat &format) : Base(format) {}

	void drawLineAlg(int x1, int y1, int x2, int y2, int dx, int dy, PixelType color) override;
	void drawCircleAlg(int x, int y, int r, PixelType color, VectorRenderer::FillMode fillMode) override;
	void drawRoundedSquareAlg(int x1, int y1, int r, int w, int h, PixelType color,
	                          VectorRenderer::FillMode fillMode) override;
	void drawRoundedSquareShadow(int x, int y, int r, int w, int h, int blur) override {
		Base::drawRoundedSquareShadow(x, y, r, w, h, blur);
	}

private:
	// One ring of a stroke: the octants of radius ri around q with Wu's coverage of full radius r, two
	// pixels wide; an edge ring blends by coverage, the rings between are opaque.
	void blendRing(const typename Base::Quadrants &q, int ri, int r, PixelType color, bool edgeRing);
};

} // End of namespace Graphics

#endif
