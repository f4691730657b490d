#include "backend/events/default-events.h"

#include "backend/events/event-seams.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/config-manager.h"

DefaultEventManager::DefaultEventManager(Common::EventSource *boss)
    : _vk(nullptr), _buttonState(0), _modifierState(0), _shouldQuit(false), _shouldRTL(false),
      _confirmExitDialogActive(false), _keyRepeatTime(0) {
	// The backend first, then what the host pushed: pushed events follow the backend's pending ones.
	_dispatcher.registerSource(boss, false);
	_dispatcher.registerSource(&_artificialEventSource, false);
	_dispatcher.registerObserver(this, 0, false);

	_vk = Common::createVirtualKeyboard();
}

DefaultEventManager::~DefaultEventManager() {
	delete _vk;
	_vk = nullptr;
}

void DefaultEventManager::init() {
	if (!_vk)
		return;
	Common::ConfigManager &config = Common::ConfigManager::instance();
	if (config.hasKey("vkeybd_pack_name"))
		_vk->loadKeyboardPack(config.get("vkeybd_pack_name"));
	else
		_vk->loadKeyboardPack("vkeybd_default");
}

bool DefaultEventManager::pollEvent(Common::Event &event) {
	const uint32 now = g_system->getMillis();

	_dispatcher.dispatch();

	if (_eventQueue.empty()) {
		// Compared as a signed distance so that the clock wrapping around does not make a repeat due
		// at once.
		if (_currentKeyDown.keycode != 0 && (int32)(now - _keyRepeatTime) > 0) {
			event.type = Common::EVENT_KEYDOWN;
			event.synthetic = true;
			event.kbd = _currentKeyDown;
			_keyRepeatTime = now + kKeyRepeatSustainDelay;
			return true;
		}
		return false;
	}

	event = _eventQueue.pop();
	event.synthetic = false;

	switch (event.type) {
		case Common::EVENT_KEYDOWN:
			return handleKeyDown(event, now);

		case Common::EVENT_KEYUP:
			_modifierState = event.kbd.flags;
			// Releasing another key keeps the held one repeating.
			if (event.kbd.keycode == _currentKeyDown.keycode)
				_currentKeyDown.keycode = Common::KEYCODE_INVALID;
			return true;

		case Common::EVENT_MOUSEMOVE:
			_mousePos = event.mouse;
			return true;

		case Common::EVENT_LBUTTONDOWN:
			_mousePos = event.mouse;
			_buttonState |= kLeftButton;
			return true;

		case Common::EVENT_LBUTTONUP:
			_mousePos = event.mouse;
			_buttonState &= ~kLeftButton;
			return true;

		case Common::EVENT_RBUTTONDOWN:
			_mousePos = event.mouse;
			_buttonState |= kRightButton;
			return true;

		case Common::EVENT_RBUTTONUP:
			_mousePos = event.mouse;
			_buttonState &= ~kRightButton;
			return true;

		case Common::EVENT_QUIT:
			return handleQuit();

		case Common::EVENT_MAINMENU:
			handleMainMenu(event);
			return true;

		case Common::EVENT_RTL:
			return handleReturnToLauncher();

		case Common::EVENT_MUTE:
			if (Common::EngineSeam *engine = Common::getRunningEngine())
				engine->flipMute();
			return true;

		default:
			// Wheel, screen change, middle buttons and the handheld's own event pass untouched.
			return true;
	}
}

bool DefaultEventManager::handleKeyDown(Common::Event &event, uint32 now) {
	_modifierState = event.kbd.flags;
	_currentKeyDown.keycode = event.kbd.keycode;
	_currentKeyDown.ascii = event.kbd.ascii;
	_currentKeyDown.flags = event.kbd.flags;
	_keyRepeatTime = now + kKeyRepeatInitialDelay;

	if (event.kbd.hasFlags(Common::KBD_CTRL) && event.kbd.keycode == Common::KEYCODE_F5) {
		// Without a running, unpaused engine there is no menu to open: the key goes through as it is.
		Common::EngineSeam *engine = Common::getRunningEngine();
		if (engine && !engine->isPaused()) {
			event = Common::Event();
			event.type = Common::EVENT_MAINMENU;
			handleMainMenu(event);
		}
		return true;
	}

	if (event.kbd.keycode == Common::KEYCODE_F7 && event.kbd.hasFlags(0))
		return handleVirtualKeyboardKey();

	if (event.kbd.keycode == Common::KEYCODE_BACKSPACE)
		event.kbd.ascii = Common::ASCII_BACKSPACE;
	return true;
}

void DefaultEventManager::handleMainMenu(Common::Event &event) {
	Common::EngineSeam *engine = Common::getRunningEngine();
	if (engine && !engine->isPaused())
		engine->openMainMenuDialog();

	if (_shouldQuit)
		event.type = Common::EVENT_QUIT;
	else if (_shouldRTL)
		event.type = Common::EVENT_RTL;
}

bool DefaultEventManager::handleVirtualKeyboardKey() {
	if (!_vk) {
		warning("Virtual keyboard not loaded");
		return false;
	}

	// A second F7 while the keyboard shows (its loop polls this manager) submits it and is delivered.
	if (_vk->isDisplaying()) {
		_vk->close(true);
		return true;
	}

	Common::EngineSeam *engine = Common::getRunningEngine();
	if (engine)
		engine->pauseEngine(true);
	_vk->show();
	if (engine)
		engine->pauseEngine(false);
	return false;
}

bool DefaultEventManager::handleQuit() {
	// An accepted quit stays accepted: a further quit request neither asks again nor can be cancelled.
	if (_shouldQuit)
		return true;

	if (!Common::ConfigManager::instance().getBool("confirm_exit")) {
		_shouldQuit = true;
		return true;
	}

	// The dialog's own loop polls this manager; a quit arriving meanwhile must not open a second one.
	if (_confirmExitDialogActive)
		return false;

	_confirmExitDialogActive = true;
	_shouldQuit = confirm("Do you really want to quit?", "Quit");
	_confirmExitDialogActive = false;
	return _shouldQuit;
}

bool DefaultEventManager::handleReturnToLauncher() {
	// As for quitting: an accepted return stays accepted until resetRTL.
	if (_shouldRTL)
		return true;

	if (!Common::ConfigManager::instance().getBool("confirm_exit")) {
		_shouldRTL = true;
		return true;
	}

	_shouldRTL = confirm("Do you really want to return to the Launcher?", "Launcher");
	return _shouldRTL;
}

bool DefaultEventManager::confirm(const char *text, const char *acceptLabel) {
	Common::MessageDialogSeam *dialogs = Common::getMessageDialogs();
	// With no GUI to ask through, the request stands as made.
	if (!dialogs)
		return true;

	Common::EngineSeam *engine = Common::getRunningEngine();
	if (engine)
		engine->pauseEngine(true);
	const bool accepted = dialogs->runMessageDialog(text, acceptLabel, "Cancel") == 1;
	if (engine)
		engine->pauseEngine(false);
	return accepted;
}

void DefaultEventManager::pushEvent(const Common::Event &event) {
	if (event.type == Common::EVENT_QUIT && _shouldQuit)
		return;
	_artificialEventSource.addEvent(event);
}

bool DefaultEventManager::notifyEvent(const Common::Event &event) {
	_eventQueue.push(event);
	return true;
}
