// The Scale2x / Scale3x row kernels and the engine that runs them over an area (Scale4x being Scale2x
// applied twice through a small pipeline of intermediate rows).
#include "backend/scaler/scalebit.h"

#include <stddef.h>
#include <stdlib.h>

namespace {

// For centre E with B above, H below, D left and F right:
//   E0 E1    E0 = D if D = B, E1 = F if F = B,
//   E2 E3    E2 = D if D = H, E3 = F if F = H, each else E;
// all four are E when B = H or D = F.
template <class Pixel>
inline void scale2xRow(Pixel *dst0, Pixel *dst1, const Pixel *src0, const Pixel *src1, const Pixel *src2,
                       uint32 count) {
	for (ptrdiff_t i = 0; i < (ptrdiff_t)count; ++i) {
		const Pixel b = src0[i], h = src2[i];
		const Pixel d = src1[i - 1], e = src1[i], f = src1[i + 1];
		if (b != h && d != f) {
			dst0[2 * i] = d == b ? d : e;
			dst0[2 * i + 1] = f == b ? f : e;
			dst1[2 * i] = d == h ? d : e;
			dst1[2 * i + 1] = f == h ? f : e;
		} else {
			dst0[2 * i] = dst0[2 * i + 1] = e;
			dst1[2 * i] = dst1[2 * i + 1] = e;
		}
	}
}

// Neighbours   A B C     outputs   E0 E1 E2
//              D E F               E3 E4 E5
//              G H I               E6 E7 E8
template <class Pixel>
inline void scale3xRow(Pixel *dst0, Pixel *dst1, Pixel *dst2, const Pixel *src0, const Pixel *src1,
                       const Pixel *src2, uint32 count) {
	for (ptrdiff_t i = 0; i < (ptrdiff_t)count; ++i) {
		const Pixel a = src0[i - 1], b = src0[i], c = src0[i + 1];
		const Pixel d = src1[i - 1], e = src1[i], f = src1[i + 1];
		const Pixel g = src2[i - 1], h = src2[i], k = src2[i + 1];
		Pixel *o0 = dst0 + 3 * i, *o1 = dst1 + 3 * i, *o2 = dst2 + 3 * i;
		if (b != h && d != f) {
			o0[0] = d == b ? d : e;
			o0[1] = ((d == b && e != c) || (f == b && e != a)) ? b : e;
			o0[2] = f == b ? f : e;
			o1[0] = ((d == b && e != g) || (d == h && e != a)) ? d : e;
			o1[1] = e;
			o1[2] = ((f == b && e != k) || (f == h && e != c)) ? f : e;
			o2[0] = d == h ? d : e;
			o2[1] = ((d == h && e != k) || (f == h && e != g)) ? h : e;
			o2[2] = f == h ? f : e;
		} else {
			o0[0] = o0[1] = o0[2] = e;
			o1[0] = o1[1] = o1[2] = e;
			o2[0] = o2[1] = o2[2] = e;
		}
	}
}

template <class Pixel> inline const Pixel *rowAt(const void *base, uint32 pitch, uint32 row) {
	return (const Pixel *)((const uint8 *)base + (size_t)pitch * row);
}

template <class Pixel> inline Pixel *rowAt(void *base, uint32 pitch, uint32 row) {
	return (Pixel *)((uint8 *)base + (size_t)pitch * row);
}

template <class Pixel>
void scaleBy2(void *dst, uint32 dstPitch, const void *src, uint32 srcPitch, uint32 width, uint32 height) {
	for (uint32 y = 0; y < height; ++y)
		scale2xRow<Pixel>(rowAt<Pixel>(dst, dstPitch, 2 * y), rowAt<Pixel>(dst, dstPitch, 2 * y + 1),
		                  rowAt<Pixel>(src, srcPitch, y), rowAt<Pixel>(src, srcPitch, y + 1),
		                  rowAt<Pixel>(src, srcPitch, y + 2), width);
}

template <class Pixel>
void scaleBy3(void *dst, uint32 dstPitch, const void *src, uint32 srcPitch, uint32 width, uint32 height) {
	for (uint32 y = 0; y < height; ++y)
		scale3xRow<Pixel>(rowAt<Pixel>(dst, dstPitch, 3 * y), rowAt<Pixel>(dst, dstPitch, 3 * y + 1),
		                  rowAt<Pixel>(dst, dstPitch, 3 * y + 2), rowAt<Pixel>(src, srcPitch, y),
		                  rowAt<Pixel>(src, srcPitch, y + 1), rowAt<Pixel>(src, srcPitch, y + 2), width);
}

// Scale2x of the source row triple starting at src into the intermediate rows m0 and m1. Each
// intermediate row keeps one spare pixel on both sides, a copy of its edge pixel, so that the second
// pass, which reads one pixel beyond each end, stays inside the work buffer.
template <class Pixel>
void fillIntermediate(Pixel *m0, Pixel *m1, const void *src, uint32 srcPitch, uint32 width) {
	scale2xRow<Pixel>(m0, m1, rowAt<Pixel>(src, srcPitch, 0), rowAt<Pixel>(src, srcPitch, 1),
	                  rowAt<Pixel>(src, srcPitch, 2), width);
	const uint32 last = width * 2 - 1;
	m0[-1] = m0[0];
	m0[last + 1] = m0[last];
	m1[-1] = m1[0];
	m1[last + 1] = m1[last];
}

// Scale2x applied twice. Intermediate rows M0..M5 hold the 2x picture of three consecutive source rows;
// each step adds the next source row as M4 and M5, writes four output rows from M1..M4 and rotates the
// rows by two. Before the first step M0..M3 are filled from the first two rows (centres at the area's
// first and second row), so every second pass sees true neighbouring intermediate rows.
template <class Pixel>
void scaleBy4(void *dst, uint32 dstPitch, const void *src, uint32 srcPitch, uint32 width, uint32 height) {
	// One row: 2 * width pixels plus a spare pixel at each end, raised to a multiple of 8 bytes.
	const size_t rowBytes = (((size_t)width * 2 + 2) * sizeof(Pixel) + 7) & ~(size_t)7;
	uint8 *buffer = (uint8 *)malloc(rowBytes * 6);
	if (!buffer)
		return;
	Pixel *m[6];
	for (int i = 0; i < 6; ++i)
		m[i] = (Pixel *)(buffer + rowBytes * i) + 1;

	fillIntermediate<Pixel>(m[0], m[1], src, srcPitch, width);
	fillIntermediate<Pixel>(m[2], m[3], rowAt<Pixel>(src, srcPitch, 1), srcPitch, width);
	for (uint32 y = 0; y < height; ++y) {
		fillIntermediate<Pixel>(m[4], m[5], rowAt<Pixel>(src, srcPitch, y + 2), srcPitch, width);
		scale2xRow<Pixel>(rowAt<Pixel>(dst, dstPitch, 4 * y), rowAt<Pixel>(dst, dstPitch, 4 * y + 1), m[1],
		                  m[2], m[3], width * 2);
		scale2xRow<Pixel>(rowAt<Pixel>(dst, dstPitch, 4 * y + 2), rowAt<Pixel>(dst, dstPitch, 4 * y + 3),
		                  m[2], m[3], m[4], width * 2);
		Pixel *t0 = m[0], *t1 = m[1];
		for (int i = 0; i < 4; ++i)
			m[i] = m[i + 2];
		m[4] = t0;
		m[5] = t1;
	}
	free(buffer);
}

template <class Pixel>
void scaleAny(uint32 factor, void *dst, uint32 dstPitch, const void *src, uint32 srcPitch, uint32 width,
              uint32 height) {
	switch (factor) {
		case 2:
			scaleBy2<Pixel>(dst, dstPitch, src, srcPitch, width, height);
			break;
		case 3:
			scaleBy3<Pixel>(dst, dstPitch, src, srcPitch, width, height);
			break;
		case 4:
			scaleBy4<Pixel>(dst, dstPitch, src, srcPitch, width, height);
			break;
		default:
			break;
	}
}

} // namespace

void scale(uint32 factor, void *dst, uint32 dstPitch, const void *src, uint32 srcPitch, uint32 pixel,
           uint32 width, uint32 height) {
	if (width == 0 || height == 0)
		return;
	switch (pixel) {
		case 1:
			scaleAny<uint8>(factor, dst, dstPitch, src, srcPitch, width, height);
			break;
		case 2:
			scaleAny<uint16>(factor, dst, dstPitch, src, srcPitch, width, height);
			break;
		case 4:
			scaleAny<uint32>(factor, dst, dstPitch, src, srcPitch, width, height);
			break;
		default:
			break;
	}
}

int32 scale_precondition(uint32 factor, uint32 pixel, uint32 width, uint32 height) {
	if (factor != 2 && factor != 3 && factor != 4)
		return -1;
	if (pixel != 1 && pixel != 2 && pixel != 4)
		return -1;
	if ((factor == 2 || factor == 3) && height <= 1)
		return -1;
	if (factor == 4 && height <= 3)
		return -1;
	if (width <= 1)
		return -1;
	return 0;
}

void scale2x_8_def(uint8 *dst0, uint8 *dst1, const uint8 *src0, const uint8 *src1, const uint8 *src2,
                   uint32 count) {
	scale2xRow<uint8>(dst0, dst1, src0, src1, src2, count);
}

void scale2x_16_def(uint16 *dst0, uint16 *dst1, const uint16 *src0, const uint16 *src1, const uint16 *src2,
                    uint32 count) {
	scale2xRow<uint16>(dst0, dst1, src0, src1, src2, count);
}

void scale2x_32_def(uint32 *dst0, uint32 *dst1, const uint32 *src0, const uint32 *src1, const uint32 *src2,
                    uint32 count) {
	scale2xRow<uint32>(dst0, dst1, src0, src1, src2, count);
}

void scale3x_8_def(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *src0, const uint8 *src1,
                   const uint8 *src2, uint32 count) {
	scale3xRow<uint8>(dst0, dst1, dst2, src0, src1, src2, count);
}

void scale3x_16_def(uint16 *dst0, uint16 *dst1, uint16 *dst2, const uint16 *src0, const uint16 *src1,
                    const uint16 *src2, uint32 count) {
	scale3xRow<uint16>(dst0, dst1, dst2, src0, src1, src2, count);
}

void scale3x_32_def(uint32 *dst0, uint32 *dst1, uint32 *dst2, const uint32 *src0, const uint32 *src1,
                    const uint32 *src2, uint32 count) {
	scale3xRow<uint32>(dst0, dst1, dst2, src0, src1, src2, count);
}
