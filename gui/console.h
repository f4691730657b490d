// The text console that slides down from the top of the overlay: a scroll-back ring of the newest 256
// lines of output and an input prompt edited with the keyboard, with a history of entered lines. It
// interprets nothing itself: entered lines go to an input callback, Tab asks a completion callback.
#ifndef GUI_CONSOLE_H
#define GUI_CONSOLE_H

#include <stdarg.h>

#include "core/str.h"
#include "core/types.h"
#include "gui/dialog.h"

namespace Graphics {
class Font;
} // End of namespace Graphics

namespace GUI {

class ScrollBarWidget;

enum {
	kConsoleBufferSize = 32768,   // characters of the text ring
	kConsoleLineWidth = 128,      // characters per buffer line, whatever the visible width
	kConsoleHistorySize = 20,     // remembered input lines
	kConsoleHistoryLineSize = 256 // characters per history line, the terminator included
};

static_assert((kConsoleBufferSize & (kConsoleBufferSize - 1)) == 0 &&
                  kConsoleBufferSize % kConsoleLineWidth == 0,
              "the ring is a power of two of whole lines");

class ConsoleDialog : public Dialog {
public:
	// Gets each entered line; true keeps the console open, false slides it up and closes it.
	typedef bool (*InputCallback)(ConsoleDialog *console, const char *input, void *refCon);
	// Gets the prompt text before the cursor; true when it put text to insert into completion.
	typedef bool (*CompletionCallback)(ConsoleDialog *console, const char *input, Common::String &completion,
	                                   void *refCon);

	enum SlideState { kSlideNone = 0, kSlideUp = 1, kSlideDown = 2 };

	// A console of the fractions of the overlay's width and height; prints the version and
	// "Console is ready". The prompt appears at the first open.
	ConsoleDialog(float widthPercent, float heightPercent);
	~ConsoleDialog() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	void reflowLayout() override;
	// Starts the slide down (laid out again when the overlay changed size).
	void open() override;
	void close() override;
	void drawDialog() override;
	// Blinks the caret and moves a running slide on.
	void handleTickle() override;
	void handleMouseWheel(int x, int y, int direction) override;
	void handleKeyDown(Common::KeyState state) override;

	void setInputCallback(InputCallback proc, void *refCon) {
		_inputProc = proc;
		_inputRefCon = refCon;
	}
	void setCompletionCallback(CompletionCallback proc, void *refCon) {
		_completionProc = proc;
		_completionRefCon = refCon;
	}

	// Formats into 2048 characters (longer text is cut) and prints; what vsnprintf returned.
	int printf(const char *format, ...) GCC_PRINTF(2, 3);
	int vprintf(const char *format, va_list args);
	// Appends the text at the cursor and redraws the dialog.
	void print(const char *text);
	// Appends one character and redraws the cursor's line.
	void putchar(int c);

	// Characters shown per visible line.
	int getCharsPerLine() const { return _visibleColumns; }

protected:
	const Graphics::Font *_consoleFont;
	char _textRing[kConsoleBufferSize];
	int _ringLines;
	int _visibleColumns;
	int _visibleLines;
	int _cursorPos;
	int _lastVisibleLine;
	int _oldestLine;
	int _promptStart, _promptEnd;
	bool _caretShown;
	uint32 _caretDeadline;
	int _slideState;
	uint32 _slideStart;
	ScrollBarWidget *_scroller;
	InputCallback _inputProc;
	void *_inputRefCon;
	CompletionCallback _completionProc;
	void *_completionRefCon;
	char _historyLines[kConsoleHistorySize][kConsoleHistoryLineSize];
	int _historyCount;
	int _historyNext;
	int _historyBrowse;
	// The prompt as typed before browsing the history began, shown again at browse depth 0.
	char _historyScratch[kConsoleHistoryLineSize];
	float _widthFraction, _heightFraction;
	int _padLeft, _padRight, _padTop, _padBottom;

	void init();
	void slideUpAndClose();
	void drawCaret(bool erase);
	void drawLine(int line, bool restoreBackground);
	void putcharIntern(int c);
	void nextLine();
	void updateScrollBuffer();
	void scrollToCurrent();
	// The display line of a text position (0 is the top visible line).
	int pos2line(int pos) const;
	void insertIntoPrompt(const char *text);
	void killChar();
	void killLine();
	void killLastWord();
	void specialKeys(int keycode);
	void defaultKeyDownHandler(Common::KeyState &state);
	void historyScroll(int direction);
	void addToHistory(const char *line);
	// The ring cell of a (non-negative) text position.
	char &buffer(int pos) { return _textRing[pos & (kConsoleBufferSize - 1)]; }

private:
	// The dialog size for the current overlay: the width and the number of text rows.
	void computeSize(int &width, int &rows) const;
	void enterLine();
	void complete();
	// Moves the characters from the cursor to the prompt's end up by count positions, making room.
	void openGap(int count);
	// Moves the characters after the cursor + count down over it and blanks the freed end.
	void closeGap(int count);
	// Whether count more characters still fit into the prompt.
	bool promptHasRoom(int count) const;
	// Whether the prompt waits for input with the cursor in it (no output came after it).
	bool promptWaiting() const;
	// A new prompt after the output that followed the old one, with the text typed there.
	void promptAfterOutput();
	// The prompt text (at most size - 1 characters) into dst, terminated.
	void copyPrompt(char *dst, int size);
	void redrawCursorLine();
	// Shows the view with that line last, and draws.
	void scrollViewTo(int lastLine);
	// Puts the cursor at the text position in the prompt, and draws.
	void moveCursorTo(int pos);
};

} // End of namespace GUI

#endif
