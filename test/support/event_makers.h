// Keys and events made by hand, for tests that feed an event manager, a recorder, a dialog or a widget
// themselves.
#ifndef TEST_SUPPORT_EVENT_MAKERS_H
#define TEST_SUPPORT_EVENT_MAKERS_H

#include "core/events.h"

namespace TestSupport {

// A key with its character and KBD_* modifier bits.
inline Common::KeyState keyState(Common::KeyCode code, uint16 ascii, uint8 flags = 0) {
	Common::KeyState k(code);
	k.ascii = ascii;
	k.flags = flags;
	return k;
}

// A key event of that key.
inline Common::Event keyEvent(Common::EventType type, Common::KeyCode code, uint16 ascii, uint8 flags = 0) {
	Common::Event e;
	e.type = type;
	e.kbd = keyState(code, ascii, flags);
	return e;
}

// A mouse event at the point.
inline Common::Event mouseEvent(Common::EventType type, int x, int y) {
	Common::Event e;
	e.type = type;
	e.mouse.x = (int16)x;
	e.mouse.y = (int16)y;
	return e;
}

// An event that carries nothing but its type.
inline Common::Event typedEvent(Common::EventType type) {
	Common::Event e;
	e.type = type;
	return e;
}

} // namespace TestSupport

#endif
