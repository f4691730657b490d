// The GUI toolkit's part in the engine base class: dialogs run in the GUI manager's modal loop, the
// in-game main menu and the debugger's console.
#include "host/engine-gui.h"

#include "app/launcher/mainmenu.h"
#include "gui/debugger.h"
#include "gui/dialog.h"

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
	return debugger.isAttached();
}

void attachDebugger(GUI::Debugger &debugger, const char *entranceText) {
	debugger.attach(entranceText);
}

void runDebuggerFrame(GUI::Debugger &debugger) {
	debugger.onFrame();
}

} // End of namespace EngineGUI
