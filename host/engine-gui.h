// What the engine base class needs of the GUI toolkit: running a dialog modally, the in-game main menu
// and the engine debugger.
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

// A new in-game main menu of the engine, owned by the caller.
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
