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
#if defined(__x86_64__) && defined(__linux__) && !defined(TAVRION_SCALAR)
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

// In 5-6-5 every bit belongs to a channel, and one operation less does: the rounding average of a and b
// once both have dropped the lowest bit of each channel where they differ (the sum is then even in every
// channel, so nothing carries into the next), that is of a & (~low1 | b) and b & (~low1 | a).
template <> PALETTE_LOOKUP_AVX512_TARGET inline __m512i meanOf2Lanes<565>(__m512i a, __m512i b) {
	const __m512i low1 = _mm512_set1_epi16((short)ScalerMasks<565>::kLow1);
	return _mm512_avg_epu16(_mm512_ternarylogic_epi32(a, b, low1, 0xD0),  // a & (~c | b)
	                        _mm512_ternarylogic_epi32(a, b, low1, 0xC4)); // b & (~c | a)
}

template <int bitFormat> PALETTE_LOOKUP_AVX512_TARGET inline __m512i blend31Lanes(__m512i a, __m512i b) {
	return meanOf2Lanes<bitFormat>(a, meanOf2Lanes<bitFormat>(a, b));
}

template <int bitFormat, BlendKind kind>
PALETTE_LOOKUP_AVX512_TARGET inline __m512i blendLanes(__m512i x, __m512i y) {
	return kind == kBlend31 ? blend31Lanes<bitFormat>(x, y) : meanOf2Lanes<bitFormat>(x, y);
}

// The blend of the first count (< 32) pixels; the others are neither read nor written.
template <int bitFormat, BlendKind kind>
PALETTE_LOOKUP_AVX512_TARGET inline void blendPixelsMasked(uint8 *dst, const uint8 *a, const uint8 *b,
                                                           int count) {
	const __mmask32 mask = (__mmask32)((1ull << count) - 1);
	_mm512_mask_storeu_epi16(
	    dst, mask,
	    blendLanes<bitFormat, kind>(_mm512_maskz_loadu_epi16(mask, a), _mm512_maskz_loadu_epi16(mask, b)));
}

// dst = blend(a, b) over pixels 16-bit pixels: those before dst's first 64-byte boundary and after its
// last one under a mask, the rest in whole vectors that stay within cache lines (lines of the display lie a
// multiple of 64 bytes apart, so a and b are then aligned alike). Pixel i is read before it is written,
// so dst may be the same line as a or b.
template <int bitFormat, BlendKind kind>
PALETTE_LOOKUP_AVX512_TARGET void blendLineAvx512(uint8 *dst, const uint8 *a, const uint8 *b, int pixels) {
	int i = MIN(pixels, (int)(((64 - ((uintptr_t)dst & 63)) & 63) / 2));
	if (i > 0)
		blendPixelsMasked<bitFormat, kind>(dst, a, b, i);
	for (; i + 32 <= pixels; i += 32)
		_mm512_storeu_si512(dst + 2 * i, blendLanes<bitFormat, kind>(_mm512_loadu_si512(a + 2 * i),
		                                                             _mm512_loadu_si512(b + 2 * i)));
	if (i < pixels)
		blendPixelsMasked<bitFormat, kind>(dst + 2 * i, a + 2 * i, b + 2 * i, pixels - i);
}

// Output line i of a group (1 to 4) from converted lines i - 1 and i, or (5) line 4 itself.
template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET inline __m512i groupLine(int i, __m512i previous, __m512i current) {
	switch (i) {
		case 1:
			return blend31Lanes<bitFormat>(current, previous);
		case 2:
		case 3:
			return meanOf2Lanes<bitFormat>(current, previous);
		default: // 4
			return blend31Lanes<bitFormat>(previous, current);
	}
}

// The fused conversion and stretch of up to 64 columns of one whole or partial group of five lines
// (lines, from its first): each converted line gives its output lines with the one before it, in
// registers. With both false only the first 32 columns are written.
template <int bitFormat, bool both>
PALETTE_LOOKUP_AVX512_TARGET inline void convertGroupAvx512(const PaletteRegisters &regs, const uint8 *src,
                                                            uint32 srcPitch, uint8 *out, uint32 pitch,
                                                            int width, int lines) {
	const __mmask64 mask = firstLanes(width);
	const __mmask32 firstMask = (__mmask32)mask, secondMask = (__mmask32)(mask >> 32);
	__m512i current0, current1;
	lookUpPixels(regs, src, mask, current0, current1);
	_mm512_mask_storeu_epi16(out, firstMask, current0);
	if (both)
		_mm512_mask_storeu_epi16(out + 64, secondMask, current1);
	for (int i = 1; i < lines; ++i) {
		const __m512i previous0 = current0, previous1 = current1;
		lookUpPixels(regs, src + (size_t)srcPitch * i, mask, current0, current1);
		uint8 *const row = out + (size_t)pitch * i;
		_mm512_mask_storeu_epi16(row, firstMask, groupLine<bitFormat>(i, previous0, current0));
		if (both)
			_mm512_mask_storeu_epi16(row + 64, secondMask, groupLine<bitFormat>(i, previous1, current1));
	}
	if (lines == 5) {
		_mm512_mask_storeu_epi16(out + (size_t)pitch * 5, firstMask, current0);
		if (both)
			_mm512_mask_storeu_epi16(out + (size_t)pitch * 5 + 64, secondMask, current1);
	}
}

// The same over the whole width, 64 columns at a time; a last part of at most 32 columns is blended and
// stored as one half only.
template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET inline void
convertGroupColumnsAvx512(const PaletteRegisters &regs, const uint8 *src, uint32 srcPitch, uint8 *out,
                          uint32 pitch, int width, int lines) {
	for (int x = 0; x < width; x += 64) {
		if (width - x > 32)
			convertGroupAvx512<bitFormat, true>(regs, src + x, srcPitch, out + 2 * x, pitch, width - x,
			                                    lines);
		else
			convertGroupAvx512<bitFormat, false>(regs, src + x, srcPitch, out + 2 * x, pitch, width - x,
			                                     lines);
	}
}

// Rows of at most 32 columns converted in blocks of up to ten lines (two groups of five), looked up two
// rows at a time: lookUp() gives the pixels of the next count rows, store() writes a row of them. The
// counts are constants, so that the lines of a block stay in registers (the planes are read from the
// table).
struct NarrowRows {
	enum { kBlockLines = 10 };

	PalettePlanes planes;
	const uint8 *src;
	uint32 srcPitch;
	__mmask32 mask;

	template <int count> PALETTE_LOOKUP_AVX512_TARGET inline void lookUp(__m512i *line) {
#pragma GCC unroll 5
		for (int i = 0; i + 2 <= count; i += 2, src += 2 * (size_t)srcPitch)
			lookUpTwoRows(planes, src, src + srcPitch, mask, line[i], line[i + 1]);
		if (count % 2 != 0) {
			__m512i unused;
			lookUpPixels(planes, src, mask, line[count - 1], unused);
			src += srcPitch;
		}
	}
	PALETTE_LOOKUP_AVX512_TARGET void store(uint8 *row, __m512i p) const {
		_mm512_mask_storeu_epi16(row, mask, p);
	}
};

// The output lines of one whole (5 lines) or partial group of converted narrow lines from its first.
template <int bitFormat, int lines>
PALETTE_LOOKUP_AVX512_TARGET inline void writeNarrowGroupAvx512(const NarrowRows &rows, const __m512i *line,
                                                                uint8 *out, uint32 pitch) {
	rows.store(out, line[0]);
#pragma GCC unroll 4
	for (int i = 1; i < lines; ++i)
		rows.store(out + (size_t)pitch * i, groupLine<bitFormat>(i, line[i - 1], line[i]));
	if (lines == 5)
		rows.store(out + (size_t)pitch * 5, line[4]);
}

// The fused conversion and stretch of a block of lines narrow lines from a group's first line.
template <int bitFormat, int lines>
PALETTE_LOOKUP_AVX512_TARGET inline void convertNarrowBlockAvx512(NarrowRows &rows, uint8 *out,
                                                                  uint32 pitch) {
	__m512i line[lines];
	rows.lookUp<lines>(line);
	writeNarrowGroupAvx512<bitFormat, (lines < 5 ? lines : 5)>(rows, line, out, pitch);
	if constexpr (lines > 5)
		writeNarrowGroupAvx512<bitFormat, lines - 5>(rows, line + 5, out + (size_t)pitch * 6, pitch);
}

// The same for a last block of 1 to 9 lines.
template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET inline void convertNarrowTailAvx512(NarrowRows &rows, uint8 *out, uint32 pitch,
                                                                 int lines) {
	switch (lines) {
		case 1:
			convertNarrowBlockAvx512<bitFormat, 1>(rows, out, pitch);
			break;
		case 2:
			convertNarrowBlockAvx512<bitFormat, 2>(rows, out, pitch);
			break;
		case 3:
			convertNarrowBlockAvx512<bitFormat, 3>(rows, out, pitch);
			break;
		case 4:
			convertNarrowBlockAvx512<bitFormat, 4>(rows, out, pitch);
			break;
		case 5:
			convertNarrowBlockAvx512<bitFormat, 5>(rows, out, pitch);
			break;
		case 6:
			convertNarrowBlockAvx512<bitFormat, 6>(rows, out, pitch);
			break;
		case 7:
			convertNarrowBlockAvx512<bitFormat, 7>(rows, out, pitch);
			break;
		case 8:
			convertNarrowBlockAvx512<bitFormat, 8>(rows, out, pitch);
			break;
		default: // 9
			convertNarrowBlockAvx512<bitFormat, 9>(rows, out, pitch);
			break;
	}
}

// The handheld's screen geometry, which the 1x modes elsewhere share: a game screen of 320 indices per row
// shown on a display of 320 16-bit pixels per row. With these row distances known, the narrow kernel below
// needs no registers for its addresses.
const uint32 kHandheldScreenPitch = 320;
const uint32 kHandheldDisplayPitch = 640;

// The fused conversion and stretch of height lines of at most 32 columns from a group's first line or,
// with lead, from the last line of the group before (a plain copy of its own), block by block. kSrcPitch
// and kPitch, where not 0, are srcPitch and pitch as constants.
template <int bitFormat, uint32 kSrcPitch = 0, uint32 kPitch = 0>
PALETTE_LOOKUP_AVX512_TARGET void convertNarrowGroupsAvx512(const PaletteTable &table, const uint8 *src,
                                                            uint32 srcPitch, uint8 *out, uint32 pitch,
                                                            int width, int height, bool lead) {
	if (kSrcPitch != 0)
		srcPitch = kSrcPitch;
	if (kPitch != 0)
		pitch = kPitch;
	NarrowRows rows = {{table}, src, srcPitch, (__mmask32)firstLanes(width)};
	int line = 0;
	if (lead) {
		convertNarrowBlockAvx512<bitFormat, 1>(rows, out, pitch);
		line = 1;
		out += pitch;
	}
	for (; line + NarrowRows::kBlockLines <= height;
	     line += NarrowRows::kBlockLines, out += (size_t)pitch * 12)
		convertNarrowBlockAvx512<bitFormat, NarrowRows::kBlockLines>(rows, out, pitch);
	if (line < height)
		convertNarrowTailAvx512<bitFormat>(rows, out, pitch, height - line);
}

// The same for lines of more than 32 columns, 64 at a time (the lead line converted as a group of one line).
template <int bitFormat>
PALETTE_LOOKUP_AVX512_TARGET void convertWideGroupsAvx512(const PaletteTable &table, const uint8 *src,
                                                          uint32 srcPitch, uint8 *out, uint32 pitch,
                                                          int width, int height, bool lead) {
	PaletteRegisters regs;
	loadPaletteRegisters(table, regs);
	int line = 0;
	if (lead) {
		convertGroupColumnsAvx512<bitFormat>(regs, src, srcPitch, out, pitch, width, 1);
		line = 1;
		out += pitch;
	}
	for (; line < height; line += 5, out += (size_t)pitch * 6)
		convertGroupColumnsAvx512<bitFormat>(regs, src + (size_t)srcPitch * line, srcPitch, out, pitch, width,
		                                     MIN(5, height - line));
}

#endif

// dst = blend(a, b) over pairs pixel pairs. With AVX-512 in whole vectors; otherwise rows on 4-byte
// boundaries (x and the width made even by makeRectStretchable, as the backend does) are blended as whole
// words, others word by word through copies, which gives the same pixels.
template <int bitFormat, BlendKind kind>
void blendLine(uint8 *dst, const uint8 *a, const uint8 *b, int pairs) {
#ifdef PALETTE_LOOKUP_AVX512
	if (hasAvx512Lookup()) {
		blendLineAvx512<bitFormat, kind>(dst, a, b, pairs * 2);
		return;
	}
#endif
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

// The portable fused conversion and stretch of height lines onto output lines out onwards, from a group's
// first line or, with lead, from the last line of the group before (source line srcY).
template <int bitFormat>
void convertStretchedGroups(const uint8 *src, uint32 srcPitch, const PaletteTable &table, uint8 *out,
                            uint32 pitch, int width, int height, int srcY, bool lead) {
	const int pairs = width / 2;
	int line = 0;
	if (lead) { // the last line of a group: a plain copy of its own
		convertIndexedPixels(src, srcPitch, out, pitch, width, 1, table);
		line = 1;
		out += pitch;
	}
	// Group by group, while its lines are in the cache: every line lands on its plain-copy output line
	// (lines 0 to 3 on output lines 0 to 3, line 4 on output line 5); the blends then overwrite output
	// lines 4 to 1 in place, each before its line is needed no more.
	for (; line < height; line += 5, out += (size_t)pitch * 6) {
		const int lines = MIN(5, height - line);
		convertIndexedPixelsStretched(src + (size_t)srcPitch * line, srcPitch, out, pitch, width, lines,
		                              srcY + line, table);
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

int convertStretched200To240(const uint8 *src, uint32 srcPitch, const PaletteTable &table, uint8 *buf,
                             uint32 pitch, int width, int height, int x, int srcY) {
	if (width <= 0 || height <= 0)
		return 0;
	assert(srcY >= 0 && (srcY % 5 == 0 || srcY % 5 == 4) && width % 2 == 0);
	const int y = stretchedRow(srcY);
	uint8 *const out = buf + (size_t)x * 2 + (size_t)pitch * y;
	const bool lead = srcY % 5 == 4;
	const bool is565 = gBitFormat == 565;
#ifdef PALETTE_LOOKUP_AVX512
	if (hasAvx512Lookup()) {
		const uint32 kScreen = kHandheldScreenPitch, kDisplay = kHandheldDisplayPitch;
		if (width > 32)
			(is565 ? convertWideGroupsAvx512<565> : convertWideGroupsAvx512<555>)(table, src, srcPitch, out,
			                                                                      pitch, width, height, lead);
		else if (srcPitch == kScreen && pitch == kDisplay)
			(is565 ? convertNarrowGroupsAvx512<565, kScreen, kDisplay>
			       : convertNarrowGroupsAvx512<555, kScreen, kDisplay>)(table, src, srcPitch, out, pitch,
			                                                            width, height, lead);
		else
			(is565 ? convertNarrowGroupsAvx512<565>
			       : convertNarrowGroupsAvx512<555>)(table, src, srcPitch, out, pitch, width, height, lead);
		return stretchedRow(srcY + height - 1) - y + 1;
	}
#endif
	(is565 ? convertStretchedGroups<565> : convertStretchedGroups<555>)(src, srcPitch, table, out, pitch,
	                                                                    width, height, srcY, lead);
	return stretchedRow(srcY + height - 1) - y + 1;
}

int convertStretched200To240(const uint8 *src, uint32 srcPitch, const uint16 *map, uint8 *buf, uint32 pitch,
                             int width, int height, int x, int srcY) {
	return convertStretched200To240(src, srcPitch, makePaletteTable(map), buf, pitch, width, height, x, srcY);
}

template int stretch200To240<565>(uint8 *, uint32, int, int, int, int, int);
template int stretch200To240<555>(uint8 *, uint32, int, int, int, int, int);

int stretch200To240(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int srcY) {
	if (gBitFormat == 565)
		return stretch200To240<565>(buf, pitch, width, height, x, y, srcY);
	return stretch200To240<555>(buf, pitch, width, height, x, y, srcY);
}
