// The reader of the theme XML language: it declares the vocabulary of a theme document, checks every
// element's values and hands render resources (draw data and steps, fonts, text colours, bitmaps, the
// cursor) to the theme engine and layout variables and dialog layouts to the layout database.
#ifndef GUI_THEME_THEME_PARSER_H
#define GUI_THEME_THEME_PARSER_H

#include "core/hashmap.h"
#include "core/str.h"
#include "core/types.h"
#include "files/xmlparser.h"
#include "graphics/vector-renderer.h"

namespace GUI {

class ThemeEngine;
class ThemeEval;

class ThemeParser : public Common::XMLParser {
public:
	// A named colour of the document's palette.
	struct PaletteColor {
		uint8 r, g, b;
	};

	// A parser feeding the engine (not owned), with fresh drawing defaults and an empty palette.
	explicit ThemeParser(ThemeEngine *parent);
	~ThemeParser() override;

	// Whether an element with this resolution attribute is used on the current overlay: an empty value
	// matches; otherwise the first token of "WxH", "Xx<h>", "<w>xY" (a leading "-" negates) that
	// matches the overlay decides, and with none matching the element is used only when every token
	// was negative.
	bool resolutionCheck(const Common::String &resolution);
	// The colour of that name in the document's palette (ignoring case); false when there is none.
	bool getPaletteColor(const Common::String &name, int &r, int &g, int &b);

	// A new step with the drawing defaults of a fresh document; the caller owns it.
	static Graphics::DrawStep *defaultDrawStep();
	// A new copy of the current draw data's defaults, or of the document's; the caller owns it.
	Graphics::DrawStep *newDrawStep();
	// Applies the element's attributes to the step ("drawstep" elements are functional, "defaults" are
	// not); false after reporting the first bad attribute, with the fields before it already changed.
	bool parseDrawStep(ParserNode *node, Graphics::DrawStep *step, bool functional);
	// The renderer's drawing function of a "func" name (compared exactly); null for an unknown name.
	static Graphics::DrawingFunctionCallback getDrawStepCallback(const Common::String &name);

	// Sets the variables of a "widget" inside "globals" from its size, pos, padding and textalign
	// under the prefix ("Globals.<name>."); false on a malformed value, the variables before it set.
	bool parseCommonLayoutProps(ParserNode *node, const Common::String &var);

	// One direction of a draw step's placement (theme-drawstep.cpp).
	struct StepAxis;

	// While checking, what would end the process (a dialog placed over nothing known, a font that
	// cannot be loaded) stops the parse with a parse error instead; for tools that must survive any
	// theme.
	void setChecking(bool checking) { _checking = checking; }

	// The deepest layouts may nest inside a dialog; the tree's operations recurse once per level.
	static const uint kMaxLayoutDepth = 256;

protected:
	typedef bool (ThemeParser::*ParserCallback)(ParserNode *node);

	// A key of the vocabulary with the handler of its elements.
	class CustomXMLKeyLayout : public XMLKeyLayout {
	public:
		explicit CustomXMLKeyLayout(ParserCallback callback) : callback(callback) {}
		bool doCallback(XMLParser *parent, ParserNode *node) override {
			return (static_cast<ThemeParser *>(parent)->*callback)(node);
		}

		ParserCallback callback;
	};

	void buildLayout() override;
	bool keyCallback(ParserNode *node) override;
	bool closedKeyCallback(ParserNode *node) override;
	// Fresh drawing defaults and an empty palette for every document.
	void cleanup() override;

private:
	typedef Common::HashMap<Common::String, PaletteColor, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo>
	    PaletteMap;

	// Declares a key inside parent (the document top for null) with its required and optional
	// properties, each a comma-separated list.
	CustomXMLKeyLayout *addKey(XMLKeyLayout *parent, const char *name, ParserCallback callback,
	                           const char *required, const char *optional);

	ThemeEval *evaluator();
	// The value of a present attribute, else the empty text.
	static const Common::String &value(ParserNode *node, const char *name);
	// An enclosing element's name, compared exactly; false at the top.
	bool parentIs(ParserNode *node, const char *name);
	// Marks the element to be passed over when its resolution attribute does not fit the overlay;
	// whether it is passed over.
	bool skipForResolution(ParserNode *node);
	// A "true" or "false" attribute into on (left as it is when absent); false for any other word.
	bool readSwitch(ParserNode *node, const char *key, bool &on);
	// A colour attribute: a palette name or three integers 0..255.
	bool parseColor(const Common::String &text, Graphics::DrawStep::StepColor &color);
	// A width or height: a layout variable, else one integer.
	bool parseSize(const Common::String &text, int &size);

	// The steps of parseDrawStep, in the order it takes them; each reports its first bad attribute.
	// The numbers and the colours of any step:
	bool parseStepNumbers(ParserNode *node, Graphics::DrawStep *step);
	bool parseStepColors(ParserNode *node, Graphics::DrawStep *step);
	// What only a drawing step has: the function's own attributes, then the size and place.
	bool parseStepShape(ParserNode *node, Graphics::DrawStep *step);
	bool parseStepBitmap(ParserNode *node, Graphics::DrawStep *step);
	bool parseStepRadius(ParserNode *node, Graphics::DrawStep *step);
	bool parseStepOrientation(ParserNode *node, Graphics::DrawStep *step);
	// The size and the position along one direction, unless the size is absent or "auto".
	bool parseStepPlacement(ParserNode *node, const StepAxis &axis, bool &autoSize, int16 &size, int16 &pos,
	                        Graphics::DrawStep::StepAlignment &align);
	bool parseStepFill(ParserNode *node, Graphics::DrawStep *step);

	// The steps of parseCommonLayoutProps; each true for an absent attribute.
	// A "size" or "pos" pair, two integers or else two tokens each read by readSide (token, side, value)
	// with side 0 across and 1 down, stored as var + names[side]; false for a third token.
	template <typename ReadSide>
	bool parseLayoutPair(ParserNode *node, const char *key, const Common::String &var,
	                     const char *const names[2], ReadSide readSide);
	bool parseLayoutPadding(ParserNode *node, const Common::String &var);
	bool parseLayoutTextAlign(ParserNode *node, const Common::String &var);

	bool parserCallback_render_info(ParserNode *node);
	bool parserCallback_layout_info(ParserNode *node);
	bool parserCallback_palette(ParserNode *node);
	bool parserCallback_color(ParserNode *node);
	bool parserCallback_fonts(ParserNode *node);
	bool parserCallback_font(ParserNode *node);
	bool parserCallback_text_color(ParserNode *node);
	bool parserCallback_bitmaps(ParserNode *node);
	bool parserCallback_bitmap(ParserNode *node);
	bool parserCallback_cursor(ParserNode *node);
	bool parserCallback_defaults(ParserNode *node);
	bool parserCallback_drawdata(ParserNode *node);
	bool parserCallback_drawstep(ParserNode *node);
	bool parserCallback_text(ParserNode *node);
	bool parserCallback_globals(ParserNode *node);
	bool parserCallback_def(ParserNode *node);
	bool parserCallback_widget(ParserNode *node);
	bool parserCallback_dialog(ParserNode *node);
	bool parserCallback_layout(ParserNode *node);
	bool parserCallback_import(ParserNode *node);
	bool parserCallback_space(ParserNode *node);

	ThemeEngine *_theme; // not owned
	Graphics::DrawStep *_globalDefaultStep;
	Graphics::DrawStep *_localDefaultStep; // null outside the "defaults" of a draw data
	PaletteMap _palette;
	bool _checking;
};

} // End of namespace GUI

#endif
