// The 200-to-240 stretch, checked line by line against the five-to-six rule with reference blends, and
// the rectangle adjustment, on tables of rectangles.
#include "backend/scaler/stretch.h"

#include <gtest/gtest.h>

#include "backend/scaler/scalers.h"
#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

TEST(AspectRowsTest, StretchedAndUnstretchedRows) {
	const int stretched[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11};
	for (int y = 0; y < ARRAYSIZE(stretched); ++y)
		EXPECT_EQ(stretchedRow(y), stretched[y]) << y;
	const int unstretched[] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 9};
	for (int y = 0; y < ARRAYSIZE(unstretched); ++y)
		EXPECT_EQ(unstretchedRow(y), unstretched[y]) << y;
	for (int y = 0; y < 2000; ++y)
		ASSERT_EQ(unstretchedRow(stretchedRow(y)), y) << y;
	EXPECT_EQ(stretchedRow(199), 239);
}

// A 16-bit surface of width x rows pixels; the unstretched lines are written at buffer line offset + u.
struct Surface {
	int width, rows;
	std::vector<uint16> px;
	Surface(int w, int r) : width(w), rows(r), px((size_t)w * r, kSentinel) {}
	uint16 &at(int x, int y) { return px[(size_t)y * width + x]; }
	uint8 *data() { return (uint8 *)px.data(); }
	uint32 pitch() const { return (uint32)width * 2; }
};

// The expected pixel of output line d, column i, from the unstretched lines line(u, i).
template <class Line> uint16 expectedPixel(const Layout &l, const Line &line, int d, int i) {
	const int u = unstretchedRow(d);
	switch (d % 6) {
		case 1:
			return refBlend31(l, line(u, i), line(u - 1, i));
		case 2:
		case 3:
			return refMean(l, line(u, i), line(u - 1, i));
		case 4:
			return refBlend31(l, line(u - 1, i), line(u, i));
		default:
			return line(u, i);
	}
}

TEST(Stretch200To240Test, FullScreenBecomes240Lines) {
	for (int format : {565, 555}) {
		SCOPED_TRACE(format);
		const Layout &l = layout(format);
		FormatGuard guard(format);
		std::mt19937 rng(format);
		Surface s(320, 240);
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				s.at(x, y) = randomPixel(rng, l);
		const Surface original = s;
		auto line = [&](int u, int i) { return original.px[(size_t)u * 320 + i]; };
		EXPECT_EQ(stretch200To240(s.data(), s.pitch(), 320, 200, 0, 0, 0), 240);
		for (int d = 0; d < 240; ++d)
			for (int i = 0; i < 320; ++i)
				ASSERT_EQ(s.at(i, d), expectedPixel(l, line, d, i)) << d << "," << i;
		for (int i = 0; i < 320; ++i)
			ASSERT_EQ(s.at(i, 239), line(199, i));
	}
}

struct RectCase {
	int x, width, srcY, height;
	int expectedHeight;
};

// Stretches one rectangle of a surfaceWidth x 40 surface whose unstretched line u sits at buffer line
// (stretchedRow(srcY) - srcY) + u; checks the written lines, and that nothing else changed.
void checkRect(int format, const RectCase &c, int surfaceWidth = 12) {
	SCOPED_TRACE(testing::Message() << format << " x " << c.x << " w " << c.width << " srcY " << c.srcY
	                                << " h " << c.height);
	const Layout &l = layout(format);
	FormatGuard guard(format);
	std::mt19937 rng(c.srcY * 100 + c.height);
	Surface s(surfaceWidth, 40);
	for (auto &p : s.px)
		p = randomPixel(rng, l);
	const Surface original = s;
	const int y = stretchedRow(c.srcY), offset = y - c.srcY;
	auto line = [&](int u, int i) { return original.px[(size_t)(offset + u) * surfaceWidth + i]; };

	const int h = stretch200To240(s.data(), s.pitch(), c.width, c.height, c.x, y, c.srcY);
	EXPECT_EQ(h, c.expectedHeight);
	for (int d = 0; d < 40; ++d)
		for (int i = 0; i < surfaceWidth; ++i) {
			const bool inLines = d >= y && d < y + h;
			const bool copied = d % 6 == 0 || d % 6 == 5;
			// Blended lines cover width / 2 pairs, copied lines the whole width.
			const int covered = copied ? c.width : c.width / 2 * 2;
			const bool written = inLines && i >= c.x && i < c.x + covered;
			const uint16 expected =
			    written ? expectedPixel(l, line, d, i) : original.px[(size_t)d * surfaceWidth + i];
			ASSERT_EQ(s.at(i, d), expected) << "line " << d << " column " << i;
		}
}

TEST(Stretch200To240Test, RectanglesTable) {
	const RectCase cases[] = {
	    {0, 12, 0, 30, 36}, // whole groups
	    {2, 6, 5, 7, 8},    // a made-stretchable rectangle in the second group
	    {0, 12, 5, 1, 1},   // one line on a group's first line: a copy of itself
	    {4, 4, 4, 1, 1},    // the last line of a group: a copy of itself
	    {0, 8, 5, 2, 2},    // ends on 5k + 1: line 6k + 2 keeps its old content
	    {2, 5, 0, 10, 12},  // odd width: the last pixel only in copied lines
	    {1, 6, 10, 12, 14}, // odd x: pairs off the word grid
	    {0, 12, 9, 16, 19}, // starts on a group's last line
	    {2, 8, 7, 9, 11},   // starts inside a group (reading the line above) and ends on a group's first line
	    {0, 12, 3, 19, 23}, // inside a group to inside a group, whole groups between
	    {0, 11, 0, 23, 27}, // odd width over whole groups and a group's first lines
	};
	for (int format : {565, 555})
		for (const RectCase &c : cases)
			checkRect(format, c);
}

// Every column start and widths around small and large counts of pixel pairs: rectangles on and off the
// 4-byte grid, of odd and even widths, on lines 128 pixels wide.
TEST(Stretch200To240Test, EveryColumnStartAndWidth) {
	for (int format : {565, 555})
		for (int x = 0; x < 34; ++x)
			for (int width : {1, 2, 3, 30, 31, 32, 33, 34, 62, 64, 66, 94}) {
				if (x + width > 128)
					continue;
				checkRect(format, {x, width, 0, 10, 12}, 128);
			}
}

TEST(Stretch200To240Test, EmptyRectanglesChangeNothing) {
	FormatGuard guard(565);
	Surface s(8, 12);
	for (size_t i = 0; i < s.px.size(); ++i)
		s.px[i] = (uint16)i;
	const Surface original = s;
	EXPECT_EQ(stretch200To240(s.data(), s.pitch(), 8, 0, 0, stretchedRow(4), 4), 0);
	EXPECT_EQ(stretch200To240(s.data(), s.pitch(), 0, 5, 0, 0, 0), 0);
	EXPECT_EQ(s.px, original.px);
}

TEST(MakeRectStretchableTest, Table) {
	struct Case {
		int x, y, w, h;
		int ex, ey, ew, eh;
	};
	const Case cases[] = {
	    {3, 7, 5, 4, 2, 5, 6, 6},         // top moved up to the group's first line, x and width even
	    {0, 9, 4, 2, 0, 9, 4, 2},         // the last line of its group stays
	    {0, 5, 4, 2, 0, 5, 4, 2},         // the first line of its group stays
	    {0, 4, 4, 2, 0, 4, 4, 2},         // line 4 ends group 0
	    {0, 6, 2, 3, 0, 5, 2, 4},         // second line of a group
	    {0, 8, 2, 1, 0, 5, 2, 4},         // fourth line of a group
	    {1, 0, 1, 1, 0, 0, 2, 1},         // odd x: x down, the width up
	    {2, 0, 3, 1, 2, 0, 4, 1},         // odd width
	    {0, 196, 320, 4, 0, 195, 320, 5}, // near the bottom of a 200-line screen
	    {0, 199, 320, 1, 0, 199, 320, 1},
	};
	for (const Case &c : cases) {
		int x = c.x, y = c.y, w = c.w, h = c.h;
		makeRectStretchable(x, y, w, h);
		EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
		EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
		EXPECT_EQ(w, c.ew) << c.x << "," << c.y;
		EXPECT_EQ(h, c.eh) << c.x << "," << c.y;
		EXPECT_EQ(y + h, c.y + c.h) << "the bottom edge stays";
	}
}

} // namespace
