// The drop-down selector of the option dialogs: the widget shows its selected entry's label and a
// press opens a small modal list of all entries; a different choice is announced with "POPs" and the
// entry's tag. Entries with an empty label are separators.
#ifndef GUI_POPUP_H
#define GUI_POPUP_H

#include "core/array.h"
#include "gui/dialog.h"
#include "gui/widget.h"

namespace GUI {

enum : uint32 { kPopUpItemSelectedCmd = makeCommand('P', 'O', 'P', 's') };

class PopUpWidget : public Widget, public CommandSender {
	friend class PopUpDialog;

public:
	struct Entry {
		Common::String label;
		uint32 tag;
	};

	PopUpWidget(GuiObject *boss, const Common::String &name);

	void appendEntry(const Common::String &label, uint32 tag = 0);
	void clearEntries();
	int numEntries() const { return (int)_entries.size(); }
	// An index outside the entries gives none; not redrawn, nothing sent.
	void setSelected(int item);
	void setSelectedTag(uint32 tag);
	int getSelected() const { return _selectedEntry; }
	// All bits set when nothing is selected.
	uint32 getSelectedTag() const { return _selectedEntry >= 0 ? _entries[_selectedEntry].tag : (uint32)-1; }

	void reflowLayout() override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;
	void handleMouseWheel(int x, int y, int direction) override;

protected:
	void drawWidget() override;

	Common::Array<Entry> _entries;
	int32 _selectedEntry;
	int32 _leftPadding;
};

// The list a pop-up widget opens; the result is the chosen entry or -1.
class PopUpDialog : public Dialog {
public:
	// The press position in overlay coordinates.
	PopUpDialog(PopUpWidget *owner, int clickX, int clickY);

	void drawDialog() override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseWheel(int x, int y, int direction) override;
	void handleKeyDown(Common::KeyState state) override;
	void handleMouseMoved(int x, int y, int button) override;
	bool isMouseDown() const { return false; }

	int getHighlight() const { return _highlight; }
	bool isTwoColumns() const { return _twoColumns; }
	int getRowsPerColumn() const { return _rowsPerColumn; }
	// The entry at a dialog-relative point, -1 for none.
	int findItem(int x, int y) const;

protected:
	void drawMenuEntry(int entry, bool highlighted);
	void setSelection(int entry);
	void moveUp();
	void moveDown();
	bool isSeparator(int entry) const { return _owner->_entries[entry].label.empty(); }
	int lineHeight() const;

	PopUpWidget *_owner;
	int32 _clickX, _clickY;
	int32 _highlight;
	uint32 _openTime;
	bool _twoColumns;
	int32 _rowsPerColumn;
	int32 _leftPadding;
};

} // End of namespace GUI

#endif
