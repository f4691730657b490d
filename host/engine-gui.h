// What the engine base class needs of the GUI: running a dialog modally and the engine debugger, both
// of the GUI toolkit below, and the in-game main menu, which belongs to the application above and is
// reached through the maker the application installs.
#ifndef HOST_ENGINE_GUI_H
#define HOST_ENGINE_GUI_H

class Engine;
class MainMenuDialog;

namespace GUI {
class Debugger;
class Dialog;
} // End of namespace GUI

namespace EngineGUI {

// Runs the dialog in the GUI's modal loop and returns its result.
int runDialogModal(GUI::Dialog &dialog);

// Seam for the application's in-game main menu, which the engine framework cannot name.
class MainMenuSeam {
public:
	virtual ~MainMenuSeam() {}

	// A new in-game main menu of the engine, owned by the caller.
	virtual MainMenuDialog *createMainMenuDialog(Engine *engine) = 0;
	// Deletes a menu this seam made.
	virtual void deleteMainMenuDialog(MainMenuDialog *menu) = 0;
	// The menu as the dialog that Engine::runDialog runs.
	virtual GUI::Dialog &mainMenuAsDialog(MainMenuDialog &menu) = 0;
};

// Installs the maker of in-game main menus, not owned; it stays installed while menus it made exist.
// Null removes it.
void setMainMenuSeam(MainMenuSeam *seam);

// A new in-game main menu of the engine, owned by the caller; null when no maker is installed (an
// engine run without the application has no menu).
MainMenuDialog *createMainMenuDialog(Engine *engine);
// Deletes a menu made by createMainMenuDialog; null is allowed.
void deleteMainMenuDialog(MainMenuDialog *menu);
// The menu as the dialog that Engine::runDialog runs.
GUI::Dialog &mainMenuAsDialog(MainMenuDialog &menu);

// Whether the debugger is attached (its console requested or left without "exit").
bool isDebuggerAttached(GUI::Debugger &debugger);
// Attaches the debugger; the text (may be null) is shown once when its console opens.
void attachDebugger(GUI::Debugger &debugger, const char *entranceText);
// Runs one frame of the debugger: its console opens modally when attaching asked for it.
void runDebuggerFrame(GUI::Debugger &debugger);

} // End of namespace EngineGUI

#endif
