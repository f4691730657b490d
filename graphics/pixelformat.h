// How a colour is packed into a pixel value, building on the run-time description of core/pixelformat.h
// that is used wherever the layout varies (overlay, cursors, decoded images, thumbnails): the two 16-bit
// layouts the scalers work in, the compile-time 565 layout for code that knows it in advance, and
// crossBlit, which copies a block of pixels from one layout into another.
#ifndef GRAPHICS_PIXELFORMAT_H
#define GRAPHICS_PIXELFORMAT_H

#include "core/pixelformat.h"
#include "core/types.h"

namespace Graphics {

// The run-time description of one of the two 16-bit layouts the scalers work in (555 or 565).
template <int bitFormat> PixelFormat createPixelFormat();

template <> inline PixelFormat createPixelFormat<555>() {
	return PixelFormat(2, 5, 5, 5, 0, 10, 5, 0, 0);
}

template <> inline PixelFormat createPixelFormat<565>() {
	return PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0);
}

// Compile-time description of a fixed 16-bit layout; only 565 exists.
template <int bitFormat> struct ColorMasks;

// 565:  rrrrrggg gggbbbbb  (bit 15 .. bit 0), no alpha
template <> struct ColorMasks<565> {
	enum {
		kRedMask = 0xF800,
		kGreenMask = 0x07E0,
		kBlueMask = 0x001F,
		kRedShift = 11,
		kGreenShift = 5,
		kBlueShift = 0,
		kRedBits = 5,
		kGreenBits = 6,
		kBlueBits = 5
	};
};

// The pixel value of a colour in the layout T; the same value as T's PixelFormat gives.
template <class T> inline uint32 RGBToColor(uint8 r, uint8 g, uint8 b) {
	return ((uint32)(r >> (8 - T::kRedBits)) << T::kRedShift) |
	       ((uint32)(g >> (8 - T::kGreenBits)) << T::kGreenShift) |
	       ((uint32)(b >> (8 - T::kBlueBits)) << T::kBlueShift);
}

// Unpacks a pixel value of the layout T; the dropped low bits come back as 0.
template <class T> inline void colorToRGB(uint32 color, uint8 &r, uint8 &g, uint8 &b) {
	r = (uint8)(((color & T::kRedMask) >> T::kRedShift) << (8 - T::kRedBits));
	g = (uint8)(((color & T::kGreenMask) >> T::kGreenShift) << (8 - T::kGreenBits));
	b = (uint8)(((color & T::kBlueMask) >> T::kBlueShift) << (8 - T::kBlueBits));
}

// Copies a block of w by h pixels from src (srcFmt, rows srcPitch bytes apart) to dst (dstFmt, rows
// dstPitch bytes apart), converting every pixel when the formats differ. Returns false, leaving dst
// untouched, when either format has fewer than 2 bytes per pixel, when dst has fewer bytes per pixel
// than src, when differing formats need a destination of more than 4 bytes, or when w or h is negative.
bool crossBlit(byte *dst, const byte *src, int dstPitch, int srcPitch, int w, int h,
               const PixelFormat &dstFmt, const PixelFormat &srcFmt);

} // End of namespace Graphics

#endif
