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
	const StepColor unset = {0, 0, 0, false};
	fgColor = bgColor = gradientStart = gradientEnd = bevelColor = unset;
}

uint32 fp_sqroot(uint32 x) {
	uint32 root = 0;
	uint32 remainder = 0;
	uint32 work = x << 16;
	for (int i = 0; i < 24; ++i) {
		remainder = (remainder << 2) | (work >> 30);
		work <<= 2;
		root <<= 1;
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
	if (step.bgColor.set)
		setBgColor(step.bgColor.r, step.bgColor.g, step.bgColor.b);
	if (step.fgColor.set)
		setFgColor(step.fgColor.r, step.fgColor.g, step.fgColor.b);
	if (step.bevelColor.set)
		setBevelColor(step.bevelColor.r, step.bevelColor.g, step.bevelColor.b);
	if (step.gradientStart.set && step.gradientEnd.set)
		setGradientColors(step.gradientStart.r, step.gradientStart.g, step.gradientStart.b,
		                  step.gradientEnd.r, step.gradientEnd.g, step.gradientEnd.b);

	setShadowOffset(_shadowsDisabled ? 0 : step.shadow);
	setBevel(step.bevel);
	setGradientFactor(step.gradientFactor);
	setStrokeWidth(step.stroke);
	setFillMode((FillMode)step.fillMode);
	_extraData = extra;

	if (step.callback)
		(this->*(step.callback))(area, step);
}

void VectorRenderer::stepGetPositions(const DrawStep &step, const Common::Rect &area, uint16 &x, uint16 &y,
                                      uint16 &w, uint16 &h) {
	const int areaW = area.width();
	const int areaH = area.height();

	if (step.autoWidth) {
		x = (uint16)area.left;
		w = (uint16)areaW;
	} else {
		w = (uint16)(step.w == -1 ? areaH : step.w);
		switch (step.xAlign) {
			case DrawStep::kStepAlignManual:
				x = (uint16)(step.x >= 0 ? area.left + step.x : area.left + areaW + step.x);
				break;
			case DrawStep::kStepAlignLeft:
				x = (uint16)area.left;
				break;
			case DrawStep::kStepAlignRight:
				x = (uint16)(area.left + areaW - w);
				break;
			case DrawStep::kStepAlignCentre:
				x = (uint16)(area.left + (areaW / 2) - (w / 2));
				break;
			default:
				error("Vertical alignment in horizontal data.");
		}
	}

	if (step.autoHeight) {
		y = (uint16)area.top;
		h = (uint16)areaH;
	} else {
		h = (uint16)(step.h == -1 ? areaW : step.h);
		switch (step.yAlign) {
			case DrawStep::kStepAlignManual:
				y = (uint16)(step.y >= 0 ? area.top + step.y : area.top + areaH + step.y);
				break;
			case DrawStep::kStepAlignTop:
				y = (uint16)area.top;
				break;
			case DrawStep::kStepAlignBottom:
				y = (uint16)(area.top + areaH - h);
				break;
			case DrawStep::kStepAlignCentre:
				y = (uint16)(area.top + (areaH / 2) - (h / 2));
				break;
			default:
				error("Horizontal alignment in vertical data.");
		}
	}

	if (step.scale != 0 && step.scale != 65536) {
		x = (uint16)(((uint32)x * step.scale) >> 16);
		y = (uint16)(((uint32)y * step.scale) >> 16);
		w = (uint16)(((uint32)w * step.scale) >> 16);
		h = (uint16)(((uint32)h * step.scale) >> 16);
	}
}

int VectorRenderer::stepGetRadius(const DrawStep &step, const Common::Rect &area) {
	int radius = step.radius;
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
