// AdvMame2x and AdvMame3x: the Scale2x and Scale3x engine on the scalers' 16-bit pixels.
#include <assert.h>

#include "backend/scaler/scalebit.h"
#include "backend/scaler/scalers.h"

namespace {

void advMame(uint32 factor, const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
             int height) {
	if (width <= 0 || height <= 0)
		return;
	// The caller's border: a pixel left and right of every row, so a row and its two side pixels fit
	// in one pitch; the rows above and below lie outside what can be checked here.
	assert(srcPitch >= ((uint32)width + 2) * 2);
	scale(factor, dstPtr, dstPitch, srcPtr - srcPitch, srcPitch, 2, (uint32)width, (uint32)height);
}

} // namespace

void AdvMame2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	advMame(2, srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

void AdvMame3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	advMame(3, srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}
