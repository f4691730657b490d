// The TV look (doubled pixels over a darker second line) and the dot-matrix look.
#include "backend/scaler/blend.h"
#include "backend/scaler/scalers.h"

template <int bitFormat>
void TV2xTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                  int height) {
	if (width <= 0 || height <= 0)
		return;
	const uint32 redBlue = ScalerMasks<bitFormat>::kRedBlue;
	const uint32 green = ScalerMasks<bitFormat>::kGreen;
	while (height--) {
		const uint16 *s = (const uint16 *)srcPtr;
		uint16 *d0 = (uint16 *)dstPtr;
		uint16 *d1 = (uint16 *)(dstPtr + dstPitch);
		for (int i = 0; i < width; ++i) {
			const uint32 p = s[i];
			// Seven eighths of every channel: red and blue in one product, green in another.
			const uint16 dim =
			    (uint16)(((((p & redBlue) * 7) >> 3) & redBlue) | ((((p & green) * 7) >> 3) & green));
			d0[2 * i] = d0[2 * i + 1] = (uint16)p;
			d1[2 * i] = d1[2 * i + 1] = dim;
		}
		srcPtr += srcPitch;
		dstPtr += dstPitch * 2;
	}
}

template void TV2xTemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void TV2xTemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);

void TV2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (gBitFormat == 565)
		TV2xTemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		TV2xTemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

void DotMatrix(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0 || height <= 0)
		return;
	for (int y = 0; y < height; ++y) {
		const uint16 *s = (const uint16 *)srcPtr;
		uint16 *d0 = (uint16 *)dstPtr;
		uint16 *d1 = (uint16 *)(dstPtr + dstPitch);
		// Output rows 2y and 2y + 1 take mask rows (2y) mod 4 and (2y + 1) mod 4.
		const uint16 *mask0 = &g_dotmatrix[(y & 1) * 8];
		const uint16 *mask1 = mask0 + 4;
		for (int x = 0; x < width; ++x) {
			const uint16 p = s[x];
			const uint16 q = (uint16)(p >> 2);
			// Output columns 2x and 2x + 1 take mask columns (2x) mod 4 and (2x + 1) mod 4.
			const int c = (x & 1) * 2;
			d0[2 * x] = (uint16)(p - (q & mask0[c]));
			d0[2 * x + 1] = (uint16)(p - (q & mask0[c + 1]));
			d1[2 * x] = (uint16)(p - (q & mask1[c]));
			d1[2 * x + 1] = (uint16)(p - (q & mask1[c + 1]));
		}
		srcPtr += srcPitch;
		dstPtr += dstPitch * 2;
	}
}
