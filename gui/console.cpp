// The console's text ring, prompt editing, history, scrolling, drawing and its slide in and out.
//
// Every text position is an absolute, ever-growing character index: position p lies on line p / 128 at
// column p % 128 and lives in the ring at p % 32768, so output never moves stored text.
#include "gui/console.h"

#include <stdio.h>
#include <string.h>

#include "core/system.h"
#include "core/util.h"
#include "core/version.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "gui/gui-manager.h"
#include "gui/keypad.h"
#include "gui/scrollbar.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

namespace {

const int kPrintBufferSize = 2048;
const uint32 kCaretBlinkTime = 300; // milliseconds per half-period
const float kSlideTime = 200.0f;    // milliseconds each way
const int kRingLines = kConsoleBufferSize / kConsoleLineWidth;

} // End of anonymous namespace

ConsoleDialog::ConsoleDialog(float widthPercent, float heightPercent)
    : Dialog(0, 0, 1, 1), _consoleFont(nullptr), _ringLines(kRingLines), _visibleColumns(1), _visibleLines(1),
      _cursorPos(0), _lastVisibleLine(0), _oldestLine(0), _promptStart(-1), _promptEnd(-1),
      _caretShown(false), _caretDeadline(0), _slideState(kSlideNone), _slideStart(0), _scroller(nullptr),
      _inputProc(nullptr), _inputRefCon(nullptr), _completionProc(nullptr), _completionRefCon(nullptr),
      _historyCount(0), _historyNext(0), _historyBrowse(0), _widthFraction(widthPercent),
      _heightFraction(heightPercent), _padLeft(0), _padRight(0), _padTop(0), _padBottom(0) {
	memset(_textRing, ' ', sizeof(_textRing));
	memset(_historyLines, 0, sizeof(_historyLines));
	_historyScratch[0] = 0;

	_scroller = new ScrollBarWidget(this, 0, 0, 5, 10);

	init();
	_cursorPos = 0;
	_lastVisibleLine = _visibleLines - 1;
	_oldestLine = 0;

	print(gTavrionFullVersion);
	print("\nConsole is ready\n");
}

ConsoleDialog::~ConsoleDialog() {}

void ConsoleDialog::computeSize(int &width, int &rows) const {
	const int overlayW = g_system->getOverlayWidth();
	const int overlayH = g_system->getOverlayHeight();
	const int fh = _consoleFont ? _consoleFont->getFontHeight() : 1;

	width = (uint16)(_widthFraction * overlayW);
	width -= width / 20;
	rows = (int)((_heightFraction * overlayH - 2.0f) / (float)(fh + 2));
	// At least one row, so that a tiny overlay still leaves a usable prompt.
	if (rows < 1)
		rows = 1;
}

void ConsoleDialog::init() {
	GuiManager &gui = GuiManager::instance();
	ThemeEval *eval = gui.xmlEval();

	const int usage = eval->getVar("Console.Font", Graphics::FontManager::kFontUsageConsole);
	Graphics::FontManager &fonts = Graphics::FontManager::instance();
	_consoleFont = fonts.getFontByUsage((Graphics::FontManager::FontUsage)usage);
	// A theme naming no known usage gets the console font rather than no font at all.
	if (!_consoleFont)
		_consoleFont = fonts.getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	const int fh = _consoleFont->getFontHeight();
	const int cw = _consoleFont->getMaxCharWidth() > 0 ? _consoleFont->getMaxCharWidth() : 1;

	_padLeft = eval->getVar("Globals.Console.Padding.Left", 0);
	_padRight = eval->getVar("Globals.Console.Padding.Right", 0);
	_padTop = eval->getVar("Globals.Console.Padding.Top", 0);
	_padBottom = eval->getVar("Globals.Console.Padding.Bottom", 0);

	int w, rows;
	computeSize(w, rows);
	_w = (uint16)w;
	_h = (uint16)(rows * (fh + 2) + 2);
	_x = (int16)(w / 40);

	const int sb = eval->getVar("Globals.Scrollbar.Width", 0);
	_scroller->resize(w - sb - 1, 0, sb, _h);

	// At least one column and one line, for the same reason.
	_visibleColumns = (w - 2 * sb - _padLeft - _padRight - 2) / cw;
	if (_visibleColumns < 1)
		_visibleColumns = 1;
	_visibleLines = (_h - _padTop - _padBottom - 2) / (fh + 2);
	if (_visibleLines < 1)
		_visibleLines = 1;
	_ringLines = kRingLines;
}

void ConsoleDialog::reflowLayout() {
	init();
	// The cursor counts too: before the first prompt exists, it is where the text ends.
	_lastVisibleLine = MAX(_promptEnd, _cursorPos) / kConsoleLineWidth;
	if (_lastVisibleLine < _visibleLines - 1)
		_lastVisibleLine = _visibleLines - 1;
	updateScrollBuffer();
	Dialog::reflowLayout();
	draw();
}

// Opening, closing and the slide --------------------------------------------------------------------

void ConsoleDialog::open() {
	int w, rows;
	computeSize(w, rows);
	const int fh = _consoleFont ? _consoleFont->getFontHeight() : 1;
	if (w != _w || rows * (fh + 2) + 2 != _h)
		init();

	_y = (int16)-_h;
	_slideStart = g_system->getMillis();
	_slideState = kSlideDown;
	Dialog::open();

	if (_promptStart == -1) {
		print(") ");
		_promptStart = _promptEnd = _cursorPos;
	} else if (_cursorPos > _promptEnd) {
		promptAfterOutput();
	}
}

void ConsoleDialog::close() {
	Dialog::close();
}

void ConsoleDialog::slideUpAndClose() {
	if (_slideState != kSlideNone)
		return;
	_slideStart = g_system->getMillis();
	_slideState = kSlideUp;
}

void ConsoleDialog::handleTickle() {
	const uint32 now = g_system->getMillis();
	if (_caretDeadline < now) {
		_caretDeadline = now + kCaretBlinkTime;
		drawCaret(_caretShown);
	}

	if (_slideState == kSlideNone)
		return;

	const float t = (float)(now - _slideStart) / kSlideTime;
	int y;
	if (_slideState == kSlideUp)
		y = (int)(_h * (0.0 - t));
	else
		y = (int)(_h * (t - 1.0));
	_y = (int16)y;

	if (_slideState == kSlideDown && y > 0) {
		_slideState = kSlideNone;
		_y = 0;
		draw();
	} else if (_slideState == kSlideUp && y <= -_h) {
		_slideState = kSlideNone;
		close();
	} else {
		draw();
	}
}

// Drawing ------------------------------------------------------------------------------------------------

void ConsoleDialog::drawDialog() {
	if (!isVisible())
		return;
	ThemeEngine *theme = GuiManager::instance().theme();
	theme->drawDialogBackground(Common::Rect(_x, _y, _x + _w, _y + _h), ThemeEngine::kDialogBgPlain,
	                            ThemeEngine::kDrawEnabled);
	// The queued background and scroll bar reach the screen before the characters, which are drawn
	// straight into it: rendered afterwards, the queue would cover them.
	_scroller->draw();
	theme->updateScreen();
	for (int line = 0; line < _visibleLines; ++line)
		drawLine(line, false);
}

void ConsoleDialog::drawLine(int line, bool restoreBackground) {
	// A line outside the view (the cursor's line while scrolled back) is not on screen.
	if (!isVisible() || line < 0 || line >= _visibleLines)
		return;

	ThemeEngine *theme = GuiManager::instance().theme();
	const int fh = _consoleFont->getFontHeight();
	const int cw = _consoleFont->getMaxCharWidth();
	const int y = _y + _padTop + 2 + line * (fh + 2);
	const int textLine = _lastVisibleLine - _visibleLines + 1 + line;
	// Lines before the oldest one held share their ring cells with newer lines: shown blank.
	const bool held = textLine >= _oldestLine && textLine >= 0;

	if (restoreBackground) {
		const Common::Rect r(_x, y - 2, _x + _visibleColumns * cw, y + fh + 2);
		theme->restoreBackground(r);
		theme->addDirtyRect(r);
	}

	const int columns = MIN<int>(_visibleColumns, kConsoleLineWidth);
	int x = _x + _padLeft + 1;
	for (int column = 0; column < columns; ++column, x += cw) {
		const byte c = held ? (byte)buffer(textLine * kConsoleLineWidth + column) : ' ';
		theme->drawChar(Common::Rect(x, y, x + cw, y + fh + 2), c, _consoleFont, ThemeEngine::kDrawEnabled,
		                ThemeEngine::kFontColorNormal);
	}
	theme->updateScreen();
}

void ConsoleDialog::drawCaret(bool erase) {
	const int line = _cursorPos / kConsoleLineWidth - _lastVisibleLine + _visibleLines - 1;
	// Columns past the visible ones are not shown, so neither is a caret there (it would land on the
	// scroll bar or outside the console).
	const bool shownColumn = _cursorPos % kConsoleLineWidth < _visibleColumns;
	if (!isVisible() || line < 0 || line >= _visibleLines || !shownColumn) {
		_caretShown = false;
		return;
	}

	const int fh = _consoleFont->getFontHeight();
	const int x = _x + _padLeft + (_cursorPos % kConsoleLineWidth) * _consoleFont->getMaxCharWidth() + 1;
	const int y = _y + _padTop + line * (fh + 2);
	_caretShown = !erase;
	GuiManager::instance().theme()->drawCaret(Common::Rect(x, y, x + 1, y + fh + 2), erase,
	                                          ThemeEngine::kDrawEnabled);
}

void ConsoleDialog::redrawCursorLine() {
	drawLine(pos2line(_cursorPos), true);
}

// Output ---------------------------------------------------------------------------------------------

int ConsoleDialog::printf(const char *format, ...) {
	va_list args;
	va_start(args, format);
	const int result = vprintf(format, args);
	va_end(args);
	return result;
}

int ConsoleDialog::vprintf(const char *format, va_list args) {
	char text[kPrintBufferSize];
	text[0] = 0;
	const int result = vsnprintf(text, sizeof(text), format, args);
	text[sizeof(text) - 1] = 0;
	print(text);
	return result;
}

void ConsoleDialog::print(const char *text) {
	if (_caretShown)
		drawCaret(true);
	// Text printed while the prompt waits for input (the engine's, while the console is closed) goes on
	// the lines below the prompt, which keeps what was typed there; the prompt follows the text.
	const bool belowPrompt = *text && promptWaiting();
	if (belowPrompt) {
		_cursorPos = _promptEnd;
		nextLine();
	}
	while (*text)
		putcharIntern((byte)*text++);
	if (belowPrompt && isVisible())
		promptAfterOutput();
	draw();
}

bool ConsoleDialog::promptWaiting() const {
	return _promptStart != -1 && _cursorPos >= _promptStart && _cursorPos <= _promptEnd;
}

void ConsoleDialog::promptAfterOutput() {
	// What was typed comes along while the ring still holds it.
	Common::String typed;
	if (_promptStart / kConsoleLineWidth >= _oldestLine) {
		for (int pos = _promptStart; pos < _promptEnd; ++pos)
			typed += buffer(pos);
	}
	if (_cursorPos % kConsoleLineWidth != 0)
		nextLine();
	putcharIntern(')');
	putcharIntern(' ');
	_promptStart = _promptEnd = _cursorPos;
	for (uint i = 0; i < typed.size(); ++i) {
		_promptEnd++;
		putcharIntern((byte)typed[i]);
	}
	scrollToCurrent();
}

void ConsoleDialog::putchar(int c) {
	if (_caretShown)
		drawCaret(true);
	putcharIntern(c);
	redrawCursorLine();
}

void ConsoleDialog::putcharIntern(int c) {
	if (c == '\n') {
		nextLine();
		return;
	}
	buffer(_cursorPos) = (char)c;
	_cursorPos++;
	if (_cursorPos == (_lastVisibleLine + 1) * kConsoleLineWidth) {
		_lastVisibleLine++;
		updateScrollBuffer();
	}
}

void ConsoleDialog::nextLine() {
	const int line = _cursorPos / kConsoleLineWidth;
	if (line == _lastVisibleLine)
		_lastVisibleLine++;
	_cursorPos = (line + 1) * kConsoleLineWidth;
	updateScrollBuffer();
}

void ConsoleDialog::updateScrollBuffer() {
	const int last = MAX(_promptEnd, _cursorPos);
	const int line = last / kConsoleLineWidth;
	const int count = line + 1 < _ringLines ? line + 1 : _ringLines;
	const int first = line - count + 1;

	// The ring has wrapped onto a new line: what it held of the line 256 lines back goes.
	if (first > _oldestLine) {
		memset(&buffer(last), ' ', (line + 1) * kConsoleLineWidth - last);
		_oldestLine = first;
	}

	_scroller->_entryCount = count;
	_scroller->_pageSize = _visibleLines;
	_scroller->_position = count - (line - _lastVisibleLine + _visibleLines);
	_scroller->recalc();
}

void ConsoleDialog::scrollToCurrent() {
	const int line = _promptEnd / kConsoleLineWidth;
	if (line > _lastVisibleLine) {
		_lastVisibleLine = line;
		updateScrollBuffer();
		draw();
	}
}

int ConsoleDialog::pos2line(int pos) const {
	return (pos - (_lastVisibleLine - _visibleLines + 1) * kConsoleLineWidth) / kConsoleLineWidth;
}

// Prompt editing -----------------------------------------------------------------------------------------

bool ConsoleDialog::promptHasRoom(int count) const {
	// The prompt must stay inside the ring (with a line to spare for the start of the next one).
	const int lines = (_promptEnd + count) / kConsoleLineWidth - _promptStart / kConsoleLineWidth + 1;
	return lines < _ringLines;
}

void ConsoleDialog::openGap(int count) {
	for (int pos = _promptEnd - 1; pos >= _cursorPos; --pos)
		buffer(pos + count) = buffer(pos);
}

void ConsoleDialog::closeGap(int count) {
	for (int pos = _cursorPos; pos + count < _promptEnd; ++pos)
		buffer(pos) = buffer(pos + count);
	const int end = MAX(_cursorPos, _promptEnd - count);
	for (int pos = end; pos < _promptEnd; ++pos)
		buffer(pos) = ' ';
	_promptEnd = end;
}

void ConsoleDialog::insertIntoPrompt(const char *text) {
	const int length = (int)strlen(text);
	if (!promptHasRoom(length))
		return;
	openGap(length);
	for (int i = 0; i < length; ++i) {
		_promptEnd++;
		putcharIntern((byte)text[i]);
	}
}

void ConsoleDialog::killChar() {
	if (_cursorPos < _promptEnd)
		closeGap(1);
}

void ConsoleDialog::killLine() {
	for (int pos = _cursorPos; pos < _promptEnd; ++pos)
		buffer(pos) = ' ';
	_promptEnd = _cursorPos;
}

void ConsoleDialog::killLastWord() {
	int count = 0;
	bool inWord = false;
	while (_cursorPos > _promptStart) {
		const bool blank = buffer(_cursorPos - 1) == ' ';
		if (blank && inWord)
			break;
		if (!blank)
			inWord = true;
		_cursorPos--;
		count++;
	}
	if (count > 0)
		closeGap(count);
}

void ConsoleDialog::copyPrompt(char *dst, int size) {
	int n = 0;
	for (int pos = _promptStart; pos < _promptEnd && n < size - 1; ++pos)
		dst[n++] = buffer(pos);
	dst[n] = 0;
}

// Keys ---------------------------------------------------------------------------------------------------

void ConsoleDialog::handleKeyDown(Common::KeyState state) {
	if (_slideState != kSlideNone)
		return;

	// With Shift the navigation keys scroll the view instead of moving the cursor.
	const bool shift = state.hasFlags(Common::KBD_SHIFT);
	switch (navigationKey(state)) {
		case Common::KEYCODE_RETURN:
		case Common::KEYCODE_KP_ENTER:
			enterLine();
			break;
		case Common::KEYCODE_BACKSPACE:
			if (_caretShown)
				drawCaret(true);
			if (_cursorPos > _promptStart) {
				_cursorPos--;
				killChar();
			}
			scrollToCurrent();
			redrawCursorLine();
			break;
		case Common::KEYCODE_TAB:
			complete();
			break;
		case Common::KEYCODE_ESCAPE:
			slideUpAndClose();
			break;
		case Common::KEYCODE_DELETE:
			if (_cursorPos < _promptEnd) {
				killChar();
				redrawCursorLine();
			}
			break;
		case Common::KEYCODE_UP:
			historyScroll(+1);
			break;
		case Common::KEYCODE_DOWN:
			historyScroll(-1);
			break;
		case Common::KEYCODE_LEFT:
			if (_cursorPos > _promptStart)
				_cursorPos--;
			redrawCursorLine();
			break;
		case Common::KEYCODE_RIGHT:
			if (_cursorPos < _promptEnd)
				_cursorPos++;
			redrawCursorLine();
			break;
		case Common::KEYCODE_HOME:
			if (shift)
				scrollViewTo(_oldestLine + _visibleLines - 1);
			else
				moveCursorTo(_promptStart);
			break;
		case Common::KEYCODE_END:
			if (shift)
				scrollViewTo(MAX(_promptEnd / kConsoleLineWidth, _visibleLines - 1));
			else
				moveCursorTo(_promptEnd);
			break;
		case Common::KEYCODE_PAGEUP:
			if (shift)
				scrollViewTo(MAX(_lastVisibleLine - (_visibleLines - 1), _oldestLine + _visibleLines - 1));
			break;
		case Common::KEYCODE_PAGEDOWN:
			if (shift)
				scrollViewTo(MAX(MIN(_lastVisibleLine + (_visibleLines - 1), _promptEnd / kConsoleLineWidth),
				                 _oldestLine + _visibleLines - 1));
			break;
		default:
			// Keypad 0 and 5 stand for no key while Num Lock is off.
			if (!keypadNavigates(state))
				defaultKeyDownHandler(state);
			break;
	}
}

void ConsoleDialog::scrollViewTo(int lastLine) {
	_lastVisibleLine = lastLine;
	updateScrollBuffer();
	draw();
}

void ConsoleDialog::moveCursorTo(int pos) {
	_cursorPos = pos;
	draw();
}

void ConsoleDialog::defaultKeyDownHandler(Common::KeyState &state) {
	const int c = state.ascii;
	if (c == '~' || c == '#') {
		slideUpAndClose();
		return;
	}
	if (state.hasFlags(Common::KBD_CTRL)) {
		specialKeys(state.keycode);
		return;
	}
	if ((c >= 32 && c <= 127) || (c >= 160 && c <= 255)) {
		if (!promptHasRoom(1))
			return;
		openGap(1);
		_promptEnd++;
		putchar(c);
		scrollToCurrent();
	}
}

void ConsoleDialog::specialKeys(int keycode) {
	switch (keycode) {
		case Common::KEYCODE_a:
			_cursorPos = _promptStart;
			break;
		case Common::KEYCODE_e:
			_cursorPos = _promptEnd;
			break;
		case Common::KEYCODE_k:
			killLine();
			break;
		case Common::KEYCODE_w:
			killLastWord();
			break;
		case Common::KEYCODE_d:
			if (_cursorPos < _promptEnd)
				killChar();
			break;
		default:
			return;
	}
	draw();
}

void ConsoleDialog::enterLine() {
	if (_caretShown)
		drawCaret(true);
	// The next line starts after the whole prompt, so that output does not overwrite its tail when the
	// cursor stands on an earlier line of a long prompt.
	_cursorPos = _promptEnd;
	nextLine();

	bool keepRunning = true;
	const int length = _promptEnd - _promptStart;
	if (length > 0) {
		char *text = new char[length + 1];
		copyPrompt(text, length + 1);
		addToHistory(text);
		if (_inputProc)
			keepRunning = _inputProc(this, text, _inputRefCon);
		delete[] text;
	}

	print(") ");
	_promptStart = _promptEnd = _cursorPos;
	draw();

	if (!keepRunning)
		slideUpAndClose();
}

void ConsoleDialog::complete() {
	if (!_completionProc)
		return;

	const int length = _cursorPos - _promptStart;
	char *text = new char[length + 1];
	for (int i = 0; i < length; ++i)
		text[i] = buffer(_promptStart + i);
	text[length] = 0;

	Common::String completion;
	if (_completionProc(this, text, completion, _completionRefCon)) {
		if (_caretShown)
			drawCaret(true);
		insertIntoPrompt(completion.c_str());
		scrollToCurrent();
		redrawCursorLine();
	}
	delete[] text;
}

// History ------------------------------------------------------------------------------------------------

void ConsoleDialog::addToHistory(const char *line) {
	char *slot = _historyLines[_historyNext];
	strncpy(slot, line, kConsoleHistoryLineSize - 1);
	slot[kConsoleHistoryLineSize - 1] = 0;
	_historyNext = (_historyNext + 1) % kConsoleHistorySize;
	_historyBrowse = 0;
	if (_historyCount < kConsoleHistorySize)
		_historyCount++;
}

void ConsoleDialog::historyScroll(int direction) {
	if (_historyCount == 0)
		return;

	// The prompt as typed is kept aside (not in a history slot, where it would overwrite the oldest
	// entry of a full history), so that browsing back down to it restores it.
	if (_historyBrowse == 0 && direction > 0)
		copyPrompt(_historyScratch, kConsoleHistoryLineSize);

	const int browse = _historyBrowse + direction;
	if ((direction < 0 && browse < 0) || (direction > 0 && browse > _historyCount))
		return;

	_historyBrowse = browse;
	if (_caretShown)
		drawCaret(true);
	_cursorPos = _promptStart;
	killLine();
	scrollToCurrent();

	const char *text = _historyScratch;
	if (browse > 0)
		text = _historyLines[(_historyNext - browse + _historyCount) % _historyCount];
	for (int i = 0; i < kConsoleHistoryLineSize && text[i]; ++i)
		putcharIntern((byte)text[i]);
	_promptEnd = _cursorPos;
	scrollToCurrent();
	draw();
}

// Mouse and scroll bar -------------------------------------------------------------------------------

void ConsoleDialog::handleMouseWheel(int x, int y, int direction) {
	_scroller->handleMouseWheel(x, y, direction);
}

void ConsoleDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd != kSetPositionCmd || sender != _scroller)
		return;
	const int line = (int)data + _visibleLines - 1 + _oldestLine;
	if (line != _lastVisibleLine) {
		_lastVisibleLine = line;
		draw();
	}
}

} // End of namespace GUI
