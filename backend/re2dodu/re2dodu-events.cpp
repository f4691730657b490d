// The GP2X Wiz backend's input: SDL events turned into events the way the handheld needs them. Its
// buttons and direction pad arrive as buttons of SDL joystick 0; the direction pad drives the
// joystick-driven pointer, the L shoulder button changes what the others give, and two buttons step the
// hardware volume. Keyboard and mouse (on a desktop) are translated as by the SDL backend, without its
// hot keys.
#include "backend/re2dodu/re2dodu.h"

#include "backend/re2dodu/volume.h"
#include "backend/scaler/stretch.h"

namespace {

// Stick values within this distance of the centre do not move the pointer.
const int kStickDeadZone = 2200;

// A pointer speed that has been running for a while continues at this speed.
const int kRunningStickSpeed = 4;

// The event type button 12 gives with L held: a request no part of the program names.
const Common::EventType kUnnamedEventType = (Common::EventType)12;

// One axis of the pointer from the held direction (-1, 0 or 1): a new direction starts slowly and
// accelerates; one already running keeps a brisk speed.
void steerAxis(int16 &velocity, int16 &accel, int direction) {
	if (direction == 0) {
		velocity = 0;
		accel = 0;
	} else if (accel == 2) {
		velocity = (int16)(kRunningStickSpeed * direction);
	} else {
		velocity = (int16)direction;
		accel = 1;
	}
}

} // End of anonymous namespace

bool OSystem_RE2DODU::dispatchSDLEvent(SDL_Event &ev, Common::Event &event) {
	switch (ev.type) {
		case SDL_KEYDOWN:
			event.kbd.flags = modifierKeyFlags(SDL_GetModState());
			if (remapKey(ev, event))
				return true;
			setKeyEvent(event, Common::EVENT_KEYDOWN, ev.key.keysym.sym, ev.key.keysym.mod,
			            ev.key.keysym.unicode);
			return true;

		case SDL_KEYUP:
			if (remapKey(ev, event))
				return true;
			setKeyEvent(event, Common::EVENT_KEYUP, ev.key.keysym.sym, ev.key.keysym.mod,
			            ev.key.keysym.unicode);
			event.kbd.flags = modifierKeyFlags(SDL_GetModState());
			return !hasCtrlAlt(event);

		case SDL_JOYAXISMOTION: {
			const int value = ev.jaxis.value;
			const int direction = value > kStickDeadZone ? 1 : (value < -kStickDeadZone ? -1 : 0);
			if (ev.jaxis.axis == 0) {
				_keyMouse.xVelocity = (int16)direction;
				_keyMouse.xAccel = direction ? 1 : 0;
			} else if (ev.jaxis.axis == 1) {
				_keyMouse.yVelocity = (int16)direction;
				_keyMouse.yAccel = direction ? 1 : 0;
			}
			// Inside the dead zone the pointer stops; the event is a move to where it stands.
			return keyMouseEvent(Common::EVENT_MOUSEMOVE, event);
		}

		case SDL_JOYBUTTONDOWN:
			return handleButton(ev.jbutton.button, true, event);
		case SDL_JOYBUTTONUP:
			return handleButton(ev.jbutton.button, false, event);

		default:
			// The mouse, the window's quit and exposure as the SDL backend translates them.
			return OSystem_SDL::dispatchSDLEvent(ev, event);
	}
}

void OSystem_RE2DODU::fillKeyEvent(Common::Event &event, Common::EventType type, SDLKey key) {
	event.type = type;
	event.kbd.keycode = (Common::KeyCode)key;
	event.kbd.ascii = key == SDLK_UNKNOWN ? 0 : mapKey(key, KMOD_NONE, 0);
	event.kbd.flags = 0;
}

bool OSystem_RE2DODU::handleButton(int button, bool pressed, Common::Event &event) {
	// SDL numbers buttons up to 255; those past the handheld's own stand for nothing.
	if (button < 0 || button >= kButtonTableSize)
		return false;
	_buttonHeld[button] = pressed;

	const bool lHeld = GP2X_BUTTON_STATE_L == 1;

	if (button <= kButtonUpRight) {
		moveStick();
		return keyMouseEvent(Common::EVENT_MOUSEMOVE, event);
	}
	if (button == kButtonLeftClick)
		return keyMouseEvent(pressed ? Common::EVENT_LBUTTONDOWN : Common::EVENT_LBUTTONUP, event);
	if (button == kButtonRightClick)
		return keyMouseEvent(pressed ? Common::EVENT_RBUTTONDOWN : Common::EVENT_RBUTTONUP, event);

	// The buttons that carry no key of their own (L, volume) give a key event of no key.
	const Common::EventType keyType = pressed ? Common::EVENT_KEYDOWN : Common::EVENT_KEYUP;
	fillKeyEvent(event, keyType, SDLK_UNKNOWN);
	switch (button) {
		case kButtonF5:
			if (lHeld)
				event.type = Common::EVENT_MAINMENU;
			else
				fillKeyEvent(event, keyType, SDLK_F5);
			break;
		case kButtonEscape:
			if (pressed && (lHeld || _buttonHeld[kButtonL]))
				event.type = Common::EVENT_QUIT;
			else
				fillKeyEvent(event, keyType, SDLK_ESCAPE);
			break;
		case kButtonL:
			GP2X_BUTTON_STATE_L = pressed ? 1 : 0;
			break;
		case kButtonReturn:
			fillKeyEvent(event, keyType, lHeld ? SDLK_F7 : SDLK_RETURN);
			break;
		case kButtonPeriod:
			if (pressed && lHeld)
				event.type = kUnnamedEventType;
			else
				fillKeyEvent(event, keyType, SDLK_PERIOD);
			break;
		case kButtonSpace:
			fillKeyEvent(event, keyType, SDLK_SPACE);
			break;
		// The volume buttons act when pressed and do nothing on release.
		case kButtonVolumeUp:
			if (pressed) {
				WIZ_HW::mixerMoveVolume(WIZ_HW::kVolumeUp);
				displayMessageOnOSD(WIZ_HW::volumeLevel == 100 ? "Maximum Volume" : "Increasing Volume");
			}
			break;
		case kButtonVolumeDown:
			if (pressed) {
				WIZ_HW::mixerMoveVolume(WIZ_HW::kVolumeDown);
				displayMessageOnOSD(WIZ_HW::volumeLevel == 0 ? "Minimal Volume" : "Decreasing Volume");
			}
			break;
		default:
			break;
	}
	return true;
}

void OSystem_RE2DODU::moveStick() {
	const bool *held = _buttonHeld;
	// A diagonal counts only while no straight direction is held.
	const bool straight = held[kButtonUp] || held[kButtonLeft] || held[kButtonDown] || held[kButtonRight];
	const bool diagonals = !straight;

	const bool left = held[kButtonLeft] || (diagonals && (held[kButtonUpLeft] || held[kButtonDownLeft]));
	const bool right = held[kButtonRight] || (diagonals && (held[kButtonDownRight] || held[kButtonUpRight]));
	const bool up = held[kButtonUp] || (diagonals && (held[kButtonUpLeft] || held[kButtonUpRight]));
	const bool down = held[kButtonDown] || (diagonals && (held[kButtonDownLeft] || held[kButtonDownRight]));

	steerAxis(_keyMouse.xVelocity, _keyMouse.xAccel, left ? -1 : (right ? 1 : 0));
	steerAxis(_keyMouse.yVelocity, _keyMouse.yAccel, up ? -1 : (down ? 1 : 0));
}

void OSystem_RE2DODU::fillMouseEvent(Common::Event &event, int x, int y) {
	if (gameIsHalved()) {
		event.mouse.x = (int16)(x * 2);
		event.mouse.y = (int16)(y * 2);
	} else {
		event.mouse.x = (int16)x;
		event.mouse.y = (int16)y;
	}

	_keyMouse.x = (int16)x;
	_keyMouse.y = (int16)y;

	if (_overlayShown)
		return;

	const int scale = _videoState.scaleFactor > 0 ? _videoState.scaleFactor : 1;
	event.mouse.x = (int16)(event.mouse.x / scale);
	event.mouse.y = (int16)(event.mouse.y / scale);
	if (_videoState.aspectRatioCorrection)
		event.mouse.y = (int16)unstretchedRow(event.mouse.y);
}
