// The widget base and the simple widgets.
#include "gui/widget.h"

#include "core/system.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

// Widget --------------------------------------------------------------------------------------------

Widget::Widget(GuiObject *boss, int x, int y, int w, int h)
    : GuiObject(x, y, w, h), _type(0), _boss(boss), _next(nullptr), _hasFocus(false),
      _state(ThemeEngine::kDrawDisabled), _flags(0) {
	init();
}

Widget::Widget(GuiObject *boss, const Common::String &name)
    : GuiObject(name), _type(0), _boss(boss), _next(nullptr), _hasFocus(false),
      _state(ThemeEngine::kDrawDisabled), _flags(0) {
	init();
}

// Puts the widget at the head of its boss's list, so the newest widget is the first to be drawn
// and the first to be found. boss must not be null.
void Widget::init() {
	_next = _boss->_firstWidget;
	_boss->_firstWidget = this;
	readThemeSwitches();
}

// Both switches default to 1, so a widget the theme does not mention is enabled and visible. They
// are kept apart from _flags, which code changes through setFlags and clearFlags.
void Widget::readThemeSwitches() {
	const ThemeEval *eval = GuiManager::instance().xmlEval();
	_themeEnabled = eval->getVar("Dialog." + _name + ".Enabled", 1) != 0;
	_themeVisible = eval->getVar("Dialog." + _name + ".Visible", 1) != 0;
}

// The switches are read again because a different theme or layout may give other values for the
// same name.
void Widget::reflowLayout() {
	GuiObject::reflowLayout();
	readThemeSwitches();
}

// Deleting a widget deletes the rest of its chain as well, one destructor calling the next. To
// remove a single widget, unlink it and set its _next to null first.
Widget::~Widget() {
	delete _next;
	_next = nullptr;
}

// Passes the command up unchanged, so it climbs from boss to boss until a class that overrides
// this handles it.
void Widget::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	_boss->handleCommand(sender, cmd, data);
}

// Adds flags without removing any, then derives _state from the result. Disabled wins over
// highlighted, so a disabled widget under the mouse keeps its disabled look.
void Widget::setFlags(int flags) {
	_flags |= (uint16)flags;
	_state = !(_flags & kWidgetFlagEnabled)           ? ThemeEngine::kDrawDisabled
	         : (_flags & kWidgetFlagHighlighted) != 0 ? ThemeEngine::kDrawHover
	                                                  : ThemeEngine::kDrawEnabled;
}

void Widget::clearFlags(int flags) {
	_flags &= (uint16)~flags;
	// Adding no flags only recomputes _state, which must follow the bits just removed.
	setFlags(0);
}

// Does nothing if the state would not change. Otherwise it redraws the whole boss, not only this
// widget.
void Widget::setEnabled(bool enabled) {
	if (((_flags & kWidgetFlagEnabled) != 0) == enabled)
		return;
	if (enabled)
		setFlags(kWidgetFlagEnabled);
	else
		clearFlags(kWidgetFlagEnabled);
	_boss->draw();
}

// Changes the flag without redrawing; the caller has to draw for the change to show.
void Widget::setVisible(bool visible) {
	if (visible)
		clearFlags(kWidgetFlagInvisible);
	else
		setFlags(kWidgetFlagInvisible);
}

// The flag is changed before drawing because draw passes on the _state that it determines.
void Widget::showHighlight(bool highlighted) {
	if (highlighted)
		setFlags(kWidgetFlagHighlighted);
	else
		clearFlags(kWidgetFlagHighlighted);
	draw();
}

void Widget::draw() {
	if (!isVisible() || !_boss->isVisible())
		return;

	// Positions are relative to the boss, but drawWidget expects screen coordinates, so _x and _y
	// are swapped for absolute ones while it runs.
	const int16 oldX = _x, oldY = _y;
	_x = getAbsX();
	_y = getAbsY();

	// Read once and remembered, so the shrinking and the growing back stay paired even if
	// drawWidget changes the flags.
	const bool border = (_flags & kWidgetFlagBorder) != 0;
	if (border) {
		// The frame fills the full rectangle and the content gets what is left inside 4 pixels on
		// each side: 100x40 at (10,10) becomes 92x32 at (14,14).
		GuiManager::instance().theme()->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), 0,
		                                                     ThemeEngine::kFrameBorder);
		_x += 4;
		_y += 4;
		_w -= 8;
		_h -= 8;
	}

	drawWidget();

	if (border) {
		_x -= 4;
		_y -= 4;
		_w += 8;
		_h += 8;
	}
	// The relative position must be back before the children are drawn, because they work out
	// their own absolute position from this widget.
	_x = oldX;
	_y = oldY;

	// Children come after their parent and so lie on top of it.
	for (Widget *w = _firstWidget; w; w = w->_next)
		w->draw();
}

// x and y are relative to the owner of the chain and are made relative to the widget before being
// passed on. The right and bottom edges are outside: a widget at 10 with width 20 covers 10 to 29.
// The first hit ends the search, so where siblings overlap the newest one wins.
Widget *Widget::findWidgetInChain(Widget *w, int x, int y) {
	for (; w; w = w->_next) {
		if (w->_x <= x && x < w->_x + w->_w && w->_y <= y && y < w->_y + w->_h)
			return w->findWidget(x - w->_x, y - w->_y);
	}
	return nullptr;
}

// Compares names along this chain only and does not look into children.
Widget *Widget::findWidgetInChain(Widget *w, const Common::String &name) {
	for (; w; w = w->_next) {
		if (w->_name == name)
			return w;
	}
	return nullptr;
}

// StaticTextWidget ----------------------------------------------------------------------------------

StaticTextWidget::StaticTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text,
                                   Graphics::TextAlign align)
    : Widget(boss, x, y, w, h), _label(text), _align(align) {
	// The base class starts out disabled with no flags, so each usable widget has to enable
	// itself.
	setFlags(kWidgetFlagEnabled);
	_type = kWidgetTypeStaticText;
}

StaticTextWidget::StaticTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text)
    : Widget(boss, name), _label(text), _align(GuiManager::instance().xmlEval()->getWidgetTextHAlign(name)) {
	setFlags(kWidgetFlagEnabled);
	_type = kWidgetTypeStaticText;
}

// An unchanged label returns before any drawing. Otherwise the restore flag is raised just for
// this one draw.
void StaticTextWidget::setLabel(const Common::String &label) {
	if (_label == label)
		return;
	_label = label;
	setFlags(kWidgetFlagRestoreBackground);
	draw();
	clearFlags(kWidgetFlagRestoreBackground);
}

// Unlike setLabel this does not redraw, so the new number appears at the next draw.
void StaticTextWidget::setValue(int value) {
	_label = Common::String::printf("%d", value);
}

// _x and _y are screen coordinates here only because Widget::draw has set them. Calling drawWidget
// directly would draw at the relative position.
void StaticTextWidget::drawWidget() {
	GuiManager::instance().theme()->drawText(Common::Rect(_x, _y, _x + _w, _y + _h), _label, _state, _align,
	                                         ThemeEngine::kInversionNone, 0, true);
}

// ButtonWidget --------------------------------------------------------------------------------------

ButtonWidget::ButtonWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label,
                           uint32 cmd, uint8 hotkey)
    : StaticTextWidget(boss, x, y, w, h, label, Graphics::kHAlignCentre), CommandSender(boss), _cmd(cmd),
      _hotkey(hotkey) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground);
	// Replaces the static text type that the base constructor has just set.
	_type = kWidgetTypeButton;
}

ButtonWidget::ButtonWidget(GuiObject *boss, const Common::String &name, const Common::String &label,
                           uint32 cmd, uint8 hotkey)
    : StaticTextWidget(boss, name, label), CommandSender(boss), _cmd(cmd), _hotkey(hotkey) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground);
	_type = kWidgetTypeButton;
}

void ButtonWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)button;
	(void)clickCount;
	// The click counts only if the button is released inside the widget, in coordinates relative
	// to it. Dragging off before letting go cancels it.
	if (isEnabled() && x >= 0 && x < _w && y >= 0 && y < _h)
		sendCommand(_cmd, 0);
}

void ButtonWidget::handleMouseEntered(int button) {
	(void)button;
	showHighlight(true);
}

void ButtonWidget::handleMouseLeft(int button) {
	(void)button;
	showHighlight(false);
}

void ButtonWidget::drawWidget() {
	// The widget's flags are handed over as hints, and drawButton looks for its restore bit among
	// them, so the two sets of values must agree on that bit.
	GuiManager::instance().theme()->drawButton(Common::Rect(_x, _y, _x + _w, _y + _h), _label, _state,
	                                           _flags);
}

// CheckboxWidget ------------------------------------------------------------------------------------

CheckboxWidget::CheckboxWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label,
                               uint32 cmd, uint8 hotkey)
    : ButtonWidget(boss, x, y, w, h, label, cmd, hotkey), _ticked(false) {
	setFlags(kWidgetFlagEnabled);
	_type = kWidgetTypeCheckbox;
}

CheckboxWidget::CheckboxWidget(GuiObject *boss, const Common::String &name, const Common::String &label,
                               uint32 cmd, uint8 hotkey)
    : ButtonWidget(boss, name, label, cmd, hotkey), _ticked(false) {
	setFlags(kWidgetFlagEnabled);
	_type = kWidgetTypeCheckbox;
}

void CheckboxWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)button;
	(void)clickCount;
	// Same bounds test as for a button, but the tick changes instead of the plain command being
	// sent.
	if (isEnabled() && x >= 0 && x < _w && y >= 0 && y < _h)
		toggleState();
}

// Redraws only on a real change but sends the command every time, so a handler that calls setState
// back on the same box would loop.
void CheckboxWidget::setState(bool state) {
	if (_ticked != state) {
		_ticked = state;
		draw();
	}
	sendCommand(_cmd, _ticked ? 1 : 0);
}

void CheckboxWidget::drawWidget() {
	GuiManager::instance().theme()->drawCheckbox(Common::Rect(_x, _y, _x + _w, _y + _h), _label, _ticked,
	                                             _state);
}

// SliderWidget --------------------------------------------------------------------------------------

SliderWidget::SliderWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd)
    : Widget(boss, x, y, w, h), CommandSender(boss), _cmd(cmd), _value(0), _valueMin(0), _valueMax(100),
      _isDragging(false) {
	// Tracking the mouse is requested because dragging relies on move events.
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagTracksMouse);
	_type = kWidgetTypeSlider;
}

SliderWidget::SliderWidget(GuiObject *boss, const Common::String &name, uint32 cmd)
    : Widget(boss, name), CommandSender(boss), _cmd(cmd), _value(0), _valueMin(0), _valueMax(100),
      _isDragging(false) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagTracksMouse);
	_type = kWidgetTypeSlider;
}

// Multiplies before dividing to keep the precision: a width of 200 with range 0 to 100 and value
// 25 gives 200 * 25 / 100 = 50. An empty range gives 0 rather than dividing by zero.
int SliderWidget::valueToBarWidth(int value) const {
	const int range = _valueMax - _valueMin;
	if (range == 0)
		return 0;
	return _w * (value - _valueMin) / range;
}

// The added 1 places the result one value step further right: with width 201, range 0 to 100 and
// value 50 it is 200 * 51 / 100 = 102, where 50 itself would fall at 100. This differs from
// valueToBarWidth, which gives the length of the fill.
int SliderWidget::valueToPos(int value) const {
	const int range = _valueMax - _valueMin;
	if (range == 0)
		return 0;
	return (_w - 1) * (value - _valueMin + 1) / range;
}

// A drag can leave the widget, so the result is clamped. With width 201 and range 0 to 100,
// position 250 computes to 125 and becomes 100, and -10 computes to -5 and becomes 0. A width of 1
// or less gives the minimum and avoids a zero divisor.
int SliderWidget::posToValue(int pos) const {
	int value = _valueMin;
	if (_w > 1)
		value = pos * (_valueMax - _valueMin) / (_w - 1) + _valueMin;
	if (value < _valueMin)
		value = _valueMin;
	if (value > _valueMax)
		value = _valueMax;
	return value;
}

// Mouse moves that map to the same value stop here without a redraw or a command. The value is
// stored first because both the drawing and the command use it.
void SliderWidget::changeValue(int value) {
	if (value == _value)
		return;
	_value = value;
	draw();
	sendCommand(_cmd, (uint32)_value);
}

void SliderWidget::handleMouseMoved(int x, int y, int button) {
	(void)y;
	(void)button;
	if (isEnabled() && _isDragging)
		changeValue(posToValue(x));
}

void SliderWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	(void)clickCount;
	if (isEnabled()) {
		// Must be set before the call below, which ignores moves while no drag is active. A press
		// therefore jumps straight to the clicked position.
		_isDragging = true;
		handleMouseMoved(x, y, button);
	}
}

void SliderWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)x;
	(void)y;
	(void)button;
	(void)clickCount;
	// The value is sent once more at the end of a drag, even if it did not change since the last
	// move. The drag flag is cleared below in any case, so a slider disabled halfway does not stay
	// in a drag.
	if (isEnabled() && _isDragging)
		sendCommand(_cmd, (uint32)_value);
	_isDragging = false;
}

void SliderWidget::handleMouseWheel(int x, int y, int direction) {
	(void)x;
	(void)y;
	// The wheel moves the position by pixels, not the value by units, so the step depends on the
	// width. With width 201, range 0 to 100 and value 50, a direction of -1 goes from 102 to 103,
	// which maps to 51. Wheel input during a drag is ignored.
	if (isEnabled() && !_isDragging)
		changeValue(posToValue(valueToPos(_value) - direction));
}

void SliderWidget::handleMouseEntered(int button) {
	(void)button;
	showHighlight(true);
}

void SliderWidget::handleMouseLeft(int button) {
	(void)button;
	showHighlight(false);
}

void SliderWidget::drawWidget() {
	GuiManager::instance().theme()->drawSlider(Common::Rect(_x, _y, _x + _w, _y + _h),
	                                           valueToBarWidth(_value), _state);
}

// GraphicsWidget ------------------------------------------------------------------------------------

GraphicsWidget::GraphicsWidget(GuiObject *boss, int x, int y, int w, int h)
    : Widget(boss, x, y, w, h), _alpha(256), _transparency(false) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground);
	_type = kWidgetTypeGraphics;
}

GraphicsWidget::GraphicsWidget(GuiObject *boss, const Common::String &name)
    : Widget(boss, name), _alpha(256), _transparency(false) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground);
	_type = kWidgetTypeGraphics;
}

GraphicsWidget::~GraphicsWidget() {
	_gfx.free();
}

// The old image is freed first. A null surface, or one without pixels, leaves the widget empty,
// and drawWidget then queues nothing.
void GraphicsWidget::setGfx(const Graphics::Surface *gfx) {
	_gfx.free();
	if (gfx && gfx->pixels)
		_gfx.copyFrom(*gfx);
}

// Fills the widget with one colour. A size of -1 stands for the widget's own width or height; any
// other size of 0 or less just leaves it empty.
void GraphicsWidget::setGfx(int w, int h, int r, int g, int b) {
	if (w == -1)
		w = _w;
	if (h == -1)
		h = _h;
	_gfx.free();
	if (w <= 0 || h <= 0)
		return;
	_gfx.create((uint16)w, (uint16)h, 2);
	// Converted once to the overlay's pixel format, matching the 2 bytes per pixel of the surface
	// created above.
	const uint16 colour = (uint16)g_system->getOverlayFormat().RGBToColor((uint8)r, (uint8)g, (uint8)b);
	for (int y = 0; y < h; ++y) {
		// Each row's address is asked for separately, as a row in memory may be longer than its
		// visible pixels.
		uint16 *row = (uint16 *)_gfx.getBasePtr(0, y);
		for (int x = 0; x < w; ++x)
			row[x] = colour;
	}
}

void GraphicsWidget::drawWidget() {
	// Images that do not have 2 bytes per pixel are skipped.
	if (_gfx.pixels && _gfx.bytesPerPixel == 2)
		GuiManager::instance().theme()->drawSurface(Common::Rect(_x, _y, _x + _w, _y + _h), _gfx, _state,
		                                            _alpha, _transparency);
}

// ContainerWidget -----------------------------------------------------------------------------------

ContainerWidget::ContainerWidget(GuiObject *boss, int x, int y, int w, int h) : Widget(boss, x, y, w, h) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground);
	_type = kWidgetTypeContainer;
}

ContainerWidget::ContainerWidget(GuiObject *boss, const Common::String &name) : Widget(boss, name) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground);
	_type = kWidgetTypeContainer;
}

void ContainerWidget::drawWidget() {
	// The theme has no separate case for this frame kind and draws its default widget background.
	GuiManager::instance().theme()->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), 0,
	                                                     ThemeEngine::kFrameBorder);
}

} // End of namespace GUI
