// The layout tree of one dialog: a root for the dialog's rectangle, vertical and horizontal stacks,
// named widget places and spaces. The theme evaluator builds a tree per dialog and reflows it once; the
// tree then answers the rectangle and the text alignment of a widget by name.
#ifndef GUI_THEME_THEME_LAYOUT_H
#define GUI_THEME_THEME_LAYOUT_H

#include "core/array.h"
#include "core/rect.h"
#include "core/str.h"
#include "core/types.h"
#include "graphics/font.h"

namespace GUI {

// The base of every node. Sizes of -1 are unset and resolved by the parent's reflow; positions below
// the root are relative to the root's top-left corner. A node owns its children.
class ThemeLayout {
public:
	enum LayoutType { kLayoutMain = 0, kLayoutVertical = 1, kLayoutHorizontal = 2, kLayoutWidget = 3 };
	// The two directions a stack runs in; the reflow is written once over them.
	enum Axis { kAxisHorizontal, kAxisVertical };

	explicit ThemeLayout(ThemeLayout *parent);
	virtual ~ThemeLayout();

	// Computes the sizes and positions of this node and everything below it.
	virtual void reflowLayout() = 0;
	// Back to position 0, 0 and the size given at construction.
	virtual void resetLayout();
	virtual LayoutType getLayoutType() const = 0;
	// A deep copy attached to the new parent (not added to its children); null for a root.
	virtual ThemeLayout *makeClone(ThemeLayout *newParent) = 0;
	// The rectangle of the named widget (this node's own for the empty name); false when no node
	// below answers. An unset size reads as 65535.
	virtual bool getWidgetData(const Common::String &name, int16 &x, int16 &y, uint16 &w, uint16 &h);
	// The text alignment of the named widget (this node's own for the empty name); none when unknown.
	virtual Graphics::TextAlign getWidgetTextHAlign(const Common::String &name);

	// The four margins, each -128..127.
	void setPadding(int8 left, int8 right, int8 top, int8 bottom);
	void setTextHAlign(Graphics::TextAlign align) { _textHAlign = align; }
	// Appends the node, which must already name this one as its parent; this node takes it over.
	void addChild(ThemeLayout *child) { _children.push_back(child); }

	int16 getWidth() const { return _width; }
	int16 getHeight() const { return _height; }
	void setWidth(int16 width) { _width = width; }
	void setHeight(int16 height) { _height = height; }
	int16 getX() const { return _x; }
	int16 getY() const { return _y; }
	const Common::Rect &getPadding() const { return _padding; }
	// The size and the margins along one axis: the width with the left and right margins, or the
	// height with the top and bottom ones.
	int16 getSize(Axis axis) const { return axis == kAxisHorizontal ? _width : _height; }
	void setSize(Axis axis, int16 size) { (axis == kAxisHorizontal ? _width : _height) = size; }
	int16 getPaddingStart(Axis axis) const { return axis == kAxisHorizontal ? _padding.left : _padding.top; }
	int16 getPaddingEnd(Axis axis) const {
		return axis == kAxisHorizontal ? _padding.right : _padding.bottom;
	}
	ThemeLayout *getParent() const { return _parent; }
	const Common::Array<ThemeLayout *> &getChildren() const { return _children; }

	// Moves this node and every node below it.
	void offsetX(int distance);
	void offsetY(int distance);
	void offset(Axis axis, int distance) { axis == kAxisHorizontal ? offsetX(distance) : offsetY(distance); }

	// Copies another dialog's tree into this node: the children of its first node when that has this
	// node's direction, else a copy of that whole node. Nothing for a root without children.
	void importLayout(ThemeLayout *other);

	// The number of nodes of this tree, this one included.
	uint countNodes() const;

protected:
	// Copies every field, the child pointers included; makeClone replaces those with copies.
	ThemeLayout(const ThemeLayout &other) = default;
	ThemeLayout &operator=(const ThemeLayout &) = delete;

	ThemeLayout *_parent; // not owned; null for a root
	int16 _x, _y;
	int16 _width, _height;
	Common::Rect _padding; // the four margins
	Common::Array<ThemeLayout *> _children;
	bool _centered;
	int16 _defaultWidth, _defaultHeight;
	Graphics::TextAlign _textHAlign;
};

// The root of one dialog's tree; its position is in overlay coordinates. A position or size of -1 is
// taken from the content, the dialog then centred on the overlay.
class ThemeLayoutMain : public ThemeLayout {
public:
	ThemeLayoutMain(int16 x, int16 y, int16 w, int16 h);

	// Lays out the first child over the root's whole size; further children are ignored.
	void reflowLayout() override;
	void resetLayout() override;
	LayoutType getLayoutType() const override { return kLayoutMain; }
	ThemeLayout *makeClone(ThemeLayout *) override { return nullptr; }

private:
	int16 _defaultX, _defaultY;
};

// A vertical or horizontal stack of children with margins and a gap between consecutive children.
// Children of unset size along the stack's direction share what space is left.
class ThemeLayoutStacked : public ThemeLayout {
public:
	// The spacing is kept in 8 bits.
	ThemeLayoutStacked(ThemeLayout *parent, LayoutType type, int spacing, bool centered);

	void reflowLayout() override;
	LayoutType getLayoutType() const override { return _layoutType; }
	ThemeLayout *makeClone(ThemeLayout *newParent) override;

	// The space the ancestors up to the root leave for this stack across (width) or along (height).
	int16 getParentWidth() { return getParentSize(kAxisHorizontal); }
	int16 getParentHeight() { return getParentSize(kAxisVertical); }

private:
	ThemeLayoutStacked(const ThemeLayoutStacked &other) = default;

	// The space the ancestors up to the root leave along the axis: the stacks running along it give
	// up what their children take.
	int16 getParentSize(Axis axis);
	// Places the children one after the other along the axis, each spread or centred across it.
	void reflowAlong(Axis along);

	LayoutType _layoutType;
	int8 _spacing;
};

// The place of one named widget.
class ThemeLayoutWidget : public ThemeLayout {
public:
	ThemeLayoutWidget(ThemeLayout *parent, const Common::String &name, int16 w, int16 h,
	                  Graphics::TextAlign align);

	void reflowLayout() override {}
	LayoutType getLayoutType() const override { return kLayoutWidget; }
	ThemeLayout *makeClone(ThemeLayout *newParent) override;
	// Answers only for its own name (compared exactly).
	bool getWidgetData(const Common::String &name, int16 &x, int16 &y, uint16 &w, uint16 &h) override;
	Graphics::TextAlign getWidgetTextHAlign(const Common::String &name) override;

private:
	ThemeLayoutWidget(const ThemeLayoutWidget &other) = default;

	Common::String _widgetName;
};

// Empty space: size along its parent's direction, 1 across it. Never answers a look-up.
class ThemeLayoutSpacing : public ThemeLayout {
public:
	ThemeLayoutSpacing(ThemeLayout *parent, int16 size);

	void reflowLayout() override {}
	// The same kind as a widget.
	LayoutType getLayoutType() const override { return kLayoutWidget; }
	ThemeLayout *makeClone(ThemeLayout *newParent) override;
	bool getWidgetData(const Common::String &, int16 &, int16 &, uint16 &, uint16 &) override {
		return false;
	}

private:
	ThemeLayoutSpacing(const ThemeLayoutSpacing &other) = default;
};

} // End of namespace GUI

#endif
