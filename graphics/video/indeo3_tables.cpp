// The Indeo 3 code types and the packed addends made from the codec's deltas (indeo3_codebooks.cpp).
#include "graphics/video/indeo3_tables.h"

namespace Graphics {

const int32 _corrector_type_0[kIndeo3Codebooks] = {195, 159, 133, 115, 101, 93, 87, 77, 195, 159, 133, 115,
                                                   101, 93,  87,  77,  128, 79, 79, 79, 79,  79,  79,  79};
const int32 _corrector_type_2[8] = {9, 7, 6, 8, 5, 4, 3, 2};

namespace {

bool isQuad(int book, int c) {
	return (c >= _corrector_type_0[book] && c < kIndeo3PairCodeLimit) || (book == 16 && c == 248);
}

// Deltas as one wrapping number: a negative delta borrows from the pixel on its right.
uint32 packQuad(int a, int b, int c, int d) {
	return (uint32)a + 256u * (uint32)b + 65536u * (uint32)c + 16777216u * (uint32)d;
}

} // namespace

Indeo3Pair indeo3Pair(int book, int c) {
	const int8 *d = kIndeo3Deltas[book][c];
	Indeo3Pair p = {d[0], d[1]};
	return p;
}

void indeo3Quad(int book, int c, Indeo3Pair &low, Indeo3Pair &high) {
	const int8 *d = kIndeo3Deltas[book][c];
	low.a = d[0];
	low.b = d[1];
	high.a = d[2];
	high.b = d[3];
}

void buildIndeo3Tables(uint32 *correction, uint32 *correctionLowOrder, uint32 *correctionHighOrder,
                       int16 *correctorTypes) {
	for (int book = 0; book < kIndeo3Codebooks; ++book) {
		uint32 *corr = correction + book * 256, *lo = correctionLowOrder + book * 256;
		uint32 *hi = correctionHighOrder + book * 256;
		int16 *types = correctorTypes + book * 256;
		for (int c = 0; c < 256; ++c) {
			if (c < _corrector_type_0[book]) {
				const Indeo3Pair p = indeo3Pair(book, c);
				types[c] = 1;
				corr[c] = (uint32)(int32)(int16)(p.a + 256 * p.b);
				lo[c] = packQuad(p.a, p.a, p.b, p.b);
				hi[c] = 0xDEADBEEF; // pair codes have no high pair
			} else if (isQuad(book, c)) {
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
