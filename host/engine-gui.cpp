// The GUI toolkit's part in the engine base class: dialogs run in the GUI manager's modal loop. The
// in-game main menu and the debugger console are not built yet: no menu is made and no console opens.
#include "host/engine-gui.h"

#include "core/textconsole.h"
#include "gui/debugger.h"
#include "gui/dialog.h"

namespace EngineGUI {

int runDialogModal(GUI::Dialog &dialog) {
	return dialog.runModal();
}

MainMenuDialog *createMainMenuDialog(Engine *engine) {
	(void)engine;
	return nullptr;
}

void deleteMainMenuDialog(MainMenuDialog *menu) {
	// Nothing was ever made.
	(void)menu;
}

GUI::Dialog &mainMenuAsDialog(MainMenuDialog &menu) {
	(void)menu;
	// createMainMenuDialog makes no menu, so no caller can hold one.
	error("The in-game menu needs the GUI toolkit");
}

bool isDebuggerAttached(GUI::Debugger &debugger) {
	return debugger.isAttached();
}

void attachDebugger(GUI::Debugger &debugger, const char *entranceText) {
	debugger.attach(entranceText);
}

void runDebuggerFrame(GUI::Debugger &debugger) {
	debugger.onFrame();
}

} // End of namespace EngineGUI
