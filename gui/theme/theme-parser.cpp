// The theme language's vocabulary and the handlers of its render and layout elements. Draw steps and
// drawing defaults are read in theme-drawstep.cpp.
#include "gui/theme/theme-parser.h"

#include <ctype.h>
#include <stdlib.h>

#include "core/system.h"
#include "core/tokenizer.h"
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

namespace {

// The horizontal alignment words; false for any other word.
bool parseTextAlign(const Common::String &word, int &align) {
	// align is written only for a known word, so a caller that filled in a default keeps it when
	// the result is false. The comparison is exact, so "Left" is an unknown word.
	if (word == "left")
		align = Graphics::kHAlignLeft;
	else if (word == "center")
		align = Graphics::kHAlignCentre;
	else if (word == "right")
		align = Graphics::kHAlignRight;
	else
		return false;
	return true;
}

TextData findTextData(const Common::String &name) {
	return findIdByName(kTextDataDefaults, name, kTextDataNone);
}

TextColor findTextColor(const Common::String &name) {
	// parserCallback_text_color recognises an unknown name by getting kTextColorMAX back, so this
	// fallback must stay distinct from the real colours.
	return findIdByName(kTextColorDefaults, name, kTextColorMAX);
}

// The value of the leading decimal digits; 0 when there are none. Values past any overlay size are
// kept from growing further.
int leadingNumber(const Common::String &text) {
	int n = 0;
	// The cast matters because isdigit is undefined for negative values, which a plain char above
	// 127 can be.
	for (uint i = 0; i < text.size() && isdigit((byte)text[i]); ++i) {
		// Growth stops at seven digits: "12345678" gives 1234567, and the remaining digits are
		// read but dropped. The result therefore stays below 10000000 and cannot overflow an int.
		if (n < 1000000)
			n = n * 10 + (text[i] - '0');
	}
	return n;
}

// A decimal number, optionally followed by the one suffix character (0 for none); false for anything
// else. suffixed says whether the suffix was there.
bool parseNumber(const Common::String &text, char suffix, int &n, bool &suffixed) {
	const char *start = text.c_str();
	char *end;
	// strtol accepts a leading sign, and for numbers too large for a long it returns the nearest
	// limit. Such input therefore still reaches the clamp below and ends at 1000000 or -1000000.
	const long v = strtol(start, &end, 10);
	if (end == start || !isdigit((byte)end[-1]))
		return false;
	// The test for 0 is needed: without it a caller that allows no suffix would match the
	// terminating zero, and the increment below would step past the end of the text.
	suffixed = suffix != 0 && *end == suffix;
	if (suffixed)
		++end;
	// Anything left after the number and its suffix makes the text invalid: with '%' allowed,
	// "50%" gives 50 and suffixed, while "50%x" and "50r" fail.
	if (*end != 0)
		return false;
	// Far past any overlay size; kept so that the sums with overlay sizes cannot overflow.
	n = (int)(v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : v);
	return true;
}

} // End of anonymous namespace

ThemeParser::ThemeParser(ThemeEngine *parent)
    : _theme(parent), _globalDefaultStep(defaultDrawStep()), _localDefaultStep(nullptr), _checking(false) {}

ThemeParser::~ThemeParser() {
	delete _globalDefaultStep;
	delete _localDefaultStep;
	_palette.clear();
}

// Both steps and the palette belong to one document and are replaced here. The checking mode is
// left alone, so it holds for every document until setChecking changes it.
void ThemeParser::cleanup() {
	delete _globalDefaultStep;
	_globalDefaultStep = defaultDrawStep();
	delete _localDefaultStep;
	_localDefaultStep = nullptr;
	_palette.clear();
}

ThemeEval *ThemeParser::evaluator() {
	return _theme->getEvaluator();
}

const Common::String &ThemeParser::value(ParserNode *node, const char *name) {
	// One shared empty string backs every absent attribute, which lets the function return a
	// reference. A reference to a present attribute points into the node and must not outlive it.
	// An absent attribute and an empty one look the same here, so callers that must tell them
	// apart ask node->values first.
	static const Common::String kEmpty;
	Common::StringMap::const_iterator entry = node->values.find(name);
	return entry != node->values.end() ? entry->_value : kEmpty;
}

bool ThemeParser::parentIs(ParserNode *node, const char *name) {
	ParserNode *parent = getParentNode(node);
	return parent && parent->name == name;
}

bool ThemeParser::skipForResolution(ParserNode *node) {
	if (resolutionCheck(value(node, "resolution")))
		return false;
	// The ignore mark is what makes the parser pass the element over. The handlers then return
	// true, because an element meant for another resolution is not an error.
	node->ignore = true;
	return true;
}

bool ThemeParser::readSwitch(ParserNode *node, const char *key, bool &on) {
	if (!node->values.contains(key))
		return true;
	const Common::String &word = value(node, key);
	if (word != "true" && word != "false")
		return false;
	// Only the exact words get this far, so comparing with "true" is enough to tell the two apart.
	on = word == "true";
	return true;
}

bool ThemeParser::parseSize(const Common::String &text, int &size) {
	// Variables are tried before numbers, and the current value is taken at once. A variable must
	// therefore be set before the element that uses it is read, and changing it later has no
	// effect on that element.
	if (evaluator()->hasVar(text)) {
		size = evaluator()->getVar(text);
		return true;
	}
	return parseIntegerKey(text.c_str(), 1, &size);
}

// Vocabulary ------------------------------------------------------------------------------------------

ThemeParser::CustomXMLKeyLayout *ThemeParser::addKey(XMLKeyLayout *parent, const char *name,
                                                     ParserCallback callback, const char *required,
                                                     const char *optional) {
	CustomXMLKeyLayout *key = new CustomXMLKeyLayout(callback);
	// The list records each key once, while the children maps hold plain pointers. That separation
	// is what allows a key to be reachable from more than one place, as "layout" is from itself.
	_ownedLayouts.push_back(key);

	// The position in this array decides the property's kind: names from the first list become
	// required, names from the second optional. An empty list adds nothing.
	const char *const lists[2] = {required, optional};
	for (int l = 0; l < 2; ++l) {
		Common::StringTokenizer names(lists[l], ", ");
		while (!names.empty()) {
			XMLKeyLayout::XMLKeyProperty prop;
			prop.name = names.nextToken();
			prop.required = l == 0;
			key->properties.push_back(prop);
		}
	}

	(parent ? parent : _rootLayout)->children.setVal(name, key);
	return key;
}

void ThemeParser::buildLayout() {
	// The root must exist before the first addKey call, since a null parent there means this node.
	// It stands for no element of its own and so has no handler.
	_rootLayout = new CustomXMLKeyLayout(nullptr);

	// Shared by the two "defaults" keys. The "drawstep" key spells out the same names again
	// together with its own, so a new general property has to be added in both places.
	const char *const stepProps = "stroke, shadow, bevel, factor, fg_color, bg_color, gradient_start, "
	                              "gradient_end, bevel_color, gradient_factor, fill";

	XMLKeyLayout *render =
	    addKey(nullptr, "render_info", &ThemeParser::parserCallback_render_info, "", "resolution");
	XMLKeyLayout *palette = addKey(render, "palette", &ThemeParser::parserCallback_palette, "", "");
	addKey(palette, "color", &ThemeParser::parserCallback_color, "name, rgb", "");
	XMLKeyLayout *fonts = addKey(render, "fonts", &ThemeParser::parserCallback_fonts, "", "");
	addKey(fonts, "font", &ThemeParser::parserCallback_font, "id, file", "resolution");
	addKey(fonts, "text_color", &ThemeParser::parserCallback_text_color, "id, color", "");
	XMLKeyLayout *bitmaps = addKey(render, "bitmaps", &ThemeParser::parserCallback_bitmaps, "", "");
	addKey(bitmaps, "bitmap", &ThemeParser::parserCallback_bitmap, "filename", "resolution");
	addKey(render, "cursor", &ThemeParser::parserCallback_cursor, "file, hotspot, scale", "resolution");
	addKey(render, "defaults", &ThemeParser::parserCallback_defaults, "", stepProps);
	XMLKeyLayout *drawdata =
	    addKey(render, "drawdata", &ThemeParser::parserCallback_drawdata, "id", "cache, resolution");
	addKey(drawdata, "defaults", &ThemeParser::parserCallback_defaults, "", stepProps);
	addKey(
	    drawdata, "drawstep", &ThemeParser::parserCallback_drawstep, "func",
	    "stroke, shadow, bevel, factor, fg_color, bg_color, gradient_start, gradient_end, gradient_factor, "
	    "bevel_color, fill, radius, width, height, xpos, ypos, orientation, file");
	addKey(drawdata, "text", &ThemeParser::parserCallback_text,
	       "font, text_color, vertical_align, horizontal_align", "");

	XMLKeyLayout *layoutInfo =
	    addKey(nullptr, "layout_info", &ThemeParser::parserCallback_layout_info, "", "resolution");
	XMLKeyLayout *globals =
	    addKey(layoutInfo, "globals", &ThemeParser::parserCallback_globals, "", "resolution");
	addKey(globals, "def", &ThemeParser::parserCallback_def, "var, value", "resolution");
	// This key and the "widget" inside a layout share one handler but accept different attributes.
	// The handler tells them apart by the enclosing element.
	addKey(globals, "widget", &ThemeParser::parserCallback_widget, "name",
	       "size, pos, padding, resolution, textalign");
	XMLKeyLayout *dialog = addKey(layoutInfo, "dialog", &ThemeParser::parserCallback_dialog, "name, overlays",
	                              "shading, enabled, resolution, inset");
	XMLKeyLayout *layout =
	    addKey(dialog, "layout", &ThemeParser::parserCallback_layout, "type", "center, padding, spacing");
	// The key is made its own child, so layouts can nest to any depth as far as the vocabulary
	// goes; parserCallback_layout sets the actual limit. The vocabulary is a graph with a cycle
	// from here on, so code that walks it must not simply recurse through the children.
	layout->children.setVal("layout", layout);
	addKey(layout, "import", &ThemeParser::parserCallback_import, "layout", "");
	addKey(layout, "widget", &ThemeParser::parserCallback_widget, "name",
	       "width, height, type, enabled, textalign");
	addKey(layout, "space", &ThemeParser::parserCallback_space, "", "size");
}

bool ThemeParser::keyCallback(ParserNode *node) {
	return node->layout->doCallback(this, node);
}

bool ThemeParser::closedKeyCallback(ParserNode *node) {
	// Layouts and dialogs are the elements that stay open in the evaluator while their contents
	// are read. Their handlers open them and this closes them, innermost first; other elements
	// need nothing at their end.
	if (node->name == "layout")
		evaluator()->closeLayout();
	else if (node->name == "dialog")
		evaluator()->closeDialog();
	return true;
}

// Resolution and palette ----------------------------------------------------------------------------

bool ThemeParser::resolutionCheck(const Common::String &resolution) {
	if (resolution.empty())
		return true;

	const int overlayW = g_system->getOverlayWidth();
	const int overlayH = g_system->getOverlayHeight();

	Common::StringTokenizer tokens(resolution, ", ");
	// Stays true only while every token seen so far was negative. On a 640x480 overlay "-320xY"
	// matches nothing and the element is used, whereas "-320xY, 800x600" also matches nothing but
	// names a wanted size, so the element is passed over.
	bool allNegative = true;
	while (!tokens.empty()) {
		Common::String token = tokens.nextToken();
		bool positive = true;
		// The sign has to go before the sides are split, or it would become part of the width and
		// the number could not be read.
		if (token.hasPrefix("-")) {
			positive = false;
			token.deleteChar(0);
		}
		allNegative = allNegative && !positive;

		// The separator is the small letter and the wildcard the capital one, so "Xx200" splits
		// into "X" and "200".
		Common::StringTokenizer sides(token, "x");
		const Common::String width = sides.nextToken();
		const Common::String height = sides.nextToken();
		// "X" is a wildcard for the width only and "Y" for the height only. Other text counts as
		// its leading digits, and text without any counts as 0.
		const bool widthMatches = width == "X" || leadingNumber(width) == overlayW;
		const bool heightMatches = height == "Y" || leadingNumber(height) == overlayH;
		// The first match ends the search, so order matters: on 320x200, "-320x200, 320xY" rejects
		// the element, while the reverse order accepts it.
		if (widthMatches && heightMatches)
			return positive;
	}
	return allNegative;
}

bool ThemeParser::getPaletteColor(const Common::String &name, int &r, int &g, int &b) {
	PaletteMap::const_iterator color = _palette.find(name);
	// The three outputs are untouched on failure, so callers can go on to read the same text as
	// three integers.
	if (color == _palette.end())
		return false;
	r = color->_value.r;
	g = color->_value.g;
	b = color->_value.b;
	return true;
}

// Render elements -------------------------------------------------------------------------------------

bool ThemeParser::parserCallback_render_info(ParserNode *node) {
	// The result is not needed, since there is nothing else to do here; the mark left on the node
	// does the work.
	skipForResolution(node);
	return true;
}

bool ThemeParser::parserCallback_layout_info(ParserNode *node) {
	skipForResolution(node);
	return true;
}

bool ThemeParser::parserCallback_palette(ParserNode *) {
	// The grouping elements have nothing to check, but they still need a handler because
	// doCallback calls through the pointer without testing it for null.
	return true;
}

bool ThemeParser::parserCallback_fonts(ParserNode *) {
	return true;
}

bool ThemeParser::parserCallback_bitmaps(ParserNode *) {
	return true;
}

bool ThemeParser::parserCallback_globals(ParserNode *) {
	return true;
}

bool ThemeParser::parserCallback_color(ParserNode *node) {
	const Common::String &name = value(node, "name");
	// The palette ignores case, so "Red" after "red" counts as a second definition and ends the
	// parse.
	if (_palette.contains(name))
		return parserError("Color '%s' has already been defined.", name.c_str());

	int r, g, b;
	// The range is checked before the values are narrowed to 8 bits, where 256 would turn into 0.
	// Parsing comes first in the condition so that the numbers are not looked at when they could
	// not be read.
	if (!parseIntegerKey(value(node, "rgb").c_str(), 3, &r, &g, &b) || r < 0 || r > 255 || g < 0 || g > 255 ||
	    b < 0 || b > 255)
		return parserError("Error parsing RGB values for palette color '%s'", name.c_str());

	PaletteColor color;
	color.r = (uint8)r;
	color.g = (uint8)g;
	color.b = (uint8)b;
	_palette.setVal(name, color);
	return true;
}

bool ThemeParser::parserCallback_font(ParserNode *node) {
	if (skipForResolution(node))
		return true;

	const TextData id = findTextData(value(node, "id"));
	Common::String failure;
	// Only the checking form can fill in failure. Otherwise it stays empty and a false result
	// falls through to the general message below.
	const bool added = _checking ? _theme->addFont(id, value(node, "file"), failure)
	                             : _theme->addFont(id, value(node, "file"));
	if (!failure.empty())
		return parserError("%s", failure.c_str());
	if (!added)
		return parserError("Error loading Font in theme engine.");
	return true;
}

bool ThemeParser::parserCallback_text_color(ParserNode *node) {
	const TextColor id = findTextColor(value(node, "id"));
	if (id == kTextColorMAX)
		return parserError("Error text color is not defined.");

	const Common::String &color = value(node, "color");
	int r, g, b;
	// A palette name wins over three integers. The palette is searched at this moment, so a
	// "color" element must stand before the text colour that names it.
	if (!getPaletteColor(color, r, g, b) && !parseIntegerKey(color.c_str(), 3, &r, &g, &b))
		return parserError("Error parsing color value for text color definition.");

	if (!_theme->addTextColor(id, r, g, b))
		return parserError("Error while adding text color information.");
	return true;
}

bool ThemeParser::parserCallback_bitmap(ParserNode *node) {
	if (skipForResolution(node))
		return true;

	const Common::String &filename = value(node, "filename");
	if (!_theme->addBitmap(filename))
		return parserError("Error loading Bitmap file '%s'", filename.c_str());
	return true;
}

bool ThemeParser::parserCallback_cursor(ParserNode *node) {
	if (skipForResolution(node))
		return true;

	int x, y, scale;
	if (!parseIntegerKey(value(node, "hotspot").c_str(), 2, &x, &y))
		return parserError("Error parsing cursor Hot Spot coordinates.");
	if (!parseIntegerKey(value(node, "scale").c_str(), 1, &scale))
		return parserError("Error parsing cursor scale.");
	if (!_theme->createCursor(value(node, "file"), x, y, scale))
		return parserError("Error creating Bitmap Cursor.");
	return true;
}

bool ThemeParser::parserCallback_drawdata(ParserNode *node) {
	if (skipForResolution(node))
		return true;

	// Without the attribute a draw data set is not cached.
	bool cached = false;
	if (!readSwitch(node, "cache", cached))
		return parserError("'Parsed' value must be either true or false.");

	if (!_theme->addDrawData(value(node, "id"), cached))
		return parserError("Error adding Draw Data set: Invalid DrawData name.");

	// Every draw data starts from the document's defaults.
	delete _localDefaultStep;
	// The pointer must be cleared along with the delete, since cleanup and the destructor delete
	// it as well.
	_localDefaultStep = nullptr;
	return true;
}

bool ThemeParser::parserCallback_text(ParserNode *node) {
	// An int rather than the enumeration, because parseTextAlign writes an int; it is cast back
	// when handed to the engine.
	int alignH;
	if (!parseTextAlign(value(node, "horizontal_align"), alignH))
		return parserError("Invalid value for text alignment.");

	const Common::String &vertical = value(node, "vertical_align");
	ThemeEngine::TextAlignVertical alignV;
	if (vertical == "top")
		alignV = ThemeEngine::kVAlignTop;
	else if (vertical == "center")
		alignV = ThemeEngine::kVAlignCenter;
	else if (vertical == "bottom")
		alignV = ThemeEngine::kVAlignBottom;
	else
		return parserError("Invalid value for text alignment.");

	// A "text" element has no id of its own and belongs to the draw data around it, so the id is
	// taken from the parent node.
	ParserNode *drawdata = getParentNode(node);
	const Common::String id = drawdata ? value(drawdata, "id") : Common::String();
	const TextData font = findTextData(value(node, "font"));
	const TextColor color = findTextColor(value(node, "text_color"));

	if (!_theme->addTextData(id, font, color, (Graphics::TextAlign)alignH, alignV))
		return parserError("Error adding Text Data for '%s'.", id.c_str());
	return true;
}

// Layout elements -------------------------------------------------------------------------------------

bool ThemeParser::parserCallback_def(ParserNode *node) {
	if (skipForResolution(node))
		return true;

	// The prefix is added to the defined name only. The value is looked up as written, so one
	// definition refers to another by its full name, such as "Globals.Line.Height" for the var
	// "Line.Height".
	const Common::String var = "Globals." + value(node, "var");
	int v;
	if (!parseSize(value(node, "value"), v))
		return parserError("Invalid definition for '%s'.", var.c_str());
	evaluator()->setVar(var, v);
	return true;
}

bool ThemeParser::parserCallback_widget(ParserNode *node) {
	const Common::String &name = value(node, "name");

	// Inside "globals" the element only sets variables and places nothing. The resolution is
	// checked in this branch alone, as a widget inside a layout does not have that attribute.
	if (parentIs(node, "globals")) {
		if (skipForResolution(node))
			return true;
		// The closing dot lets the property names be appended directly: a widget "Button" ends up
		// with "Globals.Button.Width" and the like.
		const Common::String prefix = "Globals." + name + ".";
		if (!parseCommonLayoutProps(node, prefix))
			return parserError("Error parsing Layout properties of '%s'.", prefix.c_str());
		return true;
	}

	// -1 marks a side as unset, so a widget without a width or height leaves that side for the
	// layout to resolve.
	int width = -1, height = -1;
	bool enabled = true;
	int align = Graphics::kHAlignLeft;

	if (!readSwitch(node, "enabled", enabled))
		return parserError("Invalid value for Widget enabling (expecting true/false)");
	if (node->values.contains("width") && !parseSize(value(node, "width"), width))
		return parserError("Corrupted width value in key for %s", name.c_str());
	if (node->values.contains("height") && !parseSize(value(node, "height"), height))
		return parserError("Corrupted height value in key for %s", name.c_str());
	if (node->values.contains("textalign") && !parseTextAlign(value(node, "textalign"), align))
		return parserError("Invalid value for text alignment.");

	evaluator()->addWidget(name, width, height, value(node, "type"), enabled, (Graphics::TextAlign)align);
	return true;
}

bool ThemeParser::parserCallback_dialog(ParserNode *node) {
	// The prefixed name is used both for the dialog itself and for its ".Shading" variable, so the
	// two always agree.
	const Common::String name = "Dialog." + value(node, "name");

	if (skipForResolution(node))
		return true;

	bool enabled = true;
	if (!readSwitch(node, "enabled", enabled))
		return parserError("Invalid value for Dialog enabling (expecting true/false)");

	int inset = 0;
	if (node->values.contains("inset") && !parseIntegerKey(value(node, "inset").c_str(), 1, &inset))
		return false;

	// Both forms add the same dialog. The one with failure reports a dialog that cannot be placed
	// as a parse error, where the plain one would end the process.
	if (_checking) {
		Common::String failure;
		if (!evaluator()->addDialog(name, value(node, "overlays"), enabled, inset, failure))
			return parserError("%s", failure.c_str());
	} else {
		evaluator()->addDialog(name, value(node, "overlays"), enabled, inset);
	}

	// The variable is set only when the attribute is present, so a dialog without it adds no
	// ".Shading" entry here.
	if (node->values.contains("shading")) {
		const Common::String &shading = value(node, "shading");
		int style;
		if (shading == "dim")
			style = ThemeEngine::kShadingDim;
		else if (shading == "luminance")
			style = ThemeEngine::kShadingLuminance;
		else
			return parserError("Invalid value for Dialog background shading.");
		evaluator()->setVar(name + ".Shading", style);
	}
	return true;
}

bool ThemeParser::parserCallback_layout(ParserNode *node) {
	int spacing = -1;
	if (node->values.contains("spacing") && !parseIntegerKey(value(node, "spacing").c_str(), 1, &spacing))
		return false;

	const Common::String &type = value(node, "type");
	ThemeLayout::LayoutType layoutType;
	if (type == "vertical")
		layoutType = ThemeLayout::kLayoutVertical;
	else if (type == "horizontal")
		layoutType = ThemeLayout::kLayoutHorizontal;
	else
		return parserError("Invalid layout type. Only 'horizontal' and 'vertical' layouts allowed.");

	// Tested before the new layout is added: with 257 or more already open, another is refused.
	// The limit bounds the depth of the recursion in the tree's operations.
	if (evaluator()->openLayoutCount() > kMaxLayoutDepth)
		return parserError("Layouts nested deeper than %u levels.", kMaxLayoutDepth);

	// Unlike the switches read by readSwitch, "center" accepts any word: all but the exact "true"
	// mean off, without an error.
	evaluator()->addLayout(layoutType, spacing, value(node, "center") == "true");

	// addPadding names no layout and applies to the one just opened, so it has to come after
	// addLayout.
	if (node->values.contains("padding")) {
		int left, right, top, bottom;
		if (!parseIntegerKey(value(node, "padding").c_str(), 4, &left, &right, &top, &bottom))
			return false;
		evaluator()->addPadding((int16)left, (int16)right, (int16)top, (int16)bottom);
	}
	return true;
}

bool ThemeParser::parserCallback_space(ParserNode *node) {
	// Without a size the space is passed on as -1, the unset size.
	int size = -1;
	if (node->values.contains("size") && !parseSize(value(node, "size"), size))
		return parserError("Invalid value for Spacing size.");
	evaluator()->addSpace(size);
	return true;
}

bool ThemeParser::parserCallback_import(ParserNode *node) {
	// The name goes to the evaluator exactly as written, while parserCallback_dialog puts
	// "Dialog." in front of the names it registers.
	if (!evaluator()->addImportedLayout(value(node, "layout")))
		return parserError("Error importing external layout");
	return true;
}

bool ThemeParser::parseCommonLayoutProps(ParserNode *node, const Common::String &var) {
	static const char *const kSizeNames[2] = {"Width", "Height"};
	static const char *const kPosNames[2] = {"X", "Y"};
	ThemeEval *eval = evaluator();
	// Indexed by side like the name tables above: 0 is across and 1 is down.
	const int overlay[2] = {g_system->getOverlayWidth(), g_system->getOverlayHeight()};

	// A side of the size: a layout variable, or a number, with "%" a percentage of the overlay.
	const auto readSize = [&](const Common::String &token, int side, int &n) {
		// Written only by a successful parseNumber, so it may be tested only after that call in
		// the chain below. On an overlay 640 wide "50%" gives 640 * 50 / 100 = 320; the product is
		// taken in 64 bits because the number can be as large as 1000000.
		bool percent;
		if (eval->hasVar(token))
			n = eval->getVar(token);
		else if (!parseNumber(token, '%', n, percent))
			return false;
		else if (percent)
			n = (int)((int64)overlay[side] * n / 100);
		return true;
	};
	// A side of the position: "center" on the overlay (for a size set before), a layout variable, or a
	// number, with "r" or "b" counted from the overlay's right or bottom edge.
	const char kFromEnd[2] = {'r', 'b'};
	const auto readPos = [&](const Common::String &token, int side, int &n) {
		bool fromEnd;
		if (token == "center") {
			// Centring needs the widget's own size, which comes from its "size" attribute or from
			// an earlier element of the same name. Without one the position is rejected.
			if (!eval->hasVar(var + kSizeNames[side]))
				return false;
			// With an overlay 640 wide and a widget 200 wide this gives 320 - 100 = 220.
			n = overlay[side] / 2 - eval->getVar(var + kSizeNames[side]) / 2;
		} else if (eval->hasVar(token)) {
			n = eval->getVar(token);
		} else if (!parseNumber(token, kFromEnd[side], n, fromEnd)) {
			return false;
		} else if (fromEnd) {
			// "10r" on an overlay 640 wide gives 630. The widget's size is not subtracted, so the
			// distance runs from the overlay's edge to the widget's left or top side.
			n = overlay[side] - n;
		}
		return true;
	};

	// The size must be stored before the position is read, since "center" looks it up. The chain
	// stops at the first malformed attribute, and the later ones are then not read.
	return parseLayoutPair(node, "size", var, kSizeNames, readSize) &&
	       parseLayoutPair(node, "pos", var, kPosNames, readPos) && parseLayoutPadding(node, var) &&
	       parseLayoutTextAlign(node, var);
}

// The body lives in this source file, so only code here can use the template; the two callers
// above pass their side readers as lambdas.
template <typename ReadSide>
bool ThemeParser::parseLayoutPair(ParserNode *node, const char *key, const Common::String &var,
                                  const char *const names[2], ReadSide readSide) {
	if (!node->values.contains(key))
		return true;
	const Common::String &text = value(node, key);
	int sides[2];
	// Two plain integers are taken directly. Anything else, such as "50%, 20", is read again token
	// by token, so the side reader also sees the plain number in a mixed pair.
	if (!parseIntegerKey(text.c_str(), 2, &sides[0], &sides[1])) {
		Common::StringTokenizer tokens(text, " ,");
		for (int side = 0; side < 2; ++side) {
			if (!readSide(tokens.nextToken(), side, sides[side]))
				return false;
		}
		if (!tokens.empty())
			return false;
	}
	// Nothing is stored until both sides have been read, so a bad second side leaves both
	// variables as they were.
	evaluator()->setVar(var + names[0], sides[0]);
	evaluator()->setVar(var + names[1], sides[1]);
	return true;
}

bool ThemeParser::parseLayoutPadding(ParserNode *node, const Common::String &var) {
	if (!node->values.contains("padding"))
		return true;
	int left, right, top, bottom;
	if (!parseIntegerKey(value(node, "padding").c_str(), 4, &left, &right, &top, &bottom))
		return false;
	ThemeEval *eval = evaluator();
	// The four numbers come in the order left, right, top, bottom, the same as in a layout's
	// "padding", so "16, 16, 8, 4" puts 8 above and 4 below.
	eval->setVar(var + "Padding.Left", left);
	eval->setVar(var + "Padding.Right", right);
	eval->setVar(var + "Padding.Top", top);
	eval->setVar(var + "Padding.Bottom", bottom);
	return true;
}

bool ThemeParser::parseLayoutTextAlign(ParserNode *node, const Common::String &var) {
	if (!node->values.contains("textalign"))
		return true;
	int align;
	if (!parseTextAlign(value(node, "textalign"), align)) {
		parserError("Invalid value for text alignment.");
		return false;
	}
	// Variables hold integers, so the alignment is stored as the number of its Graphics::TextAlign
	// constant.
	evaluator()->setVar(var + "Align", align);
	return true;
}

} // End of namespace GUI
