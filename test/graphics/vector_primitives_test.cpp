// The standard renderer's shapes drawn on small 565 surfaces and compared pixel by pixel: squares,
// circles, rounded squares and lines in every fill mode, gradients, blending, shadows, the rounded
// square's bevel, and that nothing is written outside the surface.
#include "graphics/vector-primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/vector-renderer-aa.h"
#include "test/graphics/vector_test_canvas.h"

using Graphics::VectorRenderer;
using VectorTest::Canvas;

namespace {

typedef Graphics::VectorRendererSpec<uint16> Renderer;

typedef VectorTest::ShapeCase<VectorTest::StandardRenderer> ShapeCase;
using VectorTest::setUpRenderer;

TEST(VectorSquare, FillModesAndStrokes) {
	// A square covers exactly its width and height, unlike the rounded square, which takes one
	// more of each. The stroke grows inwards: with stroke 2 the outline still ends at columns 1
	// and 10. A square that does not fit is dropped whole and not clipped.
	const ShapeCase cases[] = {
	    {"outline stroke 1",
	     12,
	     8,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawSquare(1, 1, 10, 6); },
	     {"............", ".##########.", ".#........#.", ".#........#.", ".#........#.", ".#........#.",
	      ".##########.", "............"}},
	    {"outline stroke 2",
	     12,
	     8,
	     VectorRenderer::kFillNone,
	     2,
	     [](VectorRenderer &r) { r.drawSquare(1, 1, 10, 6); },
	     {"............", ".##########.", ".##########.", ".##......##.", ".##......##.", ".##########.",
	      ".##########.", "............"}},
	    {"outline stroke 0 draws nothing",
	     6,
	     4,
	     VectorRenderer::kFillNone,
	     0,
	     [](VectorRenderer &r) { r.drawSquare(1, 1, 4, 2); },
	     {"......", "......", "......", "......"}},
	    {"foreground",
	     6,
	     4,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) { r.drawSquare(1, 1, 4, 2); },
	     {"......", ".####.", ".####.", "......"}},
	    {"background with outline",
	     6,
	     5,
	     VectorRenderer::kFillBackground,
	     1,
	     [](VectorRenderer &r) { r.drawSquare(1, 1, 4, 4); },
	     {"......", ".####.", ".#bb#.", ".#bb#.", ".####."}},
	    {"background without stroke",
	     6,
	     4,
	     VectorRenderer::kFillBackground,
	     0,
	     [](VectorRenderer &r) { r.drawSquare(1, 1, 4, 2); },
	     {"......", ".bbbb.", ".bbbb.", "......"}},
	    {"touching the right and bottom edges",
	     4,
	     3,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) { r.drawSquare(2, 1, 2, 2); },
	     {"....", "..##", "..##"}},
	    {"one pixel too wide is not drawn",
	     4,
	     3,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) { r.drawSquare(2, 1, 3, 2); },
	     {"....", "....", "...."}},
	    {"negative position or empty size is not drawn",
	     4,
	     3,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) {
		     // One call per refusal: negative x, negative y, zero width and negative height. The
		     // first two would still touch column 0 or row 0 if they were clipped, so the blank
		     // picture shows that they are rejected outright.
		     r.drawSquare(-1, 0, 2, 2);
		     r.drawSquare(0, -1, 2, 2);
		     r.drawSquare(0, 0, 0, 2);
		     r.drawSquare(0, 0, 2, -1);
	     },
	     {"....", "....", "...."}},
	};
	VectorTest::runShapeCases(cases);
}

TEST(VectorSquare, GradientRowsReachTheEndColour) {
	// Row y takes position (y + 1) * factor out of the height, held at the end colour once it gets
	// there. For position 1 of 4 the channels are 31 / 4 = 7, 63 / 4 = 15 and 7, which packs to
	// 0x39E7. With factor 2 row 0 is at position 2, so its channels are 15, 31 and 15, or 0x7BEF.
	struct Case {
		int factor;
		uint16 rows[4];
	} const cases[] = {
	    // Black to white: positions 1, 2, 3, 4 of 4.
	    {1, {0x39E7, 0x7BEF, 0xBDF7, 0xFFFF}},
	    // Factor 2 gets there at row 2.
	    {2, {0x7BEF, 0xFFFF, 0xFFFF, 0xFFFF}},
	};
	for (const Case &c : cases) {
		Canvas canvas(3, 4);
		Renderer r(VectorTest::format565());
		// Stroke 0 leaves out the outline, which would otherwise cover the edge rows and columns
		// that are compared here.
		setUpRenderer(r, canvas, VectorRenderer::kFillGradient, 0);
		r.setGradientColors(0, 0, 0, 255, 255, 255);
		r.setGradientFactor(c.factor);
		r.drawSquare(0, 0, 3, 4);
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 3; ++x)
				EXPECT_EQ(c.rows[y], canvas.at(x, y)) << "factor " << c.factor << " row " << y;
	}
}

TEST(VectorSquare, GradientRunsDownwardsToo) {
	// White to blue: red and green fall, blue stays.
	Renderer r(VectorTest::format565());
	// calcGradient needs the two colours but no surface, so none is set. Its arguments are a
	// position and the length it is measured against.
	r.setGradientColors(255, 255, 255, 0, 0, 255);
	EXPECT_EQ(0xFFFF, r.calcGradient(0, 4));
	EXPECT_EQ(0x001F, r.calcGradient(4, 4));
	// Halfway, red is 15 of 31 and green 31 of 63. The exact halves are 15.5 and 31.5, so falling
	// channels round down just as rising ones do. Blue is 31 at both ends and must not move.
	EXPECT_EQ(0x7BFF, r.calcGradient(2, 4));
	EXPECT_EQ(0x001F, r.calcGradient(9, 4)); // past the end: the end colour
}

TEST(VectorSquare, ShadowDarkensTheRightAndBottomEdges) {
	// On white: black blended with alpha 128 one column right (from blur rows down) and one row below
	// (from blur columns in), the corner pixel between them included; alphas of 256 blend nothing.
	Canvas canvas(10, 10, VectorTest::kWhite);
	Renderer r(VectorTest::format565());
	setUpRenderer(r, canvas, VectorRenderer::kFillBackground, 0);
	r.setShadowOffset(2);
	r.drawSquare(1, 1, 5, 5);
	// White at half strength over black: 31 * 128 / 256 gives 15 and 63 * 128 / 256 gives 31, both
	// rounded down.
	const uint16 half = 0x7BEF;
	for (int y = 0; y < 10; ++y) {
		for (int x = 0; x < 10; ++x) {
			uint16 expected = VectorTest::kWhite;
			// The order of the tests settles the corner: (6, 6) is excluded from the column branch
			// by y <= 5 and picked up by the row branch. Column 7 and row 7 lie within the offset
			// of 2 but must stay white, as must the first two pixels along each shadowed edge.
			if (x >= 1 && x <= 5 && y >= 1 && y <= 5)
				expected = VectorTest::kBlue;
			else if (x == 6 && y >= 3 && y <= 5)
				expected = half;
			else if (y == 6 && x >= 3 && x <= 6)
				expected = half;
			EXPECT_EQ(expected, canvas.at(x, y)) << x << "," << y;
		}
	}
}

TEST(VectorShadows, AreLeftOutWithoutFillOrRoomToSpare) {
	struct Case {
		const char *name;
		VectorRenderer::FillMode mode;
		std::function<void(VectorRenderer &)> draw;
		// Worked out from the shapes: a 4 x 4 outline has 16 - 4 = 12 pixels, a filled 3 x 3
		// square has 9, a circle of radius 3 has 16, and the rounded square, which spans 5 x 5,
		// has 12.
		int shapePixels; // what the shape alone covers
	} const cases[] = {
	    {"square, fill none", VectorRenderer::kFillNone, [](VectorRenderer &r) { r.drawSquare(1, 1, 4, 4); },
	     12},
	    // x + w + s = 8 is not below the width.
	    {"square touching the edge", VectorRenderer::kFillForeground,
	     [](VectorRenderer &r) { r.drawSquare(3, 1, 3, 3); }, 9},
	    {"circle, fill none", VectorRenderer::kFillNone, [](VectorRenderer &r) { r.drawCircle(3, 3, 3); },
	     16},
	    {"rounded square, fill none", VectorRenderer::kFillNone,
	     [](VectorRenderer &r) { r.drawRoundedSquare(0, 0, 2, 4, 4); }, 12},
	};
	for (const Case &c : cases) {
		Canvas canvas(8, 8, VectorTest::kWhite);
		Renderer r(VectorTest::format565());
		setUpRenderer(r, canvas, c.mode, 1);
		// Replaces the white foreground that setUpRenderer gives, which would be invisible on this
		// white canvas. With shape and surface in two known colours, a shadow would show up as a
		// third one and fail the check.
		r.setFgColor(0, 0, 255);
		r.setShadowOffset(2);
		c.draw(r);
		// Every changed pixel is the shape's own colour: no darkened white anywhere.
		int blue = 0;
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 8; ++x) {
				const uint16 v = canvas.at(x, y);
				EXPECT_TRUE(v == VectorTest::kWhite || v == VectorTest::kBlue)
				    << c.name << " " << x << "," << y;
				blue += v == VectorTest::kBlue;
			}
		// The colour check alone would pass if nothing were drawn; the count makes sure that the
		// shape itself is there and has no extra pixels.
		EXPECT_EQ(c.shapePixels, blue) << c.name;
	}
}

TEST(VectorCircle, OutlineDiscAndBackground) {
	// An outline reaches centre - r to centre + r, here columns 1 to 7, while a disc stops one
	// column short on the right, at 6. In the two-disc case the inner radius is 3 - 2 = 1, so its
	// middle row covers columns 3 and 4, and its top and bottom rows are empty runs.
	const ShapeCase cases[] = {
	    {"outline",
	     9,
	     9,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawCircle(4, 4, 3); },
	     {".........", "...###...", "..#...#..", ".#.....#.", ".#.....#.", ".#.....#.", "..#...#..",
	      "...###...", "........."}},
	    // The runs end before their right end.
	    {"disc",
	     9,
	     9,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) { r.drawCircle(4, 4, 3); },
	     {".........", "...##....", "..####...", ".######..", ".######..", ".######..", "..####...",
	      "...##....", "........."}},
	    {"background with outline",
	     9,
	     9,
	     VectorRenderer::kFillBackground,
	     1,
	     [](VectorRenderer &r) { r.drawCircle(4, 4, 3); },
	     {".........", "...###...", "..#bbb#..", ".#bbbbb#.", ".#bbbbb#.", ".#bbbbb#.", "..#bbb#..",
	      "...###...", "........."}},
	    // A disc in the foreground colour, then one of radius r - stroke in the background colour.
	    {"background with a wide stroke: two discs",
	     9,
	     9,
	     VectorRenderer::kFillBackground,
	     2,
	     [](VectorRenderer &r) { r.drawCircle(4, 4, 3); },
	     {".........", "...##....", "..####...", ".######..", ".##bb##..", ".######..", "..####...",
	      "...##....", "........."}},
	    // The rings run down to radius 0, whose axis points are the centre itself.
	    {"outline stroke wider than the radius closes the centre",
	     7,
	     7,
	     VectorRenderer::kFillNone,
	     3,
	     [](VectorRenderer &r) { r.drawCircle(3, 3, 2); },
	     {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
	    {"gradient draws nothing",
	     9,
	     9,
	     VectorRenderer::kFillGradient,
	     1,
	     [](VectorRenderer &r) { r.drawCircle(4, 4, 3); },
	     {".........", ".........", ".........", ".........", ".........", ".........", ".........",
	      ".........", "........."}},
	    {"not inside the surface",
	     5,
	     5,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) {
		     // A circle must fit completely or it is not drawn. On the 5 x 5 surface the first
		     // would need column -1, the second row -1, and the third column 6 and row -1. The
		     // last one fits but has radius 0.
		     r.drawCircle(1, 2, 2);
		     r.drawCircle(2, 1, 2);
		     r.drawCircle(3, 2, 3);
		     r.drawCircle(2, 2, 0);
	     },
	     {".....", ".....", ".....", ".....", "....."}},
	};
	VectorTest::runShapeCases(cases);
}

TEST(VectorCircle, ThickOutlineHasNoGaps) {
	Canvas canvas(13, 13);
	Renderer r(VectorTest::format565());
	setUpRenderer(r, canvas, VectorRenderer::kFillNone, 3);
	// Centre 6 and radius 6 on a 13 x 13 canvas make the outer ring touch all four edges, at 0 and
	// 12, without crossing them.
	r.drawCircle(6, 6, 6);
	// Along each axis from the rim inwards: three rim pixels, then the empty inside.
	for (int d = 0; d <= 6; ++d) {
		// Stroke 3 draws rings of radius 6, 5 and 4, so distances 4 to 6 from the centre are white
		// and 0 to 3 are empty.
		const bool rim = d >= 4;
		EXPECT_EQ(rim, canvas.at(6 + d, 6) == VectorTest::kWhite) << d;
		EXPECT_EQ(rim, canvas.at(6, 6 - d) == VectorTest::kWhite) << d;
	}
	// Every row that the ring crosses has its rim pixels joined: no row has a lone pixel of ring.
	for (int y = 0; y < 13; ++y) {
		// Stays off the first and last column so that both side neighbours exist. The rows do run
		// to the edge, and the tests for y == 0 and y == 12 stop the evaluation before a row
		// outside the canvas is read.
		for (int x = 1; x < 12; ++x) {
			const bool lone = canvas.at(x, y) == VectorTest::kWhite && canvas.at(x - 1, y) == 0 &&
			                  canvas.at(x + 1, y) == 0 && (y == 0 || canvas.at(x, y - 1) == 0) &&
			                  (y == 12 || canvas.at(x, y + 1) == 0);
			EXPECT_FALSE(lone) << x << "," << y;
		}
	}
}

TEST(VectorRoundedSquare, ShapesAndFills) {
	// A rounded square spans one column more than its width and one row more than its height.
	// Width 6 and height 4 from (1, 1) give columns 1 to 7 and rows 1 to 5.
	const ShapeCase cases[] = {
	    // Columns x .. x + w and rows y .. y + h.
	    {"outline",
	     9,
	     7,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawRoundedSquare(1, 1, 2, 6, 4); },
	     {".........", "..#####..", ".#.....#.", ".#.....#.", ".#.....#.", "..#####..", "........."}},
	    {"foreground 20 x 10 covers 21 x 11",
	     24,
	     12,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) { r.drawRoundedSquare(0, 0, 4, 20, 10); },
	     {"...###############......", ".###################....", ".###################....",
	      "#####################...", "#####################...", "#####################...",
	      "#####################...", "#####################...", ".###################....",
	      ".###################....", "...###############......", "........................"}},
	    {"background with rim",
	     9,
	     7,
	     VectorRenderer::kFillBackground,
	     1,
	     [](VectorRenderer &r) { r.drawRoundedSquare(1, 1, 2, 6, 4); },
	     {".........", "..#####..", ".#bbbbb#.", ".#bbbbb#.", ".#bbbbb#.", "..#####..", "........."}},
	    {"no radius is not drawn",
	     9,
	     7,
	     VectorRenderer::kFillForeground,
	     1,
	     [](VectorRenderer &r) { r.drawRoundedSquare(1, 1, 0, 6, 4); },
	     {".........", ".........", ".........", ".........", ".........", ".........", "........."}},
	};
	VectorTest::runShapeCases(cases);
}

TEST(VectorRoundedSquare, LargeRadiusIsCutToHalfTheSmallerSide) {
	Canvas big(14, 10), exact(14, 10);
	Renderer a(VectorTest::format565()), b(VectorTest::format565());
	setUpRenderer(a, big, VectorRenderer::kFillForeground, 1);
	setUpRenderer(b, exact, VectorRenderer::kFillForeground, 1);
	// Half the smaller side is 6 / 2 = 3, so the radius of 9 is reduced to 3 and the picture must
	// equal that of the second call, which asks for 3.
	a.drawRoundedSquare(1, 1, 9, 10, 6);
	b.drawRoundedSquare(1, 1, 3, 10, 6);
	EXPECT_EQ(exact.picture(), big.picture());
	// Two blank canvases would also compare equal, so this makes sure that something was drawn.
	EXPECT_NE(0, big.countNot(0));
}

TEST(VectorRoundedSquare, GradientWithWideStrokeSitsInsideAForegroundRim) {
	Canvas canvas(16, 12);
	Renderer r(VectorTest::format565());
	setUpRenderer(r, canvas, VectorRenderer::kFillGradient, 2);
	r.setGradientColors(0, 0, 255, 0, 0, 255); // a plain blue "gradient"
	// The shape covers columns 1 to 13 and rows 1 to 9. The points checked lie on its middle
	// column 7 or middle row 5, or at its centre, clear of the corners, where the radius of 3
	// would change how far in the rim reaches.
	r.drawRoundedSquare(1, 1, 3, 12, 8);
	// Rim of one pixel (stroke / 2) in white, blue inside.
	EXPECT_EQ(VectorTest::kWhite, canvas.at(1, 5));
	EXPECT_EQ(VectorTest::kBlue, canvas.at(2, 5));
	EXPECT_EQ(VectorTest::kWhite, canvas.at(7, 1));
	EXPECT_EQ(VectorTest::kBlue, canvas.at(7, 2));
	EXPECT_EQ(VectorTest::kBlue, canvas.at(7, 6));
	EXPECT_TRUE(canvas.guardIntact());
}

TEST(VectorRoundedSquare, BevelLightsTheTopAndLeftEdges) {
	Canvas canvas(16, 12);
	Renderer r(VectorTest::format565());
	// Stroke 0 keeps a white outline from covering the edge pixels, so what is read there is
	// either the fill or the bevel.
	setUpRenderer(r, canvas, VectorRenderer::kFillBackground, 0);
	r.setBevel(1);
	r.drawRoundedSquare(1, 1, 3, 12, 8);
	// The top row between the corners and the left edge between them are the bevel colour.
	for (int x = 4; x <= 10; ++x)
		EXPECT_EQ(VectorTest::kRed, canvas.at(x, 1)) << x;
	// The straight part of the left edge excludes the corners: rows 1 + 3 = 4 to 9 - 3 = 6. The
	// top row is bounded in the same way, from column 1 + 3 = 4 to 13 - 3 = 10.
	for (int y = 4; y <= 6; ++y) {
		EXPECT_EQ(VectorTest::kRed, canvas.at(1, y)) << y;
		EXPECT_EQ(VectorTest::kBlue, canvas.at(13, y)) << y; // the right edge is not lit
	}
	// The bottom edge stays unlit.
	EXPECT_EQ(VectorTest::kBlue, canvas.at(7, 9));
	EXPECT_TRUE(canvas.guardIntact());
}

TEST(VectorLine, StraightDiagonalAndSteepLines) {
	// End points are treated differently by slope: horizontal, vertical, shallow and steep lines
	// include both, while a 45-degree line stops one pixel before its end. A wide stroke is
	// centred on the line, so stroke 3 at row 2 fills rows 1 to 3. In the clamped case the line
	// lies on row 0, and the stroke's row -1 is cut off, leaving two rows.
	const ShapeCase cases[] = {
	    {"horizontal, ends swapped",
	     12,
	     3,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(10, 1, 2, 1); },
	     {"............", "..#########.", "............"}},
	    {"horizontal stroke 3",
	     12,
	     5,
	     VectorRenderer::kFillNone,
	     3,
	     [](VectorRenderer &r) { r.drawLine(2, 2, 5, 2); },
	     {"............", "..####......", "..####......", "..####......", "............"}},
	    {"vertical stroke 1",
	     5,
	     5,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(2, 3, 2, 1); },
	     {".....", "..#..", "..#..", "..#..", "....."}},
	    {"vertical stroke 3",
	     5,
	     5,
	     VectorRenderer::kFillNone,
	     3,
	     [](VectorRenderer &r) { r.drawLine(2, 1, 2, 3); },
	     {".....", ".###.", ".###.", ".###.", "....."}},
	    {"45 degrees leaves the end point out",
	     7,
	     7,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(0, 0, 5, 5); },
	     {"#......", ".#.....", "..#....", "...#...", "....#..", ".......", "......."}},
	    {"45 degrees to the left",
	     5,
	     4,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(3, 0, 0, 3); },
	     {"...#.", "..#..", ".#...", "....."}},
	    {"steep line keeps both ends",
	     5,
	     8,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(1, 1, 3, 7); },
	     {".....", ".#...", ".#...", "..#..", "..#..", "..#..", "...#.", "...#."}},
	    {"shallow line",
	     8,
	     3,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(0, 0, 6, 2); },
	     {"##......", "..###...", ".....##."}},
	    {"stroke 0 draws nothing",
	     4,
	     3,
	     VectorRenderer::kFillNone,
	     0,
	     [](VectorRenderer &r) { r.drawLine(0, 1, 3, 1); },
	     {"....", "....", "...."}},
	    {"a single point draws nothing",
	     4,
	     3,
	     VectorRenderer::kFillNone,
	     1,
	     [](VectorRenderer &r) { r.drawLine(2, 1, 2, 1); },
	     {"....", "....", "...."}},
	    {"end points are clamped to the surface",
	     6,
	     3,
	     VectorRenderer::kFillNone,
	     3,
	     [](VectorRenderer &r) { r.drawLine(-10, 0, 40, 0); },
	     {"######", "######", "......"}},
	};
	VectorTest::runShapeCases(cases);
}

TEST(VectorBlend, AlphaExtremesAndAlphaFormats) {
	Renderer r(VectorTest::format565());
	uint16 p = 0x1234;
	// Alpha 0 must leave the pixel exactly as it was, not merely close. The call works on the
	// pointer it gets, so the renderer needs no surface.
	r.blendPixelPtr(&p, 0xFFFF, 0);
	EXPECT_EQ(0x1234, p);

	// Alpha 255 comes within one step per channel of the colour.
	struct Case {
		uint16 from, color;
	} const cases[] = {{0x0000, 0xFFFF}, {0xFFFF, 0x0000}, {0x0000, 0xF800}, {0x07E0, 0x001F}};
	for (const Case &c : cases) {
		uint16 v = c.from;
		r.blendPixelPtr(&v, c.color, 255);
		// Each channel is compared on its own, because an error of one step in red would be a
		// difference of 2048 in the packed value. The tolerance is needed since the blend divides
		// by 256: from 0 to 31 with alpha 255 gives 31 * 255 / 256, which rounds down to 30.
		EXPECT_LE(ABS(((v >> 11) & 31) - ((c.color >> 11) & 31)), 1) << std::hex << c.from << " " << c.color;
		EXPECT_LE(ABS(((v >> 5) & 63) - ((c.color >> 5) & 63)), 1);
		EXPECT_LE(ABS((v & 31) - (c.color & 31)), 1);
	}

	// A format with alpha: 4444, alpha in the top nibble. Blending raises the alpha towards opaque.
	Graphics::VectorRendererSpec<uint16> argb(Graphics::PixelFormat(2, 4, 4, 4, 4, 8, 4, 0, 12));
	uint16 q = 0x0000;
	// The end pointer is exclusive, so the range is a single pixel. The colour has an empty alpha
	// nibble; the 8 in the result comes from the alpha argument. Red is 15 * 128 / 256, rounded
	// down to 7.
	argb.blendFill(&q, &q + 1, 0x0F00, 128);
	EXPECT_EQ(0x8700, q); // red 7 of 15, alpha 128 >> 4 = 8
}

TEST(VectorClipping, NothingIsWrittenOutsideTheSurface) {
	// Shapes pushed against every edge, in every fill mode and with shadows and thick strokes, by both
	// renderers.
	const std::function<void(VectorRenderer &)> draws[] = {
	    [](VectorRenderer &r) { r.drawRoundedSquare(0, 0, 4, 16, 12); },
	    [](VectorRenderer &r) { r.drawRoundedSquare(2, 2, 6, 14, 10); },
	    [](VectorRenderer &r) { r.drawCircle(6, 6, 6); },
	    [](VectorRenderer &r) { r.drawCircle(10, 6, 6); },
	    [](VectorRenderer &r) { r.drawSquare(0, 0, 16, 12); },
	    [](VectorRenderer &r) { r.drawSquare(10, 6, 6, 6); },
	    [](VectorRenderer &r) { r.drawLine(-5, -5, 30, 40); },
	    [](VectorRenderer &r) { r.drawLine(15, 0, 0, 11); },
	    [](VectorRenderer &r) { r.drawLine(0, 11, 15, 11); },
	    [](VectorRenderer &r) { r.drawLine(15, 0, 15, 11); },
	    [](VectorRenderer &r) { r.drawTab(0, 0, 4, 16, 12); },
	    [](VectorRenderer &r) { r.drawTab(0, 4, 0, 16, 8); },
	    [](VectorRenderer &r) { r.drawTriangle(0, 0, 16, 12, VectorRenderer::kTriangleTop); },
	    [](VectorRenderer &r) { r.drawTriangle(0, 0, 16, 12, VectorRenderer::kTriangleBottom); },
	    [](VectorRenderer &r) { r.drawBeveledSquare(12, 9, 10, 10, 3); },
	    [](VectorRenderer &r) { r.drawBeveledSquare(-3, -3, 30, 30, 3); },
	    [](VectorRenderer &r) { r.drawCross(0, 0, 15, 11); },
	    [](VectorRenderer &r) { r.fillSurface(); },
	};
	for (int aa = 0; aa < 2; ++aa) {
		for (int mode = 0; mode < 4; ++mode) {
			for (int stroke : {1, 4}) {
				for (size_t d = 0; d < sizeof(draws) / sizeof(draws[0]); ++d) {
					// A new canvas and new renderers for every combination keep one draw's
					// settings out of the next and tie a damaged guard to the single draw named in
					// the message.
					Canvas canvas(16, 12);
					Renderer plain(VectorTest::format565());
					Graphics::VectorRendererAA<uint16> smooth(VectorTest::format565());
					// Both operands are lvalues, so this binds a reference to the chosen object
					// without copying it. For the smooth renderer the reference has the base type,
					// and the drawing functions receive the same object, not a sliced one.
					Renderer &r = aa ? smooth : plain;
					setUpRenderer(r, canvas, (VectorRenderer::FillMode)mode, stroke);
					r.setGradientColors(10, 20, 30, 200, 100, 50);
					r.setShadowOffset(3);
					r.setBevel(2);
					r.setGradientFactor(2);
					// Some shapes ask for more than the 16 x 12 surface has: the circle at (10, 6)
					// with radius 6 would need column 16 and row 12, one past the last of each.
					// What is drawn or dropped does not matter here; the check is on the memory
					// around the surface.
					draws[d](r);
					EXPECT_TRUE(canvas.guardIntact())
					    << "aa " << aa << " mode " << mode << " stroke " << stroke << " draw " << d;
				}
			}
		}
	}
}

TEST(VectorClipping, NoSurfaceOrAForeignPixelSizeDrawsNothing) {
	Renderer r(VectorTest::format565());
	r.setFillMode(VectorRenderer::kFillForeground);
	// These three calls have no assertion of their own: they have to return without touching
	// memory although there is nothing to draw on.
	r.drawSquare(0, 0, 2, 2); // no surface yet
	r.drawLine(0, 0, 3, 1);
	r.fillSurface();

	byte pixels[16] = {0};
	Graphics::Surface oneByte;
	oneByte.width = 4;
	oneByte.height = 4;
	oneByte.pitch = 4;
	oneByte.bytesPerPixel = 1;
	oneByte.pixels = pixels;
	// The renderer works in 16-bit pixels, while this surface has one byte per pixel and exactly 4
	// x 4 bytes behind it. Filling it as if it were 16-bit would run past the end of the array, so
	// the draws must be refused on the pixel size.
	r.setSurface(&oneByte);
	r.drawSquare(0, 0, 2, 2);
	r.drawCircle(2, 2, 1);
	r.fillSurface();
	for (byte b : pixels)
		EXPECT_EQ(0, b);
}

} // namespace
