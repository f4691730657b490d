// A surface's pixels read back for comparison, for the tests of code that writes pictures.
#ifndef TEST_GRAPHICS_SURFACE_PIXELS_H
#define TEST_GRAPHICS_SURFACE_PIXELS_H

#include <vector>

#include "graphics/surface.h"

namespace GraphicsTest {

// The pixels row by row without the padding at the ends of the rows; Pixel is byte for a surface of
// one byte per pixel, uint16 for one of two.
template <typename Pixel> std::vector<Pixel> surfacePixels(const Graphics::Surface &s) {
	std::vector<Pixel> out;
	for (int y = 0; y < s.height; ++y) {
		const Pixel *row = (const Pixel *)s.getBasePtr(0, y);
		out.insert(out.end(), row, row + s.width);
	}
	return out;
}

} // namespace GraphicsTest

#endif
