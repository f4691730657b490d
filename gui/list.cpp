// The list widget: rows, filter, selection keys, type-ahead, in-place editing and drawing.
#include "gui/list.h"

#include "core/system.h"
#include "core/tokenizer.h"
#include "core/util.h"
#include "gui/gui-manager.h"
#include "gui/keypad.h"
#include "gui/scrollbar.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

namespace {
// Shows a list of strings, all of them or those passing a filter, and lets keys, mouse and scroll
// bar move through them. _selected and _topRow count shown rows, not entries of the full list;
// fullIndex() translates where the full list or its colours are meant. Keys go to type-ahead, to
// the inherited line editing while a row is edited, or to the selection keys. Whatever moves the
// selection or the page size ends in scrollToCurrent(), which keeps the view within the list, and
// the scroll bar is told the new position.
const uint32 kTypeAheadTime = 300;
// The backend feature switched on while a row is edited (a virtual keyboard where there is one).
const OSystem::Feature kEditFeature = OSystem::kFeatureVirtualKeyboard;

// Takes ASCII and the upper Latin-1 range, leaving out the control codes below 32 and from 127 to
// 159.
bool isPrintable(byte c) {
	return (c >= 32 && c <= 126) || c >= 160;
}
} // End of anonymous namespace

// Returns how many leading characters agree. atOrAfter tells whether the text starts with what was
// typed or sorts after it: for typed "mo", "Motor" gives 2 and true, "Mango" 1 and false, "Music"
// 1 and true. A text that ends too early sorts before.
int matchingCharsIgnoringCase(const char *text, const char *typed, bool &atOrAfter) {
	int n = 0;
	while (text[n] && typed[n] &&
	       Common::foldAsciiCase((byte)text[n]) == Common::foldAsciiCase((byte)typed[n]))
		n++;
	atOrAfter = !typed[n] ||
	            (text[n] && Common::foldAsciiCase((byte)text[n]) >= Common::foldAsciiCase((byte)typed[n]));
	return n;
}

ListWidget::ListWidget(GuiObject *boss, const Common::String &name, uint32 cmd)
    : EditableWidget(boss, name, 0), _scrollBar(nullptr), _command(cmd) {
	init();
}

ListWidget::ListWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd)
    : EditableWidget(boss, x, y, w, h, 0), _scrollBar(nullptr), _command(cmd) {
	init();
}

void ListWidget::init() {
	_shownApart = false;
	_editable = true;
	_editing = false;
	_numbering = kNumberingFromOne;
	_topRow = 0;
	_rowsPerPage = 0;
	_selected = -1;
	_heldKey = 0;
	_typedUntil = 0;
	_rowPadLeft = _rowPadRight = _padLeft = _padTop = _padBottom = _scrollBarWidth = 0;
	_typeAhead = true;
	_editColor = ThemeEngine::kFontColorNormal;
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagWantsTickle |
	         kWidgetFlagKeepsFocus);
	_type = kWidgetTypeList;

	// Runs while _scrollBar is still null, so it only measures; the width it reads is needed to
	// create the bar.
	reflowLayout();
	_scrollBar = new ScrollBarWidget(this, _w - _scrollBarWidth + 1, 0, _scrollBarWidth, _h);
	_scrollBar->setTarget(this);
	scrollBarRecalc();
}

// The one measure for drawing, hit testing and page size. The 2 extra pixels also keep it usable
// as a divisor.
int ListWidget::rowHeight() const {
	return GuiManager::instance().getFontHeight() + 2;
}

int ListWidget::pageStep() const {
	// A page keeps one row of the old one in view; a list of no rows pages by none.
	return MAX<int32>(_rowsPerPage - 1, 0);
}

void ListWidget::setList(const StringArray &items, const ColorList *colors) {
	// The caret has to be erased while the old rows and selection still tell where it is.
	if (_editing && _caretVisible)
		drawCaret(true);
	_allItems = items;
	_shownItems.clear();
	_shownApart = false;
	_filter.clear();
	_shownToFull.clear();
	_itemColors.clear();
	// When given, the colours need one entry per item, as rowColor() looks them up by full index.
	if (colors)
		_itemColors = *colors;
	// The upper bound goes first: an empty list gives -1 here, which the next test raises to 0.
	if (_topRow > shownSize() - 1)
		_topRow = shownSize() - 1;
	if (_topRow < 0)
		_topRow = 0;
	// The selection is dropped without a command to the boss.
	_selected = -1;
	_editing = false;
	g_system->setFeatureState(kEditFeature, false);
	scrollBarRecalc();
}

// Colours are stored only once an item needs one. Adding a coloured fourth item to three plain
// ones first writes three normal entries, then its own. This must come before the item is added,
// because the sizes are compared with the old count.
void ListWidget::append(const Common::String &item, ThemeEngine::FontColor color) {
	if (_itemColors.size() == _allItems.size() && !_itemColors.empty()) {
		_itemColors.push_back(color);
	} else if (_itemColors.empty() && color != ThemeEngine::kFontColorNormal) {
		for (uint32 i = 0; i < _allItems.size(); ++i)
			_itemColors.push_back(ThemeEngine::kFontColorNormal);
		_itemColors.push_back(color);
	}
	_allItems.push_back(item);
	if (_shownApart)
		_shownItems.push_back(item);
	// Filtering again also resets the selection and the scroll position.
	if (!_filter.empty())
		applyFilter();
	scrollBarRecalc();
}

// Takes an index into the full list. Under a filter it is searched among the shown rows, and an
// item that is filtered out, like one out of range, clears the selection.
void ListWidget::setSelected(int item) {
	int row = item;
	if (!_filter.empty()) {
		row = -1;
		for (uint32 i = 0; i < _shownToFull.size(); ++i) {
			if (_shownToFull[i] == item) {
				row = (int)i;
				break;
			}
		}
	}
	if (row < -1 || row >= shownSize())
		row = -1;
	if (!isEnabled() || row == _selected)
		return;
	if (_editing)
		abortEditMode();
	_selected = row;
	// The command carries the shown row; getSelected() gives the index in the full list.
	sendCommand(kListSelectionChangedCmd, (uint32)_selected);
	// Aims for the middle of the page, then lets scrollToCurrent() correct it: row 10 with 5 rows
	// a page starts at 8, but in a list of 12 at 7.
	_topRow = row - _rowsPerPage / 2;
	scrollToCurrent();
	draw();
}

int ListWidget::getSelected() const {
	return _selected < 0 ? -1 : fullIndex(_selected);
}

Common::String ListWidget::getSelectedString() const {
	return _selected < 0 ? Common::String() : shownItems()[_selected];
}

ThemeEngine::FontColor ListWidget::rowColor(int row) const {
	if (_itemColors.empty() || row < 0)
		return ThemeEngine::kFontColorNormal;
	return _itemColors[fullIndex(row)];
}

ThemeEngine::FontColor ListWidget::getSelectionColor() const {
	return rowColor(_selected);
}

void ListWidget::scrollTo(int item) {
	if (item > shownSize() - 1)
		item = shownSize() - 1;
	if (item < 0)
		item = 0;
	if (item != _topRow) {
		_topRow = item;
		scrollBarRecalc();
	}
}

void ListWidget::scrollToEnd() {
	if (_topRow + _rowsPerPage < shownSize()) {
		_topRow = shownSize() - _rowsPerPage;
		_scrollBar->_position = _topRow;
		_scrollBar->recalc();
		_scrollBar->draw();
	}
}

// An item passes when it contains every word of the filter, in any order and also inside longer
// words: "red car" finds "Scarlet car, red roof". With an empty filter the full list is shown
// directly and no copy is kept.
void ListWidget::applyFilter() {
	_shownItems.clear();
	_shownToFull.clear();
	_shownApart = !_filter.empty();
	if (_shownApart) {
		for (uint32 i = 0; i < _allItems.size(); ++i) {
			Common::String lower = _allItems[i];
			lower.toLowercase();
			Common::StringTokenizer words(_filter, " \t\r\n\f\v");
			bool matches = true;
			while (matches && !words.empty())
				matches = lower.contains(words.nextToken());
			if (matches) {
				_shownItems.push_back(_allItems[i]);
				// Maps shown row to full index; the two lists grow together and must stay equally
				// long.
				_shownToFull.push_back((int32)i);
			}
		}
	}
	_topRow = 0;
	_selected = -1;
}

void ListWidget::setFilter(const Common::String &filter, bool redraw) {
	Common::String lower = filter;
	lower.toLowercase();
	// Compared in lower case, so a change of case alone keeps the selection and position.
	if (lower == _filter)
		return;
	_filter = lower;
	applyFilter();
	if (redraw) {
		scrollBarRecalc();
		_boss->draw();
	}
}

void ListWidget::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	(void)sender;
	// The comparison spares a redraw when the bar reports the position the list already has.
	if (cmd == kSetPositionCmd && (int)data != _topRow) {
		_topRow = (int)data;
		draw();
	}
}

void ListWidget::reflowLayout() {
	Widget::reflowLayout();
	ThemeEval &eval = *GuiManager::instance().xmlEval();
	_rowPadLeft = eval.getVar("Globals.ListWidget.hlLeftPadding", 0);
	_rowPadRight = eval.getVar("Globals.ListWidget.hlRightPadding", 0);
	_padLeft = eval.getVar("Globals.ListWidget.Padding.Left", 0);
	_padTop = eval.getVar("Globals.ListWidget.Padding.Top", 0);
	_padBottom = eval.getVar("Globals.ListWidget.Padding.Bottom", 0);
	_scrollBarWidth = eval.getVar("Globals.Scrollbar.Width", 0);

	// Paddings taller than the list leave room for no row, never for fewer.
	const int32 usable = MAX<int32>(_h - _padTop - _padBottom, 0);
	// Rows per page in 16.16 fixed point, where a last row that fits to at least 61440/65536
	// (15/16) counts as whole. With rows of 16 pixels, 159 usable pixels give 9 and exactly 15/16,
	// so 10 rows; 158 give 9.
	const int32 q = (int32)(((int64)usable << 16) / rowHeight());
	_rowsPerPage = q >> 16;
	if ((q & 0xFFFF) >= 61440)
		_rowsPerPage++;

	if (_scrollBar) {
		_scrollBar->resize(_w - _scrollBarWidth + 1, 0, _scrollBarWidth, _h);
		scrollBarRecalc();
		scrollToCurrent();
	}
}

void ListWidget::scrollBarRecalc() {
	_scrollBar->_entryCount = shownSize();
	_scrollBar->_pageSize = _rowsPerPage;
	_scrollBar->_position = _topRow;
	_scrollBar->recalc();
}

// Moves the view just far enough to show the selection: with 5 rows a page and the top at 0,
// selecting row 7 makes the top 3. The second step keeps the page from running past the end, and
// turns the -1 of no selection into 0.
void ListWidget::scrollToCurrent() {
	if (_selected < _topRow)
		_topRow = _selected;
	else if (_selected >= _topRow + _rowsPerPage)
		_topRow = _selected - _rowsPerPage + 1;

	if (_topRow < 0 || shownSize() < _rowsPerPage)
		_topRow = 0;
	else if (shownSize() < _topRow + _rowsPerPage)
		_topRow = shownSize() - _rowsPerPage;

	_scrollBar->_position = _topRow;
	_scrollBar->recalc();
}

Widget *ListWidget::findWidget(int x, int y) {
	if (x >= _w - _scrollBarWidth)
		return _scrollBar;
	(void)y;
	return this;
}

int ListWidget::findItem(int x, int y) const {
	(void)x;
	// Needed because division rounds toward zero: a point just above the first row would otherwise
	// count as that row.
	if (y < _padTop)
		return -1;
	// With rows of 16 pixels, a top padding of 4 and top row 10, y = 40 gives 36 / 16 = 2, so row
	// 12.
	const int row = (y - _padTop) / rowHeight() + _topRow;
	if (row < _topRow + _rowsPerPage && row < shownSize())
		return row;
	return -1;
}

void ListWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	(void)button, (void)clickCount;
	if (!isEnabled())
		return;
	const int row = findItem(x, y);
	if (row != -1 && row != _selected) {
		// The edit must end before _selected moves, or the edited text would be drawn on the new
		// row. A click on the row being edited leaves the edit running.
		if (_editing)
			abortEditMode();
		_selected = row;
		sendCommand(kListSelectionChangedCmd, (uint32)_selected);
	}
	draw();
}

void ListWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)button;
	// Acts on the second release only, and only if it is still over the selected row; a third
	// click sends nothing.
	if (clickCount == 2 && _selected >= 0 && findItem(x, y) == _selected)
		sendCommand(kListItemDoubleClickedCmd, (uint32)_selected);
}

void ListWidget::handleMouseWheel(int x, int y, int direction) {
	_scrollBar->handleMouseWheel(x, y, direction);
}

bool ListWidget::handleKeyDown(Common::KeyState state) {
	bool handled = true;
	bool dirty = false;
	const int old = _selected;
	const byte ch = (byte)(state.ascii & 0xFF);

	// Type-ahead is tried only outside editing, so letters typed into a row never move the
	// selection.
	if (!_editing && state.keycode <= 122 && isPrintable(ch))
		typeAhead(ch);
	else if (_editing)
		handled = EditableWidget::handleKeyDown(state);
	else
		handled = handleSelectionKey(navigationKey(state), dirty);

	if (dirty || _selected != old)
		draw();
	if (_selected != old) {
		sendCommand(kListSelectionChangedCmd, (uint32)_selected);
		_scrollBar->draw();
	}
	// Stored after the key was handled, so handleSelectionKey() still sees the key held before and
	// can tell a repeat from a fresh press.
	_heldKey = state.keycode;
	return handled;
}

void ListWidget::typeAhead(byte ch) {
	const uint32 now = getMillis();
	// Each key keeps the typed text open for another 300 ms; a later one starts a new text.
	if (_typedUntil < now)
		_typed = Common::String((char)ch);
	else
		_typed += (char)ch;
	_typedUntil = now + kTypeAheadTime;

	// With type-ahead off, the boss only learns that the typed text changed.
	if (!_typeAhead) {
		sendCommand(_command, 0);
		return;
	}
	// Stops at the first row that starts with the typed text or sorts after it, which suits sorted
	// rows. Until then the row with the longest common start is kept: typing "e" over "Ace",
	// "Dune", "Fig" selects "Fig". If nothing qualifies, the selection stays.
	int best = 0;
	for (int i = 0; i < shownSize(); ++i) {
		bool atOrAfter = false;
		const int n = matchingCharsIgnoringCase(shownItems()[i].c_str(), _typed.c_str(), atOrAfter);
		if (n > best || atOrAfter) {
			_selected = i;
			if (atOrAfter)
				break;
			best = n;
		}
	}
	scrollToCurrent();
}

bool ListWidget::handleSelectionKey(Common::KeyCode key, bool &dirty) {
	const int size = shownSize();
	bool handled = true;
	switch (key) {
		case Common::KEYCODE_RETURN:
		case Common::KEYCODE_KP_ENTER:
			if (_selected >= 0) {
				// A Return that is still held does not open the edit again; it activates the row
				// instead.
				if (_editable && _heldKey != Common::KEYCODE_RETURN && _heldKey != Common::KEYCODE_KP_ENTER) {
					startEditMode();
					dirty = true;
				} else {
					sendCommand(kListItemActivatedCmd, (uint32)_selected);
				}
			}
			break;
		case Common::KEYCODE_END:
			// Gives -1, no selection, for an empty list.
			_selected = size - 1;
			break;
		case Common::KEYCODE_DOWN:
			if (_selected < size - 1)
				_selected++;
			break;
		case Common::KEYCODE_PAGEDOWN:
			_selected += pageStep();
			if (_selected >= size)
				_selected = size - 1;
			break;
		case Common::KEYCODE_HOME:
			// An empty list keeps no selection.
			_selected = size > 0 ? 0 : -1;
			break;
		case Common::KEYCODE_UP:
			if (_selected > 0)
				_selected--;
			break;
		case Common::KEYCODE_PAGEUP:
			_selected -= pageStep();
			if (_selected < 0)
				_selected = size > 0 ? 0 : -1;
			break;
		case Common::KEYCODE_BACKSPACE:
		case Common::KEYCODE_DELETE:
			// Removal is only requested, and the boss decides; an editable list ignores these keys
			// outside an edit.
			if (_selected >= 0 && !_editable)
				sendCommand(kListItemRemovalRequestCmd, (uint32)_selected);
			break;
		default:
			handled = false;
			break;
	}
	scrollToCurrent();
	return handled;
}

bool ListWidget::handleKeyUp(Common::KeyState state) {
	if (state.keycode == _heldKey)
		_heldKey = 0;
	return true;
}

void ListWidget::handleTickle() {
	if (_editing)
		EditableWidget::handleTickle();
}

void ListWidget::startEditMode() {
	if (!_editable || _editing || _selected < 0)
		return;
	_editing = true;
	// The edit works on a copy, so giving it up needs no restoring of the row.
	setEditString(shownItems()[_selected]);
	_editColor = rowColor(_selected);
	draw();
	g_system->setFeatureState(kEditFeature, true);
}

void ListWidget::endEditMode() {
	if (!_editing)
		return;
	// Cleared before the command is sent, so the boss finds the list out of edit mode and the row
	// already holding the new text.
	_editing = false;
	// The edit changes the shown row only: the full list keeps its text.
	if (!_shownApart) {
		_shownItems = _allItems;
		_shownApart = true;
	}
	_shownItems[_selected] = _editString;
	g_system->setFeatureState(kEditFeature, false);
	sendCommand(kListItemActivatedCmd, (uint32)_selected);
}

void ListWidget::abortEditMode() {
	_editing = false;
	g_system->setFeatureState(kEditFeature, false);
}

void ListWidget::lostFocusWidget() {
	// Losing the focus drops the edit: with _editing off, the redraw shows the row's stored text
	// again.
	_editing = false;
	g_system->setFeatureState(kEditFeature, false);
	drawCaret(true);
	draw();
}

Common::Rect ListWidget::getEditRect() const {
	const int fh = GuiManager::instance().getFontHeight();
	Common::Rect r(_rowPadLeft, 0, _w - _rowPadLeft - _rowPadRight, fh + 1);
	// Places the area on the selected row: row 12 with top row 10, 16 pixels a row and a padding
	// of 4 starts at 36.
	const int offset = (_selected - _topRow) * rowHeight() + _padTop;
	r.top += offset;
	r.bottom += offset;
	if (_numbering != kNumberingNone) {
		// The number of the last row sets the column for all rows, so their texts line up. %2d
		// gives one-digit numbers the room of two.
		const Common::String last = Common::String::printf("%2d. ", shownSize() + _numbering - 1);
		r.left += GuiManager::instance().getStringWidth(last) + _padLeft;
	}
	return r;
}

void ListWidget::drawWidget() {
	ThemeEngine *theme = GuiManager::instance().theme();
	const int fh = GuiManager::instance().getFontHeight();
	const int x = _x, y0 = _y; // absolute while drawing
	theme->drawWidgetBackground(Common::Rect(x, y0, x + _w, y0 + _h), 0, ThemeEngine::kFrameBorder,
	                            ThemeEngine::kDrawEnabled);
	const int sb = _scrollBar->isVisible() ? _scrollBarWidth : 0;

	for (int i = 0; i < _rowsPerPage && _topRow + i < shownSize(); ++i) {
		const int row = _topRow + i;
		const int y = y0 + _padTop + i * rowHeight();
		ThemeEngine::TextInversionState inverted = ThemeEngine::kInversionNone;
		if (row == _selected)
			inverted = _hasFocus ? ThemeEngine::kInversionSelectionFocus : ThemeEngine::kInversionSelection;

		// Every row measures its text column as the selected row does.
		Common::Rect r = getEditRect();
		r.translate(0, (int16)-r.top);
		int pad = _padLeft;
		if (_numbering != kNumberingNone) {
			const Common::String number = Common::String::printf("%2d. ", _numbering + row);
			theme->drawText(Common::Rect(x, y, x + r.left + _padLeft, y + fh), number, _state,
			                Graphics::kHAlignLeft, inverted, _padLeft, true, ThemeEngine::kFontStyleDefault,
			                ThemeEngine::kFontColorNormal);
			// The left padding is already part of r.left when rows are numbered and must not be
			// added twice.
			pad = 0;
		}

		ThemeEngine::FontColor color = rowColor(row);
		Common::String text;
		int width;
		if (row == _selected && _editing) {
			text = _editString;
			color = _editColor;
			// Scrolls the text so that the caret stays inside the edit area.
			adjustOffset();
			width = _w - r.left - _rowPadRight - _padLeft - sb;
		} else {
			text = shownItems()[row];
			width = _w - r.left - sb;
		}
		theme->drawText(Common::Rect(x + r.left, y, x + r.left + width, y + fh), text, _state,
		                Graphics::kHAlignLeft, inverted, pad, true, ThemeEngine::kFontStyleDefault, color);
	}
}

} // End of namespace GUI
