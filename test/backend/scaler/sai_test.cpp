// The 2xSaI family against reference versions written from the rules with per-channel blends, over
// pictures whose border (one row above, two below, one pixel left, two right) is exactly allocated.
#include <gtest/gtest.h>

#include <functional>

#include "backend/scaler/scalers.h"
#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

// The 4x4 neighbourhood of (x, y) by offsets: n(dx, dy) with dx, dy from -1 to 2.
struct Around {
	// Held by reference, so the picture must outlive this object; coordinates may reach into the
	// border, as dx = -1 at x = 0 reads column -1.
	const Picture &pic;
	int x, y;
	uint16 operator()(int dx, int dy) const { return pic.at(x + dx, y + dy); }
};

// +1 when c and d both equal b and both differ from a; -1 when both equal a; 0 otherwise.
int refVote(uint16 a, uint16 b, uint16 c, uint16 d) {
	// With a = 1 and b = 2, neighbours 2, 2 give +1, neighbours 1, 1 give -1, and a mixed pair
	// gives 0. If a equals b the first test cannot hold, so the vote is then 0 or -1.
	if (c == b && d == b && c != a && d != a)
		return 1;
	if (c == a && d == a)
		return -1;
	return 0;
}

struct Out {
	uint16 tl, tr, bl, br;
};

// Expects a callable named n in the enclosing function and declares the sixteen neighbours as
// locals. C, E, S and SE form the 2x2 square being enlarged, and the other twelve surround it. The
// casts to void cover the four outer corners, which some of the reference functions do not read.
#define NEIGHBOURS                                                                                           \
	const uint16 NW = n(-1, -1), N = n(0, -1), NE = n(1, -1), NEE = n(2, -1);                                \
	const uint16 W = n(-1, 0), C = n(0, 0), E = n(1, 0), EE = n(2, 0);                                       \
	const uint16 SW = n(-1, 1), S = n(0, 1), SE = n(1, 1), SEE = n(2, 1);                                    \
	const uint16 SSW = n(-1, 2), SS = n(0, 2), SSE = n(1, 2), SSEE = n(2, 2);                                \
	(void)NW;                                                                                                \
	(void)NEE;                                                                                               \
	(void)SSW;                                                                                               \
	(void)SSEE

// The right-hand outputs come from comparing the two diagonals of the square, C-SE and S-E. The
// left-hand outputs are worked out afterwards by separate tests and only ever hold C, S or their
// mean.
Out refSuper2xSaI(const Layout &l, const Around &n) {
	NEIGHBOURS;
	Out o;
	if (S == E && C != SE) {
		o.tr = o.br = S;
	} else if (C == SE && S != E) {
		o.tr = o.br = C;
	} else if (C == SE && S == E) {
		// Both diagonals are uniform here, so the surroundings decide. A pair equal to C counts +1
		// and a pair equal to E counts -1; a positive sum selects E, the colour less common around
		// the square. If C equals E the sum cannot be positive, and both remaining results are C.
		const int r =
		    refVote(E, C, SW, SS) + refVote(E, C, W, N) + refVote(E, C, SSE, SEE) + refVote(E, C, NE, EE);
		o.tr = o.br = r > 0 ? E : r < 0 ? C : refMean(l, C, E);
	} else {
		// Reached only when neither diagonal is equal. The 3:1 blend leans towards a colour that
		// continues as an edge past the square; otherwise the output is the plain mean.
		if (E == SE && SE == SS && S != SSE && SE != SSW)
			o.br = refBlend31(l, SE, S);
		else if (C == S && S == SSE && SS != SE && S != SSEE)
			o.br = refBlend31(l, S, SE);
		else
			o.br = refMean(l, S, SE);
		if (E == SE && E == N && C != NE && E != NW)
			o.tr = refBlend31(l, E, C);
		else if (C == S && C == NE && N != E && C != NEE)
			o.tr = refBlend31(l, C, E);
		else
			o.tr = refMean(l, C, E);
	}
	const bool blendBL =
	    (C == SE && S != E && W == C && C != SSE) || (C == SW && E == C && W != S && C != SSW);
	o.bl = blendBL ? refMean(l, S, C) : S;
	const bool blendTL =
	    (S == E && C != SE && SW == S && S != NE) || (W == S && SE == S && SW != C && S != NW);
	o.tl = blendTL ? refMean(l, S, C) : C;
	return o;
}

// An equal diagonal is copied to its own two corners, and the other two corners are blended. The
// tests on outer neighbours choose between a 3:1 blend and an even mean.
Out refSuperEagle(const Layout &l, const Around &n) {
	NEIGHBOURS;
	Out o;
	if (S == E && C != SE) {
		o.tr = o.bl = S;
		o.tl = (SW == S || E == NE) ? refBlend31(l, S, C) : refMean(l, C, E);
		o.br = (E == EE || S == SS) ? refBlend31(l, S, SE) : refMean(l, S, SE);
	} else if (C == SE && S != E) {
		o.tl = o.br = C;
		o.tr = (N == C || SE == SEE) ? refBlend31(l, C, E) : refMean(l, C, E);
		// SE equals C in this branch, so the mean of S and SE is also the mean of S and C.
		o.bl = (SE == SSE || W == C) ? refBlend31(l, C, S) : refMean(l, S, SE);
	} else if (C == SE && S == E) {
		const int r =
		    refVote(E, C, SW, SS) + refVote(E, C, W, N) + refVote(E, C, SSE, SEE) + refVote(E, C, NE, EE);
		// The votes count as in refSuper2xSaI: a positive sum means C dominates outside, so the
		// S-E diagonal stays pure and the other two corners are softened. A tie keeps both
		// diagonals unblended.
		if (r > 0) {
			o.tr = o.bl = S;
			o.tl = o.br = refMean(l, C, E);
		} else if (r < 0) {
			o.tl = o.br = C;
			o.tr = o.bl = refMean(l, C, E);
		} else {
			o.tl = o.br = C;
			o.tr = o.bl = S;
		}
	} else {
		// Each corner takes six eighths of its own pixel and one eighth of each of the two pixels
		// of the square that share a side with it.
		o.tl = refBlend611(l, C, S, E);
		o.tr = refBlend611(l, E, C, SE);
		o.bl = refBlend611(l, S, C, SE);
		o.br = refBlend611(l, SE, S, E);
	}
	return o;
}

// The top left output is C in every case. The other three depend on which diagonals are equal, and
// tr and bl fall back to the mean of C with E or with S unless the outer neighbours show that one
// colour continues.
Out ref2xSaI(const Layout &l, const Around &n) {
	NEIGHBOURS;
	Out o;
	o.tl = C;
	if (C == SE && E != S) {
		o.tr = ((C == N && E == SEE) || (C == S && C == NE && E != N && E == NEE)) ? C : refMean(l, C, E);
		o.bl = ((C == W && S == SSE) || (C == E && C == SW && W != S && S == SSW)) ? C : refMean(l, C, S);
		o.br = C;
	} else if (E == S && C != SE) {
		o.tr = ((E == NE && C == SW) || (E == N && E == SE && C != NE && C == NW)) ? E : refMean(l, C, E);
		o.bl = ((S == SW && C == NE) || (S == W && S == SE && C != SW && C == NW)) ? S : refMean(l, C, S);
		o.br = E;
	} else if (C == SE && E == S) {
		// With both diagonals equal, C == E means the whole square has one colour. Handling it
		// first also ensures that C and E differ in the votes below.
		if (C == E) {
			o.tr = o.bl = o.br = C;
		} else {
			o.tr = refMean(l, C, E);
			o.bl = refMean(l, C, S);
			// Swapping the first two arguments of refVote flips its sign when they differ, so the
			// four terms pull the same way: neighbours equal to E add and neighbours equal to C
			// subtract. Two E pairs and no C pair give r = 2, and br becomes C, the colour less
			// common outside.
			const int r =
			    refVote(C, E, W, N) - refVote(E, C, EE, NE) - refVote(E, C, SW, SS) + refVote(C, E, SEE, SSE);
			o.br = r > 0 ? C : r < 0 ? E : refMean4(l, C, E, S, SE);
		}
	} else {
		o.br = refMean4(l, C, E, S, SE);
		if (C == S && C == NE && E != N && E == NEE)
			o.tr = C;
		else if (E == N && E == SE && C != NE && C == NW)
			o.tr = E;
		else
			o.tr = refMean(l, C, E);
		if (C == E && C == SW && W != S && S == SSW)
			o.bl = C;
		else if (S == W && S == SE && C != SW && C == NW)
			o.bl = S;
		else
			o.bl = refMean(l, C, S);
	}
	return o;
}

struct Family {
	const char *name;
	ScalerProc *front;
	// Computes the 2x2 block of a single source pixel, whereas the front draws a whole area.
	Out (*reference)(const Layout &, const Around &);
};

const Family kFamilies[] = {
    {"_2xSaI", _2xSaI, ref2xSaI},
    {"Super2xSaI", Super2xSaI, refSuper2xSaI},
    {"SuperEagle", SuperEagle, refSuperEagle},
};

// The area at (0, 0) of a picture with the family's exact border.
Picture bordered(int w, int h) {
	// Offsets -1 to 2 at the last pixel (w - 1, h - 1) reach column w + 1 and row h + 1, which are
	// the second border column and row. The border arguments run left, top, right, bottom.
	return Picture(w, h, 1, 1, 2, 2);
}

// The front receives no format argument, so the caller must hold a FormatGuard for the same
// format; the format passed here only selects the layout of the reference blends. The source must
// have the border made by bordered.
void runAndCompare(const Family &f, int format, const Picture &src) {
	const Layout &l = layout(format);
	const int w = src.width(), h = src.height();
	Output out(2 * w, 2 * h);
	f.front(src.area(), src.pitch(), out.data(), out.pitch(), w, h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			const Out o = f.reference(l, Around{src, x, y});
			ASSERT_EQ(out.at(2 * x, 2 * y), o.tl) << x << "," << y;
			ASSERT_EQ(out.at(2 * x + 1, 2 * y), o.tr) << x << "," << y;
			ASSERT_EQ(out.at(2 * x, 2 * y + 1), o.bl) << x << "," << y;
			ASSERT_EQ(out.at(2 * x + 1, 2 * y + 1), o.br) << x << "," << y;
		}
	EXPECT_EQ(out.strayWrites(2 * w, 2 * h), 0);
}

TEST(SaIFamilyTest, MatchesTheRulesOnFewColourPictures) {
	for (const Family &f : kFamilies)
		for (int format : {565, 555}) {
			SCOPED_TRACE(testing::Message() << f.name << " " << format);
			FormatGuard guard(format);
			const Layout &l = layout(format);
			for (unsigned seed = 0; seed < 40; ++seed) {
				std::mt19937 rng(seed);
				// Two to four colours: equal neighbours are frequent, so every branch is taken.
				const int colourCount = 2 + (int)seed % 3;
				uint16 colours[4];
				for (auto &c : colours)
					c = randomPixel(rng, l);
				// Sizes run from 1 to 7 columns and 1 to 5 rows: seed 20 gives 7 by 3 with four
				// colours. In the smallest pictures the neighbourhood is mostly border.
				Picture src = bordered(1 + (int)seed % 7, 1 + (int)(seed / 7) % 5);
				src.fillAll([&](int, int) { return colours[rng() % colourCount]; });
				runAndCompare(f, format, src);
			}
		}
}

TEST(SaIFamilyTest, UniformAreaGivesUniformBlocks) {
	for (const Family &f : kFamilies)
		for (int format : {565, 555}) {
			FormatGuard guard(format);
			Picture src = bordered(3, 2);
			// Bit 15 is clear, so the same value is a valid pixel in both layouts.
			src.fillAll([](int, int) { return (uint16)0x1234; });
			Output out(6, 4);
			f.front(src.area(), src.pitch(), out.data(), out.pitch(), 3, 2);
			for (int y = 0; y < 4; ++y)
				for (int x = 0; x < 6; ++x)
					EXPECT_EQ(out.at(x, y), 0x1234) << f.name << " " << format;
		}
}

TEST(SaIFamilyTest, SuperEagleBlendsWithoutEqualDiagonals) {
	FormatGuard guard(565);
	Picture src = bordered(1, 1);
	// The filler equals none of the four pixels set below, and those four differ from each other,
	// so the branch without equal diagonals is taken.
	src.fillAll([](int, int) { return (uint16)0x4208; });
	src.at(0, 0) = 0xFFFF; // C
	src.at(0, 1) = 0x0000; // S
	src.at(1, 0) = 0x0001; // E
	src.at(1, 1) = 0x0002; // SE
	Output out(2, 2);
	SuperEagle(src.area(), src.pitch(), out.data(), out.pitch(), 1, 1);
	// Six parts white, one part 0x0000 and one part 0x0001 give blue 187 / 8 = 23, red 23 and
	// green 47.
	EXPECT_EQ(out.at(0, 0), 0xBDF7);
	const Layout &l = layout(565);
	EXPECT_EQ(out.at(1, 0), refBlend611(l, 0x0001, 0xFFFF, 0x0002));
	EXPECT_EQ(out.at(0, 1), refBlend611(l, 0x0000, 0xFFFF, 0x0002));
	EXPECT_EQ(out.at(1, 1), refBlend611(l, 0x0002, 0x0000, 0x0001));
}

TEST(SaIFamilyTest, TwoXSaIMeanOfFourWhenTheVotesCancel) {
	FormatGuard guard(565);
	Picture src = bordered(1, 1);
	src.fillAll([](int, int) { return (uint16)0x4208; }); // no neighbour matches black or white: votes 0
	src.at(0, 0) = 0x0000;                                // C
	src.at(1, 1) = 0x0000;                                // SE
	src.at(1, 0) = 0xFFFF;                                // E
	src.at(0, 1) = 0xFFFF;                                // S
	Output out(2, 2);
	_2xSaI(src.area(), src.pitch(), out.data(), out.pitch(), 1, 1);
	EXPECT_EQ(out.at(0, 0), 0x0000);
	EXPECT_EQ(out.at(1, 0), 0x7BEF);
	EXPECT_EQ(out.at(0, 1), 0x7BEF);
	// A non-zero vote would have given pure black or white here; only a tie reaches the mean of
	// two black and two white pixels.
	EXPECT_EQ(out.at(1, 1), 0x7BEF);
}

TEST(SaIFamilyTest, FrontsPickTheInstanceOfTheLayout) {
	// Equal diagonals are rare in random pixels, so the blends (which differ by layout) decide.
	std::mt19937 rng(9);
	Picture src = bordered(4, 3);
	// Clearing bit 15 keeps the pixels valid in 555, while the same bits also form a 565 pixel
	// with other channel boundaries.
	src.fillAll([&](int, int) { return (uint16)(rng() & 0x7FFF); });
	ScalerProc *fronts[] = {_2xSaI, Super2xSaI, SuperEagle};
	// Both instance arrays must keep the order of fronts, since one index selects from all three.
	ScalerProc *instances565[] = {_2xSaITemplate<565>, Super2xSaITemplate<565>, SuperEagleTemplate<565>};
	ScalerProc *instances555[] = {_2xSaITemplate<555>, Super2xSaITemplate<555>, SuperEagleTemplate<555>};
	for (int i = 0; i < 3; ++i)
		for (int format : {565, 555}) {
			FormatGuard guard(format);
			Output viaFront(8, 6), viaInstance(8, 6);
			fronts[i](src.area(), src.pitch(), viaFront.data(), viaFront.pitch(), 4, 3);
			(format == 565 ? instances565 : instances555)[i](src.area(), src.pitch(), viaInstance.data(),
			                                                 viaInstance.pitch(), 4, 3);
			for (int y = 0; y < 6; ++y)
				for (int x = 0; x < 8; ++x)
					ASSERT_EQ(viaFront.at(x, y), viaInstance.at(x, y));
		}
}

} // namespace
