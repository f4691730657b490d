// The reductions that shrink a 16-bit 565 picture into a thumbnail: 2:1 for 320-wide pictures and 4:1
// for 640-wide ones, each output pixel the per-channel floor of the mean of its source block.
#ifndef GRAPHICS_THUMBNAIL_SCALE_H
#define GRAPHICS_THUMBNAIL_SCALE_H

#include "core/types.h"

namespace Graphics {

// The mean of the 2 x 2 block whose top left pixel is at src, the second row srcPitch bytes further
// (a pitch of 0 averages a row with itself).
template <int bitFormat> uint16 quadBlockInterpolate(const uint8 *src, uint32 srcPitch);

// Halves a width x height picture: one output pixel per 2 x 2 block, output rows dstPitch bytes apart,
// (height + 1) / 2 rows. An odd last row is paired with itself.
template <int bitFormat>
void createThumbnail_2(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                       int height);

// Quarters a width x height picture: one output pixel per 4 x 4 block (the mean of its four 2 x 2
// means), (height + 3) / 4 rows. Rows past the last one are read as the last row.
template <int bitFormat>
void createThumbnail_4(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                       int height);

} // End of namespace Graphics

#endif
