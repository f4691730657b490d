// The JPEG decoder's inverse DCT in integer arithmetic (the handheld has no floating-point unit): a
// separable row-column transform, each 8-point pass split into its even and odd halves, whose pixels stay
// within 1 of the transform computed exactly.
#ifndef GRAPHICS_JPEG_IDCT_H
#define GRAPHICS_JPEG_IDCT_H

#include "core/types.h"

namespace Graphics {

// The 64 pixels (row by row) of a dequantised block in natural order: f(x, y) / 4 + 128 clipped to
// 0..255 and truncated, where f is F(0, 0) / 2 (the integer halved) plus the sum over every other (u, v)
// of F(u, v) C(u) C(v) cos((2x + 1) u pi / 16) cos((2y + 1) v pi / 16), C(0) = 1 / sqrt(2), C(k) = 1.
// rows has bit v set for every coefficient row v that holds a non-zero AC coefficient; rows without
// the bit are taken as zero.
void jpegInverseDct(const int16 *block, uint8 rows, byte *out);
// The same for a decoder that knows the block's shape: cols has bit u set for every column u holding a
// non-zero AC coefficient (the others are taken as zero), and magnitude is the sum of the AC
// coefficients' magnitudes.
void jpegInverseDct(const int16 *block, uint8 rows, uint8 cols, int32 magnitude, byte *out);

} // End of namespace Graphics

#endif
