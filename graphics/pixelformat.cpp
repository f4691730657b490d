#include "graphics/pixelformat.h"

#include <string.h>

#include "core/endian.h"

namespace Graphics {

namespace {

// Pixel access in host byte order for 2- and 4-byte pixels. A 3-byte pixel is its bytes in memory order
// as the low 24 bits of a little-endian value.
template <int size> inline uint32 readPixel(const byte *p);

template <> inline uint32 readPixel<2>(const byte *p) {
	uint16 v;
	memcpy(&v, p, 2);
	return v;
}

template <> inline uint32 readPixel<3>(const byte *p) {
	return READ_LE_UINT24(p);
}

template <> inline uint32 readPixel<4>(const byte *p) {
	uint32 v;
	memcpy(&v, p, 4);
	return v;
}

template <int size> inline void writePixel(byte *p, uint32 color);

template <> inline void writePixel<2>(byte *p, uint32 color) {
	const uint16 v = (uint16)color;
	memcpy(p, &v, 2);
}

template <> inline void writePixel<3>(byte *p, uint32 color) {
	WRITE_LE_UINT24(p, color);
}

template <> inline void writePixel<4>(byte *p, uint32 color) {
	memcpy(p, &color, 4);
}

template <int dstSize, int srcSize>
void convertBlock(byte *dst, const byte *src, int dstPitch, int srcPitch, int w, int h,
                  const PixelFormat &dstFmt, const PixelFormat &srcFmt) {
	const int dstSkip = dstPitch - w * dstSize;
	const int srcSkip = srcPitch - w * srcSize;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			uint8 a, r, g, b;
			srcFmt.colorToARGB(readPixel<srcSize>(src), a, r, g, b);
			writePixel<dstSize>(dst, dstFmt.ARGBToColor(a, r, g, b));
			src += srcSize;
			dst += dstSize;
		}
		src += srcSkip;
		dst += dstSkip;
	}
}

// The conversions between differing formats: into pixels of 2 to 4 bytes, from pixels no wider.
struct BlockConverter {
	int dstSize;
	int srcSize;
	void (*convert)(byte *dst, const byte *src, int dstPitch, int srcPitch, int w, int h,
	                const PixelFormat &dstFmt, const PixelFormat &srcFmt);
};

const BlockConverter kBlockConverters[] = {
    {2, 2, convertBlock<2, 2>}, {3, 2, convertBlock<3, 2>}, {3, 3, convertBlock<3, 3>},
    {4, 2, convertBlock<4, 2>}, {4, 3, convertBlock<4, 3>}, {4, 4, convertBlock<4, 4>},
};

} // End of anonymous namespace

bool crossBlit(byte *dst, const byte *src, int dstPitch, int srcPitch, int w, int h,
               const PixelFormat &dstFmt, const PixelFormat &srcFmt) {
	if (dstFmt.bytesPerPixel <= 1 || srcFmt.bytesPerPixel <= 1 || dstFmt.bytesPerPixel < srcFmt.bytesPerPixel)
		return false;
	// A negative size describes no block; refusing it keeps the copies below inside the caller's memory.
	if (w < 0 || h < 0)
		return false;

	if (dstFmt == srcFmt) {
		if (dst == src)
			return true;
		const int rowBytes = w * dstFmt.bytesPerPixel;
		if (dstPitch == srcPitch && rowBytes == dstPitch) {
			memcpy(dst, src, (size_t)h * (size_t)rowBytes);
		} else {
			for (int y = 0; y < h; ++y) {
				memcpy(dst, src, (size_t)rowBytes);
				dst += dstPitch;
				src += srcPitch;
			}
		}
		return true;
	}

	for (const BlockConverter &converter : kBlockConverters) {
		if (converter.dstSize == dstFmt.bytesPerPixel && converter.srcSize == srcFmt.bytesPerPixel) {
			converter.convert(dst, src, dstPitch, srcPitch, w, h, dstFmt, srcFmt);
			return true;
		}
	}
	return false;
}

} // End of namespace Graphics
