// The generic Scale2x / Scale3x / Scale4x enlargement engine behind AdvMame2x and AdvMame3x: it keeps
// edges sharp by copying a neighbour's colour into the corner pixels where two neighbours agree, and
// works on 1-, 2- and 4-byte pixels (compared as whole values, never blended).
#ifndef BACKEND_SCALER_SCALEBIT_H
#define BACKEND_SCALER_SCALEBIT_H

#include "core/types.h"

// Enlarges width x height pixels by scale (2, 3 or 4) into dst. src points at the row ABOVE the first
// row of the area; pitches are in bytes. The source must be readable one pixel left and right of the
// area, one row above it and one row below it (factor 4: three rows below it; its first group of four
// output rows shows the area's second row, each later group the next one). Any other factor or pixel
// size draws nothing; scale_precondition tells which arguments it handles.
void scale(uint32 scale, void *dst, uint32 dstPitch, const void *src, uint32 srcPitch, uint32 pixel,
           uint32 width, uint32 height);

// 0 when scale handles (factor, pixel size, width, height): factor 2 or 3 with a height of 2 or more,
// factor 4 with a height of 4 or more, pixel size 1, 2 or 4, a width of 2 or more; -1 otherwise.
int32 scale_precondition(uint32 scale, uint32 pixel, uint32 width, uint32 height);

// Scale2x of one row: the count pixels of src1 (with src0 above and src2 below) become 2 pixels each in
// dst0 and dst1. Reads one pixel beyond each end of all three rows.
void scale2x_8_def(uint8 *dst0, uint8 *dst1, const uint8 *src0, const uint8 *src1, const uint8 *src2,
                   uint32 count);
void scale2x_16_def(uint16 *dst0, uint16 *dst1, const uint16 *src0, const uint16 *src1, const uint16 *src2,
                    uint32 count);
void scale2x_32_def(uint32 *dst0, uint32 *dst1, const uint32 *src0, const uint32 *src1, const uint32 *src2,
                    uint32 count);

// Scale3x of one row: the count pixels of src1 become 3 pixels each in dst0, dst1 and dst2. Reads one
// pixel beyond each end of all three rows.
void scale3x_8_def(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *src0, const uint8 *src1,
                   const uint8 *src2, uint32 count);
void scale3x_16_def(uint16 *dst0, uint16 *dst1, uint16 *dst2, const uint16 *src0, const uint16 *src1,
                    const uint16 *src2, uint32 count);
void scale3x_32_def(uint32 *dst0, uint32 *dst1, uint32 *dst2, const uint32 *src0, const uint32 *src1,
                    const uint32 *src2, uint32 count);

#endif
