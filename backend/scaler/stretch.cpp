// The 200-to-240 line stretch and the rectangle adjustment it needs. Whole groups of five lines go column by
// column, two pixels at a time: the five lines of a column are read into registers (from the surface, or
// looked up from palette indices) and its six output lines written from them, so no line is read twice and
// a surface can be stretched in place. The lines of a group that starts or ends part-way, and surfaces
// whose pixel pairs are not whole 32-bit words, go line by line.
#include "backend/scaler/stretch.h"

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "backend/scaler/blend.h"
#include "backend/scaler/palette-lookup.h"
#include "backend/scaler/scalers.h"

namespace {

// The two kinds of line blends: 3/4 a + 1/4 b and the mean of a and b, two pixels at a time.
enum BlendKind { kBlend31, kBlendMean };

template <int bitFormat, BlendKind kind> inline uint32 blendPair(uint32 a, uint32 b) {
	return kind == kBlend31 ? blend31Pair<bitFormat>(a, b) : meanOf2Pair<bitFormat>(a, b);
}

// Whole groups, column by column.

// Tells GCC that the iterations of the loop that follows do not depend on each other.
#if defined(__GNUC__) && !defined(__clang__)
#define INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define INDEPENDENT_ITERATIONS
#endif

// Output line k (0 to 5) of a group from the pixel pairs line[] of its five lines: lines 0 and 5 are its
// first and last line, the four between blended from the two lines they lie between.
template <int bitFormat> inline uint32 groupLine(int k, const uint32 *line) {
	switch (k) {
		case 0:
			return line[0];
		case 1:
			return blend31Pair<bitFormat>(line[1], line[0]);
		case 2:
			return meanOf2Pair<bitFormat>(line[2], line[1]);
		case 3:
			return meanOf2Pair<bitFormat>(line[3], line[2]);
		case 4:
			return blend31Pair<bitFormat>(line[3], line[4]);
		default: // 5
			return line[4];
	}
}

// The distance in bytes between lines: kDistance where that is not 0 (the screens of the handheld, whose
// known distances take no registers on its processor), else the one given.
template <uint32 kDistance> struct LineDistance {
	uint32 given;
	uint32 bytes() const { return kDistance != 0 ? kDistance : given; }
};

// Where a group's lines are read from, one pixel pair (column x) at a time: the 16-bit lines of a surface
// (rows on 4-byte boundaries), or palette indices looked up in a table. kVectorisable: whether a vectorising
// compiler should be told that the columns are independent (for look-ups it would only emulate a gather).
template <uint32 kDistance> struct SurfaceLines {
	enum { kVectorisable = true };
	const uint8 *first;
	LineDistance<kDistance> distance;
	uint32 pair(int line, int x) const {
		return ((const PixelPair *)(first + (size_t)distance.bytes() * line))[x];
	}
};

template <uint32 kDistance> struct IndexLines {
	enum { kVectorisable = false };
	const uint8 *first;
	LineDistance<kDistance> distance;
	const PaletteTable &table;
	uint32 pair(int line, int x) const {
		return lookUpPair(table, first + (size_t)distance.bytes() * line + 2 * x);
	}
};

// Writes the output lines of column x (a pixel pair) of the first lines (1 to 5) lines of a group, read from
// in, onto the lines of out (on 4-byte boundaries) pitch bytes apart: output lines 0 to lines - 1, and line 5
// for a whole group. The column's lines are all read before its output lines are written, so out may
// overlap the lines read.
template <int bitFormat, int lines, class Lines>
inline void stretchColumn(const Lines &in, uint8 *out, size_t pitch, int x) {
	uint32 line[lines];
#pragma GCC unroll 5
	for (int i = 0; i < lines; ++i)
		line[i] = in.pair(i, x);
#pragma GCC unroll 5
	for (int k = 0; k < lines; ++k)
		((PixelPair *)(out + pitch * k))[x] = groupLine<bitFormat>(k, line);
	if (lines == 5)
		((PixelPair *)(out + pitch * 5))[x] = line[4];
}

// The same for pairs columns from the first.
template <int bitFormat, int lines, class Lines, uint32 kDistance>
inline void stretchGroup(const Lines &in, uint8 *out, LineDistance<kDistance> distance, int pairs) {
	const size_t pitch = distance.bytes();
	if (Lines::kVectorisable) {
		// No column reads what another writes, though the lines overlap.
		INDEPENDENT_ITERATIONS
		for (int x = 0; x < pairs; ++x)
			stretchColumn<bitFormat, lines>(in, out, pitch, x);
	} else {
		for (int x = 0; x < pairs; ++x)
			stretchColumn<bitFormat, lines>(in, out, pitch, x);
	}
}

// The same for the first lines (1 to 4) lines of a group.
template <int bitFormat, class Lines, uint32 kDistance>
void stretchGroupStart(int lines, const Lines &in, uint8 *out, LineDistance<kDistance> distance, int pairs) {
	switch (lines) {
		case 1:
			stretchGroup<bitFormat, 1>(in, out, distance, pairs);
			break;
		case 2:
			stretchGroup<bitFormat, 2>(in, out, distance, pairs);
			break;
		case 3:
			stretchGroup<bitFormat, 3>(in, out, distance, pairs);
			break;
		default: // 4
			stretchGroup<bitFormat, 4>(in, out, distance, pairs);
			break;
	}
}

// Line by line.

// dst = blend(a, b) over pairs pixel pairs; lines off the 4-byte grid word by word through copies, which
// gives the same pixels.
template <int bitFormat, BlendKind kind>
void blendLine(uint8 *dst, const uint8 *a, const uint8 *b, int pairs) {
	if ((((uintptr_t)dst | (uintptr_t)a | (uintptr_t)b) & 3) == 0) {
		PixelPair *const d = (PixelPair *)dst;
		const PixelPair *const wa = (const PixelPair *)a, *const wb = (const PixelPair *)b;
		for (int i = 0; i < pairs; ++i)
			d[i] = blendPair<bitFormat, kind>(wa[i], wb[i]);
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

// Output lines last down to first of a stretch of the rectangle at column (see stretch200To240), whose
// unstretched line u is at buffer line offset + u.
template <int bitFormat>
void stretchLines(uint8 *column, uint32 pitch, int width, int offset, int last, int first) {
	const int pairs = width / 2;
	for (int d = last; d >= first; --d) {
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
}

// The handheld's screen geometry, which the 1x modes elsewhere share: a game screen of 320 indices per row
// shown on a display of 320 16-bit pixels per row.
const uint32 kHandheldScreenPitch = 320;
const uint32 kHandheldDisplayPitch = 640;

// The stretch in place of output lines 6 firstGroup to 6 endGroup - 1, pairs pixel pairs wide, whole groups
// from the bottom up, lines pitch (on a 4-byte grid as the column is) or kPitch bytes apart.
template <int bitFormat, uint32 kPitch>
void stretchWholeGroups(uint8 *column, uint32 pitch, int pairs, int offset, int firstGroup, int endGroup) {
	const LineDistance<kPitch> distance = {pitch};
	pitch = distance.bytes();
	for (int g = endGroup - 1; g >= firstGroup; --g)
		stretchGroup<bitFormat, 5>(SurfaceLines<kPitch>{column + (size_t)pitch * (offset + 5 * g), distance},
		                           column + (size_t)pitch * 6 * g, distance, pairs);
}

// The fused conversion and stretch of height lines onto output lines out onwards (4-byte grid), from a
// group's first line or, with lead, from the last line of the group before (a plain copy of its own).
template <int bitFormat, uint32 kSrcPitch, uint32 kPitch>
void convertGroups(const uint8 *src, uint32 srcPitch, const PaletteTable &table, uint8 *out, uint32 pitch,
                   int width, int height, bool lead) {
	const LineDistance<kSrcPitch> srcDistance = {srcPitch};
	const LineDistance<kPitch> distance = {pitch};
	srcPitch = srcDistance.bytes();
	pitch = distance.bytes();
	const int pairs = width / 2;
	if (lead) {
		stretchGroup<bitFormat, 1>(IndexLines<kSrcPitch>{src, srcDistance, table}, out, distance, pairs);
		src += srcPitch;
		out += pitch;
		--height;
	}
	for (; height >= 5; height -= 5, src += (size_t)srcPitch * 5, out += (size_t)pitch * 6)
		stretchGroup<bitFormat, 5>(IndexLines<kSrcPitch>{src, srcDistance, table}, out, distance, pairs);
	if (height > 0)
		stretchGroupStart<bitFormat>(height, IndexLines<kSrcPitch>{src, srcDistance, table}, out, distance,
		                             pairs);
}

// Whether pixel pairs at p, and pitch bytes apart from there, are whole 32-bit words.
inline bool onWordGrid(const uint8 *p, uint32 pitch) {
	return (((uintptr_t)p | pitch) & 3) == 0;
}

} // namespace

template <int bitFormat>
int stretch200To240(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int srcY) {
	if (width <= 0 || height <= 0)
		return 0;
	assert(srcY >= 0 && y == stretchedRow(srcY));
	const int last = stretchedRow(srcY + height - 1);
	const int offset = y - srcY; // buffer line of unstretched line u is offset + u
	uint8 *const column = buf + (size_t)x * 2;
	// The groups whose six output lines all lie in the stretch.
	const int firstGroup = (y + 5) / 6, endGroup = (last + 1) / 6;
	if (firstGroup >= endGroup || !onWordGrid(column, pitch)) {
		stretchLines<bitFormat>(column, pitch, width, offset, last, y);
		return last - y + 1;
	}
	// Every output pixel follows from its own column: the pixel pairs first, from the bottom up so that no
	// line is overwritten before it is read (the lines of a group's start at the end, as a group of fewer
	// lines; the whole groups; the lines of a group's end at the start), then an odd last column.
	const int pairs = width / 2;
	if (last >= endGroup * 6) {
		const LineDistance<0> distance = {pitch};
		const uint8 *const first = column + (size_t)pitch * (offset + 5 * endGroup);
		stretchGroupStart<bitFormat>(last - endGroup * 6 + 1, SurfaceLines<0>{first, distance},
		                             column + (size_t)pitch * 6 * endGroup, distance, pairs);
	}
	if (pitch == kHandheldDisplayPitch)
		stretchWholeGroups<bitFormat, kHandheldDisplayPitch>(column, pitch, pairs, offset, firstGroup,
		                                                     endGroup);
	else
		stretchWholeGroups<bitFormat, 0>(column, pitch, pairs, offset, firstGroup, endGroup);
	if (y < firstGroup * 6)
		stretchLines<bitFormat>(column, pitch, pairs * 2, offset, firstGroup * 6 - 1, y);
	if (width & 1)
		stretchLines<bitFormat>(column + (size_t)pairs * 4, pitch, 1, offset, last, y);
	return last - y + 1;
}

int convertStretched200To240(const uint8 *src, uint32 srcPitch, const PaletteTable &table, uint8 *buf,
                             uint32 pitch, int width, int height, int x, int srcY) {
	if (width <= 0 || height <= 0)
		return 0;
	assert(srcY >= 0 && (srcY % 5 == 0 || srcY % 5 == 4) && width % 2 == 0);
	const int y = stretchedRow(srcY);
	uint8 *const out = buf + (size_t)x * 2 + (size_t)pitch * y;
	if (!onWordGrid(out, pitch)) {
		// Converted onto the lines the stretch reads, then stretched there.
		convertIndexedPixels(src, srcPitch, out, pitch, width, height, table);
		return stretch200To240(buf, pitch, width, height, x, y, srcY);
	}
	const bool lead = srcY % 5 == 4;
	const bool is565 = gBitFormat == 565;
	if (srcPitch == kHandheldScreenPitch && pitch == kHandheldDisplayPitch)
		(is565 ? convertGroups<565, kHandheldScreenPitch, kHandheldDisplayPitch>
		       : convertGroups<555, kHandheldScreenPitch, kHandheldDisplayPitch>)(src, srcPitch, table, out,
		                                                                          pitch, width, height, lead);
	else
		(is565 ? convertGroups<565, 0, 0> : convertGroups<555, 0, 0>)(src, srcPitch, table, out, pitch, width,
		                                                              height, lead);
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
