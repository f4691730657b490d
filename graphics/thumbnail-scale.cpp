/*
 * Shrinks 16-bit pictures by two or four in each direction, averaging blocks of pixels channel by
 * channel. Both picture loops fetch their pixels through blockMean, which hands four of them to
 * mean4; the 4:1 loop then runs mean4 once more over its four partial means. Source rows and
 * columns are clamped to the last ones, so uneven sizes do not read past the picture, while the
 * caller must provide a destination with room for the rounded-up size.
 */
#include "graphics/thumbnail-scale.h"

#include <string.h>

namespace Graphics {

namespace {

// The floor of the mean of four pixels per channel: the low two bits of every channel are summed apart,
// so no channel's carries spill into its neighbour before the division.
template <int bitFormat> inline uint16 mean4(uint32 a, uint32 b, uint32 c, uint32 d) {
	// The mask marks the two lowest bits of each channel. Four such values add up to at most 12,
	// which still fits in a channel, so the remainder can be taken off before the shift: 1, 2, 3
	// and 1 sum to 7, lose 3 and give 1.
	const uint32 lowBits = bitFormat == 565 ? 0x1863 : 0x0C63;
	return (uint16)((a + b + c + d -
	                 (((a & lowBits) + (b & lowBits) + (c & lowBits) + (d & lowBits)) & lowBits)) >>
	                2);
}

// memcpy keeps the access valid for rows that are not 2-byte aligned.
inline uint32 pixelAt(const uint8 *row, int x) {
	uint16 v;
	memcpy(&v, row + x * 2, 2);
	return v;
}

inline void storePixel(uint8 *row, int x, uint16 v) {
	memcpy(row + x * 2, &v, 2);
}

// The mean of the pixels at columns x0 and x1 of rows row0 and row1.
template <int bitFormat> inline uint16 blockMean(const uint8 *row0, const uint8 *row1, int x0, int x1) {
	return mean4<bitFormat>(pixelAt(row0, x0), pixelAt(row0, x1), pixelAt(row1, x0), pixelAt(row1, x1));
}

inline int clampTo(int v, int last) {
	return v < last ? v : last;
}

} // End of anonymous namespace

template <int bitFormat> uint16 quadBlockInterpolate(const uint8 *src, uint32 srcPitch) {
	return blockMean<bitFormat>(src, src + srcPitch, 0, 1);
}

template <int bitFormat>
void createThumbnail_2(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                       int height) {
	for (int y = 0; y < height; y += 2) {
		const uint8 *row0 = src + (size_t)y * srcPitch;
		const uint8 *row1 = src + (size_t)clampTo(y + 1, height - 1) * srcPitch;
		uint8 *dst = dstPtr + (size_t)(y / 2) * dstPitch;
		for (int x = 0; x < width; x += 2)
			storePixel(dst, x / 2, blockMean<bitFormat>(row0, row1, x, clampTo(x + 1, width - 1)));
	}
}

template <int bitFormat>
void createThumbnail_4(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                       int height) {
	for (int y = 0; y < height; y += 4) {
		const uint8 *rows[4];
		for (int i = 0; i < 4; ++i)
			rows[i] = src + (size_t)clampTo(y + i, height - 1) * srcPitch;
		uint8 *dst = dstPtr + (size_t)(y / 4) * dstPitch;
		for (int x = 0; x < width; x += 4) {
			// With width 6, the block at x = 4 takes columns 4, 5, 5 and 5, so the last column
			// weighs three times.
			int cols[4];
			for (int i = 0; i < 4; ++i)
				cols[i] = clampTo(x + i, width - 1);
			const uint16 topLeft = blockMean<bitFormat>(rows[0], rows[1], cols[0], cols[1]);
			const uint16 topRight = blockMean<bitFormat>(rows[0], rows[1], cols[2], cols[3]);
			const uint16 bottomLeft = blockMean<bitFormat>(rows[2], rows[3], cols[0], cols[1]);
			const uint16 bottomRight = blockMean<bitFormat>(rows[2], rows[3], cols[2], cols[3]);
			storePixel(dst, x / 4, mean4<bitFormat>(topLeft, topRight, bottomLeft, bottomRight));
		}
	}
}

// The template bodies are visible only here, so each format used elsewhere needs its instantiation
// below.
template uint16 quadBlockInterpolate<565>(const uint8 *src, uint32 srcPitch);
template void createThumbnail_2<565>(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch,
                                     int width, int height);
template void createThumbnail_4<565>(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch,
                                     int width, int height);

} // End of namespace Graphics
