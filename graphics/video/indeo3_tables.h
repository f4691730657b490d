// The fixed tables of the Indeo 3 decoder: which kind of code every byte of every codebook is, and the
// delta codebooks themselves (a code's packed addend for a pixel pair or a row of four pixels), built
// once per decoder by buildIndeo3Tables.
#ifndef GRAPHICS_VIDEO_INDEO3_TABLES_H
#define GRAPHICS_VIDEO_INDEO3_TABLES_H

#include "core/types.h"

namespace Graphics {

enum {
	kIndeo3Codebooks = 24,
	kIndeo3PairCodeLimit = 248, // codes from 248 on are the special codes
	kIndeo3DeltaCodes = 249     // the codes with deltas: all below 248, and 248 of codebook 16
};

// Codes below a codebook's threshold are pair codes; from there to 247 quad codes.
extern const int32 _corrector_type_0[kIndeo3Codebooks];
// The special types of codes 248 to 255.
extern const int32 _corrector_type_2[8];

// The codec's deltas in 7-bit sample units, left pixel first: two for a pair code, four for a quad code
// (the left two pixels' pair, then the right two's). Measured from an independent decoder by
// tools/indeo3tables/measure_indeo3_codebooks.py.
extern const int8 kIndeo3Deltas[kIndeo3Codebooks][kIndeo3DeltaCodes][4];

// A pair of deltas, left pixel first.
struct Indeo3Pair {
	int8 a, b;
};

// The pair of code c of codebook book (c below the codebook's threshold), and the two pairs (low: the
// left two pixels, high: the right two) of a quad code.
Indeo3Pair indeo3Pair(int book, int c);
void indeo3Quad(int book, int c, Indeo3Pair &low, Indeo3Pair &high);

// Fills the three 24 x 256 addend tables (see indeo3.h) and the 24 x 256 corrector types.
void buildIndeo3Tables(uint32 *correction, uint32 *correctionLowOrder, uint32 *correctionHighOrder,
                       int16 *correctorTypes);

} // End of namespace Graphics

#endif
