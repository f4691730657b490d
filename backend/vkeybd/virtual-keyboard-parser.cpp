/*
 * Turns the XML description of a keyboard pack into the modes, pictures, click areas and events of
 * a VirtualKeyboard. buildLayout declares which elements may nest where, and a callback for each
 * element stores its attributes. The callbacks share _mode, which the mode element sets and its
 * layout, area and event children fill. A full parse builds everything, while a resolution check
 * reads the description again after the overlay changed and replaces only what depends on the
 * size. Errors are reported through parserError, whose result the callbacks return to fail the
 * parse.
 */
#include "backend/vkeybd/virtual-keyboard-parser.h"

#include <errno.h>
#include <limits.h>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "core/stream.h"
#include "core/system.h"
#include "core/tokenizer.h"
#include "core/util.h"
#include "files/archive.h"
#include "graphics/imagedec.h"
#include "graphics/surface.h"

namespace Common {

namespace {

// Reads the decimal integer at the start of text (optional blanks and sign, then digits; what follows
// does not matter); false when text does not start with one. Values beyond int are clamped.
bool readLeadingInt(const char *text, long &value) {
	char *end;
	errno = 0;
	value = strtol(text, &end, 10);
	return end != text;
}

// An attribute read like atoi, without its undefined overflow: leading blanks, a sign and digits; 0
// for anything else.
int readAtoi(const String &text) {
	long v;
	if (!readLeadingInt(text.c_str(), v))
		return 0;
	// strtol has already clamped to long; this narrows further where long is wider than int.
	return (int)CLIP<long>(v, INT_MIN, INT_MAX);
}

// Checked before narrowing to int16, where 40000 would otherwise turn into -25536.
bool fitsCoordinate(long v) {
	return v >= -32768 && v <= 32767;
}

// One entry "WxH" of a resolution list; false when it is not two integers joined by x.
bool readResolution(const String &entry, long &w, long &h) {
	const char *text = entry.c_str();
	char *end;
	w = strtol(text, &end, 10);
	// For "320x200" the first number ends at the x and the second starts right after it. A capital
	// X is refused, while text behind the second number is not looked at.
	if (end == text || *end != 'x')
		return false;
	text = end + 1;
	h = strtol(text, &end, 10);
	return end != text;
}

} // End of anonymous namespace

VirtualKeyboardParser::VirtualKeyboardParser(VirtualKeyboard *kbd)
    : _keyboard(kbd), _parseMode(kParseFull), _mode(nullptr), _kbdParsed(false), _layoutParsed(false) {}

// Links a new element description below parent and records it in _ownedLayouts. count must match
// the length of props, as the table carries no end mark.
VirtualKeyboardParser::CustomXMLKeyLayout *
VirtualKeyboardParser::addLayout(XMLKeyLayout *parent, const char *name,
                                 CustomXMLKeyLayout::ParserCallback callback, const PropertyDecl *props,
                                 int count) {
	CustomXMLKeyLayout *layout = new CustomXMLKeyLayout(callback);
	_ownedLayouts.push_back(layout);
	for (int i = 0; i < count; ++i) {
		XMLKeyLayout::XMLKeyProperty prop;
		prop.name = props[i].name;
		prop.required = props[i].required;
		layout->properties.push_back(prop);
	}
	parent->children[name] = layout;
	return layout;
}

// The tree reads keyboard, mode, layout, map, area. Events hang below mode rather than layout, so
// one set of events serves all sizes of a mode.
void VirtualKeyboardParser::buildLayout() {
	static const PropertyDecl kKeyboardProps[] = {
	    {"initial_mode", true}, {"h_align", false}, {"v_align", false}};
	static const PropertyDecl kModeProps[] = {{"name", true}, {"resolutions", true}};
	static const PropertyDecl kLayoutProps[] = {
	    {"resolution", true}, {"bitmap", true}, {"transparent_color", false}, {"display_font_color", false}};
	static const PropertyDecl kAreaProps[] = {{"shape", true}, {"coords", true}, {"target", true}};
	static const PropertyDecl kEventProps[] = {{"name", true},   {"type", true},       {"code", false},
	                                           {"ascii", false}, {"modifiers", false}, {"mode", false}};

	// The root has nothing to store, so it shares the callback of map, which accepts its node and
	// does nothing.
	_rootLayout = new CustomXMLKeyLayout(&VirtualKeyboardParser::parserCallback_map);
	XMLKeyLayout *keyboard = addLayout(_rootLayout, "keyboard",
	                                   &VirtualKeyboardParser::parserCallback_keyboard, kKeyboardProps, 3);
	XMLKeyLayout *mode =
	    addLayout(keyboard, "mode", &VirtualKeyboardParser::parserCallback_mode, kModeProps, 2);
	XMLKeyLayout *layout =
	    addLayout(mode, "layout", &VirtualKeyboardParser::parserCallback_layout, kLayoutProps, 4);
	XMLKeyLayout *map = addLayout(layout, "map", &VirtualKeyboardParser::parserCallback_map, nullptr, 0);
	addLayout(map, "area", &VirtualKeyboardParser::parserCallback_area, kAreaProps, 3);
	addLayout(mode, "event", &VirtualKeyboardParser::parserCallback_event, kEventProps, 6);
}

bool VirtualKeyboardParser::keyCallback(ParserNode *node) {
	if (!node->layout)
		return false;
	// The cast relies on the descriptions all being created as CustomXMLKeyLayout, here in
	// addLayout and buildLayout.
	return static_cast<CustomXMLKeyLayout *>(node->layout)->doCallback(this, node);
}

// Checks what can be known only once an element is complete. The initial mode may be any of the
// modes, so its absence shows when keyboard closes; a mode without a layout for its chosen
// resolution shows when mode closes.
bool VirtualKeyboardParser::closedKeyCallback(ParserNode *node) {
	if (node->name.equalsIgnoreCase("keyboard")) {
		_kbdParsed = true;
		if (!_keyboard->_initialMode)
			return parserError("Initial mode of keyboard pack not defined");
	} else if (node->name.equalsIgnoreCase("mode")) {
		if (!_layoutParsed)
			return parserError("'%s' layout missing from '%s' mode", _mode->resolution.c_str(),
			                   _mode->name.c_str());
	}
	return true;
}

void VirtualKeyboardParser::cleanup() {
	_mode = nullptr;
	_kbdParsed = false;
	_initialModeName.clear();
	// A resolution check updates the modes the full parse built, so it must not empty the
	// keyboard.
	if (_parseMode == kParseFull)
		_keyboard->reset();
}

bool VirtualKeyboardParser::parserCallback_keyboard(ParserNode *node) {
	// _kbdParsed is set when a keyboard element closes, so a second one after it is refused.
	if (_kbdParsed)
		return parserError("Only a single keyboard element is allowed");
	// The initial mode and the alignments do not depend on the overlay size and stay as the full
	// parse set them.
	if (_parseMode == kParseCheckResolutions)
		return true;

	_initialModeName = node->values["initial_mode"];

	// An unknown word is not an error here or for v_align; the alignment then keeps its former
	// value.
	if (node->values.contains("h_align")) {
		const String &h = node->values["h_align"];
		if (h.equalsIgnoreCase("left"))
			_keyboard->_hAlignment = VirtualKeyboard::kAlignLeft;
		else if (h.equalsIgnoreCase("centre") || h.equalsIgnoreCase("center"))
			_keyboard->_hAlignment = VirtualKeyboard::kAlignCentre;
		else if (h.equalsIgnoreCase("right"))
			_keyboard->_hAlignment = VirtualKeyboard::kAlignRight;
	}
	if (node->values.contains("v_align")) {
		const String &v = node->values["v_align"];
		if (v.equalsIgnoreCase("top"))
			_keyboard->_vAlignment = VirtualKeyboard::kAlignTop;
		else if (v.equalsIgnoreCase("middle") || v.equalsIgnoreCase("center"))
			_keyboard->_vAlignment = VirtualKeyboard::kAlignMiddle;
		else if (v.equalsIgnoreCase("bottom"))
			_keyboard->_vAlignment = VirtualKeyboard::kAlignBottom;
	}
	return true;
}

bool VirtualKeyboardParser::parserCallback_mode(ParserNode *node) {
	const String &name = node->values["name"];

	if (_parseMode == kParseFull) {
		if (_keyboard->_modes.contains(name))
			return parserError("Mode '%s' has already been defined", name.c_str());
		_keyboard->_modes[name].name = name;
	} else if (!_keyboard->_modes.contains(name)) {
		// The check re-reads the description the full parse accepted, so this only follows a failed one.
		return parserError("Keyboard mode '%s' unknown", name.c_str());
	}

	// From here on the child elements store into this mode, until the next mode element moves the
	// pointer.
	_mode = &_keyboard->_modes[name];
	if (name == _initialModeName)
		_keyboard->_initialMode = _mode;

	// The entry equal to the overlay size wins at once; otherwise the nearest one, the earlier on ties.
	const long scrW = g_system->getOverlayWidth();
	const long scrH = g_system->getOverlayHeight();
	StringTokenizer tok(node->values["resolutions"], " ,");
	String newResolution;
	int64 bestDiff = -1;
	// An exact match ends the loop, so entries behind it are not even checked for their form.
	while (!tok.empty()) {
		const String res = tok.nextToken();
		long resW, resH;
		if (!readResolution(res, resW, resH))
			return parserError("Invalid resolution specification");
		if (resW == scrW && resH == scrH) {
			newResolution = res;
			break;
		}
		// The distance is the sum of both differences. For an overlay of 640x400, the entry
		// 320x240 scores 320 + 160 = 480 and 640x480 scores 80, so the latter is chosen. A
		// bestDiff of -1 means that no entry has been seen yet.
		const int64 diff = ABS<int64>((int64)scrW - resW) + ABS<int64>((int64)scrH - resH);
		if (bestDiff < 0 || diff < bestDiff) {
			bestDiff = diff;
			newResolution = res;
		}
	}
	// Reached with an empty result only if the list held no entries, since any readable one is
	// accepted as nearest.
	if (newResolution.empty())
		return parserError("No acceptable resolution was found");

	// A mode whose choice is unchanged keeps its picture and areas, and its node is ignored.
	// Otherwise the old ones must go before the new layout is read: area names left in the image
	// map would make the same targets fail as repeated.
	if (_parseMode == kParseCheckResolutions) {
		if (_mode->resolution == newResolution) {
			node->ignore = true;
			return true;
		}
		_mode->bitmapName.clear();
		_mode->freeImage();
		_mode->imageMap.removeAllAreas();
		_mode->displayArea = Rect();
	}

	_mode->resolution = newResolution;
	// Cleared for each newly chosen resolution, so that a layout read for an earlier mode cannot
	// satisfy the check when this one closes.
	_layoutParsed = false;
	return true;
}

// A missing attribute leaves the default in place, while a malformed one fails and leaves color
// unchanged. The result is in the overlay's pixel format, so the display can compare it directly
// with the pixels of the picture.
bool VirtualKeyboardParser::parseColor(ParserNode *node, const char *key, const byte def[3], uint16 &color) {
	int r = def[0], g = def[1], b = def[2];
	if (node->values.contains(key)) {
		if (!parseIntegerKey(node->values[key].c_str(), 3, &r, &g, &b))
			return parserError("Could not parse color value");
	}
	color = (uint16)g_system->getOverlayFormat().RGBToColor((uint8)r, (uint8)g, (uint8)b);
	return true;
}

bool VirtualKeyboardParser::parserCallback_layout(ParserNode *node) {
	// Compared as text with the entry chosen from the mode's list, so both must be spelled alike.
	// Layouts for other sizes are ignored, not refused.
	if (node->values["resolution"] != _mode->resolution) {
		node->ignore = true;
		return true;
	}

	_mode->bitmapName = node->values["bitmap"];
	SeekableReadStream *file = nullptr;
	// Pictures come only from the archive of the loaded pack; without one, file stays null and the
	// layout fails.
	if (_keyboard->_loadedArchive)
		file = _keyboard->_loadedArchive->createReadStreamForMember(_mode->bitmapName);
	if (!file)
		return parserError("Bitmap '%s' not found", _mode->bitmapName.c_str());

	Graphics::Surface *image = Graphics::ImageDecoder::loadFile(*file, g_system->getOverlayFormat());
	delete file;
	// The display places pictures in 16-bit screen coordinates and composes 2-byte pixels only.
	if (image && (image->bytesPerPixel != 2 || image->width > 0x7FFF || image->height > 0x7FFF)) {
		image->free();
		delete image;
		image = nullptr;
	}
	if (!image)
		return parserError("Error loading bitmap '%s'", _mode->bitmapName.c_str());
	// A second layout for the same size replaces the picture of the first.
	_mode->freeImage();
	// The mode holds the picture from here on, so the failures below leave it there instead of
	// freeing it.
	_mode->image = image;

	// Used when the layout names no colours: magenta pixels are left out and the text is black.
	static const byte kTransparentDefault[3] = {255, 0, 255};
	static const byte kFontDefault[3] = {0, 0, 0};
	if (!parseColor(node, "transparent_color", kTransparentDefault, _mode->transparentColor))
		return false;
	if (!parseColor(node, "display_font_color", kFontDefault, _mode->displayFontColor))
		return false;

	// Tells closedKeyCallback that the mode found its layout.
	_layoutParsed = true;
	return true;
}

bool VirtualKeyboardParser::parserCallback_map(ParserNode *node) {
	(void)node;
	return true;
}

bool VirtualKeyboardParser::parserCallback_area(ParserNode *node) {
	const String &shape = node->values["shape"];
	const String &target = node->values["target"];
	const String &coords = node->values["coords"];

	// This target is reserved for the typed text. It goes into the mode and not into the image
	// map, so it is no clickable area, and a repeated one replaces the earlier.
	if (target.equalsIgnoreCase("display_area")) {
		if (!shape.equalsIgnoreCase("rect"))
			return parserError("display_area must be a rect area");
		_mode->displayArea = Rect();
		return parseRect(_mode->displayArea, coords);
	}

	const bool isRect = shape.equalsIgnoreCase("rect");
	if (!isRect && !shape.equalsIgnoreCase("poly"))
		return parserError("Area shape '%s' not known", shape.c_str());

	// A repeated target gets no polygon of its own (the image map warns); its coordinates would have
	// nowhere to go, so the pack is refused.
	Polygon *poly = _mode->imageMap.createArea(target);
	if (!poly)
		return parserError("Area '%s' has already been defined", target.c_str());
	// Both shapes end up as polygons, so the image map has to deal with one kind of area only.
	return isRect ? parseRectAsPolygon(*poly, coords) : parsePolygon(*poly, coords);
}

// Fills rect only after all checks pass. The values 10, 20, 110 and 60 give an area 100 wide and
// 40 high. Equal edges are accepted, reversed ones are not.
bool VirtualKeyboardParser::parseRect(Rect &rect, const String &coords) {
	int x1, y1, x2, y2;
	if (!parseIntegerKey(coords.c_str(), 4, &x1, &y1, &x2, &y2) || !fitsCoordinate(x1) ||
	    !fitsCoordinate(y1) || !fitsCoordinate(x2) || !fitsCoordinate(y2))
		return parserError("Invalid coords for rect area");
	if (x2 < x1 || y2 < y1)
		return parserError("Rect area is not a valid rectangle");
	rect.left = (int16)x1;
	rect.top = (int16)y1;
	rect.right = (int16)x2;
	rect.bottom = (int16)y2;
	return true;
}

bool VirtualKeyboardParser::parseRectAsPolygon(Polygon &poly, const String &coords) {
	Rect rect;
	if (!parseRect(rect, coords))
		return false;
	// The corners go round the outline, and the polygon closes itself from the last to the first.
	// Adding them in a crossing order would give a bow tie that misses parts of the rectangle.
	poly.addPoint(rect.left, rect.top);
	poly.addPoint(rect.right, rect.top);
	poly.addPoint(rect.right, rect.bottom);
	poly.addPoint(rect.left, rect.bottom);
	return true;
}

// Reads the numbers in pairs and needs at least three points, as fewer enclose nothing. Points
// added before an error stay in poly, but the false result fails the parse.
bool VirtualKeyboardParser::parsePolygon(Polygon &poly, const String &coords) {
	StringTokenizer tok(coords, ", ");
	while (!tok.empty()) {
		long x, y;
		// The order of the tests matters: tok.empty() is asked between the two reads, so a list
		// with an odd count, such as "0,0,40,0,40", is refused before a missing y is fetched.
		if (!readLeadingInt(tok.nextToken().c_str(), x) || tok.empty() ||
		    !readLeadingInt(tok.nextToken().c_str(), y) || !fitsCoordinate(x) || !fitsCoordinate(y))
			return parserError("Invalid coords for polygon area");
		poly.addPoint((int16)x, (int16)y);
	}
	if (poly.getPointCount() < 3)
		return parserError("Invalid coords for polygon area");
	return true;
}

// "ctrl, shift" gives KBD_CTRL and KBD_SHIFT combined. Unlike the event types, the words must be
// in lower case, and unknown ones are skipped without an error.
byte VirtualKeyboardParser::parseFlags(const String &flags) {
	if (flags.empty())
		return 0;
	byte result = 0;
	StringTokenizer tok(flags, ", ");
	while (!tok.empty()) {
		const String word = tok.nextToken();
		if (word == "ctrl" || word == "control")
			result |= KBD_CTRL;
		else if (word == "alt")
			result |= KBD_ALT;
		else if (word == "shift")
			result |= KBD_SHIFT;
	}
	return result;
}

bool VirtualKeyboardParser::parserCallback_event(ParserNode *node) {
	// Events do not depend on the resolution and are kept from the full parse; reading them again
	// would fail as already defined.
	if (_parseMode == kParseCheckResolutions)
		return true;

	const String &name = node->values["name"];
	if (_mode->events.contains(name))
		return parserError("Event '%s' has already been defined", name.c_str());

	// Belongs to this method until it is stored in the mode's events at the end, so each error
	// return before that has to delete it.
	VirtualKeyboard::VKEvent *evt = new VirtualKeyboard::VKEvent();
	evt->name = name;

	const String &type = node->values["type"];
	if (type.equalsIgnoreCase("key")) {
		if (!node->values.contains("code") || !node->values.contains("ascii")) {
			delete evt;
			return parserError("Key event element must contain code and ascii attributes");
		}
		evt->type = VirtualKeyboard::kVKEventKey;
		// Placement new runs the constructor in memory from malloc. The data of the modifier and
		// switch_mode events comes from malloc too, so all three must be released with free.
		KeyState *key = new (malloc(sizeof(KeyState))) KeyState();
		key->keycode = (KeyCode)readAtoi(node->values["code"]);
		key->ascii = (uint16)readAtoi(node->values["ascii"]);
		// Modifiers are optional for a key, and without them no flag is set.
		key->flags = node->values.contains("modifiers") ? parseFlags(node->values["modifiers"]) : 0;
		evt->data = key;
	} else if (type.equalsIgnoreCase("modifier")) {
		if (!node->values.contains("modifiers")) {
			delete evt;
			return parserError("Key modifier element must contain modifier attributes");
		}
		evt->type = VirtualKeyboard::kVKEventModifier;
		byte *flags = (byte *)malloc(1);
		*flags = parseFlags(node->values["modifiers"]);
		evt->data = flags;
	} else if (type.equalsIgnoreCase("switch_mode")) {
		if (!node->values.contains("mode")) {
			delete evt;
			return parserError("Switch mode event element must contain mode attribute");
		}
		evt->type = VirtualKeyboard::kVKEventSwitchMode;
		const String &mode = node->values["mode"];
		// Copies the name with its terminating zero, hence the extra byte. Whether such a mode
		// exists is not checked here, so an event may name one that is defined further down.
		char *data = (char *)malloc(mode.size() + 1);
		memcpy(data, mode.c_str(), mode.size() + 1);
		evt->data = data;
	} else if (type.equalsIgnoreCase("submit")) {
		// This type and those below carry no data of their own; the type alone says what to do.
		evt->type = VirtualKeyboard::kVKEventSubmit;
	} else if (type.equalsIgnoreCase("cancel")) {
		evt->type = VirtualKeyboard::kVKEventCancel;
	} else if (type.equalsIgnoreCase("clear")) {
		evt->type = VirtualKeyboard::kVKEventClear;
	} else if (type.equalsIgnoreCase("delete")) {
		evt->type = VirtualKeyboard::kVKEventDelete;
	} else if (type.equalsIgnoreCase("move_left")) {
		evt->type = VirtualKeyboard::kVKEventMoveLeft;
	} else if (type.equalsIgnoreCase("move_right")) {
		evt->type = VirtualKeyboard::kVKEventMoveRight;
	} else {
		delete evt;
		return parserError("Event type '%s' not known", type.c_str());
	}

	_mode->events[name] = evt;
	return true;
}

} // End of namespace Common
