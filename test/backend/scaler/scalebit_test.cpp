// The Scale2x / Scale3x engine: row kernels of every pixel size, AdvMame2x and AdvMame3x over bordered
// pictures (edges included), the 4x pipeline, and the arguments scale refuses.
#include "backend/scaler/scalebit.h"

#include <gtest/gtest.h>

#include <functional>

#include "backend/scaler/scalers.h"
#include "test/backend/scaler/scaler_test_support.h"

using namespace scaler_test;

namespace {

// Scale2x of the pixel at (x, y) of get: the outputs E0 E1 / E2 E3, from the rules as stated.
template <class Pixel>
void refScale2x(const std::function<Pixel(int, int)> &get, int x, int y, Pixel out[4]) {
	const Pixel b = get(x, y - 1), h = get(x, y + 1), d = get(x - 1, y), e = get(x, y), f = get(x + 1, y);
	// Equal opposite neighbours leave the pixel plain. Past this test at most one of b and h can
	// equal d, and likewise for f. With b = d = 1, e = 2, f = 3 and h = 4 the outputs are 1, 2, 2,
	// 2.
	if (b == h || d == f) {
		out[0] = out[1] = out[2] = out[3] = e;
		return;
	}
	out[0] = d == b ? d : e;
	out[1] = f == b ? f : e;
	out[2] = d == h ? d : e;
	out[3] = f == h ? f : e;
}

// Scale3x of the pixel at (x, y): outputs E0..E8 row by row.
template <class Pixel>
void refScale3x(const std::function<Pixel(int, int)> &get, int x, int y, Pixel out[9]) {
	const Pixel a = get(x - 1, y - 1), b = get(x, y - 1), c = get(x + 1, y - 1);
	const Pixel d = get(x - 1, y), e = get(x, y), f = get(x + 1, y);
	const Pixel g = get(x - 1, y + 1), h = get(x, y + 1), i = get(x + 1, y + 1);
	// The rules below only overwrite outputs, so the early return leaves nine copies of e, and the
	// centre out[4] is e in every case.
	for (int k = 0; k < 9; ++k)
		out[k] = e;
	if (b == h || d == f)
		return;
	if (d == b)
		out[0] = d;
	// An edge middle follows a matching corner only if e differs from the diagonal pixel at the
	// far end of that edge. With d = b = 1 and e = f = h = 2, c = 1 makes out[1] 1, while c = 2
	// leaves it at 2.
	if ((d == b && e != c) || (f == b && e != a))
		out[1] = b;
	if (f == b)
		out[2] = f;
	if ((d == b && e != g) || (d == h && e != a))
		out[3] = d;
	if ((f == b && e != i) || (f == h && e != c))
		out[5] = f;
	if (d == h)
		out[6] = d;
	if ((d == h && e != i) || (f == h && e != g))
		out[7] = h;
	if (f == h)
		out[8] = f;
}

// A few colours only, so that neighbours are often equal and every rule is reached.
template <class Pixel> Pixel paletteColour(std::mt19937 &rng) {
	// The values stay distinct when cut to smaller pixels: the low bytes are 00, FF, 78 and 0D, so
	// narrowing creates no additional equal neighbours.
	static const uint32 kColours[] = {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x0BADF00Du};
	return (Pixel)kColours[rng() % 4];
}

template <class Pixel> class ScaleKernelTest : public testing::Test {};

typedef testing::Types<uint8, uint16, uint32> PixelTypes;
TYPED_TEST_SUITE(ScaleKernelTest, PixelTypes);

// Runs once per pixel type, sending the same random rows through the 2x and then the 3x kernel of
// that size.
TYPED_TEST(ScaleKernelTest, RowKernelsFollowTheRules) {
	typedef TypeParam Pixel;
	const int count = 9;
	std::mt19937 rng(sizeof(Pixel));
	for (int trial = 0; trial < 200; ++trial) {
		// Three source rows with one spare pixel on each end.
		std::vector<Pixel> rows[3];
		for (auto &r : rows) {
			r.resize(count + 2);
			for (auto &p : r)
				p = paletteColour<Pixel>(rng);
		}
		// Maps reference coordinates to the stored rows: y from -1 to 1 selects a row, and x from
		// -1 to count includes the spare pixel at each end.
		std::function<Pixel(int, int)> get = [&](int x, int y) { return rows[y + 1][x + 1]; };
		std::vector<Pixel> out[3];
		for (auto &o : out)
			o.assign(count * 3, 0);
		// Skipping the first spare pixel makes index -1 and index count readable, which the
		// neighbour rules need at both ends of the row.
		const Pixel *s0 = rows[0].data() + 1, *s1 = rows[1].data() + 1, *s2 = rows[2].data() + 1;
		// These are ordinary run-time branches, so all three calls are compiled for each Pixel
		// type; the casts let the two that do not apply compile too.
		if (sizeof(Pixel) == 1) {
			scale2x_8_def((uint8 *)out[0].data(), (uint8 *)out[1].data(), (const uint8 *)s0,
			              (const uint8 *)s1, (const uint8 *)s2, count);
		} else if (sizeof(Pixel) == 2) {
			scale2x_16_def((uint16 *)out[0].data(), (uint16 *)out[1].data(), (const uint16 *)s0,
			               (const uint16 *)s1, (const uint16 *)s2, count);
		} else {
			scale2x_32_def((uint32 *)out[0].data(), (uint32 *)out[1].data(), (const uint32 *)s0,
			               (const uint32 *)s1, (const uint32 *)s2, count);
		}
		for (int x = 0; x < count; ++x) {
			Pixel expected[4];
			refScale2x<Pixel>(get, x, 0, expected);
			ASSERT_EQ(out[0][2 * x], expected[0]);
			ASSERT_EQ(out[0][2 * x + 1], expected[1]);
			ASSERT_EQ(out[1][2 * x], expected[2]);
			ASSERT_EQ(out[1][2 * x + 1], expected[3]);
		}

		// The buffers of the 2x check are reused. They were sized for 3x, and the comparison below
		// covers all 27 pixels of each of the three rows.
		if (sizeof(Pixel) == 1) {
			scale3x_8_def((uint8 *)out[0].data(), (uint8 *)out[1].data(), (uint8 *)out[2].data(),
			              (const uint8 *)s0, (const uint8 *)s1, (const uint8 *)s2, count);
		} else if (sizeof(Pixel) == 2) {
			scale3x_16_def((uint16 *)out[0].data(), (uint16 *)out[1].data(), (uint16 *)out[2].data(),
			               (const uint16 *)s0, (const uint16 *)s1, (const uint16 *)s2, count);
		} else {
			scale3x_32_def((uint32 *)out[0].data(), (uint32 *)out[1].data(), (uint32 *)out[2].data(),
			               (const uint32 *)s0, (const uint32 *)s1, (const uint32 *)s2, count);
		}
		for (int x = 0; x < count; ++x) {
			Pixel expected[9];
			refScale3x<Pixel>(get, x, 0, expected);
			for (int k = 0; k < 9; ++k)
				ASSERT_EQ(out[k / 3][3 * x + k % 3], expected[k]) << x << " " << k;
		}
	}
}

TEST(Scale2xTest, UniformAreaAndOneCornerRule) {
	// D equals B, while F and H differ from B and from each other, so only the top left output
	// changes to b and the other three stay e.
	const uint16 e = 0x1111, f = 0x2222, h = 0x3333, b = 0x4444;
	// B above E and D = B to its left; F to its right and H below, all different.
	uint16 s0[3] = {b, b, b}, s1[3] = {b, e, f}, s2[3] = {h, h, h}, d0[2], d1[2];
	scale2x_16_def(d0, d1, s0 + 1, s1 + 1, s2 + 1, 1);
	EXPECT_EQ(d0[0], b);
	EXPECT_EQ(d0[1], e);
	EXPECT_EQ(d1[0], e);
	EXPECT_EQ(d1[1], e);

	uint16 u[3] = {e, e, e};
	// One row serves as above, middle and below, so b equals h and the pixel is simply repeated.
	scale2x_16_def(d0, d1, u + 1, u + 1, u + 1, 1);
	EXPECT_EQ(d0[0], e);
	EXPECT_EQ(d0[1], e);
	EXPECT_EQ(d1[0], e);
	EXPECT_EQ(d1[1], e);
}

// AdvMame at factor 2 or 3 over a picture whose one-pixel border is exactly allocated.
void checkAdvMame(int factor, int format, int w, int h, unsigned seed) {
	SCOPED_TRACE(testing::Message() << "factor " << factor << " format " << format << " " << w << "x" << h);
	FormatGuard guard(format);
	const uint16 colours[] = {0x0000, layout(format).white, 0x1234, 0x0421};
	std::mt19937 rng(seed);
	Picture src(w, h, 1, 1, 1, 1);
	src.fillAll([&](int, int) { return colours[rng() % 4]; });
	std::function<uint16(int, int)> get = [&](int x, int y) { return src.at(x, y); };
	Output out(w * factor, h * factor);
	(factor == 2 ? AdvMame2x : AdvMame3x)(src.area(), src.pitch(), out.data(), out.pitch(), w, h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			// Sized for the nine outputs of factor 3; factor 2 fills and compares only the first
			// four.
			uint16 expected[9];
			if (factor == 2)
				refScale2x<uint16>(get, x, y, expected);
			else
				refScale3x<uint16>(get, x, y, expected);
			for (int k = 0; k < factor * factor; ++k)
				ASSERT_EQ(out.at(x * factor + k % factor, y * factor + k / factor), expected[k])
				    << x << "," << y << " output " << k;
		}
	EXPECT_EQ(out.strayWrites(w * factor, h * factor), 0);
}

TEST(AdvMameTest, MatchesTheRulesEdgesIncluded) {
	for (int factor : {2, 3})
		for (int format : {565, 555})
			for (unsigned seed = 0; seed < 20; ++seed)
				checkAdvMame(factor, format, 1 + (int)seed % 6, 1 + (int)(seed / 3) % 5, seed);
}

TEST(ScaleTest, Factor4IsScale2xTwiceFromTheSecondRowOn) {
	const int w = 5, h = 4;
	std::mt19937 rng(44);
	// The 4x pipeline reads from the row above the area to three rows below it.
	Picture src(w, h, 1, 1, 1, 3);
	src.fillAll([&](int, int) { return paletteColour<uint16>(rng); });
	std::function<uint16(int, int)> get = [&](int x, int y) { return src.at(x, y); };

	// The 2x picture of area rows 0 .. h + 1; its side columns repeat the edge pixels.
	const int iw = 2 * w;
	// Two rows for each of the area rows 0 to h + 1. The second pass looks one row above and below
	// the rows it enlarges, so it needs rows 1 to 2h + 2 of this picture.
	std::vector<std::vector<uint16>> inter(2 * (h + 2), std::vector<uint16>(iw));
	for (int r = 0; r < h + 2; ++r)
		for (int x = 0; x < w; ++x) {
			uint16 o[4];
			refScale2x<uint16>(get, x, r, o);
			inter[2 * r][2 * x] = o[0];
			inter[2 * r][2 * x + 1] = o[1];
			inter[2 * r + 1][2 * x] = o[2];
			inter[2 * r + 1][2 * x + 1] = o[3];
		}
	std::function<uint16(int, int)> getInter = [&](int x, int y) {
		// Only x is clamped, because the rows requested below stay within the stored picture.
		return inter[y][x < 0 ? 0 : (x >= iw ? iw - 1 : x)];
	};

	Output out(4 * w, 4 * h);
	// The source pointer starts one row above the area, which is why the picture needs a top
	// border row.
	scale(4, out.data(), out.pitch(), src.area() - src.pitch(), src.pitch(), 2, w, h);
	for (int k = 0; k < h; ++k)
		for (int j = 0; j < 2; ++j)
			for (int x = 0; x < iw; ++x) {
				uint16 o[4];
				// Output group k comes from area row k + 1. The last case, k = 3 and j = 1,
				// enlarges row 9 and looks at row 10, which was made from area row 5; that in turn
				// read picture row 6, the third row below the area.
				refScale2x<uint16>(getInter, x, 2 * (k + 1) + j, o);
				for (int t = 0; t < 4; ++t)
					ASSERT_EQ(out.at(2 * x + t % 2, 4 * k + 2 * j + t / 2), o[t])
					    << k << " " << j << " " << x;
			}
	EXPECT_EQ(out.strayWrites(4 * w, 4 * h), 0);
}

TEST(ScaleTest, UnsupportedFactorsAndPixelSizesDrawNothing) {
	Picture src(4, 4, 1, 1, 1, 3);
	src.fillAll([](int x, int y) { return (uint16)(x * 7 + y); });
	Output out(20, 20);
	scale(5, out.data(), out.pitch(), src.area() - src.pitch(), src.pitch(), 2, 4, 4);
	scale(1, out.data(), out.pitch(), src.area() - src.pitch(), src.pitch(), 2, 4, 4);
	// The factor is supported here, so the pixel size of 3 bytes is what must stop the drawing.
	scale(2, out.data(), out.pitch(), src.area() - src.pitch(), src.pitch(), 3, 2, 2);
	EXPECT_EQ(out.strayWrites(0, 0), 0);
}

TEST(ScaleTest, Precondition) {
	struct Case {
		uint32 factor, pixel, width, height;
		// 0 marks accepted arguments and -1 refused ones.
		int32 expected;
	};
	// The cases sit on both sides of the limits: factor 4 passes with height 4 and fails with 3,
	// factors 2 and 3 fail with height 1, and widths 0 and 1 are refused while 2 is accepted.
	// Pixel sizes 1, 2 and 4 pass, 3 and 8 do not.
	const Case cases[] = {
	    {2, 2, 320, 200, 0}, {3, 1, 2, 2, 0},      {4, 4, 2, 4, 0},      {4, 2, 320, 3, -1},
	    {3, 2, 1, 200, -1},  {2, 3, 320, 200, -1}, {5, 2, 320, 200, -1}, {1, 2, 320, 200, -1},
	    {2, 2, 320, 1, -1},  {3, 2, 320, 1, -1},   {2, 8, 320, 200, -1}, {2, 2, 0, 200, -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(scale_precondition(c.factor, c.pixel, c.width, c.height), c.expected)
		    << c.factor << " " << c.pixel << " " << c.width << " " << c.height;
}

} // namespace
