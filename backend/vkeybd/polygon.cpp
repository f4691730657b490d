#include "backend/vkeybd/polygon.h"

#include "core/util.h"

namespace Common {

void Polygon::addPoint(const Point &p) {
	_points.push_back(p);
	_bound.left = MIN<int16>(_bound.left, p.x);
	_bound.top = MIN<int16>(_bound.top, p.y);
	_bound.right = MAX<int16>(_bound.right, p.x);
	_bound.bottom = MAX<int16>(_bound.bottom, p.y);
}

bool Polygon::contains(int16 x, int16 y) const {
	const uint count = _points.size();
	if (count == 0)
		return false;

	bool inside = false;
	// Each edge runs from p0 to p1; the first one closes the polygon from the last point to the first.
	// Products of coordinate differences are taken in 64 bits so that no coordinate pair can overflow.
	const Point *p0 = &_points[count - 1];
	bool high0 = p0->y >= y;
	for (uint i = 0; i < count; ++i) {
		const Point *p1 = &_points[i];
		const bool high1 = p1->y >= y;
		if (high0 != high1) {
			const int64 a = (int64)(p1->y - y) * (p0->x - p1->x);
			const int64 b = (int64)(p1->x - x) * (p0->y - p1->y);
			if ((a >= b) == high1)
				inside = !inside;
		}
		p0 = p1;
		high0 = high1;
	}
	return inside;
}

} // End of namespace Common
