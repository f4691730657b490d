// The dialog in which the user picks a GUI theme among the usable ones; the theme in use comes
// pre-selected. getSelected gives the chosen theme's id after a result of 1.
#ifndef APP_LAUNCHER_THEMEBROWSER_H
#define APP_LAUNCHER_THEMEBROWSER_H

#include "core/list.h"
#include "gui/dialog.h"
#include "gui/theme/theme-engine.h"

namespace GUI {

class ListWidget;

class ThemeBrowser : public Dialog {
public:
	ThemeBrowser();
	~ThemeBrowser() override {}

	// Lists the usable themes, selects the one in use, then opens.
	void open() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	const Common::String &getSelected() const { return _select; }
	ListWidget *getListWidget() const { return _fileList; }

private:
	void updateListing();

	Common::String _select;
	Common::List<ThemeEngine::ThemeDescriptor> _themes;
	ListWidget *_fileList;
};

} // End of namespace GUI

#endif
