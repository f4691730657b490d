// The masked pixel arithmetic against per-channel floor means, in both layouts.
#include "backend/scaler/blend.h"

#include <gtest/gtest.h>

#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

// Compares the masked blends with per-channel references, one pixel format per instantiation. Four
// pixels are drawn per round: first each combination of the eight corner colours, then 20000
// random sets from a generator seeded with the format number. The same four pixels go through the
// single-pixel blends and, packed two to a word, through the pair versions. A separate test pins a
// few results as literals, so these do not depend on the reference code.
template <int F> void checkBlends() {
	const Layout &l = layout(F);
	std::mt19937 rng(F);
	// Extremes first (black, white, single channels at full and at 1), then random pixels.
	std::vector<uint16> corners = {0, l.white, 1, (uint16)(1 << l.shift[1]), (uint16)(1 << l.shift[0])};
	for (int c = 0; c < 3; ++c)
		corners.push_back((uint16)(((1 << l.bits[c]) - 1) << l.shift[c]));
	const int n = (int)corners.size();
	const int combinations = n * n * n * n;
	for (int i = 0; i < combinations + 20000; ++i) {
		uint16 p[4];
		// The index is read as four base-n digits, lowest first: with n = 8, i = 10 gives corners
		// 2, 1, 0, 0.
		for (int k = 0, digit = i; k < 4; ++k, digit /= n)
			p[k] = i < combinations ? corners[digit % n] : randomPixel(rng, l);
		SCOPED_TRACE(testing::Message()
		             << F << " " << std::hex << p[0] << " " << p[1] << " " << p[2] << " " << p[3]);
		ASSERT_EQ(meanOf2<F>(p[0], p[1]), refMean(l, p[0], p[1]));
		ASSERT_EQ(meanOf2Shifted<F>(p[0], p[1]), refMean(l, p[0], p[1]));
		ASSERT_EQ(meanOf4<F>(p[0], p[1], p[2], p[3]), refMean4(l, p[0], p[1], p[2], p[3]));
		ASSERT_EQ(blend31<F>(p[0], p[1]), refBlend31(l, p[0], p[1]));
		ASSERT_EQ(blend611<F>(p[0], p[1], p[2]), refBlend611(l, p[0], p[1], p[2]));

		// Two pixels per word: each half on its own.
		const uint32 a = p[0] | ((uint32)p[2] << 16), b = p[1] | ((uint32)p[3] << 16);
		const uint32 mean = meanOf2Pair<F>(a, b);
		ASSERT_EQ(mean & 0xFFFF, refMean(l, p[0], p[1]));
		ASSERT_EQ(mean >> 16, refMean(l, p[2], p[3]));
		const uint32 b31 = blend31Pair<F>(a, b);
		ASSERT_EQ(b31 & 0xFFFF, refBlend31(l, p[0], p[1]));
		ASSERT_EQ(b31 >> 16, refBlend31(l, p[2], p[3]));
	}
}

TEST(ScalerBlendTest, MaskedMeansAreChannelFloorsIn565) {
	checkBlends<565>();
}

TEST(ScalerBlendTest, MaskedMeansAreChannelFloorsIn555) {
	checkBlends<555>();
}

TEST(ScalerBlendTest, KnownValues) {
	EXPECT_EQ(meanOf2<565>(0xF800, 0x001F), 0x780F);
	EXPECT_EQ(meanOf2<565>(0xFFFF, 0x0000), 0x7BEF);
	EXPECT_EQ(meanOf2Shifted<565>(0xFFFF, 0x0000), 0x7BEF);
	EXPECT_EQ(meanOf4<565>(0x0000, 0xFFFF, 0xFFFF, 0x0000), 0x7BEF);
	// With weights 6, 1, 1 over 8, blue is (186 + 0 + 1) / 8 = 23, red 186 / 8 = 23 and green 378
	// / 8 = 47, which pack to 0xBDF7.
	EXPECT_EQ(blend611<565>(0xFFFF, 0x0000, 0x0001), 0xBDF7);
	EXPECT_EQ(meanOf2<555>(0x7FFF, 0x0000), 0x3DEF);
}

} // namespace
