// The scrollable list of text rows used by the launcher, the browsers and the choosers: selection by
// keys, mouse, wheel and type-ahead, a word filter over the full list, optional row numbers, per-item
// colours and in-place editing of the selected row. Changes are announced with "Lsch", "LIac", "LIdb"
// and "LIrm", each carrying an index into the shown rows.
#ifndef GUI_LIST_H
#define GUI_LIST_H

#include "core/array.h"
#include "gui/editable.h"

namespace GUI {

class ScrollBarWidget;

enum NumberingMode : int32 { kNumberingNone = -1, kNumberingFromZero = 0, kNumberingFromOne = 1 };

enum : uint32 {
	kListItemDoubleClickedCmd = makeCommand('L', 'I', 'd', 'b'),
	kListItemActivatedCmd = makeCommand('L', 'I', 'a', 'c'),
	kListItemRemovalRequestCmd = makeCommand('L', 'I', 'r', 'm'),
	kListSelectionChangedCmd = makeCommand('L', 's', 'c', 'h')
};

class ListWidget : public EditableWidget {
public:
	typedef Common::Array<Common::String> StringArray;
	typedef Common::Array<ThemeEngine::FontColor> ColorList;

	ListWidget(GuiObject *boss, const Common::String &name, uint32 cmd = 0);
	ListWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd = 0);

	// Replaces both lists (no filter, nothing selected, not editing); not redrawn.
	void setList(const StringArray &items, const ColorList *colors = nullptr);
	// Shown only when it matches the filter; not redrawn.
	void append(const Common::String &item, ThemeEngine::FontColor color = ThemeEngine::kFontColorNormal);
	const StringArray &getList() const { return _allItems; }
	const StringArray &getShownList() const { return shownItems(); }

	// A full-list index, or -1; an item hidden by the filter clears the selection.
	void setSelected(int item);
	// The full-list index of the selected row, -1 for none.
	int getSelected() const;
	// The selected row's text; empty when nothing is selected.
	Common::String getSelectedString() const;
	ThemeEngine::FontColor getSelectionColor() const;
	int getSelectedRow() const { return _selected; }
	int getCurrentScrollPos() const { return _topRow; }
	int getRowsPerPage() const { return _rowsPerPage; }
	bool isEditing() const { return _editing; }

	void setNumberingMode(int mode) { _numbering = mode; }
	void setEditable(bool editable) { _editable = editable; }
	bool isEditable() const { return _editable; }
	void setEditColor(ThemeEngine::FontColor color) { _editColor = color; }
	void enableTypeAhead(bool enable) { _typeAhead = enable; }

	void scrollTo(int item);
	void scrollToEnd();
	// Shows the items holding every blank-separated word of the filter (ignoring case).
	void setFilter(const Common::String &filter, bool redraw = true);
	const Common::String &getFilter() const { return _filter; }

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	void reflowLayout() override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseWheel(int x, int y, int direction) override;
	bool handleKeyDown(Common::KeyState state) override;
	bool handleKeyUp(Common::KeyState state) override;
	void handleTickle() override;
	bool wantsFocus() override { return true; }

	void startEditMode() override;
	void endEditMode() override;
	void abortEditMode() override;
	Common::Rect getEditRect() const override;

protected:
	void drawWidget() override;
	void receivedFocusWidget() override { draw(); }
	void lostFocusWidget() override;
	Widget *findWidget(int x, int y) override;

private:
	void init();
	// Adds the character to the typed prefix (a new one after a pause) and selects the first row that
	// matches it best, or only announces the key when type-ahead is off.
	void typeAhead(byte ch);
	// Moves the selection by a navigation key, or activates, edits or asks to remove the selected row;
	// false for a key the list has no use for. Sets dirty when the list must be drawn even though the
	// selection stays.
	bool handleSelectionKey(Common::KeyCode key, bool &dirty);
	int findItem(int x, int y) const;
	int fullIndex(int row) const { return _shownToFull.empty() ? row : _shownToFull[row]; }
	ThemeEngine::FontColor rowColor(int row) const;
	void applyFilter();
	void scrollBarRecalc();
	void scrollToCurrent();
	int rowHeight() const;
	int pageStep() const;
	int shownSize() const { return (int)shownItems().size(); }
	// The rows: the full list itself until a filter or an edit in place makes them differ from it, so
	// that a long list is not held twice.
	const StringArray &shownItems() const { return _shownApart ? _shownItems : _allItems; }

	StringArray _shownItems; // the rows while _shownApart, otherwise empty
	StringArray _allItems;
	ColorList _itemColors;
	Common::Array<int32> _shownToFull;
	bool _shownApart;
	bool _editable;
	bool _editing;
	int32 _numbering;
	int32 _topRow;
	int32 _rowsPerPage;
	int32 _selected;
	ScrollBarWidget *_scrollBar;
	int32 _heldKey;
	Common::String _typed;
	uint32 _typedUntil;
	int32 _rowPadLeft, _rowPadRight;
	int32 _padLeft, _padTop, _padBottom;
	int32 _scrollBarWidth;
	Common::String _filter;
	bool _typeAhead;
	uint32 _command;
	ThemeEngine::FontColor _editColor;
};

// The count of equal leading characters ignoring case; atOrAfter tells whether text sorts at or after
// typed there (typed used up, or text's character not below typed's).
int matchingCharsIgnoringCase(const char *text, const char *typed, bool &atOrAfter);

} // End of namespace GUI

#endif
