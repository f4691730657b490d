#include "backend/events/event-seams.h"

#include "backend/vkeybd/virtual-keyboard.h"

namespace Common {

static EngineSeam *s_runningEngine = nullptr;
static MessageDialogSeam *s_messageDialogs = nullptr;
// The real keyboard is the one made unless a caller installs another maker (or none).
static VirtualKeyboardFactory s_virtualKeyboardFactory = makeVirtualKeyboard;

EngineSeam *getRunningEngine() {
	return s_runningEngine;
}

void setRunningEngine(EngineSeam *engine) {
	s_runningEngine = engine;
}

MessageDialogSeam *getMessageDialogs() {
	return s_messageDialogs;
}

void setMessageDialogs(MessageDialogSeam *dialogs) {
	s_messageDialogs = dialogs;
}

void setVirtualKeyboardFactory(VirtualKeyboardFactory factory) {
	s_virtualKeyboardFactory = factory;
}

VirtualKeyboardSeam *createVirtualKeyboard() {
	return s_virtualKeyboardFactory ? s_virtualKeyboardFactory() : nullptr;
}

} // End of namespace Common
