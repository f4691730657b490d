// The editing keys, caret and scrolling of editable widgets, and the one-line text field.
#include "gui/editable.h"

#include "gui/gui-manager.h"
#include "gui/keypad.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

namespace {
// Milliseconds between two switches of the caret, so a full blink takes about 600.
const uint32 kCaretBlinkTime = 300;
} // End of anonymous namespace

// EditableWidget ------------------------------------------------------------------------------------

EditableWidget::EditableWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd)
    : Widget(boss, x, y, w, h), CommandSender(boss), _cmd(cmd), _caretVisible(false), _caretTime(0),
      _caretPos(0), _editScrollOffset(0), _font(ThemeEngine::kFontStyleDefault) {}

EditableWidget::EditableWidget(GuiObject *boss, const Common::String &name, uint32 cmd)
    : Widget(boss, name), CommandSender(boss), _cmd(cmd), _caretVisible(false), _caretTime(0), _caretPos(0),
      _editScrollOffset(0), _font(ThemeEngine::kFontStyleDefault) {}

// Scrolls to the end of the text: 150 pixels of text in a 100-pixel field give an offset of 50,
// and text that fits gives 0. Widget::reflowLayout comes first, as getEditRect is computed from
// the widget's size.
void EditableWidget::reflowLayout() {
	Widget::reflowLayout();
	_editScrollOffset = GuiManager::instance().getStringWidth(_editString, _font) - getEditRect().width();
	if (_editScrollOffset < 0)
		_editScrollOffset = 0;
}

void EditableWidget::setEditString(const Common::String &str) {
	_editString = str;
	_caretPos = (int)_editString.size();
}

bool EditableWidget::tryInsertChar(byte c, int pos) {
	// Takes 32 to 127 and 160 to 255; the 0 of a key without a character is among the refused
	// values. Moving the caret is left to the caller.
	if ((c >= 32 && c <= 127) || c >= 160) {
		_editString.insertChar((char)c, (uint32)pos);
		return true;
	}
	return false;
}

void EditableWidget::handleTickle() {
	const uint32 now = getMillis();
	if (_caretTime < now) {
		_caretTime = now + kCaretBlinkTime;
		// The current visibility is passed as erase and drawCaret stores the opposite, so a drawn
		// caret is erased and an erased one drawn.
		drawCaret(_caretVisible);
	}
}

bool EditableWidget::handleKeyDown(Common::KeyState state) {
	bool handled = true;
	bool dirty = false;
	bool forcecaret = false;
	const int length = (int)_editString.size();

	// Erased before the key is handled, while _caretPos and the scroll offset still give the place
	// where it was drawn.
	if (_caretVisible)
		drawCaret(true);

	switch (navigationKey(state)) {
		case Common::KEYCODE_BACKSPACE:
			if (_caretPos > 0) {
				// The caret moves first, because the character before it goes: in "abc" with the
				// caret at 2, index 1 is deleted, leaving "ac" and the caret at 1.
				_caretPos--;
				_editString.deleteChar((uint32)_caretPos);
				dirty = true;
				sendCommand(_cmd, 0);
			}
			forcecaret = true;
			break;
		case Common::KEYCODE_DELETE:
			if (_caretPos < length) {
				_editString.deleteChar((uint32)_caretPos);
				dirty = true;
				sendCommand(_cmd, 0);
			}
			forcecaret = true;
			break;
		case Common::KEYCODE_RETURN:
		case Common::KEYCODE_KP_ENTER:
			endEditMode();
			dirty = true;
			break;
		case Common::KEYCODE_ESCAPE:
			abortEditMode();
			dirty = true;
			break;
		case Common::KEYCODE_LEFT:
			if (_caretPos > 0)
				setCaretPos(_caretPos - 1);
			dirty = true;
			forcecaret = true;
			break;
		case Common::KEYCODE_RIGHT:
			if (_caretPos < length)
				setCaretPos(_caretPos + 1);
			dirty = true;
			forcecaret = true;
			break;
		case Common::KEYCODE_HOME:
			dirty = setCaretPos(0);
			forcecaret = true;
			break;
		case Common::KEYCODE_END:
			dirty = setCaretPos(length);
			forcecaret = true;
			break;
		default:
			// The keypad's keys that stand for no editing key are taken and do nothing.
			if (!keypadNavigates(state))
				handled = defaultKeyDownHandler(state, dirty, forcecaret);
			break;
	}

	if (dirty)
		draw();
	if (forcecaret)
		makeCaretVisible();
	return handled;
}

bool EditableWidget::defaultKeyDownHandler(Common::KeyState &state, bool &dirty, bool &forcecaret) {
	// Values past 255 are the backend's codes for keys without a character (F1 is 315), not
	// characters: cut to a byte they would type punctuation and letters.
	if (state.ascii <= 0xFF && tryInsertChar((byte)state.ascii, _caretPos)) {
		_caretPos++;
		dirty = true;
		forcecaret = true;
		sendCommand(_cmd, 0);
		return true;
	}
	// A refused key is reported as not handled, which lets Dialog::handleKeyDown try its buttons'
	// hot keys.
	return false;
}

int EditableWidget::getCaretOffset() const {
	const GuiManager &gui = GuiManager::instance();
	int caretpos = 0;
	for (int i = 0; i < _caretPos; ++i)
		caretpos += gui.getCharWidth((byte)_editString[i], _font);
	return caretpos - _editScrollOffset;
}

void EditableWidget::drawCaret(bool erase) {
	if (!isVisible() || !_boss->isVisible())
		return;

	const Common::Rect editRect = getEditRect();
	int x = editRect.left + getCaretOffset();
	int y = editRect.top + 1;
	if (y < 0 || y + editRect.height() - 2 >= _h)
		return;

	x += getAbsX();
	y += getAbsY();

	ThemeEngine *theme = GuiManager::instance().theme();
	theme->drawCaret(Common::Rect(x, y, x + 1, y + editRect.height() - 2), erase);

	// Erasing wipes a one-pixel column that the next character shares, so that character is drawn
	// again; at the end of the text there is none.
	if (erase && _caretPos < (int)_editString.size()) {
		const byte ch = (byte)_editString[_caretPos];
		const int chWidth = GuiManager::instance().getCharWidth(ch, _font);
		theme->drawText(Common::Rect(x, y, x + chWidth, y + editRect.height() - 2), Common::String((char)ch),
		                _state, Graphics::kHAlignLeft, ThemeEngine::kInversionNone, 0, false, _font);
	}

	_caretVisible = !erase;
}

// newPos is not checked and must lie between 0 and the string's size. True means the caret was
// outside the visible part, and the caller must redraw the text.
bool EditableWidget::setCaretPos(int newPos) {
	_caretPos = newPos;
	return adjustOffset();
}

bool EditableWidget::adjustOffset() {
	const int caretpos = getCaretOffset();
	const int editWidth = getEditRect().width();

	// In a 100-pixel field, a caret at -8 lowers an offset of 50 to 42 and lands at 0; one at 130
	// raises an offset of 0 to 30 and lands on the right edge.
	if (caretpos < 0) {
		_editScrollOffset += caretpos;
		return true;
	}
	if (caretpos >= editWidth) {
		_editScrollOffset += caretpos - editWidth;
		return true;
	}
	if (_editScrollOffset > 0) {
		const int strWidth = GuiManager::instance().getStringWidth(_editString, _font);
		// Keeps deletions from leaving a gap on the right: text of 120 with an offset of 40 fills
		// just 80 of 100 pixels, so the offset drops to 20.
		if (strWidth - _editScrollOffset < editWidth) {
			_editScrollOffset = strWidth - editWidth;
			if (_editScrollOffset < 0)
				_editScrollOffset = 0;
		}
	}
	return false;
}

void EditableWidget::makeCaretVisible() {
	// Restarting the timer keeps the caret steady while keys are being typed.
	_caretTime = getMillis() + kCaretBlinkTime;
	_caretVisible = true;
	drawCaret(false);
}

// EditTextWidget ------------------------------------------------------------------------------------

EditTextWidget::EditTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text,
                               uint32 cmd)
    : EditableWidget(boss, x, y - 1, w, h + 2, cmd), _leftPadding(0), _rightPadding(0) {
	// The tickle flag lets Dialog::handleTickle blink the caret while the field has the focus; the
	// last one stops Dialog::handleMouseUp from taking the focus after a click.
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagWantsTickle |
	         kWidgetFlagKeepsFocus);
	_type = kWidgetTypeEditText;
	setEditString(text);
}

EditTextWidget::EditTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text,
                               uint32 cmd)
    : EditableWidget(boss, name, cmd), _leftPadding(0), _rightPadding(0) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagWantsTickle |
	         kWidgetFlagKeepsFocus);
	_type = kWidgetTypeEditText;
	setEditString(text);
}

void EditTextWidget::setEditString(const Common::String &str) {
	EditableWidget::setEditString(str);
	_backupString = str;
}

void EditTextWidget::reflowLayout() {
	ThemeEval *eval = GuiManager::instance().xmlEval();
	// The paddings are read before the base class runs, since it computes the scroll offset from
	// getEditRect, which uses them.
	_leftPadding = eval->getVar("Globals.EditTextWidget.Padding.Left", 0);
	_rightPadding = eval->getVar("Globals.EditTextWidget.Padding.Right", 0);
	EditableWidget::reflowLayout();
}

void EditTextWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	(void)y;
	(void)button;
	(void)clickCount;
	if (_caretVisible)
		drawCaret(true);

	const GuiManager &gui = GuiManager::instance();
	// A distance from the start of the text, scrolled part included. With 8-pixel characters and a
	// target of 20, the sums 8, 16, 24 stop at i = 2, so the caret goes before the third
	// character; a click past the end puts it behind the last.
	const int target = x + _editScrollOffset;
	const int last = (int)_editString.size();
	int width = 0;
	int i = 0;
	for (; i < last; ++i) {
		width += gui.getCharWidth((byte)_editString[i], _font);
		if (width >= target)
			break;
	}
	if (setCaretPos(i))
		draw();
}

void EditTextWidget::drawWidget() {
	ThemeEngine *theme = GuiManager::instance().theme();
	theme->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), 0, ThemeEngine::kFrameTextEdit);

	// setEditString and deletions change the text without touching the scroll offset, so it is
	// corrected here before the text is drawn.
	adjustOffset();
	theme->drawText(Common::Rect(_x + 2 + _leftPadding, _y + 2, _x + 2 + _leftPadding + getEditRect().width(),
	                             _y + _h - 2),
	                _editString, _state, Graphics::kHAlignLeft, ThemeEngine::kInversionNone,
	                -_editScrollOffset, false, _font);
}

Common::Rect EditTextWidget::getEditRect() const {
	return Common::Rect(2 + _leftPadding, 1, _w - _leftPadding - _rightPadding - 2, _h - 1);
}

void EditTextWidget::endEditMode() {
	releaseFocus();
}

void EditTextWidget::abortEditMode() {
	// Restored before the focus goes, because lostFocusWidget overwrites the backup with the
	// current text. The command then reports the text as changed once more.
	setEditString(_backupString);
	sendCommand(_cmd, 0);
	releaseFocus();
}

void EditTextWidget::lostFocusWidget() {
	// Leaving the field accepts its text: a later Escape returns to this one.
	_backupString = _editString;
	drawCaret(true);
}

} // End of namespace GUI
