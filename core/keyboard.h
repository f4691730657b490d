// Key codes, character values and modifier bits of keyboard events, and the key state that a key event
// carries. Key codes are SDL 1.2's key-symbol numbers, which the backend copies unchanged, so engines and
// the GUI can compare against the same names whatever produced the event.
#ifndef CORE_KEYBOARD_H
#define CORE_KEYBOARD_H

#include "core/types.h"

namespace Common {

// Keys by their SDL 1.2 key-symbol number. 32 to 126 are the printable ASCII characters (letter keys are
// the lower-case letters); values without a name here name no key.
enum KeyCode : int32 {
	KEYCODE_INVALID = 0,

	KEYCODE_BACKSPACE = 8,
	KEYCODE_TAB = 9,
	KEYCODE_CLEAR = 12,
	KEYCODE_RETURN = 13,
	KEYCODE_PAUSE = 19,
	KEYCODE_ESCAPE = 27,

	KEYCODE_SPACE = 32,
	KEYCODE_EXCLAIM = 33,
	KEYCODE_QUOTEDBL = 34,
	KEYCODE_HASH = 35,
	KEYCODE_DOLLAR = 36,
	KEYCODE_PERCENT = 37,
	KEYCODE_AMPERSAND = 38,
	KEYCODE_QUOTE = 39,
	KEYCODE_LEFTPAREN = 40,
	KEYCODE_RIGHTPAREN = 41,
	KEYCODE_ASTERISK = 42,
	KEYCODE_PLUS = 43,
	KEYCODE_COMMA = 44,
	KEYCODE_MINUS = 45,
	KEYCODE_PERIOD = 46,
	KEYCODE_SLASH = 47,
	KEYCODE_0 = 48,
	KEYCODE_1 = 49,
	KEYCODE_2 = 50,
	KEYCODE_3 = 51,
	KEYCODE_4 = 52,
	KEYCODE_5 = 53,
	KEYCODE_6 = 54,
	KEYCODE_7 = 55,
	KEYCODE_8 = 56,
	KEYCODE_9 = 57,
	KEYCODE_COLON = 58,
	KEYCODE_SEMICOLON = 59,
	KEYCODE_LESS = 60,
	KEYCODE_EQUALS = 61,
	KEYCODE_GREATER = 62,
	KEYCODE_QUESTION = 63,
	KEYCODE_AT = 64,
	KEYCODE_LEFTBRACKET = 91,
	KEYCODE_BACKSLASH = 92,
	KEYCODE_RIGHTBRACKET = 93,
	KEYCODE_CARET = 94,
	KEYCODE_UNDERSCORE = 95,
	KEYCODE_BACKQUOTE = 96,
	KEYCODE_a = 97,
	KEYCODE_b = 98,
	KEYCODE_c = 99,
	KEYCODE_d = 100,
	KEYCODE_e = 101,
	KEYCODE_f = 102,
	KEYCODE_g = 103,
	KEYCODE_h = 104,
	KEYCODE_i = 105,
	KEYCODE_j = 106,
	KEYCODE_k = 107,
	KEYCODE_l = 108,
	KEYCODE_m = 109,
	KEYCODE_n = 110,
	KEYCODE_o = 111,
	KEYCODE_p = 112,
	KEYCODE_q = 113,
	KEYCODE_r = 114,
	KEYCODE_s = 115,
	KEYCODE_t = 116,
	KEYCODE_u = 117,
	KEYCODE_v = 118,
	KEYCODE_w = 119,
	KEYCODE_x = 120,
	KEYCODE_y = 121,
	KEYCODE_z = 122,
	KEYCODE_LEFTBRACE = 123,
	KEYCODE_PIPE = 124,
	KEYCODE_RIGHTBRACE = 125,
	KEYCODE_TILDE = 126,
	KEYCODE_DELETE = 127,

	KEYCODE_KP0 = 256,
	KEYCODE_KP1 = 257,
	KEYCODE_KP2 = 258,
	KEYCODE_KP3 = 259,
	KEYCODE_KP4 = 260,
	KEYCODE_KP5 = 261,
	KEYCODE_KP6 = 262,
	KEYCODE_KP7 = 263,
	KEYCODE_KP8 = 264,
	KEYCODE_KP9 = 265,
	KEYCODE_KP_PERIOD = 266,
	KEYCODE_KP_DIVIDE = 267,
	KEYCODE_KP_MULTIPLY = 268,
	KEYCODE_KP_MINUS = 269,
	KEYCODE_KP_PLUS = 270,
	KEYCODE_KP_ENTER = 271,
	KEYCODE_KP_EQUALS = 272,

	KEYCODE_UP = 273,
	KEYCODE_DOWN = 274,
	KEYCODE_RIGHT = 275,
	KEYCODE_LEFT = 276,
	KEYCODE_INSERT = 277,
	KEYCODE_HOME = 278,
	KEYCODE_END = 279,
	KEYCODE_PAGEUP = 280,
	KEYCODE_PAGEDOWN = 281,

	KEYCODE_F1 = 282,
	KEYCODE_F2 = 283,
	KEYCODE_F3 = 284,
	KEYCODE_F4 = 285,
	KEYCODE_F5 = 286,
	KEYCODE_F6 = 287,
	KEYCODE_F7 = 288,
	KEYCODE_F8 = 289,
	KEYCODE_F9 = 290,
	KEYCODE_F10 = 291,
	KEYCODE_F11 = 292,
	KEYCODE_F12 = 293,
	KEYCODE_F13 = 294,
	KEYCODE_F14 = 295,
	KEYCODE_F15 = 296,

	KEYCODE_NUMLOCK = 300,
	KEYCODE_CAPSLOCK = 301,
	KEYCODE_SCROLLOCK = 302,
	KEYCODE_RSHIFT = 303,
	KEYCODE_LSHIFT = 304,
	KEYCODE_RCTRL = 305,
	KEYCODE_LCTRL = 306,
	KEYCODE_RALT = 307,
	KEYCODE_LALT = 308,
	KEYCODE_RMETA = 309,
	KEYCODE_LMETA = 310,
	KEYCODE_LSUPER = 311,
	KEYCODE_RSUPER = 312,
	KEYCODE_MODE = 313,
	KEYCODE_COMPOSE = 314,

	KEYCODE_HELP = 315,
	KEYCODE_PRINT = 316,
	KEYCODE_SYSREQ = 317,
	KEYCODE_BREAK = 318,
	KEYCODE_MENU = 319,
	KEYCODE_POWER = 320
};

// Character values of keys that produce no printable character. The backend gives F1 to F9 the key
// code plus 33, so they never collide with a key code of their own.
enum {
	ASCII_BACKSPACE = 8,
	ASCII_TAB = 9,
	ASCII_RETURN = 13,
	ASCII_ESCAPE = 27,
	ASCII_SPACE = 32,

	ASCII_F1 = 315,
	ASCII_F2 = 316,
	ASCII_F3 = 317,
	ASCII_F4 = 318,
	ASCII_F5 = 319,
	ASCII_F6 = 320,
	ASCII_F7 = 321,
	ASCII_F8 = 322,
	ASCII_F9 = 323
};

// Modifier bits of KeyState::flags:
//   bit  5 4 3 2 1 0
//        S C N s a c   c Ctrl, a Alt, s Shift held; N Num Lock, C Caps Lock, S Scroll Lock on
enum {
	KBD_CTRL = 1 << 0,
	KBD_ALT = 1 << 1,
	KBD_SHIFT = 1 << 2,
	KBD_NUM_LOCK = 1 << 3,
	KBD_CAPS_LOCK = 1 << 4,
	KBD_SCROLL_LOCK = 1 << 5,

	// The three lock states, which hasFlags ignores.
	KBD_LOCK_MASK = KBD_NUM_LOCK | KBD_CAPS_LOCK | KBD_SCROLL_LOCK
};

// The key of a key event: which key, the character it produced, and the modifiers at that moment.
struct KeyState {
	KeyCode keycode; // the key, SDL 1.2 numbering
	uint16 ascii;    // the character the key produced, or the backend's value for keys without one
	uint8 flags;     // KBD_* modifier bits

	// A key state for the key kc, whose character value is the key code itself (cut to 16 bits) and
	// which has no modifiers. The default is the empty key state (all fields 0).
	KeyState(KeyCode kc = KEYCODE_INVALID) : keycode(kc), ascii((uint16)kc), flags(0) {}

	// True when exactly the modifiers f are held; the lock states do not count, so hasFlags(KBD_CTRL)
	// recognises Ctrl whether or not Num Lock is on, and hasFlags(0) means no Ctrl, Alt or Shift.
	bool hasFlags(uint8 f) const { return f == (flags & ~KBD_LOCK_MASK); }
};

} // End of namespace Common

#endif
