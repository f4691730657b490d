// Uncompressed 24-bit BMP files written by the tests that need a picture file (themes, keyboard packs).
#ifndef TEST_SUPPORT_BMP_WRITER_H
#define TEST_SUPPORT_BMP_WRITER_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "test/support/byte_writers.h"

namespace TestSupport {

struct Rgb {
	uint8_t r, g, b;
};

// A bottom-up 24-bit BMP of w x h pixels coloured by pixel(x, y).
inline std::string makeBmp(int w, int h, const std::function<Rgb(int, int)> &pixel) {
	const int rowBytes = (w * 3 + 3) & ~3;
	const uint32_t dataSize = (uint32_t)(rowBytes * h);
	std::string out = "BM";
	putLE32(out, 54 + dataSize);
	putLE32(out, 0);
	putLE32(out, 54); // the pixels' offset
	putLE32(out, 40); // the info header's size
	putLE32(out, (uint32_t)w);
	putLE32(out, (uint32_t)h);
	putLE16(out, 1);  // planes
	putLE16(out, 24); // bits per pixel
	putLE32(out, 0);  // no compression
	putLE32(out, dataSize);
	putLE32(out, 2835); // 72 dpi across
	putLE32(out, 2835); // and down
	putLE32(out, 0);
	putLE32(out, 0);
	for (int y = h - 1; y >= 0; --y) {
		for (int x = 0; x < w; ++x) {
			const Rgb c = pixel(x, y);
			out += (char)c.b;
			out += (char)c.g;
			out += (char)c.r;
		}
		out.append((size_t)(rowBytes - w * 3), '\0');
	}
	return out;
}

// The same with the pixels given row by row, top row first.
inline std::string makeBmp(int w, int h, const std::vector<Rgb> &pixels) {
	return makeBmp(w, h, [&](int x, int y) { return pixels[(size_t)(y * w + x)]; });
}

} // namespace TestSupport

#endif
