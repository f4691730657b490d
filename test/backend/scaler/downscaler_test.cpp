// The half-size reductions in both layouts, against per-channel means.
#include "backend/scaler/downscaler.h"

#include <gtest/gtest.h>

#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

// Runs the two half-size reductions on small pictures and compares each output pixel with the
// reference mean of the two or four source pixels it covers. A format guard is set before the
// scaler runs, and the reference uses the layout of the same format. After the pixels, the tests
// check that nothing outside the expected output area was written. Odd heights, odd widths and
// empty areas are covered as well.
TEST(DownscaleAllByHalfTest, EveryBlockBecomesItsMean) {
	for (int format : {565, 555}) {
		SCOPED_TRACE(format);
		const Layout &l = layout(format);
		FormatGuard guard(format);
		std::mt19937 rng(format);
		// Height 3 gives 3 / 2 = 1 output row, so the last source row has no partner and must not
		// contribute.
		for (int h : {2, 3, 6}) {
			Picture src(8, h);
			src.fillAll([&](int, int) { return randomPixel(rng, l); });
			Output out(4, h / 2);
			DownscaleAllByHalf(src.area(), src.pitch(), out.data(), out.pitch(), 8, h);
			for (int y = 0; y < h / 2; ++y)
				for (int x = 0; x < 4; ++x)
					ASSERT_EQ(out.at(x, y), refMean4(l, src.at(2 * x, 2 * y), src.at(2 * x + 1, 2 * y),
					                                 src.at(2 * x, 2 * y + 1), src.at(2 * x + 1, 2 * y + 1)))
					    << h << " " << x << "," << y;
			EXPECT_EQ(out.strayWrites(4, h / 2), 0) << h;
		}
	}
}

TEST(DownscaleAllByHalfTest, SmallAreas) {
	FormatGuard guard(565);
	Picture src(4, 3);
	// Row 2 holds a different colour, so reading it would disturb the result; the rows above
	// alternate black and white, and each block averages to 0x7BEF.
	src.fillAll([](int x, int y) { return (uint16)(y == 2 ? 0x1234 : (x & 1) ? 0xFFFF : 0x0000); });
	Output out(2, 2);
	// A 4 by 2 area gives 2 by 1 pixels; a height of 3 still gives one row.
	DownscaleAllByHalf(src.area(), src.pitch(), out.data(), out.pitch(), 4, 3);
	EXPECT_EQ(out.at(0, 0), 0x7BEF);
	EXPECT_EQ(out.at(1, 0), 0x7BEF);
	EXPECT_EQ(out.strayWrites(2, 1), 0);
	// Height 1 halves to no rows and width 0 has no columns, so neither call may touch the second
	// output row.
	DownscaleAllByHalf(src.area(), src.pitch(), out.data(), out.pitch(), 4, 1);
	DownscaleAllByHalf(src.area(), src.pitch(), out.data(), out.pitch(), 0, 2);
	EXPECT_EQ(out.strayWrites(2, 1), 0);
}

TEST(DownscaleAllByHalfTest, OddWidthTakesTheBorderColumn) {
	FormatGuard guard(565);
	const Layout &l = layout(565);
	Picture src(3, 2, 0, 0, 1, 0); // one column of border on the right
	std::mt19937 rng(3);
	src.fillAll([&](int, int) { return randomPixel(rng, l); });
	Output out(2, 1);
	DownscaleAllByHalf(src.area(), src.pitch(), out.data(), out.pitch(), 3, 2);
	// Width 3 rounds up to two output pixels: the second covers source columns 2 and 3, and column
	// 3 exists only in the border.
	EXPECT_EQ(out.at(1, 0), refMean4(l, src.at(2, 0), src.at(3, 0), src.at(2, 1), src.at(3, 1)));
	EXPECT_EQ(out.strayWrites(2, 1), 0);
}

TEST(DownscaleHorizByHalfTest, EveryPairBecomesItsMean) {
	for (int format : {565, 555}) {
		SCOPED_TRACE(format);
		const Layout &l = layout(format);
		FormatGuard guard(format);
		std::mt19937 rng(format + 1);
		Picture src(6, 3);
		src.fillAll([&](int, int) { return randomPixel(rng, l); });
		// A white and black first pair gives a mean that can be checked below as a literal, apart
		// from the reference function.
		src.at(0, 0) = l.white;
		src.at(1, 0) = 0;
		Output out(3, 3);
		DownscaleHorizByHalf(src.area(), src.pitch(), out.data(), out.pitch(), 6, 3);
		for (int y = 0; y < 3; ++y)
			for (int x = 0; x < 3; ++x)
				ASSERT_EQ(out.at(x, y), refMean(l, src.at(2 * x, y), src.at(2 * x + 1, y))) << x << "," << y;
		EXPECT_EQ(out.at(0, 0), format == 565 ? 0x7BEF : 0x3DEF);
		EXPECT_EQ(out.strayWrites(3, 3), 0);

		Output untouched(3, 1);
		DownscaleHorizByHalf(src.area(), src.pitch(), untouched.data(), untouched.pitch(), 6, 0);
		EXPECT_EQ(untouched.strayWrites(0, 0), 0);
	}
}

} // namespace
