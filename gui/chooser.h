// A dialog that picks one string out of a list: a title, the list, Cancel and Choose. runModal gives
// the chosen string's index in the full list, or -1 when the user cancelled.
#ifndef GUI_CHOOSER_H
#define GUI_CHOOSER_H

#include "gui/dialog.h"
#include "gui/list.h"

namespace GUI {

enum : uint32 { kChooseCmd = makeCommand('C', 'h', 'o', 's') };

class ButtonWidget;

class ChooserDialog : public Dialog {
public:
	// Every widget is laid out by the dialog's name followed by its own suffix.
	ChooserDialog(const Common::String &title, Common::String dialogName);
	~ChooserDialog() override {}

	void setList(const ListWidget::StringArray &list);
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	ListWidget *getListWidget() const { return _list; }
	ButtonWidget *getChooseButton() const { return _chooseButton; }

protected:
	ListWidget *_list;
	ButtonWidget *_chooseButton;
};

} // End of namespace GUI

#endif
