// The standard renderer's colours, blending and gradients, and its lines, circles, squares and rounded
// squares with their shadows and the rounded square's light bevel.
#include "graphics/vector-primitives.h"

#include "core/algorithm.h"
#include "core/array.h"
#include "core/util.h"

namespace Graphics {

// Turns shape requests into clipped pixel writes on a surface of one packed format. The setters
// store packed colours and the constructor derives the channel masks that gradients and blending
// work on, so colours, fill mode, stroke and shadow must be set before a shape is drawn. The
// circle and square methods check the bounds, paint a shadow first if it fits, then pick a colour
// for each fill mode and call a virtual Alg worker that a subclass can replace. The workers
// compute runs and arc points, which the clipped writers cut to the surface.
template <typename PixelType>
VectorRendererSpec<PixelType>::VectorRendererSpec(const PixelFormat &format)
    : _format(format), _fgColor(0), _bgColor(0), _gradientStart(0), _gradientEnd(0), _bevelColor(0) {
	_rMask = (PixelType)((255 >> format.redLoss) << format.redShift);
	_gMask = (PixelType)((255 >> format.greenLoss) << format.greenShift);
	_bMask = (PixelType)((255 >> format.blueLoss) << format.blueShift);
	// A format without alpha has a loss of 8 and gets a zero mask, which tells the blenders to
	// skip the alpha channel.
	_aMask = (PixelType)(format.alphaLoss >= 8 ? 0 : (255 >> format.alphaLoss) << format.alphaShift);
	_keyColor = rgb(255, 0, 255);
}

// Colours ----------------------------------------------------------------------------------------------

template <typename PixelType>
void VectorRendererSpec<PixelType>::setGradientColors(uint8 r1, uint8 g1, uint8 b1, uint8 r2, uint8 g2,
                                                      uint8 b2) {
	_gradientEnd = rgb(r2, g2, b2);
	_gradientStart = rgb(r1, g1, b1);
	// The differences keep each channel's bit position and their sign, so a falling channel has a
	// negative delta.
	_gradientDelta[0] = (int32)(_gradientEnd & _rMask) - (int32)(_gradientStart & _rMask);
	_gradientDelta[1] = (int32)(_gradientEnd & _gMask) - (int32)(_gradientStart & _gMask);
	_gradientDelta[2] = (int32)(_gradientEnd & _bMask) - (int32)(_gradientStart & _bMask);
}

template <typename PixelType> PixelType VectorRendererSpec<PixelType>::calcGradient(uint32 pos, uint32 max) {
	if (max == 0)
		return (PixelType)(_gradientStart | _aMask);
	// The position becomes a fraction from 0 to 4096, and the cap at max stops a larger gradient
	// factor from running past the end colour. With max 10 and factor 1, pos 5 gives 2048.
	const uint32 p = (MIN<uint32>(pos * (uint32)_gradientFactor, max) << 12) / max;
	const PixelType masks[3] = {_rMask, _gMask, _bMask};
	PixelType out = 0;
	for (int i = 0; i < 3; ++i) {
		// The product leaves fraction bits below the channel, which the mask removes: a red delta
		// of 63488 with p 2048 adds 31744, and masking with 0xF800 leaves 30720.
		const int32 part = (int32)(_gradientStart & masks[i]) + ((_gradientDelta[i] * (int32)p) >> 12);
		out |= (PixelType)(masks[i] & (PixelType)part);
	}
	return (PixelType)(out | _aMask);
}

// Moves each channel towards the colour by alpha / 256 of their difference, without unpacking it.
// The sums are signed because that difference can be negative. A 5-bit red going from 0 towards 31
// with alpha 128 ends at 15.
template <typename PixelType>
void VectorRendererSpec<PixelType>::blendPixelPtr(PixelType *ptr, PixelType color, uint8 alpha) {
	const int32 d = *ptr;
	const int32 c = color;
	const int32 a = alpha;
	const int32 masks[3] = {_rMask, _gMask, _bMask};
	int32 out = 0;
	for (int i = 0; i < 3; ++i) {
		const int32 m = masks[i];
		out |= m & ((d & m) + ((((c & m) - (d & m)) * a) >> 8));
	}
	if (_aMask) {
		const int32 am = _aMask;
		// Coverage combines as d + a - d * a, so an opaque pixel stays opaque and a transparent
		// one takes on the alpha laid over it.
		out |= am & ((d & am) + ((a >> _format.alphaLoss) << _format.alphaShift) - (((d & am) * a) >> 8));
	}
	*ptr = (PixelType)out;
}

// The arithmetic has to match blendPixelPtr exactly, or runs and single pixels blended side by
// side would differ in shade.
template <typename PixelType>
void VectorRendererSpec<PixelType>::blendFill(PixelType *first, PixelType *last, PixelType color,
                                              uint8 alpha) {
	// blendPixelPtr over a run, with the colour's channels and the masks taken out of the loop (large
	// filled bevels blend whole widget areas).
	const int32 a = alpha;
	const int32 rm = _rMask, gm = _gMask, bm = _bMask, am = _aMask;
	const int32 cr = color & rm, cg = color & gm, cb = color & bm;
	const int32 alphaBits = am ? ((a >> _format.alphaLoss) << _format.alphaShift) : 0;
	for (; first < last; ++first) {
		const int32 d = *first;
		int32 out = (rm & ((d & rm) + (((cr - (d & rm)) * a) >> 8))) |
		            (gm & ((d & gm) + (((cg - (d & gm)) * a) >> 8))) |
		            (bm & ((d & bm) + (((cb - (d & bm)) * a) >> 8)));
		if (am)
			out |= am & ((d & am) + alphaBits - (((d & am) * a) >> 8));
		*first = (PixelType)out;
	}
}

// Clipped writers -------------------------------------------------------------------------------------

template <typename PixelType>
void VectorRendererSpec<PixelType>::fillRun(int y, int x1, int x2, PixelType color) {
	// clipRun reads the surface size without testing that a surface exists, so the shape methods
	// check canDraw before they get here. It narrows x1 and x2 in place.
	if (!clipRun(y, x1, x2))
		return;
	PixelType *row = pixelAt(0, y);
	colorFill<PixelType>(row + x1, row + x2, color);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::blendRun(int y, int x1, int x2, PixelType color, uint8 alpha) {
	if (!clipRun(y, x1, x2))
		return;
	PixelType *row = pixelAt(0, y);
	blendFill(row + x1, row + x2, color, alpha);
}

// Tests canDraw itself because putPixel exposes it directly; the run writers and blendAt leave
// that test to the shape methods.
template <typename PixelType> void VectorRendererSpec<PixelType>::plot(int x, int y, PixelType color) {
	if (!canDraw() || !onSurface(x, y))
		return;
	*pixelAt(x, y) = color;
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::blendAt(int x, int y, PixelType color, uint8 alpha) {
	if (!onSurface(x, y))
		return;
	blendPixelPtr(pixelAt(x, y), color, alpha);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::plotOctants(const Quadrants &q, int colX, int colY, int rowX, int rowY,
                                                PixelType color) {
	plot(q.trx + colY, q.try_ - rowX, color);
	plot(q.trx + colX, q.try_ - rowY, color);
	plot(q.tlx - colX, q.tly - rowY, color);
	plot(q.tlx - colY, q.tly - rowX, color);
	plot(q.blx - colY, q.bly + rowX, color);
	plot(q.blx - colX, q.bly + rowY, color);
	plot(q.brx + colX, q.bry + rowY, color);
	plot(q.brx + colY, q.bry + rowX, color);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::blendOctants(const Quadrants &q, int colX, int colY, int rowX, int rowY,
                                                 PixelType color, uint8 alpha) {
	blendAt(q.trx + colY, q.try_ - rowX, color, alpha);
	blendAt(q.trx + colX, q.try_ - rowY, color, alpha);
	blendAt(q.tlx - colX, q.tly - rowY, color, alpha);
	blendAt(q.tlx - colY, q.tly - rowX, color, alpha);
	blendAt(q.blx - colY, q.bly + rowX, color, alpha);
	blendAt(q.blx - colX, q.bly + rowY, color, alpha);
	blendAt(q.brx + colX, q.bry + rowY, color, alpha);
	blendAt(q.brx + colY, q.bry + rowX, color, alpha);
}

// Lines -----------------------------------------------------------------------------------------------

template <typename PixelType> void VectorRendererSpec<PixelType>::drawLine(int x1, int y1, int x2, int y2) {
	if (!canDraw() || surfW() == 0 || surfH() == 0)
		return;
	x1 = CLIP(x1, 0, surfW() - 1);
	x2 = CLIP(x2, 0, surfW() - 1);
	y1 = CLIP(y1, 0, surfH() - 1);
	y2 = CLIP(y2, 0, surfH() - 1);

	// From here on y1 <= y2, which drawLineAlg depends on because it only steps downwards.
	if (y2 < y1) {
		SWAP(x1, x2);
		SWAP(y1, y2);
	}
	const int dx = ABS(x2 - x1);
	const int dy = y2 - y1;
	if ((dx == 0 && dy == 0) || _strokeWidth == 0)
		return;

	// Half the stroke goes to either side of the centre line, so a stroke of 3 gives st 1 and
	// three pixels across. Lines passed to drawLineAlg do not use it.
	const int st = _strokeWidth >> 1;
	const PixelType color = _fgColor;

	if (dy == 0) {
		const int left = MIN(x1, x2);
		const int right = MAX(x1, x2);
		for (int row = y1 - st; row <= y1 + st; ++row)
			fillRun(row, left, right + 1, color);
	} else if (dx == 0) {
		for (int row = y1; row <= y2; ++row)
			fillRun(row, x1 - st, x1 + st + 1, color);
	} else if (dx == dy) {
		const int xdir = x1 < x2 ? 1 : -1;
		int x = x1;
		int y = y1;
		for (int i = 0; i < dy; ++i) {
			fillRun(y, x - st, x + st + 1, color);
			y += 1;
			x += xdir;
		}
	} else {
		drawLineAlg(x1, y1, x2, y2, dx, dy, color);
	}
}

// Bresenham's line: one pixel per step of the longer axis, with e deciding when the shorter one
// moves too. For dx 4 and dy 1, e starts at -2 and reaches 0 after one step, so the second step
// moves down and the last lands on the end point.
template <typename PixelType>
void VectorRendererSpec<PixelType>::drawLineAlg(int x1, int y1, int x2, int y2, int dx, int dy,
                                                PixelType color) {
	if (!canDraw())
		return;
	plot(x1, y1, color);
	const int xdir = x1 < x2 ? 1 : -1;
	int x = x1;
	int y = y1;

	if (dx > dy) {
		int e = 2 * dy - dx;
		for (int i = 0; i < dx; ++i) {
			const bool down = e >= 0;
			x += xdir;
			if (down)
				y += 1;
			plot(x, y, color);
			e += 2 * dy;
			if (down)
				e -= 2 * dx;
		}
	} else {
		int e = 2 * dx - dy;
		for (int i = 0; i < dy; ++i) {
			const bool side = e >= 0;
			y += 1;
			if (side)
				x += xdir;
			plot(x, y, color);
			e += 2 * dx;
			if (side)
				e -= 2 * dy;
		}
	}
	plot(x2, y2, color);
}

// Circles ---------------------------------------------------------------------------------------------

template <typename PixelType> void VectorRendererSpec<PixelType>::drawCircle(int x, int y, int r) {
	if (!canDraw())
		return;
	if (x + r > surfW() || y + r > surfH() || x - r < 0 || y - r < 0 || r <= 0)
		return;

	// The shadow is an opaque disc in colour 0, painted first so that a filled circle covers all
	// but its rim. Without room for it, it is left out.
	const int s = _shadowOffset;
	if (_fillMode != kFillNone && s != 0 && x + r + s < surfW() && y + r + s < surfH())
		drawCircleAlg(x + s + 1, y + s + 1, r, 0, kFillForeground);

	switch (_fillMode) {
		case kFillNone:
			if (_strokeWidth != 0)
				drawCircleAlg(x, y, r, _fgColor, kFillNone);
			break;
		case kFillForeground:
			drawCircleAlg(x, y, r, _fgColor, kFillForeground);
			break;
		case kFillBackground:
			// A thin outline is ringed over the background disc. For a wide one, a smaller
			// background disc covers a foreground disc: radius 10 and stroke 3 leave a border
			// round radius 7. If the stroke reaches the radius, the second call returns at once
			// and the disc stays solid.
			if (_strokeWidth < 2) {
				drawCircleAlg(x, y, r, _bgColor, kFillBackground);
				drawCircleAlg(x, y, r, _fgColor, kFillNone);
			} else {
				drawCircleAlg(x, y, r, _fgColor, kFillForeground);
				drawCircleAlg(x, y, r - _strokeWidth, _bgColor, kFillBackground);
			}
			break;
		default:
			// Gradient discs are not drawn: only their shadow.
			break;
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawCircleAlg(int cx, int cy, int r, PixelType color, FillMode fillMode) {
	if (!canDraw() || r <= 0)
		return;
	const Quadrants q = circleQuadrants(cx, cy);

	if (fillMode != kFillNone) {
		// The stepper's first result already has x 1, so the centre row needs its own run. For
		// radius 3 it yields (1, 3) and (2, 2), which reach rows 1 to 3 on both sides.
		fillRun(cy, cx - r, cx + r, color);
		CircleMidpointStep m(r);
		while (m.next()) {
			fillRun(cy + m.y, cx - m.x, cx + m.x, color);
			fillRun(cy - m.y, cx - m.x, cx + m.x, color);
			fillRun(cy + m.x, cx - m.y, cx + m.y, color);
			fillRun(cy - m.x, cx - m.y, cx + m.y, color);
		}
		return;
	}

	// A stroke wider than the radius runs its last rings through the centre (radius 0 and below): they
	// plot only their axis points, which closes the middle.
	for (int i = 0; i < _strokeWidth; ++i) {
		const int ri = r - i;
		plot(cx + ri, cy, color);
		plot(cx - ri, cy, color);
		plot(cx, cy + ri, color);
		plot(cx, cy - ri, color);
		plotRing(q, ri, color);
	}
}

// Squares ---------------------------------------------------------------------------------------------

template <typename PixelType> void VectorRendererSpec<PixelType>::drawSquare(int x, int y, int w, int h) {
	if (!canDraw())
		return;
	if (x + w > surfW() || y + h > surfH() || w <= 0 || h <= 0 || x < 0 || y < 0)
		return;

	const int s = _shadowOffset;
	if (_fillMode != kFillNone && s != 0 && x + w + s < surfW() && y + h + s < surfH())
		drawSquareShadow(x, y, w, h, s);

	switch (_fillMode) {
		case kFillNone:
			if (_strokeWidth != 0)
				drawSquareAlg(x, y, w, h, _fgColor, kFillNone);
			break;
		case kFillForeground:
			drawSquareAlg(x, y, w, h, _fgColor, kFillForeground);
			break;
		case kFillBackground:
			drawSquareAlg(x, y, w, h, _bgColor, kFillBackground);
			drawSquareAlg(x, y, w, h, _fgColor, kFillNone);
			break;
		case kFillGradient:
			drawSquareAlg(x, y, w, h, 0, kFillGradient);
			if (_strokeWidth != 0)
				drawSquareAlg(x, y, w, h, _fgColor, kFillNone);
			break;
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawSquareAlg(int x, int y, int w, int h, PixelType color,
                                                  FillMode fillMode) {
	if (!canDraw() || w <= 0 || h <= 0)
		return;
	if (fillMode != kFillNone) {
		for (int i = 0; i < h; ++i) {
			const PixelType c = fillMode == kFillGradient ? calcGradient(i + 1, h) : color;
			fillRun(y + i, x, x + w, c);
		}
		return;
	}

	const int stroke = _strokeWidth;
	for (int k = 0; k < stroke; ++k) {
		fillRun(y + k, x, x + w, color);
		fillRun(y + h - 1 - k, x, x + w, color);
	}
	for (int i = 0; i < h; ++i) {
		fillRun(y + i, x, x + stroke, color);
		fillRun(y + i, x + w - stroke, x + w, color);
	}
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawSquareShadow(int x, int y, int w, int h, int blur) {
	if (!canDraw() || blur <= 0)
		return;
	// The right edge.
	for (int i = blur; i < h; ++i) {
		// With blur 4, j from 3 down to 1 gives alpha 64, 128 and 192. At j 0 the value 256 wraps
		// to 0 in the uint8, so the square's own last column stays unchanged; the bottom loop does
		// the same at k 0.
		for (int j = blur - 1; j >= 0; --j)
			blendAt(x + w - 1 + j, y + i, 0, (uint8)(((blur - j) * 256) / blur));
	}
	// The bottom edge.
	for (int k = 0; k <= blur; ++k)
		blendRun(y + h - 1 + k, x + blur, x + w, 0, (uint8)(((blur - k) * 256) / blur));
	// The corner between them.
	for (int k = 1; k <= blur; ++k) {
		// The two fades are multiplied: with blur 4, j 0 and k 1 give 4 * 3 * 256 / 16 = 192,
		// equal to the bottom row's value beside it.
		for (int j = blur - 2; j >= 0; --j)
			blendAt(x + w + j, y + h + k - 1, 0, (uint8)(((blur - j) * (blur - k) * 256) / (blur * blur)));
	}
}

// Rounded squares -------------------------------------------------------------------------------------

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawRoundedSquare(int x, int y, int r, int w, int h) {
	if (!canDraw())
		return;
	if (x + w > surfW() || y + h > surfH() || w <= 0 || h <= 0 || x < 0 || y < 0 || r <= 0)
		return;
	// Keeps opposite corners from overlapping: with w 20, h 10 and r 8 the radius becomes 5. It
	// can fall to 0, which the workers accept.
	if (w < 2 * r || h < 2 * r)
		r = MIN(w / 2, h / 2);

	const int s = _shadowOffset;
	if (_fillMode != kFillNone && s != 0 && x + w + s + 1 < surfW() && y + h + s + 1 < surfH())
		drawRoundedSquareShadow(x, y, r, w, h, s);

	switch (_fillMode) {
		case kFillNone:
			if (_strokeWidth != 0)
				drawRoundedSquareAlg(x, y, r, w, h, _fgColor, kFillNone);
			break;
		case kFillForeground:
			drawRoundedSquareAlg(x, y, r, w, h, _fgColor, kFillForeground);
			break;
		case kFillBackground:
			// Naming the class switches off virtual dispatch, so this class's opaque worker fills
			// the interior even in a subclass, while the outline still reaches an override.
			VectorRendererSpec<PixelType>::drawRoundedSquareAlg(x, y, r, w, h, _bgColor, kFillBackground);
			drawRoundedSquareAlg(x, y, r, w, h, _fgColor, kFillNone);
			break;
		case kFillGradient:
			if (_strokeWidth < 2) {
				// The anti-aliased override fills with the plain colour, which is 0 here, so the
				// gradient has to go to this class's worker.
				VectorRendererSpec<PixelType>::drawRoundedSquareAlg(x, y, r, w, h, 0, kFillGradient);
				if (_strokeWidth == 1)
					drawRoundedSquareAlg(x, y, r, w, h, _fgColor, kFillNone);
			} else {
				// The gradient is laid inset over a full foreground shape, so a stroke of 4 shows
				// 2 pixels on each side. If half exceeds the radius, the inner call gets a
				// negative r and draws nothing.
				const int half = _strokeWidth / 2;
				drawRoundedSquareAlg(x, y, r, w, h, _fgColor, kFillForeground);
				VectorRendererSpec<PixelType>::drawRoundedSquareAlg(
				    x + half, y + half, r - half, w - _strokeWidth, h - _strokeWidth, 0, kFillGradient);
			}
			break;
	}

	if (_bevel != 0)
		drawRoundedSquareFakeBevel(x, y, r, w, h, _bevel);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawRoundedSquareAlg(int x1, int y1, int r, int w, int h, PixelType color,
                                                         FillMode fillMode) {
	if (!canDraw() || w <= 0 || h <= 0 || r < 0)
		return;
	const Quadrants q = squareQuadrants(x1, y1, r, w, h);

	if (fillMode != kFillNone) {
		const bool gradient = fillMode == kFillGradient;
		PixelType c1 = color, c2 = color, c3 = color, c4 = color;
		CircleMidpointStep m(r);
		while (m.next()) {
			// A gradient position is the row's distance from y1, for the arcs as for the straight
			// part. With r 8, h 40 and m.x 3, the top row is at 5 and the bottom one at 35.
			if (gradient) {
				c1 = calcGradient(r - m.x, h);
				c2 = calcGradient(r - m.y, h);
				c3 = calcGradient(h - r + m.x, h);
				c4 = calcGradient(h - r + m.y, h);
			}
			fillTopArcs(q, m, c1, c2);
			fillBottomArcs(q, m, c3, c4);
			// The runs stop before their right end column, so these plots supply it in the row's
			// own colour.
			plotTopArcEnds(q, m, c1, c2);
			plotBottomArcEnds(q, m, c3, c4);
		}
		fillStraightPart(x1, y1, r, w, h, h - 2 * r + 2, color, gradient);
		return;
	}

	const int stroke = _strokeWidth;
	for (int i = 0; i < stroke; ++i) {
		const int ri = r - i;
		fillRun(y1 + i, x1 + ri, x1 + w - ri + 1, color);
		fillRun(y1 + h - i, x1 + ri, x1 + w - ri + 1, color);
		if (ri > 0)
			plotRing(q, ri, color);
	}
	strokeStraightPart(x1, y1, r, w, h - 2 * r + 2, stroke, color);
}

// Blends one flat shade, 102 / 256 or about 40 percent, over the shape's outline shifted by blur.
// The upper and side rows cover only the right-hand part, so the caller has to paint a filled
// shape on top.
template <typename PixelType>
void VectorRendererSpec<PixelType>::drawRoundedSquareShadow(int x1, int y1, int r, int w, int h, int blur) {
	if (!canDraw() || blur <= 0 || r < 0)
		return;
	const uint8 alpha = 102;
	const int sx = x1 + blur;
	const int sy = y1 + blur;
	const Quadrants q = squareQuadrants(sx, sy, r, w, h);

	// Every row offset is blended once, although two octants reach it.
	Common::Array<bool> done;
	// For r 3 the steps are (1, 3) and (2, 2): the first marks rows 1 and 3, the second marks row
	// 2 through m.x and then skips it for m.y, which would otherwise darken it twice.
	done.resize(r + 2);
	for (uint i = 0; i < done.size(); ++i)
		done[i] = false;

	CircleMidpointStep m(r);
	while (m.next()) {
		if (m.x >= 0 && m.x < (int)done.size() && !done[m.x]) {
			blendRun(q.try_ - m.x, q.trx - r, q.trx + m.y, 0, alpha);
			blendRun(q.bly + m.x, q.blx - m.y, q.brx + m.y, 0, alpha);
			done[m.x] = true;
		}
		if (m.y >= 0 && m.y < (int)done.size() && !done[m.y]) {
			blendRun(q.try_ - m.y, q.trx - r, q.trx + m.x, 0, alpha);
			blendRun(q.bly + m.y, q.blx - m.x, q.brx + m.x, 0, alpha);
			done[m.y] = true;
		}
	}

	// These rows run from one corner centre to the other, and the arcs begin one row outside them,
	// so none is blended twice.
	const int rows = h - 2 * r + 1;
	for (int k = 0; k < rows; ++k)
		blendRun(sy + r + k, x1 + w - r, x1 + w + blur, 0, alpha);
}

template <typename PixelType>
void VectorRendererSpec<PixelType>::drawRoundedSquareFakeBevel(int x1, int y1, int r, int w, int h,
                                                               int amount) {
	if (!canDraw() || amount <= 0 || r < 0)
		return;
	const PixelType color = _bevelColor;
	const Quadrants q = squareQuadrants(x1, y1, r, w, h);

	for (int i = 1; i <= amount; ++i) {
		fillRun(y1 + i - 1, x1 + r, x1 + w - r + 1, color);
		const int ri = r - (i - 1);
		// The start column shrinks with each line while the full radius still drives the steps, so
		// the inner arcs follow the outer one's curve.
		CircleWuStep wu(ri, r);
		while (wu.x > wu.y) {
			wu.next();
			// The two values add up to 255 and share the edge between neighbouring pixels. Six of
			// the eight octants follow; the lower right corner gets none, which keeps the
			// highlight to the top and left.
			const uint8 a2 = wu.innerAlpha();
			const uint8 a1 = wu.outerAlpha();
			// The inner pixels.
			blendAt(q.trx + wu.y, q.try_ - (wu.px - 1), color, a2);
			blendAt(q.trx + (wu.x - 1), q.try_ - wu.py, color, a2);
			blendAt(q.tlx - (wu.x - 1), q.tly - wu.py, color, a2);
			blendAt(q.tlx - wu.y, q.tly - (wu.px - 1), color, a2);
			blendAt(q.blx - wu.y, q.bly + (wu.px - 1), color, a2);
			blendAt(q.blx - (wu.x - 1), q.bly + wu.py, color, a2);
			// The outer pixels.
			blendAt(q.trx + wu.y, q.try_ - wu.px, color, a1);
			blendAt(q.trx + wu.x, q.try_ - wu.py, color, a1);
			blendAt(q.tlx - wu.x, q.tly - wu.py, color, a1);
			blendAt(q.tlx - wu.y, q.tly - wu.px, color, a1);
			blendAt(q.blx - wu.y, q.bly + wu.px, color, a1);
			blendAt(q.blx - wu.x, q.bly + wu.py, color, a1);
		}
	}

	const int rows = h - 2 * r + 1;
	for (int k = 0; k < rows; ++k)
		fillRun(y1 + r + k, x1, x1 + amount, color);
}

// The member bodies are here and not in the header, so another pixel type needs its own
// instantiation.
template class VectorRendererSpec<uint16>;

} // End of namespace Graphics
