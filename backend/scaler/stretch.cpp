// The 200-to-240 line stretch and the rectangle adjustment it needs.
#include "backend/scaler/stretch.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "backend/scaler/blend.h"
#include "backend/scaler/palette-lookup-avx512.h"
#include "backend/scaler/palette-lookup.h"
#include "backend/scaler/scalers.h"
#include "core/util.h"

namespace {

// A 32-bit word of two pixels that may alias the 16-bit pixels it covers.
typedef uint32 __attribute__((__may_alias__)) PixelPair;

// The two kinds of line blends: 3/4 a + 1/4 b and the mean of a and b, two pixels at a time.
enum BlendKind { kBlend31, kBlendMean };

template <int bitFormat, BlendKind kind> inline uint32 blendPair(uint32 a, uint32 b) {
	return kind == kBlend31 ? blend31Pair<bitFormat>(a, b) : meanOf2Pair<bitFormat>(a, b);
}

// Word pairs per block: a block is read whole before it is written, so d may be the same line as a or
// b, and the fixed count lets the compiler turn a block into vector code.
const int kBlockPairs = 16;

template <int bitFormat, BlendKind kind>
inline void blendWords(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	int i = 0;
	for (; i + kBlockPairs <= pairs; i += kBlockPairs) {
		uint32 t[kBlockPairs];
		for (int k = 0; k < kBlockPairs; ++k)
			t[k] = blendPair<bitFormat, kind>(a[i + k], b[i + k]);
		for (int k = 0; k < kBlockPairs; ++k)
			d[i + k] = t[k];
	}
	for (; i < pairs; ++i)
		d[i] = blendPair<bitFormat, kind>(a[i], b[i]);
}

// On x86-64 the blends also exist in AVX2 form, picked when the processor has it.
#if defined(__x86_64__) && defined(__linux__)
#define STRETCH_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define STRETCH_VECTOR_CLONES
#endif

STRETCH_VECTOR_CLONES void blend31Words565(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	blendWords<565, kBlend31>(d, a, b, pairs);
}
STRETCH_VECTOR_CLONES void meanWords565(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	blendWords<565, kBlendMean>(d, a, b, pairs);
}
STRETCH_VECTOR_CLONES void blend31Words555(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	blendWords<555, kBlend31>(d, a, b, pairs);
}
STRETCH_VECTOR_CLONES void meanWords555(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	blendWords<555, kBlendMean>(d, a, b, pairs);
}

template <int bitFormat, BlendKind kind>
void blendAlignedWords(PixelPair *d, const PixelPair *a, const PixelPair *b, int pairs) {
	if (bitFormat == 565)
		(kind == kBlend31 ? blend31Words565 : meanWords565)(d, a, b, pairs);
	else
		(kind == kBlend31 ? blend31Words555 : meanWords555)(d, a, b, pairs);
}

// dst = blend(a, b) over pairs pixel pairs. Rows on 4-byte boundaries (x and the width made even by
// makeRectStretchable, as the backend does) are blended as whole words; others word by word through
// copies, which gives the same pixels.
template <int bitFormat, BlendKind kind>
void blendLine(uint8 *dst, const uint8 *a, const uint8 *b, int pairs) {
	if ((((uintptr_t)dst | (uintptr_t)a | (uintptr_t)b) & 3) == 0) {
		blendAlignedWords<bitFormat, kind>((PixelPair *)dst, (const PixelPair *)a, (const PixelPair *)b,
		                                   pairs);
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

#ifdef PALETTE_LOOKUP_AVX512

// The blends on 32 pixels of 16 bits, lane by lane as the pair forms compute them.
// (a & b & used) + ((a ^ b) >> 1 & high1), the masking done before the shift with high1 << 1 so that
// each bracket is one ternary-logic operation.
template <int bitFormat> PALETTE_LOOKUP_AVX512_TARGET inline __m512i meanOf2Lanes(__m512i a, __m512i b) {
	const __m512i used = _mm512_set1_epi16((short)ScalerMasks<bitFormat>::kUsed);
	const __m512i high1Below = _mm512_set1_epi16((short)(ScalerMasks<bitFormat>::kHigh1 << 1));
	const __m512i common = _mm512_ternarylogic_epi32(a, b, used, 0x80);       // a & b & c
	const __m512i differ = _mm512_ternarylogic_epi32(a, b, high1Below, 0x28); // (a ^ b) & c
	return _mm512_add_epi16(common, _mm512_srli_epi16(differ, 1));
}

template <int bitFormat> PALETTE_LOOKUP_AVX512_TARGET inline __m512i blend31Lanes(__m512i a, __m512i b) {
	return meanOf2Lanes<bitFormat>(a, meanOf2Lanes<bitFormat>(a, b));
}

// Rows of up to 64 columns converted in blocks of lines: lookUp() gives the pixels of the next count
// (at most kBlockLines) rows, store() writes a row of them. Wide rows (more than 32 columns) are one
// look-up each; narrow ones are looked up two rows at a time, so their blocks are two groups of five.
struct WideRows {
	enum { kBlockLines = 5 };
	struct Pixels {
		__m512i first, second; // columns 0-31 and 32-63
	};

	const PaletteRegisters &regs;
	const uint8 *src;
	uint32 srcPitch;
	__mmask64 mask;

	PALETTE_LOOKUP_AVX512_TARGET void lookUp(Pixels *line, int count) {
		for (int i = 0; i < count; ++i, src += srcPitch)
			lookUpPixels(regs, src, mask, line[i].first, line[i].second);
	}
	PALETTE_LOOKUP_AVX512_TARGET void store(uint8 *row, const Pixels &p) const {
		_mm512_mask_storeu_epi16(row, (__mmask32)mask, p.first);
		_mm512_mask_storeu_epi16(row + 64, (__mmask32)(mask >> 32), p.second);
	}
};

struct NarrowRows {
	enum { kBlockLines = 10 };
	typedef __m512i Pixels;

	const PaletteRegisters &regs;
	const uint8 *src;
	uint32 srcPitch;
	__mmask32 mask;

	PALETTE_LOOKUP_AVX512_TARGET void lookUp(Pixels *line, int count) {
		int i = 0;
		for (; i + 2 <= count; i += 2, src += 2 * (size_t)srcPitch)
			lookUpTwoRows(regs, src, src + srcPitch, mask, line[i], line[i + 1]);
		if (i < count) {
			__m512i unused;
			lookUpPixels(regs, src, mask, line[i], unused);
			src += srcPitch;
		}
	}
	PALETTE_LOOKUP_AVX512_TARGET void store(uint8 *row, __m512i p) const {
		_mm512_mask_storeu_epi16(row, mask, p);
	}
};

template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET inline WideRows::Pixels meanOf2Lanes(const WideRows::Pixels &a,
                                                                  const WideRows::Pixels &b) {
	return {meanOf2Lanes<bitFormat>(a.first, b.first), meanOf2Lanes<bitFormat>(a.second, b.second)};
}

template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET inline WideRows::Pixels blend31Lanes(const WideRows::Pixels &a,
                                                                  const WideRows::Pixels &b) {
	return {blend31Lanes<bitFormat>(a.first, b.first), blend31Lanes<bitFormat>(a.second, b.second)};
}

// The output lines of one whole (5 lines) or partial group of converted lines from its first: each line
// gives its output lines with the one before it.
template <int bitFormat, class Rows>
PALETTE_LOOKUP_AVX512_TARGET inline void writeGroupAvx512(const Rows &rows, const typename Rows::Pixels *line,
                                                          uint8 *out, uint32 pitch, int lines) {
	rows.store(out, line[0]);
	if (lines == 1)
		return;
	rows.store(out + pitch, blend31Lanes<bitFormat>(line[1], line[0]));
	if (lines == 2)
		return;
	rows.store(out + (size_t)pitch * 2, meanOf2Lanes<bitFormat>(line[2], line[1]));
	if (lines == 3)
		return;
	rows.store(out + (size_t)pitch * 3, meanOf2Lanes<bitFormat>(line[3], line[2]));
	if (lines == 4)
		return;
	rows.store(out + (size_t)pitch * 4, blend31Lanes<bitFormat>(line[3], line[4]));
	rows.store(out + (size_t)pitch * 5, line[4]);
}

// The fused conversion and stretch of up to a block of lines from a group's first line.
template <int bitFormat, class Rows>
PALETTE_LOOKUP_AVX512_TARGET inline void convertBlockAvx512(Rows &rows, uint8 *out, uint32 pitch, int lines) {
	typename Rows::Pixels line[Rows::kBlockLines];
	rows.lookUp(line, lines);
	for (int group = 0; group < lines; group += 5, out += (size_t)pitch * 6)
		writeGroupAvx512<bitFormat>(rows, line + group, out, pitch, MIN(5, lines - group));
}

// The same down a strip of columns: height lines from a group's first line or, with lead, from the last
// line of the group before (a plain copy of its own).
template <int bitFormat, class Rows>
PALETTE_LOOKUP_AVX512_TARGET inline void convertStripAvx512(Rows &rows, uint8 *out, uint32 pitch, int height,
                                                            bool lead) {
	int line = 0;
	if (lead) {
		typename Rows::Pixels first[1];
		rows.lookUp(first, 1);
		rows.store(out, first[0]);
		line = 1;
		out += pitch;
	}
	const int block = Rows::kBlockLines;
	for (; line + block <= height; line += block, out += (size_t)pitch * (block / 5 * 6))
		convertBlockAvx512<bitFormat>(rows, out, pitch, block);
	if (line < height)
		convertBlockAvx512<bitFormat>(rows, out, pitch, height - line);
}

// The fused conversion and stretch of height lines (see convertStripAvx512), 64 columns at a time.
template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET void convertGroupsAvx512(const uint8 *src, uint32 srcPitch, const uint16 *map,
                                                      uint8 *out, uint32 pitch, int width, int height,
                                                      bool lead) {
	PaletteRegisters regs;
	loadPaletteRegisters(map, regs);
	for (int x = 0; x < width; x += 64) {
		const __mmask64 mask = firstLanes(width - x);
		if (width - x > 32) {
			WideRows rows = {regs, src + x, srcPitch, mask};
			convertStripAvx512<bitFormat>(rows, out + 2 * x, pitch, height, lead);
		} else {
			NarrowRows rows = {regs, src + x, srcPitch, (__mmask32)mask};
			convertStripAvx512<bitFormat>(rows, out + 2 * x, pitch, height, lead);
		}
	}
}

#endif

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

template <int bitFormat>
int convertStretched200To240(const uint8 *src, uint32 srcPitch, const uint16 *map, uint8 *buf, uint32 pitch,
                             int width, int height, int x, int srcY) {
	if (width <= 0 || height <= 0)
		return 0;
	assert(srcY >= 0 && (srcY % 5 == 0 || srcY % 5 == 4) && width % 2 == 0);
	const int y = stretchedRow(srcY);
	const int pairs = width / 2;
	uint8 *out = buf + (size_t)x * 2 + (size_t)pitch * y;
#ifdef PALETTE_LOOKUP_AVX512
	if (hasAvx512Lookup()) {
		convertGroupsAvx512<bitFormat>(src, srcPitch, map, out, pitch, width, height, srcY % 5 == 4);
		return stretchedRow(srcY + height - 1) - y + 1;
	}
#endif
	int line = 0;
	if (srcY % 5 == 4) { // the last line of a group: a plain copy of its own
		convertIndexedPixels(src, srcPitch, out, pitch, width, 1, map);
		line = 1;
		out += pitch;
	}
	// Group by group, while its lines are in the cache: every line lands on its plain-copy output line
	// (lines 0 to 3 on output lines 0 to 3, line 4 on output line 5); the blends then overwrite output
	// lines 4 to 1 in place, each before its line is needed no more.
	for (; line < height; line += 5, out += (size_t)pitch * 6) {
		const int lines = MIN(5, height - line);
		convertIndexedPixelsStretched(src + (size_t)srcPitch * line, srcPitch, out, pitch, width, lines,
		                              srcY + line, map);
		uint8 *row[6];
		for (int i = 0; i < 6; ++i)
			row[i] = out + (size_t)pitch * i;
		if (lines == 5)
			blendLine<bitFormat, kBlend31>(row[4], row[3], row[5], pairs);
		if (lines >= 4)
			blendLine<bitFormat, kBlendMean>(row[3], row[3], row[2], pairs);
		if (lines >= 3)
			blendLine<bitFormat, kBlendMean>(row[2], row[2], row[1], pairs);
		if (lines >= 2)
			blendLine<bitFormat, kBlend31>(row[1], row[1], row[0], pairs);
	}
	return stretchedRow(srcY + height - 1) - y + 1;
}

int convertStretched200To240(const uint8 *src, uint32 srcPitch, const uint16 *map, uint8 *buf, uint32 pitch,
                             int width, int height, int x, int srcY) {
	if (gBitFormat == 565)
		return convertStretched200To240<565>(src, srcPitch, map, buf, pitch, width, height, x, srcY);
	return convertStretched200To240<555>(src, srcPitch, map, buf, pitch, width, height, x, srcY);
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
