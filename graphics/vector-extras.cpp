// The standard renderer's beveled squares, tabs and triangles, and the operations on whole surfaces or
// rectangles: filling the surface, blits with and without a key colour, text, screen shading and
// copying the picture to the overlay.
#include <string.h>

#include "core/system.h"
#include "core/util.h"
#include "graphics/vector-primitives.h"

namespace Graphics {

// Beveled squares -------------------------------------------------------------------------------------

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawBeveledSquare(int x, int y, int w, int h, int bevel) {
	drawBevelSquareAlg(x, y, w, h, bevel, _bevelColor, _fgColor, _fillMode != kFillNone);
}

// The frame lies outside the square, bevel pixels wide on each side: x = 10, w = 20 and bevel = 2
// give bx = 8 and bw = 24. The light bands go down first and the dark ones are painted over them,
// which shapes the two diagonal corners, so the order matters.
template <typename PixelType>
void VectorRendererSpec<PixelType>::drawBevelSquareAlg(int x, int y, int w, int h, int bevel,
                                                       PixelType topColor, PixelType bottomColor, bool fill) {
	if (!canDraw() || bevel < 0)
		return;
	if (fill) {
		for (int i = 0; i < h; ++i)
			blendRun(y + i, x, x + w, _bgColor, 200);
	}

	const int bx = MAX(x - bevel, 0);
	const int by = MAX(y - bevel, 0);
	int bw = w + 2 * bevel;
	int bh = h + 2 * bevel;
	// A frame that would run past the right or bottom edge is shortened, which moves its dark
	// bands inward and keeps them visible.
	if (bx + bw > surfW())
		bw = surfW() - bx;
	if (by + bh > surfH())
		bh = surfH() - by;

	// Top and left bands in the light colour.
	for (int i = 0; i < bevel; ++i)
		fillRun(by + i, bx, bx + bw, topColor);
	for (int row = by + bevel; row < by + bh; ++row)
		fillRun(row, bx, bx + bevel, topColor);

	// Bottom and right bands in the dark colour, joined diagonally to the light ones.
	for (int k = 0; k < bevel; ++k)
		fillRun(by + bh - bevel + k, bx + bevel - 1 - k, bx + bw, bottomColor);
	// The right band starts one pixel wide at the top and grows by a pixel a row up to the full
	// bevel: with bevel 3, j runs 2, 1, 0, 0 and so on. The last bevel rows are left out because
	// the bottom band already reaches the right edge.
	int j = bevel - 1;
	for (int row = by; row < by + bh - bevel; ++row) {
		fillRun(row, bx + bw - bevel + j, bx + bw, bottomColor);
		if (j > 0)
			--j;
	}
}

// Tabs ------------------------------------------------------------------------------------------------

template <typename PixelType> void VectorRendererSpec<PixelType>::drawTab(int x, int y, int r, int w, int h) {
	if (!canDraw())
		return;
	// A tab that does not fit on the surface whole is dropped rather than clipped, and the corner
	// radius may not exceed either side.
	if (x + w > surfW() || y + h > surfH() || w <= 0 || h <= 0 || x < 0 || y < 0 || r < 0 || r > w || r > h)
		return;

	// _extraData packs how far the base line reaches on either side of the tab: 0x00050003 means 5
	// pixels to the left and 3 to the right.
	const int baseLeft = (int)(_extraData >> 16);
	const int baseRight = (int)(_extraData & 0xFFFF);

	// Tabs with square corners consist of bevels only: fill mode and stroke width play no part,
	// and without a bevel nothing is drawn.
	if (r == 0) {
		if (_bevel > 0)
			drawBevelTabAlg(x, y, w, h, _bevel, _bevelColor, _fgColor, baseLeft, baseRight);
		return;
	}

	switch (_fillMode) {
		case kFillNone:
			break;
		case kFillForeground:
			drawTabAlg(x, y, w, h, r, _fgColor, kFillForeground, 0, 0);
			break;
		case kFillBackground:
		case kFillGradient:
			// The fill comes first so that the outline lies on top of it. Only the outline pass
			// gets the base lengths, so a tab without a stroke has no base line.
			drawTabAlg(x, y, w, h, r, _fillMode == kFillBackground ? _bgColor : _fgColor, _fillMode, 0, 0);
			if (_strokeWidth != 0)
				drawTabAlg(x, y, w, h, r, _fgColor, kFillNone, baseLeft, baseRight);
			break;
	}
}

// One call draws either the filled shape or the outline, depending on fillMode; drawTab calls it
// twice to get both. The base lengths matter to the outline alone.
template <typename PixelType>
void VectorRendererSpec<PixelType>::drawTabAlg(int x1, int y1, int w, int h, int r, PixelType color,
                                               FillMode fillMode, int baseLeft, int baseRight) {
	if (!canDraw() || r < 0)
		return;
	const Quadrants q = squareQuadrants(x1, y1, r, w, h);

	if (fillMode != kFillNone) {
		const bool gradient = fillMode == kFillGradient;
		PixelType c1 = color, c2 = color;
		CircleMidpointStep m(r);
		while (m.next()) {
			if (gradient) {
				// m.x and m.y are offsets from the arc centres; subtracting them from r gives rows
				// counted from the top of the tab, which is what the gradient over height h
				// expects.
				c1 = calcGradient(r - m.x, h);
				c2 = calcGradient(r - m.y, h);
			}
			fillTopArcs(q, m, c1, c2);
			plotTopArcEnds(q, m, c1, c2);
		}
		fillStraightPart(x1, y1, r, w, h, h - r + 2, color, gradient);
		return;
	}

	const int stroke = _strokeWidth;
	// Each pixel of stroke width is a ring of its own, one row further down and with a radius one
	// smaller. With x1 = 10 and r = 8, the second ring has radius 7 and its top run starts at
	// column 17.
	for (int i = 0; i < stroke; ++i) {
		const int ri = r - i;
		fillRun(y1 + i, x1 + ri, x1 + w - ri + 1, color);
		// A stroke thicker than the radius has no arc left for its inner rings, only the straight
		// top run.
		if (ri <= 0)
			continue;
		CircleMidpointStep m(ri);
		while (m.next()) {
			plot(q.trx + m.y, q.try_ - m.x, color);
			plot(q.trx + m.x, q.try_ - m.y, color);
			plot(q.tlx - m.x, q.tly - m.y, color);
			plot(q.tlx - m.y, q.tly - m.x, color);
			// Rings of neighbouring radii leave gaps along the curve, so a thick stroke also plots
			// the adjoining pixel nearer the centre.
			if (stroke > 1) {
				plot(q.trx + m.y, q.try_ - (m.x - 1), color);
				plot(q.trx + (m.x - 1), q.try_ - m.y, color);
				plot(q.tlx - (m.x - 1), q.tly - m.y, color);
				plot(q.tlx - m.y, q.tly - (m.x - 1), color);
			}
		}
	}
	strokeStraightPart(x1, y1, r, w, h - r + 2, stroke, color);
	// The base line under the neighbouring tabs.
	for (int row = y1 + h + 1; row <= y1 + h + stroke; ++row) {
		// A length of 0 leaves out the line on that side.
		if (baseLeft != 0)
			fillRun(row, x1 - baseLeft, x1, color);
		if (baseRight != 0)
			fillRun(row, x1 + w, x1 + w + baseRight, color);
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawBevelTabAlg(int x, int y, int w, int h, int bevel, PixelType topColor,
                                                    PixelType bottomColor, int baseLeft, int baseRight) {
	if (!canDraw() || bevel < 0)
		return;
	for (int i = 0; i < bevel; ++i)
		fillRun(y + i, x, x + w, topColor);

	// The light left band appears only when a base line continues it to the left. It stops bevel
	// rows short of the bottom, where the last loop takes over.
	if (baseLeft > 0) {
		for (int i = 0; i < h - bevel; ++i)
			fillRun(y + i, x, x + bevel, topColor);
	}

	// The dark band cuts diagonally into the light top band, as in drawBevelSquareAlg, so it has
	// to be drawn after it.
	int j = bevel - 1;
	for (int i = 0; i < h - bevel; ++i) {
		fillRun(y + i, x + w - bevel + j, x + w, bottomColor);
		if (j > 0)
			--j;
	}

	// The last bevel rows finish the side bands and carry the base line outward: dark over
	// baseRight pixels to the right, light over baseLeft pixels to the left. With baseRight 0 the
	// dark run simply ends at the tab's edge.
	for (int i = 0; i < bevel; ++i) {
		const int row = y + h - bevel + i;
		fillRun(row, x + w - bevel, x + w + baseRight, bottomColor);
		if (baseLeft != 0)
			fillRun(row, x - baseLeft, x + bevel, topColor);
	}
}

// Triangles -------------------------------------------------------------------------------------------

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawTriangle(int x, int y, int w, int h, TriangleOrientation orient) {
	if (!canDraw())
		return;
	// Only the right and bottom edges are tested here; drawTriangleFast turns away negative
	// positions once the triangle has been centred.
	if (x + w > surfW() || y + h > surfH())
		return;

	PixelType color;
	// With a stroke wider than one pixel, plain fills take the foreground colour and a triangle
	// without fill is left out.
	if (_strokeWidth > 1) {
		if (_fillMode == kFillNone)
			return;
		color = _fgColor;
	} else {
		// For a gradient the 0 is never used, because drawTriangleFast computes a colour for each
		// row.
		color = _fillMode == kFillForeground ? _fgColor : (_fillMode == kFillBackground ? _bgColor : 0);
	}

	// A non-zero _extraData overrides the orient argument. drawTab reads the same field as base
	// line lengths, so a value left over from a tab would change the direction here.
	if (_extraData != 0)
		orient = (TriangleOrientation)_extraData;

	// The triangle is half as wide as its box, rounded up to an even number: w = 14 gives 7, then
	// 8. An even size lets the edges in drawTriangleFast meet exactly after size rows.
	int size = w / 2;
	if (size & 1)
		size += 1;
	// Centres the triangle in the box: w = 16 gives size 8 and leaves 4 columns on either side.
	const int bx = x + size / 2;
	const int by = y + h / 2 - size / 2;

	switch (orient) {
		case kTriangleTop:
		case kTriangleBottom:
			drawTriangleFast(bx, by, size, orient == kTriangleBottom, color, _fillMode);
			// The outline goes over the finished fill, always in the foreground colour.
			if (_strokeWidth > 0 && (_fillMode == kFillBackground || _fillMode == kFillGradient))
				drawTriangleFast(bx, by, size, orient == kTriangleBottom, _fgColor, kFillNone);
			break;
		default:
			// Triangles pointing sideways are not drawn.
			break;
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawTriangleFast(int x, int y, int size, bool inverted, PixelType color,
                                                     FillMode fillMode) {
	if (!canDraw())
		return;
	if (x + size > surfW() || x < 0 || y + size > surfH() || y < 0)
		return;

	// Drawing starts at the wide side and moves towards the tip, downwards when inverted and
	// upwards otherwise.
	int row = inverted ? y : y + size;
	const int rowStep = inverted ? 1 : -1;
	int left = x;
	int right = x + size;
	int gradientPos = size;
	// Both ends move in by one pixel every second row, so the height equals the width: size 8
	// gives widths 8, 8, 6, 6, 4, 4, 2, 2 and stops after eight rows.
	for (int k = 0; left < right; ++k) {
		if (fillMode == kFillNone) {
			plot(left, row, color);
			plot(right, row, color);
		} else {
			// gradientPos counts down from size, so the wide side gets the far end of the gradient
			// in either orientation.
			const PixelType c =
			    fillMode == kFillGradient ? calcGradient((uint32)MAX(gradientPos, 0), size) : color;
			fillRun(row, left, right, c);
		}
		row += rowStep;
		--gradientPos;
		if (k & 1) {
			++left;
			--right;
		}
	}
}

// Follows both slanted edges at once with a single Bresenham error term, since they mirror each
// other. An upright triangle starts with both ends at the tip, an inverted one with them at the
// upper corners.
template <typename PixelType>
void VectorRendererSpec<PixelType>::drawTriangleVertAlg(int x1, int y1, int w, int h, bool inverted,
                                                        PixelType color, FillMode fillMode) {
	if (!canDraw() || w <= 0 || h <= 0)
		return;
	const int half = w / 2;
	int left, right;
	if (inverted) {
		left = x1;
		right = x1 + w;
	} else {
		left = right = x1 + half;
	}
	// Clearing the lowest bit makes w exactly twice half, which the error term relies on.
	w &= ~1;
	// Upright: the ends spread out; inverted: they close in.
	const int outward = inverted ? -1 : 1;
	int row = y1;

	// The longer of height and half width sets the number of moves. In a flat triangle each move
	// shifts the columns and only some advance the row; otherwise each move advances the row and
	// only some shift the columns.
	const int moves = h < half ? half : h;
	// e decides when the shorter axis steps too. With w = 8 and h = 8 it alternates between 0 and
	// -8, so the ends shift on every second row and cover 4 columns in 8 rows.
	int e = h < half ? 2 * h - half : w - h;
	for (int i = 0; i < moves; ++i) {
		const bool step = e >= 0;
		if (h < half) {
			left -= outward;
			right += outward;
			if (step)
				row += 1;
			e += 2 * h;
			if (step)
				e -= w;
		} else {
			row += 1;
			if (step) {
				left -= outward;
				right += outward;
			}
			e += w;
			if (step)
				e -= 2 * h;
		}

		const int lo = MIN(left, right);
		const int hi = MAX(left, right);
		switch (fillMode) {
			case kFillNone:
				plot(left, row, color);
				plot(right, row, color);
				// The last row closes the outline: it is the base of an upright triangle and the
				// tip of an inverted one.
				if (i == moves - 1)
					fillRun(row, lo, hi + 1, color);
				break;
			case kFillGradient:
				fillRun(row, lo, hi + 1, calcGradient(i, h));
				break;
			default:
				fillRun(row, lo, hi + 1, color);
				break;
		}
	}
}

// Whole surfaces --------------------------------------------------------------------------------------

template <typename PixelType> void VectorRendererSpec<PixelType>::fillSurface() {
	if (!canDraw() || _fillMode == kFillNone)
		return;
	// Whole rows of the surface's width: the padding a wider pitch may leave belongs to someone else.
	const int rowPixels = surfW();
	const int height = surfH();
	for (int i = 0; i < height; ++i) {
		PixelType color;
		if (_fillMode == kFillBackground)
			color = _bgColor;
		else if (_fillMode == kFillForeground)
			color = _fgColor;
		else
			color = calcGradient(i + 1, height);
		// The gradient position is i + 1, so the last row reaches the full height and gets the end
		// colour.
		PixelType *row = pixelAt(0, i);
		colorFill<PixelType>(row, row + rowPixels, color);
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::copyFrame(OSystem *sys, const Common::Rect &r) {
	if (!sys || !canDraw())
		return;
	// The clipping works on a copy because r is the caller's and constant.
	Common::Rect area = r;
	area.clip((int16)surfW(), (int16)surfH());
	if (area.isEmpty())
		return;
	// The pitch is passed in pixels, hence the division, and the cast to uint16 holds because
	// uint16 is the only pixel type instantiated below.
	sys->copyRectToOverlay((const uint16 *)pixelAt(area.left, area.top),
	                       _surface->pitch / (int)sizeof(PixelType), area.left, area.top, area.width(),
	                       area.height());
}

template <typename PixelType> void VectorRendererSpec<PixelType>::copyWholeFrame(OSystem *sys) {
	if (!canDraw())
		return;
	copyFrame(sys, Common::Rect(0, 0, (int16)surfW(), (int16)surfH()));
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::blitSurface(const Surface *source, const Common::Rect &r) {
	if (!canDraw() || !source || !source->pixels || source->bytesPerPixel != sizeof(PixelType))
		return;
	// r names the same place in source and destination: a rectangle starting at (10, 10) is also
	// read from (10, 10) of the source. It is therefore clipped to both sizes before copying.
	Common::Rect area = r;
	area.clip((int16)surfW(), (int16)surfH());
	area.clip((int16)source->width, (int16)source->height);
	if (area.isEmpty())
		return;
	const size_t rowBytes = (size_t)area.width() * sizeof(PixelType);
	for (int y = area.top; y < area.bottom; ++y)
		memcpy(pixelAt(area.left, y), source->getBasePtr(area.left, y), rowBytes);
}

// Unlike blitSurface, this puts the source's top left corner at the top left corner of r.
template <typename PixelType>
void VectorRendererSpec<PixelType>::blitSubSurface(const Surface *source, const Common::Rect &r) {
	if (!canDraw() || !source || !source->pixels || source->bytesPerPixel != sizeof(PixelType))
		return;
	// The destination is r, clipped to the surface; the source rows and columns follow the clipping,
	// and nothing past the source is read.
	const int srcX = r.left < 0 ? -r.left : 0;
	const int srcY = r.top < 0 ? -r.top : 0;
	const int dstX = r.left + srcX;
	const int dstY = r.top + srcY;
	// The usable size is the smaller of rectangle and source, less what was cut off at the left or
	// top, and limited by the room on the surface. With r.left = -5, a width of 20 and a wide
	// enough source, 15 columns are copied from source column 5 to surface column 0.
	const int w = MIN(MIN<int>(r.width(), source->width) - srcX, surfW() - dstX);
	const int h = MIN(MIN<int>(r.height(), source->height) - srcY, surfH() - dstY);
	if (w <= 0 || h <= 0)
		return;
	const size_t rowBytes = (size_t)w * sizeof(PixelType);
	for (int i = 0; i < h; ++i)
		memcpy(pixelAt(dstX, dstY + i), source->getBasePtr(srcX, srcY + i), rowBytes);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::blitAlphaBitmap(const Surface *source, const Common::Rect &r) {
	if (!canDraw() || !source || !source->pixels || source->bytesPerPixel != sizeof(PixelType))
		return;
	int x = r.left;
	int y = r.top;
	// A bitmap smaller than r is centred in it: 16 pixels in a width of 40 start 12 further right.
	// A larger one starts at the corner of r and may extend beyond it, as only the surface bounds
	// clip it.
	if (r.width() > source->width)
		x += (r.width() >> 1) - (source->width / 2);
	if (r.height() > source->height)
		y += (r.height() >> 1) - (source->height / 2);

	const int x0 = MAX(x, 0);
	const int x1 = MIN(x + (int)source->width, surfW());
	const int y0 = MAX(y, 0);
	const int y1 = MIN(y + (int)source->height, surfH());
	for (int dy = y0; dy < y1; ++dy) {
		// Columns and rows cut off at the left or top are skipped in the source as well, which
		// keeps the picture in place.
		const PixelType *src = (const PixelType *)source->getBasePtr(x0 - x, dy - y);
		PixelType *dst = pixelAt(x0, dy);
		for (int dx = x0; dx < x1; ++dx, ++src, ++dst) {
			// Pixels of exactly the key colour leave the surface as it was; the others are copied
			// without blending.
			if (*src != _keyColor)
				*dst = *src;
		}
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawString(const Font *font, const Common::String &text,
                                               const Common::Rect &area, TextAlign alignH,
                                               GUI::ThemeRenderEnums::TextAlignVertical alignV, int deltax,
                                               bool useEllipsis) {
	if (!canDraw() || !font)
		return;
	int y = area.top;
	const int fontHeight = font->getFontHeight();
	// Text as tall as the area or taller starts at the top whatever alignV says. Otherwise a
	// 12-pixel font centred in 20 rows moves down by 4.
	if (fontHeight < area.height()) {
		if (alignV == GUI::ThemeRenderEnums::kVAlignBottom)
			y = area.bottom - fontHeight;
		else if (alignV == GUI::ThemeRenderEnums::kVAlignCenter)
			y = area.top + ((area.height() - fontHeight) >> 1);
	}
	font->drawString(_surface, text, area.left, y, area.width() - deltax, _fgColor, alignH, deltax,
	                 useEllipsis);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::applyScreenShading(GUI::ThemeRenderEnums::ShadingStyle style) {
	if (!canDraw())
		return;
	const int width = surfW();
	const int height = surfH();
	// One run when the rows are packed, else row by row.
	const bool packed = _surface->pitch == width * (int)sizeof(PixelType);
	// Padding at the end of the rows is not part of the picture, so a surface that has any is
	// shaded one row at a time.
	const int runLength = packed ? width * height : width;
	const int runs = packed ? 1 : height;

	if (style == GUI::ThemeRenderEnums::kShadingDim) {
		// Halving a whole pixel by one shift would push each channel's lowest bit into the channel
		// below, so those bits are cleared first. In 565 without alpha, m is 0xF7DE and white
		// 0xFFFF becomes 0x7BEF.
		PixelType lowBits =
		    (PixelType)((1 << _format.redShift) | (1 << _format.greenShift) | (1 << _format.blueShift));
		// An alphaLoss of 8 means the format has no alpha bits, and then alphaShift must not knock
		// out a bit of a colour channel.
		if (_format.alphaLoss != 8)
			lowBits |= (PixelType)(1 << _format.alphaShift);
		const PixelType m = (PixelType)((_aMask | _rMask | _gMask | _bMask) & ~lowBits);
		for (int run = 0; run < runs; ++run) {
			PixelType *ptr = pixelAt(0, run);
			int n = runLength;
			// Eight pixels a turn; the loop after it handles the up to seven that remain.
			for (; n >= 8; n -= 8, ptr += 8) {
				ptr[0] = (PixelType)((ptr[0] & m) >> 1);
				ptr[1] = (PixelType)((ptr[1] & m) >> 1);
				ptr[2] = (PixelType)((ptr[2] & m) >> 1);
				ptr[3] = (PixelType)((ptr[3] & m) >> 1);
				ptr[4] = (PixelType)((ptr[4] & m) >> 1);
				ptr[5] = (PixelType)((ptr[5] & m) >> 1);
				ptr[6] = (PixelType)((ptr[6] & m) >> 1);
				ptr[7] = (PixelType)((ptr[7] & m) >> 1);
			}
			for (; n > 0; --n, ++ptr)
				*ptr = (PixelType)((*ptr & m) >> 1);
		}
	} else if (style == GUI::ThemeRenderEnums::kShadingLuminance) {
		for (int run = 0; run < runs; ++run) {
			PixelType *ptr = pixelAt(0, run);
			for (int n = 0; n < runLength; ++n, ++ptr) {
				uint8 r, g, b;
				_format.colorToRGB(*ptr, r, g, b);
				// The weights add up to 7/8, so the grey picture is also darker: white comes out
				// as 63 + 127 + 31 = 221, and the sum cannot overflow a byte.
				const uint8 l = (uint8)(r / 4 + g / 2 + b / 8);
				*ptr = rgb(l, l, l);
			}
		}
	}
}

// Lists the member templates defined above. A new one has to be added with its exact signature, or
// callers in other sources will not link.
#define TAVRION_VR_INSTANTIATE(T)                                                                            \
	template void VectorRendererSpec<T>::drawBeveledSquare(int, int, int, int, int);                         \
	template void VectorRendererSpec<T>::drawBevelSquareAlg(int, int, int, int, int, T, T, bool);            \
	template void VectorRendererSpec<T>::drawTab(int, int, int, int, int);                                   \
	template void VectorRendererSpec<T>::drawTabAlg(int, int, int, int, int, T, FillMode, int, int);         \
	template void VectorRendererSpec<T>::drawBevelTabAlg(int, int, int, int, int, T, T, int, int);           \
	template void VectorRendererSpec<T>::drawTriangle(int, int, int, int, TriangleOrientation);              \
	template void VectorRendererSpec<T>::drawTriangleFast(int, int, int, bool, T, FillMode);                 \
	template void VectorRendererSpec<T>::drawTriangleVertAlg(int, int, int, int, bool, T, FillMode);         \
	template void VectorRendererSpec<T>::fillSurface();                                                      \
	template void VectorRendererSpec<T>::copyFrame(OSystem *, const Common::Rect &);                         \
	template void VectorRendererSpec<T>::copyWholeFrame(OSystem *);                                          \
	template void VectorRendererSpec<T>::blitSurface(const Surface *, const Common::Rect &);                 \
	template void VectorRendererSpec<T>::blitSubSurface(const Surface *, const Common::Rect &);              \
	template void VectorRendererSpec<T>::blitAlphaBitmap(const Surface *, const Common::Rect &);             \
	template void VectorRendererSpec<T>::drawString(const Font *, const Common::String &,                    \
	                                                const Common::Rect &, TextAlign,                         \
	                                                GUI::ThemeRenderEnums::TextAlignVertical, int, bool);    \
	template void VectorRendererSpec<T>::applyScreenShading(GUI::ThemeRenderEnums::ShadingStyle);

TAVRION_VR_INSTANTIATE(uint16)

} // End of namespace Graphics
