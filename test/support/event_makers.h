// Events made by hand, for tests that feed an event manager, a recorder or a dialog themselves.
#ifndef TEST_SUPPORT_EVENT_MAKERS_H
#define TEST_SUPPORT_EVENT_MAKERS_H

#include "core/events.h"

namespace TestSupport {

// A key event with its character and KBD_* modifier bits.
inline Common::Event keyEvent(Common::EventType type, Common::KeyCode code, uint16 ascii, uint8 flags = 0) {
	Common::Event e;
	e.type = type;
	e.kbd.keycode = code;
	e.kbd.ascii = ascii;
	e.kbd.flags = flags;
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
