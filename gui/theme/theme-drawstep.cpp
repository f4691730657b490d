// Draw steps of the theme language: the drawing defaults of a document and of a draw data, the
// drawing function names, and the attributes of "defaults" and "drawstep" elements.
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-parser.h"

namespace GUI {

namespace {

// Turns the attributes of a theme element into a Graphics::DrawStep and hands the finished step to
// the engine. A "defaults" element changes the document-wide step or a copy of it made for draw
// data; a "drawstep" element starts as a copy of the nearer of the two, so attributes it leaves
// out keep the default. Parsing goes through numbers, colours, shape and fill, and the first fault
// ends it with parserError. The shape stage is left out for defaults, since it depends on the
// drawing function.
struct DrawFunction {
	const char *name;
	Graphics::DrawingFunctionCallback callback;
};

const DrawFunction kDrawFunctions[] = {
    {"circle", &Graphics::VectorRenderer::drawCallback_CIRCLE},
    {"square", &Graphics::VectorRenderer::drawCallback_SQUARE},
    {"roundedsq", &Graphics::VectorRenderer::drawCallback_ROUNDSQ},
    {"bevelsq", &Graphics::VectorRenderer::drawCallback_BEVELSQ},
    {"line", &Graphics::VectorRenderer::drawCallback_LINE},
    {"triangle", &Graphics::VectorRenderer::drawCallback_TRIANGLE},
    {"fill", &Graphics::VectorRenderer::drawCallback_FILLSURFACE},
    {"tab", &Graphics::VectorRenderer::drawCallback_TAB},
    {"void", &Graphics::VectorRenderer::drawCallback_VOID},
    {"bitmap", &Graphics::VectorRenderer::drawCallback_BITMAP},
    {"cross", &Graphics::VectorRenderer::drawCallback_CROSS},
};

} // End of anonymous namespace

Graphics::DrawStep *ThemeParser::defaultDrawStep() {
	return new Graphics::DrawStep();
}

// Being a copy, the step is not touched by a "defaults" element that comes later; such an element
// affects the steps after it. The caller has to delete the step.
Graphics::DrawStep *ThemeParser::newDrawStep() {
	return new Graphics::DrawStep(_localDefaultStep ? *_localDefaultStep : *_globalDefaultStep);
}

// A name that is not in the table gives null, which parserCallback_drawstep reports as a fault.
Graphics::DrawingFunctionCallback ThemeParser::getDrawStepCallback(const Common::String &name) {
	for (uint i = 0; i < ARRAYSIZE(kDrawFunctions); ++i) {
		if (name == kDrawFunctions[i].name)
			return kDrawFunctions[i].callback;
	}
	return nullptr;
}

bool ThemeParser::parserCallback_defaults(ParserNode *node) {
	Graphics::DrawStep *step;
	if (parentIs(node, "render_info")) {
		step = _globalDefaultStep;
	} else if (parentIs(node, "drawdata")) {
		// Made on first use from the global step, so the draw data inherits the document's
		// defaults without changing them. A further "defaults" element that finds the copy adds to
		// it.
		if (!_localDefaultStep)
			_localDefaultStep = new Graphics::DrawStep(*_globalDefaultStep);
		step = _localDefaultStep;
	} else {
		// Only an enclosing element written in other letter case gets here: the defaults apply to
		// nothing.
		return true;
	}
	return parseDrawStep(node, step, false);
}

// The step belongs to this method throughout. addDrawStep stores a copy, so the step is deleted on
// success as well as on both failures. The engine files the copy under the id of the enclosing
// element, which must have been added as draw data before, or the step is dropped.
bool ThemeParser::parserCallback_drawstep(ParserNode *node) {
	Graphics::DrawStep *step = newDrawStep();

	const Common::String &func = value(node, "func");
	step->callback = getDrawStepCallback(func);
	if (!step->callback) {
		delete step;
		return parserError("%s is not a valid drawing function name", func.c_str());
	}

	if (!parseDrawStep(node, step, true)) {
		delete step;
		return false;
	}

	ParserNode *drawdata = getParentNode(node);
	_theme->addDrawStep(drawdata ? value(drawdata, "id") : Common::String(), *step);
	delete step;
	return true;
}

// Tries the text as a palette name first, then as three integers from 0 to 255: 255, 128, 0 is
// accepted and 256, 0, 0 is refused. The colour is written after these checks, so a refused text
// leaves the inherited one unchanged.
bool ThemeParser::parseColor(const Common::String &text, Graphics::DrawStep::StepColor &color) {
	int r, g, b;
	if (!getPaletteColor(text, r, g, b)) {
		if (!parseIntegerKey(text.c_str(), 3, &r, &g, &b))
			return false;
		if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
			return false;
	}
	color.r = (uint8)r;
	color.g = (uint8)g;
	color.b = (uint8)b;
	color.set = true;
	return true;
}

// One direction of a step's placement inside its area: the attribute of its size (a number, "auto", or
// the other side's name for as long as that side), the attribute of its position (a number or an
// alignment word) and the faults reported for them.
struct ThemeParser::StepAxis {
	const char *sizeKey, *otherSide, *posKey;
	const char *nearWord, *farWord;
	Graphics::DrawStep::StepAlignment nearAlign, farAlign;
	const char *badSize, *missingPos, *badPos;
};

namespace {

// The values are matched to StepAxis by position, so the two must keep the same order. otherSide
// is the word that ties the width to the height.
const ThemeParser::StepAxis kHorizontalPlacement = {
    "width",
    "height",
    "xpos",
    "left",
    "right",
    Graphics::DrawStep::kStepAlignLeft,
    Graphics::DrawStep::kStepAlignRight,
    "Invalid value for vector width.",
    "When width is not set to 'auto', a <xpos> tag must be included.",
    "Invalid value for X Position"};

// The same roles with the sides exchanged, which lets parseStepPlacement handle both directions
// with one body.
const ThemeParser::StepAxis kVerticalPlacement = {
    "height",
    "width",
    "ypos",
    "top",
    "bottom",
    Graphics::DrawStep::kStepAlignTop,
    Graphics::DrawStep::kStepAlignBottom,
    "Invalid value for vector height.",
    "When height is not set to 'auto', a <ypos> tag must be included.",
    "Invalid value for Y Position"};

} // End of anonymous namespace

// functional is true for "drawstep" and false for "defaults". On failure the attributes read so
// far remain in the step; parserCallback_drawstep discards such a step.
bool ThemeParser::parseDrawStep(ParserNode *node, Graphics::DrawStep *step, bool functional) {
	if (!parseStepNumbers(node, step) || !parseStepColors(node, step))
		return false;
	if (functional && !parseStepShape(node, step))
		return false;
	return parseStepFill(node, step);
}

// Each row ties an attribute to the byte of the step that it sets, so another one-byte attribute
// needs just another row. An attribute that the element lacks leaves its byte as inherited.
bool ThemeParser::parseStepNumbers(ParserNode *node, Graphics::DrawStep *step) {
	struct ByteKey {
		const char *name;
		uint8 *field;
	};
	const ByteKey byteKeys[] = {
	    {"stroke", &step->stroke},
	    {"bevel", &step->bevel},
	    {"shadow", &step->shadow},
	    {"gradient_factor", &step->gradientFactor},
	};
	for (uint i = 0; i < ARRAYSIZE(byteKeys); ++i) {
		if (!node->values.contains(byteKeys[i].name))
			continue;
		int v;
		if (!parseIntegerKey(value(node, byteKeys[i].name).c_str(), 1, &v))
			return parserError("Error parsing key value for '%s'.", byteKeys[i].name);
		*byteKeys[i].field = (uint8)v;
	}
	return true;
}

// Works like parseStepNumbers, with parseColor doing the conversion; a colour that is left out
// stays as inherited.
bool ThemeParser::parseStepColors(ParserNode *node, Graphics::DrawStep *step) {
	struct ColorKey {
		const char *name;
		Graphics::DrawStep::StepColor *field;
	};
	const ColorKey colorKeys[] = {
	    {"fg_color", &step->fgColor},
	    {"bg_color", &step->bgColor},
	    {"gradient_start", &step->gradientStart},
	    {"gradient_end", &step->gradientEnd},
	    {"bevel_color", &step->bevelColor},
	};
	for (uint i = 0; i < ARRAYSIZE(colorKeys); ++i) {
		if (!node->values.contains(colorKeys[i].name))
			continue;
		const Common::String &text = value(node, colorKeys[i].name);
		if (!parseColor(text, *colorKeys[i].field))
			return parserError("Error parsing color struct '%s'", text.c_str());
	}
	return true;
}

// func decides which extra attributes are read: a bitmap needs "file", the rounded shapes need
// "radius", and a triangle may have "orientation". Size and position are read for every function.
bool ThemeParser::parseStepShape(ParserNode *node, Graphics::DrawStep *step) {
	const Common::String &func = value(node, "func");
	if (func == "bitmap" && !parseStepBitmap(node, step))
		return false;
	if ((func == "roundedsq" || func == "circle" || func == "tab") && !parseStepRadius(node, step))
		return false;
	if (func == "triangle" && !parseStepOrientation(node, step))
		return false;

	if (!parseStepPlacement(node, kHorizontalPlacement, step->autoWidth, step->w, step->x, step->xAlign) ||
	    !parseStepPlacement(node, kVerticalPlacement, step->autoHeight, step->h, step->y, step->yAlign))
		return false;
	// -1 marks a side that is as long as the other one. One side may say so: width "height" with
	// height "20" gives w -1 and h 20. If both do, neither has a length to start from.
	if (step->h == -1 && step->w == -1)
		return parserError("Cross-reference in Vector Size: Height is set to width and width is set to "
		                   "height.");
	return true;
}

// The lookup covers bitmaps the engine already holds, so a bitmap has to be added before the step
// that uses it. One whose loading failed is reported in the same way as an unknown one.
bool ThemeParser::parseStepBitmap(ParserNode *node, Graphics::DrawStep *step) {
	if (!node->values.contains("file"))
		return parserError("Need to specify a filename for Bitmap blitting.");
	// The renderer only reads the bitmap; the engine keeps owning it.
	step->blitSrc = const_cast<Graphics::Surface *>(_theme->getBitmap(value(node, "file")));
	if (!step->blitSrc)
		return parserError("The given filename hasn't been loaded into the GUI.");
	return true;
}

bool ThemeParser::parseStepRadius(ParserNode *node, Graphics::DrawStep *step) {
	if (!node->values.contains("radius"))
		return parserError("Missing necessary key '%s'.", "radius");
	const Common::String &radius = value(node, "radius");
	if (radius == "auto") {
		// "auto" is stored as 0xFF in the same byte that otherwise holds the number.
		step->radius = 0xFF;
		return true;
	}
	int r;
	if (!parseIntegerKey(radius.c_str(), 1, &r))
		return parserError("Error parsing key value for '%s'.", "radius");
	step->radius = (uint8)r;
	return true;
}

bool ThemeParser::parseStepOrientation(ParserNode *node, Graphics::DrawStep *step) {
	// Set before the attribute is looked at, so a triangle without "orientation" gets the top form
	// whatever the copied step held.
	step->extraData = Graphics::VectorRenderer::kTriangleTop;
	if (!node->values.contains("orientation"))
		return true;
	const Common::String &orientation = value(node, "orientation");
	if (orientation == "top")
		step->extraData = Graphics::VectorRenderer::kTriangleTop;
	else if (orientation == "bottom")
		step->extraData = Graphics::VectorRenderer::kTriangleBottom;
	else if (orientation == "left")
		step->extraData = Graphics::VectorRenderer::kTriangleLeft;
	else if (orientation == "right")
		step->extraData = Graphics::VectorRenderer::kTriangleRight;
	else
		return parserError("'%s' is not a valid value for triangle orientation.", orientation.c_str());
	return true;
}

// A size that is missing or "auto" ends the work before the position is read, so a position given
// with it has no effect and the outputs keep their inherited values. Any other size makes the
// position compulsory. The results go through references, so one body fills either x and w or y
// and h.
bool ThemeParser::parseStepPlacement(ParserNode *node, const StepAxis &axis, bool &autoSize, int16 &size,
                                     int16 &pos, Graphics::DrawStep::StepAlignment &align) {
	if (!node->values.contains(axis.sizeKey) || value(node, axis.sizeKey) == "auto")
		return true;

	const Common::String &sizeText = value(node, axis.sizeKey);
	autoSize = false;
	int n;
	if (sizeText == axis.otherSide)
		size = -1;
	else if (parseIntegerKey(sizeText.c_str(), 1, &n))
		size = (int16)n;
	else
		return parserError("%s", axis.badSize);

	if (!node->values.contains(axis.posKey))
		return parserError("%s", axis.missingPos);
	const Common::String &posText = value(node, axis.posKey);
	// A number sets pos and leaves align alone; a word sets align and leaves pos alone. For the
	// horizontal axis "12" gives pos 12, and "right" gives kStepAlignRight.
	if (parseIntegerKey(posText.c_str(), 1, &n))
		pos = (int16)n;
	else if (posText == "center")
		align = Graphics::DrawStep::kStepAlignCentre;
	else if (posText == axis.nearWord)
		align = axis.nearAlign;
	else if (posText == axis.farWord)
		align = axis.farAlign;
	else
		return parserError("%s", axis.badPos);
	return true;
}

// A missing "fill" keeps the mode of the defaults, while an unknown word is a fault and not a
// fallback to some mode.
bool ThemeParser::parseStepFill(ParserNode *node, Graphics::DrawStep *step) {
	if (!node->values.contains("fill"))
		return true;
	const Common::String &fill = value(node, "fill");
	if (fill == "none")
		step->fillMode = Graphics::VectorRenderer::kFillNone;
	else if (fill == "foreground")
		step->fillMode = Graphics::VectorRenderer::kFillForeground;
	else if (fill == "background")
		step->fillMode = Graphics::VectorRenderer::kFillBackground;
	else if (fill == "gradient")
		step->fillMode = Graphics::VectorRenderer::kFillGradient;
	else
		return parserError("'%s' is not a valid fill mode for a shape.", fill.c_str());
	return true;
}

} // End of namespace GUI
