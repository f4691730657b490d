// The event manager that engines and the GUI poll: it drains the backend's events and the events pushed
// by the host into one queue, hands them out one per poll, keeps the mouse, button and modifier state,
// makes key repeats, and handles the keys and requests no engine has to know about: the main menu
// (Ctrl+F5), the virtual keyboard (F7), quitting and returning to the launcher with their optional
// confirmation, and muting. Main thread only.
#ifndef BACKEND_EVENTS_DEFAULT_EVENTS_H
#define BACKEND_EVENTS_DEFAULT_EVENTS_H

#include "core/events.h"
#include "core/queue.h"
#include "core/rect.h"
#include "core/types.h"

namespace Common {
class VirtualKeyboardSeam;
}

class DefaultEventManager : public Common::EventManager, public Common::EventObserver {
public:
	// Delay from a key-down to its first repeat, and between later repeats, in milliseconds.
	enum { kKeyRepeatInitialDelay = 400, kKeyRepeatSustainDelay = 100 };

	// Polls boss (not owned; it must outlive the manager) first, then the pushed events; the manager
	// observes its own dispatcher at priority 0. Creates the virtual keyboard, when one can be made.
	explicit DefaultEventManager(Common::EventSource *boss);
	// Deletes the virtual keyboard.
	~DefaultEventManager() override;

	// Loads the keyboard pack named by "vkeybd_pack_name", else "vkeybd_default"; a pack that does
	// not load is left to the keyboard (showing it then warns).
	void init() override;

	// Pumps the dispatcher and delivers the oldest queued event after handling it, or else a due key
	// repeat. False when there is nothing to deliver, or when the event was used up here (F7 opening
	// the keyboard, a quit or return to the launcher that was not confirmed).
	bool pollEvent(Common::Event &event) override;

	// Queues event behind the pending backend events; a quit is dropped once a quit was accepted.
	void pushEvent(const Common::Event &event) override;

	// The state the delivered events left behind; see Common::EventManager.
	Common::Point getMousePos() const override { return _mousePos; }
	int getButtonState() const override { return _buttonState; }
	int getModifierState() const override { return _modifierState; }
	int shouldQuit() const override { return _shouldQuit; }
	int shouldRTL() const override { return _shouldRTL; }
	void resetRTL() override { _shouldRTL = false; }

	// Queues a copy of event for pollEvent; always consumes it.
	bool notifyEvent(const Common::Event &event) override;

private:
	// Button state bits.
	enum { kLeftButton = 1 << 0, kRightButton = 1 << 1 };

	Common::VirtualKeyboardSeam *_vk; // owned; null when no keyboard could be made
	Common::ArtificialEventSource _artificialEventSource;
	Common::Queue<Common::Event> _eventQueue;

	Common::Point _mousePos;
	int _buttonState;   // kLeftButton | kRightButton while held
	int _modifierState; // KBD_* flags of the last key event
	bool _shouldQuit;   // stays set once a quit was accepted
	bool _shouldRTL;    // set by an accepted return to the launcher, cleared by resetRTL
	bool _confirmExitDialogActive;

	Common::KeyState _currentKeyDown; // the key to repeat; key code 0: none
	uint32 _keyRepeatTime;            // clock time after which the next repeat is due

	// Handles a key-down; false when the event is used up here.
	bool handleKeyDown(Common::Event &event, uint32 now);
	// Opens the engine's main menu when an unpaused engine runs, then turns event into a quit or
	// return to the launcher when the menu asked for one.
	void handleMainMenu(Common::Event &event);
	// Toggles the virtual keyboard on F7; false when the key is used up here.
	bool handleVirtualKeyboardKey();
	// Accepts a quit, asking first when "confirm_exit" is set; false when it was not accepted.
	bool handleQuit();
	// Accepts a return to the launcher, asking first when "confirm_exit" is set; false when refused.
	bool handleReturnToLauncher();
	// Runs a confirmation box with the engine paused; true when the first button was chosen.
	bool confirm(const char *text, const char *acceptLabel);
};

#endif
