// The 200-to-240 line stretch and the rectangle adjustment it needs.
#include "backend/scaler/stretch.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "backend/scaler/blend.h"
#include "backend/scaler/scalers.h"

namespace {

// A 32-bit word of two pixels that may alias the 16-bit pixels it covers.
typedef uint32 __attribute__((__may_alias__)) PixelPair;

// The two kinds of line blends: 3/4 a + 1/4 b and the mean of a and b, two pixels at a time.
enum BlendKind { kBlend31, kBlendMean };

template <int bitFormat, BlendKind kind> inline uint32 blendPair(uint32 a, uint32 b) {
	return kind == kBlend31 ? blend31Pair<bitFormat>(a, b) : meanOf2Pair<bitFormat>(a, b);
}

// d may be the same line as a or b (a line blended with the one above it in place).
template <int bitFormat, BlendKind kind>
void blendWords(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	int i = 0;
	// Four words at a time through a local block, which the compiler turns into vector code.
	for (; i + 4 <= pairs; i += 4) {
		uint32 t[4];
		for (int k = 0; k < 4; ++k)
			t[k] = blendPair<bitFormat, kind>(a[i + k], b[i + k]);
		for (int k = 0; k < 4; ++k)
			d[i + k] = t[k];
	}
	for (; i < pairs; ++i)
		d[i] = blendPair<bitFormat, kind>(a[i], b[i]);
}

// dst = blend(a, b) over pairs pixel pairs. Rows on 4-byte boundaries (x and the width made even by
// makeRectStretchable, as the backend does) are blended as whole words; others word by word through
// copies, which gives the same pixels.
template <int bitFormat, BlendKind kind>
void blendLine(uint8 *dst, const uint8 *a, const uint8 *b, int pairs) {
	if ((((uintptr_t)dst | (uintptr_t)a | (uintptr_t)b) & 3) == 0) {
		blendWords<bitFormat, kind>((PixelPair *)dst, (const PixelPair *)a, (const PixelPair *)b, pairs);
		return;
	}
	for (int i = 0; i < pairs; ++i) {
		uint32 wa, wb;
		memcpy(&wa, a + 4 * i, 4);
		memcpy(&wb, b + 4 * i, 4);
		const uint32 wd = blendPair<bitFormat, kind>(wa, wb);
		memcpy(dst + 4 * i, &wd, 4);
	}
}

} // namespace

template <int bitFormat>
int stretch200To240(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int srcY) {
	if (width <= 0 || height <= 0)
		return 0;
	assert(srcY >= 0 && y == stretchedRow(srcY));
	const int last = stretchedRow(srcY + height - 1);
	const int offset = y - srcY; // buffer line of unstretched line u is offset + u
	const int pairs = width / 2;
	uint8 *const column = buf + (size_t)x * 2;
	for (int d = last; d >= y; --d) {
		const int srcLine = offset + unstretchedRow(d);
		uint8 *dst = column + (size_t)pitch * d;
		const uint8 *src = column + (size_t)pitch * srcLine;
		const uint8 *above = src - pitch;
		switch (d % 6) {
			case 0:
			case 5:
				if (srcLine != d)
					memcpy(dst, src, (size_t)width * 2);
				break;
			case 1:
				blendLine<bitFormat, kBlend31>(dst, src, above, pairs);
				break;
			case 2:
			case 3:
				blendLine<bitFormat, kBlendMean>(dst, src, above, pairs);
				break;
			default: // 4
				blendLine<bitFormat, kBlend31>(dst, above, src, pairs);
				break;
		}
	}
	return last - y + 1;
}

template int stretch200To240<565>(uint8 *, uint32, int, int, int, int, int);
template int stretch200To240<555>(uint8 *, uint32, int, int, int, int, int);

int stretch200To240(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int srcY) {
	if (gBitFormat == 565)
		return stretch200To240<565>(buf, pitch, width, height, x, y, srcY);
	return stretch200To240<555>(buf, pitch, width, height, x, y, srcY);
}

void makeRectStretchable(int &x, int &y, int &w, int &h) {
	const int m = stretchedRow(y) % 6;
	if (m != 0 && m != 5) {
		y -= m;
		h += m;
	}
	if (x & 1) {
		--x;
		++w;
	}
	if (w & 1)
		++w;
}
