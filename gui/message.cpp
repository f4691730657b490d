// Message boxes sized from their text, the overlay and the theme's buttons.
#include "gui/message.h"

#include "core/array.h"
#include "core/system.h"
#include "core/util.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"

namespace GUI {

MessageDialog::MessageDialog(const Common::String &message, const char *defaultButton, const char *altButton)
    : Dialog(30, 20, 260, 124) {
	// The members below are worked out in order: the wrapped text gives the width, the width and
	// buttons give the height, and only then are the children placed, because their positions use
	// the final _w and _h.
	GuiManager &gui = GuiManager::instance();
	const int screenW = g_system->getOverlayWidth();
	const int screenH = g_system->getOverlayHeight();
	const int buttonWidth = gui.xmlEval()->getVar("Globals.Button.Width", 0);
	const int buttonHeight = gui.xmlEval()->getVar("Globals.Button.Height", 0);

	Common::Array<Common::String> lines;
	// Wrapping at 40 pixels less than the screen leaves room for the box's own 20 pixels of side
	// margin and a strip of screen on both sides.
	const int maxLineWidth = gui.getFont().wordWrapText(message, screenW - 40, lines);

	// Wide enough for the buttons too: two buttons with their gap, or one, with 10 pixels on each side.
	int buttonsWidth = 0;
	if (defaultButton && altButton)
		buttonsWidth = 2 * buttonWidth + 10 + 20;
	else if (defaultButton || altButton)
		buttonsWidth = buttonWidth + 20;
	_w = (uint16)MAX(maxLineWidth + 20, buttonsWidth);
	_h = 16;
	if (defaultButton || altButton)
		_h += buttonHeight + 8;

	const int lineHeight = gui.getFontHeight() + 2;
	int lineCount = (int)lines.size();
	// Text that does not fit is cut off at the end rather than pushing the buttons off the screen.
	// With lines of 12, a screen height of 200 and _h at 40 so far, (200 - 40 - 20) / 12 gives 11
	// lines; a 15-line text loses its last 4, and _h becomes 172.
	const int fitting = lineHeight > 0 ? (screenH - _h - 20) / lineHeight : 0;
	if (lineCount > fitting)
		lineCount = MAX(fitting, 0);
	_h += lineCount * lineHeight;

	_x = (int16)((screenW - _w) / 2);
	_y = (int16)((screenH - _h) / 2);

	for (int i = 0; i < lineCount; ++i)
		new StaticTextWidget(this, 10, 10 + i * lineHeight, _w - 20, lineHeight, lines[i],
		                     Graphics::kHAlignCentre);

	int okButtonPos, cancelButtonPos;
	if (defaultButton && altButton) {
		okButtonPos = (_w - 2 * buttonWidth) / 2;
		cancelButtonPos = okButtonPos + buttonWidth + 10;
	} else {
		okButtonPos = cancelButtonPos = (_w - buttonWidth) / 2;
	}

	if (defaultButton)
		new ButtonWidget(this, okButtonPos, _h - buttonHeight - 8, buttonWidth, buttonHeight, defaultButton,
		                 kOkCommand, Common::ASCII_RETURN);
	if (altButton)
		new ButtonWidget(this, cancelButtonPos, _h - buttonHeight - 8, buttonWidth, buttonHeight, altButton,
		                 kCancelCommand, Common::ASCII_ESCAPE);
}

// Receives the commands that the constructor gave to the two buttons; other commands are left to
// Dialog.
void MessageDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd == kOkCommand) {
		setResult(1);
		close();
	} else if (cmd == kCancelCommand) {
		setResult(0);
		close();
	} else {
		Dialog::handleCommand(sender, cmd, data);
	}
}

TimedMessageDialog::TimedMessageDialog(const Common::String &message, uint32 duration)
    : MessageDialog(message, nullptr, nullptr) {
	// Holds the moment of closing, not the duration, so each tickle needs just one comparison with
	// the clock.
	_timer = getMillis() + duration;
}

void TimedMessageDialog::handleTickle() {
	MessageDialog::handleTickle();
	if (_timer < getMillis())
		close();
}

} // End of namespace GUI
