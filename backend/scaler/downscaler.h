// Half-size reductions of a 16-bit picture in the scalers' layout: in both directions (the handheld's
// half-size mode for game screens larger than its display) and horizontally only. Scaler signature.
#ifndef BACKEND_SCALER_DOWNSCALER_H
#define BACKEND_SCALER_DOWNSCALER_H

#include "backend/scaler/scalers.h"

// Every 2x2 block becomes its four-pixel mean: height / 2 output rows of (width + 1) / 2 pixels. The
// width is expected to be even; with an odd width the last output pixel also reads the column right of
// the area, which the caller must provide (the backend's scaler input has that border).
ScalerProc DownscaleAllByHalf;
template <int bitFormat>
void DownscaleAllByHalfTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch,
                                int width, int height);

// Every horizontal pair becomes its mean: height rows of (width + 1) / 2 pixels, with the same rule for
// an odd width.
ScalerProc DownscaleHorizByHalf;
template <int bitFormat>
void DownscaleHorizByHalfTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch,
                                  int width, int height);

#endif
