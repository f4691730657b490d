// Draw steps of the theme language: the drawing defaults of a document and of a draw data, the
// drawing function names, and the attributes of "defaults" and "drawstep" elements.
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-parser.h"

namespace GUI {

namespace {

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

Graphics::DrawStep *ThemeParser::newDrawStep() {
	return new Graphics::DrawStep(_localDefaultStep ? *_localDefaultStep : *_globalDefaultStep);
}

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

bool ThemeParser::parseDrawStep(ParserNode *node, Graphics::DrawStep *step, bool functional) {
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

	if (functional) {
		const Common::String &func = value(node, "func");

		if (func == "bitmap") {
			if (!node->values.contains("file"))
				return parserError("Need to specify a filename for Bitmap blitting.");
			// The renderer only reads the bitmap; the engine keeps owning it.
			step->blitSrc = const_cast<Graphics::Surface *>(_theme->getBitmap(value(node, "file")));
			if (!step->blitSrc)
				return parserError("The given filename hasn't been loaded into the GUI.");
		}

		if (func == "roundedsq" || func == "circle" || func == "tab") {
			const Common::String &radius = value(node, "radius");
			if (node->values.contains("radius") && radius == "auto") {
				step->radius = 0xFF;
			} else {
				if (!node->values.contains("radius"))
					return parserError("Missing necessary key '%s'.", "radius");
				int r;
				if (!parseIntegerKey(radius.c_str(), 1, &r))
					return parserError("Error parsing key value for '%s'.", "radius");
				step->radius = (uint8)r;
			}
		}

		if (func == "triangle") {
			step->extraData = Graphics::VectorRenderer::kTriangleTop;
			if (node->values.contains("orientation")) {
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
					return parserError("'%s' is not a valid value for triangle orientation.",
					                   orientation.c_str());
			}
		}

		if (node->values.contains("width") && value(node, "width") != "auto") {
			const Common::String &width = value(node, "width");
			step->autoWidth = false;
			int w;
			if (width == "height")
				step->w = -1;
			else if (parseIntegerKey(width.c_str(), 1, &w))
				step->w = (int16)w;
			else
				return parserError("Invalid value for vector width.");

			if (!node->values.contains("xpos"))
				return parserError("When width is not set to 'auto', a <xpos> tag must be included.");
			const Common::String &xpos = value(node, "xpos");
			int x;
			if (parseIntegerKey(xpos.c_str(), 1, &x))
				step->x = (int16)x;
			else if (xpos == "center")
				step->xAlign = Graphics::DrawStep::kStepAlignCentre;
			else if (xpos == "left")
				step->xAlign = Graphics::DrawStep::kStepAlignLeft;
			else if (xpos == "right")
				step->xAlign = Graphics::DrawStep::kStepAlignRight;
			else
				return parserError("Invalid value for X Position");
		}

		if (node->values.contains("height") && value(node, "height") != "auto") {
			const Common::String &height = value(node, "height");
			step->autoHeight = false;
			int h;
			if (height == "width")
				step->h = -1;
			else if (parseIntegerKey(height.c_str(), 1, &h))
				step->h = (int16)h;
			else
				return parserError("Invalid value for vector height.");

			if (!node->values.contains("ypos"))
				return parserError("When height is not set to 'auto', a <ypos> tag must be included.");
			const Common::String &ypos = value(node, "ypos");
			int y;
			if (parseIntegerKey(ypos.c_str(), 1, &y))
				step->y = (int16)y;
			else if (ypos == "center")
				step->yAlign = Graphics::DrawStep::kStepAlignCentre;
			else if (ypos == "top")
				step->yAlign = Graphics::DrawStep::kStepAlignTop;
			else if (ypos == "bottom")
				step->yAlign = Graphics::DrawStep::kStepAlignBottom;
			else
				return parserError("Invalid value for Y Position");
		}

		if (step->h == -1 && step->w == -1)
			return parserError("Cross-reference in Vector Size: Height is set to width and width is set to "
			                   "height.");
	}

	if (node->values.contains("fill")) {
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
	}

	return true;
}

} // End of namespace GUI
