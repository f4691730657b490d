// The renderer's base: the fixed-point square root, placing a draw step in its area, running a step
// (colours, settings, shadows), the drawing callbacks, and the renderer factory.
#include "graphics/vector-renderer.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "graphics/vector-primitives.h"
#include "graphics/vector-renderer-aa.h"
#include "test/graphics/vector_test_canvas.h"
#include "test/support/child_process.h"
#include "test/support/test_system.h"

using Graphics::DrawStep;
using Graphics::VectorRenderer;

namespace {

// A renderer that records the primitive calls it gets, and shows its settings.
class RecordingRenderer : public VectorRenderer {
public:
	std::vector<std::string> calls;

	void drawLine(int x1, int y1, int x2, int y2) override { log("line %d %d %d %d", x1, y1, x2, y2); }
	void drawCircle(int x, int y, int r) override { log("circle %d %d %d", x, y, r); }
	void drawSquare(int x, int y, int w, int h) override { log("square %d %d %d %d", x, y, w, h); }
	void drawRoundedSquare(int x, int y, int r, int w, int h) override {
		log("roundsq %d %d %d %d %d", x, y, r, w, h);
	}
	void drawTriangle(int x, int y, int w, int h, TriangleOrientation o) override {
		log("triangle %d %d %d %d %d", x, y, w, h, (int)o);
	}
	void drawBeveledSquare(int x, int y, int w, int h, int bevel) override {
		log("bevelsq %d %d %d %d %d", x, y, w, h, bevel);
	}
	void drawTab(int x, int y, int r, int w, int h) override { log("tab %d %d %d %d %d", x, y, r, w, h); }
	void setFgColor(uint8 r, uint8 g, uint8 b) override { log("fg %d %d %d", r, g, b); }
	void setBgColor(uint8 r, uint8 g, uint8 b) override { log("bg %d %d %d", r, g, b); }
	void setBevelColor(uint8 r, uint8 g, uint8 b) override { log("bevel %d %d %d", r, g, b); }
	void setGradientColors(uint8 r1, uint8 g1, uint8 b1, uint8 r2, uint8 g2, uint8 b2) override {
		log("gradient %d %d %d %d %d %d", r1, g1, b1, r2, g2, b2);
	}
	void fillSurface() override { log("fill"); }
	void copyFrame(OSystem *, const Common::Rect &) override {}
	void copyWholeFrame(OSystem *) override {}
	void blitSurface(const Graphics::Surface *, const Common::Rect &) override {}
	void blitSubSurface(const Graphics::Surface *, const Common::Rect &) override {}
	void blitAlphaBitmap(const Graphics::Surface *, const Common::Rect &r) override {
		log("bitmap %d %d %d %d", r.left, r.top, r.right, r.bottom);
	}
	void drawString(const Graphics::Font *, const Common::String &, const Common::Rect &, Graphics::TextAlign,
	                GUI::ThemeRenderEnums::TextAlignVertical, int, bool) override {}
	void applyScreenShading(GUI::ThemeRenderEnums::ShadingStyle) override {}

	int shadowOffset() const { return _shadowOffset; }
	int bevel() const { return _bevel; }
	int strokeWidth() const { return _strokeWidth; }
	int gradientFactor() const { return _gradientFactor; }
	FillMode fillMode() const { return _fillMode; }
	uint32 extraData() const { return _extraData; }

private:
	void log(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
		char buf[128];
		va_list va;
		va_start(va, fmt);
		vsnprintf(buf, sizeof(buf), fmt, va);
		va_end(va);
		calls.push_back(buf);
	}
};

DrawStep::StepColor color(uint8 r, uint8 g, uint8 b) {
	DrawStep::StepColor c = {r, g, b, true};
	return c;
}

TEST(FixedPointSqrt, GivesTheRootInSixteenSixteenOfTheLow16Bits) {
	struct Case {
		uint32 x;
		uint32 root;
	} const cases[] = {
	    {0, 0},           {1, 65536},        {2, 92681}, {3, 113511},    {4, 131072},           {100, 655360},
	    {12345, 7281577}, {65535, 16777087}, {65536, 0}, {65537, 65536}, {0xFFFF0004u, 131072},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.root, Graphics::fp_sqroot(c.x)) << c.x;
}

TEST(StepPlacement, PlacesTheStepInItsArea) {
	struct Case {
		const char *name;
		bool autoW, autoH;
		int16 x, y, w, h;
		DrawStep::StepAlignment xAlign, yAlign;
		uint32 scale;
		Common::Rect area;
		int ex, ey, ew, eh;
	} const cases[] = {
	    {"auto", true, true, 0, 0, 0, 0, DrawStep::kStepAlignManual, DrawStep::kStepAlignManual, 65536,
	     Common::Rect(10, 20, 110, 50), 10, 20, 100, 30},
	    {"w -1 takes the height", false, true, 0, 0, -1, 0, DrawStep::kStepAlignLeft,
	     DrawStep::kStepAlignManual, 65536, Common::Rect(10, 20, 110, 50), 10, 20, 30, 30},
	    {"h -1 takes the width", true, false, 0, 0, 0, -1, DrawStep::kStepAlignManual,
	     DrawStep::kStepAlignTop, 65536, Common::Rect(0, 0, 12, 40), 0, 0, 12, 12},
	    {"manual negative x", false, true, -20, 0, 5, 0, DrawStep::kStepAlignManual,
	     DrawStep::kStepAlignManual, 65536, Common::Rect(10, 20, 110, 50), 90, 20, 5, 30},
	    {"manual zero x", false, true, 0, 0, 5, 0, DrawStep::kStepAlignManual, DrawStep::kStepAlignManual,
	     65536, Common::Rect(10, 20, 110, 50), 10, 20, 5, 30},
	    {"manual y both ways", true, false, 0, -4, 0, 3, DrawStep::kStepAlignManual,
	     DrawStep::kStepAlignManual, 65536, Common::Rect(10, 20, 110, 50), 10, 46, 100, 3},
	    {"centre odd", false, false, 0, 0, 4, 4, DrawStep::kStepAlignCentre, DrawStep::kStepAlignCentre,
	     65536, Common::Rect(0, 0, 11, 9), 3, 2, 4, 4},
	    {"right and bottom", false, false, 0, 0, 4, 3, DrawStep::kStepAlignRight, DrawStep::kStepAlignBottom,
	     65536, Common::Rect(10, 20, 110, 50), 106, 47, 4, 3},
	    {"scale 0 is unscaled", true, true, 0, 0, 0, 0, DrawStep::kStepAlignManual,
	     DrawStep::kStepAlignManual, 0, Common::Rect(10, 20, 110, 50), 10, 20, 100, 30},
	    {"half scale", true, true, 0, 0, 0, 0, DrawStep::kStepAlignManual, DrawStep::kStepAlignManual, 32768,
	     Common::Rect(10, 20, 110, 51), 5, 10, 50, 15},
	};
	RecordingRenderer r;
	for (const Case &c : cases) {
		DrawStep step;
		step.autoWidth = c.autoW;
		step.autoHeight = c.autoH;
		step.x = c.x;
		step.y = c.y;
		step.w = c.w;
		step.h = c.h;
		step.xAlign = c.xAlign;
		step.yAlign = c.yAlign;
		step.scale = c.scale;
		uint16 x, y, w, h;
		r.stepGetPositions(step, c.area, x, y, w, h);
		EXPECT_EQ(c.ex, x) << c.name;
		EXPECT_EQ(c.ey, y) << c.name;
		EXPECT_EQ(c.ew, w) << c.name;
		EXPECT_EQ(c.eh, h) << c.name;
	}
}

TEST(StepPlacement, MisplacedAlignmentsAreFatal) {
	struct Case {
		DrawStep::StepAlignment xAlign, yAlign;
		const char *message;
	} const cases[] = {
	    {DrawStep::kStepAlignTop, DrawStep::kStepAlignTop, "Vertical alignment in horizontal data."},
	    {DrawStep::kStepAlignBottom, DrawStep::kStepAlignTop, "Vertical alignment in horizontal data."},
	    {DrawStep::kStepAlignLeft, DrawStep::kStepAlignRight, "Horizontal alignment in vertical data."},
	    {DrawStep::kStepAlignLeft, DrawStep::kStepAlignLeft, "Horizontal alignment in vertical data."},
	};
	for (const Case &c : cases) {
		TestSupport::ChildResult res = TestSupport::runInChild([&] {
			RecordingRenderer r;
			DrawStep step;
			step.autoWidth = step.autoHeight = false;
			step.xAlign = c.xAlign;
			step.yAlign = c.yAlign;
			uint16 x, y, w, h;
			r.stepGetPositions(step, Common::Rect(0, 0, 10, 10), x, y, w, h);
		});
		EXPECT_TRUE(res.exited);
		EXPECT_EQ(1, res.exitStatus);
		EXPECT_NE(std::string::npos, res.err.find(c.message)) << res.err;
	}
}

TEST(StepPlacement, RadiusIsHalfTheSmallerSideWhenAutomatic) {
	RecordingRenderer r;
	DrawStep step;
	EXPECT_EQ(10, r.stepGetRadius(step, Common::Rect(0, 0, 30, 20)));
	step.radius = 7;
	EXPECT_EQ(7, r.stepGetRadius(step, Common::Rect(0, 0, 30, 20)));
	step.scale = 2 * 65536;
	EXPECT_EQ(14, r.stepGetRadius(step, Common::Rect(0, 0, 30, 20)));
}

TEST(DrawStepRun, CallbacksGetTheirGeometry) {
	struct Case {
		const char *name;
		Graphics::DrawingFunctionCallback callback;
		Common::Rect area;
		uint8 radius;
		uint32 extraData;
		std::vector<std::string> calls;
	} const cases[] = {
	    {"circle",
	     &VectorRenderer::drawCallback_CIRCLE,
	     Common::Rect(5, 5, 35, 25),
	     255,
	     0,
	     {"circle 15 15 10"}},
	    {"square",
	     &VectorRenderer::drawCallback_SQUARE,
	     Common::Rect(5, 6, 15, 12),
	     255,
	     0,
	     {"square 5 6 10 6"}},
	    {"line grows both ends by the width",
	     &VectorRenderer::drawCallback_LINE,
	     Common::Rect(2, 3, 42, 13),
	     255,
	     0,
	     {"line 2 3 42 43"}},
	    {"roundsq",
	     &VectorRenderer::drawCallback_ROUNDSQ,
	     Common::Rect(1, 2, 21, 12),
	     4,
	     0,
	     {"roundsq 1 2 4 20 10"}},
	    {"bevelsq takes the step's bevel",
	     &VectorRenderer::drawCallback_BEVELSQ,
	     Common::Rect(1, 2, 21, 12),
	     255,
	     0,
	     {"bevelsq 1 2 20 10 3"}},
	    {"triangle takes the orientation",
	     &VectorRenderer::drawCallback_TRIANGLE,
	     Common::Rect(0, 0, 8, 8),
	     255,
	     2,
	     {"triangle 0 0 8 8 2"}},
	    {"tab", &VectorRenderer::drawCallback_TAB, Common::Rect(0, 0, 30, 8), 255, 0, {"tab 0 0 4 30 8"}},
	    {"fill ignores the area",
	     &VectorRenderer::drawCallback_FILLSURFACE,
	     Common::Rect(1, 1, 2, 2),
	     255,
	     0,
	     {"fill"}},
	    {"cross",
	     &VectorRenderer::drawCallback_CROSS,
	     Common::Rect(3, 4, 13, 10),
	     255,
	     0,
	     {"line 3 4 13 10", "line 13 4 3 10"}},
	    {"void", &VectorRenderer::drawCallback_VOID, Common::Rect(3, 4, 13, 10), 255, 0, {}},
	};
	for (const Case &c : cases) {
		RecordingRenderer r;
		DrawStep step;
		step.callback = c.callback;
		step.radius = c.radius;
		step.extraData = c.extraData;
		step.bevel = 3;
		r.drawStep(c.area, step, 0);
		EXPECT_EQ(c.calls, r.calls) << c.name;
	}
}

TEST(DrawStepRun, BitmapStepBlitsIntoItsBoxAndSkipsAMissingBitmap) {
	RecordingRenderer r;
	DrawStep step;
	step.callback = &VectorRenderer::drawCallback_BITMAP;
	r.drawStep(Common::Rect(4, 5, 44, 35), step, 0);
	EXPECT_TRUE(r.calls.empty());

	Graphics::Surface bitmap;
	step.blitSrc = &bitmap;
	r.drawStep(Common::Rect(4, 5, 44, 35), step, 0);
	EXPECT_EQ(std::vector<std::string>({"bitmap 4 5 44 35"}), r.calls);
}

TEST(DrawStepRun, AppliesOnlyTheColoursTheStepGives) {
	RecordingRenderer r;
	DrawStep step;
	step.callback = &VectorRenderer::drawCallback_VOID;
	step.fgColor = color(1, 2, 3);
	step.gradientStart = color(4, 5, 6); // without an end: no gradient
	r.drawStep(Common::Rect(0, 0, 1, 1), step, 0);
	EXPECT_EQ(std::vector<std::string>({"fg 1 2 3"}), r.calls);

	r.calls.clear();
	DrawStep all;
	all.callback = &VectorRenderer::drawCallback_VOID;
	all.fgColor = color(1, 2, 3);
	all.bgColor = color(7, 8, 9);
	all.bevelColor = color(10, 11, 12);
	all.gradientStart = color(4, 5, 6);
	all.gradientEnd = color(13, 14, 15);
	r.drawStep(Common::Rect(0, 0, 1, 1), all, 0);
	EXPECT_EQ(std::vector<std::string>({"bg 7 8 9", "fg 1 2 3", "bevel 10 11 12", "gradient 4 5 6 13 14 15"}),
	          r.calls);
}

TEST(DrawStepRun, SettingsFollowTheStepAndShadowsCanBeSwitchedOff) {
	RecordingRenderer r;
	EXPECT_EQ(1, r.strokeWidth());
	EXPECT_EQ(1, r.gradientFactor());

	DrawStep step;
	step.callback = &VectorRenderer::drawCallback_VOID;
	step.shadow = 3;
	step.bevel = 2;
	step.stroke = 4;
	step.gradientFactor = 5;
	step.fillMode = VectorRenderer::kFillGradient;
	r.drawStep(Common::Rect(0, 0, 1, 1), step, 0x00020003);
	EXPECT_EQ(3, r.shadowOffset());
	EXPECT_EQ(2, r.bevel());
	EXPECT_EQ(4, r.strokeWidth());
	EXPECT_EQ(5, r.gradientFactor());
	EXPECT_EQ(VectorRenderer::kFillGradient, r.fillMode());
	EXPECT_EQ(0x00020003u, r.extraData());

	r.disableShadows();
	r.drawStep(Common::Rect(0, 0, 1, 1), step, 0);
	EXPECT_EQ(0, r.shadowOffset());
	r.enableShadows();
	r.drawStep(Common::Rect(0, 0, 1, 1), step, 0);
	EXPECT_EQ(3, r.shadowOffset());

	// A gradient factor of 0 keeps the previous one; negative shadows and bevels are ignored.
	step.gradientFactor = 0;
	r.drawStep(Common::Rect(0, 0, 1, 1), step, 0);
	EXPECT_EQ(5, r.gradientFactor());
	r.setShadowOffset(-1);
	r.setBevel(-2);
	r.setGradientFactor(-3);
	EXPECT_EQ(3, r.shadowOffset());
	EXPECT_EQ(2, r.bevel());
	EXPECT_EQ(5, r.gradientFactor());
}

TEST(DrawStepRun, ColoursOfEarlierStepsStayInForce) {
	VectorTest::Canvas canvas(6, 4);
	Graphics::VectorRendererSpec<uint16> r(VectorTest::format565());
	r.setSurface(&canvas.surface);

	DrawStep first;
	first.callback = &VectorRenderer::drawCallback_SQUARE;
	first.fgColor = color(255, 255, 255);
	first.bgColor = color(0, 0, 255);
	first.fillMode = VectorRenderer::kFillBackground;
	first.stroke = 1;
	r.drawStep(Common::Rect(0, 0, 6, 4), first, 0);

	// Only a foreground colour: the background stays blue, the outline turns red.
	DrawStep second = first;
	second.fgColor = color(255, 0, 0);
	second.bgColor.set = false;
	r.drawStep(Common::Rect(0, 0, 6, 4), second, 0);
	EXPECT_EQ(std::vector<std::string>({"rrrrrr", "rbbbbr", "rbbbbr", "rrrrrr"}), canvas.picture());
}

TEST(RendererBase, ClearSurfaceZeroesTheWholeBuffer) {
	Graphics::Surface surface;
	surface.create(5, 3, 2);
	memset(surface.pixels, 0xAB, surface.pitch * surface.height);
	Graphics::VectorRendererSpec<uint16> r(VectorTest::format565());
	r.setSurface(&surface);
	r.clearSurface();
	for (int i = 0; i < surface.pitch * surface.height; ++i)
		ASSERT_EQ(0, ((const byte *)surface.pixels)[i]) << i;
	surface.free();
}

TEST(RendererFactory, MakesTheRendererOfEachMode) {
	TestSystem sys;
	sys.install();
	VectorRenderer *normal = Graphics::createRenderer(1);
	VectorRenderer *aa = Graphics::createRenderer(2);
	ASSERT_NE(nullptr, normal);
	ASSERT_NE(nullptr, aa);
	EXPECT_NE(nullptr, dynamic_cast<Graphics::VectorRendererSpec<uint16> *>(normal));
	EXPECT_EQ(nullptr, dynamic_cast<Graphics::VectorRendererAA<uint16> *>(normal));
	EXPECT_NE(nullptr, dynamic_cast<Graphics::VectorRendererAA<uint16> *>(aa));
	EXPECT_EQ(nullptr, Graphics::createRenderer(0));
	EXPECT_EQ(nullptr, Graphics::createRenderer(3));
	EXPECT_EQ(nullptr, Graphics::createRenderer(-1));

	// The renderer draws in the overlay's format: white and magenta as the overlay packs them.
	VectorTest::Canvas canvas(2, 1);
	normal->setSurface(&canvas.surface);
	normal->setFgColor(255, 0, 255);
	normal->setFillMode(VectorRenderer::kFillForeground);
	normal->drawSquare(0, 0, 2, 1);
	EXPECT_EQ(sys.getOverlayFormat().RGBToColor(255, 0, 255), canvas.at(1, 0));
	delete normal;
	delete aa;
	sys.uninstall();
}

} // namespace
