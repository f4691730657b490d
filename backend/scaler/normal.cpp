// Plain copies and enlargements: Normal1x, Normal2x, Normal3x and the 1.5x enlargement.
#include <stdint.h>
#include <string.h>

#include "backend/scaler/blend.h"
#include "backend/scaler/scalers.h"

namespace {

// One output row of Normal2x: every pixel twice, as one word per pair.
void doubleRowWords(PixelPair *__restrict d, const uint16 *__restrict s, int width) {
	// Groups of eight first, a count the compiler can turn into vector code.
	const int grouped = width & ~7;
	int i = 0;
	for (; i < grouped; ++i)
		d[i] = (uint32)s[i] * 0x10001u;
	for (; i < width; ++i)
		d[i] = (uint32)s[i] * 0x10001u;
}

// The same with single pixels, for rows off the 4-byte grid.
void doubleRowPixels(uint16 *__restrict d, const uint16 *__restrict s, int width) {
	for (int i = 0; i < width; ++i)
		d[2 * i] = d[2 * i + 1] = s[i];
}

} // namespace

void Normal1x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0 || height <= 0)
		return;
	const uint32 rowBytes = (uint32)width * 2;
	if (srcPitch == rowBytes && dstPitch == rowBytes) {
		memcpy(dstPtr, srcPtr, (size_t)rowBytes * (uint32)height);
		return;
	}
	while (height--) {
		memcpy(dstPtr, srcPtr, rowBytes);
		srcPtr += srcPitch;
		dstPtr += dstPitch;
	}
}

void Normal2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0 || height <= 0)
		return;
	// Pairs of output pixels go out as one 32-bit word when the rows allow it (the backend's surfaces
	// always do); the second output row is a copy of the first.
	const bool wordAligned = ((uintptr_t)dstPtr & 3) == 0 && (dstPitch & 3) == 0;
	const size_t rowBytes = (size_t)width * 4;
	while (height--) {
		if (wordAligned)
			doubleRowWords((PixelPair *)dstPtr, (const uint16 *)srcPtr, width);
		else
			doubleRowPixels((uint16 *)dstPtr, (const uint16 *)srcPtr, width);
		memcpy(dstPtr + dstPitch, dstPtr, rowBytes);
		srcPtr += srcPitch;
		dstPtr += dstPitch * 2;
	}
}

void Normal3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0 || height <= 0)
		return;
	while (height--) {
		const uint16 *s = (const uint16 *)srcPtr;
		uint16 *d0 = (uint16 *)dstPtr;
		uint16 *d1 = (uint16 *)(dstPtr + dstPitch);
		uint16 *d2 = (uint16 *)(dstPtr + dstPitch * 2);
		for (int i = 0; i < width; ++i) {
			const uint16 p = s[i];
			d0[3 * i] = d0[3 * i + 1] = d0[3 * i + 2] = p;
			d1[3 * i] = d1[3 * i + 1] = d1[3 * i + 2] = p;
			d2[3 * i] = d2[3 * i + 1] = d2[3 * i + 2] = p;
		}
		srcPtr += srcPitch;
		dstPtr += dstPitch * 3;
	}
}

// Block (A B / C D) becomes
//   A          mean(A,B)        B
//   mean(A,C)  mean4(A,B,C,D)   mean(B,D)
//   C          mean(C,D)        D
// An odd last column has no B and D: its output is the block's first column only (A, mean(A,C), C);
// an odd last row has no C and D: its output is the block's first row only.
template <int bitFormat>
void Normal1o5xTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height) {
	if (width <= 0 || height <= 0)
		return;
	const int pairs = width / 2;
	const bool oddColumn = (width & 1) != 0;
	for (; height > 0; height -= 2) {
		const uint16 *s0 = (const uint16 *)srcPtr;
		uint16 *d0 = (uint16 *)dstPtr;
		if (height == 1) {
			for (int i = 0; i < pairs; ++i) {
				const uint16 a = s0[2 * i], b = s0[2 * i + 1];
				d0[3 * i] = a;
				d0[3 * i + 1] = meanOf2<bitFormat>(a, b);
				d0[3 * i + 2] = b;
			}
			if (oddColumn)
				d0[3 * pairs] = s0[2 * pairs];
			return;
		}
		const uint16 *s1 = (const uint16 *)(srcPtr + srcPitch);
		uint16 *d1 = (uint16 *)(dstPtr + dstPitch);
		uint16 *d2 = (uint16 *)(dstPtr + dstPitch * 2);
		for (int i = 0; i < pairs; ++i) {
			const uint16 a = s0[2 * i], b = s0[2 * i + 1];
			const uint16 c = s1[2 * i], d = s1[2 * i + 1];
			d0[3 * i] = a;
			d0[3 * i + 1] = meanOf2<bitFormat>(a, b);
			d0[3 * i + 2] = b;
			d1[3 * i] = meanOf2<bitFormat>(a, c);
			d1[3 * i + 1] = meanOf4<bitFormat>(a, b, c, d);
			d1[3 * i + 2] = meanOf2<bitFormat>(b, d);
			d2[3 * i] = c;
			d2[3 * i + 1] = meanOf2<bitFormat>(c, d);
			d2[3 * i + 2] = d;
		}
		if (oddColumn) {
			const uint16 a = s0[2 * pairs], c = s1[2 * pairs];
			d0[3 * pairs] = a;
			d1[3 * pairs] = meanOf2<bitFormat>(a, c);
			d2[3 * pairs] = c;
		}
		srcPtr += srcPitch * 2;
		dstPtr += dstPitch * 3;
	}
}

template void Normal1o5xTemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void Normal1o5xTemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);

void Normal1o5x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (gBitFormat == 565)
		Normal1o5xTemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		Normal1o5xTemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}
