#include "backend/events/event-seams.h"

namespace Common {

static EngineSeam *s_runningEngine = nullptr;
static MessageDialogSeam *s_messageDialogs = nullptr;
static VirtualKeyboardFactory s_virtualKeyboardFactory = nullptr;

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
