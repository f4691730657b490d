// Opening and closing, focus, and the routing of mouse and keys to the widgets.
#include "gui/dialog.h"

#include <ctype.h>

#include "gui/gui-manager.h"
#include "gui/widget.h"

namespace GUI {

Dialog::Dialog(int x, int y, int w, int h) : GuiObject(x, y, w, h) {
	init();
}

Dialog::Dialog(const Common::String &name) : GuiObject(name) {
	init();
}

void Dialog::init() {
	_mouseWidget = _focusedWidget = _dragWidget = nullptr;
	_visible = false;
	_backgroundType = ThemeEngine::kDialogBgDefault;
	_result = 0;
	GuiManager::instance().checkScreenChange();
}

int Dialog::runModal() {
	open();
	// A dialog the full stack refused runs no loop (it would be another dialog's).
	GuiManager &gui = GuiManager::instance();
	if (gui.getTopDialog() == this)
		gui.runLoop();
	return _result;
}

void Dialog::open() {
	_result = 0;
	// Set before openDialog, so the dialog already counts as visible while the manager takes it
	// on. A refusal takes this back and sets no focus.
	_visible = true;
	if (!GuiManager::instance().openDialog(this)) {
		_visible = false;
		return;
	}

	Widget *w = _firstWidget;
	while (w && !w->wantsFocus())
		w = w->next();
	setFocusWidget(w);
}

// To be called while this dialog is on top, since closeTopDialog pops whichever is there. The
// widgets learn that mouse and focus are gone before that.
void Dialog::close() {
	_visible = false;
	if (_mouseWidget) {
		_mouseWidget->handleMouseLeft(0);
		_mouseWidget = nullptr;
	}
	releaseFocus();
	GuiManager::instance().closeTopDialog();
}

void Dialog::draw() {
	GuiManager::instance().redrawTop();
}

void Dialog::drawDialog() {
	if (!isVisible())
		return;
	GuiManager::instance().theme()->drawDialogBackground(Common::Rect(_x, _y, _x + _w, _y + _h),
	                                                     _backgroundType);
	for (Widget *w = _firstWidget; w; w = w->next())
		w->draw();
}

void Dialog::reflowLayout() {
	for (Widget *w = _firstWidget; w; w = w->next())
		w->reflowLayout();
	GuiObject::reflowLayout();
}

void Dialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	(void)sender;
	(void)data;
	if (cmd == kCloseCommand)
		close();
}

void Dialog::setFocusWidget(Widget *widget) {
	releaseFocus();
	if (widget) {
		widget->receivedFocus();
		// Set after receivedFocus, so getFocusWidget returns null during that call.
		_focusedWidget = widget;
	}
}

void Dialog::releaseFocus() {
	if (_focusedWidget) {
		_focusedWidget->lostFocus();
		_focusedWidget = nullptr;
	}
}

void Dialog::removeWidget(Widget *widget) {
	// The three pointers are dropped without telling the widget; left in place, they would send
	// later events to a widget the caller may have deleted.
	if (_mouseWidget == widget)
		_mouseWidget = nullptr;
	if (_focusedWidget == widget)
		_focusedWidget = nullptr;
	if (_dragWidget == widget)
		_dragWidget = nullptr;

	if (_firstWidget == widget) {
		_firstWidget = widget->next();
	} else {
		for (Widget *w = _firstWidget; w; w = w->next()) {
			if (w->next() == widget) {
				w->setNext(widget->next());
				break;
			}
		}
	}
	widget->setNext(nullptr);
}

Widget *Dialog::findWidget(const Common::String &name) {
	return Widget::findWidgetInChain(_firstWidget, name);
}

Widget *Dialog::findWidget(int x, int y) {
	return Widget::findWidgetInChain(_firstWidget, x, y);
}

// With the dialog at 100 and the widget at 130 this is 30, so a dialog point of 35 lies 5 inside
// the widget.
int Dialog::offsetX(const Widget *w) const {
	return w->getAbsX() - _x;
}

int Dialog::offsetY(const Widget *w) const {
	return w->getAbsY() - _y;
}

void Dialog::handleTickle() {
	if (_focusedWidget && (_focusedWidget->getFlags() & kWidgetFlagWantsTickle))
		_focusedWidget->handleTickle();
}

void Dialog::handleMouseDown(int x, int y, int button, int clickCount) {
	Widget *w = findWidget(x, y);
	if (!w)
		return;
	// Holds the widget until the release, so that handleMouseUp goes to it even when the button is
	// let go elsewhere.
	if (!(w->getFlags() & kWidgetFlagNoDrag))
		_dragWidget = w;
	if (w != _focusedWidget && w->wantsFocus())
		setFocusWidget(w);
	w->handleMouseDown(x - offsetX(w), y - offsetY(w), button, clickCount);
}

void Dialog::handleMouseUp(int x, int y, int button, int clickCount) {
	// Text fields set this flag and go on taking keys after a click; a widget without it loses the
	// focus before the release is delivered.
	if (_focusedWidget && !(_focusedWidget->getFlags() & kWidgetFlagKeepsFocus))
		releaseFocus();

	Widget *w = _dragWidget ? _dragWidget : findWidget(x, y);
	if (w)
		w->handleMouseUp(x - offsetX(w), y - offsetY(w), button, clickCount);
	_dragWidget = nullptr;
}

void Dialog::handleMouseWheel(int x, int y, int direction) {
	Widget *w = findWidget(x, y);
	if (!w)
		w = _focusedWidget;
	if (w)
		w->handleMouseWheel(x, y, direction);
}

void Dialog::handleMouseMoved(int x, int y, int button) {
	// Outside a drag the focused widget is tested by its own rectangle, and if it tracks the mouse
	// it gets moves from outside as well.
	if (_focusedWidget && !_dragWidget) {
		Widget *f = _focusedWidget;
		const int fx = offsetX(f), fy = offsetY(f);
		const bool inside = fx <= x && x < fx + f->getWidth() && fy <= y && y < fy + f->getHeight();
		if (inside && f != _mouseWidget) {
			if (_mouseWidget)
				_mouseWidget->handleMouseLeft(button);
			_mouseWidget = f;
			f->handleMouseEntered(button);
		} else if (!inside && f == _mouseWidget) {
			_mouseWidget = nullptr;
			f->handleMouseLeft(button);
		}
		if (f->getFlags() & kWidgetFlagTracksMouse)
			f->handleMouseMoved(x - fx, y - fy, button);
	}

	Widget *w;
	// A dragged widget that tracks the mouse stays the target wherever the pointer goes.
	if (_dragWidget && (_dragWidget->getFlags() & kWidgetFlagTracksMouse))
		w = _dragWidget;
	else
		w = findWidget(x, y);

	if (w != _mouseWidget) {
		if (_mouseWidget)
			_mouseWidget->handleMouseLeft(button);
		// During a drag no other widget is entered. Pressed on A, which does not track the mouse,
		// and moved to B: A gets handleMouseLeft and _mouseWidget becomes null; back on A, it gets
		// handleMouseEntered again.
		if (_dragWidget && w != _dragWidget)
			w = nullptr;
		if (w)
			w->handleMouseEntered(button);
		_mouseWidget = w;
	}

	if (w && (w->getFlags() & kWidgetFlagTracksMouse))
		w->handleMouseMoved(x - offsetX(w), y - offsetY(w), button);
}

void Dialog::handleKeyDown(Common::KeyState state) {
	if (_focusedWidget && _focusedWidget->handleKeyDown(state))
		return;

	if (state.ascii) {
		// Just the low byte is folded, as toupper needs an unsigned char value. The higher bits
		// stay, so code 315 (256 + 59) does not match a button with ';' (59).
		const int key = toupper(state.ascii & 0xFF) | (state.ascii & ~0xFF);
		for (Widget *w = _firstWidget; w; w = w->next()) {
			if (w->getType() != kWidgetTypeButton)
				continue;
			ButtonWidget *b = static_cast<ButtonWidget *>(w);
			if (toupper(b->getHotKey()) == key) {
				// Plays a click at the button's corner. The return follows at once, because the
				// click may have closed the dialog.
				b->handleMouseDown(0, 0, 1, 1);
				b->handleMouseUp(0, 0, 1, 1);
				return;
			}
		}
	}

	if (state.keycode == Common::KEYCODE_ESCAPE)
		cancel();
}

void Dialog::handleKeyUp(Common::KeyState state) {
	if (_focusedWidget)
		_focusedWidget->handleKeyUp(state);
}

} // End of namespace GUI
