// The pixel format as a plain value: the system interface returns it by value, so it lives at the
// bottom of the tree where every caller of the interface sees it whole. The conversions that build on
// it are in graphics/pixelformat.h.
#ifndef CORE_PIXELFORMAT_H
#define CORE_PIXELFORMAT_H

#include <stddef.h>

#include "core/types.h"

namespace Graphics {

// A pixel layout: bytes per pixel and, for red, green, blue and alpha, how many low bits of an 8-bit
// component are dropped (the loss; 8 = the channel is absent) and where the remaining bits sit (the
// shift). A pixel value is a uint32; 2-byte formats use its low 16 bits, 3-byte ones its low 24 bits.
// The field order is part of the plug-in interface.
struct PixelFormat {
	uint8 bytesPerPixel;
	uint8 redLoss, greenLoss, blueLoss, alphaLoss;
	uint8 redShift, greenShift, blueShift, alphaShift;

	// The empty format: every field 0.
	PixelFormat()
	    : bytesPerPixel(0), redLoss(0), greenLoss(0), blueLoss(0), alphaLoss(0), redShift(0), greenShift(0),
	      blueShift(0), alphaShift(0) {}

	// Takes bit counts per channel (not losses) and stores each loss as 8 minus the count.
	PixelFormat(uint8 bytesPP, uint8 redBits, uint8 greenBits, uint8 blueBits, uint8 alphaBits, uint8 rShift,
	            uint8 gShift, uint8 bShift, uint8 aShift)
	    : bytesPerPixel(bytesPP), redLoss((uint8)(8 - redBits)), greenLoss((uint8)(8 - greenBits)),
	      blueLoss((uint8)(8 - blueBits)), alphaLoss((uint8)(8 - alphaBits)), redShift(rShift),
	      greenShift(gShift), blueShift(bShift), alphaShift(aShift) {}

	// The 8-bit palette format: one byte per pixel, no colour channels.
	static PixelFormat createFormatCLUT8() { return PixelFormat(1, 0, 0, 0, 0, 0, 0, 0, 0); }

	bool operator==(const PixelFormat &fmt) const {
		return bytesPerPixel == fmt.bytesPerPixel && redLoss == fmt.redLoss && greenLoss == fmt.greenLoss &&
		       blueLoss == fmt.blueLoss && alphaLoss == fmt.alphaLoss && redShift == fmt.redShift &&
		       greenShift == fmt.greenShift && blueShift == fmt.blueShift && alphaShift == fmt.alphaShift;
	}
	bool operator!=(const PixelFormat &fmt) const { return !(*this == fmt); }

	// The pixel value of an opaque colour; the dropped low bits are lost.
	uint32 RGBToColor(uint8 r, uint8 g, uint8 b) const { return ARGBToColor(0xFF, r, g, b); }

	// The pixel value of a colour with alpha; a channel the format lacks contributes nothing.
	uint32 ARGBToColor(uint8 a, uint8 r, uint8 g, uint8 b) const {
		return ((uint32)(a >> alphaLoss) << alphaShift) | ((uint32)(r >> redLoss) << redShift) |
		       ((uint32)(g >> greenLoss) << greenShift) | ((uint32)(b >> blueLoss) << blueShift);
	}

	// Unpacks the colour channels; the dropped low bits come back as 0, an absent channel as 0.
	void colorToRGB(uint32 color, uint8 &r, uint8 &g, uint8 &b) const {
		r = (uint8)((color >> redShift) << redLoss);
		g = (uint8)((color >> greenShift) << greenLoss);
		b = (uint8)((color >> blueShift) << blueLoss);
	}

	// Unpacks all four channels; a format without alpha gives alpha 0, not 255.
	void colorToARGB(uint32 color, uint8 &a, uint8 &r, uint8 &g, uint8 &b) const {
		a = (uint8)((color >> alphaShift) << alphaLoss);
		colorToRGB(color, r, g, b);
	}
};

static_assert(sizeof(PixelFormat) == 9 && alignof(PixelFormat) == 1 &&
                  offsetof(PixelFormat, bytesPerPixel) == 0 && offsetof(PixelFormat, redLoss) == 1 &&
                  offsetof(PixelFormat, greenLoss) == 2 && offsetof(PixelFormat, blueLoss) == 3 &&
                  offsetof(PixelFormat, alphaLoss) == 4 && offsetof(PixelFormat, redShift) == 5 &&
                  offsetof(PixelFormat, greenShift) == 6 && offsetof(PixelFormat, blueShift) == 7 &&
                  offsetof(PixelFormat, alphaShift) == 8,
              "PixelFormat: bytes per pixel, four losses, four shifts, no padding");

} // End of namespace Graphics

#endif
