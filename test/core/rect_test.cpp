/*
 * Checks the 16-bit rectangle and point types, the small comparison templates and the fixed-point
 * conversions, mostly through tables of cases. Rectangle cases are written as plain edge lists,
 * turned into rectangles by one helper and compared edge by edge by another. The expected values
 * fix the behaviour at the borders: exclusive right and bottom edges, 16-bit wrapping, ties
 * between equal values, and rounding or saturation in conversions.
 */
#include "core/frac.h"
#include "core/rect.h"
#include "core/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Edges in the constructor's order: left, top, right, bottom. The rectangle itself stores top
// before left and bottom before right, so the two must not be overlaid in memory.
struct Edges {
	int left, top, right, bottom;
};

Common::Rect make(const Edges &e) {
	return Common::Rect(e.left, e.top, e.right, e.bottom);
}

void expectEdges(const Common::Rect &r, const Edges &e) {
	EXPECT_EQ(r.left, e.left);
	EXPECT_EQ(r.top, e.top);
	EXPECT_EQ(r.right, e.right);
	EXPECT_EQ(r.bottom, e.bottom);
}

TEST(Rect, LayoutAndConstructors) {
	static_assert(sizeof(Common::Point) == 4 && sizeof(Common::Rect) == 8, "16-bit fields");
	Common::Rect r(10, 20, 30, 40);
	// Reads the object as four consecutive 16-bit values, so reordering the fields fails here even
	// if every access by name still works.
	const int16 *f = reinterpret_cast<const int16 *>(&r);
	EXPECT_EQ(f[0], 20); // top
	EXPECT_EQ(f[1], 10); // left
	EXPECT_EQ(f[2], 40); // bottom
	EXPECT_EQ(f[3], 30); // right
	EXPECT_EQ(r.width(), 20);
	EXPECT_EQ(r.height(), 20);

	expectEdges(Common::Rect(), {0, 0, 0, 0});
	expectEdges(Common::Rect(320, 200), {0, 0, 320, 200});

	Common::Point origin, p(-3, 7);
	EXPECT_EQ(origin.x, 0);
	EXPECT_EQ(origin.y, 0);
	EXPECT_EQ(p.x, -3);
	EXPECT_EQ(p.y, 7);
	EXPECT_EQ(reinterpret_cast<const int16 *>(&p)[0], -3);
}

TEST(Rect, SizesWrapInSixteenBits) {
	Common::Rect r(-32768, 0, 32767, 10);
	// 32767 - (-32768) is 65535, which reads as -1 in a signed 16-bit result.
	EXPECT_EQ(r.width(), -1);
	r.setWidth(5);
	// Setting a size moves only the right or bottom edge: -32768 + 5 = -32763. A negative height
	// is stored as given and puts the bottom above the top.
	EXPECT_EQ(r.right, -32763);
	r.setHeight(-4);
	EXPECT_EQ(r.bottom, -4);
	EXPECT_EQ(r.height(), -4);
	Common::Rect edge(32767, 32767, 32767, 32767);
	edge.translate(1, 2);
	// Translation wraps as well: 32767 + 1 becomes -32768 and 32767 + 2 becomes -32767.
	expectEdges(edge, {-32768, -32767, -32768, -32767});
}

// Left and top belong to the rectangle, right and bottom do not: (29,39) is the last pixel inside,
// while x = 30 or y = 40 is already outside.
TEST(Rect, ContainsPoint) {
	const Common::Rect r(10, 20, 30, 40);
	struct Case {
		int x, y;
		bool inside;
	} cases[] = {
	    {10, 20, true},  {29, 39, true},  {30, 20, false}, {10, 40, false}, {9, 25, false},
	    {15, 19, false}, {29, 40, false}, {20, 30, true},  {30, 40, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
		EXPECT_EQ(r.contains(c.x, c.y), c.inside);
		EXPECT_EQ(r.contains(Common::Point(c.x, c.y)), c.inside);
	}
	EXPECT_FALSE(Common::Rect().contains(0, 0));
}

// Here the inner right and bottom edges may equal the outer ones, since both are exclusive. An
// empty rectangle gets no special treatment; its edges must lie within the bounds like those of a
// full one.
TEST(Rect, ContainsRect) {
	const Common::Rect r(10, 20, 30, 40);
	struct Case {
		Edges inner;
		bool inside;
	} cases[] = {
	    {{10, 20, 30, 40}, true},  // equal
	    {{15, 25, 15, 25}, true},  // empty, inside the bounds
	    {{10, 20, 11, 21}, true},  // top-left corner pixel
	    {{9, 20, 30, 40}, false},  // one column too far left
	    {{10, 20, 31, 40}, false}, // one column too far right
	    {{10, 19, 30, 40}, false}, {{10, 20, 30, 41}, false}, {{50, 50, 50, 50}, false}, // empty but outside
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message()
		             << c.inner.left << "," << c.inner.top << "," << c.inner.right << "," << c.inner.bottom);
		EXPECT_EQ(r.contains(make(c.inner)), c.inside);
	}
}

// Empty means that either size is zero or negative; valid means only that no edge pair is crossed.
// So {0, 0, 0, 5} is empty but valid, and {5, 0, 4, 5} is empty and invalid.
TEST(Rect, EmptyAndValid) {
	struct Case {
		Edges e;
		bool empty, valid;
	} cases[] = {
	    {{0, 0, 1, 1}, false, true}, {{0, 0, 0, 5}, true, true},  {{0, 0, 5, 0}, true, true},
	    {{5, 0, 4, 5}, true, false}, {{0, 5, 5, 4}, true, false}, {{0, 0, 0, 0}, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message()
		             << c.e.left << "," << c.e.top << "," << c.e.right << "," << c.e.bottom);
		EXPECT_EQ(make(c.e).isEmpty(), c.empty);
		EXPECT_EQ(make(c.e).isValidRect(), c.valid);
	}
}

// Each edge is clamped to the bounds on its own, with no test for overlap. For {60, -5, 70, 25}
// both 60 and 70 become 50, -5 becomes 0 and 25 stays, which leaves an empty rectangle on the
// right border.
TEST(Rect, Clip) {
	struct Case {
		Edges r, bounds, expected;
	} cases[] = {
	    {{100, 100, 200, 200}, {0, 0, 50, 50}, {50, 50, 50, 50}}, // wholly right/below: collapses
	    {{-20, -30, -10, -5}, {0, 0, 50, 50}, {0, 0, 0, 0}},      // wholly left/above
	    {{-10, 10, 60, 20}, {0, 0, 50, 50}, {0, 10, 50, 20}},     // wider than the bounds
	    {{5, 6, 7, 8}, {0, 0, 50, 50}, {5, 6, 7, 8}},             // inside: unchanged
	    {{10, 10, 90, 90}, {20, 30, 40, 60}, {20, 30, 40, 60}},   // covers the bounds
	    {{60, -5, 70, 25}, {0, 0, 50, 50}, {50, 0, 50, 25}},      // right of the bounds
	    {{30, 70, 20, 60}, {0, 0, 50, 50}, {30, 50, 20, 50}},     // invalid input stays invalid
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message()
		             << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
		Common::Rect r = make(c.r);
		r.clip(make(c.bounds));
		expectEdges(r, c.expected);
	}
	Common::Rect r(-5, -5, 400, 300);
	// The two-number form clips to a rectangle of that width and height starting at the origin.
	r.clip(320, 200);
	expectEdges(r, {0, 0, 320, 200});
}

// Takes the smaller left and top and the larger right and bottom, whatever the state of the other
// rectangle. In the last case left becomes -4 and bottom 15, while the crossed right edge of -8
// loses to 10.
TEST(Rect, Extend) {
	struct Case {
		Edges r, other, expected;
	} cases[] = {
	    {{0, 0, 10, 10}, {5, -5, 20, 8}, {0, -5, 20, 10}},
	    {{0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}},
	    {{0, 0, 10, 10}, {30, 30, 30, 30}, {0, 0, 30, 30}},  // an empty rectangle is not skipped
	    {{0, 0, 10, 10}, {-4, 20, -8, 15}, {-4, 0, 10, 15}}, // nor an invalid one
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.other.left << "," << c.other.top);
		Common::Rect r = make(c.r);
		r.extend(make(c.other));
		expectEdges(r, c.expected);
	}
}

// Moving sets the top-left corner and carries the size along: a 10 by 20 rectangle moved to (-3,
// 100) ends at (7, 120).
TEST(Rect, MoveGrowTranslate) {
	Common::Rect r(5, 6, 15, 26);
	r.moveTo(0, 0);
	expectEdges(r, {0, 0, 10, 20});
	r.moveTo(-3, 100);
	expectEdges(r, {-3, 100, 7, 120});
	r.translate(3, -100);
	expectEdges(r, {0, 0, 10, 20});

	struct Case {
		int offset;
		Edges expected;
		bool empty, valid;
	} cases[] = {
	    {-1, {11, 11, 11, 11}, true, true},
	    {-2, {12, 12, 10, 10}, true, false},
	    {0, {10, 10, 12, 12}, false, true},
	    {3, {7, 7, 15, 15}, false, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.offset);
		Common::Rect g(10, 10, 12, 12);
		g.grow(c.offset);
		expectEdges(g, c.expected);
		EXPECT_EQ(g.isEmpty(), c.empty);
		EXPECT_EQ(g.isValidRect(), c.valid);
	}
}

// Values that compare equal but can be told apart, to see which argument a tie returns.
struct Tagged {
	int key;
	char tag;
	bool operator<(const Tagged &o) const { return key < o.key; }
	bool operator>(const Tagged &o) const { return key > o.key; }
};

TEST(Util, MinMaxTiesGiveSecond) {
	EXPECT_EQ(MIN(Tagged{1, 'a'}, Tagged{1, 'b'}).tag, 'b');
	EXPECT_EQ(MAX(Tagged{1, 'a'}, Tagged{1, 'b'}).tag, 'b');
	EXPECT_EQ(MIN(Tagged{0, 'a'}, Tagged{1, 'b'}).tag, 'a');
	EXPECT_EQ(MAX(Tagged{2, 'a'}, Tagged{1, 'b'}).tag, 'a');
	// A value equal to both limits comes back itself, not as one of the limits.
	EXPECT_EQ(CLIP(Tagged{5, 'v'}, Tagged{5, 'l'}, Tagged{5, 'h'}).tag, 'v');
}

TEST(Util, NumericTemplatesFollowTheType) {
	// The template argument decides the comparison: as a signed number 0xFFFFFFFF would be -1 and
	// win the minimum.
	EXPECT_EQ(MIN<uint32>(0xFFFFFFFFu, 1u), 1u);
	EXPECT_EQ(MAX<uint32>(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
	EXPECT_EQ(MIN<int32>(-1, 1), -1);
	EXPECT_EQ(MIN<uint16>(65535, 3), 3);
	EXPECT_EQ(MIN<uint8>(200, 100), 100);
	EXPECT_EQ(MAX<int8>(-128, 127), 127);
	EXPECT_EQ(MAX<int16>(-5, -7), -5);

	// +32768 does not fit in 16 bits, so the negated value wraps back to -32768; callers cannot
	// count on a non-negative result.
	EXPECT_EQ(ABS<int16>(-32768), -32768);
	EXPECT_EQ(ABS<int16>(-5), 5);
	EXPECT_EQ(ABS<int32>(-7), 7);
	EXPECT_EQ(ABS<int32>(7), 7);
	EXPECT_EQ(ABS<int32>(0), 0);

	struct Case {
		int v, lo, hi, expected;
	} cases[] = {
	    {5, 0, 10, 5},  {-1, 0, 10, 0},  {11, 0, 10, 10},
	    {0, 0, 10, 0},  {10, 0, 10, 10}, {3, 10, 0, 10}, // lo wins when lo > hi and v < lo
	    {20, 10, 0, 0},                                  // else hi when v > hi
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.v << " in " << c.lo << ".." << c.hi);
		EXPECT_EQ(CLIP<int32>(c.v, c.lo, c.hi), c.expected);
		EXPECT_EQ(CLIP<int16>(c.v, c.lo, c.hi), c.expected);
		EXPECT_EQ(CLIP<double>(c.v, c.lo, c.hi), c.expected);
	}
	// Read as signed, 250 would be -6 and clip to 10 instead of 200.
	EXPECT_EQ(CLIP<uint8>(250, 10, 200), 200);
	EXPECT_EQ(CLIP<double>(0.25, 0.5, 1.0), 0.5);
}

TEST(Frac, Conversions) {
	EXPECT_EQ(FRAC_ONE, 65536);
	struct IntCase {
		int16 i;
		// The lowest and highest 16-bit integers fit exactly: 32767 * 65536 is 2147418112, still
		// below INT32_MAX.
		frac_t f;
	} ints[] = {{3, 196608}, {0, 0}, {-1, -65536}, {32767, 32767 * 65536}, {-32768, INT32_MIN}};
	for (const IntCase &c : ints) {
		EXPECT_EQ(intToFrac(c.i), c.f);
		EXPECT_EQ(fracToInt(c.f), c.i);
	}

	// Converting to an integer rounds down, not towards zero: -1 is a tiny negative fraction and
	// gives -1, and -98304, which is -1.5, gives -2.
	struct FracCase {
		frac_t f;
		int expected;
	} fracs[] = {{-1, -1},     {1, 0},       {65535, 0}, {65536, 1},
	             {-65536, -1}, {-65537, -2}, {98304, 1}, {-98304, -2}};
	for (const FracCase &c : fracs) {
		SCOPED_TRACE(c.f);
		EXPECT_EQ(fracToInt(c.f), c.expected);
	}

	// Converting from double drops the fraction towards zero: -0.00001 * 65536 is about -0.66 and
	// gives 0, where rounding down would give -1. Values out of range stop at the 32-bit limits,
	// and NaN gives 0.
	struct DoubleCase {
		double d;
		frac_t expected;
	} doubles[] = {
	    {0.5, 32768},      {-0.00001, 0},      {0.00001, 0},
	    {-1.5, -98304},    {1.0, 65536},       {-0.5, -32768},
	    {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0},
	};
	for (const DoubleCase &c : doubles) {
		SCOPED_TRACE(c.d);
		EXPECT_EQ(doubleToFrac(c.d), c.expected);
	}
}

} // namespace
