// The theme parser: every element kind reaching the engine and the layout database, the resolution
// check, the layout properties of global widgets, and each error message.
#include "gui/theme/theme-parser.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/fontman.h"
#include "test/gui/theme/theme_fixture.h"

namespace {

using ThemeTest::Rect;

// Feeds theme documents, written as text, through the parser and checks what arrives in the engine
// and in the evaluator's variables and layouts, or which message is reported. Successful input
// goes through parse and is then read back with the engine's getters, getVar or rect; faulty input
// goes through expectError. Repeated parses in a test share one engine until setOverlay replaces
// it, so layout variables and dialogs carry over while the palette does not. Conditions that end
// the process are run in a child process. Unless a test changes it, the overlay is 320 by 240,
// which decides the resolution checks and percentages.
class ParserTest : public ThemeTest::ThemeFixture {
protected:
	// Parses the body and expects it to fail with the message.
	void expectError(const std::string &body, const std::string &message) {
		// Adds the document to every failure below, which is what identifies the row when a table
		// of cases is run in a loop.
		SCOPED_TRACE(body);
		EXPECT_FALSE(parse(body));
		// parse refills _err, so it has to run first. The message is searched for as a substring,
		// so the reader may print more text around it.
		EXPECT_NE(std::string::npos, _err.find("Parser error: " + message)) << _err;
	}
};

TEST_F(ParserTest, RenderElementsReachTheEngine) {
	Graphics::FontManager &fonts = Graphics::FontManager::instance();
	const Graphics::Font *named = fonts.getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	// The name must be known before the parse: a font file that cannot be loaded is a fatal
	// condition there, not an ordinary parse failure.
	fonts.assignFontToName("named-font.bdf", named);

	// Ids and colour names are deliberately written in mixed case, such as 'red' defined and 'RED'
	// used, because they match regardless of case. The entries with resolution='-320xY' must be
	// left out on this overlay, and blanks around the numbers of a colour are accepted.
	ASSERT_TRUE(parse("<render_info>"
	                  "  <palette>"
	                  "    <color name='red' rgb='255, 0, 0'/>"
	                  "    <color name='Grey' rgb=' 8,16 , 24 '/>"
	                  "  </palette>"
	                  "  <fonts>"
	                  "    <font id='text_default' file='default'/>"
	                  "    <font id='TEXT_BUTTON' file='named-font.bdf'/>"
	                  "    <font id='text_normal' file='default' resolution='-320xY'/>"
	                  "    <text_color id='color_normal' color='RED'/>"
	                  "    <text_color id='color_button_disabled' color='300, 0, -1'/>"
	                  "  </fonts>"
	                  "  <bitmaps/>"
	                  "  <drawdata id='button_idle' cache='false'>"
	                  "    <text font='text_button' text_color='color_normal' vertical_align='top' "
	                  "          horizontal_align='right'/>"
	                  "    <drawstep func='square'/>"
	                  "    <drawstep func='void'/>"
	                  "  </drawdata>"
	                  "  <drawdata id='Caret' cache='true'/>"
	                  "  <drawdata id='separator' resolution='-320xY'/>"
	                  "</render_info>"));

	EXPECT_NE(nullptr, engine().getTextDrawData(GUI::kTextDataDefault));
	ASSERT_NE(nullptr, engine().getTextDrawData(GUI::kTextDataButton));
	// The draw data below refers to this font as 'text_button', though it was defined as
	// 'TEXT_BUTTON'.
	EXPECT_EQ(named, engine().getTextDrawData(GUI::kTextDataButton)->_fontPtr);
	EXPECT_EQ(nullptr, engine().getTextDrawData(GUI::kTextDataNormal)); // skipped on 320 wide

	const GUI::TextColorData *normal = engine().getTextColorData(GUI::kTextColorNormal);
	ASSERT_NE(nullptr, normal);
	// The colour was given by name, so 255 shows that 'RED' was found in the palette.
	EXPECT_EQ(255, normal->r);
	EXPECT_EQ(0, normal->g);
	const GUI::TextColorData *odd = engine().getTextColorData(GUI::kTextColorButtonDisabled);
	ASSERT_NE(nullptr, odd);
	// A text colour given as numbers is not limited to 0 to 255: 300 and -1 come through
	// unchanged. A palette colour of 256, in contrast, is an error.
	EXPECT_EQ(300, odd->r);
	EXPECT_EQ(-1, odd->b);

	const GUI::WidgetDrawData *button = engine().getDrawData(GUI::kDDButtonIdle);
	ASSERT_NE(nullptr, button);
	EXPECT_EQ(2u, button->_steps.size());
	// This set was declared with cache='false' and is buffered all the same.
	EXPECT_TRUE(button->_buffered);
	EXPECT_EQ(GUI::kTextDataButton, button->_textDataId);
	EXPECT_EQ(GUI::kTextColorNormal, button->_textColorId);
	EXPECT_EQ(Graphics::kHAlignRight, button->_textAlignH);
	EXPECT_EQ(GUI::ThemeEngine::kVAlignTop, button->_textAlignV);

	const GUI::WidgetDrawData *caret = engine().getDrawData(GUI::kDDCaret);
	ASSERT_NE(nullptr, caret);
	EXPECT_FALSE(caret->_buffered); // the table decides, not the cache attribute
	// Without a text element the set refers to no font at all.
	EXPECT_EQ(GUI::kTextDataNone, caret->_textDataId);
	EXPECT_EQ(nullptr, engine().getDrawData(GUI::kDDSeparator));

	// The palette holds for one document.
	int r, g, b;
	// The look-up ignores case as well: 'red' was defined, "Red" is asked for.
	EXPECT_TRUE(parser().getPaletteColor("Red", r, g, b));
	EXPECT_EQ(255, r);
	// Even a document without a palette clears the colours of the one before it.
	ASSERT_TRUE(parse("<render_info/>"));
	EXPECT_FALSE(parser().getPaletteColor("red", r, g, b));
}

TEST_F(ParserTest, LayoutElementsReachTheEvaluator) {
	// The definitions are order-dependent: 'Copy' reads 'Globals.Line' while it is being defined,
	// so 'Line' has to come first. A widget under globals is a type, not something placed on
	// screen; its values become variables that a later widget picks up with type='Button'.
	ASSERT_TRUE(
	    parse("<layout_info>"
	          "  <globals>"
	          "    <def var='Line' value='12'/>"
	          "    <def var='Copy' value='Globals.Line'/>"
	          "    <def var='Thumb' value='kThumbnailWidth'/>"
	          "    <def var='Skipped' value='1' resolution='640x480'/>"
	          "    <widget name='Button' size='40, 16' pos='3, 4' padding='1, 2, 3, 4' textalign='center'/>"
	          "  </globals>"
	          "  <dialog name='Test' overlays='screen' shading='luminance' enabled='false'>"
	          "    <layout type='vertical' spacing='0' padding='0, 0, 0, 0'>"
	          "      <widget name='A' width='Globals.Copy' height='10' enabled='false' textalign='right'/>"
	          "      <space size='5'/>"
	          "      <widget name='B' type='Button'/>"
	          "    </layout>"
	          "  </dialog>"
	          "  <dialog name='Skipped' overlays='screen' resolution='-320xY'/>"
	          "</layout_info>"));

	// A name is built from the path of the element: 'Globals.' or 'Dialog.' followed by the
	// dialog, the widget and the property. Padding is stored in the order left, right, top,
	// bottom, and an element that does not say otherwise is enabled, as 'Dialog.Test.B.Enabled'
	// shows. Alignment and shading are stored as the numbers of their enum values.
	const struct {
		const char *name;
		int value;
	} vars[] = {
	    {"Globals.Line", 12},
	    {"Globals.Copy", 12},
	    {"Globals.Thumb", 160},
	    {"Globals.Button.Width", 40},
	    {"Globals.Button.Height", 16},
	    {"Globals.Button.X", 3},
	    {"Globals.Button.Y", 4},
	    {"Globals.Button.Padding.Left", 1},
	    {"Globals.Button.Padding.Right", 2},
	    {"Globals.Button.Padding.Top", 3},
	    {"Globals.Button.Padding.Bottom", 4},
	    {"Globals.Button.Align", 2},
	    {"Dialog.Test.Enabled", 0},
	    {"Dialog.Test.Shading", 2},
	    {"Dialog.Test.A.Enabled", 0},
	    {"Dialog.Test.B.Enabled", 1},
	};
	for (const auto &v : vars)
		EXPECT_EQ(v.value, eval().getVar(v.name)) << v.name;
	// 640x480 does not match the 320 by 240 overlay, so the variable is not even created.
	EXPECT_FALSE(eval().hasVar("Globals.Skipped"));
	// The width of 12 went through two variables, from 'Line' to 'Copy' to the widget.
	EXPECT_EQ((Rect{0, 0, 12, 10}), rect("Test.A"));
	// 10 for the first widget plus the space of 5 gives y = 15. The size comes from the type, but
	// its pos of 3, 4 does not move the widget inside a layout.
	EXPECT_EQ((Rect{0, 15, 40, 16}), rect("Test.B"));
	EXPECT_EQ(Graphics::kHAlignRight, eval().getWidgetTextHAlign("Test.A"));
	EXPECT_EQ(Graphics::kHAlignCentre, eval().getWidgetTextHAlign("Test.B")); // from the type
	// The sentinel of rect: the skipped dialog is unknown to the evaluator.
	EXPECT_EQ(-999, rect("Skipped").x);
	// Every layout opened during the parse was closed again.
	EXPECT_EQ(0u, eval().openLayoutCount());
}

TEST_F(ParserTest, LayoutWidgetsAreLeftAlignedByDefault) {
	ASSERT_TRUE(parse("<layout_info><dialog name='D' overlays='screen'><layout type='horizontal'>"
	                  "<widget name='W' width='5' height='5'/></layout></dialog></layout_info>"));
	// The parser supplies this default when textalign is missing; the alignment is not left at
	// kHAlignNone.
	EXPECT_EQ(Graphics::kHAlignLeft, eval().getWidgetTextHAlign("D.W"));
}

// Integers are read by the XML reader's rule: blanks around the number, an empty value is 0, nothing
// else may follow.
TEST_F(ParserTest, IntegersFollowTheReadersRule) {
	ASSERT_TRUE(parse("<layout_info><dialog name='D' overlays='screen'><layout type='vertical' spacing=''>"
	                  "<widget name='E' width='' height=' 3 '/><widget name='F' width='-2' height='1'/>"
	                  "</layout></dialog></layout_info>"))
	    << _err;
	// An empty width is a real 0, not unset, so the widget does not grow to fill its stack.
	EXPECT_EQ((Rect{0, 0, 0, 3}), rect("D.E"));
	// -2 is kept as given and reads as 65536 - 2 = 65534 through the unsigned width. Only -1 would
	// count as unset.
	EXPECT_EQ((Rect{0, 3, 65534, 1}), rect("D.F"));
	// The number must use up the whole value; the second number after the blank makes it fail.
	expectError("<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	            "<widget name='G' width='3 4'/></layout></dialog></layout_info>",
	            "Corrupted width value in key for G");
	// Hexadecimal is not accepted: after the 0, the x counts as text that may not follow.
	expectError("<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	            "<widget name='G' width='0x10'/></layout></dialog></layout_info>",
	            "Corrupted width value in key for G");
}

TEST_F(ParserTest, LayoutVariablesAndDialogsPersistAcrossDocuments) {
	// The dialog has no layout inside; its rectangle comes from the overlay and the inset alone.
	ASSERT_TRUE(parse("<layout_info><globals><def var='W' value='33'/></globals>"
	                  "<dialog name='First' overlays='screen' inset='20'/></layout_info>"));
	ASSERT_TRUE(parse("<layout_info><dialog name='Second' overlays='Dialog.First'>"
	                  "<layout type='vertical'><widget name='X' width='Globals.W' height='1'/></layout>"
	                  "</dialog></layout_info>"));
	// An inset of 20 is taken off on each side: 320 - 40 = 280 and 240 - 40 = 200.
	EXPECT_EQ((Rect{20, 20, 280, 200}), rect("First"));
	// Overlaying a dialog of an earlier document takes over its rectangle, already inset.
	EXPECT_EQ((Rect{20, 20, 280, 200}), rect("Second"));
	// The variable was defined in the first document and used in the second.
	EXPECT_EQ(33, rect("Second.X").w);
}

// Covers the rules of a resolution list: X and Y match any size, a leading '-' excludes, and the
// first matching item decides. With no match the shown lists differ: '-320xY' accepts 640 by 480,
// since it only excludes, while '-320xY, 640x480' refuses 400 by 300, since it also names a wanted
// size. An empty list accepts.
TEST_F(ParserTest, ResolutionCheck) {
	struct Case {
		const char *resolution;
		int w, h;
		bool used;
	} cases[] = {
	    {"", 320, 240, true},
	    {"320xY, 256x240", 320, 200, true},
	    {"320xY, 256x240", 256, 240, true},
	    {"320xY, 256x240", 640, 480, false},
	    {"-320xY", 320, 200, false},
	    {"-320xY", 640, 480, true},
	    {"-320xY, 640x480", 400, 300, false},
	    {"-320xY, 640x480", 640, 480, true},
	    {"Xx240", 800, 240, true},
	    {"Xx240", 800, 241, false},
	    {"XxY", 1, 1, true},
	    {"-XxY", 1, 1, false},
	    {"-320x240 320xY", 320, 240, false}, // the first match decides
	    {"320xY -320x240", 320, 240, true},
	    {"320abcx240zz", 320, 240, true}, // the leading digits count
	    {"x", 0, 0, true},
	    {"-640x480,-800x600", 320, 240, true},
	};
	for (const Case &c : cases) {
		// This builds a new engine, and with it a new parser, so parser() has to be called again
		// afterwards; a reference kept from before would dangle.
		setOverlay(c.w, c.h);
		EXPECT_EQ(c.used, parser().resolutionCheck(c.resolution))
		    << c.resolution << " on " << c.w << "x" << c.h;
	}
}

// Percentages are taken of the overlay and cut to whole pixels: 33% of 320 is 105 and 1% of 240 is
// 2. 'r' and 'b' measure from the right and bottom edges, so '1r 1b' gives 319 and 239. 'center'
// uses the widget's own size: (320 - 160) / 2 = 80. Values may be separated by a comma or by
// blanks, and negative numbers pass through.
TEST_F(ParserTest, GlobalWidgetSizesAndPositions) {
	struct Case {
		const char *attrs;
		int w, h, x, y;
	} cases[] = {
	    {"size='50%, 20' pos='center, 10b'", 160, 20, 80, 230},
	    {"size='100%,100%' pos='0,0'", 320, 240, 0, 0},
	    {"size='33% 1%' pos='1r 1b'", 105, 2, 319, 239},
	    {"size='Globals.Known.Width, 16' pos='Globals.Known.Width, center'", 7, 16, 7, 112},
	    {"size='-5, -6' pos='-7, -8'", -5, -6, -7, -8},
	};
	for (const Case &c : cases) {
		setOverlay(320, 240);
		// Set after setOverlay, because the fresh engine starts with an evaluator that does not
		// have this variable.
		eval().setVar("Globals.Known.Width", 7);
		ASSERT_TRUE(parse(std::string("<layout_info><globals><widget name='W' ") + c.attrs +
		                  "/></globals></layout_info>"))
		    << c.attrs << _err;
		// The results are read as variables because a global widget has no place in any layout.
		EXPECT_EQ(c.w, eval().getVar("Globals.W.Width")) << c.attrs;
		EXPECT_EQ(c.h, eval().getVar("Globals.W.Height")) << c.attrs;
		EXPECT_EQ(c.x, eval().getVar("Globals.W.X")) << c.attrs;
		EXPECT_EQ(c.y, eval().getVar("Globals.W.Y")) << c.attrs;
	}

	// Each entry breaks one rule: size and pos take exactly two values, padding takes four, a
	// variable must exist, and a unit must be one that is known. '10r, 10r' fails on its second
	// value, since 'r' belongs to the horizontal direction and 'b' to the vertical.
	const char *const bad[] = {
	    "pos='center, 0'", // no width yet
	    "size='Globals.Nothing, 16'",
	    "size='10, 20, 30'",
	    "size='10%%, 20'",
	    "size='10px, 20'",
	    "size='10'",
	    "pos='10r, 10r'",
	    "pos='1, 2, 3'",
	    "padding='1, 2, 3'",
	};
	for (const char *attrs : bad) {
		// A fresh engine for each entry, so that no size left by an earlier one can satisfy
		// pos='center, 0', which depends on the width being unknown.
		setOverlay(320, 240);
		// All entries end in the same message. The dot after W is there because the parser reports
		// the prefix it puts before the property names.
		expectError(std::string("<layout_info><globals><widget name='W' ") + attrs +
		                "/></globals></layout_info>",
		            "Error parsing Layout properties of 'Globals.W.'.");
	}

	// A bad alignment reports its own error first; the variables before it stay set.
	EXPECT_FALSE(parse("<layout_info><globals><widget name='W' size='1, 2' textalign='middle'/></globals>"
	                   "</layout_info>"));
	EXPECT_NE(std::string::npos, _err.find("Invalid value for text alignment."));
	EXPECT_NE(std::string::npos, _err.find("Error parsing Layout properties of 'Globals.W.'."));
	EXPECT_EQ(1, eval().getVar("Globals.W.Width"));
}

// The rows also show where case matters. 'black' and 'Black' are the same colour, but layout types
// and alignments must be lower case, so 'Vertical' and 'Left' are refused. Words other than true
// and false, such as 'yes' and 'no', are errors and not read as false. The cursor rows fail on the
// hot spot and the scale although no bitmap is supplied.
TEST_F(ParserTest, ErrorMessages) {
	// The body is a whole document apart from the XML header, which the fixture adds; the message
	// is given without the "Parser error: " that expectError puts in front.
	struct Case {
		const char *body;
		const char *message;
	} cases[] = {
	    {"<render_info><palette><color name='black' rgb='0,0,0'/><color name='Black' rgb='1,1,1'/></palette>"
	     "</render_info>",
	     "Color 'Black' has already been defined."},
	    {"<render_info><palette><color name='c' rgb='256, 0, 0'/></palette></render_info>",
	     "Error parsing RGB values for palette color 'c'"},
	    {"<render_info><palette><color name='c' rgb='1, 2'/></palette></render_info>",
	     "Error parsing RGB values for palette color 'c'"},
	    {"<render_info><fonts><font id='text_fancy' file='default'/></fonts></render_info>",
	     "Error loading Font in theme engine."},
	    {"<render_info><fonts><text_color id='color_fancy' color='1,2,3'/></fonts></render_info>",
	     "Error text color is not defined."},
	    {"<render_info><fonts><text_color id='color_normal' color='blue'/></fonts></render_info>",
	     "Error parsing color value for text color definition."},
	    {"<render_info><bitmaps><bitmap filename='missing.bmp'/></bitmaps></render_info>",
	     "Error loading Bitmap file 'missing.bmp'"},
	    {"<render_info><cursor file='c.bmp' hotspot='1' scale='1'/></render_info>",
	     "Error parsing cursor Hot Spot coordinates."},
	    {"<render_info><cursor file='c.bmp' hotspot='1, 2' scale='x'/></render_info>",
	     "Error parsing cursor scale."},
	    {"<render_info><drawdata id='caret' cache='yes'/></render_info>",
	     "'Parsed' value must be either true or false."},
	    {"<render_info><drawdata id='fancy_bg'/></render_info>",
	     "Error adding Draw Data set: Invalid DrawData name."},
	    {"<render_info><drawdata id='caret'><text font='text_default' text_color='color_normal' "
	     "vertical_align='middle' horizontal_align='left'/></drawdata></render_info>",
	     "Invalid value for text alignment."},
	    {"<render_info><drawdata id='caret'><text font='text_default' text_color='color_normal' "
	     "vertical_align='top' horizontal_align='Left'/></drawdata></render_info>",
	     "Invalid value for text alignment."},
	    {"<render_info><drawdata id='caret'><text font='text_fancy' text_color='color_normal' "
	     "vertical_align='top' horizontal_align='left'/></drawdata></render_info>",
	     "Error adding Text Data for 'caret'."},
	    {"<render_info><drawdata id='caret'><text font='text_default' text_color='color_fancy' "
	     "vertical_align='top' horizontal_align='left'/></drawdata></render_info>",
	     "Error adding Text Data for 'caret'."},
	    {"<layout_info><globals><def var='X' value='Globals.Unknown'/></globals></layout_info>",
	     "Invalid definition for 'Globals.X'."},
	    {"<layout_info><globals><def var='X' value='12px'/></globals></layout_info>",
	     "Invalid definition for 'Globals.X'."},
	    {"<layout_info><dialog name='D' overlays='screen' enabled='yes'/></layout_info>",
	     "Invalid value for Dialog enabling (expecting true/false)"},
	    {"<layout_info><dialog name='D' overlays='screen' shading='dark'/></layout_info>",
	     "Invalid value for Dialog background shading."},
	    {"<layout_info><dialog name='D' overlays='screen' inset='wide'/></layout_info>",
	     "Unhandled exception when parsing 'dialog' key."},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='Vertical'/></dialog></layout_info>",
	     "Invalid layout type. Only 'horizontal' and 'vertical' layouts allowed."},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical' spacing='x'/></dialog>"
	     "</layout_info>",
	     "Unhandled exception when parsing 'layout' key."},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical' padding='1,2,3'/></dialog>"
	     "</layout_info>",
	     "Unhandled exception when parsing 'layout' key."},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	     "<widget name='W' enabled='no'/></layout></dialog></layout_info>",
	     "Invalid value for Widget enabling (expecting true/false)"},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	     "<widget name='W' width='wide'/></layout></dialog></layout_info>",
	     "Corrupted width value in key for W"},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	     "<widget name='W' height='Globals.Nothing'/></layout></dialog></layout_info>",
	     "Corrupted height value in key for W"},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	     "<widget name='W' textalign='justify'/></layout></dialog></layout_info>",
	     "Invalid value for text alignment."},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	     "<space size='big'/></layout></dialog></layout_info>",
	     "Invalid value for Spacing size."},
	    {"<layout_info><dialog name='D' overlays='screen'><layout type='vertical'>"
	     "<import layout='Dialog.Later'/></layout></dialog></layout_info>",
	     "Error importing external layout"},
	    // The reader's own checks of the vocabulary.
	    {"<render_info><layout_info/></render_info>", "Unexpected key in the active scope ('layout_info')."},
	    {"<layout_info><dialog name='D'/></layout_info>",
	     "Missing required property 'overlays' inside key 'dialog'"},
	    {"<render_info><palette size='3'/></render_info>", "Unhandled property inside key 'palette'."},
	    {"<layout_info><dialog name='D' overlays='screen'><widget name='W'/></dialog></layout_info>",
	     "Unexpected key in the active scope ('widget')."},
	};
	// All rows share one engine, so each failure must leave the parser able to start the next
	// document. Many rows reuse the dialog name 'D' and the colour name 'c' for that reason
	// without clashing.
	for (const Case &c : cases)
		expectError(c.body, c.message);
}

TEST_F(ParserTest, CursorNeedsItsBitmapWhenThePlatformHasCursorPalettes) {
	// The test supplies no bitmap, yet the document is accepted: without cursor palettes the
	// engine simply ends up with no cursor of its own.
	ASSERT_TRUE(parse("<render_info><cursor file='c.bmp' hotspot='1, 2' scale='1'/></render_info>"));
	EXPECT_FALSE(engine().ownCursor());

	// The same document now fails, because the cursor is really built and its bitmap cannot be
	// loaded. The setting lives in this test's own system object and does not reach other tests.
	_system.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	expectError("<render_info><cursor file='c.bmp' hotspot='1, 2' scale='1'/></render_info>",
	            "Error creating Bitmap Cursor.");
}

// On 320 by 240 the first element asks for another size and the second excludes this one, so
// neither takes effect. Without the skipping, 'nothing' would be an invalid draw data name, and
// the unknown 'Dialog.None' would be a fatal condition.
TEST_F(ParserTest, IgnoredElementsSkipTheirWholeContent) {
	// The skipped draw data holds an error that is never reached; the vocabulary is still checked.
	ASSERT_TRUE(
	    parse("<render_info resolution='640x480'><drawdata id='nothing'/></render_info>"
	          "<layout_info resolution='-320x240'><dialog name='D' overlays='Dialog.None'/></layout_info>"));
	expectError("<render_info resolution='640x480'><drawdata id='caret' bogus='1'/></render_info>",
	            "Unhandled property inside key 'drawdata'.");
}

TEST_F(ParserTest, ShadingErrorComesAfterTheDialogWasAdded) {
	expectError("<layout_info><dialog name='D' overlays='screen' shading='dark'/></layout_info>",
	            "Invalid value for Dialog background shading.");
	// The evaluator already knows the dialog, with the full overlay as its rectangle, although the
	// parse failed.
	EXPECT_EQ((Rect{0, 0, 320, 240}), rect("D"));
	// The failure came before the closing step, so the dialog's layout is still open.
	EXPECT_EQ(1u, eval().openLayoutCount());
	// The next dialog starts from its own root again.
	ASSERT_TRUE(parse("<layout_info><dialog name='E' overlays='screen'/></layout_info>")) << _err;
	// The second document opened and closed its own dialog, and nothing of the failed one is left
	// on the stack.
	EXPECT_EQ(0u, eval().openLayoutCount());
}

// A colour may be defined once per document; a second definition counts as a duplicate only within
// the same one.
TEST_F(ParserTest, PaletteNamesMayReturnInTheNextDocument) {
	const char *doc = "<render_info><palette><color name='black' rgb='0,0,0'/></palette></render_info>";
	ASSERT_TRUE(parse(doc));
	ASSERT_TRUE(parse(doc));
}

TEST_F(ParserTest, FatalConditionsEndTheProcessUnlessChecking) {
	const char *badDialog = "<layout_info><dialog name='D' overlays='Dialog.Nowhere'/></layout_info>";
	const char *badFont = "<render_info><fonts><font id='text_default' file='no-such-font.bdf'/></fonts>"
	                      "</render_info>";

	// A fatal condition exits with status 1, so it runs in a child that can end without taking the
	// test program along. parseHere is used instead of parse because parse would capture the
	// report inside the child, where it would be lost on exit; this way it reaches r.err.
	TestSupport::ChildResult r = TestSupport::runInChild([&] { parseHere(badDialog); });
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Error when loading dialog position for 'Dialog.Nowhere'"))
	    << r.err;
	r = TestSupport::runInChild([&] { parseHere(badFont); });
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Couldn't load font 'no-such-font.bdf'")) << r.err;

	// From here on the same two conditions are reported as ordinary parse errors, so they can run
	// in this process. The switch must come after the child runs, which rely on the process
	// ending.
	parser().setChecking(true);
	expectError(badDialog, "Error when loading dialog position for 'Dialog.Nowhere'");
	expectError(badFont, "Couldn't load font 'no-such-font.bdf'");
}

TEST_F(ParserTest, LayoutNestingIsBounded) {
	std::string deep = "<layout_info><dialog name='D' overlays='screen'>";
	// The <= opens one layout more than the limit allows.
	for (uint i = 0; i <= GUI::ThemeParser::kMaxLayoutDepth; ++i)
		deep += "<layout type='vertical'>";
	deep += "<widget name='W' width='1' height='1'/>";
	// Closes exactly as many layouts as were opened, so the depth is the only thing wrong with the
	// document.
	for (uint i = 0; i <= GUI::ThemeParser::kMaxLayoutDepth; ++i)
		deep += "</layout>";
	deep += "</dialog></layout_info>";
	expectError(deep, "Layouts nested deeper than 256 levels.");

	// A nesting of 100 lies within the limit and has to parse and reflow normally.
	std::string ok = "<layout_info><dialog name='D' overlays='screen'>";
	for (int i = 0; i < 100; ++i)
		ok += "<layout type='vertical'>";
	ok += "<widget name='W' width='1' height='1'/>";
	for (int i = 0; i < 100; ++i)
		ok += "</layout>";
	ok += "</dialog></layout_info>";
	ASSERT_TRUE(parse(ok)) << _err;
	// The layouts have neither margins nor spacing that would show, so the widget keeps its size
	// and its place at 0, 0 through all 100 levels.
	EXPECT_EQ((Rect{0, 0, 1, 1}), rect("D.W"));
}

} // namespace
