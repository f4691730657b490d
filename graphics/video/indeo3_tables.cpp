// The Indeo 3 codebooks, made here rather than stored. Every codebook is a list of pairs of deltas (in
// 7-bit sample units): first (0, 0), then vectors v of growing size, each as +v and -v, until the
// codebook's threshold of pair codes is reached; its quad codes (threshold to 247, and code 248 of
// codebook 16) combine two of the first pairs, the low pair for the left two pixels and the high pair for
// the right two, in the order (p0, p0), (p0, p1), ... (p1, p0), ...
//
// The vectors of a codebook follow its family:
//   codebooks 0-7:   per step m: (2m, 2m), (2m - 3, 2m + 1), (2m + 1, 2m - 3)
//   codebooks 8-15:  per step m: (2m, 2m), (0, 2m), (2m, 0)
//   codebooks 16-19: per step m: (4m - 2, 4m - 2), (0, 3m), (3m, 0)
//   codebooks 20-23: the diagonal (d, d) for d in 2, 6, 12, 20, 32, 46, 62, 80, 100, 122, then for each
//                    step m the off-diagonal pairs (2m + k, 6m + k) and (6m + k, 2m + k), k = book - 20
// and within a family the later codebooks take coarser steps: every component of codebook f + s (f the
// family's first codebook) is scaled by (4 + 2s) / 4, rounded away from zero. Components are clamped to
// -127..127.
#include "graphics/video/indeo3_tables.h"

#include <string.h>

namespace Graphics {

const int32 _corrector_type_0[kIndeo3Codebooks] = {195, 159, 133, 115, 101, 93, 87, 77, 195, 159, 133, 115,
                                                   101, 93,  87,  77,  128, 79, 79, 79, 79,  79,  79,  79};
const int32 _corrector_type_2[8] = {9, 7, 6, 8, 5, 4, 3, 2};

namespace {

int clampDelta(int v) {
	return v < -127 ? -127 : v > 127 ? 127 : v;
}

int scaled(int v, int step) {
	const int mult = 4 + 2 * step, p = v * mult;
	return clampDelta(p >= 0 ? (p + 2) / 4 : -((-p + 2) / 4));
}

// The vector number n (0-based, before its sign) of codebook book.
void vectorOf(int book, int n, int &a, int &b) {
	if (book >= 20) {
		static const int kDiagonal[10] = {2, 6, 12, 20, 32, 46, 62, 80, 100, 122};
		if (n < 10) {
			a = b = kDiagonal[n];
			return;
		}
		const int m = (n - 10) / 2 + 1, k = book - 20;
		a = clampDelta(2 * m + k);
		b = clampDelta(6 * m + k);
		if ((n - 10) & 1) {
			const int t = a;
			a = b;
			b = t;
		}
		return;
	}
	const int family = book < 8 ? 0 : book < 16 ? 8 : 16, step = book - family;
	const int m = n / 3 + 1, kind = n % 3;
	int x, y;
	if (family == 0) {
		const int shapes[3][2] = {{2 * m, 2 * m}, {2 * m - 3, 2 * m + 1}, {2 * m + 1, 2 * m - 3}};
		x = shapes[kind][0];
		y = shapes[kind][1];
	} else if (family == 8) {
		const int shapes[3][2] = {{2 * m, 2 * m}, {0, 2 * m}, {2 * m, 0}};
		x = shapes[kind][0];
		y = shapes[kind][1];
	} else {
		const int shapes[3][2] = {{4 * m - 2, 4 * m - 2}, {0, 3 * m}, {3 * m, 0}};
		x = shapes[kind][0];
		y = shapes[kind][1];
	}
	a = scaled(x, step);
	b = scaled(y, step);
}

int quadCount(int book) {
	return kIndeo3PairCodeLimit - _corrector_type_0[book] + (book == 16 ? 1 : 0);
}

// The number of first pairs the quads combine: the smallest n with n * n quads or more.
int quadBase(int book) {
	int n = 1;
	while (n * n < quadCount(book))
		++n;
	return n;
}

uint32 packPair(const Indeo3Pair &p) {
	return (uint32)(int32)(int16)(p.a + 256 * p.b);
}

uint32 packQuad(int a, int b, int c, int d) {
	return (uint32)a + 256u * (uint32)b + 65536u * (uint32)c + 16777216u * (uint32)d;
}

} // namespace

Indeo3Pair indeo3Pair(int book, int c) {
	Indeo3Pair p = {0, 0};
	if (c == 0)
		return p;
	int a, b;
	vectorOf(book, (c - 1) / 2, a, b);
	const int sign = (c & 1) ? 1 : -1;
	p.a = (int8)(sign * a);
	p.b = (int8)(sign * b);
	return p;
}

void indeo3Quad(int book, int c, Indeo3Pair &low, Indeo3Pair &high) {
	const int q = c - _corrector_type_0[book], n = quadBase(book);
	low = indeo3Pair(book, q / n);
	high = indeo3Pair(book, q % n);
}

void buildIndeo3Tables(uint32 *correction, uint32 *correctionLowOrder, uint32 *correctionHighOrder,
                       int16 *correctorTypes) {
	for (int book = 0; book < kIndeo3Codebooks; ++book) {
		uint32 *corr = correction + book * 256, *lo = correctionLowOrder + book * 256;
		uint32 *hi = correctionHighOrder + book * 256;
		int16 *types = correctorTypes + book * 256;
		const int threshold = _corrector_type_0[book];
		for (int c = 0; c < 256; ++c) {
			const bool quad = (c >= threshold && c < kIndeo3PairCodeLimit) || (book == 16 && c == 248);
			if (c < threshold) {
				const Indeo3Pair p = indeo3Pair(book, c);
				types[c] = 1;
				corr[c] = packPair(p);
				lo[c] = packQuad(p.a, p.a, p.b, p.b);
				hi[c] = 0xDEADBEEF; // pair codes have no high pair
			} else if (quad) {
				Indeo3Pair low, high;
				indeo3Quad(book, c, low, high);
				types[c] = 0;
				corr[c] = packQuad(low.a, low.b, high.a, high.b);
				lo[c] = packQuad(low.a, low.a, low.b, low.b);
				hi[c] = packQuad(high.a, high.a, high.b, high.b);
			} else {
				types[c] = (int16)_corrector_type_2[c - kIndeo3PairCodeLimit];
				corr[c] = lo[c] = hi[c] = 0;
			}
		}
	}
}

} // End of namespace Graphics
