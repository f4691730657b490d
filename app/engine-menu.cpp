/*
 * Lets the engine framework create, show and delete the application's MainMenuDialog through one
 * object without data members, whose address installEngineMainMenu() hands to EngineGUI.
 */
#include "app/engine-menu.h"

#include "app/launcher/mainmenu.h"
#include "host/engine-gui.h"

namespace {

class EngineMainMenu : public EngineGUI::MainMenuSeam {
public:
	MainMenuDialog *createMainMenuDialog(Engine *engine) override { return new MainMenuDialog(engine); }
	void deleteMainMenuDialog(MainMenuDialog *menu) override { delete menu; }
	GUI::Dialog &mainMenuAsDialog(MainMenuDialog &menu) override { return menu; }
};

EngineMainMenu s_engineMainMenu;

} // End of anonymous namespace

void installEngineMainMenu() {
	EngineGUI::setMainMenuSeam(&s_engineMainMenu);
}
