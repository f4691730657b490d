// TV2x and DotMatrix pixel by pixel in both layouts.
#include <gtest/gtest.h>

#include "backend/scaler/scalers.h"
#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

// Even output rows must equal the source pixel, odd rows floor(7 * channel / 8), taken per channel
// so that no remainder spills into a neighbour.
TEST(TV2xTest, UpperRowCopiesLowerRowAtSevenEighths) {
	for (int format : {565, 555}) {
		SCOPED_TRACE(format);
		const Layout &l = layout(format);
		FormatGuard guard(format);
		std::mt19937 rng(format);
		Picture src(5, 3);
		src.fillAll([&](int, int) { return randomPixel(rng, l); });
		// Set after the random fill, which would overwrite it; the literal check at the end reads
		// this pixel.
		src.at(0, 0) = l.white;
		src.at(4, 2) = 0;
		Output out(10, 6);
		TV2x(src.area(), src.pitch(), out.data(), out.pitch(), 5, 3);
		for (int y = 0; y < 6; ++y)
			for (int x = 0; x < 10; ++x) {
				const uint16 p = src.at(x / 2, y / 2);
				const uint16 expected = (y & 1) ? weighted(l, {{p, 7}}, 8) : p;
				ASSERT_EQ(out.at(x, y), expected) << x << "," << y;
			}
		// The output has three spare columns but no spare row, so this catches writes past the
		// right edge only.
		EXPECT_EQ(out.strayWrites(10, 6), 0);
		// White by hand: 31 * 7 / 8 = 27 and 63 * 7 / 8 = 55, which pack to 0xDEFB in 565; 27 in
		// all three channels gives 0x6F7B in 555.
		EXPECT_EQ(out.at(1, 1), format == 565 ? 0xDEFB : 0x6F7B);
	}
}

TEST(DotMatrixTest, WhiteShowsTheMaskPattern) {
	FormatGuard guard(565);
	Picture src(2, 2);
	src.fillAll([](int, int) { return (uint16)0xFFFF; });
	Output out(4, 4);
	DotMatrix(src.area(), src.pitch(), out.data(), out.pitch(), 2, 2);
	// Top left: 0xFFFF >> 2 = 0x3FFF, masked with 0x01E0 leaves 0x01E0, and 0xFFFF - 0x01E0 =
	// 0xFE1F.
	const uint16 expected[4][4] = {{0xFE1F, 0xFFF8, 0xC7FF, 0xFFFF},
	                               {0xC618, 0xFFFF, 0xC618, 0xFFFF},
	                               {0xC7FF, 0xFFFF, 0xFE1F, 0xFFF8},
	                               {0xC618, 0xFFFF, 0xC618, 0xFFFF}};
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(out.at(x, y), expected[y][x]) << x << "," << y;
}

TEST(DotMatrixTest, EveryOutputPixelTakesTheMaskOfItsPosition) {
	for (int format : {565, 555}) {
		SCOPED_TRACE(format);
		const Layout &l = layout(format);
		FormatGuard guard(format);
		// The layout's values of (0, 63, 0), (0, 0, 63), (63, 0, 0) and (63, 63, 63).
		const uint16 g = format == 565 ? 0x01E0 : 0x00E0, b = 0x0007, r = format == 565 ? 0x3800 : 0x1C00,
		             w = (uint16)(g | b | r);
		// The 10 x 6 output exceeds this 4 x 4 tile both ways, so the wrap-around is covered too.
		const uint16 masks[4][4] = {{g, b, r, 0}, {w, 0, w, 0}, {r, 0, g, b}, {w, 0, w, 0}};
		std::mt19937 rng(7);
		Picture src(5, 3);
		src.fillAll([&](int, int) { return randomPixel(rng, l); });
		Output out(10, 6);
		DotMatrix(src.area(), src.pitch(), out.data(), out.pitch(), 5, 3);
		for (int y = 0; y < 6; ++y)
			for (int x = 0; x < 10; ++x) {
				const uint16 p = src.at(x / 2, y / 2);
				// Each mask drops the bits shifted in from the channel above, so a channel loses
				// at most a quarter of itself and never borrows.
				ASSERT_EQ(out.at(x, y), (uint16)(p - ((p >> 2) & masks[y % 4][x % 4]))) << x << "," << y;
			}
		EXPECT_EQ(out.strayWrites(10, 6), 0);
	}
}

TEST(DotMatrixTest, EmptyMasksSubtractNothing) {
	FormatGuard guard(565);
	// Must follow the guard, whose constructor builds the masks; its destructor restores the
	// earlier ones.
	for (int i = 0; i < 16; ++i)
		g_dotmatrix[i] = 0;
	Picture src(2, 1);
	src.at(0, 0) = 0x1234;
	src.at(1, 0) = 0xFFFF;
	Output out(4, 2);
	DotMatrix(src.area(), src.pitch(), out.data(), out.pitch(), 2, 1);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(out.at(x, y), src.at(x / 2, 0));
}

} // namespace
