// Named regions of a picture: each area is a polygon under a case-sensitive name, and a point can be
// looked up to find the area that holds it. The virtual keyboard keeps one per mode to turn a click on
// its picture into the name of a key. Exported for the engine plug-ins as well.
#ifndef BACKEND_VKEYBD_IMAGE_MAP_H
#define BACKEND_VKEYBD_IMAGE_MAP_H

#include "backend/vkeybd/polygon.h"
#include "core/hashmap.h"
#include "core/str.h"

namespace Common {

class ImageMap {
public:
	ImageMap() {}
	// Deletes every polygon.
	~ImageMap();

	// Takes over a copy of the other map's table of pointers: the polygons are then shared, and none of
	// this map's own is deleted. Meant only for maps that hold no areas yet.
	ImageMap &operator=(const ImageMap &map);
	ImageMap(const ImageMap &) = delete;

	// A new empty polygon stored under id (the map keeps it); null, with a warning, when an area of
	// that name exists already (that area stays unchanged).
	Polygon *createArea(const String &id);
	// Deletes the area of that name; nothing when there is none.
	void removeArea(const String &id);
	// Deletes every area.
	void removeAllAreas();
	// The name of the first area, in the table's order, that contains (x, y); empty when none does.
	String findMapArea(int16 x, int16 y) const;

	// The number of areas.
	uint getAreaCount() const { return _areas.size(); }
	// The polygon of that name; null when there is none.
	const Polygon *getArea(const String &id) const;

private:
	typedef HashMap<String, Polygon *> AreaMap;
	AreaMap _areas;
};

} // End of namespace Common

#endif
