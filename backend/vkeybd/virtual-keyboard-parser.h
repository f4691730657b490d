// The reader of virtual keyboard packs: the pack's XML description (keyboard, modes, layouts per
// screen size, clickable areas and events) becomes the keyboard's modes, with each layout's picture
// decoded from the pack's archive into the overlay's format. A full parse builds everything anew; a
// resolution check after an overlay size change reloads only the layouts that the new size selects.
#ifndef BACKEND_VKEYBD_VIRTUAL_KEYBOARD_PARSER_H
#define BACKEND_VKEYBD_VIRTUAL_KEYBOARD_PARSER_H

#include "backend/vkeybd/virtual-keyboard.h"
#include "files/xmlparser.h"

namespace Common {

class VirtualKeyboardParser : public XMLParser {
public:
	enum ParseMode : int {
		kParseFull = 0,            // rebuild every mode and event (the keyboard is reset first)
		kParseCheckResolutions = 1 // keep modes and events; reload the layouts whose size changed
	};

	// Fills the keyboard, which outlives the parser.
	explicit VirtualKeyboardParser(VirtualKeyboard *kbd);
	~VirtualKeyboardParser() override {}

	void setParseMode(ParseMode m) { _parseMode = m; }

protected:
	// The handler of one element of the pack's vocabulary.
	class CustomXMLKeyLayout : public XMLKeyLayout {
	public:
		typedef bool (VirtualKeyboardParser::*ParserCallback)(ParserNode *node);
		explicit CustomXMLKeyLayout(ParserCallback callback) : _callback(callback) {}
		bool doCallback(XMLParser *parent, ParserNode *node) override {
			return (static_cast<VirtualKeyboardParser *>(parent)->*_callback)(node);
		}

	private:
		ParserCallback _callback;
	};

	void buildLayout() override;
	bool keyCallback(ParserNode *node) override;
	// The end checks of keyboard (an initial mode exists) and mode (its layout was found).
	bool closedKeyCallback(ParserNode *node) override;
	void cleanup() override;

	bool parserCallback_keyboard(ParserNode *node);
	bool parserCallback_mode(ParserNode *node);
	bool parserCallback_layout(ParserNode *node);
	bool parserCallback_map(ParserNode *node);
	bool parserCallback_area(ParserNode *node);
	bool parserCallback_event(ParserNode *node);

	// "x1, y1, x2, y2" into rect; false after a parser error.
	bool parseRect(Rect &rect, const String &coords);
	// "x1, y1, x2, y2" as the four corners of the polygon, clockwise from the top left; false after a
	// parser error.
	bool parseRectAsPolygon(Polygon &poly, const String &coords);
	// "x, y x, y ..." (commas and/or spaces), at least three points; false after a parser error.
	bool parsePolygon(Polygon &poly, const String &coords);
	// "ctrl"/"control", "alt" and "shift" words as KBD_* flags; other words count nothing.
	byte parseFlags(const String &flags);

	VirtualKeyboard *_keyboard;
	ParseMode _parseMode;
	String _initialModeName;
	VirtualKeyboard::Mode *_mode; // the mode whose element is open
	bool _kbdParsed;              // a keyboard element has been closed
	bool _layoutParsed;           // the open mode has received its layout

private:
	struct PropertyDecl {
		const char *name;
		bool required;
	};
	// Adds a layout with its properties under parent; the parser owns it.
	CustomXMLKeyLayout *addLayout(XMLKeyLayout *parent, const char *name,
	                              CustomXMLKeyLayout::ParserCallback callback, const PropertyDecl *props,
	                              int count);
	// Reads a colour property of three integers; def when absent; false after a parser error.
	bool parseColor(ParserNode *node, const char *key, const byte def[3], uint16 &color);
};

} // End of namespace Common

#endif
