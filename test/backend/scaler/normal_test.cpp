// Normal1x, Normal2x, Normal3x and the 1.5x enlargement, pixel by pixel in both layouts.
#include <gtest/gtest.h>

#include "backend/scaler/scalers.h"
#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

Picture randomPicture(int w, int h, int format, unsigned seed) {
	std::mt19937 rng(seed);
	Picture p(w, h);
	p.fillAll([&](int, int) { return randomPixel(rng, layout(format)); });
	return p;
}

TEST(NormalScalerTest, Normal1xCopiesContiguousAndStridedRows) {
	// Contiguous: both pitches are 2 x width.
	Picture src = randomPicture(5, 3, 565, 1);
	std::vector<uint16> tight(15, kSentinel);
	Normal1x(src.area(), src.pitch(), (uint8 *)tight.data(), 10, 5, 3);
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 5; ++x)
			EXPECT_EQ(tight[y * 5 + x], src.at(x, y));

	// Strided on both sides: the bytes between rows stay untouched.
	Picture wide(7, 4, 1, 1, 2, 1);
	std::mt19937 rng(2);
	wide.fillAll([&](int, int) { return (uint16)rng(); });
	Output out(7, 4);
	Normal1x(wide.area(), wide.pitch(), out.data(), out.pitch(), 7, 4);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 7; ++x)
			EXPECT_EQ(out.at(x, y), wide.at(x, y));
	EXPECT_EQ(out.strayWrites(7, 4), 0);

	Normal1x(wide.area(), wide.pitch(), out.data(), out.pitch(), 0, 4);
	Normal1x(wide.area(), wide.pitch(), out.data(), out.pitch(), 7, -1);
}

TEST(NormalScalerTest, Normal2xAndNormal3xRepeatEveryPixel) {
	Picture src = randomPicture(5, 3, 565, 3);
	for (int factor = 2; factor <= 3; ++factor) {
		Output out(5 * factor, 3 * factor);
		(factor == 2 ? Normal2x : Normal3x)(src.area(), src.pitch(), out.data(), out.pitch(), 5, 3);
		for (int y = 0; y < 3 * factor; ++y)
			for (int x = 0; x < 5 * factor; ++x)
				ASSERT_EQ(out.at(x, y), src.at(x / factor, y / factor)) << factor << " " << x << "," << y;
		EXPECT_EQ(out.strayWrites(5 * factor, 3 * factor), 0);
	}
}

TEST(NormalScalerTest, Normal2xIntoRowsOffTheWordGrid) {
	Picture src = randomPicture(3, 2, 565, 4);
	// Destination starting at an odd pixel and with an odd pitch in pixels.
	std::vector<uint16> buf(1 + 7 * 4 + 2, kSentinel);
	Normal2x(src.area(), src.pitch(), (uint8 *)(buf.data() + 1), 7 * 2, 3, 2);
	for (int y = 0; y < 4; ++y) {
		for (int x = 0; x < 6; ++x)
			EXPECT_EQ(buf[1 + y * 7 + x], src.at(x / 2, y / 2));
		EXPECT_EQ(buf[1 + y * 7 + 6], kSentinel);
	}
	EXPECT_EQ(buf[0], kSentinel);
}

// The 3x3 output of every 2x2 block, from the block rule with reference means.
void checkNormal1o5x(int format, int w, int h) {
	SCOPED_TRACE(testing::Message() << format << " " << w << "x" << h);
	const Layout &l = layout(format);
	FormatGuard guard(format);
	Picture src = randomPicture(w, h, format, (unsigned)(w * 31 + h));
	const int outW = w * 3 / 2, outH = h * 3 / 2;
	Output out(outW, outH);
	Normal1o5x(src.area(), src.pitch(), out.data(), out.pitch(), w, h);
	for (int y = 0; y < outH; ++y) {
		for (int x = 0; x < outW; ++x) {
			const int bx = x / 3 * 2, by = y / 3 * 2, cx = x % 3, cy = y % 3;
			// Column 1 of a block blends columns bx and bx + 1, column 2 is bx + 1; likewise for rows.
			std::vector<std::pair<uint16, int>> terms;
			for (int dy = 0; dy < 2; ++dy)
				for (int dx = 0; dx < 2; ++dx) {
					const bool useX = cx == 1 || (cx == 0 ? dx == 0 : dx == 1);
					const bool useY = cy == 1 || (cy == 0 ? dy == 0 : dy == 1);
					if (useX && useY)
						terms.push_back({src.at(bx + dx, by + dy), 1});
				}
			uint16 expected = terms.size() == 1   ? terms[0].first
			                  : terms.size() == 2 ? refMean(l, terms[0].first, terms[1].first)
			                                      : refMean4(l, terms[0].first, terms[1].first,
			                                                 terms[2].first, terms[3].first);
			ASSERT_EQ(out.at(x, y), expected) << x << "," << y;
		}
	}
	EXPECT_EQ(out.strayWrites(outW, outH), 0);
}

TEST(NormalScalerTest, Normal1o5xBlocks) {
	for (int format : {565, 555}) {
		checkNormal1o5x(format, 2, 2);
		checkNormal1o5x(format, 6, 4);
	}
}

TEST(NormalScalerTest, Normal1o5xOfTheFourPrimaries) {
	FormatGuard guard(565);
	Picture src(2, 2);
	src.at(0, 0) = 0xF800;
	src.at(1, 0) = 0x001F;
	src.at(0, 1) = 0x07E0;
	src.at(1, 1) = 0x0000;
	Output out(3, 3);
	Normal1o5x(src.area(), src.pitch(), out.data(), out.pitch(), 2, 2);
	const uint16 expected[3][3] = {
	    {0xF800, 0x780F, 0x001F}, {0x7BE0, 0x39E7, 0x000F}, {0x07E0, 0x03E0, 0x0000}};
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x)
			EXPECT_EQ(out.at(x, y), expected[y][x]) << x << "," << y;
}

TEST(NormalScalerTest, Normal1o5xOddSizesStayInsideBothBuffers) {
	// An 11 by 11 cursor shown at 1.5x is 16 by 16; the exactly sized source has no border to read.
	for (int format : {565, 555}) {
		checkNormal1o5x(format, 11, 11);
		checkNormal1o5x(format, 3, 1);
		checkNormal1o5x(format, 1, 3);
	}
}

} // namespace
