// The palette look-up against a plain per-pixel table read, over widths and output offsets that take
// every path (a leading pixel, words of pixel pairs, an odd last pixel, rows off the 2-byte grid), and the
// fused convert-and-stretch against converting first and stretching after.
#include "backend/scaler/palette-lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "backend/scaler/stretch.h"
#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

const uint16 kSentinel = 0xBEEF;

std::vector<uint16> randomMap(std::mt19937 &rng) {
	std::vector<uint16> map(256);
	for (uint16 &p : map)
		p = (uint16)rng();
	return map;
}

// Pixels whose every channel is at an edge (0, 1, its maximum less one or its maximum) in the given layout:
// blends of them carry, round and saturate wherever a channel can.
std::vector<uint16> channelEdgeMap(int format) {
	const int greenBits = format == 565 ? 6 : 5;
	std::vector<uint16> edges;
	for (int r : {0, 1, 30, 31})
		for (int g : {0, 1, (1 << greenBits) - 2, (1 << greenBits) - 1})
			for (int b : {0, 1, 30, 31})
				edges.push_back((uint16)((r << (5 + greenBits)) | (g << 5) | b));
	std::vector<uint16> map(256);
	for (int i = 0; i < 256; ++i)
		map[i] = edges[(i * 37) % edges.size()];
	return map;
}

TEST(PaletteLookupTest, EveryWidthAndOffsetMatchesTheTable) {
	const uint8 kUntouched = 0xA5;
	std::mt19937 rng(7);
	const std::vector<uint16> map = randomMap(rng);
	for (int rows : {1, 3})
		for (int width : {0, 1, 2, 3, 4, 5, 6, 7, 14, 31, 64, 65, 320}) {
			// Byte offsets of the rows from a 4-byte boundary: words from the start, after one pixel, or none
			// at all (off the 2-byte grid).
			for (int offset : {0, 2, 1}) {
				SCOPED_TRACE(testing::Message()
				             << "width " << width << " offset " << offset << " rows " << rows);
				const int srcPitch = width + 5;
				std::vector<uint8> src((size_t)srcPitch * rows);
				for (uint8 &i : src)
					i = (uint8)rng();
				// A margin of four bytes on either side of every row.
				const int dstPitch = 2 * width + 8;
				std::vector<uint32> storage(((size_t)dstPitch * rows + 4) / 4 + 1);
				uint8 *const dst = (uint8 *)storage.data() + offset;
				memset(dst, kUntouched, (size_t)dstPitch * rows);
				convertIndexedPixels(src.data() + 1, srcPitch, dst + 4, dstPitch, width, rows, map.data());
				for (int y = 0; y < rows; ++y)
					for (int b = 0; b < dstPitch; ++b) {
						const int col = (b - 4) / 2;
						uint8 expected = kUntouched;
						if (b >= 4 && col < width) {
							const uint16 p = map[src[(size_t)y * srcPitch + 1 + col]];
							memcpy(&expected, (const uint8 *)&p + (b - 4) % 2, 1);
						}
						ASSERT_EQ(dst[(size_t)y * dstPitch + b], expected) << "byte " << b << " row " << y;
					}
			}
		}
}

// Rectangles from the first or last line of a group of five: converting and stretching in one pass gives the
// pixels of converting into the display and stretching there.
TEST(PaletteLookupTest, ConvertAndStretchInOnePassMatchesTwoPasses) {
	struct Case {
		int x, width, srcY, height;
		int screenWidth = 0; // of the game screen and the display; 0: the rectangle's, with a margin
	};
	// Whole groups of five lines and a group's first lines at the end, after the last line of a group
	// (srcY % 5 == 4) or not. The handheld's screens (320 columns of indices onto 320 columns of 16-bit
	// pixels) have a kernel of their own; rows off the 4-byte grid (odd x and pitch) are converted, then
	// stretched.
	const Case cases[] = {
	    {0, 320, 0, 200},      {2, 14, 5, 12},        {4, 40, 10, 3},      {0, 64, 20, 1},
	    {6, 34, 15, 9},        {2, 36, 49, 34},       {0, 8, 4, 1},        {0, 8, 9, 2},
	    {4, 66, 14, 7},        {64, 32, 49, 34},      {0, 30, 0, 21},      {0, 2, 4, 11},
	    {0, 96, 0, 23},        {2, 90, 4, 26},        {0, 32, 10, 10},     {64, 32, 50, 33, 320},
	    {62, 36, 49, 34, 320}, {288, 32, 4, 21, 320}, {0, 6, 195, 5, 320}, {1, 14, 5, 12},
	    {3, 40, 4, 13},        {1, 8, 9, 2}};
	for (int format : {565, 555}) {
		SCOPED_TRACE(format);
		FormatGuard guard(format);
		std::mt19937 rng(format);
		const std::pair<const char *, std::vector<uint16>> maps[] = {
		    {"random", randomMap(rng)}, {"channel edges", channelEdgeMap(format)}};
		for (const auto &[mapName, map] : maps)
			for (const Case &c : cases) {
				SCOPED_TRACE(testing::Message()
				             << mapName << " " << c.x << " " << c.width << " " << c.srcY << " " << c.height);
				const int surfaceWidth = c.screenWidth ? c.screenWidth : c.x + c.width + 2;
				const int surfaceRows = stretchedRow(c.srcY + c.height) + 2;
				const int srcPitch = c.screenWidth ? c.screenWidth : c.width;
				std::vector<uint8> screen((size_t)srcPitch * c.height);
				for (uint8 &i : screen)
					i = (uint8)rng();
				const uint8 *const src = screen.data() + (c.screenWidth ? c.x : 0);
				std::vector<uint16> fused((size_t)surfaceWidth * surfaceRows, kSentinel);
				std::vector<uint16> twoPass = fused;
				const uint32 pitch = (uint32)surfaceWidth * 2;
				const int y = stretchedRow(c.srcY);

				convertIndexedPixels(src, srcPitch,
				                     (uint8 *)(twoPass.data() + (size_t)y * surfaceWidth + c.x), pitch,
				                     c.width, c.height, map.data());
				const int expectedHeight =
				    stretch200To240((uint8 *)twoPass.data(), pitch, c.width, c.height, c.x, y, c.srcY);

				EXPECT_EQ(convertStretched200To240(src, srcPitch, map.data(), (uint8 *)fused.data(), pitch,
				                                   c.width, c.height, c.x, c.srcY),
				          expectedHeight);
				ASSERT_EQ(fused, twoPass);
			}
	}
}

} // namespace
