// The in-game main menu that the menu key brings up over a running game (resume, load, save, options,
// about, return to the launcher, quit), and its options dialog with the volume and subtitle controls
// of the running game. Both talk to the game only through the Engine interface and the event manager.
#ifndef APP_LAUNCHER_MAINMENU_H
#define APP_LAUNCHER_MAINMENU_H

#include "app/options.h"
#include "gui/dialog.h"

class Engine;

namespace GUI {
class AboutDialog;
class ButtonWidget;
class GraphicsWidget;
class SaveLoadChooser;
} // End of namespace GUI

class ConfigDialog;

class MainMenuDialog : public GUI::Dialog {
public:
	// The menu of the engine with its sub-dialogs; "Load", "Save" and "Return to Launcher" enabled by
	// the engine's features.
	explicit MainMenuDialog(Engine *engine);
	~MainMenuDialog() override;

	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;
	// Refreshes "Load" and "Save" from what the engine can do now and the logo or title from the
	// theme, then lays the menu out.
	void reflowLayout() override;

protected:
	// Runs the chooser on the running target's saves; the chosen slot, or -1 for none (also when no
	// loaded plug-in knows the target's game).
	int chooseSlot(GUI::SaveLoadChooser &chooser);
	// Shows the logo when the theme asks for it and has images, else the title text.
	void updateLogoOrTitle();

	Engine *_engine;

	GUI::GraphicsWidget *_logo;
	GUI::ButtonWidget *_rtlButton;
	GUI::ButtonWidget *_loadButton;
	GUI::ButtonWidget *_saveButton;

	GUI::AboutDialog *_aboutDialog;
	ConfigDialog *_optionsDialog;
	GUI::SaveLoadChooser *_loadDialog;
	GUI::SaveLoadChooser *_saveDialog;
};

// The menu's options: the volume controls and, when asked, the subtitle controls, bound to the running
// game's settings and written only on OK.
class ConfigDialog : public GUI::OptionsDialog {
public:
	explicit ConfigDialog(bool subtitleControls);
	~ConfigDialog() override;

	// "KEYS" does nothing; everything else as in the options dialog.
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;
};

#endif
