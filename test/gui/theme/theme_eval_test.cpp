// The layout database: variables and built-ins, dialogs and their placement, widgets with types,
// imports, the look-up names; and golden rectangles of small theme documents on three overlay sizes,
// worked out by hand from the reflow arithmetic.
#include "gui/theme/theme-eval.h"

#include <gtest/gtest.h>

#include "test/gui/theme/theme_fixture.h"

namespace {

using GUI::ThemeLayout;
using TestSupport::runInChild;
using ThemeTest::Rect;

// The helpers eval() and rect() come from ThemeFixture. These tests build layouts by direct calls,
// in the nesting order addDialog, addLayout, widgets, closeLayout, closeDialog, and then read the
// results back. None of them sets an overlay size, so their expected numbers rest on the fixture
// starting at 320x240.
class EvalTest : public ThemeTest::ThemeFixture {};

TEST_F(EvalTest, VariablesShadowBuiltinsUntilReset) {
	EXPECT_EQ(160, eval().getVar("kThumbnailWidth"));
	EXPECT_EQ(100, eval().getVar("kThumbnailHeight"));
	EXPECT_EQ(120, eval().getVar("kThumbnailHeight2"));
	// hasVar tells a missing variable from one that is set, while getVar with a second argument
	// returns that argument for a missing name instead of ending the program.
	EXPECT_FALSE(eval().hasVar("Globals.X"));
	EXPECT_EQ(-7, eval().getVar("Globals.X", -7));

	// A set variable hides the built-in of the same name without destroying it: after reset() the
	// lookup falls through to 160 again, whereas Globals.X, which has no built-in behind it, is
	// gone.
	eval().setVar("kThumbnailWidth", 200);
	eval().setVar("Globals.X", 3);
	EXPECT_EQ(200, eval().getVar("kThumbnailWidth"));
	EXPECT_EQ(3, eval().getVar("Globals.X"));
	EXPECT_FALSE(eval().hasVar("globals.x")); // names are case-sensitive

	eval().reset();
	EXPECT_EQ(160, eval().getVar("kThumbnailWidth"));
	EXPECT_FALSE(eval().hasVar("Globals.X"));
}

TEST_F(EvalTest, MissingVariableIsFatal) {
	// Without a fallback argument a missing name ends the process with status 1, so the call runs
	// in a child and the test judges it by exit status and captured error text.
	const TestSupport::ChildResult r = runInChild([&] { eval().getVar("Globals.Nothing"); });
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("CRITICAL: Missing variable: 'Globals.Nothing'")) << r.err;
}

TEST_F(EvalTest, DialogPlacementFromOverlays) {
	// The last argument is the inset, taken off on all four sides: 0 gives the full 320x240, and
	// 10 gives an origin of (10, 10) and a size of 320 - 20 by 240 - 20.
	eval().addDialog("Dialog.Launcher", "screen", true, 0);
	eval().closeDialog();
	EXPECT_EQ((Rect{0, 0, 320, 240}), rect("Launcher"));
	EXPECT_EQ(1, eval().getVar("Dialog.Launcher.Enabled"));

	eval().addDialog("Dialog.Inset", "screen", false, 10);
	eval().closeDialog();
	EXPECT_EQ((Rect{10, 10, 300, 220}), rect("Dialog.Inset"));
	EXPECT_EQ(0, eval().getVar("Dialog.Inset.Enabled"));

	// A dialog can be laid over an earlier one by its full name. Launcher fills the screen, so an
	// inset of 5 gives 310x230 at (5, 5).
	eval().addDialog("Dialog.Over", "Dialog.Launcher", true, 5);
	eval().closeDialog();
	EXPECT_EQ((Rect{5, 5, 310, 230}), rect("Over"));

	// The dialog named as overlay must already have been added. The four-argument form treats an
	// unknown one as fatal, hence the child process.
	const TestSupport::ChildResult r =
	    runInChild([&] { eval().addDialog("Dialog.X", "Dialog.Later", true, 0); });
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Error when loading dialog position for 'Dialog.Later'"))
	    << r.err;

	// The form with a string argument reports the same failure by returning false and filling in
	// the message, so it can run in the test process. The refused dialog gets no placement:
	// looking it up gives the -999 rectangle that stands for "not found".
	Common::String failure;
	EXPECT_FALSE(eval().addDialog("Dialog.X", "Dialog.Later", true, 0, failure));
	EXPECT_STREQ("Error when loading dialog position for 'Dialog.Later'", failure.c_str());
	EXPECT_EQ((Rect{-999, -999, -999, -999}), rect("X"));
}

TEST_F(EvalTest, LayoutsTakeGlobalSpacingAndPadding) {
	eval().addDialog("Dialog.D", "screen", true, 0);
	// A spacing of -1 asks for the global value. Nothing has set Globals.Layout.Spacing yet, so
	// the default 4 applies and b starts at 10 + 4 = 14.
	eval().addLayout(ThemeLayout::kLayoutVertical, -1, false);
	eval().addWidget("a", 10, 10, "", true, Graphics::kHAlignNone);
	eval().addWidget("b", 10, 10, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();
	EXPECT_EQ((Rect{0, 14, 10, 10}), rect("D.b")); // default spacing 4

	// The globals are set before the dialog is built again, and the new tree picks them up: x is
	// the left padding 3, and y is 2 + 10 + 6 = 18.
	eval().setVar("Globals.Layout.Spacing", 6);
	eval().setVar("Globals.Padding.Left", 3);
	eval().setVar("Globals.Padding.Top", 2);
	eval().addDialog("Dialog.D", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, -1, false);
	eval().addWidget("a", 10, 10, "", true, Graphics::kHAlignNone);
	eval().addWidget("b", 10, 10, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();
	EXPECT_EQ((Rect{3, 18, 10, 10}), rect("D.b"));

	// addPadding overrides the global margins of the open layout.
	eval().addDialog("Dialog.D", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
	// Both global margins give way, not just the one with a non-zero value: x becomes 1 instead of
	// 3, and y becomes 0 instead of 2.
	eval().addPadding(1, 0, 0, 0);
	eval().addWidget("a", 10, 10, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();
	EXPECT_EQ((Rect{1, 0, 10, 10}), rect("D.a"));
}

TEST_F(EvalTest, WidgetTypeValuesTakePrecedence) {
	// Values for a widget type are ordinary variables named Globals.<type>.<property>. No width is
	// set for Button, so the widget's own 40 stays while its height 30 and left alignment are
	// replaced.
	eval().setVar("Globals.Button.Height", 20);
	eval().setVar("Globals.Button.Align", Graphics::kHAlignRight);
	eval().addDialog("Dialog.D", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
	eval().addWidget("typed", 40, 30, "Button", false, Graphics::kHAlignLeft);
	// Nothing is defined for the type Other, so the widget's own values hold. Its y of 20 also
	// shows that the stack advanced by the typed height 20, not by the 30 passed in.
	eval().addWidget("untyped", 40, 30, "Other", true, Graphics::kHAlignCentre);
	eval().closeLayout();
	eval().closeDialog();
	EXPECT_EQ((Rect{0, 0, 40, 20}), rect("D.typed"));
	EXPECT_EQ((Rect{0, 20, 40, 30}), rect("D.untyped"));
	EXPECT_EQ(Graphics::kHAlignRight, eval().getWidgetTextHAlign("D.typed"));
	EXPECT_EQ(Graphics::kHAlignCentre, eval().getWidgetTextHAlign("Dialog.D.untyped"));
	// A name that stops at the dialog has no widget to take an alignment from, so the result is
	// kHAlignNone.
	EXPECT_EQ(Graphics::kHAlignNone, eval().getWidgetTextHAlign("D"));
	EXPECT_EQ(0, eval().getVar("Dialog.D.typed.Enabled"));
	EXPECT_EQ(1, eval().getVar("Dialog.D.untyped.Enabled"));
}

TEST_F(EvalTest, LookUpNames) {
	eval().addDialog("Dialog.Launcher", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
	eval().addWidget("Start", 10, 10, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();

	// The "Dialog." prefix is optional in a look-up, and parts after the widget name are ignored,
	// so "Start.Extra" still finds Start. An unknown dialog or widget gives the -999 rectangle or
	// kHAlignNone rather than a fatal error.
	EXPECT_EQ((Rect{0, 0, 320, 240}), rect("Launcher"));
	EXPECT_EQ((Rect{0, 0, 320, 240}), rect("Dialog.Launcher"));
	EXPECT_EQ((Rect{0, 0, 10, 10}), rect("Launcher.Start"));
	EXPECT_EQ((Rect{0, 0, 10, 10}), rect("Dialog.Launcher.Start.Extra"));
	EXPECT_EQ((Rect{-999, -999, -999, -999}), rect("Launcher.Nonexistent"));
	EXPECT_EQ((Rect{-999, -999, -999, -999}), rect("Other"));
	EXPECT_EQ(Graphics::kHAlignNone, eval().getWidgetTextHAlign("Other.Start"));
}

TEST_F(EvalTest, RedefinedDialogKeepsOnlyTheSecondTree) {
	eval().addDialog("Dialog.D", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
	eval().addWidget("old", 10, 10, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();
	// Adding a dialog under a name in use replaces its tree instead of appending to it, so "old"
	// can no longer be found.
	eval().addDialog("Dialog.D", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
	eval().addWidget("new", 10, 10, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();
	EXPECT_EQ(-999, rect("D.old").x);
	EXPECT_EQ(0, rect("D.new").x);
	EXPECT_FALSE(eval().addImportedLayout("Dialog.Unknown"));
}

// Dialogs importing each other over and over would grow exponentially; the copy that would pass the
// node limit is refused.
TEST_F(EvalTest, ImportsStopAtTheNodeLimit) {
	// D0 holds two widgets and each later dialog imports its predecessor twice, so the count
	// doubles every step: D1 has 4, D2 has 8, D10 would have 2048.
	eval().addDialog("Dialog.D0", "screen", true, 0);
	eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
	eval().addWidget("w", 1, 1, "", true, Graphics::kHAlignNone);
	eval().addWidget("w", 1, 1, "", true, Graphics::kHAlignNone);
	eval().closeLayout();
	eval().closeDialog();
	bool refused = false;
	// The bound of 40 ends the loop even if no import is refused; the check after it then fails.
	for (int i = 1; i < 40 && !refused; ++i) {
		const Common::String name = Common::String::printf("Dialog.D%d", i);
		const Common::String previous = Common::String::printf("Dialog.D%d", i - 1);
		eval().addDialog(name, "screen", true, 0);
		eval().addLayout(ThemeLayout::kLayoutVertical, 0, false);
		// A refused import returns false, and the || skips the second import once the first is
		// refused. The layout and dialog are still closed before the loop ends.
		refused = !eval().addImportedLayout(previous) || !eval().addImportedLayout(previous);
		eval().closeLayout();
		eval().closeDialog();
	}
	EXPECT_TRUE(refused);
}

// Golden documents -----------------------------------------------------------------------------------

struct Golden {
	// Looked up through rect(), so it may leave out the "Dialog." prefix. A dialog's rectangle is
	// in overlay coordinates, a widget's is relative to its dialog: Main.Title is at (10, 4)
	// although Main itself starts at (8, 8).
	const char *name;
	Rect r320x240, r320x200, r640x480;
};

class GoldenTest : public ThemeTest::ThemeFixture {
protected:
	// Checks one document against its table on all three overlays. The order of sizes must match
	// the order of the rectangles in Golden, since the index s selects both.
	void check(const char *doc, const Golden *cases, size_t count) {
		const int sizes[3][2] = {{320, 240}, {320, 200}, {640, 480}};
		for (int s = 0; s < 3; ++s) {
			// The overlay is set before parsing because placement and resolution-dependent
			// definitions are worked out from it; the document is therefore parsed afresh for each
			// size.
			setOverlay(sizes[s][0], sizes[s][1]);
			// A failed ASSERT_TRUE returns from check() alone, so the calling test carries on with
			// whatever follows.
			ASSERT_TRUE(parse(doc)) << _err;
			for (size_t i = 0; i < count; ++i) {
				const Rect &want = s == 0   ? cases[i].r320x240
				                   : s == 1 ? cases[i].r320x200
				                            : cases[i].r640x480;
				EXPECT_EQ(want, rect(cases[i].name))
				    << cases[i].name << " on " << sizes[s][0] << "x" << sizes[s][1];
			}
		}
	}
};

// A full-screen dialog with an inset: a title, a list that takes the free height and a button row
// whose leading space takes the free width; buttons sized by their type.
TEST_F(GoldenTest, ScreenDialogWithFillers) {
	// On 320x240 the root is 304 wide and the row 304 - 20 = 284. The space takes 284 - 152 = 132,
	// so Cancel starts at 10 + 132 + 4 = 146 and Ok at 146 + 72 + 4 = 222. Ok asks for a height of
	// 30, but its type's 16 wins. The 52 used for the list is 4 + 16 + 6 + 6 + 16 + 4, leaving 224
	// - 52 - 4 = 168.
	const char *doc = "<layout_info>"
	                  "  <globals>"
	                  "    <def var='Line.Height' value='16'/>"
	                  "    <widget name='Button' size='72, 16'/>"
	                  "  </globals>"
	                  "  <dialog name='Main' overlays='screen' inset='8'>"
	                  "    <layout type='vertical' padding='10, 10, 4, 4' spacing='6'>"
	                  "      <widget name='Title' height='Globals.Line.Height'/>"
	                  "      <widget name='List'/>"
	                  "      <layout type='horizontal' padding='0, 0, 0, 0' spacing='4'>"
	                  "        <space/>"
	                  "        <widget name='Cancel' type='Button'/>"
	                  "        <widget name='Ok' type='Button' height='30'/>"
	                  "      </layout>"
	                  "    </layout>"
	                  "  </dialog>"
	                  "</layout_info>";
	// Dialog: inset on every side. Title: the stack's width less 10 + 10. List: the root's height less
	// the stack's 52 before sharing and the bottom margin. Buttons: the space gets the row's width
	// (root width - 20) less 4 + 72 + 4 + 72.
	const Golden cases[] = {
	    {"Main", {8, 8, 304, 224}, {8, 8, 304, 184}, {8, 8, 624, 464}},
	    {"Main.Title", {10, 4, 284, 16}, {10, 4, 284, 16}, {10, 4, 604, 16}},
	    {"Main.List", {10, 26, 284, 168}, {10, 26, 284, 128}, {10, 26, 604, 408}},
	    {"Main.Cancel", {146, 200, 72, 16}, {146, 160, 72, 16}, {466, 440, 72, 16}},
	    {"Main.Ok", {222, 200, 72, 16}, {222, 160, 72, 16}, {542, 440, 72, 16}},
	};
	check(doc, cases, sizeof(cases) / sizeof(cases[0]));
}

// A dialog sized by its content and centred on the overlay; a centred stack; a resolution-dependent
// variable used for a space and a height; a global widget placed by percentages and from the bottom.
TEST_F(GoldenTest, CentredDialogSizedByContent) {
	// The second Gap applies on the 640-wide overlay and replaces the first, making the dialog 99
	// high instead of 79. Halves are cut to whole pixels before subtracting: y is 120 - 39 = 81 on
	// 320x240, not 80, and Short sits at 105 - 15 = 90.
	const char *doc = "<layout_info>"
	                  "  <globals>"
	                  "    <def var='Gap' value='10'/>"
	                  "    <def var='Gap' value='20' resolution='640xY'/>"
	                  "    <widget name='Box' size='50%, 20' pos='center, 10b'/>"
	                  "  </globals>"
	                  "  <dialog name='Prompt' overlays='screen_center'>"
	                  "    <layout type='vertical' padding='5, 5, 5, 5' spacing='3' center='true'>"
	                  "      <widget name='Message' width='200' height='30'/>"
	                  "      <widget name='Short' width='31' height='10'/>"
	                  "      <space size='Globals.Gap'/>"
	                  "      <widget name='Button' width='60' height='Globals.Gap'/>"
	                  "    </layout>"
	                  "  </dialog>"
	                  "</layout_info>";
	// Width 200 + 5 + 5; height 5 + 30 + 3 + 10 + 3 + gap + 3 + gap + 5; centred children at
	// 105 - half their width.
	const Golden cases[] = {
	    {"Prompt", {55, 81, 210, 79}, {55, 61, 210, 79}, {215, 191, 210, 99}},
	    {"Prompt.Message", {5, 5, 200, 30}, {5, 5, 200, 30}, {5, 5, 200, 30}},
	    {"Prompt.Short", {90, 38, 31, 10}, {90, 38, 31, 10}, {90, 38, 31, 10}},
	    {"Prompt.Button", {75, 64, 60, 10}, {75, 64, 60, 10}, {75, 74, 60, 20}},
	};
	check(doc, cases, sizeof(cases) / sizeof(cases[0]));

	// Box belongs to no dialog; its geometry is stored as Globals.Box variables, which check()
	// does not read, so the document is parsed again for each size here.
	const int sizes[3][2] = {{320, 240}, {320, 200}, {640, 480}};
	// Columns are width, height, x, y, unlike the x, y, width, height of Rect. On 320x240 the
	// width is 50% of 320 = 160 and the centred x is 160 - 80 = 80. The position 10b puts the top
	// edge 10 above the bottom, 240 - 10 = 230, without taking off the widget's height.
	const int box[3][4] = {{160, 20, 80, 230}, {160, 20, 80, 190}, {320, 20, 160, 470}};
	for (int s = 0; s < 3; ++s) {
		setOverlay(sizes[s][0], sizes[s][1]);
		ASSERT_TRUE(parse(doc)) << _err;
		EXPECT_EQ(box[s][0], eval().getVar("Globals.Box.Width"));
		EXPECT_EQ(box[s][1], eval().getVar("Globals.Box.Height"));
		EXPECT_EQ(box[s][2], eval().getVar("Globals.Box.X"));
		EXPECT_EQ(box[s][3], eval().getVar("Globals.Box.Y"));
	}
}

// Two fillers sharing an odd width; a dialog placed over another with an inset that imports the other
// one's row as a whole and lays the copy out for its own width.
TEST_F(GoldenTest, ImportedRowInAnInsetDialog) {
	// Base must come first, since Inner uses it both as overlay and as import. A and C give no
	// width, so they share what B leaves, rounded down: (320 - 45) / 2 = 137, and the odd pixel
	// stays unused at the right (182 + 137 = 319). In Inner the copy is shared out anew, (300 -
	// 45) / 2 = 127, and D follows at 20 + 2 = 22.
	const char *doc = "<layout_info>"
	                  "  <dialog name='Base' overlays='screen'>"
	                  "    <layout type='horizontal' spacing='0'>"
	                  "      <widget name='A' height='20'/>"
	                  "      <widget name='B' width='45' height='20'/>"
	                  "      <widget name='C' height='20'/>"
	                  "    </layout>"
	                  "  </dialog>"
	                  "  <dialog name='Inner' overlays='Dialog.Base' inset='10'>"
	                  "    <layout type='vertical' spacing='2'>"
	                  "      <import layout='Dialog.Base'/>"
	                  "      <widget name='D' height='12'/>"
	                  "    </layout>"
	                  "  </dialog>"
	                  "</layout_info>";
	// Base: share (W - 45) / 2. Inner: share (W - 20 - 45) / 2.
	const Golden cases[] = {
	    {"Base", {0, 0, 320, 240}, {0, 0, 320, 200}, {0, 0, 640, 480}},
	    {"Base.A", {0, 0, 137, 20}, {0, 0, 137, 20}, {0, 0, 297, 20}},
	    {"Base.B", {137, 0, 45, 20}, {137, 0, 45, 20}, {297, 0, 45, 20}},
	    {"Base.C", {182, 0, 137, 20}, {182, 0, 137, 20}, {342, 0, 297, 20}},
	    {"Inner", {10, 10, 300, 220}, {10, 10, 300, 180}, {10, 10, 620, 460}},
	    {"Inner.A", {0, 0, 127, 20}, {0, 0, 127, 20}, {0, 0, 287, 20}},
	    {"Inner.B", {127, 0, 45, 20}, {127, 0, 45, 20}, {287, 0, 45, 20}},
	    {"Inner.C", {172, 0, 127, 20}, {172, 0, 127, 20}, {332, 0, 287, 20}},
	    {"Inner.D", {0, 22, 300, 12}, {0, 22, 300, 12}, {0, 22, 620, 12}},
	};
	check(doc, cases, sizeof(cases) / sizeof(cases[0]));
}

} // namespace
