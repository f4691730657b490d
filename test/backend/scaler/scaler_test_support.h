// Helpers of the scaler tests: bordered 16-bit pictures sized exactly (so the sanitizers catch reads past
// the border), output buffers pre-filled with a sentinel, per-channel reference arithmetic that works
// channel by channel instead of with masks, and a guard that restores the selected layout.
#ifndef TEST_BACKEND_SCALER_SCALER_TEST_SUPPORT_H
#define TEST_BACKEND_SCALER_SCALER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "backend/scaler/scalers.h"

namespace scaler_test {

// Channel geometry of a 16-bit layout.
struct Layout {
	int format;
	int bits[3];  // red, green, blue
	int shift[3]; // red, green, blue
	uint16 white;
};

inline const Layout &layout(int format) {
	static const Layout k565 = {565, {5, 6, 5}, {11, 5, 0}, 0xFFFF};
	static const Layout k555 = {555, {5, 5, 5}, {10, 5, 0}, 0x7FFF};
	return format == 565 ? k565 : k555;
}

inline int channel(const Layout &l, uint16 p, int c) {
	return (p >> l.shift[c]) & ((1 << l.bits[c]) - 1);
}

// Per channel: floor(sum of weight * channel / denominator).
inline uint16 weighted(const Layout &l, std::initializer_list<std::pair<uint16, int>> terms,
                       int denominator) {
	uint16 out = 0;
	for (int c = 0; c < 3; ++c) {
		int sum = 0;
		for (const auto &t : terms)
			sum += t.second * channel(l, t.first, c);
		out = (uint16)(out | ((sum / denominator) << l.shift[c]));
	}
	return out;
}

inline uint16 refMean(const Layout &l, uint16 a, uint16 b) {
	return weighted(l, {{a, 1}, {b, 1}}, 2);
}
inline uint16 refMean4(const Layout &l, uint16 a, uint16 b, uint16 c, uint16 d) {
	return weighted(l, {{a, 1}, {b, 1}, {c, 1}, {d, 1}}, 4);
}
inline uint16 refBlend31(const Layout &l, uint16 a, uint16 b) {
	return weighted(l, {{a, 3}, {b, 1}}, 4);
}
inline uint16 refBlend611(const Layout &l, uint16 a, uint16 b, uint16 c) {
	return weighted(l, {{a, 6}, {b, 1}, {c, 1}}, 8);
}

// A random valid pixel of the layout.
inline uint16 randomPixel(std::mt19937 &rng, const Layout &l) {
	return (uint16)(rng() & l.white);
}

// A picture of width x height pixels with a border of the given sizes; the storage is exactly as big as
// picture plus border, so reading beyond the border leaves the allocation.
class Picture {
public:
	Picture(int width, int height, int left = 0, int top = 0, int right = 0, int bottom = 0)
	    : _width(width), _height(height), _left(left), _top(top), _stride(left + width + right),
	      _pixels((size_t)(left + width + right) * (top + height + bottom)) {}

	int width() const { return _width; }
	int height() const { return _height; }
	uint32 pitch() const { return (uint32)_stride * 2; }

	// Pixel (x, y) of the picture; negative or too large coordinates reach into the border.
	uint16 &at(int x, int y) { return _pixels[index(x, y)]; }
	uint16 at(int x, int y) const { return _pixels[index(x, y)]; }

	// Fills picture and border.
	template <class F> void fillAll(F f) {
		const int rows = (int)(_pixels.size() / _stride);
		for (int y = -_top; y < rows - _top; ++y)
			for (int x = -_left; x < _stride - _left; ++x)
				at(x, y) = f(x, y);
	}

	const uint8 *area() const { return (const uint8 *)&_pixels[index(0, 0)]; }
	uint8 *area() { return (uint8 *)&_pixels[index(0, 0)]; }

private:
	size_t index(int x, int y) const { return (size_t)(y + _top) * _stride + (x + _left); }

	int _width, _height, _left, _top, _stride;
	std::vector<uint16> _pixels;
};

const uint16 kSentinel = 0xDEAD;

// An output surface filled with the sentinel; spare columns on the right show stray writes.
class Output {
public:
	Output(int width, int height, int spareColumns = 3)
	    : _stride(width + spareColumns), _height(height), _pixels((size_t)_stride * height, kSentinel) {}

	uint32 pitch() const { return (uint32)_stride * 2; }
	uint8 *data() { return (uint8 *)_pixels.data(); }
	uint16 at(int x, int y) const { return _pixels[(size_t)y * _stride + x]; }

	// Number of pixels outside the w x h top-left region that are no longer the sentinel.
	int strayWrites(int w, int h) const {
		int n = 0;
		for (int y = 0; y < _height; ++y)
			for (int x = 0; x < _stride; ++x)
				if ((x >= w || y >= h) && at(x, y) != kSentinel)
					++n;
		return n;
	}

private:
	int _stride, _height;
	std::vector<uint16> _pixels;
};

// Selects a layout for one test and puts the previous one back.
class FormatGuard {
public:
	explicit FormatGuard(uint32 format) : _saved(gBitFormat) {
		for (int i = 0; i < 16; ++i)
			_savedMatrix[i] = g_dotmatrix[i];
		InitScalers(format);
	}
	~FormatGuard() {
		gBitFormat = _saved;
		for (int i = 0; i < 16; ++i)
			g_dotmatrix[i] = _savedMatrix[i];
	}

private:
	int _saved;
	uint16 _savedMatrix[16];
};

} // namespace scaler_test

#endif
