// The vertical scroll bar of lists and the console: a window of _pageSize entries out of _entryCount
// starting at _position, with arrows, a draggable handle and page areas. Every change it makes itself
// is announced with "SETP"; its owner sets the numbers and calls recalc.
#ifndef GUI_SCROLLBAR_H
#define GUI_SCROLLBAR_H

#include "gui/widget.h"

namespace GUI {

enum : uint32 { kSetPositionCmd = makeCommand('S', 'E', 'T', 'P') };

class ScrollBarWidget : public Widget, public CommandSender {
public:
	enum Part {
		kNoPart = 0,
		kUpArrowPart = 1,
		kDownArrowPart = 2,
		kSliderPart = 3,
		kPageUpPart = 4,
		kPageDownPart = 5
	};

	ScrollBarWidget(GuiObject *boss, int x, int y, int w, int h);

	// Recomputes the handle and shows the bar only when not everything fits.
	void recalc();
	// Clamps the position; a change from old is drawn and announced.
	void checkBounds(int old);

	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;
	void handleMouseMoved(int x, int y, int button) override;
	void handleMouseWheel(int x, int y, int direction) override;
	void handleTickle() override {}

	int _hoverPart;
	int _handleHeight;
	int _handleTop;
	int _dragPart;
	int _dragOffset;
	int _entryCount;
	int _pageSize;
	int _position;

protected:
	void drawWidget() override;
};

} // End of namespace GUI

#endif
