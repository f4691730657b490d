// The about box: a text that scrolls upwards by itself with the version, the notices, the compiled-in
// features, every engine plug-in with its rights notice and the credits. A click or a character key
// closes it; Shift speeds the scrolling up four times and Alt runs it backwards.
#ifndef APP_LAUNCHER_ABOUT_H
#define APP_LAUNCHER_ABOUT_H

#include "core/array.h"
#include "gui/dialog.h"

namespace GUI {

class AboutDialog : public Dialog {
public:
	AboutDialog();
	~AboutDialog() override {}

	void reflowLayout() override;
	void open() override;
	void close() override { Dialog::close(); }
	void drawDialog() override;
	void handleTickle() override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleKeyDown(Common::KeyState state) override;
	void handleKeyUp(Common::KeyState state) override;

	int getScrollPos() const { return _scrollPos; }
	const Common::Array<Common::String> &getLines() const { return _lines; }
	int getLineHeight() const { return _lineHeight; }

protected:
	// Stores the line word-wrapped to the dialog, each piece behind the line's two-character code.
	void addLine(const char *line);
	void layout();

	int _scrollPos;
	int _scrollTime;
	Common::Array<Common::String> _lines;
	int _lineHeight;
	bool _willClose;
	int _xOff, _yOff;
};

} // End of namespace GUI

#endif
