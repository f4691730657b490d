// Scroll bar geometry, clicks, dragging and drawing.
#include "gui/scrollbar.h"

#include "gui/gui-manager.h"

namespace GUI {

// Turns a window of entries into a handle's pixel position and back. The owner sets the counts and
// the position and calls recalc; clicks, drags and wheel steps then change _position here and pass
// its old value to checkBounds, which clamps it and, if it moved, redraws and sends the command.
// _dragPart, set by a press on an arrow or the handle and cleared on release, steers both dragging
// and which part is drawn highlighted.
ScrollBarWidget::ScrollBarWidget(GuiObject *boss, int x, int y, int w, int h)
    : Widget(boss, x, y, w, h), CommandSender(boss), _hoverPart(kNoPart), _handleHeight(0), _handleTop(0),
      _dragPart(kNoPart), _dragOffset(0), _entryCount(0), _pageSize(0), _position(0) {
	setFlags(kWidgetFlagEnabled | kWidgetFlagRestoreBackground | kWidgetFlagWantsTickle |
	         kWidgetFlagTracksMouse);
	_type = kWidgetTypeScrollBar;
}

// With h 100, w 10, page 10 and 40 entries the handle is 78 * 10 / 40 = 19 high, and the last
// position, 30, puts its top at 10 + 59 * 30 / 30 + 1 = 70. The test on _pageSize also keeps both
// divisors above zero.
void ScrollBarWidget::recalc() {
	const int w = _w, h = _h;
	if (_pageSize < _entryCount) {
		_handleHeight = (h - 2 * w - 2) * _pageSize / _entryCount;
		// With 200 entries the same bar would give 78 * 10 / 200 = 3, which is raised to 11.
		if (_handleHeight < w + 1)
			_handleHeight = w + 1;
		_handleTop = w + (h - 2 * w - _handleHeight - 2) * _position / (_entryCount - _pageSize) + 1;
		if (_handleTop < 0)
			_handleTop = 0;
		setVisible(true);
	} else {
		_handleHeight = h - 2 * w - 2;
		_handleTop = w + 1;
		setVisible(false);
	}
}

void ScrollBarWidget::checkBounds(int old) {
	if (_pageSize >= _entryCount || _position < 0)
		_position = 0;
	else if (_position > _entryCount - _pageSize)
		_position = _entryCount - _pageSize;

	if (_position == old)
		return;
	recalc();
	draw();
	sendCommand(kSetPositionCmd, (uint32)_position);
}

void ScrollBarWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	(void)x;
	(void)button;
	(void)clickCount;
	if (_pageSize >= _entryCount)
		return;

	const int old = _position;
	const int w = _w, h = _h;
	if (y <= w + 1) {
		_position--;
		_dragPart = kUpArrowPart;
	} else if (y >= h - w - 1) {
		_position++;
		_dragPart = kDownArrowPart;
	} else if (y < _handleTop) {
		// One entry of overlap stays in view: a page of 10 moves by 9.
		_position -= _pageSize - 1;
	} else if (y < _handleTop + _handleHeight) {
		_dragPart = kSliderPart;
		// Remembers where the handle was grabbed, so that it does not jump to the pointer on the
		// first move.
		_dragOffset = y - _handleTop;
	} else {
		_position += _pageSize - 1;
	}
	checkBounds(old);
}

void ScrollBarWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)x;
	(void)y;
	(void)button;
	(void)clickCount;
	_dragPart = kNoPart;
}

void ScrollBarWidget::handleMouseEntered(int button) {
	(void)button;
	setFlags(kWidgetFlagHighlighted);
}

void ScrollBarWidget::handleMouseLeft(int button) {
	(void)button;
	clearFlags(kWidgetFlagHighlighted);
	_hoverPart = kNoPart;
	draw();
}

void ScrollBarWidget::handleMouseMoved(int x, int y, int button) {
	(void)x;
	(void)button;
	if (_pageSize >= _entryCount)
		return;

	const int w = _w, h = _h;
	if (_dragPart == kSliderPart) {
		const int old = _position;
		_handleTop = y - _dragOffset;
		// The upper limit first, so a handle that fills the track stays at the track's top.
		if (_handleTop > h - w - _handleHeight - 1)
			_handleTop = h - w - _handleHeight - 1;
		if (_handleTop < w + 1)
			_handleTop = w + 1;
		const int track = h - 2 * w - _handleHeight - 2;
		// The inverse of recalc: a top of 70 on a track of 59 gives (70 - 11) * 30 / 59 = 30. A
		// handle that fills the track cannot travel, and 0 avoids the division.
		_position = track > 0 ? (_handleTop - w - 1) * (_entryCount - _pageSize) / track : 0;
		checkBounds(old);
		return;
	}

	int part;
	if (y <= w + 1)
		part = kUpArrowPart;
	else if (y >= h - w - 1)
		part = kDownArrowPart;
	else if (y < _handleTop)
		part = kPageUpPart;
	else if (y < _handleTop + _handleHeight)
		part = kSliderPart;
	else
		part = kPageDownPart;
	if (part != _hoverPart) {
		_hoverPart = part;
		draw();
	}
}

void ScrollBarWidget::handleMouseWheel(int x, int y, int direction) {
	(void)x;
	(void)y;
	if (_entryCount < _pageSize)
		return;
	const int old = _position;
	_position += direction < 0 ? -1 : 1;
	checkBounds(old);
}

void ScrollBarWidget::drawWidget() {
	// A pressed arrow or handle stays highlighted while the pointer is over another part.
	if (_dragPart != kNoPart)
		_hoverPart = _dragPart;

	ThemeEngine::ScrollbarState state = ThemeEngine::kScrollPartAllVisible;
	if (_pageSize < _entryCount) {
		switch (_hoverPart) {
			case kUpArrowPart:
				state = ThemeEngine::kScrollPartUpArrow;
				break;
			case kDownArrowPart:
				state = ThemeEngine::kScrollPartDownArrow;
				break;
			case kSliderPart:
				state = ThemeEngine::kScrollPartHandle;
				break;
			default:
				state = ThemeEngine::kScrollPartNone;
				break;
		}
	}
	GuiManager::instance().theme()->drawScrollbar(Common::Rect(_x, _y, _x + _w, _y + _h), _handleTop,
	                                              _handleHeight, state, _state);
}

} // End of namespace GUI
