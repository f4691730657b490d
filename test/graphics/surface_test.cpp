// Surfaces (buffer handling, spans, rectangles, lines, scrolling) and the plot-procedure line functions.
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ptr.h"
#include "graphics/primitives.h"

using Graphics::Surface;

namespace {

typedef std::pair<int, int> Pt;
typedef std::vector<Pt> Points;

void recordPoint(int x, int y, int color, void *data) {
	EXPECT_EQ(7, color);
	static_cast<Points *>(data)->push_back(Pt(x, y));
}

Points lineOf(int x0, int y0, int x1, int y1) {
	Points pts;
	Graphics::drawLine(x0, y0, x1, y1, 7, recordPoint, &pts);
	return pts;
}

Points thickLineOf(int x0, int y0, int x1, int y1, int thickness) {
	Points pts;
	Graphics::drawThickLine(x0, y0, x1, y1, thickness, 7, recordPoint, &pts);
	return pts;
}

std::set<Pt> asSet(const Points &pts) {
	return std::set<Pt>(pts.begin(), pts.end());
}

std::set<Pt> block(int x0, int y0, int x1, int y1) {
	std::set<Pt> s;
	for (int y = y0; y <= y1; ++y)
		for (int x = x0; x <= x1; ++x)
			s.insert(Pt(x, y));
	return s;
}

// A 1-byte surface drawn as text: '.' for 0, '#' for 1, other values as hex digits; one string per row.
std::vector<std::string> picture(const Surface &s) {
	std::vector<std::string> rows;
	for (int y = 0; y < s.height; ++y) {
		std::string row;
		for (int x = 0; x < s.width; ++x) {
			const byte v = *(const byte *)s.getBasePtr(x, y);
			row += v == 0 ? '.' : v == 1 ? '#' : "0123456789ABCDEF"[v & 15];
		}
		rows.push_back(row);
	}
	return rows;
}

uint16 pixel16(const Surface &s, int x, int y) {
	uint16 v;
	memcpy(&v, s.getBasePtr(x, y), 2);
	return v;
}

} // End of anonymous namespace

// Buffer handling --------------------------------------------------------------------------------------

TEST(SurfaceTest, CreateGivesZeroedBufferAndFreeEmpties) {
	Surface s;
	EXPECT_EQ(nullptr, s.pixels);
	EXPECT_EQ(0, s.width + s.height + s.pitch + s.bytesPerPixel);

	s.create(5, 4, 2);
	EXPECT_EQ(5, s.width);
	EXPECT_EQ(4, s.height);
	EXPECT_EQ(10, s.pitch);
	EXPECT_EQ(2, s.bytesPerPixel);
	ASSERT_NE(nullptr, s.pixels);
	memset(s.pixels, 0x77, 40);

	// Re-creating releases the old buffer (the leak checker watches) and starts from zeros again.
	s.create(3, 3, 1);
	EXPECT_EQ(3, s.pitch);
	EXPECT_EQ(std::vector<std::string>({"...", "...", "..."}), picture(s));

	s.free();
	EXPECT_EQ(nullptr, s.pixels);
	EXPECT_EQ(0, s.width + s.height + s.pitch + s.bytesPerPixel);
	s.free(); // nothing to release
}

TEST(SurfaceTest, CreateRefusesRowsBeyondTheSixteenBitPitch) {
	Surface s;
	s.create(2, 2, 1);
	s.create(40000, 2, 2); // 80000 bytes per row cannot be described
	EXPECT_EQ(nullptr, s.pixels);
	EXPECT_EQ(0, s.width + s.height + s.pitch + s.bytesPerPixel);

	s.create(32767, 1, 2); // 65534 bytes still fit
	EXPECT_EQ(65534, s.pitch);
	EXPECT_NE(nullptr, s.pixels);
	s.free();
}

TEST(SurfaceTest, CopyFromMakesAnIndependentCopy) {
	Surface a;
	a.create(3, 2, 2);
	for (int i = 0; i < 12; ++i)
		((byte *)a.pixels)[i] = (byte)(i + 1);

	Surface b;
	b.create(1, 1, 1);
	b.copyFrom(a);
	EXPECT_EQ(3, b.width);
	EXPECT_EQ(2, b.height);
	EXPECT_EQ(6, b.pitch);
	EXPECT_EQ(2, b.bytesPerPixel);
	ASSERT_NE(a.pixels, b.pixels);
	EXPECT_EQ(0, memcmp(a.pixels, b.pixels, 12));

	b.copyFrom(b); // a copy of itself changes nothing
	EXPECT_EQ(0, memcmp(a.pixels, b.pixels, 12));
	a.free();
	b.free();
}

TEST(SurfaceTest, CopyFromAViewWithWiderRows) {
	// A 2x2 view into a buffer with 5-byte rows, as a locked screen may be.
	byte memory[10] = {1, 2, 0xEE, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE, 0xEE};
	Surface view;
	view.width = 2;
	view.height = 2;
	view.pitch = 5;
	view.bytesPerPixel = 1;
	view.pixels = memory;

	Surface copy;
	copy.copyFrom(view);
	EXPECT_EQ(2, copy.pitch);
	EXPECT_EQ(std::vector<std::string>({"#2", "34"}), picture(copy));
	copy.free();
}

TEST(SurfaceTest, GetBasePtrAddressesRowsByPitch) {
	Surface s;
	s.create(4, 3, 2);
	EXPECT_EQ((byte *)s.pixels + 2 * 8 + 3 * 2, s.getBasePtr(3, 2));
	const Surface &cs = s;
	EXPECT_EQ((const byte *)s.pixels + 8, cs.getBasePtr(0, 1));
	s.free();
}

TEST(SurfaceTest, SharedPtrDeleterFreesBufferAndObject) {
	Surface *s = new Surface();
	s->create(8, 8, 2);
	Common::SharedPtr<Surface> owner(s, Graphics::SharedPtrSurfaceDeleter());
	Common::SharedPtr<Surface> second = owner;
	EXPECT_EQ(8, second->width);
	// Both references go at the end of the scope; the leak checker sees whether buffer and object went.
}

// Spans and rectangles ---------------------------------------------------------------------------------

TEST(SurfaceTest, HorizontalLines) {
	struct Case {
		int x, y, x2;
		const char *row3; // row 3 of a 10x5 surface afterwards; every other row stays empty
	};
	const Case cases[] = {
	    {2, 3, 5, "..####...."},   {5, 3, 2, "..####...."}, // ends swapped
	    {-4, 3, -1, ".........."}, {10, 3, 12, ".........."}, {-4, 3, 20, "##########"},
	    {7, 3, 7, ".......#.."},   {2, 5, 5, ".........."}, // row below the surface
	    {2, -1, 5, ".........."},
	};
	for (const Case &c : cases) {
		Surface s;
		s.create(10, 5, 1);
		s.hLine(c.x, c.y, c.x2, 0x101); // only the low byte is written
		std::vector<std::string> expected(5, "..........");
		expected[3] = c.row3;
		EXPECT_EQ(expected, picture(s)) << c.x << "," << c.y << "," << c.x2;
		s.free();
	}
}

TEST(SurfaceTest, VerticalLines) {
	struct Case {
		int x, y, y2;
		const char *column2; // column 2 of a 4x6 surface, top to bottom
	};
	const Case cases[] = {
	    {2, 1, 3, ".###.."}, {2, 3, 1, ".###.."}, {2, -5, 100, "######"},
	    {2, 6, 9, "......"}, {4, 0, 5, "......"}, {-1, 0, 5, "......"},
	};
	for (const Case &c : cases) {
		Surface s;
		s.create(4, 6, 1);
		s.vLine(c.x, c.y, c.y2, 1);
		std::string col;
		for (int y = 0; y < 6; ++y)
			col += *(byte *)s.getBasePtr(2, y) ? '#' : '.';
		EXPECT_EQ(c.column2, col) << c.x << "," << c.y << "," << c.y2;
		int others = 0;
		for (int y = 0; y < 6; ++y)
			for (int x = 0; x < 4; ++x)
				others += x != 2 && *(byte *)s.getBasePtr(x, y);
		EXPECT_EQ(0, others);
		s.free();
	}
}

TEST(SurfaceTest, TwoBytePrimitivesWriteTheLowSixteenBits) {
	Surface s;
	s.create(4, 4, 2);
	s.hLine(0, 0, 3, 0xABCD1234);
	s.vLine(3, 1, 3, 0x5678);
	s.fillRect(Common::Rect(0, 2, 2, 4), 0xFFFF9ABC);
	s.drawLine(1, 1, 1, 1, 0x00011111);
	const uint16 expected[4][4] = {
	    {0x1234, 0x1234, 0x1234, 0x1234},
	    {0, 0x1111, 0, 0x5678},
	    {0x9ABC, 0x9ABC, 0, 0x5678},
	    {0x9ABC, 0x9ABC, 0, 0x5678},
	};
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(expected[y][x], pixel16(s, x, y)) << x << "," << y;
	s.free();
}

TEST(SurfaceTest, FillRectClipsToTheSurface) {
	struct Case {
		Common::Rect r;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
	    {Common::Rect(1, 1, 3, 3), {".....", ".##..", ".##..", "....."}},
	    {Common::Rect(3, -2, 9, 2), {"...##", "...##", ".....", "....."}},
	    {Common::Rect(2, 0, 2, 4), {".....", ".....", ".....", "....."}}, // right equal to left
	    {Common::Rect(4, 0, 1, 4), {".....", ".....", ".....", "....."}}, // inverted
	    {Common::Rect(-9, -9, 99, 99), {"#####", "#####", "#####", "#####"}},
	    {Common::Rect(7, 7, 9, 9), {".....", ".....", ".....", "....."}},
	};
	for (const Case &c : cases) {
		Surface s;
		s.create(5, 4, 1);
		s.fillRect(c.r, 1);
		EXPECT_EQ(c.expected, picture(s))
		    << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
		s.free();
	}
}

TEST(SurfaceTest, FrameRectDrawsTheOutline) {
	Surface s;
	s.create(6, 5, 1);
	s.frameRect(Common::Rect(1, 1, 5, 4), 1);
	s.frameRect(Common::Rect(0, 4, 1, 5), 2); // 1x1: a single pixel
	EXPECT_EQ(std::vector<std::string>({"......", ".####.", ".#..#.", ".####.", "2....."}), picture(s));

	// Hanging over the edge: the visible sides only.
	s.create(4, 4, 1);
	s.frameRect(Common::Rect(-2, 1, 3, 9), 1);
	EXPECT_EQ(std::vector<std::string>({"....", "###.", "..#.", "..#."}), picture(s));
	s.free();
}

// Wrong pixel sizes are fatal once there is something to draw -------------------------------------------

TEST(SurfaceDeathTest, ThreeBytePixelsAreFatalOnlyWhereStated) {
	Surface s;
	s.create(10, 10, 3);
	// Nothing to draw: no error.
	s.hLine(-4, 3, -1, 1);
	s.hLine(0, 10, 5, 1);
	s.vLine(10, 0, 5, 1);
	s.vLine(-1, 0, 5, 1);
	s.fillRect(Common::Rect(5, 0, 2, 5), 1);

	EXPECT_EXIT(s.hLine(0, 0, 1, 1), ::testing::ExitedWithCode(1),
	            "Surface::hLine: bytesPerPixel must be 1 or 2");
	// vLine fails whenever the column is on the surface, even for an empty span.
	EXPECT_EXIT(s.vLine(3, 20, 30, 1), ::testing::ExitedWithCode(1),
	            "Surface::vLine: bytesPerPixel must be 1 or 2");
	EXPECT_EXIT(s.fillRect(Common::Rect(20, 20, 30, 30), 1), ::testing::ExitedWithCode(1),
	            "Surface::fillRect: bytesPerPixel must be 1 or 2");
	// drawLine fails before drawing anything, even for a line off the surface.
	EXPECT_EXIT(s.drawLine(-50, -50, -40, -40, 1), ::testing::ExitedWithCode(1),
	            "Surface::drawLine: bytesPerPixel must be 1 or 2");
	s.free();
}

// Lines ----------------------------------------------------------------------------------------------

TEST(LineTest, PointsInOrderFromTheFirstEnd) {
	struct Case {
		int x0, y0, x1, y1;
		Points expected;
	};
	const Case cases[] = {
	    {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
	    {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
	    // Walking back: the minor step comes at a different point (it waits for twice the error to
	    // exceed the distance).
	    {2, 1, 0, 0, {{2, 1}, {1, 1}, {0, 0}}},
	    {2, 2, 2, 2, {{2, 2}}},
	    {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
	    {0, 3, 0, 0, {{0, 3}, {0, 2}, {0, 1}, {0, 0}}},
	    {-2, 4, 1, 4, {{-2, 4}, {-1, 4}, {0, 4}, {1, 4}}},
	    // 45 degrees is not steep.
	    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
	    {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
	    // Steep: steps along y.
	    {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
	    {1, 3, 0, 0, {{1, 3}, {1, 2}, {0, 1}, {0, 0}}},
	    {0, 0, -1, 4, {{0, 0}, {0, 1}, {0, 2}, {-1, 3}, {-1, 4}}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, lineOf(c.x0, c.y0, c.x1, c.y1))
		    << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
}

TEST(LineTest, LongLinesVisitEveryMajorStepOnce) {
	const Points pts = lineOf(0, 0, 1000, 7);
	ASSERT_EQ(1001u, pts.size());
	for (int i = 0; i <= 1000; ++i)
		ASSERT_EQ(i, pts[i].first);
	EXPECT_EQ(Pt(1000, 7), pts.back());

	// Coordinates far apart do not overflow the error term.
	const Points far = lineOf(-1000000000, 0, -999999990, 1);
	EXPECT_EQ(11u, far.size());
	EXPECT_EQ(Pt(-999999990, 1), far.back());
}

TEST(SurfaceTest, DrawLineWritesOnlyInsideTheSurface) {
	// The surface is a 10x10 window in the middle of a 30x30 block; the rest must stay untouched.
	std::vector<byte> memory(30 * 30, 0xEE);
	Surface s;
	s.width = 10;
	s.height = 10;
	s.pitch = 30;
	s.bytesPerPixel = 1;
	s.pixels = &memory[10 * 30 + 10];
	for (int y = 0; y < 10; ++y)
		memset(s.getBasePtr(0, y), 0, 10);

	const int lines[][4] = {
	    {-50, -40, 60, 45}, {-5, 9, 14, 9}, {4, -20, 6, 30}, {12, 0, 12, 9}, {30, -3, -3, 30},
	};
	std::set<Pt> inside;
	for (const auto &l : lines) {
		s.drawLine(l[0], l[1], l[2], l[3], 1);
		for (const Pt &p : lineOf(l[0], l[1], l[2], l[3]))
			if (p.first >= 0 && p.first < 10 && p.second >= 0 && p.second < 10)
				inside.insert(p);
	}
	for (int y = 0; y < 30; ++y) {
		for (int x = 0; x < 30; ++x) {
			const bool onSurface = x >= 10 && x < 20 && y >= 10 && y < 20;
			const byte expected = !onSurface ? 0xEE : inside.count(Pt(x - 10, y - 10)) ? 1 : 0;
			ASSERT_EQ(expected, memory[y * 30 + x]) << x << "," << y;
		}
	}
}

TEST(LineTest, ThickLines) {
	struct Case {
		const char *name;
		int x0, y0, x1, y1, thickness;
		std::set<Pt> expected;
	};
	std::set<Pt> diagonal;
	for (int i = 0; i <= 4; ++i) {
		// Half thickness 3 / 2 truncated is 1 on each axis: a segment across the line at every point.
		diagonal.insert(Pt(i - 1, i + 1));
		diagonal.insert(Pt(i, i));
		diagonal.insert(Pt(i + 1, i - 1));
	}
	const Case cases[] = {
	    {"horizontal 3", 0, 5, 4, 5, 3, block(0, 4, 4, 6)},
	    {"horizontal 2", 0, 5, 4, 5, 2, block(0, 4, 4, 6)},
	    {"horizontal 1", 0, 5, 4, 5, 1, block(0, 5, 4, 5)},
	    {"horizontal backwards", 4, 5, 0, 5, 3, block(0, 4, 4, 6)},
	    {"vertical 3", 5, 0, 5, 4, 3, block(4, 0, 6, 4)},
	    {"vertical 5", 5, 4, 5, 0, 5, block(3, 0, 7, 4)},
	    {"diagonal 3", 0, 0, 4, 4, 3, diagonal},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, asSet(thickLineOf(c.x0, c.y0, c.x1, c.y1, c.thickness))) << c.name;

	EXPECT_TRUE(thickLineOf(3, 3, 3, 3, 5).empty()) << "equal ends draw nothing";
}

TEST(LineTest, ThickLineSegmentsCrossTheLineAtEveryCentrePoint) {
	// Horizontal, thickness 3: one vertical segment per centre point, drawn from below to above.
	const Points pts = thickLineOf(0, 5, 2, 5, 3);
	const Points expected = {{0, 6}, {0, 5}, {0, 4}, {1, 6}, {1, 5}, {1, 4}, {2, 6}, {2, 5}, {2, 4}};
	EXPECT_EQ(expected, pts);
}

// Scrolling ------------------------------------------------------------------------------------------

namespace {

// An 8-column surface whose pixel (x, y) holds y * 16 + x.
void fillNumbered(Surface &s, int rows) {
	s.create(8, (uint16)rows, 1);
	for (int y = 0; y < rows; ++y)
		for (int x = 0; x < 8; ++x)
			*(byte *)s.getBasePtr(x, y) = (byte)(y * 16 + x);
}

byte at(const Surface &s, int x, int y) {
	return *(const byte *)s.getBasePtr(x, y);
}

} // End of anonymous namespace

TEST(SurfaceTest, MoveDownKeepsTheUncoveredRows) {
	Surface s;
	fillNumbered(s, 10);
	s.move(0, 2, 10);
	for (int x = 0; x < 8; ++x) {
		EXPECT_EQ(0 * 16 + x, at(s, x, 0));
		EXPECT_EQ(1 * 16 + x, at(s, x, 1));
		EXPECT_EQ(0 * 16 + x, at(s, x, 2));
		EXPECT_EQ(7 * 16 + x, at(s, x, 9));
	}
	s.free();
}

TEST(SurfaceTest, MoveInEveryDirection) {
	// dx, dy, h on an 8x4 surface.
	const int cases[][3] = {
	    {0, -1, 4}, {3, 0, 4}, {-2, 0, 4}, {2, 1, 4}, {-1, -2, 4}, {0, 1, 2}, {9, 0, 4}, {0, -4, 4},
	};
	for (const auto &c : cases) {
		const int dx = c[0], dy = c[1], h = c[2];
		Surface s;
		fillNumbered(s, 4);
		std::vector<byte> before((byte *)s.pixels, (byte *)s.pixels + 32);
		s.move(dx, dy, h);
		// Rows first, then columns, each keeping what nothing moves into.
		std::vector<byte> rows = before;
		for (int r = 0; r < h; ++r) {
			const int from = r - dy;
			if (dy != 0 && from >= 0 && from < h)
				memcpy(&rows[r * 8], &before[from * 8], 8);
		}
		std::vector<byte> expected = rows;
		for (int r = 0; r < h; ++r) {
			for (int x = 0; x < 8; ++x) {
				const int from = x - dx;
				if (dx != 0 && from >= 0 && from < 8)
					expected[r * 8 + x] = rows[r * 8 + from];
			}
		}
		EXPECT_EQ(expected, std::vector<byte>((byte *)s.pixels, (byte *)s.pixels + 32))
		    << dx << "," << dy << "," << h;
		s.free();
	}
}

TEST(SurfaceTest, MoveIgnoresNothingToDoAndLimitsTheHeight) {
	Surface s;
	fillNumbered(s, 3);
	std::vector<byte> before((byte *)s.pixels, (byte *)s.pixels + 24);
	s.move(0, 0, 3);
	s.move(1, 1, 0);
	s.move(1, 1, -5);
	EXPECT_EQ(before, std::vector<byte>((byte *)s.pixels, (byte *)s.pixels + 24));

	// A height beyond the surface is limited to it (the address checker watches the buffer's end).
	s.move(0, 1, 50);
	EXPECT_EQ(1 * 16 + 0, at(s, 0, 2));
	EXPECT_EQ(0 * 16 + 0, at(s, 0, 1));
	s.free();
}

namespace {

// The pen offsets as the line's definition computes them, in single precision on this machine's FPU.
bool floatPenOffsets(int x0, int y0, int x1, int y1, int thickness, int &offA, int &offB) {
	const volatile float fx = (float)x1 - (float)x0;
	const volatile float fy = (float)y1 - (float)y0;
	const volatile float sum = fx * fx + fy * fy;
	const volatile float length = (float)sqrt((double)sum);
	if (length == 0)
		return false;
	const volatile float a = (float)thickness * fy / length / 2;
	const volatile float b = (float)thickness * fx / length / 2;
	offA = (int)a;
	offB = (int)b;
	return true;
}

TEST(ThickLine, PenOffsetsMatchSinglePrecisionBitForBit) {
	std::mt19937 rng(99);
	const int ranges[] = {8, 640, 5000, 1 << 16, 1 << 24, 1 << 30};
	for (int range : ranges) {
		for (int i = 0; i < 20000; ++i) {
			auto coord = [&]() { return (int)(rng() % (2u * range + 1)) - range; };
			const int x0 = coord(), y0 = coord(), x1 = coord(), y1 = coord();
			const int thickness = (int)(rng() % (i % 3 == 0 ? 1000u : 16u));
			int a = 0, b = 0, fa = 0, fb = 0;
			const bool ours = Graphics::thickLinePenOffsets(x0, y0, x1, y1, thickness, a, b);
			const bool want = floatPenOffsets(x0, y0, x1, y1, thickness, fa, fb);
			ASSERT_EQ(want, ours);
			if (want) {
				ASSERT_EQ(fa, a) << x0 << "," << y0 << " " << x1 << "," << y1 << " pen " << thickness;
				ASSERT_EQ(fb, b) << x0 << "," << y0 << " " << x1 << "," << y1 << " pen " << thickness;
			}
		}
	}
	// Lines along the axes and diagonals, where the quotients sit on whole numbers.
	for (int n = 1; n < 300; ++n) {
		for (int thickness = 0; thickness < 40; ++thickness) {
			const int ends[][2] = {{n, 0}, {0, n}, {n, n}, {-n, n}, {n, -2 * n}, {3 * n, 4 * n}};
			for (const auto &e : ends) {
				int a = 0, b = 0, fa = 0, fb = 0;
				ASSERT_TRUE(Graphics::thickLinePenOffsets(0, 0, e[0], e[1], thickness, a, b));
				ASSERT_TRUE(floatPenOffsets(0, 0, e[0], e[1], thickness, fa, fb));
				ASSERT_EQ(fa, a) << e[0] << "," << e[1] << " pen " << thickness;
				ASSERT_EQ(fb, b) << e[0] << "," << e[1] << " pen " << thickness;
			}
		}
	}
	int a = 0, b = 0;
	EXPECT_FALSE(Graphics::thickLinePenOffsets(5, 5, 5, 5, 3, a, b));
}

} // namespace
