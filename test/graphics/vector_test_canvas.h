// A small 16-bit (565) canvas for the vector renderer tests: the surface lies inside a guard band of a
// marker value, so any write outside the surface shows; pictures turn pixels into one character each.
#ifndef TEST_GRAPHICS_VECTOR_TEST_CANVAS_H
#define TEST_GRAPHICS_VECTOR_TEST_CANVAS_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "graphics/vector-primitives.h"

namespace VectorTest {

const uint16 kGuard = 0x1234;
const uint16 kWhite = 0xFFFF;
const uint16 kBlue = 0x001F;
const uint16 kRed = 0xF800;

inline Graphics::PixelFormat format565() {
	return Graphics::createPixelFormat<565>();
}

class Canvas {
public:
	static const int kBand = 5;

	Canvas(int w, int h, uint16 fill = 0, int extraPitch = 0)
	    : _w(w), _h(h), _stride(w + 2 * kBand + extraPitch), _buf((size_t)_stride * (h + 2 * kBand), kGuard) {
		surface.width = (uint16)w;
		surface.height = (uint16)h;
		surface.pitch = (uint16)(_stride * 2);
		surface.bytesPerPixel = 2;
		surface.pixels = &_buf[(size_t)kBand * _stride + kBand];
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x)
				set(x, y, fill);
	}

	uint16 at(int x, int y) const { return _buf[(size_t)(y + kBand) * _stride + x + kBand]; }
	void set(int x, int y, uint16 v) { _buf[(size_t)(y + kBand) * _stride + x + kBand] = v; }

	// True when no pixel of the guard band (and of the padding right of each row) has changed.
	bool guardIntact() const {
		for (int y = -kBand; y < _h + kBand; ++y)
			for (int x = -kBand; x < _stride - kBand; ++x) {
				const bool inside = x >= 0 && x < _w && y >= 0 && y < _h;
				if (!inside && _buf[(size_t)(y + kBand) * _stride + x + kBand] != kGuard)
					return false;
			}
		return true;
	}

	// One string per row: '.' black, '#' white, 'b' blue, 'r' red, other values '+'.
	std::vector<std::string> picture() const {
		std::vector<std::string> rows;
		for (int y = 0; y < _h; ++y) {
			std::string row;
			for (int x = 0; x < _w; ++x) {
				const uint16 v = at(x, y);
				row += v == 0 ? '.' : v == kWhite ? '#' : v == kBlue ? 'b' : v == kRed ? 'r' : '+';
			}
			rows.push_back(row);
		}
		return rows;
	}

	// Number of pixels differing from v.
	int countNot(uint16 v) const {
		int n = 0;
		for (int y = 0; y < _h; ++y)
			for (int x = 0; x < _w; ++x)
				n += at(x, y) != v;
		return n;
	}

	int width() const { return _w; }
	int height() const { return _h; }

	Graphics::Surface surface;

private:
	int _w, _h, _stride;
	std::vector<uint16> _buf;
};

// The 6-bit green channel of a 565 pixel: a coverage measure for white drawn on black.
inline int green6(uint16 v) {
	return (v >> 5) & 63;
}

// The standard 16-bit renderer on the canvas's format.
class StandardRenderer : public Graphics::VectorRendererSpec<uint16> {
public:
	StandardRenderer() : Graphics::VectorRendererSpec<uint16>(format565()) {}
};

// White foreground, blue background, red bevel, drawing on the canvas with the fill mode and stroke.
inline void setUpRenderer(Graphics::VectorRenderer &r, Canvas &canvas,
                          Graphics::VectorRenderer::FillMode mode, int stroke) {
	r.setSurface(&canvas.surface);
	r.setFgColor(255, 255, 255);
	r.setBgColor(0, 0, 255);
	r.setBevelColor(255, 0, 0);
	r.setFillMode(mode);
	r.setStrokeWidth(stroke);
}

// One shape drawn by a fresh renderer R on a fresh canvas of its size, and the picture it must give.
template <class R> struct ShapeCase {
	const char *name;
	int w, h; // canvas
	Graphics::VectorRenderer::FillMode mode;
	int stroke;
	std::function<void(R &)> draw;
	std::vector<std::string> expected;
};

// Draws every case and compares its picture; nothing may be written outside the canvas.
template <class R, size_t N> void runShapeCases(const ShapeCase<R> (&cases)[N]) {
	for (const ShapeCase<R> &c : cases) {
		Canvas canvas(c.w, c.h);
		R r;
		setUpRenderer(r, canvas, c.mode, c.stroke);
		c.draw(r);
		EXPECT_EQ(c.expected, canvas.picture()) << c.name;
		EXPECT_TRUE(canvas.guardIntact()) << c.name;
	}
}

} // End of namespace VectorTest

#endif
