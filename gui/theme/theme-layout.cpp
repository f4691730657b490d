/*
 * Computes the geometry of a dialog from a tree of a root, stacks, widgets and spaces. Reflow
 * starts at the root, which hands its size to its first child; a stack lays out each child from
 * its defaults, places it, and grows to hold it. Space left over then goes to children with no
 * size along the stack. Positions below the root are relative to the dialog, so moving a node
 * moves its whole subtree. A size of -1 means unset throughout, and each node owns its children.
 */
#include "gui/theme/theme-layout.h"

#include "core/system.h"
#include "core/util.h"

namespace GUI {

// ThemeLayout ------------------------------------------------------------------------------------------

ThemeLayout::ThemeLayout(ThemeLayout *parent)
    : _parent(parent), _x(0), _y(0), _width(-1), _height(-1), _centered(false), _defaultWidth(-1),
      _defaultHeight(-1), _textHAlign(Graphics::kHAlignNone) {}

ThemeLayout::~ThemeLayout() {
	for (uint i = 0; i < _children.size(); ++i)
		delete _children[i];
}

// Reflow overwrites sizes with computed ones; going back to the defaults brings back the -1 marks
// that tell a stack what to stretch or fill.
void ThemeLayout::resetLayout() {
	_x = 0;
	_y = 0;
	_width = _defaultWidth;
	_height = _defaultHeight;
}

// An empty name means this node itself. Otherwise the children are searched depth first, and the
// first widget of that name wins.
bool ThemeLayout::getWidgetData(const Common::String &name, int16 &x, int16 &y, uint16 &w, uint16 &h) {
	if (name.empty()) {
		x = _x;
		y = _y;
		w = (uint16)_width;
		h = (uint16)_height;
		return true;
	}
	for (uint i = 0; i < _children.size(); ++i) {
		if (_children[i]->getWidgetData(name, x, y, w, h))
			return true;
	}
	return false;
}

Graphics::TextAlign ThemeLayout::getWidgetTextHAlign(const Common::String &name) {
	if (name.empty())
		return _textHAlign;
	for (uint i = 0; i < _children.size(); ++i) {
		const Graphics::TextAlign align = _children[i]->getWidgetTextHAlign(name);
		// A widget without an alignment looks the same as no match, so the search goes on past it.
		if (align != Graphics::kHAlignNone)
			return align;
	}
	return Graphics::kHAlignNone;
}

void ThemeLayout::setPadding(int8 left, int8 right, int8 top, int8 bottom) {
	_padding.left = left;
	_padding.right = right;
	_padding.top = top;
	_padding.bottom = bottom;
}

void ThemeLayout::offsetX(int distance) {
	_x = (int16)(_x + distance);
	for (uint i = 0; i < _children.size(); ++i)
		_children[i]->offsetX(distance);
}

void ThemeLayout::offsetY(int distance) {
	_y = (int16)(_y + distance);
	for (uint i = 0; i < _children.size(); ++i)
		_children[i]->offsetY(distance);
}

void ThemeLayout::importLayout(ThemeLayout *other) {
	if (other->_children.empty())
		return;

	ThemeLayout *first = other->_children[0];
	// When both stacks run the same way, the imported one is dissolved: its children join this
	// node and follow this node's spacing and margins. Otherwise the imported stack is copied
	// whole as a single child.
	if (first->getLayoutType() == getLayoutType()) {
		// The count is taken first: a dialog importing itself appends to the very list it copies.
		const uint count = first->_children.size();
		for (uint i = 0; i < count; ++i) {
			ThemeLayout *clone = first->_children[i]->makeClone(this);
			if (clone)
				_children.push_back(clone);
		}
	} else {
		// The copy is complete before it is appended, so a dialog importing itself does not copy
		// the new node too.
		ThemeLayout *clone = first->makeClone(this);
		if (clone)
			_children.push_back(clone);
	}
}

// Counts the node itself, so a lone widget is 1; addImportedLayout compares these totals with its
// limit.
uint ThemeLayout::countNodes() const {
	uint count = 1;
	for (uint i = 0; i < _children.size(); ++i)
		count += _children[i]->countNodes();
	return count;
}

// ThemeLayoutMain --------------------------------------------------------------------------------------

ThemeLayoutMain::ThemeLayoutMain(int16 x, int16 y, int16 w, int16 h)
    : ThemeLayout(nullptr), _defaultX(x), _defaultY(y) {
	_x = x;
	_y = y;
	_width = _defaultWidth = w;
	_height = _defaultHeight = h;
}

void ThemeLayoutMain::reflowLayout() {
	if (_children.empty())
		return;

	ThemeLayout *child = _children[0];
	// The reset must come first, as it would wipe the sizes set next. A stack keeps only the size
	// across its direction and recomputes the one along it.
	child->resetLayout();
	child->setWidth(_width);
	child->setHeight(_height);
	child->reflowLayout();

	if (_width == -1)
		_width = child->getWidth();
	if (_height == -1)
		_height = child->getHeight();

	const int16 overlayW = g_system->getOverlayWidth();
	const int16 overlayH = g_system->getOverlayHeight();
	// Centring needs the final size, so it follows the steps above. Content of 200x120 on a
	// 320x200 overlay lands at x = 160 - 100 = 60 and y = 100 - 60 = 40.
	if (_y == -1)
		_y = (int16)((overlayH >> 1) - (_height >> 1));
	if (_x == -1)
		_x = (int16)((overlayW >> 1) - (_width >> 1));
}

void ThemeLayoutMain::resetLayout() {
	// The base version zeroes the position, so the root's own, or the -1 that asks for centring,
	// is put back after it.
	ThemeLayout::resetLayout();
	_x = _defaultX;
	_y = _defaultY;
}

// ThemeLayoutStacked -----------------------------------------------------------------------------------

ThemeLayoutStacked::ThemeLayoutStacked(ThemeLayout *parent, LayoutType type, int spacing, bool centered)
    : ThemeLayout(parent), _layoutType(type), _spacing((int8)spacing) {
	_centered = centered;
}

ThemeLayout *ThemeLayoutStacked::makeClone(ThemeLayout *newParent) {
	// The member copy still points at the original's children; each pointer is replaced by a
	// clone, or both trees would delete the same nodes.
	ThemeLayoutStacked *copy = new ThemeLayoutStacked(*this);
	copy->_parent = newParent;
	for (uint i = 0; i < copy->_children.size(); ++i)
		copy->_children[i] = _children[i]->makeClone(copy);
	return copy;
}

void ThemeLayoutStacked::reflowLayout() {
	reflowAlong(_layoutType == kLayoutVertical ? kAxisVertical : kAxisHorizontal);
}

// Finds the room the ancestors leave on one axis: the root's size less the margins of each stack
// in between and, for stacks running along that axis, their children's current sizes plus one
// spacing each. With a root 320 wide and a horizontal parent with margins of 10 and 10, spacing 4
// and children of 100 and 50, that is 320 - 20 - 104 - 54 = 142.
int16 ThemeLayoutStacked::getParentSize(Axis axis) {
	const LayoutType along = axis == kAxisHorizontal ? kLayoutHorizontal : kLayoutVertical;
	ThemeLayout *node = _parent;
	int taken = 0;
	while (node && node->getLayoutType() != kLayoutMain) {
		taken += node->getPaddingStart(axis) + node->getPaddingEnd(axis);
		if (node->getLayoutType() == along) {
			const int spacing = static_cast<ThemeLayoutStacked *>(node)->_spacing;
			const Common::Array<ThemeLayout *> &children = node->getChildren();
			for (uint i = 0; i < children.size(); ++i)
				taken += children[i]->getSize(axis) + spacing;
		}
		node = node->getParent();
	}
	// Every stack the evaluator builds hangs below a root; a detached one has nothing to share.
	const int total = node ? node->getSize(axis) : 0;
	return (int16)(total - taken);
}

// Fillers share what is left in the order they come; a list that grows with them has room for every
// one, however many a theme gives.
void ThemeLayoutStacked::reflowAlong(Axis along) {
	const Axis across = along == kAxisHorizontal ? kAxisVertical : kAxisHorizontal;
	const int margins = getPaddingStart(across) + getPaddingEnd(across);
	int cur = getPaddingStart(along);
	Common::Array<uint> fillers;

	setSize(along, (int16)(getPaddingStart(along) + getPaddingEnd(along)));

	for (uint i = 0; i < _children.size(); ++i) {
		ThemeLayout *child = _children[i];
		// The child settles its own size first; what is still -1 afterwards is for this stack to
		// decide.
		child->resetLayout();
		child->reflowLayout();

		if (child->getSize(across) == -1) {
			const int room = getSize(across) != -1 ? getSize(across) : getParentSize(across);
			child->setSize(across, (int16)(room - margins));
		}
		// Fillers count as 0 in this pass, so the total holds fixed sizes only and the remainder
		// can be worked out below.
		if (child->getSize(along) == -1) {
			fillers.push_back(i);
			child->setSize(along, 0);
		}

		child->offset(along, cur);
		// This is the breadth before the current child widens it. A child of 50 in a centred stack
		// of 200 moves by 100 - 25 = 75; one that is as broad, or comes while the breadth is
		// unset, goes to the start margin.
		const int16 breadth = getSize(across);
		if (_centered && child->getSize(across) < breadth && breadth != -1)
			child->offset(across, (breadth >> 1) - (child->getSize(across) >> 1));
		else
			child->offset(across, getPaddingStart(across));

		cur += child->getSize(along) + _spacing;
		setSize(along, (int16)(getSize(along) + child->getSize(along) + _spacing));
		setSize(across, MAX<int16>(breadth, (int16)(child->getSize(across) + margins)));
	}

	// The loop added a spacing after each child, and none belongs after the last.
	if (!_children.empty())
		setSize(along, (int16)(getSize(along) - _spacing));

	if (fillers.empty())
		return;

	// With no margins, spacing 4, a root height of 200 and children of 20, a filler and 20, the
	// stack measures 48 and the filler gets 152. The last child moves from 28 to 180 and ends at
	// 200. The share is fixed before the loop, so the stack's growth there does not alter it.
	const int share = (getParentSize(along) - getSize(along) - getPaddingEnd(along)) / (int)fillers.size();
	for (uint f = 0; f < fillers.size(); ++f) {
		_children[fillers[f]]->setSize(along, (int16)share);
		setSize(along, (int16)(getSize(along) + share));
		for (uint j = fillers[f] + 1; j < _children.size(); ++j)
			_children[j]->offset(along, share);
	}
}

// ThemeLayoutWidget ------------------------------------------------------------------------------------

ThemeLayoutWidget::ThemeLayoutWidget(ThemeLayout *parent, const Common::String &name, int16 w, int16 h,
                                     Graphics::TextAlign align)
    : ThemeLayout(parent), _widgetName(name) {
	_width = _defaultWidth = w;
	_height = _defaultHeight = h;
	_textHAlign = align;
}

ThemeLayout *ThemeLayoutWidget::makeClone(ThemeLayout *newParent) {
	ThemeLayoutWidget *copy = new ThemeLayoutWidget(*this);
	copy->_parent = newParent;
	return copy;
}

bool ThemeLayoutWidget::getWidgetData(const Common::String &name, int16 &x, int16 &y, uint16 &w, uint16 &h) {
	// Unlike the base version, an empty name does not stand for the node itself unless the widget
	// is unnamed.
	if (name != _widgetName)
		return false;
	x = _x;
	y = _y;
	w = (uint16)_width;
	h = (uint16)_height;
	return true;
}

Graphics::TextAlign ThemeLayoutWidget::getWidgetTextHAlign(const Common::String &name) {
	return name == _widgetName ? _textHAlign : Graphics::kHAlignNone;
}

// ThemeLayoutSpacing -----------------------------------------------------------------------------------

ThemeLayoutSpacing::ThemeLayoutSpacing(ThemeLayout *parent, int16 size) : ThemeLayout(parent) {
	// The size applies along the parent's direction, where -1 makes the space a filler. Across it
	// the space is 1 rather than unset, so the stack does not stretch it.
	const LayoutType direction = parent ? parent->getLayoutType() : kLayoutMain;
	if (direction == kLayoutHorizontal) {
		_width = _defaultWidth = size;
		_height = _defaultHeight = 1;
	} else if (direction == kLayoutVertical) {
		_width = _defaultWidth = 1;
		_height = _defaultHeight = size;
	}
}

ThemeLayout *ThemeLayoutSpacing::makeClone(ThemeLayout *newParent) {
	// The copy keeps the direction chosen for the original. That holds because importLayout adds
	// loose children only to a stack of the same type.
	ThemeLayoutSpacing *copy = new ThemeLayoutSpacing(*this);
	copy->_parent = newParent;
	return copy;
}

} // End of namespace GUI
