// Point-in-polygon tests on the boundary rules that decide which key a click on an edge hits, and the
// image map's area table: duplicates, removal and look-up.
#include "backend/vkeybd/image-map.h"

#include <gtest/gtest.h>

#include <string>

#include "test/support/capture_output.h"

namespace {

// Checks which points a polygon holds and which named area an image map returns for a point. The
// square built here runs clockwise on a screen whose y grows downwards, or the other way round
// when reversed, and that winding decides whether its left and right edges count as inside. The
// area tests fill each polygon through the pointer createArea returns, so the map must see points
// added later.
Common::Polygon square(bool reversed, int16 x0 = 0) {
	const int16 pts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
	Common::Polygon p;
	for (int i = 0; i < 4; ++i) {
		const int k = reversed ? 3 - i : i;
		p.addPoint((int16)(pts[k][0] + x0), pts[k][1]);
	}
	return p;
}

// Rows are half-open for both windings: y = 0 is outside and y = 10 is inside. The sides follow
// the winding: x = 0 and x = 10 are inside the forward square and outside the reversed one.
TEST(PolygonTest, ContainmentFollowsTheCrossingsRuleOnEdgesAndCorners) {
	struct Case {
		bool reversed;
		int16 x, y;
		bool inside;
	} cases[] = {
	    {false, 5, 5, true},   {false, -1, 5, false}, {false, 11, 5, false}, {false, 0, 5, true},
	    {false, 10, 5, true},  {false, 5, 0, false},  {false, 5, 10, true},  {false, 0, 0, false},
	    {false, 10, 0, false}, {false, 0, 10, true},  {false, 10, 10, true}, {false, 5, -1, false},
	    {false, 5, 11, false}, {true, 5, 5, true},    {true, 0, 5, false},   {true, 10, 5, false},
	    {true, 5, 0, false},   {true, 5, 10, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << (c.reversed ? "reversed " : "") << c.x << "," << c.y);
		EXPECT_EQ(square(c.reversed).contains(c.x, c.y), c.inside);
	}
}

TEST(PolygonTest, SharedEdgeBelongsToBothAndDegenerateRowsHoldNothing) {
	// The right edge of one square and the left edge of its neighbour both hold x = 10, so
	// touching areas can both claim a click.
	EXPECT_TRUE(square(false).contains(10, 5));
	EXPECT_TRUE(square(false, 10).contains(10, 5));

	Common::Polygon empty;
	EXPECT_FALSE(empty.contains(0, 0));

	// Every vertex on or above the row (y >= py) or every one below: no edge crosses the row.
	Common::Polygon high;
	high.addPoint(0, 5);
	high.addPoint(10, 5);
	high.addPoint(5, 9);
	EXPECT_FALSE(high.contains(5, 5));
	EXPECT_FALSE(high.contains(5, 4));
	Common::Polygon low;
	low.addPoint(0, 0);
	low.addPoint(10, 0);
	low.addPoint(5, 4);
	EXPECT_FALSE(low.contains(5, 5));

	// A triangle; far coordinates do not overflow the products.
	Common::Polygon tri;
	tri.addPoint(-30000, -30000);
	tri.addPoint(30000, -30000);
	tri.addPoint(0, 30000);
	EXPECT_TRUE(tri.contains(0, 0));
	// At y = 29000 the triangle reaches only 500 to each side of x = 0, so this point is far
	// outside. Coordinate differences go up to 60000, and a product such as 59000 * 60000 no
	// longer fits a signed 32-bit integer.
	EXPECT_FALSE(tri.contains(29000, 29000));
}

TEST(PolygonTest, BoundingRectangleAlwaysHoldsTheOrigin) {
	Common::Polygon p;
	p.addPoint(20, 30);
	EXPECT_EQ(p.getPointCount(), 1u);
	// The far sides are the largest coordinates themselves, not one past them: (20, 30) gives
	// right 20 and bottom 30.
	const Common::Rect &r = p.getBoundingRect();
	EXPECT_EQ(r.top, 0);
	EXPECT_EQ(r.left, 0);
	EXPECT_EQ(r.bottom, 30);
	EXPECT_EQ(r.right, 20);
	p.addPoint(Common::Point(-5, 40));
	EXPECT_EQ(p.getBoundingRect().left, -5);
	EXPECT_EQ(p.getBoundingRect().bottom, 40);
}

TEST(ImageMapTest, AreasAreUniqueByCaseSensitiveNameAndRemovable) {
	Common::ImageMap map;
	EXPECT_EQ(map.findMapArea(5, 5), "");

	Common::Polygon *a = map.createArea("key");
	ASSERT_NE(a, nullptr);
	a->addPoint(0, 0);
	a->addPoint(10, 0);
	a->addPoint(10, 10);
	a->addPoint(0, 10);

	std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(map.createArea("key"), nullptr); });
	EXPECT_NE(err.find("WARNING: Image map already contains an area with target of 'key'!"),
	          std::string::npos);
	EXPECT_EQ(map.getArea("key")->getPointCount(), 4u); // the first stays as it was
	// This area gets no points, so it cannot answer for (5, 5) in the look-ups below, even once
	// "key" is removed.
	EXPECT_NE(map.createArea("KEY"), nullptr);          // another name
	EXPECT_EQ(map.getAreaCount(), 2u);

	EXPECT_EQ(map.findMapArea(5, 5), "key");
	EXPECT_EQ(map.findMapArea(50, 5), "");

	map.removeArea("key");
	map.removeArea("missing");
	EXPECT_EQ(map.getArea("key"), nullptr);
	EXPECT_EQ(map.findMapArea(5, 5), "");
	EXPECT_NE(map.createArea("key"), nullptr);

	map.removeAllAreas();
	EXPECT_EQ(map.getAreaCount(), 0u);
}

TEST(ImageMapTest, LookUpFindsEachKeyOfARow) {
	Common::ImageMap map;
	for (int i = 0; i < 20; ++i) {
		Common::Polygon *p = map.createArea("k" + Common::String::printf("%d", i));
		ASSERT_NE(p, nullptr);
		// Key i spans x from i * 10 to i * 10 + 9, so neighbours share no edge and each probe has
		// a single answer.
		p->addPoint((int16)(i * 10), 0);
		p->addPoint((int16)(i * 10 + 9), 0);
		p->addPoint((int16)(i * 10 + 9), 9);
		p->addPoint((int16)(i * 10), 9);
	}
	for (int i = 0; i < 20; ++i) {
		EXPECT_EQ(map.findMapArea((int16)(i * 10 + 4), 4), Common::String::printf("k%d", i));
		EXPECT_EQ(map.findMapArea((int16)(i * 10 + 9), 9), Common::String::printf("k%d", i)); // far edges
		EXPECT_EQ(map.findMapArea((int16)(i * 10 + 4), 10), "");
	}
}

} // namespace
