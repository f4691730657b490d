// The pop-up widget and the drop-down list it opens: placement on the screen, one or two columns,
// highlighting by mouse, wheel and keys, and the two-stage release that lets a click open the list.
#include "gui/popup.h"

#include "core/system.h"
#include "gui/gui-manager.h"
#include "gui/keypad.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

// PopUpWidget ---------------------------------------------------------------------------------------

PopUpWidget::PopUpWidget(GuiObject *boss, const Common::String &name)
    : Widget(boss, name), CommandSender(boss), _selectedEntry(-1), _leftPadding(0) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagKeepsFocus | kWidgetFlagNoDrag);
	_type = kWidgetTypePopUp;
	// A virtual call made while the base class is being constructed cannot reach this class's
	// override, so the layout is done here to read the padding as well.
	reflowLayout();
}

void PopUpWidget::appendEntry(const Common::String &label, uint32 tag) {
	Entry e;
	e.label = label;
	e.tag = tag;
	_entries.push_back(e);
}

void PopUpWidget::clearEntries() {
	_entries.clear();
	// The old index would point past the emptied list, and drawWidget and getSelectedTag index the
	// entries with any value that is not negative.
	_selectedEntry = -1;
}

void PopUpWidget::setSelected(int item) {
	if (item == _selectedEntry)
		return;
	_selectedEntry = (item >= 0 && item < numEntries()) ? item : -1;
}

// The first entry with the tag wins, and a tag that no entry has leaves the selection as it was.
void PopUpWidget::setSelectedTag(uint32 tag) {
	for (int i = 0; i < numEntries(); ++i) {
		if (_entries[i].tag == tag) {
			setSelected(i);
			return;
		}
	}
}

void PopUpWidget::reflowLayout() {
	ThemeEval &eval = *GuiManager::instance().xmlEval();
	_leftPadding = eval.getVar("Globals.PopUpWidget.Padding.Left", 0);
	Widget::reflowLayout();
}

void PopUpWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	(void)button, (void)clickCount;
	if (!isEnabled())
		return;
	// The list runs its own modal loop inside this call. It expects the press in overlay
	// coordinates, hence the widget's absolute position is added.
	PopUpDialog popup(this, getAbsX() + x, getAbsY() + y);
	int choice = popup.runModal();
	GuiManager &gui = GuiManager::instance();
	if (gui.getTopDialog() == &popup) {
		// A quit left the list's loop with the list still open: the list is cancelled and leaves the
		// stack before it goes, and the quit goes on to the loop of this widget's dialog.
		popup.close();
		gui.passQuitOn();
		choice = -1;
	}
	if (choice >= 0 && choice < numEntries() && choice != _selectedEntry) {
		// Stored before the command goes out, so that a receiver asking for the selection gets the
		// new entry. Choosing the current entry again, or cancelling with -1, sends nothing.
		_selectedEntry = choice;
		sendCommand(kPopUpItemSelectedCmd, _entries[choice].tag);
	}
}

void PopUpWidget::handleMouseEntered(int button) {
	(void)button;
	showHighlight(true);
}

void PopUpWidget::handleMouseLeft(int button) {
	(void)button;
	showHighlight(false);
}

void PopUpWidget::handleMouseWheel(int x, int y, int direction) {
	(void)x, (void)y;
	// Steps one entry and then on past separators, stopping at the ends without wrapping. With
	// nothing selected, a step down starts from -1 and reaches entry 0, while a step up gives -2
	// and changes nothing.
	const int step = direction < 0 ? -1 : 1;
	int n = _selectedEntry + step;
	while (n >= 0 && n < numEntries() && _entries[n].label.empty())
		n += step;
	if (n >= 0 && n < numEntries() && n != _selectedEntry) {
		_selectedEntry = n;
		draw();
	}
}

void PopUpWidget::drawWidget() {
	const Common::String sel = _selectedEntry >= 0 ? _entries[_selectedEntry].label : Common::String();
	GuiManager::instance().theme()->drawPopUpWidget(Common::Rect(_x, _y, _x + _w, _y + _h), sel, _leftPadding,
	                                                _state, Graphics::kHAlignLeft);
}

// PopUpDialog ---------------------------------------------------------------------------------------

PopUpDialog::PopUpDialog(PopUpWidget *owner, int clickX, int clickY)
    : Dialog(0, 0, 16, 16), _owner(owner), _highlight(owner->_selectedEntry), _openTime(0),
      _twoColumns(false), _rowsPerColumn(0), _leftPadding(owner->_leftPadding) {
	GuiManager &gui = GuiManager::instance();
	const int L = lineHeight();
	const int n = owner->numEntries();
	const int screenW = g_system->getOverlayWidth(), screenH = g_system->getOverlayHeight();

	int x = owner->getAbsX();
	// Raises the list so that the selected row lies over the widget: with entry 3 selected and
	// rows of 12, it starts 36 pixels higher. With no selection (-1) it starts one row lower
	// instead.
	int y = owner->getAbsY() - owner->_selectedEntry * L;
	int h = n * L + 2;
	int w = owner->getWidth() - gui.getFontHeight();

	// A list too tall for the screen is split in two. 25 entries with rows of 12 need 302 pixels;
	// on a screen of 200 they become 13 rows on the left and 12 on the right, 158 pixels high.
	// Rounding up puts the odd entry in the left column.
	if (h >= screenH) {
		_twoColumns = true;
		_rowsPerColumn = (n + 1) / 2;
		h = _rowsPerColumn * L + 2;
		int widest = 0;
		for (int i = 0; i < n; ++i) {
			const int lw = gui.getStringWidth(owner->_entries[i].label);
			if (lw > widest)
				widest = lw;
		}
		w = 2 * widest + 10;
		if (!(w & 1))
			w++;
		// The selected entry is in the right column, so the list moves left by half its width, and
		// the row is counted from the top of that column: entry 15 with 13 rows per column is row
		// 2.
		if (owner->_selectedEntry >= _rowsPerColumn) {
			x -= w / 2;
			y = owner->getAbsY() - (owner->_selectedEntry - _rowsPerColumn) * L;
		}
		// The width is limited before x is, since the right-edge check relies on the final width.
		if (w >= screenW)
			w = screenW - 1;
		if (x < 0)
			x = 0;
		if (x + w >= screenW)
			x = screenW - w - 1;
	}

	// Likewise the height comes first: at no more than screenH - 1, the y computed from it below
	// cannot become negative.
	if (h >= screenH)
		h = screenH - 1;
	if (y < 0)
		y = 0;
	else if (y + h >= screenH)
		y = screenH - h - 1;

	_x = (int16)x;
	_y = (int16)y;
	_w = (uint16)w;
	_h = (uint16)h;
	// Made relative to the final corner, after all shifting, because handleMouseUp compares it
	// with dialog-relative positions.
	_clickX = clickX - x;
	_clickY = clickY - y;
}

int PopUpDialog::lineHeight() const {
	return GuiManager::instance().getFontHeight() + 2;
}

void PopUpDialog::drawDialog() {
	ThemeEngine *theme = GuiManager::instance().theme();
	theme->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), 0, ThemeEngine::kFramePlain);
	for (int i = 0; i < _owner->numEntries(); ++i)
		drawMenuEntry(i, i == _highlight);
	// The clock for the opening click starts when the list first appears. Later redraws keep the
	// value, including the mark that handleMouseUp puts there.
	if (_openTime == 0)
		_openTime = getMillis();
}

void PopUpDialog::drawMenuEntry(int entry, bool highlighted) {
	const int L = lineHeight();
	const int fh = GuiManager::instance().getFontHeight();
	int left, top, width;
	if (!_twoColumns) {
		left = _x + 1;
		top = _y + 1 + entry * L;
		width = _w - 2;
	} else if (entry < _rowsPerColumn) {
		left = _x + 1;
		top = _y + 1 + entry * L;
		width = _w / 2 - 1;
	} else {
		left = _x + _w / 2 + 1;
		top = _y + 1 + (entry - _rowsPerColumn) * L;
		width = _w / 2 - 1;
	}

	ThemeEngine *theme = GuiManager::instance().theme();
	const Common::String &label = _owner->_entries[entry].label;
	if (label.empty()) {
		theme->drawLineSeparator(Common::Rect(left, top, left + width, top + fh + 2),
		                         ThemeEngine::kDrawEnabled);
	} else {
		theme->drawText(Common::Rect(left + 1, top + 2, left + width, top + fh + 4), label,
		                highlighted ? ThemeEngine::kDrawHover : ThemeEngine::kDrawEnabled,
		                Graphics::kHAlignLeft, ThemeEngine::kInversionNone, _leftPadding, true,
		                ThemeEngine::kFontStyleDefault, ThemeEngine::kFontColorNormal);
	}
}

// Repaints only the row losing the highlight and the row gaining it; -1 stands for no row on
// either side.
void PopUpDialog::setSelection(int entry) {
	if (entry == _highlight)
		return;
	if (_highlight >= 0)
		drawMenuEntry(_highlight, false);
	_highlight = entry;
	if (entry != -1)
		drawMenuEntry(entry, true);
}

int PopUpDialog::findItem(int x, int y) const {
	if (x < 0 || x >= _w || y < 0 || y >= _h)
		return -1;
	const int L = lineHeight();
	if (!_twoColumns)
		return (y - 2) / L;
	if (x <= _w / 2)
		return (y - 2) / L;
	// With an odd number of entries the right column is one row short: for 25 entries in 13 rows,
	// its last place would be item 25, which does not exist. The single-column result is not
	// checked here, so handleMouseMoved tests the upper bound itself.
	const int item = (y - 2) / L + _rowsPerColumn;
	return item < _owner->numEntries() ? item : -1;
}

void PopUpDialog::handleMouseMoved(int x, int y, int button) {
	(void)button;
	int item = findItem(x, y);
	if (item >= _owner->numEntries() || (item >= 0 && isSeparator(item)))
		item = -1;
	// Off the entries or on a separator, the highlight returns to the widget's current selection,
	// so letting go there amounts to no change.
	if (item == -1)
		item = _owner->_selectedEntry;
	setSelection(item);
}

void PopUpDialog::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)button, (void)clickCount;
	// The release of the click that opened the list must not choose at once. A release within 3
	// pixels and 300 ms of opening keeps the list up: moved by (2, 2) after 100 ms, 8 is not above
	// 9, and the list stays. A drag or a long hold chooses on release.
	const int dx = _clickX - x, dy = _clickY - y;
	if (dx * dx + dy * dy > 9 || getMillis() - _openTime > 300) {
		setResult(_highlight);
		close();
	}
	_clickX = _clickY = -1;
	// Makes the next release choose wherever it happens: in unsigned arithmetic, subtracting this
	// value gives the clock plus 1, which is above 300 once the system has run that long.
	_openTime = (uint32)-1;
}

void PopUpDialog::handleMouseWheel(int x, int y, int direction) {
	(void)x, (void)y;
	if (direction < 0)
		moveUp();
	else if (direction > 0)
		moveDown();
}

// Goes to the next entry that is not a separator; when none follows, the highlight stays where it
// is.
void PopUpDialog::moveDown() {
	const int n = _owner->numEntries();
	if (_highlight < 0) {
		if (n > 0)
			setSelection(0);
		return;
	}
	for (int i = _highlight + 1; i < n; ++i) {
		if (!isSeparator(i)) {
			setSelection(i);
			return;
		}
	}
}

void PopUpDialog::moveUp() {
	if (_highlight < 0) {
		// In an empty list this is -1, equal to the current highlight, so setSelection returns
		// without drawing.
		setSelection(_owner->numEntries() - 1);
		return;
	}
	for (int i = _highlight - 1; i >= 0; --i) {
		if (!isSeparator(i)) {
			setSelection(i);
			return;
		}
	}
}

void PopUpDialog::handleKeyDown(Common::KeyState state) {
	switch (navigationKey(state)) {
		case Common::KEYCODE_ESCAPE:
			cancel();
			break;
		case Common::KEYCODE_RETURN:
		case Common::KEYCODE_KP_ENTER:
			// The highlight may be -1 here, which the widget treats like a cancelled list.
			setResult(_highlight);
			close();
			break;
		case Common::KEYCODE_END:
			setSelection(_owner->numEntries() - 1);
			break;
		case Common::KEYCODE_HOME:
			setSelection(_owner->numEntries() > 0 ? 0 : -1);
			break;
		case Common::KEYCODE_DOWN:
			moveDown();
			break;
		case Common::KEYCODE_UP:
			moveUp();
			break;
		default:
			break;
	}
}

} // End of namespace GUI
