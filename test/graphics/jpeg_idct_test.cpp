// The integer inverse DCT against the transform computed from its definition in long double precision:
// every pixel of many random blocks, from the small coefficients of real pictures to the full 16-bit
// range, stays within 1.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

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

uint8 rowsOf(const int16 *block) {
	uint8 rows = 0;
	for (int i = 1; i < 64; ++i)
		if (block[i])
			rows |= (uint8)(1 << (i / 8));
	return rows;
}

// Checks every pixel; returns the largest difference found.
int checkBlock(const int16 *block, const char *what, int index) {
	byte out[64];
	Graphics::jpegInverseDct(block, rowsOf(block), out);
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
		Graphics::jpegInverseDct(block, 0, out);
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

} // namespace
