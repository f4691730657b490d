// The anti-aliased renderer: Wu lines whose two pixels per step share the full coverage, rings and
// rounded outlines whose coverage is symmetric, the shapes it leaves to the standard renderer, and the
// rounded square's hard background fill inside an anti-aliased rim.
#include "graphics/vector-renderer-aa.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test/graphics/vector_test_canvas.h"

using Graphics::VectorRenderer;
using VectorTest::Canvas;
using VectorTest::green6;

namespace {

typedef Graphics::VectorRendererAA<uint16> AARenderer;
typedef Graphics::VectorRendererSpec<uint16> PlainRenderer;

void setUp(VectorRenderer &r, Canvas &canvas, VectorRenderer::FillMode mode, int stroke) {
	r.setSurface(&canvas.surface);
	r.setFgColor(255, 255, 255);
	r.setBgColor(0, 0, 255);
	r.setFillMode(mode);
	r.setStrokeWidth(stroke);
}

// Green coverage of every pixel, row by row.
std::vector<std::vector<int>> coverage(const Canvas &c) {
	std::vector<std::vector<int>> g(c.height(), std::vector<int>(c.width()));
	for (int y = 0; y < c.height(); ++y)
		for (int x = 0; x < c.width(); ++x)
			g[y][x] = green6(c.at(x, y));
	return g;
}

TEST(VectorAALine, TwoPixelsPerStepShareTheCoverage) {
	Canvas canvas(12, 5);
	AARenderer r(VectorTest::format565());
	setUp(r, canvas, VectorRenderer::kFillNone, 1);
	r.drawLine(0, 0, 10, 3);
	EXPECT_EQ(VectorTest::kWhite, canvas.at(0, 0));
	EXPECT_EQ(VectorTest::kWhite, canvas.at(10, 3));
	for (int x = 1; x <= 9; ++x) {
		int lit = 0, sum = 0;
		for (int y = 0; y < 5; ++y) {
			lit += canvas.at(x, y) != 0;
			sum += green6(canvas.at(x, y));
		}
		EXPECT_EQ(2, lit) << x;
		// The alphas add up to 255; each blend rounds down by under one step.
		EXPECT_GE(sum, 61) << x;
		EXPECT_LE(sum, 63) << x;
	}
	EXPECT_EQ(0, canvas.at(11, 0));
	EXPECT_TRUE(canvas.guardIntact());
}

TEST(VectorAALine, MirroredAndSteepLinesAreMirrorImages) {
	Canvas shallow(12, 5), mirrored(12, 5), steep(5, 12);
	AARenderer a(VectorTest::format565()), b(VectorTest::format565()), c(VectorTest::format565());
	setUp(a, shallow, VectorRenderer::kFillNone, 1);
	setUp(b, mirrored, VectorRenderer::kFillNone, 1);
	setUp(c, steep, VectorRenderer::kFillNone, 1);
	a.drawLine(0, 0, 10, 3);
	b.drawLine(11, 0, 1, 3);
	c.drawLine(0, 0, 3, 10);
	for (int y = 0; y < 5; ++y)
		for (int x = 0; x < 12; ++x) {
			EXPECT_EQ(shallow.at(x, y), mirrored.at(11 - x, y)) << x << "," << y;
			EXPECT_EQ(shallow.at(x, y), steep.at(y, x)) << x << "," << y;
		}
}

TEST(VectorAALine, StraightAndDiagonalLinesAreNotSmoothed) {
	const std::function<void(VectorRenderer &)> lines[] = {
	    [](VectorRenderer &r) { r.drawLine(1, 2, 9, 2); },
	    [](VectorRenderer &r) { r.drawLine(3, 0, 3, 7); },
	    [](VectorRenderer &r) { r.drawLine(0, 0, 7, 7); },
	    [](VectorRenderer &r) { r.drawLine(9, 0, 2, 7); },
	};
	for (int stroke : {1, 3}) {
		for (const auto &line : lines) {
			Canvas smooth(10, 8), plain(10, 8);
			AARenderer a(VectorTest::format565());
			PlainRenderer p(VectorTest::format565());
			setUp(a, smooth, VectorRenderer::kFillNone, stroke);
			setUp(p, plain, VectorRenderer::kFillNone, stroke);
			line(a);
			line(p);
			EXPECT_EQ(plain.picture(), smooth.picture());
			// Nothing blended: every pixel is black or white.
			EXPECT_EQ(smooth.width() * smooth.height(),
			          (smooth.width() * smooth.height() - smooth.countNot(0)) +
			              (smooth.width() * smooth.height() - smooth.countNot(VectorTest::kWhite)));
		}
	}
}

TEST(VectorAACircle, RingCoverageIsSymmetricAndBlendedOnBothSides) {
	for (int stroke : {1, 2, 3}) {
		Canvas canvas(17, 17);
		AARenderer r(VectorTest::format565());
		setUp(r, canvas, VectorRenderer::kFillNone, stroke);
		r.drawCircle(8, 8, 7);
		const auto g = coverage(canvas);
		for (int y = 0; y < 17; ++y)
			for (int x = 0; x < 17; ++x) {
				EXPECT_EQ(g[y][x], g[y][16 - x]) << "stroke " << stroke << " " << x << "," << y;
				EXPECT_EQ(g[y][x], g[16 - y][x]) << "stroke " << stroke << " " << x << "," << y;
				EXPECT_EQ(g[y][x], g[x][y]) << "stroke " << stroke << " " << x << "," << y;
			}
		EXPECT_TRUE(canvas.guardIntact());
	}

	// Stroke 1: where the ring crosses a row near the axis, an inner and an outer pixel share one pixel's
	// worth of coverage.
	Canvas canvas(17, 17);
	AARenderer r(VectorTest::format565());
	setUp(r, canvas, VectorRenderer::kFillNone, 1);
	r.drawCircle(8, 8, 7);
	for (int y : {5, 6, 7}) {
		const int inner = green6(canvas.at(14, y));
		const int outer = green6(canvas.at(15, y));
		EXPECT_TRUE(inner > 0 && inner < 63) << y << ": " << inner;
		EXPECT_TRUE(outer > 0 && outer < 63) << y << ": " << outer;
		EXPECT_GE(inner + outer, 58) << y;
		EXPECT_LE(inner + outer, 64) << y;
		EXPECT_EQ(0, canvas.at(13, y));
		EXPECT_EQ(0, canvas.at(16, y));
	}
	EXPECT_EQ(VectorTest::kWhite, canvas.at(15, 8));
	EXPECT_EQ(0, canvas.at(8, 8));
}

TEST(VectorAACircle, MiddleRingsOfAThickRingAreOpaque) {
	Canvas canvas(17, 17);
	AARenderer r(VectorTest::format565());
	setUp(r, canvas, VectorRenderer::kFillNone, 3);
	r.drawCircle(8, 8, 7);
	// The middle ring (radius 6) next to the axes: fully covered; the outer edge is not.
	for (int d : {1, 2}) {
		EXPECT_GE(green6(canvas.at(8 + 6, 8 - d)), 61) << d;
		EXPECT_GE(green6(canvas.at(8 - 6, 8 + d)), 61) << d;
	}
	EXPECT_EQ(VectorTest::kWhite, canvas.at(8 + 6, 8));
	EXPECT_EQ(VectorTest::kWhite, canvas.at(8, 8 - 6));
	EXPECT_EQ(0, canvas.at(8, 8));

	// A stroke wider than the radius runs a ring of radius 0 through the centre.
	Canvas small(7, 7);
	AARenderer thick(VectorTest::format565());
	setUp(thick, small, VectorRenderer::kFillNone, 3);
	thick.drawCircle(3, 3, 2);
	EXPECT_EQ(VectorTest::kWhite, small.at(3, 3));
	EXPECT_TRUE(small.guardIntact());
}

TEST(VectorAACircle, DiscIsSmoothAndSymmetricTopToBottom) {
	Canvas canvas(17, 17);
	AARenderer r(VectorTest::format565());
	setUp(r, canvas, VectorRenderer::kFillForeground, 1);
	r.drawCircle(8, 8, 6);
	const auto g = coverage(canvas);
	int partial = 0;
	for (int y = 0; y < 17; ++y)
		for (int x = 0; x < 17; ++x) {
			EXPECT_EQ(g[y][x], g[16 - y][x]) << x << "," << y;
			partial += g[y][x] > 0 && g[y][x] < 63;
		}
	EXPECT_GT(partial, 0);
	// The centre row runs from c - r to c + r inclusive.
	for (int x = 2; x <= 14; ++x)
		EXPECT_EQ(VectorTest::kWhite, canvas.at(x, 8)) << x;
	EXPECT_EQ(0, canvas.at(1, 8));
	EXPECT_EQ(0, canvas.at(15, 8));
}

TEST(VectorAARoundedSquare, OutlineIsSymmetricBothWays) {
	for (int stroke : {1, 2}) {
		Canvas canvas(20, 14);
		AARenderer r(VectorTest::format565());
		setUp(r, canvas, VectorRenderer::kFillNone, stroke);
		r.drawRoundedSquare(1, 1, 5, 16, 10); // columns 1 .. 17, rows 1 .. 11
		const auto g = coverage(canvas);
		int partial = 0;
		for (int y = 0; y <= 12; ++y)
			for (int x = 0; x <= 18; ++x) {
				EXPECT_EQ(g[y][x], g[y][18 - x]) << "stroke " << stroke << " " << x << "," << y;
				EXPECT_EQ(g[y][x], g[12 - y][x]) << "stroke " << stroke << " " << x << "," << y;
				partial += g[y][x] > 0 && g[y][x] < 63;
			}
		EXPECT_GT(partial, 0);
		EXPECT_TRUE(canvas.guardIntact());
	}
}

TEST(VectorAARoundedSquare, BackgroundFillHasAHardEdgeInsideASmoothRim) {
	Canvas canvas(20, 14);
	AARenderer r(VectorTest::format565());
	setUp(r, canvas, VectorRenderer::kFillBackground, 1);
	r.drawRoundedSquare(1, 1, 5, 16, 10);
	int smoothRim = 0;
	for (int y = 0; y < 14; ++y)
		for (int x = 0; x < 20; ++x) {
			const uint16 v = canvas.at(x, y);
			const int red = v >> 11, green = (v >> 5) & 63, blue = v & 31;
			// No partly blue pixel over black: the blue fill is never blended.
			EXPECT_FALSE(red == 0 && green == 0 && blue > 0 && blue < 31) << x << "," << y;
			smoothRim += green > 0 && green < 63;
		}
	EXPECT_GT(smoothRim, 0);
	EXPECT_EQ(VectorTest::kBlue, canvas.at(9, 6));
}

TEST(VectorAARoundedSquare, GradientMatchesTheStandardRendererWithoutStroke) {
	struct Case {
		int stroke;
		bool same;
	} const cases[] = {{0, true}, {1, false}, {2, false}};
	for (const Case &c : cases) {
		Canvas smooth(20, 14), plain(20, 14);
		AARenderer a(VectorTest::format565());
		PlainRenderer p(VectorTest::format565());
		setUp(a, smooth, VectorRenderer::kFillGradient, c.stroke);
		setUp(p, plain, VectorRenderer::kFillGradient, c.stroke);
		a.setGradientColors(0, 0, 255, 255, 0, 0);
		p.setGradientColors(0, 0, 255, 255, 0, 0);
		a.drawRoundedSquare(1, 1, 5, 16, 10);
		p.drawRoundedSquare(1, 1, 5, 16, 10);
		EXPECT_EQ(c.same, coverage(plain) == coverage(smooth) && plain.picture() == smooth.picture())
		    << "stroke " << c.stroke;
		// Inside, both show the same gradient.
		EXPECT_EQ(plain.at(9, 6), smooth.at(9, 6)) << "stroke " << c.stroke;
	}
}

} // namespace
