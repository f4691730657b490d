// The layout tree: reflow of stacks with margins, spacing, fillers and centring, the root's sizing and
// centring, spaces, import and clone, and the look-ups. Expected numbers are worked out by hand.
#include "gui/theme/theme-layout.h"

#include <gtest/gtest.h>

#include "test/gui/theme/theme_fixture.h"

namespace {

using GUI::ThemeLayout;
using GUI::ThemeLayoutMain;
using GUI::ThemeLayoutSpacing;
using GUI::ThemeLayoutStacked;
using GUI::ThemeLayoutWidget;
using ThemeTest::Rect;

// Checks the layout tree by itself, with no theme document involved: the tests build small trees
// below a ThemeLayoutMain, reflow them from that root where positions matter, and compare the
// results with numbers worked out beforehand. The static helpers create a node and attach it in
// one step, so the order of the calls is the order of the children. A size or position of -1 means
// unset, and reflow fills it in from the ancestors, the siblings or the overlay. The engine
// fixture is still needed, because a root with unset geometry is centred on the overlay, 320 by
// 240 by default.
class LayoutTest : public ThemeTest::ThemeFixture {
protected:
	// A stack under the parent, added to it.
	static ThemeLayoutStacked *stack(ThemeLayout *parent, ThemeLayout::LayoutType type, int spacing,
	                                 bool centered = false) {
		// The parent is given twice: to the constructor, so that the node can look upwards, and to
		// addChild, which puts the node among the parent's children. Nothing here deletes the
		// node; the returned pointer is for reading results.
		ThemeLayoutStacked *s = new ThemeLayoutStacked(parent, type, spacing, centered);
		parent->addChild(s);
		return s;
	}
	static ThemeLayoutWidget *widget(ThemeLayout *parent, const char *name, int w, int h,
	                                 Graphics::TextAlign align = Graphics::kHAlignNone) {
		// The narrowing to int16 keeps -1 intact, so an unset size passes through as unset.
		ThemeLayoutWidget *wd = new ThemeLayoutWidget(parent, name, (int16)w, (int16)h, align);
		parent->addChild(wd);
		return wd;
	}
	static ThemeLayoutSpacing *space(ThemeLayout *parent, int size) {
		// A space has a single size; whether that becomes its width or its height depends on the
		// parent's direction.
		ThemeLayoutSpacing *s = new ThemeLayoutSpacing(parent, (int16)size);
		parent->addChild(s);
		return s;
	}
	// Reads the signed getters, so an unset size shows as -1 here, while getWidgetData reports the
	// same size as 65535.
	static Rect of(ThemeLayout *node) {
		return Rect{node->getX(), node->getY(), node->getWidth(), node->getHeight()};
	}
};

// The stack of the first examples: margins 10, 10, 4, 4 and spacing 2 in a 200 by 100 root.
TEST_F(LayoutTest, VerticalStackPlacesChildrenInsideItsMargins) {
	ThemeLayoutMain root(0, 0, 200, 100);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 2);
	v->setPadding(10, 10, 4, 4);
	ThemeLayoutWidget *a = widget(v, "a", -1, 20);
	ThemeLayoutWidget *b = widget(v, "b", -1, 20);
	root.reflowLayout();

	// The unset width becomes 200 - 10 - 10 = 180. The first child starts at the left and top
	// margins.
	EXPECT_EQ((Rect{10, 4, 180, 20}), of(a));
	// 4 + 20 + 2 = 26: top margin, first child, spacing.
	EXPECT_EQ((Rect{10, 26, 180, 20}), of(b));
	// 4 + 20 + 2 + 20 + 4 = 50; spacing counts between children and not after the last one.
	EXPECT_EQ(50, v->getHeight());
	EXPECT_EQ(200, v->getWidth());
}

TEST_F(LayoutTest, FillersShareWhatTheParentLeaves) {
	ThemeLayoutMain root(0, 0, 200, 100);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 2);
	v->setPadding(10, 10, 4, 4);
	widget(v, "a", -1, 20);
	widget(v, "b", -1, 20);
	ThemeLayoutWidget *filler = widget(v, "fill", -1, -1);
	root.reflowLayout();
	// 52 before sharing; 100 - 52 - 4 = 44.
	EXPECT_EQ((Rect{10, 48, 180, 44}), of(filler));
	// The 52 from before sharing plus the share of 44.
	EXPECT_EQ(96, v->getHeight());

	// A child after the filler: 64 before sharing, share 100 - 64 - 4 = 32, the child moved by it.
	ThemeLayoutWidget *after = widget(v, "after", -1, 10);
	// The second reflow has to start from the given sizes. If the filler kept its earlier 44, it
	// could not shrink to 32.
	root.reflowLayout();
	EXPECT_EQ((Rect{10, 48, 180, 32}), of(filler));
	// 48 + 32 + 2 = 82: the filler's top, its share and the spacing.
	EXPECT_EQ((Rect{10, 82, 180, 10}), of(after));
	EXPECT_EQ(96, v->getHeight());
}

TEST_F(LayoutTest, TwoFillersDropTheOddPixel) {
	ThemeLayoutMain root(0, 0, 45, 30);
	ThemeLayoutStacked *h = stack(&root, ThemeLayout::kLayoutHorizontal, 0);
	ThemeLayoutWidget *a = widget(h, "a", -1, 10);
	ThemeLayoutWidget *b = widget(h, "b", -1, 10);
	root.reflowLayout();
	// 45 / 2 is 22 in whole pixels. The one left over goes to neither child, so the stack ends at
	// 44.
	EXPECT_EQ((Rect{0, 0, 22, 10}), of(a));
	EXPECT_EQ((Rect{22, 0, 22, 10}), of(b));
	EXPECT_EQ(44, h->getWidth());
}

// More fillers than the eight a fixed list would hold: all share alike, in order.
TEST_F(LayoutTest, ManyFillersAllGetTheirShare) {
	ThemeLayoutMain root(0, 0, 100, 10);
	ThemeLayoutStacked *h = stack(&root, ThemeLayout::kLayoutHorizontal, 0);
	ThemeLayoutWidget *fillers[12];
	for (int i = 0; i < 12; ++i)
		fillers[i] = widget(h, "f", -1, 10);
	root.reflowLayout();
	// 100 / 12 = 8 each.
	for (int i = 0; i < 12; ++i)
		EXPECT_EQ((Rect{8 * i, 0, 8, 10}), of(fillers[i])) << i;
	// 12 * 8 = 96; the remaining 4 pixels stay unused.
	EXPECT_EQ(96, h->getWidth());
}

TEST_F(LayoutTest, UnsetWidthFollowsTheStackAsItGrows) {
	ThemeLayoutMain root(0, 0, 300, 200);
	ThemeLayoutStacked *outer = stack(&root, ThemeLayout::kLayoutHorizontal, 0);
	ThemeLayoutStacked *v = stack(outer, ThemeLayout::kLayoutVertical, 0);
	v->setPadding(5, 5, 0, 0);
	ThemeLayoutWidget *wide = widget(v, "wide", 100, 10);
	ThemeLayoutWidget *after = widget(v, "after", -1, 10);
	root.reflowLayout();
	EXPECT_EQ((Rect{5, 0, 100, 10}), of(wide));
	// The stack has already grown to 100 inside its margins when this child is reached, so the
	// unset width takes 100 and not the width of the root.
	EXPECT_EQ((Rect{5, 10, 100, 10}), of(after));

	// Coming first, the unset child asks the ancestors: 300 minus the outer stack's 0 + 0 margins and
	// its children's widths so far (the stack itself, still -1, plus spacing 0), minus 5 + 5.
	ThemeLayoutMain root2(0, 0, 300, 200);
	ThemeLayoutStacked *outer2 = stack(&root2, ThemeLayout::kLayoutHorizontal, 0);
	ThemeLayoutStacked *v2 = stack(outer2, ThemeLayout::kLayoutVertical, 0);
	v2->setPadding(5, 5, 0, 0);
	ThemeLayoutWidget *first = widget(v2, "first", -1, 10);
	root2.reflowLayout();
	// Subtracting the stack's own -1 adds a pixel: 300 - (-1) = 301, and 301 - 10 = 291.
	EXPECT_EQ((Rect{5, 0, 291, 10}), of(first));
}

TEST_F(LayoutTest, CentredStackCentresNarrowChildren) {
	ThemeLayoutMain root(0, 0, 100, 100);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 0, true);
	v->setPadding(7, 7, 0, 0);
	ThemeLayoutWidget *narrow = widget(v, "narrow", 31, 10);
	ThemeLayoutWidget *full = widget(v, "full", 100, 10);
	ThemeLayoutWidget *wider = widget(v, "wider", 120, 10);
	root.reflowLayout();
	EXPECT_EQ((Rect{35, 0, 31, 10}), of(narrow)); // 50 - 15, the margin not added
	// A child as wide as the root is not centred and starts at the left margin, as does the wider
	// one below.
	EXPECT_EQ((Rect{7, 10, 100, 10}), of(full));
	EXPECT_EQ((Rect{7, 20, 120, 10}), of(wider));

	ThemeLayoutMain root2(0, 0, 100, 40);
	ThemeLayoutStacked *h = stack(&root2, ThemeLayout::kLayoutHorizontal, 0, true);
	ThemeLayoutWidget *low = widget(h, "low", 10, 11);
	root2.reflowLayout();
	// In a horizontal stack the centring works on the height, and each half is rounded down by
	// itself: 40 / 2 - 11 / 2.
	EXPECT_EQ((Rect{0, 15, 10, 11}), of(low)); // 20 - 5
}

TEST_F(LayoutTest, SpacesTakeTheirShapeFromTheParent) {
	ThemeLayoutMain root(0, 0, 100, 50);
	ThemeLayoutStacked *h = stack(&root, ThemeLayout::kLayoutHorizontal, 0);
	widget(h, "a", 30, 10);
	ThemeLayoutSpacing *hs = space(h, -1);
	ThemeLayoutWidget *b = widget(h, "b", 30, 10);
	// Before any reflow the space already has its shape: its size runs along the stack, and it is
	// 1 pixel across.
	EXPECT_EQ(-1, hs->getWidth());
	EXPECT_EQ(1, hs->getHeight());
	root.reflowLayout();
	// A space of -1 is a filler: 100 - 30 - 30 = 40, which pushes the next child to 70.
	EXPECT_EQ((Rect{30, 0, 40, 1}), of(hs));
	EXPECT_EQ((Rect{70, 0, 30, 10}), of(b));

	ThemeLayoutMain root2(0, 0, 100, 50);
	ThemeLayoutStacked *v = stack(&root2, ThemeLayout::kLayoutVertical, 0);
	ThemeLayoutSpacing *vs = space(v, 7);
	EXPECT_EQ(1, vs->getWidth());
	EXPECT_EQ(7, vs->getHeight());

	ThemeLayoutMain root3(0, 0, 100, 50);
	ThemeLayoutSpacing *rs = space(&root3, 7);
	// The root is neither a horizontal nor a vertical stack, so the size of 7 is applied to
	// neither side.
	EXPECT_EQ(-1, rs->getWidth());
	EXPECT_EQ(-1, rs->getHeight());
}

TEST_F(LayoutTest, RootOfUnsetGeometryCentresItsContent) {
	ThemeLayoutMain root(-1, -1, -1, -1);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 0);
	widget(v, "box", 200, 100);
	root.reflowLayout();
	// The root takes the size of its content, then x = 320 / 2 - 200 / 2 = 60 and y = 240 / 2 -
	// 100 / 2 = 70.
	EXPECT_EQ((Rect{60, 70, 200, 100}), of(&root));

	// The overlay has to change before the next root is reflowed, since the centring depends on
	// its size.
	setOverlay(321, 201);
	ThemeLayoutMain odd(-1, -1, -1, -1);
	ThemeLayoutStacked *v2 = stack(&odd, ThemeLayout::kLayoutVertical, 0);
	widget(v2, "box", 101, 51);
	odd.reflowLayout();
	EXPECT_EQ((Rect{160 - 50, 100 - 25, 101, 51}), of(&odd));
}

TEST_F(LayoutTest, EmptyStackKeepsItsMargins) {
	ThemeLayoutMain root(0, 0, 100, 100);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 9);
	v->setPadding(1, 2, 3, 4);
	root.reflowLayout();
	// Top 3 plus bottom 4. With no children the spacing of 9 is neither added nor taken off.
	EXPECT_EQ(7, v->getHeight());
	ThemeLayoutStacked *h = stack(v, ThemeLayout::kLayoutHorizontal, 9);
	h->setPadding(1, 2, 3, 4);
	root.reflowLayout();
	// Left 1 plus right 2, the same rule along the other direction.
	EXPECT_EQ(3, h->getWidth());
}

TEST_F(LayoutTest, MarginsAndSpacingAreEightBitValues) {
	ThemeLayoutMain root(0, 0, 100, 100);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 300); // 300 & 0xFF = 44
	v->setPadding((int8)-3, 0, 0, 0);
	ThemeLayoutWidget *a = widget(v, "a", 10, 10);
	ThemeLayoutWidget *b = widget(v, "b", 10, 10);
	root.reflowLayout();
	// The margin is signed, so -3 moves the children left of the stack's edge.
	EXPECT_EQ((Rect{-3, 0, 10, 10}), of(a));
	// 10 + 44 = 54, with the spacing cut down to its low eight bits.
	EXPECT_EQ((Rect{-3, 54, 10, 10}), of(b));
}

TEST_F(LayoutTest, RootLaysOutOnlyItsFirstChild) {
	ThemeLayoutMain root(5, 6, 100, 100);
	ThemeLayoutStacked *first = stack(&root, ThemeLayout::kLayoutVertical, 0);
	ThemeLayoutStacked *second = stack(&root, ThemeLayout::kLayoutVertical, 0);
	widget(first, "a", 10, 10);
	ThemeLayoutWidget *b = widget(second, "b", 10, 10);
	root.reflowLayout();
	EXPECT_EQ(100, first->getWidth());
	EXPECT_EQ((Rect{0, 0, 10, 10}), of(b));
	// All four values of the root were given, so reflow leaves them alone.
	EXPECT_EQ((Rect{5, 6, 100, 100}), of(&root));
}

TEST_F(LayoutTest, ImportCopiesChildrenOrTheWholeStack) {
	ThemeLayoutMain source(0, 0, 100, 100);
	ThemeLayoutStacked *sv = stack(&source, ThemeLayout::kLayoutVertical, 0);
	widget(sv, "x", 10, 10);
	widget(sv, "y", 20, 20);

	ThemeLayoutMain target(0, 0, 100, 100);
	ThemeLayoutStacked *tv = stack(&target, ThemeLayout::kLayoutVertical, 0);
	tv->importLayout(&source);
	// Both stacks are vertical, so the two widgets arrive directly, without the source's stack
	// around them.
	ASSERT_EQ(2u, tv->getChildren().size());
	EXPECT_EQ(ThemeLayout::kLayoutWidget, tv->getChildren()[0]->getLayoutType());
	// The copies must point to their new parent, because reflow looks upwards through that
	// pointer.
	EXPECT_EQ(tv, tv->getChildren()[1]->getParent());

	ThemeLayoutStacked *th = stack(tv, ThemeLayout::kLayoutHorizontal, 0);
	th->importLayout(&source);
	// Here the directions differ, so the source's stack is copied as a single child that keeps its
	// own direction.
	ASSERT_EQ(1u, th->getChildren().size());
	ThemeLayout *copy = th->getChildren()[0];
	EXPECT_EQ(ThemeLayout::kLayoutVertical, copy->getLayoutType());
	EXPECT_EQ(2u, copy->getChildren().size());
	EXPECT_EQ(copy, copy->getChildren()[0]->getParent());

	// The copies are independent of the source.
	target.reflowLayout();
	int16 x, y;
	uint16 w, h;
	ASSERT_TRUE(target.getWidgetData("y", x, y, w, h));
	// The first "y" found is the one directly in the target stack, placed below the 10 pixels of
	// "x".
	EXPECT_EQ((Rect{0, 10, 20, 20}), (Rect{x, y, w, h}));
	ASSERT_TRUE(source.getWidgetData("y", x, y, w, h));
	// The source was not reflowed, so its "y" is still at 0, 0.
	EXPECT_EQ((Rect{0, 0, 20, 20}), (Rect{x, y, w, h}));

	ThemeLayoutMain empty(0, 0, 10, 10);
	th->importLayout(&empty);
	// Importing from a root without children adds nothing.
	EXPECT_EQ(1u, th->getChildren().size());
	// A root cannot be cloned; the answer is null.
	EXPECT_EQ(nullptr, source.makeClone(nullptr));
}

TEST_F(LayoutTest, LookUpsAnswerTheFirstMatchInDepthFirstOrder) {
	ThemeLayoutMain root(3, 4, 100, 100);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 0);
	ThemeLayoutStacked *inner = stack(v, ThemeLayout::kLayoutHorizontal, 0);
	widget(inner, "twin", 10, 5, Graphics::kHAlignRight);
	widget(v, "twin", 20, 6, Graphics::kHAlignCentre);
	widget(v, "Case", 20, 6, Graphics::kHAlignNone);
	space(v, 4);
	root.setTextHAlign(Graphics::kHAlignCentre);
	// Not reflowed: the widths and heights stay as given, an unset one reads as 65535.
	ThemeLayoutWidget *unset = widget(v, "unset", -1, -1);
	(void)unset;

	int16 x, y;
	uint16 w, h;
	ASSERT_TRUE(root.getWidgetData("twin", x, y, w, h));
	// The nested stack comes first, so its "twin" of width 10 is found before the outer one of
	// width 20.
	EXPECT_EQ(10, w);
	ASSERT_TRUE(root.getWidgetData("unset", x, y, w, h));
	EXPECT_EQ(65535, w);
	EXPECT_EQ(65535, h);
	ASSERT_TRUE(root.getWidgetData("", x, y, w, h));
	// The root's own name is the empty string.
	EXPECT_EQ((Rect{3, 4, 100, 100}), (Rect{x, y, w, h}));
	// Names are compared with their case: "Case" exists, "case" does not.
	EXPECT_FALSE(root.getWidgetData("case", x, y, w, h));
	EXPECT_FALSE(root.getWidgetData("none", x, y, w, h));

	EXPECT_EQ(Graphics::kHAlignRight, root.getWidgetTextHAlign("twin"));
	EXPECT_EQ(Graphics::kHAlignNone, root.getWidgetTextHAlign("Case"));
	EXPECT_EQ(Graphics::kHAlignCentre, root.getWidgetTextHAlign(""));
	EXPECT_EQ(Graphics::kHAlignNone, root.getWidgetTextHAlign("nothing"));
}

TEST_F(LayoutTest, ResetRestoresTheGivenGeometry) {
	ThemeLayoutMain root(-1, 8, 50, -1);
	ThemeLayoutStacked *v = stack(&root, ThemeLayout::kLayoutVertical, 0);
	widget(v, "a", 10, 10);
	root.reflowLayout();
	// Only the unset values are filled in: x = 320 / 2 - 50 / 2 = 135, and the height of 10 comes
	// from the content.
	EXPECT_EQ((Rect{135, 8, 50, 10}), of(&root));
	root.resetLayout();
	EXPECT_EQ((Rect{-1, 8, 50, -1}), of(&root));
}

} // namespace
