// The renderer's base: settings, running a draw step, placing it in its area, the drawing callbacks,
// the renderer factory and the fixed-point square root.
#include "graphics/vector-renderer.h"

#include <string.h>

#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "graphics/vector-primitives.h"
#include "graphics/vector-renderer-aa.h"

namespace Graphics {

DrawStep::DrawStep()
    : autoWidth(true), autoHeight(true), x(0), y(0), w(0), h(0), xAlign(kStepAlignManual),
      yAlign(kStepAlignManual), shadow(0), stroke(0), gradientFactor(1), radius(255), bevel(0), fillMode(0),
      extraData(0), scale(65536), callback(nullptr), blitSrc(nullptr) {
	// With set false, drawStep skips these zeros, so a default step keeps the renderer's current
	// colours instead of turning them black.
	const StepColor unset = {0, 0, 0, false};
	fgColor = bgColor = gradientStart = gradientEnd = bevelColor = unset;
}

uint32 fp_sqroot(uint32 x) {
	uint32 root = 0;
	uint32 remainder = 0;
	// The low 16 bits of x move to the top of the word, from which each round takes two bits.
	// Eight rounds use them up and the other sixteen bring in zeros, so the root taken is that of
	// x shifted left by 32: 2 gives 92681, about 1.4142 in 16.16.
	uint32 work = x << 16;
	for (int i = 0; i < 24; ++i) {
		remainder = (remainder << 2) | (work >> 30);
		work <<= 2;
		root <<= 1;
		// Setting the low bit turns the doubled root e into e + 1, whose square is larger by 2e +
		// 1; the bit stays only if the remainder covers that.
		const uint32 trial = (root << 1) + 1;
		if (remainder >= trial) {
			remainder -= trial;
			root += 1;
		}
	}
	return root;
}

VectorRenderer::VectorRenderer()
    : _surface(nullptr), _fillMode(kFillNone), _shadowOffset(0), _bevel(0), _shadowsDisabled(false),
      _strokeWidth(1), _extraData(0), _gradientFactor(1) {
	_gradientDelta[0] = _gradientDelta[1] = _gradientDelta[2] = 0;
}

void VectorRenderer::drawCross(int x, int y, int w, int h) {
	drawLine(x, y, x + w, y + h);
	drawLine(x + w, y, x, y + h);
}

void VectorRenderer::clearSurface() {
	if (!_surface || !_surface->pixels)
		return;
	memset(_surface->pixels, 0, (size_t)_surface->pitch * _surface->height);
}

void VectorRenderer::drawStep(const Common::Rect &area, const DrawStep &step, uint32 extra) {
	// A colour the step leaves unset keeps its value from an earlier step or setter call, so the
	// order in which steps run can matter.
	if (step.bgColor.set)
		setBgColor(step.bgColor.r, step.bgColor.g, step.bgColor.b);
	if (step.fgColor.set)
		setFgColor(step.fgColor.r, step.fgColor.g, step.fgColor.b);
	if (step.bevelColor.set)
		setBevelColor(step.bevelColor.r, step.bevelColor.g, step.bevelColor.b);
	// The setter takes both ends together, so a step with only one of them leaves the old gradient
	// in place.
	if (step.gradientStart.set && step.gradientEnd.set)
		setGradientColors(step.gradientStart.r, step.gradientStart.g, step.gradientStart.b,
		                  step.gradientEnd.r, step.gradientEnd.g, step.gradientEnd.b);

	// The settings must be in place before the callback, which draws from the renderer's members,
	// as drawCallback_BEVELSQ does with _bevel. A gradientFactor of 0 is ignored by its setter, so
	// the earlier factor stays.
	setShadowOffset(_shadowsDisabled ? 0 : step.shadow);
	setBevel(step.bevel);
	setGradientFactor(step.gradientFactor);
	setStrokeWidth(step.stroke);
	setFillMode((FillMode)step.fillMode);
	_extraData = extra;

	if (step.callback)
		(this->*(step.callback))(area, step);
}

namespace {

// One direction of the area a step is placed in: its start, its extent along and across, the
// alignments to its near and its far edge, and the fault of an alignment of the other direction.
struct AreaAxis {
	int start, extent, across;
	DrawStep::StepAlignment nearAlign, farAlign;
	const char *wrongAlign;
};

// Where a step lands along one direction of the area. A size of -1 takes the extent across; a
// negative manual offset counts from the far edge.
void placeAlong(const AreaAxis &axis, bool autoSize, int16 size, int16 offset, DrawStep::StepAlignment align,
                uint16 &pos, uint16 &len) {
	// Automatic size ignores offset and alignment, so even an alignment of the other direction
	// passes here.
	if (autoSize) {
		pos = (uint16)axis.start;
		len = (uint16)axis.extent;
		return;
	}
	len = (uint16)(size == -1 ? axis.across : size);
	// For start 10, extent 100 and len 30, offset 5 gives 15, offset -20 gives 90, the far edge
	// gives 80 and the centre 10 + 50 - 15 = 45. A negative offset places the near side of the
	// step, so len is not subtracted.
	if (align == DrawStep::kStepAlignManual)
		pos = (uint16)(offset >= 0 ? axis.start + offset : axis.start + axis.extent + offset);
	else if (align == axis.nearAlign)
		pos = (uint16)axis.start;
	else if (align == axis.farAlign)
		pos = (uint16)(axis.start + axis.extent - len);
	else if (align == DrawStep::kStepAlignCentre)
		pos = (uint16)(axis.start + (axis.extent / 2) - (len / 2));
	else
		error("%s", axis.wrongAlign);
}

} // End of anonymous namespace

void VectorRenderer::stepGetPositions(const DrawStep &step, const Common::Rect &area, uint16 &x, uint16 &y,
                                      uint16 &w, uint16 &h) {
	const AreaAxis horizontal = {area.left,
	                             area.width(),
	                             area.height(),
	                             DrawStep::kStepAlignLeft,
	                             DrawStep::kStepAlignRight,
	                             "Vertical alignment in horizontal data."};
	const AreaAxis vertical = {area.top,
	                           area.height(),
	                           area.width(),
	                           DrawStep::kStepAlignTop,
	                           DrawStep::kStepAlignBottom,
	                           "Horizontal alignment in vertical data."};
	placeAlong(horizontal, step.autoWidth, step.w, step.x, step.xAlign, x, w);
	placeAlong(vertical, step.autoHeight, step.h, step.y, step.yAlign, y, h);

	// Scaling comes after placement, so it also moves the area's own origin: at scale 32768 an x
	// of 90 becomes 45, and a w of 31 becomes 15 because the fraction is dropped.
	if (step.scale != 0 && step.scale != 65536) {
		x = (uint16)(((uint32)x * step.scale) >> 16);
		y = (uint16)(((uint32)y * step.scale) >> 16);
		w = (uint16)(((uint32)w * step.scale) >> 16);
		h = (uint16)(((uint32)h * step.scale) >> 16);
	}
}

int VectorRenderer::stepGetRadius(const DrawStep &step, const Common::Rect &area) {
	int radius = step.radius;
	// 255 must be resolved before scaling: an 80 x 30 area gives 15, which scale 32768 then makes
	// 7. The area's sides count here, not the step's own w and h.
	if (radius == 255)
		radius = MIN<int>(area.width(), area.height()) / 2;
	if (step.scale != 0 && step.scale != 65536)
		radius = (int)(((uint32)radius * step.scale) >> 16);
	return radius;
}

void VectorRenderer::drawCallback_CIRCLE(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	const int radius = stepGetRadius(step, area);
	// x and y are the corner of the circle's box, hence the shift by the radius to its centre; w
	// and h play no part.
	drawCircle(x + radius, y + radius, radius);
}

void VectorRenderer::drawCallback_SQUARE(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	drawSquare(x, y, w, h);
}

void VectorRenderer::drawCallback_LINE(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	drawLine(x, y, x + w, y + w);
}

void VectorRenderer::drawCallback_ROUNDSQ(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	drawRoundedSquare(x, y, stepGetRadius(step, area), w, h);
}

void VectorRenderer::drawCallback_BEVELSQ(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	drawBeveledSquare(x, y, w, h, _bevel);
}

void VectorRenderer::drawCallback_TRIANGLE(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	// The orientation comes from the step itself, while the extra argument of drawStep is kept in
	// _extraData. The default of 0 is kTriangleAuto.
	drawTriangle(x, y, w, h, (TriangleOrientation)step.extraData);
}

void VectorRenderer::drawCallback_FILLSURFACE(const Common::Rect &, const DrawStep &) {
	fillSurface();
}

void VectorRenderer::drawCallback_TAB(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	drawTab(x, y, stepGetRadius(step, area), w, h);
}

void VectorRenderer::drawCallback_BITMAP(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	// The casts to int16 undo the unsigned wrap of stepGetPositions: a left of -10 arrives as
	// 65526 and becomes -10 again.
	if (step.blitSrc)
		blitAlphaBitmap(step.blitSrc, Common::Rect((int16)x, (int16)y, (int16)(x + w), (int16)(y + h)));
}

void VectorRenderer::drawCallback_CROSS(const Common::Rect &area, const DrawStep &step) {
	uint16 x, y, w, h;
	stepGetPositions(step, area, x, y, w, h);
	drawCross(x, y, w, h);
}

void VectorRenderer::drawCallback_VOID(const Common::Rect &, const DrawStep &) {}

VectorRenderer *createRenderer(int mode) {
	// Without a system there is no overlay to take the pixel format from.
	if (!g_system)
		return nullptr;
	const PixelFormat format = g_system->getOverlayFormat();
	switch (mode) {
		case 1:
			return new VectorRendererSpec<uint16>(format);
		case 2:
			return new VectorRendererAA<uint16>(format);
		default:
			return nullptr;
	}
}

} // End of namespace Graphics
