// The GUI toolkit's part in the engine base class: dialogs run in the GUI manager's modal loop and the
// in-game main menu. The debugger console is not built yet: no console opens.
#include "host/engine-gui.h"

#include "gui/dialog.h"
#include "gui/launcher/mainmenu.h"

namespace EngineGUI {

int runDialogModal(GUI::Dialog &dialog) {
	return dialog.runModal();
}

MainMenuDialog *createMainMenuDialog(Engine *engine) {
	return new MainMenuDialog(engine);
}

void deleteMainMenuDialog(MainMenuDialog *menu) {
	delete menu;
}

GUI::Dialog &mainMenuAsDialog(MainMenuDialog &menu) {
	return menu;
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
