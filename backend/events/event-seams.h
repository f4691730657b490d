// Seams between the default event manager (and the base backend) and the parts of the host that are
// built after them: the running engine (g_engine), the GUI's message dialogs (GUI::MessageDialog and
// GUI::TimedMessageDialog run modally) and the virtual keyboard (Common::VirtualKeyboard). Each is a
// narrow interface that the later part implements or adapts (the GUI manager installs the message
// dialogs when it is created); until one is installed, the callers act as described at each getter.
#ifndef BACKEND_EVENTS_EVENT_SEAMS_H
#define BACKEND_EVENTS_EVENT_SEAMS_H

#include "core/str.h"
#include "core/types.h"

namespace Common {

// Seam for g_engine: what the event manager asks of the engine now running.
class EngineSeam {
public:
	virtual ~EngineSeam() {}

	// True while the engine's pause level is not 0.
	virtual bool isPaused() = 0;
	// Raises (true) or lowers (false) the engine's pause level by one.
	virtual void pauseEngine(bool pause) = 0;
	// Runs the engine's in-game main menu modally, the engine paused; returns when the menu closes.
	virtual void openMainMenuDialog() = 0;
	// Toggles muting and re-applies the sound settings.
	virtual void flipMute() = 0;
};

// The engine now running, standing in for g_engine; null when none runs (launcher, start-up).
EngineSeam *getRunningEngine();
// Installs the engine now running, not owned; null when it ends.
void setRunningEngine(EngineSeam *engine);

// Seam for the GUI's message dialogs, run modally in the GUI loop (which polls the event manager).
class MessageDialogSeam {
public:
	virtual ~MessageDialogSeam() {}

	// Shows a centred message box with text and up to two buttons (a null label: no such button) and
	// returns when it closes: 1 when the first button was chosen, 0 for the second.
	virtual int runMessageDialog(const String &text, const char *firstButton, const char *secondButton) = 0;
	// Shows a message box without buttons that closes itself on the first GUI tick strictly after
	// durationMillis from now; returns when it has closed.
	virtual void runTimedMessageDialog(const String &text, uint32 durationMillis) = 0;
};

// The installed message dialogs; null while there is no GUI to show them.
MessageDialogSeam *getMessageDialogs();
// Installs the message dialogs, not owned; null removes them.
void setMessageDialogs(MessageDialogSeam *dialogs);

// Seam for Common::VirtualKeyboard: what the event manager does with its keyboard.
class VirtualKeyboardSeam {
public:
	virtual ~VirtualKeyboardSeam() {}

	// Finds, opens and parses the keyboard pack of that name; false when it could not be loaded.
	virtual bool loadKeyboardPack(const String &packName) = 0;
	// Shows the keyboard modally; after a submitting close the typed keys are pushed into the event
	// manager. Returns at once (with a warning) when no pack is loaded.
	virtual void show() = 0;
	// Ends the display loop; submit says whether the typed keys are delivered.
	virtual void close(bool submit) = 0;
	// True while show runs.
	virtual bool isDisplaying() = 0;
};

// Makes a new virtual keyboard, owned by the caller.
typedef VirtualKeyboardSeam *(*VirtualKeyboardFactory)();

// Installs the maker of virtual keyboards; null removes it.
void setVirtualKeyboardFactory(VirtualKeyboardFactory factory);
// A new virtual keyboard from the installed maker, owned by the caller; null when none is installed.
VirtualKeyboardSeam *createVirtualKeyboard();

} // End of namespace Common

#endif
