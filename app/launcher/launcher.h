// The program's first screen: the list of configured games with a search field, and the buttons to
// start a game, load one of its saves, add, edit and remove games and open the options and the about
// box. Its choice travels in the configuration: the active domain and the transient "save_slot".
#ifndef APP_LAUNCHER_LAUNCHER_H
#define APP_LAUNCHER_LAUNCHER_H

#include "core/array.h"
#include "core/str.h"
#include "gui/dialog.h"

namespace GUI {

class BrowserDialog;
class ButtonWidget;
class EditTextWidget;
class GraphicsWidget;
class ListWidget;
class SaveLoadChooser;
class StaticTextWidget;

class LauncherDialog : public Dialog {
public:
	LauncherDialog();
	~LauncherDialog() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	// Shows the logo or the full version text and the search picture or label as the theme wants,
	// then lays the widgets out on the whole overlay.
	void reflowLayout() override;
	// Clears the active domain and the cursor stack before opening.
	void open() override;
	// Remembers the selected target as "lastselectedgame" and writes the configuration.
	void close() override;
	// Tab moves the focus between the search field and the list; Shift relabels the add button.
	void handleKeyDown(Common::KeyState state) override;
	void handleKeyUp(Common::KeyState state) override;

	// Adds one game chosen by directory, or with Shift held scans a directory tree.
	virtual void addGame();

	// Rebuilds the list, sorted by description, from the game domains; the search stays applied.
	void updateListing();
	void updateButtons();
	// Selects the entry of the target with exactly that name, if any.
	void selectTarget(const Common::String &target);

	ListWidget *getGameList() const { return _list; }
	EditTextWidget *getSearchField() const { return _searchWidget; }
	const Common::Array<Common::String> &getTargets() const { return _domains; }

protected:
	// Each acts on the target at that index of the full list.
	void loadGame(int item);
	void editGame(int item);
	void removeGame(int item);

	EditTextWidget *_searchWidget;
	ListWidget *_list;
	ButtonWidget *_addButton;
	ButtonWidget *_startButton;
	ButtonWidget *_loadButton;
	ButtonWidget *_editButton;
	ButtonWidget *_removeButton;
	GraphicsWidget *_logo;
	GraphicsWidget *_searchPic;
	StaticTextWidget *_searchDesc;
	ButtonWidget *_searchClearButton;
	Common::Array<Common::String> _domains;
	BrowserDialog *_browser;
	SaveLoadChooser *_loadDialog;
	Common::String _search;
};

} // End of namespace GUI

#endif
