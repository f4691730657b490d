// The message box: a centred dialog with a word-wrapped text and up to two buttons (result 1 for the
// first, 0 for the second), and the timed message box without buttons that closes itself.
#ifndef GUI_MESSAGE_H
#define GUI_MESSAGE_H

#include "gui/dialog.h"

namespace GUI {

class MessageDialog : public Dialog {
public:
	// A null button text means no such button.
	MessageDialog(const Common::String &message, const char *defaultButton = "OK",
	              const char *altButton = nullptr);

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
};

class TimedMessageDialog : public MessageDialog {
public:
	// Closes on the first tickle after duration milliseconds from now.
	TimedMessageDialog(const Common::String &message, uint32 duration);

	void handleTickle() override;

protected:
	uint32 _timer;
};

} // End of namespace GUI

#endif
