// A console the tests can look into: its text, prompt, view and history, keys given directly, the
// slide finished at once, and steps run on the GUI loop's tickles once no slide is under way.
#ifndef TEST_GUI_CONSOLE_PROBE_H
#define TEST_GUI_CONSOLE_PROBE_H

#include <string>

#include "graphics/font.h"
#include "gui/console.h"
#include "gui/scrollbar.h"
#include "test/gui/tickle_steps.h"
#include "test/support/event_makers.h"

namespace GuiTest {

class ConsoleProbe : public TickleSteps<GUI::ConsoleDialog> {
public:
	ConsoleProbe(float w = 1.0f, float h = 0.67f) : TickleSteps(w, h) {}

	// The buffer line's text (the line as shown, trailing blanks removed).
	std::string line(int n) {
		std::string s;
		for (int c = 0; c < GUI::kConsoleLineWidth; ++c)
			s += buffer(n * GUI::kConsoleLineWidth + c);
		return s.erase(s.find_last_not_of(' ') + 1);
	}
	// The text from the position to the cursor, lines joined with newlines (trailing blanks removed).
	std::string textSince(int pos) {
		std::string out;
		for (int l = pos / GUI::kConsoleLineWidth; l <= _cursorPos / GUI::kConsoleLineWidth; ++l) {
			const int from = std::max(pos, l * GUI::kConsoleLineWidth);
			const int to = std::min(_cursorPos, (l + 1) * GUI::kConsoleLineWidth);
			std::string s;
			for (int p = from; p < to; ++p)
				s += buffer(p);
			s.erase(s.find_last_not_of(' ') + 1);
			if (l != pos / GUI::kConsoleLineWidth)
				out += '\n';
			out += s;
		}
		return out;
	}
	std::string prompt() {
		std::string s;
		for (int p = _promptStart; p < _promptEnd; ++p)
			s += buffer(p);
		return s;
	}
	// The cursor's offset into the prompt.
	int caret() const { return _cursorPos - _promptStart; }
	int cursorPos() const { return _cursorPos; }
	int cursorLine() const { return _cursorPos / GUI::kConsoleLineWidth; }
	int promptLine() const { return _promptEnd / GUI::kConsoleLineWidth; }
	int lastVisibleLine() const { return _lastVisibleLine; }
	int oldestLine() const { return _oldestLine; }
	int visibleLines() const { return _visibleLines; }
	int slideState() const { return _slideState; }
	int historyCount() const { return _historyCount; }
	std::string historyLine(int slot) const { return _historyLines[slot]; }
	const Graphics::Font *font() const { return _consoleFont; }
	GUI::ScrollBarWidget *scroller() const { return _scroller; }
	void finishSlide() {
		_slideState = kSlideNone;
		_y = 0;
	}

	// Opens the console (not modally) and ends its slide down.
	void openNow() {
		open();
		finishSlide();
	}

	void key(Common::KeyCode code, int ascii = -1, uint8 flags = 0) {
		handleKeyDown(TestSupport::keyState(code, (uint16)(ascii < 0 ? (int)code : ascii), flags));
	}
	void type(const std::string &text) {
		for (unsigned char c : text)
			key((Common::KeyCode)c, c);
	}
	void enter() { key(Common::KEYCODE_RETURN, 13); }

protected:
	bool readyForStep() const override { return _slideState == kSlideNone; }
};

} // namespace GuiTest

#endif
