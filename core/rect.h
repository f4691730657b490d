// Screen geometry in signed 16-bit coordinates: points (mouse positions, hot spots) and rectangles
// (dirty, clip and widget bounds). A rectangle covers left..right-1 and top..bottom-1; all arithmetic on
// the fields is done in 16 bits and wraps without any overflow check.
#ifndef CORE_RECT_H
#define CORE_RECT_H

#include <stddef.h>

#include "core/types.h"
#include "core/util.h"

namespace Common {

struct Point {
	int16 x;
	int16 y;

	Point() : x(0), y(0) {}
	Point(int16 x1, int16 y1) : x(x1), y(y1) {}
};

static_assert(sizeof(Point) == 4 && offsetof(Point, x) == 0 && offsetof(Point, y) == 2,
              "Point: x, y as 16-bit values");

struct Rect {
	int16 top, left;     // first row and first column inside
	int16 bottom, right; // first row below and first column right of the rectangle (exclusive)

	Rect() : top(0), left(0), bottom(0), right(0) {}
	// A w by h rectangle at the origin.
	Rect(int16 w, int16 h) : top(0), left(0), bottom(h), right(w) {}
	// The arguments come as left, top, right, bottom.
	Rect(int16 x1, int16 y1, int16 x2, int16 y2) : top(y1), left(x1), bottom(y2), right(x2) {}

	int16 width() const { return (int16)(right - left); }
	int16 height() const { return (int16)(bottom - top); }

	// Keeps left and moves right so that the width becomes w.
	void setWidth(int16 w) { right = (int16)(left + w); }
	// Keeps top and moves bottom so that the height becomes h.
	void setHeight(int16 h) { bottom = (int16)(top + h); }

	// True when the pixel (x, y) lies inside: left and top edges included, right and bottom excluded.
	bool contains(int16 x, int16 y) const { return left <= x && x < right && top <= y && y < bottom; }
	// True when the point lies inside, as contains(x, y).
	bool contains(const Point &p) const { return contains(p.x, p.y); }
	// True when r lies within this rectangle; edges may coincide and an empty r inside the bounds counts.
	bool contains(const Rect &r) const {
		return left <= r.left && r.right <= right && top <= r.top && r.bottom <= bottom;
	}

	// True when the rectangle covers no pixel (also when it is invalid).
	bool isEmpty() const { return !(left < right && top < bottom); }
	// True when no edge lies beyond its opposite edge.
	bool isValidRect() const { return left <= right && top <= bottom; }

	// Clamps each edge into r; a rectangle wholly outside r collapses onto r's nearest edge (empty).
	void clip(const Rect &r) {
		if (top < r.top)
			top = r.top;
		else if (top > r.bottom)
			top = r.bottom;

		if (left < r.left)
			left = r.left;
		else if (left > r.right)
			left = r.right;

		if (bottom > r.bottom)
			bottom = r.bottom;
		else if (bottom < r.top)
			bottom = r.top;

		if (right > r.right)
			right = r.right;
		else if (right < r.left)
			right = r.left;
	}

	// Clamps into the rectangle from (0, 0) to (maxw, maxh).
	void clip(int16 maxw, int16 maxh) { clip(Rect(0, 0, maxw, maxh)); }

	// Becomes the bounding box of both rectangles; r is taken as it is, even when empty or invalid.
	void extend(const Rect &r) {
		left = MIN<int16>(left, r.left);
		right = MAX<int16>(right, r.right);
		top = MIN<int16>(top, r.top);
		bottom = MAX<int16>(bottom, r.bottom);
	}

	// Moves every edge outward by offset; a negative offset shrinks (and may make the rectangle invalid).
	void grow(int16 offset) {
		top = (int16)(top - offset);
		left = (int16)(left - offset);
		bottom = (int16)(bottom + offset);
		right = (int16)(right + offset);
	}

	// Shifts the rectangle by (dx, dy).
	void translate(int16 dx, int16 dy) {
		left = (int16)(left + dx);
		right = (int16)(right + dx);
		top = (int16)(top + dy);
		bottom = (int16)(bottom + dy);
	}

	// Moves the rectangle, keeping its size, so that its top-left corner is (x, y).
	void moveTo(int16 x, int16 y) {
		bottom = (int16)(bottom + (y - top));
		right = (int16)(right + (x - left));
		top = y;
		left = x;
	}
};

static_assert(sizeof(Rect) == 8 && offsetof(Rect, top) == 0 && offsetof(Rect, left) == 2 &&
                  offsetof(Rect, bottom) == 4 && offsetof(Rect, right) == 6,
              "Rect: top, left, bottom, right as 16-bit values");

} // End of namespace Common

#endif
