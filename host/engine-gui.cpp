// Stand-ins for the GUI toolkit's part in the engine base class, until the toolkit exists: no dialog
// can be shown, so no main menu is made and no debugger console opens.
#include "host/engine-gui.h"

#include "core/textconsole.h"

namespace EngineGUI {

int runDialogModal(GUI::Dialog &dialog) {
	(void)dialog;
	return 0;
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
	(void)debugger;
	return false;
}

void attachDebugger(GUI::Debugger &debugger, const char *entranceText) {
	(void)debugger;
	(void)entranceText;
}

void runDebuggerFrame(GUI::Debugger &debugger) {
	(void)debugger;
}

} // End of namespace EngineGUI
