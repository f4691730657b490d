// The chooser dialog.
#include "gui/chooser.h"

#include "gui/widget.h"

namespace GUI {

// Builds the list and its buttons, then lets the list's selection decide the outcome. Choose
// starts disabled, and handleCommand enables it once a row is selected. Pressing it, activating a
// row or double-clicking one closes the dialog with the selected row's index as the result.
ChooserDialog::ChooserDialog(const Common::String &title, Common::String dialogName) : Dialog(dialogName) {
	new StaticTextWidget(this, dialogName + ".Headline", title);
	_list = new ListWidget(this, dialogName + ".List");
	_list->setNumberingMode(kNumberingNone);
	_list->setEditable(false);
	new ButtonWidget(this, dialogName + ".Cancel", "Cancel", kCloseCommand);
	_chooseButton = new ButtonWidget(this, dialogName + ".Choose", "Choose", kChooseCmd);
	_chooseButton->setEnabled(false);
}

void ChooserDialog::setList(const ListWidget::StringArray &list) {
	_list->setList(list);
}

void ChooserDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	// The row comes from the list itself; data is only passed on to the base class.
	const int item = _list->getSelected();
	switch (cmd) {
		case kChooseCmd:
		case kListItemActivatedCmd:
		case kListItemDoubleClickedCmd:
			setResult(item);
			close();
			break;
		case kListSelectionChangedCmd:
			_chooseButton->setEnabled(item >= 0);
			_chooseButton->draw();
			break;
		case kCloseCommand:
			cancel();
			break;
		default:
			Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

} // End of namespace GUI
