// The half-size reductions.
#include "backend/scaler/downscaler.h"

#include <assert.h>

#include "backend/scaler/blend.h"

// Each pass reads two source rows and writes one output row. meanOf4 drops the fraction in each
// channel: values 1, 2, 3 and 5 sum to 11 and give 2. With an odd height the last source row is
// left out, so 5 rows give 2.
template <int bitFormat>
void DownscaleAllByHalfTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch,
                                int width, int height) {
	if (width <= 0)
		return;
	// An odd width reads one column past the area: it must still lie inside the row.
	assert((width & 1) == 0 || srcPitch >= ((uint32)width + 1) * 2);
	for (; height >= 2; height -= 2) {
		const uint16 *s0 = (const uint16 *)srcPtr;
		const uint16 *s1 = (const uint16 *)(srcPtr + srcPitch);
		uint16 *d = (uint16 *)dstPtr;
		for (int i = 0; i < width; i += 2)
			d[i / 2] = meanOf4<bitFormat>(s0[i], s0[i + 1], s1[i], s1[i + 1]);
		srcPtr += srcPitch * 2;
		dstPtr += dstPitch;
	}
}

// Rows are kept one for one, so an odd height loses nothing. The mean rounds down here too:
// channel values 5 and 8 give 2 + 4 + 0 = 6, and 5 and 7 give 2 + 3 + 1 = 6.
template <int bitFormat>
void DownscaleHorizByHalfTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch,
                                  int width, int height) {
	if (width <= 0)
		return;
	assert((width & 1) == 0 || srcPitch >= ((uint32)width + 1) * 2);
	for (; height > 0; --height) {
		const uint16 *s = (const uint16 *)srcPtr;
		uint16 *d = (uint16 *)dstPtr;
		for (int i = 0; i < width; i += 2)
			d[i / 2] = meanOf2Shifted<bitFormat>(s[i], s[i + 1]);
		srcPtr += srcPitch;
		dstPtr += dstPitch;
	}
}

// The header only declares the templates, so callers in other files link against these
// instantiations.
template void DownscaleAllByHalfTemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void DownscaleAllByHalfTemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void DownscaleHorizByHalfTemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void DownscaleHorizByHalfTemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);

void DownscaleAllByHalf(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height) {
	// The layout is chosen once per call, which keeps the masks compile-time constants in the
	// loops; a value other than 565 is handled as 555.
	if (gBitFormat == 565)
		DownscaleAllByHalfTemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		DownscaleAllByHalfTemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

void DownscaleHorizByHalf(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                          int height) {
	if (gBitFormat == 565)
		DownscaleHorizByHalfTemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		DownscaleHorizByHalfTemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}
