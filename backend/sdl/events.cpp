// The event side of the SDL backend: SDL 1.2 events turned into Common::Event values (keys with their
// character and modifiers, mouse, joystick buttons and axes, the window's quit), the backend's own hot
// keys, and the pointer driven by joystick axes with acceleration.
#include "backend/sdl/sdl.h"

#include "backend/scaler/stretch.h"

namespace {

// Joystick axis values within this distance of the centre do not move the pointer.
const int kJoyDeadZone = 3200;
// Axis travel beyond the dead zone per pixel of speed.
const int kJoySpeedDivisor = 2000;

} // End of anonymous namespace

// KMOD_SHIFT, KMOD_ALT and KMOD_CTRL each cover the left and the right key, so either side sets
// the flag.
uint8 OSystem_SDL::modifierKeyFlags(SDLMod mod) {
	uint8 flags = 0;
	if (mod & KMOD_SHIFT)
		flags |= Common::KBD_SHIFT;
	if (mod & KMOD_ALT)
		flags |= Common::KBD_ALT;
	if (mod & KMOD_CTRL)
		flags |= Common::KBD_CTRL;
	return flags;
}

void OSystem_SDL::sdlModToKbdFlags(SDLMod mod, Common::Event &event) {
	uint8 flags = modifierKeyFlags(mod);
	if (mod & KMOD_NUM)
		flags |= Common::KBD_NUM_LOCK;
	if (mod & KMOD_CAPS)
		flags |= Common::KBD_CAPS_LOCK;
	// Replaces all the flags, so a caller has to add KBD_SCROLL_LOCK after this call, not before
	// it.
	event.kbd.flags = flags;
}

// Picks the character by the first rule that fits. The function, keypad and arrow keys come before
// the unicode test, so keypad 5 gives '5' whatever character SDL supplies with it.
uint16 OSystem_SDL::mapKey(SDLKey key, SDLMod mod, Uint16 unicode) {
	if (key >= SDLK_F1 && key <= SDLK_F9)
		return (uint16)(key - SDLK_F1 + Common::ASCII_F1);
	if (key >= SDLK_KP0 && key <= SDLK_KP9)
		return (uint16)(key - SDLK_KP0 + '0');
	if (key >= SDLK_UP && key <= SDLK_PAGEDOWN)
		return (uint16)key;
	if (unicode)
		return unicode;
	// Without a character from SDL, Shift alone decides the case: clearing bit 0x20 turns 'a'
	// (0x61) into 'A' (0x41).
	if (key >= 'a' && key <= 'z' && (mod & KMOD_SHIFT))
		return (uint16)(key & ~0x20);
	// Lock keys, modifiers and the other keys in this range have no character.
	if (key >= SDLK_NUMLOCK && key <= SDLK_EURO)
		return 0;
	return (uint16)key;
}

// Leaves event.kbd.flags alone; the key handlers fill them separately through sdlModToKbdFlags.
void OSystem_SDL::setKeyEvent(Common::Event &event, Common::EventType type, SDLKey key, SDLMod mod,
                              Uint16 unicode) {
	event.type = type;
	event.kbd.keycode = (Common::KeyCode)key;
	event.kbd.ascii = mapKey(key, mod, unicode);
}

// Compares against both bits, as a plain non-zero test would also accept Ctrl or Alt alone.
bool OSystem_SDL::hasCtrlAlt(const Common::Event &event) {
	return (event.kbd.flags & (Common::KBD_CTRL | Common::KBD_ALT)) == (Common::KBD_CTRL | Common::KBD_ALT);
}

// Makes a mouse event at the joystick pointer's position. _keyMouse is in window pixels, which
// fillMouseEvent converts for the event while storing the same position back.
bool OSystem_SDL::keyMouseEvent(Common::EventType type, Common::Event &event) {
	event.type = type;
	fillMouseEvent(event, _keyMouse.x, _keyMouse.y);
	return true;
}

bool OSystem_SDL::pollScreenChange(Common::Event &event) {
	// Runs on every poll, before the SDL queue is read, because a joystick axis held still sends
	// no events and the pointer must go on moving.
	handleKbdMouse();

	if (!_screenChangePending)
		return false;
	// Cleared before returning, so each pending change is reported once.
	_screenChangePending = false;
	event.type = Common::EVENT_SCREEN_CHANGED;
	return true;
}

bool OSystem_SDL::pollEvent(Common::Event &event) {
	if (pollScreenChange(event))
		return true;

	SDL_Event ev;
	// Events that yield nothing for the caller are used up here and the next one is tried, so
	// false means that the queue is empty. The handlers may have written to event even then.
	while (SDL_PollEvent(&ev)) {
		preprocessEvents(&ev);
		if (dispatchSDLEvent(ev, event))
			return true;
	}
	return false;
}

// Returns true when event is ready for the caller, false when the SDL event was handled internally
// or ignored.
bool OSystem_SDL::dispatchSDLEvent(SDL_Event &ev, Common::Event &event) {
	switch (ev.type) {
		case SDL_KEYDOWN:
			return handleKeyDown(ev, event);
		case SDL_KEYUP:
			return handleKeyUp(ev, event);
		case SDL_MOUSEMOTION:
			return handleMouseMotion(ev, event);
		case SDL_MOUSEBUTTONDOWN:
			return handleMouseButtonDown(ev, event);
		case SDL_MOUSEBUTTONUP:
			return handleMouseButtonUp(ev, event);
		case SDL_JOYAXISMOTION:
			return handleJoyAxisMotion(ev, event);
		case SDL_JOYBUTTONDOWN:
			return handleJoyButtonDown(ev, event);
		case SDL_JOYBUTTONUP:
			return handleJoyButtonUp(ev, event);
		case SDL_QUIT:
			event.type = Common::EVENT_QUIT;
			return true;
		case SDL_VIDEOEXPOSE:
			_fullRedraw = true;
			return false;
		default:
			return false;
	}
}

bool OSystem_SDL::handleKeyDown(SDL_Event &ev, Common::Event &event) {
	// Must come first, since the hot key tests below read event.kbd.flags.
	sdlModToKbdFlags(SDL_GetModState(), event);

	// SDL's modifier state has no Scroll Lock bit, so the backend keeps its own, switched by each
	// press.
	if (ev.key.keysym.sym == SDLK_SCROLLOCK)
		_scrollLockOn = !_scrollLockOn;
	if (_scrollLockOn)
		event.kbd.flags |= Common::KBD_SCROLL_LOCK;

	const SDLKey sym = ev.key.keysym.sym;

	// Alt+Return: full screen on or off.
	if (event.kbd.hasFlags(Common::KBD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
		beginGFXTransaction();
		setFullscreenMode(!_videoState.fullscreen);
		endGFXTransaction();
		// Read after the transaction has ended, so the message names the mode in force by then.
		displayMessageOnOSD(_videoState.fullscreen ? "Fullscreen mode" : "Windowed mode");
		return false;
	}

	// Alt+S: screenshot.
	if (event.kbd.hasFlags(Common::KBD_ALT) && sym == 's') {
		takeScreenshot();
		return false;
	}

	// Ctrl+M: grab the input.
	if (event.kbd.hasFlags(Common::KBD_CTRL) && sym == 'm') {
		toggleMouseGrab();
		return false;
	}

	// Ctrl+Q quits and Ctrl+U mutes, whatever else is held.
	if ((ev.key.keysym.mod & KMOD_CTRL) && sym == 'q') {
		event.type = Common::EVENT_QUIT;
		return true;
	}
	if ((ev.key.keysym.mod & KMOD_CTRL) && sym == 'u') {
		event.type = Common::EVENT_MUTE;
		return true;
	}

	// A combination that handleScalerHotkeys turns down goes on as an ordinary key press.
	if (hasCtrlAlt(event) && handleScalerHotkeys(ev.key))
		return false;

	if (remapKey(ev, event))
		return true;

	setKeyEvent(event, Common::EVENT_KEYDOWN, sym, ev.key.keysym.mod, ev.key.keysym.unicode);
	return true;
}

bool OSystem_SDL::handleKeyUp(SDL_Event &ev, Common::Event &event) {
	if (remapKey(ev, event))
		return true;

	// SDL 1.2 supplies the unicode character only for presses, so on a release mapKey works from
	// the key and Shift.
	setKeyEvent(event, Common::EVENT_KEYUP, ev.key.keysym.sym, ev.key.keysym.mod, ev.key.keysym.unicode);

	sdlModToKbdFlags(SDL_GetModState(), event);
	if (_scrollLockOn)
		event.kbd.flags |= Common::KBD_SCROLL_LOCK;

	// Key-ups while Ctrl and Alt are held belong to the hot keys.
	return !hasCtrlAlt(event);
}

bool OSystem_SDL::handleMouseMotion(SDL_Event &ev, Common::Event &event) {
	event.type = Common::EVENT_MOUSEMOVE;
	fillMouseEvent(event, ev.motion.x, ev.motion.y);
	// Uses the converted coordinates, so fillMouseEvent has to run first: the cursor position is
	// kept in game pixels, or in overlay pixels while the overlay is shown.
	setMousePos(event.mouse.x, event.mouse.y);
	return true;
}

bool OSystem_SDL::handleMouseButtonDown(SDL_Event &ev, Common::Event &event) {
	switch (ev.button.button) {
		case SDL_BUTTON_LEFT:
			event.type = Common::EVENT_LBUTTONDOWN;
			break;
		case SDL_BUTTON_RIGHT:
			event.type = Common::EVENT_RBUTTONDOWN;
			break;
		// SDL 1.2 reports a wheel notch as a button press and release. Only the press becomes an
		// event; handleMouseButtonUp drops the release.
		case SDL_BUTTON_WHEELUP:
			event.type = Common::EVENT_WHEELUP;
			break;
		case SDL_BUTTON_WHEELDOWN:
			event.type = Common::EVENT_WHEELDOWN;
			break;
		case SDL_BUTTON_MIDDLE:
			event.type = Common::EVENT_MBUTTONDOWN;
			break;
		default:
			return false;
	}
	fillMouseEvent(event, ev.button.x, ev.button.y);
	return true;
}

bool OSystem_SDL::handleMouseButtonUp(SDL_Event &ev, Common::Event &event) {
	switch (ev.button.button) {
		case SDL_BUTTON_LEFT:
			event.type = Common::EVENT_LBUTTONUP;
			break;
		case SDL_BUTTON_RIGHT:
			event.type = Common::EVENT_RBUTTONUP;
			break;
		case SDL_BUTTON_MIDDLE:
			event.type = Common::EVENT_MBUTTONUP;
			break;
		default:
			return false;
	}
	fillMouseEvent(event, ev.button.x, ev.button.y);
	return true;
}

namespace {

// The keys joystick buttons 1, 3, 4 and 5 stand for; 0 for the others.
SDLKey joystickButtonKey(int button) {
	switch (button) {
		case 1:
			return SDLK_PERIOD;
		case 3:
			return SDLK_ESCAPE;
		case 4:
			return SDLK_SPACE;
		case 5:
			return SDLK_F5;
		default:
			return SDLK_UNKNOWN;
	}
}

} // End of anonymous namespace

// Serves both press and release, so that the two always map to the same mouse button or key.
bool OSystem_SDL::joyButtonEvent(int button, bool pressed, Common::Event &event) {
	if (button == 0)
		return keyMouseEvent(pressed ? Common::EVENT_LBUTTONDOWN : Common::EVENT_LBUTTONUP, event);
	if (button == 2)
		return keyMouseEvent(pressed ? Common::EVENT_RBUTTONDOWN : Common::EVENT_RBUTTONUP, event);
	const SDLKey key = joystickButtonKey(button);
	if (key == SDLK_UNKNOWN)
		return false; // buttons 6 and above stand for nothing
	// With no modifiers and no unicode, mapKey works from the key alone: button 1 gives '.',
	// button 5 the code four above ASCII_F1.
	setKeyEvent(event, pressed ? Common::EVENT_KEYDOWN : Common::EVENT_KEYUP, key, (SDLMod)0, 0);
	return true;
}

bool OSystem_SDL::handleJoyButtonDown(SDL_Event &ev, Common::Event &event) {
	return joyButtonEvent(ev.jbutton.button, true, event);
}

bool OSystem_SDL::handleJoyButtonUp(SDL_Event &ev, Common::Event &event) {
	return joyButtonEvent(ev.jbutton.button, false, event);
}

bool OSystem_SDL::handleJoyAxisMotion(SDL_Event &ev, Common::Event &event) {
	const int value = ev.jaxis.value;
	int distance = 0;
	if (value > kJoyDeadZone)
		distance = value - kJoyDeadZone;
	else if (value < -kJoyDeadZone)
		distance = value + kJoyDeadZone;
	// The division drops the fraction: a value of 10000 leaves 6800 beyond the dead zone and gives
	// speed 3, and nothing below 5200 moves the pointer. The speed stays in force until the next
	// event of this axis.
	const int16 speed = (int16)(distance / kJoySpeedDivisor);
	if (ev.jaxis.axis == 0) {
		_keyMouse.xVelocity = speed;
		// Zero turns acceleration off, so the pointer keeps the speed the stick asks for.
		_keyMouse.xAccel = 0;
	} else if (ev.jaxis.axis == 1) {
		_keyMouse.yVelocity = speed;
		_keyMouse.yAccel = 0;
	}

	// Inside the dead zone the pointer stops; the event is a move to where it stands.
	return keyMouseEvent(Common::EVENT_MOUSEMOVE, event);
}

void OSystem_SDL::fillMouseEvent(Common::Event &event, int x, int y) {
	event.mouse.x = (int16)x;
	event.mouse.y = (int16)y;

	// Keeps the unconverted window position, so the joystick carries on from where the mouse left
	// the pointer.
	_keyMouse.x = (int16)x;
	_keyMouse.y = (int16)y;

	if (!_overlayShown) {
		// The fallback to 1 avoids dividing by zero.
		const int scale = _videoState.scaleFactor > 0 ? _videoState.scaleFactor : 1;
		event.mouse.x = (int16)(event.mouse.x / scale);
		event.mouse.y = (int16)(event.mouse.y / scale);
		// Undoes drawing in reverse: drawCursorAt stretches the row and then multiplies by the
		// scale, so here the scale is divided out first.
		if (_videoState.aspectRatioCorrection)
			event.mouse.y = (int16)unstretchedRow(event.mouse.y);
	}
}

namespace {

// One axis of the joystick-driven pointer after the acceleration time: faster by one per step after
// 12 steps, at least 5 after 8.
void accelerate(int16 &velocity, int16 accel, uint32 start, uint32 now, uint32 stepDelay) {
	if (accel == 0)
		return;
	// The longer time is tested first, as it also satisfies the shorter one. A velocity of 0 would
	// count as negative in both branches; clampAxis avoids that by setting accel together with a
	// speed of 1 or -1.
	if (now > start + 12 * stepDelay) {
		if (velocity > 0)
			++velocity;
		else
			--velocity;
	} else if (now > start + 8 * stepDelay) {
		velocity = velocity > 0 ? 5 : -5;
	}
}

// Keeps one coordinate inside 0..max; at an edge the pointer bounces with speed 1 and starts again.
void clampAxis(int16 &pos, int16 &velocity, int16 &accel, int16 max) {
	// The new speed still points outwards: from 0 the next step reaches -1 and is clamped again,
	// so the pointer rests at the edge until an axis event changes its speed. The position max
	// itself is allowed.
	if (pos < 0) {
		pos = 0;
		velocity = -1;
		accel = 1;
	} else if (pos > max) {
		pos = max;
		velocity = 1;
		accel = 1;
	}
}

} // End of anonymous namespace

void OSystem_SDL::handleKbdMouse() {
	const uint32 now = getMillis();
	// At most one step is taken per stepDelay milliseconds, however often events are polled.
	if (now < _keyMouse.lastStepTime + _keyMouse.stepDelay)
		return;

	_keyMouse.lastStepTime = now;
	// xAccel is 0 for none, 1 for just requested and 2 once the start time that accelerate
	// measures from is recorded.
	if (_keyMouse.xAccel == 1) {
		_keyMouse.xAccelStart = now;
		_keyMouse.xAccel = 2;
	}
	if (_keyMouse.yAccel == 1) {
		_keyMouse.yAccelStart = now;
		_keyMouse.yAccel = 2;
	}

	if (_keyMouse.xVelocity == 0 && _keyMouse.yVelocity == 0)
		return;

	accelerate(_keyMouse.xVelocity, _keyMouse.xAccel, _keyMouse.xAccelStart, now, _keyMouse.stepDelay);
	accelerate(_keyMouse.yVelocity, _keyMouse.yAccel, _keyMouse.yAccelStart, now, _keyMouse.stepDelay);

	_keyMouse.x = (int16)(_keyMouse.x + _keyMouse.xVelocity);
	_keyMouse.y = (int16)(_keyMouse.y + _keyMouse.yVelocity);

	// Has to precede the warp, whose casts to Uint16 would turn -1 into 65535.
	clampAxis(_keyMouse.x, _keyMouse.xVelocity, _keyMouse.xAccel, _keyMouse.xMax);
	clampAxis(_keyMouse.y, _keyMouse.yVelocity, _keyMouse.yAccel, _keyMouse.yMax);

	// SDL answers a warp with a motion event, through which handleMouseMotion moves the cursor and
	// informs the caller.
	SDL_WarpMouse((Uint16)_keyMouse.x, (Uint16)_keyMouse.y);
}

void OSystem_SDL::preprocessEvents(SDL_Event *) {}

// Returning false leaves the key to setKeyEvent; on true the key handlers would pass on event as
// filled in here.
bool OSystem_SDL::remapKey(SDL_Event &, Common::Event &) {
	return false;
}
