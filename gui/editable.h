// Line editing shared by the text field and the list's in-place editing: an edit string, a blinking
// caret, horizontal scrolling in pixels and the editing keys; every change is announced with the
// widget's command. The text field adds its frame, click-to-place caret and the copy Escape restores.
#ifndef GUI_EDITABLE_H
#define GUI_EDITABLE_H

#include "core/rect.h"
#include "gui/widget.h"

namespace GUI {

class EditableWidget : public Widget, public CommandSender {
public:
	EditableWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd = 0);
	EditableWidget(GuiObject *boss, const Common::String &name, uint32 cmd = 0);

	// Stores the text with the caret at its end; not redrawn.
	virtual void setEditString(const Common::String &str);
	virtual const Common::String &getEditString() const { return _editString; }

	void reflowLayout() override;
	bool handleKeyDown(Common::KeyState state) override;
	void handleTickle() override;

	int getCaretPos() const { return _caretPos; }
	// Whether the view scrolled.
	bool setCaretPos(int newPos);
	int getEditScrollOffset() const { return _editScrollOffset; }
	bool isCaretVisible() const { return _caretVisible; }

protected:
	virtual void startEditMode() = 0;
	virtual void endEditMode() = 0;
	virtual void abortEditMode() = 0;
	// The edit area in widget coordinates.
	virtual Common::Rect getEditRect() const = 0;
	// The caret's distance in pixels from the edit area's left edge.
	virtual int getCaretOffset() const;
	// Inserts a printable Latin-1 character; false for a control character.
	virtual bool tryInsertChar(byte c, int pos);

	void drawCaret(bool erase);
	void makeCaretVisible();
	// Keeps the caret inside the edit area; whether the view scrolled.
	bool adjustOffset();
	bool defaultKeyDownHandler(Common::KeyState &state, bool &dirty, bool &forcecaret);

	uint32 _cmd;
	Common::String _editString;
	bool _caretVisible;
	uint32 _caretTime;
	int _caretPos;
	int _editScrollOffset;
	ThemeEngine::FontStyle _font;
};

class EditTextWidget : public EditableWidget {
public:
	// Occupies (x, y - 1, w, h + 2).
	EditTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text, uint32 cmd = 0);
	EditTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text, uint32 cmd = 0);

	// The backup copy becomes the text too.
	void setEditString(const Common::String &str) override;
	void reflowLayout() override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	bool wantsFocus() override { return true; }

protected:
	void drawWidget() override;
	void receivedFocusWidget() override {}
	void lostFocusWidget() override;
	void startEditMode() override {}
	void endEditMode() override;
	void abortEditMode() override;
	Common::Rect getEditRect() const override;

	Common::String _backupString;
	int _leftPadding, _rightPadding;
};

} // End of namespace GUI

#endif
