// A closed polygon in picture coordinates, the shape of one clickable area of an image map: points
// are added in order, the last one joins back to the first, and a crossings test says whether a pixel
// lies inside. Exported for the engine plug-ins as well.
#ifndef BACKEND_VKEYBD_POLYGON_H
#define BACKEND_VKEYBD_POLYGON_H

#include "core/array.h"
#include "core/rect.h"
#include "core/types.h"

namespace Common {

class Polygon {
public:
	// No points; the bounding rectangle is (0, 0, 0, 0).
	Polygon() {}

	// Appends a point and extends the bounding rectangle to include it (the rectangle always includes
	// the origin as well).
	void addPoint(const Point &p);
	void addPoint(int16 x, int16 y) { addPoint(Point(x, y)); }

	// The number of points added.
	uint getPointCount() const { return _points.size(); }
	// The points in the order they were added.
	const Array<Point> &getPoints() const { return _points; }
	// The smallest rectangle holding the origin and every point (edges as the points give them).
	const Rect &getBoundingRect() const { return _bound; }

	// Whether (x, y) lies inside, by the crossings of a ray towards increasing x: horizontal edges
	// never count and a vertex on the ray's row counts as above it, so points on the boundary fall
	// inside or outside depending on the edge and the order of the points. No points: false.
	bool contains(int16 x, int16 y) const;

private:
	Array<Point> _points;
	Rect _bound;
};

} // End of namespace Common

#endif
