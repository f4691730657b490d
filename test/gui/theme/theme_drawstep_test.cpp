// Draw steps read from themes: the defaults and their inheritance, every attribute with its value
// forms, the drawing function names, and each error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/vector-renderer.h"
#include "test/gui/theme/theme_fixture.h"
#include "test/support/container_contents.h"

namespace {

using Graphics::DrawStep;
using Graphics::VectorRenderer;

// Feeds small theme documents through the parser and checks the draw steps the engine holds
// afterwards. Tests of single attributes use step(), which wraps the attributes in a one-step
// "caret" document, parses it and returns the step that steps() reads back by its draw data name.
// Tests of order and inheritance hand whole documents to parse() themselves. A new document
// replaces the "caret" steps of the one before, so results have to be fetched before the next
// parse. On a failed parse the message is looked up in _err.
class DrawStepTest : public ThemeTest::ThemeFixture {
protected:
	// The steps of the draw data after parsing the render_info body.
	std::vector<DrawStep> steps(const char *drawData = "caret") {
		// An id without draw data gives an empty list, so a caller sees a wrong size and not a
		// null pointer.
		const GUI::WidgetDrawData *dd = engine().getDrawData(GUI::ThemeEngine::parseDrawDataId(drawData));
		return dd ? TestSupport::contentsOf(dd->_steps) : std::vector<DrawStep>();
	}

	// One step made from the attributes inside a "caret" draw data.
	DrawStep step(const std::string &attrs) {
		// EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
		// used in a function that returns a step. The code below therefore also runs after a
		// failed parse.
		EXPECT_TRUE(
		    parse("<render_info><drawdata id='caret'><drawstep " + attrs + "/></drawdata></render_info>"))
		    << attrs << _err;
		std::vector<DrawStep> s = steps();
		EXPECT_EQ(1u, s.size()) << attrs;
		// After a failed parse there may be no step; the default one keeps the test running to
		// report its other failures.
		return s.empty() ? DrawStep() : s[0];
	}

	// The set flag is checked as well as the numbers, since it tells a colour that was given from
	// one that was left out.
	static void expectColor(const DrawStep::StepColor &c, int r, int g, int b) {
		EXPECT_TRUE(c.set);
		EXPECT_EQ(r, c.r);
		EXPECT_EQ(g, c.g);
		EXPECT_EQ(b, c.b);
	}
};

TEST_F(DrawStepTest, DefaultStepValues) {
	// The caller gets a step of its own from the heap and has to delete it, as the last line does.
	DrawStep *d = GUI::ThemeParser::defaultDrawStep();
	EXPECT_TRUE(d->autoWidth);
	EXPECT_TRUE(d->autoHeight);
	EXPECT_EQ(1, d->gradientFactor);
	// The same value that radius='auto' stores, see RadiusOrientationAndGeometry.
	EXPECT_EQ(255, d->radius);
	EXPECT_EQ(65536u, d->scale);
	EXPECT_EQ(0, d->x);
	EXPECT_EQ(0, d->w);
	EXPECT_EQ(0, d->stroke);
	EXPECT_EQ(0, d->shadow);
	EXPECT_EQ(0, d->bevel);
	EXPECT_EQ(0, d->fillMode);
	EXPECT_EQ(0u, d->extraData);
	EXPECT_FALSE(d->fgColor.set);
	EXPECT_EQ(nullptr, d->callback);
	EXPECT_EQ(nullptr, d->blitSrc);
	delete d;
}

TEST_F(DrawStepTest, FunctionNames) {
	struct Case {
		const char *func;
		Graphics::DrawingFunctionCallback callback;
	} cases[] = {
	    {"circle", &VectorRenderer::drawCallback_CIRCLE},
	    {"square", &VectorRenderer::drawCallback_SQUARE},
	    {"roundedsq", &VectorRenderer::drawCallback_ROUNDSQ},
	    {"bevelsq", &VectorRenderer::drawCallback_BEVELSQ},
	    {"line", &VectorRenderer::drawCallback_LINE},
	    {"triangle", &VectorRenderer::drawCallback_TRIANGLE},
	    {"fill", &VectorRenderer::drawCallback_FILLSURFACE},
	    {"tab", &VectorRenderer::drawCallback_TAB},
	    {"void", &VectorRenderer::drawCallback_VOID},
	    {"bitmap", &VectorRenderer::drawCallback_BITMAP},
	    {"cross", &VectorRenderer::drawCallback_CROSS},
	};
	for (const Case &c : cases)
		EXPECT_TRUE(GUI::ThemeParser::getDrawStepCallback(c.func) == c.callback) << c.func;
	// Names are matched with their case, and null stands for an unknown name. The parser turns
	// that into "Circle is not a valid drawing function name", which the Errors test checks.
	EXPECT_EQ(nullptr, GUI::ThemeParser::getDrawStepCallback("Circle"));
	EXPECT_EQ(nullptr, GUI::ThemeParser::getDrawStepCallback(""));

	// The same lookup through a whole parse. The rounded square needs its radius here, as without
	// one the step is refused.
	EXPECT_TRUE(step("func='square'").callback == &VectorRenderer::drawCallback_SQUARE);
	EXPECT_TRUE(step("func='roundedsq' radius='auto'").callback == &VectorRenderer::drawCallback_ROUNDSQ);
}

// The attributes carry different numbers, so a value that lands in the wrong field shows up. The
// colours also vary the blanks around their commas, as in '7 ,8, 9', which must make no
// difference.
TEST_F(DrawStepTest, AttributesFillTheStep) {
	DrawStep s = step("func='square' stroke='2' bevel='3' shadow='4' gradient_factor='5' factor='9' "
	                  "fg_color='1, 2, 3' bg_color='4,5,6' gradient_start='7 ,8, 9' gradient_end='10,11,12' "
	                  "bevel_color='13,14,15' fill='gradient'");
	EXPECT_EQ(2, s.stroke);
	EXPECT_EQ(3, s.bevel);
	EXPECT_EQ(4, s.shadow);
	EXPECT_EQ(5, s.gradientFactor);
	expectColor(s.fgColor, 1, 2, 3);
	expectColor(s.bgColor, 4, 5, 6);
	expectColor(s.gradientStart, 7, 8, 9);
	expectColor(s.gradientEnd, 10, 11, 12);
	expectColor(s.bevelColor, 13, 14, 15);
	EXPECT_EQ(VectorRenderer::kFillGradient, s.fillMode);
	// No width or height was given, so both stay automatic.
	EXPECT_TRUE(s.autoWidth);
	EXPECT_TRUE(s.autoHeight);

	// 300 - 256 = 44: a number too large for the field wraps round and is no parse error.
	EXPECT_EQ(44, step("func='square' stroke='300'").stroke); // kept in 8 bits

	struct Fill {
		const char *word;
		int mode;
	} fills[] = {{"none", 0}, {"foreground", 1}, {"background", 2}, {"gradient", 3}};
	// 'none' gives 0, the same as a step without a fill attribute.
	for (const Fill &f : fills)
		EXPECT_EQ(f.mode, step(std::string("func='square' fill='") + f.word + "'").fillMode) << f.word;
}

TEST_F(DrawStepTest, PaletteColoursAndNumbersGiveTheSameStep) {
	// The palette stands before the steps that use it. 'RED' finds the colour named 'red', so
	// colour names ignore case where function names do not.
	ASSERT_TRUE(parse("<render_info><palette><color name='red' rgb='255, 0, 0'/></palette>"
	                  "<drawdata id='caret'><drawstep func='square' fg_color='255, 0, 0'/>"
	                  "<drawstep func='square' fg_color='RED'/></drawdata></render_info>"));
	std::vector<DrawStep> s = steps();
	ASSERT_EQ(2u, s.size());
	expectColor(s[0].fgColor, 255, 0, 0);
	expectColor(s[1].fgColor, 255, 0, 0);
}

TEST_F(DrawStepTest, RadiusOrientationAndGeometry) {
	// 'auto' is stored as 255, which is also the default.
	EXPECT_EQ(255, step("func='roundedsq' radius='auto'").radius);
	EXPECT_EQ(6, step("func='circle' radius='6'").radius);
	EXPECT_EQ(7, step("func='tab' radius=' 7 '").radius);
	// The 3 is ignored without an error and the default 255 stays.
	EXPECT_EQ(255, step("func='square' radius='3'").radius); // only round shapes read it

	// A triangle without an orientation points the same way as 'top'.
	EXPECT_EQ(1u, step("func='triangle'").extraData);
	struct Orientation {
		const char *word;
		uint32 value;
	} orientations[] = {{"top", 1}, {"bottom", 2}, {"left", 3}, {"right", 4}};
	for (const Orientation &o : orientations)
		EXPECT_EQ(o.value, step(std::string("func='triangle' orientation='") + o.word + "'").extraData)
		    << o.word;

	// A size that refers to the other one is stored as -1, here the width, while the height keeps
	// its 20. A size other than 'auto' needs its position too, so xpos and ypos are given; a
	// position may be negative.
	DrawStep s = step("func='square' width='height' xpos='3' height='20' ypos='-4'");
	EXPECT_EQ(-1, s.w);
	EXPECT_EQ(20, s.h);
	EXPECT_EQ(3, s.x);
	EXPECT_EQ(-4, s.y);
	EXPECT_FALSE(s.autoWidth);
	EXPECT_FALSE(s.autoHeight);

	// A word as position sets the alignment and leaves x at 0. The height was not mentioned and
	// stays automatic although the width is fixed.
	s = step("func='square' width='40' xpos='center'");
	EXPECT_EQ(40, s.w);
	EXPECT_EQ(DrawStep::kStepAlignCentre, s.xAlign);
	EXPECT_EQ(0, s.x);
	EXPECT_TRUE(s.autoHeight);

	struct Align {
		const char *attrs;
		int xAlign, yAlign;
	} aligns[] = {
	    {"width='1' xpos='left'", DrawStep::kStepAlignLeft, 0},
	    {"width='1' xpos='right'", DrawStep::kStepAlignRight, 0},
	    {"height='1' ypos='top'", 0, DrawStep::kStepAlignTop},
	    {"height='1' ypos='bottom'", 0, DrawStep::kStepAlignBottom},
	    {"height='1' ypos='center'", 0, DrawStep::kStepAlignCentre},
	    {"height='width' width='7' xpos='1' ypos='2'", 0, 0},
	    {"width='auto' height='auto'", 0, 0},
	};
	// Every row is a document of its own, so no alignment carries over from the row before. The
	// last two rows show that numeric positions and automatic sizes leave both alignments at 0.
	for (const Align &a : aligns) {
		s = step(std::string("func='square' ") + a.attrs);
		EXPECT_EQ(a.xAlign, s.xAlign) << a.attrs;
		EXPECT_EQ(a.yAlign, s.yAlign) << a.attrs;
	}
	// The mirror image of width='height': now the height is the one stored as -1.
	s = step("func='square' height='width' width='7' xpos='1' ypos='2'");
	EXPECT_EQ(7, s.w);
	EXPECT_EQ(-1, s.h);
	// Writing 'auto' out equals leaving the attribute away, and no xpos or ypos is asked for.
	s = step("func='square' width='auto' height='auto'");
	EXPECT_TRUE(s.autoWidth);
	EXPECT_TRUE(s.autoHeight);
}

TEST_F(DrawStepTest, DefaultsAreInheritedForwardOnly) {
	ASSERT_TRUE(parse("<render_info>"
	                  "  <drawdata id='caret'><drawstep func='square'/></drawdata>"
	                  "  <defaults stroke='2' fg_color='9, 9, 9'/>"
	                  "  <drawdata id='button_idle'>"
	                  "    <drawstep func='square'/>"
	                  "    <defaults shadow='3'/>"
	                  "    <drawstep func='square'/>"
	                  "    <defaults bevel='1' stroke='5'/>"
	                  "    <drawstep func='square' stroke='7'/>"
	                  "  </drawdata>"
	                  "  <drawdata id='button_hover'><drawstep func='square'/></drawdata>"
	                  "</render_info>"));
	// This step was read before the first defaults, and later defaults do not reach back to it.
	std::vector<DrawStep> before = steps("caret");
	ASSERT_EQ(1u, before.size());
	EXPECT_EQ(0, before[0].stroke);
	EXPECT_FALSE(before[0].fgColor.set);

	// The stroke shows the order of precedence. Step 0 has 2 from the global defaults, step 1
	// still 2 because the local defaults so far set just the shadow, and step 2 has its own 7,
	// which beats the local 5 and the global 2.
	std::vector<DrawStep> button = steps("button_idle");
	ASSERT_EQ(3u, button.size());
	EXPECT_EQ(2, button[0].stroke);
	EXPECT_EQ(0, button[0].shadow);
	expectColor(button[0].fgColor, 9, 9, 9);
	EXPECT_EQ(3, button[1].shadow);
	EXPECT_EQ(2, button[1].stroke);
	EXPECT_EQ(3, button[2].shadow); // the two local defaults accumulate
	EXPECT_EQ(1, button[2].bevel);
	EXPECT_EQ(7, button[2].stroke);
	EXPECT_TRUE(button[2].autoWidth);

	std::vector<DrawStep> hover = steps("button_hover");
	ASSERT_EQ(1u, hover.size());
	// 2 and not 5: the global defaults are in force again.
	EXPECT_EQ(2, hover[0].stroke); // the local defaults ended with their draw data
	EXPECT_EQ(0, hover[0].shadow);
	EXPECT_EQ(0, hover[0].bevel);

	// The next document starts from the built-in defaults again.
	ASSERT_TRUE(
	    parse("<render_info><drawdata id='caret'><drawstep func='square'/></drawdata></render_info>"));
	// The document before had a global stroke of 2, which must not leak into this one.
	EXPECT_EQ(0, steps("caret")[0].stroke);
}

TEST_F(DrawStepTest, FailedStepIsNotAdded) {
	EXPECT_FALSE(parse("<render_info><drawdata id='caret'><drawstep func='square'/>"
	                   "<drawstep func='square' fill='solid'/></drawdata></render_info>"));
	// The parser stops at the bad step but keeps the good one before it, so a failed parse can
	// leave draw data behind.
	EXPECT_EQ(1u, steps().size());
}

TEST_F(DrawStepTest, Errors) {
	struct Case {
		const char *attrs;
		const char *message;
	} cases[] = {
	    {"func='Circle' radius='3'", "Circle is not a valid drawing function name"},
	    {"func='square' stroke='thick'", "Error parsing key value for 'stroke'."},
	    {"func='square' bevel='1,2'", "Error parsing key value for 'bevel'."},
	    {"func='square' shadow='x'", "Error parsing key value for 'shadow'."},
	    {"func='square' gradient_factor='2x'", "Error parsing key value for 'gradient_factor'."},
	    {"func='square' fg_color='256, 0, 0'", "Error parsing color struct '256, 0, 0'"},
	    {"func='square' bg_color='ink'", "Error parsing color struct 'ink'"},
	    {"func='square' gradient_start='1,2'", "Error parsing color struct '1,2'"},
	    {"func='square' gradient_end='0,0,-1'", "Error parsing color struct '0,0,-1'"},
	    {"func='square' bevel_color='a,b,c'", "Error parsing color struct 'a,b,c'"},
	    {"func='bitmap'", "Need to specify a filename for Bitmap blitting."},
	    {"func='bitmap' file='never.bmp'", "The given filename hasn't been loaded into the GUI."},
	    {"func='roundedsq'", "Missing necessary key 'radius'."},
	    {"func='circle' radius='big'", "Error parsing key value for 'radius'."},
	    {"func='triangle' orientation='up'", "'up' is not a valid value for triangle orientation."},
	    {"func='square' width='wide' xpos='0'", "Invalid value for vector width."},
	    {"func='square' width='40'", "When width is not set to 'auto', a <xpos> tag must be included."},
	    {"func='square' width='40' xpos='middle'", "Invalid value for X Position"},
	    {"func='square' width='40' xpos='top'", "Invalid value for X Position"},
	    {"func='square' height='tall' ypos='0'", "Invalid value for vector height."},
	    {"func='square' height='40'", "When height is not set to 'auto', a <ypos> tag must be included."},
	    {"func='square' height='40' ypos='left'", "Invalid value for Y Position"},
	    {"func='square' width='height' height='width' xpos='0' ypos='0'",
	     "Cross-reference in Vector Size: Height is set to width and width is set to height."},
	    {"func='square' fill='solid'", "'solid' is not a valid fill mode for a shape."},
	};
	// Every case carries the other attributes its step needs, such as xpos beside a bad width, so
	// that the error reported is the one meant.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.attrs);
		EXPECT_FALSE(parse(std::string("<render_info><drawdata id='caret'><drawstep ") + c.attrs +
		                   "/></drawdata></render_info>"));
		// A search and not a comparison, so other text in the output does not matter.
		EXPECT_NE(std::string::npos, _err.find(std::string("Parser error: ") + c.message)) << _err;
	}

	// The defaults report the same errors; they have no function of their own.
	EXPECT_FALSE(parse("<render_info><defaults fill='all'/></render_info>"));
	EXPECT_NE(std::string::npos, _err.find("'all' is not a valid fill mode for a shape."));
	// A minus sign without digits is no number. Defaults inside a draw data are checked like those
	// outside.
	EXPECT_FALSE(parse("<render_info><drawdata id='caret'><defaults stroke='-'/></drawdata></render_info>"));
	EXPECT_NE(std::string::npos, _err.find("Error parsing key value for 'stroke'."));
	// Unlike the square, which ignores a radius, the defaults refuse it as an unknown property.
	EXPECT_FALSE(parse("<render_info><defaults radius='3'/></render_info>"));
	EXPECT_NE(std::string::npos, _err.find("Unhandled property inside key 'defaults'."));
}

} // namespace
