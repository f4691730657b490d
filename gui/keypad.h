// The keypad as the GUI's widgets read it: while Num Lock is off its digits and its period stand for
// navigation keys (1 End, 2 Down, 3 Page Down, 4 Left, 6 Right, 7 Home, 8 Up, 9 Page Up, period
// Delete; 0 and 5 for none); while it is on they are their characters.
#ifndef GUI_KEYPAD_H
#define GUI_KEYPAD_H

#include "core/keyboard.h"

namespace GUI {

// Whether the key is a keypad digit or the keypad period pressed while Num Lock is off.
bool keypadNavigates(const Common::KeyState &state);
// The key to act on: the navigation key a keypad key stands for while Num Lock is off, else the key
// itself (keypad 0 and 5 too, which stand for none).
Common::KeyCode navigationKey(const Common::KeyState &state);

} // End of namespace GUI

#endif
