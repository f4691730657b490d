// The theme browser.
#include "app/launcher/themebrowser.h"

#include "gui/chooser.h"
#include "gui/gui-manager.h"
#include "gui/list.h"
#include "gui/widget.h"

namespace GUI {

// Lists the usable themes and hands back the id of the one picked. Each opening refills _themes
// and the visible list together, in the same order, so a row number can later be turned into an id
// by walking _themes that far. A choice stores the id, sets result 1 and closes; other commands go
// to Dialog.
ThemeBrowser::ThemeBrowser() : Dialog("Browser") {
	new StaticTextWidget(this, "Browser.Headline", "Select a Theme");
	_fileList = new ListWidget(this, "Browser.List");
	_fileList->setNumberingMode(kNumberingNone);
	_fileList->setEditable(false);
	_backgroundType = ThemeEngine::kDialogBgPlain;
	new ButtonWidget(this, "Browser.Cancel", "Cancel", kCloseCommand);
	new ButtonWidget(this, "Browser.Choose", "Choose", kChooseCmd);
}

void ThemeBrowser::open() {
	updateListing();
	Dialog::open();
}

void ThemeBrowser::updateListing() {
	_themes.clear();
	ThemeEngine::listUsableThemes(_themes);

	const Common::String &currentId = GuiManager::instance().theme()->getThemeId();
	ListWidget::StringArray names;
	int selected = -1;
	int row = 0;
	for (Common::List<ThemeEngine::ThemeDescriptor>::const_iterator i = _themes.begin(); i != _themes.end();
	     ++i, ++row) {
		names.push_back(i->name);
		// The first matching row wins; when no id matches, row 0 is selected below.
		if (selected == -1 && i->id == currentId)
			selected = row;
	}
	if (selected == -1)
		selected = 0;

	_fileList->setList(names);
	_fileList->scrollTo(0);
	_fileList->setSelected(selected);
	draw();
}

void ThemeBrowser::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
		case kChooseCmd:
		case kListItemActivatedCmd:
		case kListItemDoubleClickedCmd: {
			const int selected = _fileList->getSelected();
			if (selected < 0)
				break;
			Common::List<ThemeEngine::ThemeDescriptor>::const_iterator i = _themes.begin();
			// A row past the end, such as row 0 when there are no themes, leaves the dialog open
			// and _select unchanged.
			for (int row = 0; row < selected && i != _themes.end(); ++row)
				++i;
			if (i == _themes.end())
				break;
			_select = i->id;
			setResult(1);
			close();
			break;
		}
		default:
			Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

} // End of namespace GUI
