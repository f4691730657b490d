// The GUI's part in the engine base class: dialogs run in the GUI manager's modal loop, the in-game
// main menu through the installed maker, and the debugger's console.
#include "host/engine-gui.h"

#include "gui/debugger.h"
#include "gui/dialog.h"

namespace EngineGUI {

static MainMenuSeam *s_mainMenus = nullptr;

int runDialogModal(GUI::Dialog &dialog) {
	return dialog.runModal();
}

void setMainMenuSeam(MainMenuSeam *seam) {
	s_mainMenus = seam;
}

MainMenuDialog *createMainMenuDialog(Engine *engine) {
	return s_mainMenus ? s_mainMenus->createMainMenuDialog(engine) : nullptr;
}

void deleteMainMenuDialog(MainMenuDialog *menu) {
	if (menu && s_mainMenus)
		s_mainMenus->deleteMainMenuDialog(menu);
}

GUI::Dialog &mainMenuAsDialog(MainMenuDialog &menu) {
	return s_mainMenus->mainMenuAsDialog(menu);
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
