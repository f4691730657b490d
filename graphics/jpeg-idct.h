// The JPEG decoder's inverse DCT in integer arithmetic (the handheld has no floating-point unit): a
// separable row-column transform, each 8-point pass split into its even and odd halves, whose pixels stay
// within 1 of the transform computed exactly.
#ifndef GRAPHICS_JPEG_IDCT_H
#define GRAPHICS_JPEG_IDCT_H

#include "core/types.h"

namespace Graphics {

// A form of the transform: the 64 pixels of a dequantised block in natural order, row by row pitch bytes
// apart from out on: f(x, y) / 4 + 128 clipped to 0..255 and truncated, where f is F(0, 0) / 2 (the
// integer halved) plus the sum over every other (u, v) of F(u, v) C(u) C(v) cos((2x + 1) u pi / 16)
// cos((2y + 1) v pi / 16), C(0) = 1 / sqrt(2), C(k) = 1. The block's shape is known to the caller: rows
// has bit v set for every coefficient row v, and cols bit u for every column u, that holds a non-zero
// AC coefficient (the others are taken as zero), and magnitude is the sum of the AC coefficients'
// magnitudes. Every form gives the same pixels.
typedef void (*JpegInverseDct)(const int16 *block, uint8 rows, uint8 cols, int32 magnitude, byte *out,
                               uint pitch);

// The portable form, which the handheld runs.
void jpegInverseDctPortable(const int16 *block, uint8 rows, uint8 cols, int32 magnitude, byte *out,
                            uint pitch);
// The AVX2 form of x86-64 builds; null where the build leaves it out or the processor lacks AVX2.
JpegInverseDct jpegInverseDctAvx2();
// The fastest form that runs here: the AVX2 one where there is one, else the portable one.
JpegInverseDct jpegInverseDctFastest();

} // End of namespace Graphics

#endif
