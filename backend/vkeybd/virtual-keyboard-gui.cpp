/*
 * Runs the on-screen keyboard as a modal loop above a saved copy of the overlay. Moves, typed text
 * and caret blinks do not paint the overlay themselves: they widen one dirty rectangle, and redraw
 * composes that region from the copy, the keyboard picture and the text line before sending it out
 * in one piece. initMode supplies the picture and the text area and should come before run, which
 * needs the picture's size to place it. run then takes the copy, loops until _displaying is
 * cleared and puts the copy back.
 */
#include "backend/vkeybd/virtual-keyboard-gui.h"

#include <string.h>

#include "core/events.h"
#include "core/system.h"
#include "core/util.h"
#include "graphics/cursorman.h"
#include "graphics/font.h"
#include "graphics/fontman.h"

namespace Common {

namespace {

GuiManagerSeam *s_guiManager = nullptr;

// With no manager installed this is false, and run then shows, clears and hides the overlay
// itself.
bool guiIsActive() {
	return s_guiManager && s_guiManager->isActive();
}

// The crosshair's colours, red, green, blue and a spare byte each: two whites, light and dark grey.
const byte kCursorPalette[] = {255, 255, 255, 0, 255, 255, 255, 0, 171, 171, 171, 0, 87, 87, 87, 0};

const int kCursorSize = 16;
const int kCursorHotspot = 7;
// Lies outside the palette indices 0 to 3 that animateCursor paints with, so no arm of the
// crosshair can be taken for background.
const byte kCursorTransparent = 0xFF;

// Edges closer than this snap the keyboard onto the screen's edge.
const int kSnapDistance = 9;

// Copies src into dst with its top-left corner at (x, y), leaving out the pixels of the key colour;
// what lies outside dst is cut off. Only 2-byte surfaces are copied.
void blitTransparent(Graphics::Surface *dst, const Graphics::Surface *src, int x, int y, uint16 key) {
	if (!src || !src->pixels || !dst->pixels || dst->bytesPerPixel != 2 || src->bytesPerPixel != 2)
		return;
	// A negative position skips the hidden part of the source: with x = -3 and a width of 10,
	// copying starts at source column 3, 7 columns remain and x becomes 0.
	int srcX = 0, srcY = 0;
	int w = src->width, h = src->height;
	if (x < 0) {
		srcX = -x;
		w += x;
		x = 0;
	}
	if (y < 0) {
		srcY = -y;
		h += y;
		y = 0;
	}
	// x and y are no longer negative here, so only the far edges are left to cut. A picture wholly
	// outside ends with w or h at 0 or less.
	w = MIN<int>(w, dst->width - x);
	h = MIN<int>(h, dst->height - y);
	if (w <= 0 || h <= 0)
		return;

	for (int row = 0; row < h; ++row) {
		const uint16 *s = (const uint16 *)src->getBasePtr(srcX, srcY + row);
		uint16 *d = (uint16 *)dst->getBasePtr(x, y + row);
		for (int col = 0; col < w; ++col) {
			if (s[col] != key)
				d[col] = s[col];
		}
	}
}

} // End of anonymous namespace

GuiManagerSeam *getGuiManagerSeam() {
	return s_guiManager;
}

void setGuiManagerSeam(GuiManagerSeam *gui) {
	s_guiManager = gui;
}

VirtualKeyboardGUI::VirtualKeyboardGUI(VirtualKeyboard *kbd)
    : _system(g_system), _kbd(kbd), _kbdSurface(nullptr), _kbdTransparentColor(0), _drag(false),
      _displayEnabled(false), _dispFont(nullptr), _dispX(0), _dispY(0), _dispI(0), _dispForeColor(0),
      _dispBackColor(0), _lastScreenChanged(0), _screenW(0), _screenH(0), _displaying(false), _firstRun(true),
      _drawCaret(false), _caretX(0), _cursorAnimateCounter(0), _cursorAnimateTimer(0), _cursorPainted(false) {
	if (_system) {
		_lastScreenChanged = _system->getScreenChangeID();
		_screenW = _system->getOverlayWidth();
		_screenH = _system->getOverlayHeight();
	}
	memset(_cursor, kCursorTransparent, sizeof(_cursor));
	// Makes the rectangle invalid, so that the first extendDirtyRect takes its argument as it is
	// instead of joining it with an area at the origin.
	resetDirtyRect();
}

VirtualKeyboardGUI::~VirtualKeyboardGUI() {
	_overlayBackup.free();
	_dispSurface.free();
}

void VirtualKeyboardGUI::initSize(int16 w, int16 h) {
	_screenW = w;
	_screenH = h;
}

// The picture is borrowed from the mode, which must keep it while it is shown here. A mode without
// a picture gives an empty bound, and redraw then draws no keyboard.
void VirtualKeyboardGUI::initMode(VirtualKeyboard::Mode *mode) {
	_kbdSurface = mode->image;
	_kbdTransparentColor = mode->transparentColor;
	_kbdBound.setWidth(_kbdSurface ? (int16)_kbdSurface->width : 0);
	_kbdBound.setHeight(_kbdSurface ? (int16)_kbdSurface->height : 0);

	setupDisplayArea(mode->displayArea, mode->displayFontColor);

	if (_displaying) {
		extendDirtyRect(_kbdBound);
		redraw();
	}
}

// Clearing _displaying also ends a running loop. The picture belongs to the mode, so the pointer
// is dropped and nothing is freed.
void VirtualKeyboardGUI::reset() {
	_kbdBound = Rect(0, 0, 0, 0);
	_drag = false;
	_displaying = false;
	_firstRun = true;
	_lastScreenChanged = _system ? _system->getScreenChangeID() : 0;
	_kbdSurface = nullptr;
}

void VirtualKeyboardGUI::startDrag(int16 x, int16 y) {
	_drag = true;
	_dragPoint.x = x;
	_dragPoint.y = y;
}

void VirtualKeyboardGUI::checkScreenChanged() {
	if (_lastScreenChanged != _system->getScreenChangeID())
		screenChanged();
}

void VirtualKeyboardGUI::run() {
	// The copy must hold the whole overlay as it is now, whatever size was last announced.
	_screenW = _system->getOverlayWidth();
	_screenH = _system->getOverlayHeight();

	// Only the first run after construction or reset uses the alignments; later runs open the
	// keyboard where it was last left. _displaying is still false, so this move draws nothing.
	if (_firstRun) {
		_firstRun = false;
		moveToDefaultPosition();
	}

	// An open dialog already has the overlay in use, and clearing it would wipe the dialog out of
	// the copy taken next.
	if (!guiIsActive()) {
		_system->showOverlay();
		_system->clearOverlay();
	}

	// Taken before anything of the keyboard is drawn, since redraw uses it as background and the
	// end of run restores it. MAX keeps a negative size from turning into a huge unsigned one.
	_overlayBackup.create((uint16)MAX<int16>(_screenW, 0), (uint16)MAX<int16>(_screenH, 0), 2);
	if (_overlayBackup.pixels)
		_system->grabOverlay((uint16 *)_overlayBackup.pixels, _overlayBackup.width);

	setupCursor();
	// Needs the copy to exist, because extendDirtyRect clips to its size.
	forceRedraw();
	_displaying = true;
	mainLoop();
	removeCursor();

	// The size comes from the copy itself, which screenChanged may have replaced during the loop.
	if (_overlayBackup.pixels)
		_system->copyRectToOverlay((const uint16 *)_overlayBackup.pixels, _overlayBackup.width, 0, 0,
		                           _overlayBackup.width, _overlayBackup.height);
	if (!guiIsActive())
		_system->hideOverlay();

	_overlayBackup.free();
	_dispSurface.free();
	// The text surface is gone, so the text line stays off until initMode sets it up again.
	_displayEnabled = false;
}

void VirtualKeyboardGUI::mainLoop() {
	EventManager *eventMan = _system->getEventManager();
	if (!eventMan) {
		// Nothing could ever close the keyboard.
		_displaying = false;
		return;
	}

	// Each pass brings the text, caret and cursor up to date, draws, and then empties the event
	// queue. Clearing _displaying does not stop the inner loop, so events already waiting are
	// still handled; only a quit returns at once.
	while (_displaying) {
		if (_kbd->getKeyQueue().hasStringChanged())
			updateDisplay();
		animateCaret();
		animateCursor();
		redraw();
		_system->updateScreen();

		Event event;
		while (eventMan->pollEvent(event)) {
			switch (event.type) {
				case EVENT_MOUSEMOVE:
					// _dragPoint is the grabbed spot inside the picture, so it stays under the
					// pointer: grabbed at (20, 5) with the mouse now at (120, 85), the corner goes
					// to (100, 80).
					if (_drag)
						move((int16)(event.mouse.x - _dragPoint.x), (int16)(event.mouse.y - _dragPoint.y));
					break;
				case EVENT_LBUTTONDOWN:
					if (_kbdBound.contains(event.mouse))
						_kbd->handleMouseDown((int16)(event.mouse.x - _kbdBound.left),
						                      (int16)(event.mouse.y - _kbdBound.top));
					break;
				case EVENT_LBUTTONUP:
					if (_kbdBound.contains(event.mouse))
						_kbd->handleMouseUp((int16)(event.mouse.x - _kbdBound.left),
						                    (int16)(event.mouse.y - _kbdBound.top));
					break;
				case EVENT_QUIT:
					_system->quit();
					_displaying = false;
					return;
				case EVENT_SCREEN_CHANGED:
					screenChanged();
					break;
				default:
					break;
			}
		}

		// Gives up the processor between passes and so limits the loop to about 100 passes a
		// second.
		_system->delayMillis(10);
	}
}

// On a 320 pixel wide overlay a centred 200 pixel picture starts at 60. A 400 pixel one starts at
// -40 and loses the same amount on both sides. The result still goes through the snapping in move.
void VirtualKeyboardGUI::moveToDefaultPosition() {
	const int kbdW = _kbdBound.width(), kbdH = _kbdBound.height();
	int x = 0, y = 0;
	if (_screenW != kbdW) {
		switch (_kbd->getHAlignment()) {
			case VirtualKeyboard::kAlignLeft:
				x = 0;
				break;
			case VirtualKeyboard::kAlignCentre:
				x = (_screenW - kbdW) / 2;
				break;
			case VirtualKeyboard::kAlignRight:
				x = _screenW - kbdW;
				break;
		}
	}
	if (_screenH != kbdH) {
		switch (_kbd->getVAlignment()) {
			case VirtualKeyboard::kAlignTop:
				y = 0;
				break;
			case VirtualKeyboard::kAlignMiddle:
				y = (_screenH - kbdH) / 2;
				break;
			case VirtualKeyboard::kAlignBottom:
				y = _screenH - kbdH;
				break;
		}
	}
	move((int16)x, (int16)y);
}

// The old and the new place are both marked dirty, so the background reappears where the picture
// was. With a screen width of 320 and a picture width of 200, x = 7 snaps to 0 and x = 113 to 120.
// The far edge is tested last and wins when both are near.
void VirtualKeyboardGUI::move(int16 x, int16 y) {
	if (_displaying)
		extendDirtyRect(_kbdBound);

	int nx = x, ny = y;
	const int farX = _screenW - _kbdBound.width();
	const int farY = _screenH - _kbdBound.height();
	if (ABS(nx) <= kSnapDistance)
		nx = 0;
	if (ABS(nx - farX) <= kSnapDistance)
		nx = farX;
	if (ABS(ny) <= kSnapDistance)
		ny = 0;
	if (ABS(ny - farY) <= kSnapDistance)
		ny = farY;

	// The text line is stored in overlay coordinates and shifts by the same distance as the
	// picture. This has to happen before moveTo overwrites the old corner.
	_dispX = (int16)(_dispX + nx - _kbdBound.left);
	_dispY = (int16)(_dispY + ny - _kbdBound.top);
	_kbdBound.moveTo((int16)nx, (int16)ny);

	if (_displaying) {
		extendDirtyRect(_kbdBound);
		redraw();
	}
}

// The GUI adapts first, so that whatever it changes on the overlay is part of the copy taken
// below.
void VirtualKeyboardGUI::screenChanged() {
	GuiManagerSeam *gui = getGuiManagerSeam();
	if (gui)
		gui->checkScreenChange();
	// Recorded even if the size turns out unchanged, or checkScreenChanged would react to the same
	// change again.
	_lastScreenChanged = _system->getScreenChangeID();

	const int16 newW = _system->getOverlayWidth();
	const int16 newH = _system->getOverlayHeight();
	if (newW == _screenW && newH == _screenH)
		return;
	_screenW = newW;
	_screenH = newH;

	_overlayBackup.create((uint16)MAX<int16>(_screenW, 0), (uint16)MAX<int16>(_screenH, 0), 2);
	if (_overlayBackup.pixels)
		_system->grabOverlay((uint16 *)_overlayBackup.pixels, _overlayBackup.width);
	// What was dirty on the old screen means nothing on the new one.
	resetDirtyRect();

	// The description is asked again for pictures fitting the new size; without them the keyboard
	// closes.
	if (!_kbd->checkModeResolutions()) {
		_displaying = false;
		return;
	}
	moveToDefaultPosition();
}

// Both limits are strict, so an empty display area, as in a mode that defines none, suits no font
// and leaves the text line off.
bool VirtualKeyboardGUI::fontIsSuitable(const Graphics::Font *font, const Rect &rect) const {
	return font && font->getMaxCharWidth() < rect.width() && font->getFontHeight() < rect.height();
}

void VirtualKeyboardGUI::setupDisplayArea(const Rect &r, uint16 foreColor) {
	Graphics::FontManager &fonts = Graphics::FontManager::instance();
	static const Graphics::FontManager::FontUsage kUsages[] = {Graphics::FontManager::kFontUsageBigGUI,
	                                                           Graphics::FontManager::kFontUsageGUI,
	                                                           Graphics::FontManager::kFontUsageConsole};
	_dispFont = nullptr;
	for (uint i = 0; i < sizeof(kUsages) / sizeof(kUsages[0]) && !_dispFont; ++i) {
		const Graphics::Font *font = fonts.getFontByUsage(kUsages[i]);
		if (fontIsSuitable(font, r))
			_dispFont = font;
	}
	if (!_dispFont) {
		_displayEnabled = false;
		return;
	}

	// r is relative to the picture, and the line is centred vertically: an area 30 high with a
	// font 14 high starts the text 8 pixels down.
	_dispX = (int16)(_kbdBound.left + r.left);
	_dispY = (int16)(_kbdBound.top + r.top + (r.height() - _dispFont->getFontHeight()) / 2);
	_dispI = 0;
	_dispForeColor = foreColor;
	// Serves as the key colour that redraw leaves out, so it only has to differ from the text
	// colour. It does even when the sum wraps: 0xFFFF gives 0x00FE.
	_dispBackColor = (uint16)(foreColor + 0xFF);
	_dispSurface.create((uint16)r.width(), (uint16)_dispFont->getFontHeight(), 2);
	if (!_dispSurface.pixels) {
		_displayEnabled = false;
		return;
	}
	_dispSurface.fillRect(Rect(_dispSurface.width, _dispSurface.height), _dispBackColor);
	_displayEnabled = true;
}

// Returns the index after the last character that fits. With a width of 20 and characters of 8,
// the sum reaches 24 at the third, which is taken back, giving startIndex + 2.
uint VirtualKeyboardGUI::calculateEndIndex(const String &str, uint startIndex) const {
	int w = 0;
	uint i = startIndex;
	while (w <= _dispSurface.width && i < str.size())
		w += _dispFont->getCharWidth((byte)str[i++]);
	if (w > _dispSurface.width)
		--i;
	return i;
}

void VirtualKeyboardGUI::updateDisplay() {
	if (!_displayEnabled)
		return;

	const uint cursorPos = _kbd->getKeyQueue().getInsertIndex();
	const String wholeText = _kbd->getKeyQueue().getString();

	// Scroll so that the caret stays in view.
	if (_dispI > cursorPos)
		_dispI = cursorPos;
	// Ends at the latest when _dispI reaches cursorPos, as the end index is not below the start.
	// With two characters fitting and the caret at 5, _dispI stops at 3.
	while (calculateEndIndex(wholeText, _dispI) < cursorPos)
		++_dispI;
	const uint endIndex = calculateEndIndex(wholeText, _dispI);

	_dispSurface.fillRect(Rect(_dispSurface.width, _dispSurface.height), _dispBackColor);
	const String visible(wholeText.c_str() + _dispI, endIndex - _dispI);
	_dispFont->drawString(&_dispSurface, visible, 0, 0, _dispSurface.width, _dispForeColor,
	                      Graphics::kHAlignLeft, 0, true);

	_caretX = (int16)_dispFont->getStringWidth(String(wholeText.c_str() + _dispI, cursorPos - _dispI));
	// The fill above erased the caret, so it is painted again if it is in its visible phase.
	if (_drawCaret)
		drawCaret(true);

	extendDirtyRect(
	    Rect(_dispX, _dispY, (int16)(_dispX + _dispSurface.width), (int16)(_dispY + _dispSurface.height)));
}

void VirtualKeyboardGUI::drawCaret(bool draw) {
	_dispSurface.vLine(_caretX, 0, _dispSurface.height, draw ? _dispForeColor : _dispBackColor);
}

void VirtualKeyboardGUI::animateCaret() {
	if (!_displayEnabled)
		return;

	// Visible in the first half of each 500 ms period: 1200 ms leaves 200 and shows it, 1300 ms
	// leaves 300 and hides it. Work is done only when the phase flips.
	const bool show = _system->getMillis() % 500 < 250;
	if (show == _drawCaret)
		return;
	_drawCaret = show;
	drawCaret(show);
	extendDirtyRect(Rect((int16)(_dispX + _caretX), _dispY, (int16)(_dispX + _caretX + 1),
	                     (int16)(_dispY + _dispSurface.height)));
}

// Pushes an empty cursor as a place for animateCursor to replace, leaving the previous cursor
// beneath untouched. removeCursor must undo both pushes.
void VirtualKeyboardGUI::setupCursor() {
	Graphics::CursorManager &cursors = Graphics::CursorManager::instance();
	cursors.pushCursorPalette(kCursorPalette, 0, 4);
	cursors.pushCursor(nullptr, 0, 0, 0, 0, 0, 1, nullptr);
	cursors.showMouse(true);
}

void VirtualKeyboardGUI::animateCursor() {
	const uint32 now = _system->getMillis();
	if (_cursorPainted && now <= _cursorAnimateTimer + 250)
		return;
	_cursorPainted = true;

	// Row and column 7, leaving the centre (6 to 8) open.
	const byte color = (byte)_cursorAnimateCounter;
	// In row 7 the arms fill columns 0 to 5 and 9 to 14. Row and column 15 stay empty, which makes
	// 7 the exact centre.
	for (int i = 0; i < 6; ++i) {
		_cursor[kCursorHotspot * kCursorSize + i] = color;
		_cursor[kCursorHotspot * kCursorSize + 9 + i] = color;
		_cursor[i * kCursorSize + kCursorHotspot] = color;
		_cursor[(9 + i) * kCursorSize + kCursorHotspot] = color;
	}
	Graphics::CursorManager::instance().replaceCursor(_cursor, kCursorSize, kCursorSize, kCursorHotspot,
	                                                  kCursorHotspot, kCursorTransparent, 1, nullptr);
	_cursorAnimateTimer = now;
	_cursorAnimateCounter = (_cursorAnimateCounter + 1) % 4;
}

void VirtualKeyboardGUI::removeCursor() {
	Graphics::CursorManager &cursors = Graphics::CursorManager::instance();
	cursors.popCursor();
	cursors.popCursorPalette();
}

// The clipping is what lets redraw copy rows out of the backup without checking bounds itself.
void VirtualKeyboardGUI::extendDirtyRect(const Rect &r) {
	if (_dirtyRect.isValidRect())
		_dirtyRect.extend(r);
	else
		_dirtyRect = r;
	_dirtyRect.clip(Rect((int16)_overlayBackup.width, (int16)_overlayBackup.height));
}

void VirtualKeyboardGUI::resetDirtyRect() {
	_dirtyRect.setWidth(-1);
}

// Composing in a temporary surface keeps half-drawn states off the overlay. If that surface cannot
// be created, the region stays dirty and the next call tries again.
void VirtualKeyboardGUI::redraw() {
	const int w = _dirtyRect.width(), h = _dirtyRect.height();
	if (w < 1 || h < 1 || !_overlayBackup.pixels)
		return;

	Graphics::Surface surf;
	surf.create((uint16)w, (uint16)h, 2);
	if (!surf.pixels)
		return;
	for (int row = 0; row < h; ++row)
		memcpy(surf.getBasePtr(0, row), _overlayBackup.getBasePtr(_dirtyRect.left, _dirtyRect.top + row),
		       (size_t)w * 2);

	// Positions are relative to the dirty region and may be negative: a picture at 40 and a region
	// from 50 give -10, and the first 10 columns are skipped.
	blitTransparent(&surf, _kbdSurface, _kbdBound.left - _dirtyRect.left, _kbdBound.top - _dirtyRect.top,
	                _kbdTransparentColor);
	if (_displayEnabled)
		blitTransparent(&surf, &_dispSurface, _dispX - _dirtyRect.left, _dispY - _dirtyRect.top,
		                _dispBackColor);

	_system->copyRectToOverlay((const uint16 *)surf.pixels, surf.width, _dirtyRect.left, _dirtyRect.top, w,
	                           h);
	surf.free();
	resetDirtyRect();
}

void VirtualKeyboardGUI::forceRedraw() {
	updateDisplay();
	extendDirtyRect(Rect((int16)_overlayBackup.width, (int16)_overlayBackup.height));
	redraw();
}

} // End of namespace Common
