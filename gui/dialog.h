// The modal window that the GUI manager keeps on its stack: it owns its widgets, routes the mouse and
// the keyboard to them, keeps the focus, answers hot keys and Escape, and draws itself through the
// theme.
#ifndef GUI_DIALOG_H
#define GUI_DIALOG_H

#include "core/keyboard.h"
#include "gui/object.h"
#include "gui/theme/theme-engine.h"

namespace GUI {

class Dialog : public GuiObject {
public:
	Dialog(int x, int y, int w, int h);
	explicit Dialog(const Common::String &name);

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	bool isVisible() const override { return _visible; }
	// Asks the GUI manager to redraw the top dialog at its next pass.
	void draw() override;
	void reflowLayout() override;
	void releaseFocus() override;

	// Opens the dialog and runs the GUI loop until it leaves the top of the stack; the result.
	virtual int runModal();
	// Result 0, on the stack, focus on the newest widget that wants it.
	virtual void open();
	// Not visible, focus and mouse widget released, and the top dialog popped (whichever it is).
	virtual void close();
	virtual void drawDialog();
	virtual void handleTickle();
	// Points are relative to the dialog.
	virtual void handleMouseDown(int x, int y, int button, int clickCount);
	virtual void handleMouseUp(int x, int y, int button, int clickCount);
	virtual void handleMouseWheel(int x, int y, int direction);
	virtual void handleKeyDown(Common::KeyState state);
	virtual void handleKeyUp(Common::KeyState state);
	virtual void handleMouseMoved(int x, int y, int button);

	void setResult(int result) { _result = result; }
	// Result -1 and closed: what Escape does when no widget takes it.
	void cancel() {
		setResult(-1);
		close();
	}
	int getResult() const { return _result; }
	void setFocusWidget(Widget *widget);
	Widget *getFocusWidget() const { return _focusedWidget; }
	Widget *getMouseWidget() const { return _mouseWidget; }
	Widget *getDragWidget() const { return _dragWidget; }
	// Unlinks the widget from the dialog's own chain; the caller owns it afterwards.
	void removeWidget(Widget *widget);
	// The widget of the dialog's own chain with exactly that name; null for none.
	Widget *findWidget(const Common::String &name);
	// The widget at the dialog-relative point; null for none.
	Widget *findWidget(int x, int y);
	void setBackground(ThemeEngine::DialogBackground bg) { _backgroundType = bg; }

protected:
	Widget *_mouseWidget;
	Widget *_focusedWidget;
	Widget *_dragWidget;
	bool _visible;
	ThemeEngine::DialogBackground _backgroundType;
	int _result;

private:
	void init();
	// The widget's offset from the dialog's corner.
	int offsetX(const Widget *w) const;
	int offsetY(const Widget *w) const;
};

} // End of namespace GUI

#endif
