// The standard renderer's beveled squares, tabs and triangles, filling the surface, the blits (which
// clip to the surface whatever rectangle they get), text placement, screen shading and copying the
// picture to the overlay.
#include "graphics/vector-primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "test/graphics/vector_test_canvas.h"
#include "test/support/test_system.h"

using Graphics::VectorRenderer;
using VectorTest::Canvas;

namespace {

typedef std::vector<std::string> Picture;

// Exposes the extra value a step would leave behind.
class TestRenderer : public VectorTest::StandardRenderer {
public:
	// Writes the inherited field directly, so a case can set the value just before its draw call.
	// The shapes read it differently: a tab takes it as two 16-bit halves for the base line at its
	// sides, a triangle as an orientation that replaces the argument.
	void setExtra(uint32 extra) { _extraData = extra; }
};

typedef VectorTest::ShapeCase<TestRenderer> ShapeCase;
using VectorTest::setUpRenderer;

TEST(VectorBevel, BandsGrowOutwardsAndStopAtTheEdges) {
	// The box grows by twice the bevel in each direction. A 4 x 3 square with bevel 2 becomes 8 x
	// 7, which is why the first picture fills columns 0 to 7 and rows 0 to 6. In the second, 4 + 2
	// columns starting at column 3 would end at column 8, so the right band is lost at the 8-wide
	// surface's last column.
	const ShapeCase cases[] = {
	    // Light (red) top and left, dark (white) bottom and right, joined diagonally; at (0, 0) the box
	    // cannot grow up or left but still grows by 4.
	    {"at the origin",
	     10,
	     8,
	     VectorRenderer::kFillNone,
	     1,
	     [](TestRenderer &r) { r.drawBeveledSquare(0, 0, 4, 3, 2); },
	     {"rrrrrrr#..", "rrrrrr##..", "rr....##..", "rr....##..", "rr....##..", "r#######..", "########..",
	      ".........."}},
	    {"cut at the right edge",
	     8,
	     7,
	     VectorRenderer::kFillNone,
	     1,
	     [](TestRenderer &r) { r.drawBeveledSquare(4, 2, 4, 2, 1); },
	     {"........", "...rrrr#", "...r...#", "...r...#", "...#####", "........", "........"}},
	    {"fill blends the background colour inside only",
	     6,
	     5,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) { r.drawBeveledSquare(1, 1, 4, 3, 1); },
	     {"rrrrr#", "r++++#", "r++++#", "r++++#", "######"}},
	};
	VectorTest::runShapeCases(cases);

	// The blend: blue over black with alpha 200.
	Canvas canvas(6, 5);
	TestRenderer r;
	setUpRenderer(r, canvas, VectorRenderer::kFillBackground, 1);
	// Grown by the bevel, the square covers the whole 6 x 5 canvas, and (2, 2) lies inside the
	// bands. The blend gives 31 * 200 = 6200, shifted down to 24 of 31. Comparing the raw pixel
	// with 24 also demands that red and green stay 0.
	r.drawBeveledSquare(1, 1, 4, 3, 1);
	EXPECT_EQ((31 * 200) >> 8, canvas.at(2, 2));
}

TEST(VectorTab, RoundedAndBeveledTabs) {
	// A rounded tab covers one column more than its width and two rows more than its height: width
	// 10 and height 5 from (2, 1) give columns 2 to 12 and rows 1 to 7. A beveled tab covers
	// exactly its width and height, as the 5 x 5 cases show with columns 3 to 7 and rows 1 to 5.
	const ShapeCase cases[] = {
	    {"background with outline, open at the bottom",
	     16,
	     9,
	     VectorRenderer::kFillBackground,
	     1,
	     [](TestRenderer &r) { r.drawTab(2, 1, 3, 10, 5); },
	     {"................", "....#######.....", "...#bbbbbbb#....", "..#bbbbbbbbb#...", "..#bbbbbbbbb#...",
	      "..#bbbbbbbbb#...", "..#bbbbbbbbb#...", "..#bbbbbbbbb#...", "................"}},
	    {"base line under the other tabs",
	     16,
	     9,
	     VectorRenderer::kFillBackground,
	     1,
	     [](TestRenderer &r) {
		     // Packs two lengths for the base line, 2 and 3, into the upper and lower half. In the
		     // last row the line then starts at column 2, two left of the tab's edge at column 4,
		     // and ends at column 12, two right of the edge at column 10. Rows above it are
		     // unaffected.
		     r.setExtra((2u << 16) | 3u);
		     r.drawTab(4, 1, 2, 6, 5);
	     },
	     {"................", ".....#####......", "....#bbbbb#.....", "....#bbbbb#.....", "....#bbbbb#.....",
	      "....#bbbbb#.....", "....#bbbbb#.....", "..###bbbbb###...", "................"}},
	    {"fill none draws nothing",
	     16,
	     9,
	     VectorRenderer::kFillNone,
	     1,
	     [](TestRenderer &r) { r.drawTab(2, 1, 3, 10, 5); },
	     {"................", "................", "................", "................", "................",
	      "................", "................", "................", "................"}},
	    {"radius 0 without bevel draws nothing, radius beyond the width neither",
	     8,
	     6,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) {
		     // Both refusals share one blank picture: radius 0 with no bevel set, then radius 5 on
		     // a tab 3 wide. If this case fails, the picture alone does not say which call drew.
		     r.drawTab(1, 1, 0, 6, 4);
		     r.drawTab(1, 1, 5, 3, 4);
	     },
	     {"........", "........", "........", "........", "........", "........"}},
	    // Light top band and (with a tab to its left) left band, dark right band, and the base.
	    {"beveled tab",
	     12,
	     7,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) {
		     // The bevel is what makes radius 0 acceptable; the case above shows the same radius
		     // drawing nothing without it. Although the mode is a foreground fill, the inside
		     // stays empty and just the bands appear.
		     r.setBevel(1);
		     r.setExtra((2u << 16) | 2u);
		     r.drawTab(3, 1, 0, 5, 5);
	     },
	     {"............", "...rrrr#....", "...r...#....", "...r...#....", "...r...#....", ".rrr...###..",
	      "............"}},
	    {"beveled tab at the row's left end has no left band",
	     12,
	     7,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) {
		     // The extra value is left alone here, so both the left band and the base row's
		     // extensions are missing, while the top and right bands remain as in the case above.
		     r.setBevel(1);
		     r.drawTab(3, 1, 0, 5, 5);
	     },
	     {"............", "...rrrr#....", ".......#....", ".......#....", ".......#....", ".......#....",
	      "............"}},
	};
	VectorTest::runShapeCases(cases);
}

TEST(VectorTriangle, OrientationsSizesAndStrokes) {
	// Width changes by two pixels every two rows, so a triangle of size 10 has rows 2, 2, 4, 4 and
	// so on up to 10, 10: ten rows with a base of 10, centred in the 20-wide box. With an outline
	// the right end moves out by one column, which makes the 4-wide row of the plain fill 5 wide
	// in the background case.
	const ShapeCase cases[] = {
	    {"20 x 10 pointing up",
	     24,
	     12,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) { r.drawTriangle(2, 0, 20, 10, VectorRenderer::kTriangleTop); },
	     {"........................", "...........##...........", "...........##...........",
	      "..........####..........", "..........####..........", ".........######.........",
	      ".........######.........", "........########........", "........########........",
	      ".......##########.......", ".......##########.......", "........................"}},
	    {"width 6 gives size 4, pointing down",
	     12,
	     8,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) { r.drawTriangle(0, 0, 6, 6, VectorRenderer::kTriangleBottom); },
	     {"............", "..####......", "..####......", "...##.......", "...##.......", "............",
	      "............", "............"}},
	    {"the extra value overrides the orientation",
	     12,
	     8,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) {
		     // Must come before the draw, which reads the value. The call passes kTriangleTop, yet
		     // the expected picture is the downward one from the case before; the cases that leave
		     // the extra value alone follow their argument.
		     r.setExtra(VectorRenderer::kTriangleBottom);
		     r.drawTriangle(0, 0, 6, 6, VectorRenderer::kTriangleTop);
	     },
	     {"............", "..####......", "..####......", "...##.......", "...##.......", "............",
	      "............", "............"}},
	    {"background with outline: only the ends",
	     12,
	     8,
	     VectorRenderer::kFillBackground,
	     1,
	     [](TestRenderer &r) { r.drawTriangle(0, 0, 6, 6, VectorRenderer::kTriangleBottom); },
	     {"............", "..#bbb#.....", "..#bbb#.....", "...#b#......", "...#b#......", "............",
	      "............", "............"}},
	    {"sideways draws nothing",
	     12,
	     8,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) {
		     // Both sideways orientations are accepted without drawing a pixel, so a caller that
		     // asks for one gets a blank area and no error.
		     r.drawTriangle(0, 0, 6, 6, VectorRenderer::kTriangleLeft);
		     r.drawTriangle(0, 0, 6, 6, VectorRenderer::kTriangleRight);
	     },
	     {"............", "............", "............", "............", "............", "............",
	      "............", "............"}},
	    {"stroke 2 without fill draws nothing",
	     12,
	     8,
	     VectorRenderer::kFillNone,
	     2,
	     [](TestRenderer &r) { r.drawTriangle(0, 0, 6, 6, VectorRenderer::kTriangleTop); },
	     {"............", "............", "............", "............", "............", "............",
	      "............", "............"}},
	    {"a box past the surface draws nothing",
	     12,
	     8,
	     VectorRenderer::kFillForeground,
	     1,
	     [](TestRenderer &r) { r.drawTriangle(8, 0, 6, 6, VectorRenderer::kTriangleTop); },
	     {"............", "............", "............", "............", "............", "............",
	      "............", "............"}},
	};
	VectorTest::runShapeCases(cases);
}

TEST(VectorTriangle, VerticalAlgorithmDrawsAnIsoscelesTriangle) {
	// Eleven columns put column 5 exactly in the middle. That lets the symmetry check below
	// compare a row's string with its own reverse, without working out the triangle's left and
	// right ends.
	Canvas canvas(11, 7);
	TestRenderer r;
	setUpRenderer(r, canvas, VectorRenderer::kFillForeground, 1);
	// Calls the algorithm directly, with colour and fill mode as arguments. Starting at column 1
	// with width 8, the base spans columns 1 to 9, hence nine pixels and a centre at 1 + 8 / 2 =
	// 5. With the flag false the narrow end is on top.
	r.drawTriangleVertAlg(1, 0, 8, 4, false, VectorTest::kWhite, VectorRenderer::kFillForeground);
	// From the apex at (5, 0) down to a base of width 9 on row 4.
	EXPECT_EQ(0, canvas.at(5, 0));
	const Picture pic = canvas.picture();
	// Starting from 0 makes the strict comparison reject an empty row 1 as well as a row that
	// fails to widen. After the loop the variable holds the width of the base row.
	int previous = 0;
	for (int y = 1; y <= 4; ++y) {
		const int width = (int)std::count(pic[y].begin(), pic[y].end(), '#');
		EXPECT_GT(width, previous) << y;
		previous = width;
		// Centred on column 5.
		EXPECT_EQ(pic[y], std::string(pic[y].rbegin(), pic[y].rend())) << y;
	}
	EXPECT_EQ(9, previous);
	EXPECT_TRUE(canvas.guardIntact());
}

TEST(VectorFillSurface, FillsByTheFillMode) {
	// The gradient's first row is already one step along, not the start colour: row 0 of 4 is
	// position 1 of 4, giving red 7, green 15 and blue 7, which packs to 0x39E7. Row 3 is position
	// 4 of 4 and reaches white. The loop reads just these two rows.
	struct Case {
		VectorRenderer::FillMode mode;
		uint16 top, bottom;
	} const cases[] = {
	    {VectorRenderer::kFillNone, 0, 0},
	    {VectorRenderer::kFillForeground, VectorTest::kWhite, VectorTest::kWhite},
	    {VectorRenderer::kFillBackground, VectorTest::kBlue, VectorTest::kBlue},
	    {VectorRenderer::kFillGradient, 0x39E7, VectorTest::kWhite}, // row 1 of 4, row 4 of 4
	};
	for (const Case &c : cases) {
		Canvas canvas(5, 4);
		TestRenderer r;
		setUpRenderer(r, canvas, c.mode, 1);
		r.setGradientColors(0, 0, 0, 255, 255, 255);
		r.fillSurface();
		for (int x = 0; x < 5; ++x) {
			EXPECT_EQ(c.top, canvas.at(x, 0)) << c.mode;
			EXPECT_EQ(c.bottom, canvas.at(x, 3)) << c.mode;
		}
		EXPECT_TRUE(canvas.guardIntact());
	}
}

// A source picture whose every pixel tells where it came from.
Canvas numbered(int w, int h) {
	// The values are unique as long as the width is at most 16; (5, 4) becomes 0x145. They start
	// at 0x100, so a copied pixel cannot be mistaken for the zero of an untouched destination.
	Canvas c(w, h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			c.set(x, y, (uint16)(0x100 + y * 16 + x));
	return c;
}

TEST(VectorBlit, SurfaceBlitsCopyTheirRectangleAndClip) {
	struct Case {
		const char *name;
		// Selects the call and with it the mapping. A plain blit uses the same coordinates in
		// source and destination. A sub-surface blit puts source (0, 0) at the rectangle's corner,
		// so a corner at (-2, -1) makes destination (0, 0) show source (2, 1).
		bool sub;
		Common::Rect r;
		int srcDx, srcDy; // source pixel of destination (x, y) is (x + dx, y + dy)
		Common::Rect expectArea;
	} const cases[] = {
	    {"same rectangle", false, Common::Rect(2, 1, 5, 4), 0, 0, Common::Rect(2, 1, 5, 4)},
	    {"reaching past the destination", false, Common::Rect(6, 4, 30, 20), 0, 0, Common::Rect(6, 4, 8, 6)},
	    {"starting left of and above it", false, Common::Rect(-3, -2, 2, 2), 0, 0, Common::Rect(0, 0, 2, 2)},
	    {"sub-surface to a place", true, Common::Rect(3, 2, 6, 4), -3, -2, Common::Rect(3, 2, 6, 4)},
	    {"sub-surface past the edge", true, Common::Rect(5, 4, 15, 14), -5, -4, Common::Rect(5, 4, 8, 6)},
	    {"sub-surface from negative", true, Common::Rect(-2, -1, 3, 2), 2, 1, Common::Rect(0, 0, 3, 2)},
	    {"sub-surface larger than the source", true, Common::Rect(0, 0, 20, 20), 0, 0,
	     Common::Rect(0, 0, 6, 5)},
	};
	for (const Case &c : cases) {
		Canvas src = numbered(6, 5);
		Canvas dst(8, 6);
		TestRenderer r;
		r.setSurface(&dst.surface);
		if (c.sub)
			r.blitSubSurface(&src.surface, c.r);
		else
			r.blitSurface(&src.surface, c.r);
		for (int y = 0; y < 6; ++y)
			for (int x = 0; x < 8; ++x) {
				// The source's size limits the copy as well as the destination's. For the
				// rectangle starting at (6, 4) the expected area is columns 6 and 7, but the
				// source has columns 0 to 5, so the whole destination must stay 0.
				const bool in =
				    c.expectArea.contains((int16)x, (int16)y) && x + c.srcDx < 6 && y + c.srcDy < 5;
				// The condition also protects the read: outside the copied part the offsets can
				// lead to source coordinates that do not exist.
				const uint16 expected = in ? src.at(x + c.srcDx, y + c.srcDy) : 0;
				EXPECT_EQ(expected, dst.at(x, y)) << c.name << " " << x << "," << y;
			}
		EXPECT_TRUE(dst.guardIntact()) << c.name;
		EXPECT_TRUE(src.guardIntact()) << c.name;
	}
}

TEST(VectorBlit, AlphaBitmapIsCentredAndKeepsMagentaTransparent) {
	// Taken from the same pixel format as the surfaces, so it matches the stored key bit for bit.
	// The other bitmap values run from 0x200 to 0x43F and therefore equal neither this key nor the
	// blue background used below.
	const uint16 magenta = (uint16)VectorTest::format565().RGBToColor(255, 0, 255);
	Canvas bitmap(24, 24);
	for (int y = 0; y < 24; ++y)
		for (int x = 0; x < 24; ++x)
			bitmap.set(x, y, (x + y) % 3 == 0 ? magenta : (uint16)(0x200 + x + y * 24));
	Canvas dst(50, 40, VectorTest::kBlue);
	TestRenderer r;
	r.setSurface(&dst.surface);
	r.blitAlphaBitmap(&bitmap.surface, Common::Rect(5, 5, 45, 35)); // 40 x 30: 8 right, 3 down
	for (int y = 0; y < 40; ++y)
		for (int x = 0; x < 50; ++x) {
			// The bitmap's corner is the rectangle's corner plus half the spare room: 5 + (40 -
			// 24) / 2 = 13 across and 5 + (30 - 24) / 2 = 8 down. Every pixel outside the bitmap
			// or under a magenta one must keep the blue.
			const int bx = x - 13, by = y - 8;
			uint16 expected = VectorTest::kBlue;
			if (bx >= 0 && bx < 24 && by >= 0 && by < 24 && bitmap.at(bx, by) != magenta)
				expected = bitmap.at(bx, by);
			ASSERT_EQ(expected, dst.at(x, y)) << x << "," << y;
		}

	// A rectangle smaller than the bitmap keeps the bitmap at its corner; off the surface it is clipped.
	Canvas small(10, 10);
	r.setSurface(&small.surface);
	// The 5 x 2 rectangle leaves no room to centre in, so the bitmap's corner stays at (-3, 4).
	// Destination (x, y) then shows bitmap (x + 3, y - 4): (1, 4) reads (4, 0) and (0, 5) reads
	// (3, 1).
	r.blitAlphaBitmap(&bitmap.surface, Common::Rect(-3, 4, 2, 6));
	EXPECT_EQ(bitmap.at(4, 0), small.at(1, 4));
	EXPECT_EQ(bitmap.at(3, 1), small.at(0, 5));
	EXPECT_EQ(0, small.at(2, 5)); // magenta
	EXPECT_TRUE(small.guardIntact());
}

// A font of 3-pixel-wide, 4-pixel-high characters that marks each character's top-left pixel.
class DotFont : public Graphics::Font {
public:
	int getFontHeight() const override { return 4; }
	int getMaxCharWidth() const override { return 3; }
	int getCharWidth(byte) const override { return 3; }
	// Ignores the character and leaves one pixel per call, so a test can read each drawn position
	// exactly. The bounds check is needed because it writes to memory itself, and the write is 16
	// bits wide, so the target must have two-byte pixels.
	void drawChar(Graphics::Surface *dst, byte, int x, int y, uint32 color) const override {
		if (x >= 0 && y >= 0 && x < dst->width && y < dst->height)
			*(uint16 *)dst->getBasePtr(x, y) = (uint16)color;
	}
};

TEST(VectorText, VerticalPlacementInTheArea) {
	// Bottom alignment subtracts the font height from the lower edge: 11 - 4 = 7. Centring adds
	// half the spare height, rounded down: 1 + (11 - 4) / 2 = 4. When the font is as high as the
	// area or higher, the text starts at the top edge and not above it.
	struct Case {
		const char *name;
		Common::Rect area;
		GUI::ThemeRenderEnums::TextAlignVertical alignV;
		int expectY;
	} const cases[] = {
	    {"top", Common::Rect(2, 1, 20, 11), GUI::ThemeRenderEnums::kVAlignTop, 1},
	    {"none", Common::Rect(2, 1, 20, 11), GUI::ThemeRenderEnums::kVAlignInvalid, 1},
	    {"bottom", Common::Rect(2, 1, 20, 11), GUI::ThemeRenderEnums::kVAlignBottom, 7},
	    {"centre", Common::Rect(2, 1, 20, 12), GUI::ThemeRenderEnums::kVAlignCenter, 4},
	    {"area lower than the font", Common::Rect(2, 5, 20, 8), GUI::ThemeRenderEnums::kVAlignBottom, 5},
	    {"area as high as the font", Common::Rect(2, 5, 20, 9), GUI::ThemeRenderEnums::kVAlignCenter, 5},
	};
	DotFont font;
	for (const Case &c : cases) {
		Canvas canvas(24, 14);
		TestRenderer r;
		setUpRenderer(r, canvas, VectorRenderer::kFillNone, 1);
		r.drawString(&font, "ab", c.area, Graphics::kHAlignLeft, c.alignV, 0, false);
		EXPECT_EQ(VectorTest::kWhite, canvas.at(2, c.expectY)) << c.name;
		EXPECT_EQ(VectorTest::kWhite, canvas.at(5, c.expectY)) << c.name;
		// Two characters leave two dots, so the count rules out a stray or repeated character
		// anywhere else on the canvas.
		EXPECT_EQ(2, canvas.countNot(0)) << c.name;
	}

	// Right alignment within the width less deltax, shifted by deltax.
	Canvas canvas(24, 14);
	TestRenderer r;
	setUpRenderer(r, canvas, VectorRenderer::kFillNone, 1);
	// The area is 18 wide, less the shift of 2 leaves 16, and the text takes 6. The first dot is
	// therefore at 2 + 16 - 6 + 2 = 14.
	r.drawString(&font, "ab", Common::Rect(2, 1, 20, 11), Graphics::kHAlignRight,
	             GUI::ThemeRenderEnums::kVAlignTop, 2, false);
	EXPECT_EQ(VectorTest::kWhite, canvas.at(2 + 16 - 6 + 2, 1));
}

TEST(VectorShading, DimHalvesEveryChannelAndLuminanceGreys) {
	// Halving has to mask each channel. 0x0821 holds just the lowest bit of each, and a bare shift
	// of the whole value would give 0x0410, moving those bits into the neighbouring channels.
	// Luminance weighs the channels unequally: full red alone yields grey 62, against 219 for
	// white.
	struct Case {
		GUI::ThemeRenderEnums::ShadingStyle style;
		int times;
		uint16 from, to;
	} const cases[] = {
	    {GUI::ThemeRenderEnums::kShadingDim, 1, 0xFFFF, 0x7BEF},
	    {GUI::ThemeRenderEnums::kShadingDim, 2, 0xFFFF, 0x39E7}, // a quarter, rounded down
	    {GUI::ThemeRenderEnums::kShadingDim, 1, 0x0821, 0x0000}, // the low bits do not spill over
	    {GUI::ThemeRenderEnums::kShadingLuminance, 1, 0xFFFF,
	     (uint16)VectorTest::format565().RGBToColor(219, 219, 219)},
	    {GUI::ThemeRenderEnums::kShadingLuminance, 1, 0xF800,
	     (uint16)VectorTest::format565().RGBToColor(62, 62, 62)},
	    {GUI::ThemeRenderEnums::kShadingNone, 1, 0xFFFF, 0xFFFF},
	};
	for (const Case &c : cases) {
		// Packed rows, and rows with padding in the pitch (which must stay untouched).
		for (int padding : {0, 3}) {
			Canvas canvas(13, 3, c.from, padding);
			if (padding == 0) {
				// Packed: the guard band is outside the run, the rows lie back to back.
				canvas.surface.pitch = (uint16)(13 * 2);
				canvas.surface.height = 1; // a single row keeps the run inside the row
			}
			TestRenderer r;
			r.setSurface(&canvas.surface);
			// Each pass works on the result of the one before: two dims take 0xFFFF to 0x7BEF and
			// then to 0x39E7.
			for (int i = 0; i < c.times; ++i)
				r.applyScreenShading(c.style);
			EXPECT_EQ(c.to, canvas.at(0, 0)) << c.style;
			EXPECT_EQ(c.to, canvas.at(12, 0)) << c.style;
			// The packed variant was cut to one row, so the last row and the guard are checked for
			// the padded layout alone. There they show that shading reaches row 2 and leaves the
			// padding between rows as it was.
			if (padding) {
				EXPECT_EQ(c.to, canvas.at(12, 2)) << c.style;
				EXPECT_TRUE(canvas.guardIntact());
			}
		}
	}
}

TEST(VectorCopyFrame, HandsTheRectangleToTheOverlay) {
	TestSystem sys;
	sys.setOverlaySize(8, 6);
	Canvas src = numbered(8, 6);
	TestRenderer r;
	r.setSurface(&src.surface);
	r.copyFrame(&sys, Common::Rect(2, 1, 5, 3));
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 8; ++x) {
			const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
			// The overlay is expected to be 0 outside columns 2 to 4 and rows 1 to 2, since the
			// right and bottom edges of a rectangle are exclusive. Positions are the same in
			// surface and overlay.
			EXPECT_EQ(in ? src.at(x, y) : 0, *(const uint16 *)sys.overlay().getBasePtr(x, y))
			    << x << "," << y;
		}

	// A rectangle past the surface is cut to it; the whole frame copies everything.
	r.copyFrame(&sys, Common::Rect(6, 4, 40, 40));
	// Cut to the 8 x 6 surface, the rectangle is columns 6 and 7 and rows 4 and 5, so this is its
	// far corner. The earlier copy is still on the overlay; the whole-frame copy then has to
	// overwrite everything.
	EXPECT_EQ(src.at(7, 5), *(const uint16 *)sys.overlay().getBasePtr(7, 5));
	r.copyWholeFrame(&sys);
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 8; ++x)
			EXPECT_EQ(src.at(x, y), *(const uint16 *)sys.overlay().getBasePtr(x, y));
}

} // namespace
