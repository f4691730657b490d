// The virtual keyboard's display: it composes the keyboard picture of the current mode and a one-line
// text of the typed keys over a copy of what the overlay showed when the keyboard opened, copies every
// changed region into the overlay, blinks a caret, animates a crosshair cursor, lets the keyboard be
// dragged by its background and adapts to a new overlay size.
#ifndef BACKEND_VKEYBD_VIRTUAL_KEYBOARD_GUI_H
#define BACKEND_VKEYBD_VIRTUAL_KEYBOARD_GUI_H

#include "backend/vkeybd/virtual-keyboard.h"
#include "core/rect.h"
#include "graphics/surface.h"

class OSystem;

namespace Graphics {
class Font;
}

namespace Common {

// What the display asks of the GUI manager, which is built above the backend: whether a GUI dialog is
// open (then the overlay is the GUI's and stays shown), and letting the GUI adapt to a new screen.
class GuiManagerSeam {
public:
	virtual ~GuiManagerSeam() {}
	// True while at least one GUI dialog is open.
	virtual bool isActive() = 0;
	// Lets the GUI and its theme adapt when the screen changed since it last looked; whether it did.
	virtual bool checkScreenChange() = 0;
};

// The installed GUI manager, not owned (GUI::GuiManager installs itself when it is created); null while
// there is none (then no dialog counts as open).
GuiManagerSeam *getGuiManagerSeam();
// Installs the GUI manager, not owned; null removes it.
void setGuiManagerSeam(GuiManagerSeam *gui);

class VirtualKeyboardGUI {
public:
	// The keyboard owns the display and outlives it.
	explicit VirtualKeyboardGUI(VirtualKeyboard *kbd);
	// Frees the overlay copy and the text surface.
	~VirtualKeyboardGUI();

	VirtualKeyboardGUI(const VirtualKeyboardGUI &) = delete;
	VirtualKeyboardGUI &operator=(const VirtualKeyboardGUI &) = delete;

	// The overlay size the keyboard is placed in.
	void initSize(int16 w, int16 h);
	// Takes the mode's picture, transparent colour and text display; redraws when displaying.
	void initMode(VirtualKeyboard::Mode *mode);
	// The modal loop: shows the keyboard over the overlay until close (or a quit, or a screen change
	// the pack cannot follow), then restores the overlay.
	void run();
	// Ends the loop after its current pass.
	void close() { _displaying = false; }
	bool isDisplaying() const { return _displaying; }
	// Back to the state after construction: no picture, placed at the default position by the next
	// run.
	void reset();
	// A drag of the keyboard from (x, y) of the picture begins; endDrag ends it.
	void startDrag(int16 x, int16 y);
	void endDrag() { _drag = false; }
	// Adapts to a new screen when the system's screen change id moved on.
	void checkScreenChanged();

	// Where the picture lies on the overlay (its size is the picture's).
	const Rect &getBounds() const { return _kbdBound; }
	// Whether the current mode shows the typed text.
	bool isTextDisplayed() const { return _displayEnabled; }
	// The index of the first character of the display string that is shown.
	uint getFirstVisibleIndex() const { return _dispI; }
	bool isDragging() const { return _drag; }

	// Moves the picture's top-left corner to (x, y), snapping to the screen edges within 9 pixels.
	void move(int16 x, int16 y);
	// Places the picture by the keyboard's alignments.
	void moveToDefaultPosition();

private:
	void mainLoop();
	void screenChanged();
	void setupDisplayArea(const Rect &r, uint16 foreColor);
	bool fontIsSuitable(const Graphics::Font *font, const Rect &rect) const;
	void updateDisplay();
	uint calculateEndIndex(const String &str, uint startIndex) const;
	void drawCaret(bool draw);
	void animateCaret();
	void setupCursor();
	void animateCursor();
	void removeCursor();
	void redraw();
	void forceRedraw();
	void extendDirtyRect(const Rect &r);
	void resetDirtyRect();

	OSystem *_system;
	VirtualKeyboard *_kbd;
	Rect _kbdBound;
	Graphics::Surface *_kbdSurface; // the current mode's picture; not owned
	uint16 _kbdTransparentColor;
	Point _dragPoint;
	bool _drag;
	Graphics::Surface _overlayBackup;
	Rect _dirtyRect;
	bool _displayEnabled;
	Graphics::Surface _dispSurface;
	const Graphics::Font *_dispFont;
	int16 _dispX, _dispY;
	uint _dispI;
	uint16 _dispForeColor, _dispBackColor;
	int _lastScreenChanged;
	int16 _screenW, _screenH;
	bool _displaying;
	bool _firstRun;
	bool _drawCaret;
	int16 _caretX;
	int _cursorAnimateCounter;
	uint32 _cursorAnimateTimer;
	bool _cursorPainted; // the crosshair has been painted since construction
	byte _cursor[2048];
};

} // End of namespace Common

#endif
