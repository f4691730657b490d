// The controls inside a dialog: the widget base (chain link, flags, draw state, type code, drawing
// through the theme) and the simple widgets: static text, button, check box, slider, picture and
// container.
#ifndef GUI_WIDGET_H
#define GUI_WIDGET_H

#include "core/keyboard.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "gui/object.h"
#include "gui/theme/theme-engine.h"

namespace GUI {

enum : uint16 {
	kWidgetFlagEnabled = 0x001,
	kWidgetFlagInvisible = 0x002,
	kWidgetFlagHighlighted = 0x004,
	kWidgetFlagBorder = 0x008,
	kWidgetFlagRestoreBackground = 0x020,
	kWidgetFlagWantsTickle = 0x080,
	kWidgetFlagTracksMouse = 0x100,
	kWidgetFlagKeepsFocus = 0x200,
	kWidgetFlagNoDrag = 0x400
};

enum : uint32 {
	kWidgetTypeStaticText = makeCommand('T', 'E', 'X', 'T'),
	kWidgetTypeButton = makeCommand('B', 'T', 'T', 'N'),
	kWidgetTypeCheckbox = makeCommand('C', 'H', 'K', 'B'),
	kWidgetTypeSlider = makeCommand('S', 'L', 'D', 'E'),
	kWidgetTypeGraphics = makeCommand('G', 'F', 'X', 'W'),
	kWidgetTypeContainer = makeCommand('C', 'T', 'N', 'R'),
	kWidgetTypeEditText = makeCommand('E', 'D', 'I', 'T'),
	kWidgetTypeList = makeCommand('L', 'I', 'S', 'T'),
	kWidgetTypePopUp = makeCommand('P', 'O', 'P', 'U'),
	kWidgetTypeScrollBar = makeCommand('S', 'C', 'R', 'B'),
	kWidgetTypeTab = makeCommand('T', 'A', 'B', 'W')
};

class Widget : public GuiObject {
public:
	// Both link the widget at the head of the boss's chain.
	Widget(GuiObject *boss, int x, int y, int w, int h);
	Widget(GuiObject *boss, const Common::String &name);
	// Deletes the rest of the chain after this widget, then its own children.
	~Widget() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	int16 getAbsX() const override { return (int16)(_x + _boss->getChildX()); }
	int16 getAbsY() const override { return (int16)(_y + _boss->getChildY()); }
	// The flag, and the theme's "Dialog.<name>.Visible" (1 when not set) as of the last layout.
	bool isVisible() const override { return _themeVisible && !(_flags & kWidgetFlagInvisible); }
	// Takes the rectangle from the theme when named, and reads the theme's switches again.
	void reflowLayout() override;
	// Queues the widget's drawing (and its children's) in the theme when it and its boss are visible.
	void draw() override;
	void releaseFocus() override { _boss->releaseFocus(); }

	virtual void setPos(int x, int y) {
		_x = (int16)x;
		_y = (int16)y;
	}
	virtual void setSize(int w, int h) {
		_w = (uint16)w;
		_h = (uint16)h;
	}
	virtual void handleMouseDown(int x, int y, int button, int clickCount) {
		(void)x, (void)y, (void)button, (void)clickCount;
	}
	virtual void handleMouseUp(int x, int y, int button, int clickCount) {
		(void)x, (void)y, (void)button, (void)clickCount;
	}
	virtual void handleMouseEntered(int button) { (void)button; }
	virtual void handleMouseLeft(int button) { (void)button; }
	virtual void handleMouseMoved(int x, int y, int button) { (void)x, (void)y, (void)button; }
	virtual void handleMouseWheel(int x, int y, int direction) { (void)x, (void)y, (void)direction; }
	// Whether the key was taken.
	virtual bool handleKeyDown(Common::KeyState state) { return (void)state, false; }
	virtual bool handleKeyUp(Common::KeyState state) { return (void)state, false; }
	virtual void handleTickle() {}
	virtual bool wantsFocus() { return false; }

	void resize(int x, int y, int w, int h) {
		setPos(x, y);
		setSize(w, h);
	}
	void setFlags(int flags);
	void clearFlags(int flags);
	int getFlags() const { return _flags; }
	uint32 getType() const { return _type; }
	// Changes the enabled flag; a change asks the boss to redraw.
	void setEnabled(bool enabled);
	// The flag, and the theme's "Dialog.<name>.Enabled" (1 when not set) as of the last layout.
	bool isEnabled() const { return _themeEnabled && (_flags & kWidgetFlagEnabled) != 0; }
	void setVisible(bool visible);
	bool hasFocus() const { return _hasFocus; }
	void receivedFocus() {
		_hasFocus = true;
		receivedFocusWidget();
	}
	void lostFocus() {
		_hasFocus = false;
		lostFocusWidget();
	}
	GuiObject *boss() const { return _boss; }
	Widget *next() const { return _next; }
	void setNext(Widget *w) { _next = w; }
	ThemeEngine::State getDrawState() const { return _state; }

	// The first widget of the chain whose rectangle holds the point (boss coordinates), asked for the
	// widget at the point inside it; null for none.
	static Widget *findWidgetInChain(Widget *first, int x, int y);
	// The first widget of the chain with exactly that name; null for none.
	static Widget *findWidgetInChain(Widget *first, const Common::String &name);

protected:
	virtual void drawWidget() = 0;
	virtual void receivedFocusWidget() {}
	virtual void lostFocusWidget() {}
	// Sets or clears the highlight (the hover look of an enabled widget) and draws the widget.
	void showHighlight(bool highlighted);
	// The widget at the point (relative to this one); the widget itself by default.
	virtual Widget *findWidget(int x, int y) { return (void)x, (void)y, this; }

	uint32 _type;
	GuiObject *_boss;
	Widget *_next;
	bool _hasFocus;
	ThemeEngine::State _state;
	uint16 _flags;

private:
	void init();
	// Looks the theme's switches of the name up once, for every draw and event until the next layout.
	void readThemeSwitches();

	bool _themeEnabled, _themeVisible;
};

class StaticTextWidget : public Widget {
public:
	StaticTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text,
	                 Graphics::TextAlign align);
	// Aligned as the theme says for the name.
	StaticTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text);

	// A change is drawn at once over a restored background.
	void setLabel(const Common::String &label);
	// The number in decimal; not redrawn.
	void setValue(int value);
	const Common::String &getLabel() const { return _label; }
	void setAlign(Graphics::TextAlign align) { _align = align; }
	Graphics::TextAlign getAlign() const { return _align; }

protected:
	void drawWidget() override;

	Common::String _label;
	Graphics::TextAlign _align;
};

class ButtonWidget : public StaticTextWidget, public CommandSender {
public:
	ButtonWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label, uint32 cmd = 0,
	             uint8 hotkey = 0);
	ButtonWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint32 cmd = 0,
	             uint8 hotkey = 0);

	uint32 getCmd() const { return _cmd; }
	void setCmd(uint32 cmd) { _cmd = cmd; }
	uint8 getHotKey() const { return _hotkey; }

	// Sends the command when released inside an enabled button.
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;

protected:
	void drawWidget() override;

	uint32 _cmd;
	uint8 _hotkey;
};

class CheckboxWidget : public ButtonWidget {
public:
	CheckboxWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label, uint32 cmd = 0,
	               uint8 hotkey = 0);
	CheckboxWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint32 cmd = 0,
	               uint8 hotkey = 0);

	void handleMouseUp(int x, int y, int button, int clickCount) override;
	// Stores and draws a change; sends the command with the state in every case.
	void setState(bool state);
	void toggleState() { setState(!_ticked); }
	bool getState() const { return _ticked; }

protected:
	void drawWidget() override;

	bool _ticked;
};

class SliderWidget : public Widget, public CommandSender {
public:
	SliderWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd = 0);
	SliderWidget(GuiObject *boss, const Common::String &name, uint32 cmd = 0);

	void setValue(int value) { _value = value; }
	int getValue() const { return _value; }
	void setMinValue(int value) { _valueMin = value; }
	int getMinValue() const { return _valueMin; }
	void setMaxValue(int value) { _valueMax = value; }
	int getMaxValue() const { return _valueMax; }
	bool isDragging() const { return _isDragging; }

	void handleMouseMoved(int x, int y, int button) override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseWheel(int x, int y, int direction) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;

	// The length of the bar that shows the value; the pixel position of a value; the value at a pixel
	// position (clamped). An empty range or a one-pixel slider gives the range's start.
	int valueToBarWidth(int value) const;
	int valueToPos(int value) const;
	int posToValue(int pos) const;

protected:
	void drawWidget() override;
	// Stores, draws and announces a value that differs from the current one.
	void changeValue(int value);

	uint32 _cmd;
	int _value, _valueMin, _valueMax;
	bool _isDragging;
};

class GraphicsWidget : public Widget {
public:
	GraphicsWidget(GuiObject *boss, int x, int y, int w, int h);
	GraphicsWidget(GuiObject *boss, const Common::String &name);
	~GraphicsWidget() override;

	// A copy of the picture; empty for none or one without pixels.
	void setGfx(const Graphics::Surface *gfx);
	// A 2-byte picture of one colour; -1 for the widget's own width or height.
	void setGfx(int w, int h, int r, int g, int b);
	void useAlpha(int alpha) { _alpha = alpha; }
	void useThemeTransparency(bool enable) { _transparency = enable; }
	const Graphics::Surface &getGfx() const { return _gfx; }

protected:
	void drawWidget() override;

	Graphics::Surface _gfx;
	int _alpha;
	bool _transparency;
};

// A framed box whose children take it as boss; the mouse stays with the container itself.
class ContainerWidget : public Widget {
public:
	ContainerWidget(GuiObject *boss, int x, int y, int w, int h);
	ContainerWidget(GuiObject *boss, const Common::String &name);

protected:
	void drawWidget() override;
};

} // End of namespace GUI

#endif
