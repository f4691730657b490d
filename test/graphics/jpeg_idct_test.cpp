// The integer inverse DCT against the transform computed from its definition in long double precision:
// every pixel of many random blocks, from the small coefficients of real pictures to the full 16-bit
// range, stays within 1; and its AVX2 form against the portable one, byte for byte.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <iostream>
#include <random>
#include <string.h>

#include "graphics/jpeg-idct.h"

namespace {

// C(u) cos((2x + 1) u pi / 16), indexed [u][x].
struct Basis {
	long double c[8][8];
	Basis() {
		for (int u = 0; u < 8; ++u)
			for (int x = 0; x < 8; ++x)
				c[u][x] = (u == 0 ? 1 / sqrtl(2) : 1) * cosl((2 * x + 1) * u * (long double)M_PI / 16);
	}
};

const Basis &basis() {
	static const Basis b;
	return b;
}

// The sum over every (u, v) but (0, 0) of F(u, v) C(u) C(v) cos(..) cos(..) at (x, y).
long double acSum(const int16 *block, int x, int y) {
	const Basis &b = basis();
	long double s = 0;
	for (int v = 0; v < 8; ++v)
		for (int u = 0; u < 8; ++u)
			if ((u || v) && block[v * 8 + u])
				s += block[v * 8 + u] * b.c[u][x] * b.c[v][y];
	return s;
}

// f(x, y) / 4 + 128 of the definition, clipped to 0..255 and truncated.
int exactPixel(const int16 *block, int x, int y) {
	const long double p = floorl((block[0] / 2 + acSum(block, x, y)) / 4 + 128);
	return p < 0 ? 0 : (p > 255 ? 255 : (int)p);
}

// The block through a form of the transform as the decoder calls it, with the block's shape, into 8 rows
// of 8 pixels pitch bytes apart.
void inverseDct(Graphics::JpegInverseDct form, const int16 *block, byte *out, uint pitch = 8) {
	uint8 rows = 0, cols = 0;
	int32 magnitude = 0;
	for (int i = 1; i < 64; ++i) {
		if (block[i]) {
			rows |= (uint8)(1 << (i / 8));
			cols |= (uint8)(1 << (i % 8));
		}
		magnitude += abs(block[i]);
	}
	form(block, rows, cols, magnitude, out, pitch);
}

// Checks every pixel of the portable form, and that the AVX2 form, where it runs, gives the same ones;
// returns the largest difference from the exact transform.
int checkBlock(const int16 *block, const char *what, int index) {
	byte out[64];
	inverseDct(Graphics::jpegInverseDctPortable, block, out);
	if (Graphics::JpegInverseDct avx2 = Graphics::jpegInverseDctAvx2()) {
		byte vector[64];
		inverseDct(avx2, block, vector);
		if (memcmp(out, vector, sizeof(out)) != 0)
			ADD_FAILURE() << what << " block " << index << ": the AVX2 form differs";
	}
	int worst = 0;
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x) {
			const int d = abs(out[y * 8 + x] - exactPixel(block, x, y));
			worst = d > worst ? d : worst;
			if (d > 1)
				ADD_FAILURE() << what << " block " << index << ": pixel " << x << "," << y << " is "
				              << (int)out[y * 8 + x] << ", exact " << exactPixel(block, x, y);
		}
	return worst;
}

// Sets the DC so that pixel (x, y) comes out near mid-grey: large coefficients must then cancel exactly
// enough, which is where a transform with too few bits fails.
void centre(int16 *block, int x, int y) {
	const long double dc = -2 * acSum(block, x, y);
	block[0] = (int16)(dc > 32767 ? 32767 : (dc < -32768 ? -32768 : dc));
}

TEST(JpegIdct, DcOnlyBlocksAreExact) {
	for (int dc = -32768; dc <= 32767; dc += 7) {
		int16 block[64] = {};
		block[0] = (int16)dc;
		byte out[64];
		inverseDct(Graphics::jpegInverseDctPortable, block, out);
		const int want = exactPixel(block, 0, 0);
		for (int i = 0; i < 64; ++i)
			ASSERT_EQ(want, out[i]) << "dc " << dc;
	}
}

TEST(JpegIdct, RandomBlocksStayWithinOneOfTheExactTransform) {
	std::mt19937 rng(2026);
	struct Kind {
		const char *what;
		int count;
		int maxAbs;   // coefficients drawn from -maxAbs..maxAbs
		int nonZero;  // coefficients set per block (64: all)
		bool centred; // DC chosen so that one pixel lands near mid-grey
	} kinds[] = {
	    {"picture-like", 3000, 300, 10, false},     {"dense", 2000, 1024, 64, false},
	    {"sparse large", 2000, 32767, 3, true},     {"dense large", 1000, 4000, 64, true},
	    {"full range", 1000, 32768, 64, false},     {"full range centred", 1000, 32768, 64, true},
	    {"low rows only", 1000, 2000, 20, true},    {"first row only", 1000, 3000, 4, true},
	    {"first column only", 1000, 3000, 4, true},
	};
	for (const Kind &k : kinds) {
		for (int i = 0; i < k.count; ++i) {
			int16 block[64] = {};
			for (int n = 0; n < k.nonZero; ++n) {
				int at = k.nonZero == 64 ? n : (int)(rng() % 64);
				if (!strcmp(k.what, "low rows only"))
					at %= 32;
				else if (!strcmp(k.what, "first row only"))
					at %= 8;
				else if (!strcmp(k.what, "first column only"))
					at = (at % 8) * 8;
				block[at] = (int16)((int)(rng() % (2u * k.maxAbs + 1)) - k.maxAbs);
			}
			if (k.centred)
				centre(block, (int)(rng() % 8), (int)(rng() % 8));
			checkBlock(block, k.what, i);
			if (HasFailure())
				return;
		}
	}
}

TEST(JpegIdct, ExtremeBlocks) {
	int16 block[64];
	// Every coefficient at either end of the range, in patterns that add up or cancel.
	for (int pattern = 0; pattern < 6; ++pattern) {
		for (int i = 0; i < 64; ++i) {
			const int u = i % 8, v = i / 8;
			bool high = false;
			switch (pattern) {
				case 0:
					high = true;
					break;
				case 1:
					high = false;
					break;
				case 2:
					high = (u + v) % 2 == 0;
					break;
				case 3:
					high = u % 2 == 0;
					break;
				case 4:
					high = v < 4;
					break;
				default:
					high = ((u * 7 + v * 3) % 5) < 2;
					break;
			}
			block[i] = high ? 32767 : -32768;
		}
		checkBlock(block, "extreme", pattern);
		centre(block, pattern, 7 - pattern);
		checkBlock(block, "extreme centred", pattern);
	}
	// One large coefficient at every position, the others zero.
	for (int at = 1; at < 64; ++at) {
		for (int value : {32767, -32768, 16385, -1}) {
			int16 one[64] = {};
			one[at] = (int16)value;
			checkBlock(one, "single", at);
			centre(one, at % 8, at / 8);
			checkBlock(one, "single centred", at);
		}
	}
}

// The decoder writes pixels that are not repeated straight into a plane: each form writes its 8 rows of
// 8 and nothing between or around them.
TEST(JpegIdct, RowsLandPitchBytesApart) {
	Graphics::JpegInverseDct forms[] = {Graphics::jpegInverseDctPortable, Graphics::jpegInverseDctAvx2()};
	for (Graphics::JpegInverseDct form : forms) {
		if (!form)
			continue;
		// Blocks of every path: DC only, the first row alone, flat rows, and the full transform.
		for (int shape = 0; shape < 4; ++shape) {
			SCOPED_TRACE(shape);
			int16 block[64] = {};
			block[0] = 300;
			if (shape >= 1)
				block[3] = -40;
			if (shape >= 2)
				block[8 * 5] = 25;
			if (shape >= 3)
				block[8 * 2 + 6] = 60;
			byte packed[64];
			inverseDct(form, block, packed);
			const uint pitch = 13;
			byte plane[pitch * 10];
			memset(plane, 0xEE, sizeof(plane));
			inverseDct(form, block, plane + pitch + 2, pitch);
			for (uint y = 0; y < 10; ++y)
				for (uint x = 0; x < pitch; ++x) {
					const bool inside = y >= 1 && y < 9 && x >= 2 && x < 10;
					ASSERT_EQ(inside ? packed[(y - 1) * 8 + x - 2] : 0xEE, plane[y * pitch + x])
					    << "byte " << x << "," << y;
				}
		}
	}
}

// Vector code earns its place only where it runs and matches the portable form; this says whether the
// AVX2 form ran here.
TEST(JpegIdct, Avx2FormMatchesThePortableOne) {
	const Graphics::JpegInverseDct avx2 = Graphics::jpegInverseDctAvx2();
	if (!avx2)
		GTEST_SKIP()
		    << "no AVX2 form of the transform runs here (scalar build, another processor, or no AVX2)";
	EXPECT_EQ(avx2, Graphics::jpegInverseDctFastest());
	std::mt19937 rng(44);
	const int kBlocks = 200000;
	for (int i = 0; i < kBlocks; ++i) {
		// From sparse small coefficients to dense ones over the whole range, and the 32-bit and 64-bit
		// paths both.
		const int maxAbs = i % 4 == 0 ? 32768 : (i % 4 == 1 ? 4000 : 200);
		const int nonZero = 1 + (int)(rng() % 64);
		int16 block[64] = {};
		for (int n = 0; n < nonZero; ++n)
			block[rng() % 64] = (int16)((int)(rng() % (2u * maxAbs + 1)) - maxAbs);
		byte portable[64], vector[64];
		inverseDct(Graphics::jpegInverseDctPortable, block, portable);
		inverseDct(avx2, block, vector);
		ASSERT_EQ(0, memcmp(portable, vector, sizeof(portable))) << "block " << i;
	}
	std::cout << "The AVX2 form matched the portable one on " << kBlocks << " random blocks.\n";
}

} // namespace
