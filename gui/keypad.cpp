#include "gui/keypad.h"

#include "core/types.h"

namespace GUI {

namespace {

// What keypad 0 to 9 and the period stand for while Num Lock is off, in the order of their key codes.
const Common::KeyCode kKeypadNavigation[] = {
    Common::KEYCODE_INVALID,  // 0
    Common::KEYCODE_END,      // 1
    Common::KEYCODE_DOWN,     // 2
    Common::KEYCODE_PAGEDOWN, // 3
    Common::KEYCODE_LEFT,     // 4
    Common::KEYCODE_INVALID,  // 5
    Common::KEYCODE_RIGHT,    // 6
    Common::KEYCODE_HOME,     // 7
    Common::KEYCODE_UP,       // 8
    Common::KEYCODE_PAGEUP,   // 9
    Common::KEYCODE_DELETE,   // period
};

static_assert(Common::KEYCODE_KP_PERIOD - Common::KEYCODE_KP0 + 1 == ARRAYSIZE(kKeypadNavigation),
              "one entry for each keypad digit and the period");

} // End of anonymous namespace

bool keypadNavigates(const Common::KeyState &state) {
	return state.keycode >= Common::KEYCODE_KP0 && state.keycode <= Common::KEYCODE_KP_PERIOD &&
	       !(state.flags & Common::KBD_NUM_LOCK);
}

Common::KeyCode navigationKey(const Common::KeyState &state) {
	if (!keypadNavigates(state))
		return state.keycode;
	const Common::KeyCode key = kKeypadNavigation[state.keycode - Common::KEYCODE_KP0];
	return key != Common::KEYCODE_INVALID ? key : state.keycode;
}

} // End of namespace GUI
