// The virtual keyboard's queue of typed keys and the display text that mirrors it.
#include "backend/vkeybd/virtual-keyboard.h"

namespace Common {

namespace {

// Names of the keys without a printable character, by key code; codes with no entry show nothing.
const uint kKeyNameCount = 323;

// Codes from 256 on index the table, so 282 gives entry 26, "F1". Codes 32 to 126 are their own
// character, and a few control codes are named in the switch.
void appendKeyName(String &text, int32 code) {
	static const char *const kNamesFrom256[] = {
	    "0",         "1",           "2",     "3",     "4",       "5",    "6",       "7",         "8",
	    "9",         ".",           "/",     "*",     "-",       "+",    "Enter",   "=",         "Up",
	    "Down",      "Right",       "Left",  "Ins",   "Home",    "End",  "Page Up", "Page Down", "F1",
	    "F2",        "F3",          "F4",    "F5",    "F6",      "F7",   "F8",      "F9",        "F10",
	    "F11",       "F12",         "F13",   "F14",   "F15",     "",     "",        "",          "Num Lock",
	    "Caps Lock", "Scroll Lock", "Shift", "Shift", "Ctrl",    "Ctrl", "Alt",     "Alt",       "Meta",
	    "Meta",      "Super",       "Super", "Mode",  "Compose", "Help", "Print",   "SysReq",    "Break",
	    "Menu",      "Power",       "\x80",  "Undo"};
	static_assert(sizeof(kNamesFrom256) / sizeof(kNamesFrom256[0]) == kKeyNameCount - 256,
	              "one name per key code from 256 on");

	if (code < 0 || (uint)code >= kKeyNameCount)
		return;
	if (code >= 256) {
		text += kNamesFrom256[code - 256];
		return;
	}
	if (code >= 32 && code <= 126) {
		text += (char)code;
		return;
	}
	switch (code) {
		case 8:
			text += "Backspace";
			break;
		case 9:
			text += "Tab";
			break;
		case 12:
			text += "Clear";
			break;
		case 13:
			text += "Return";
			break;
		case 19:
			text += "Pause";
			break;
		case 27:
			text += "Escape";
			break;
		case 127:
			text += "Delete";
			break;
		default:
			break;
	}
}

// text with insert put in front of position pos.
String insertedAt(const String &text, uint pos, const String &insert) {
	// pos must not exceed the text's size, or the unsigned length of the tail would wrap around.
	return String(text.c_str(), pos) + insert + String(text.c_str() + pos, text.size() - pos);
}

// text without the len characters from position pos.
String erasedAt(const String &text, uint pos, uint len) {
	return String(text.c_str(), pos) + String(text.c_str() + pos + len, text.size() - pos - len);
}

} // End of anonymous namespace

// The cursor stands in front of the key at _keyPos, with end() meaning behind the last key.
// _strPos is the same place in _keysStr: the sum of strLen over the keys before the cursor. Each
// method that moves one must move the other.
VirtualKeyboard::KeyPressQueue::KeyPressQueue() : _flags(0), _strChanged(false), _strPos(0) {
	_keyPos = _keys.end();
}

// Toggling the same modifier twice cancels it. The label is rebuilt from the flags each time and
// its bracket stays open, as in "[Ctrl+Shift+", while a key is awaited.
void VirtualKeyboard::KeyPressQueue::toggleFlags(uint8 flags) {
	_flags ^= flags;
	_flagsStr.clear();
	if (_flags) {
		_flagsStr = "[";
		if (_flags & KBD_CTRL)
			_flagsStr += "Ctrl+";
		if (_flags & KBD_ALT)
			_flagsStr += "Alt+";
		if (_flags & KBD_SHIFT)
			_flagsStr += "Shift+";
	}
	_strChanged = true;
}

void VirtualKeyboard::KeyPressQueue::clearFlags() {
	_flags = 0;
	_flagsStr.clear();
	_strChanged = true;
}

void VirtualKeyboard::KeyPressQueue::insertKey(KeyState key) {
	_strChanged = true;
	// Exclusive or, so a pending Shift cancels a Shift that the key already carries. Letters then
	// get their character anew to match: code 97 becomes 65 with Shift.
	key.flags ^= _flags;
	if (key.keycode >= KEYCODE_a && key.keycode <= KEYCODE_z)
		key.ascii = (key.flags & KBD_SHIFT) ? (uint16)(key.keycode - 32) : (uint16)key.keycode;
	// Pending modifiers apply to one key only; they must be merged into key.flags before this.
	clearFlags();

	String text;
	if (key.flags & KBD_CTRL)
		text += "Ctrl+";
	if (key.flags & KBD_ALT)
		text += "Alt+";
	if (key.ascii >= 32 && key.ascii <= 255) {
		// A capital letter already shows its Shift, so only other characters get the prefix.
		if ((key.flags & KBD_SHIFT) && (key.ascii < 65 || key.ascii > 90))
			text += "Shift+";
		text += (char)key.ascii;
	} else {
		if (key.flags & KBD_SHIFT)
			text += "Shift+";
		appendKeyName(text, key.keycode);
	}
	if (text.empty())
		text = "???";

	const String shown = "[" + text + "]";
	_keysStr = insertedAt(_keysStr, _strPos, shown);
	_strPos += shown.size();

	VirtualKeyPress press;
	press.key = key;
	press.strLen = shown.size();
	// Inserting in front of _keyPos leaves the cursor behind the new key, in step with _strPos.
	// Ctrl and a add "[Ctrl+a]", so strLen is 8.
	_keys.insert(_keyPos, press);
}

void VirtualKeyboard::KeyPressQueue::deleteKey() {
	if (_keyPos == _keys.begin())
		return;
	KeyList::iterator it = _keyPos;
	--it;
	// Moves back to where the key's text starts, which is where the erasing must begin; strLen is
	// needed until the node is erased.
	_strPos -= it->strLen;
	_keysStr = erasedAt(_keysStr, _strPos, it->strLen);
	_keys.erase(it);
	_strChanged = true;
}

void VirtualKeyboard::KeyPressQueue::moveLeft() {
	if (_keyPos == _keys.begin())
		return;
	--_keyPos;
	_strPos -= _keyPos->strLen;
	_strChanged = true;
}

void VirtualKeyboard::KeyPressQueue::moveRight() {
	if (_keyPos == _keys.end())
		return;
	// The length is taken before stepping, since the key being passed is the one at _keyPos;
	// moveLeft has to step first.
	_strPos += _keyPos->strLen;
	++_keyPos;
	_strChanged = true;
}

void VirtualKeyboard::KeyPressQueue::clear() {
	_keys.clear();
	_keyPos = _keys.end();
	_keysStr.clear();
	_strPos = 0;
	clearFlags();
	_strChanged = true;
}

// Takes the oldest key, wherever the cursor is; an empty queue gives a default KeyState.
KeyState VirtualKeyboard::KeyPressQueue::pop() {
	if (_keys.empty())
		return KeyState();
	KeyList::iterator first = _keys.begin();
	const VirtualKeyPress press = *first;
	// A cursor on the first key must leave it before the erase, and _strPos is already 0.
	// Otherwise the text before the cursor shrinks: "[a][b]" with position 3 becomes "[b]" with
	// position 0.
	if (_keyPos == first)
		++_keyPos;
	else
		_strPos -= press.strLen;
	_keysStr = erasedAt(_keysStr, 0, press.strLen);
	_keys.erase(first);
	return press.key;
}

// Pending modifiers are shown at the cursor but never stored in _keysStr, so the strLen sums stay
// valid.
String VirtualKeyboard::KeyPressQueue::getString() const {
	if (_flagsStr.empty())
		return _keysStr;
	return insertedAt(_keysStr, _strPos, _flagsStr);
}

// Asking resets the mark, so a change is reported once.
bool VirtualKeyboard::KeyPressQueue::hasStringChanged() {
	const bool changed = _strChanged;
	_strChanged = false;
	return changed;
}

} // End of namespace Common
