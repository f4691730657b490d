/*
 * Keeps polygons in a hash table under their names. createArea allocates an empty one for the
 * caller to fill, findMapArea tests a point against the stored shapes, and removal frees them,
 * because the table holds bare pointers.
 */
#include "backend/vkeybd/image-map.h"

#include "core/textconsole.h"

namespace Common {

ImageMap::~ImageMap() {
	removeAllAreas();
}

ImageMap &ImageMap::operator=(const ImageMap &map) {
	if (this != &map)
		_areas = map._areas;
	return *this;
}

Polygon *ImageMap::createArea(const String &id) {
	if (_areas.contains(id)) {
		warning("Image map already contains an area with target of '%s'", id.c_str());
		return nullptr;
	}
	Polygon *p = new Polygon();
	_areas[id] = p;
	return p;
}

void ImageMap::removeArea(const String &id) {
	AreaMap::iterator it = _areas.find(id);
	if (it == _areas.end())
		return;
	delete it->_value;
	_areas.erase(id);
}

// Clearing the table alone would leak the polygons, and deleting them without clearing would leave
// dangling pointers for a later lookup.
void ImageMap::removeAllAreas() {
	for (AreaMap::iterator it = _areas.begin(); it != _areas.end(); ++it)
		delete it->_value;
	_areas.clear();
}

String ImageMap::findMapArea(int16 x, int16 y) const {
	for (AreaMap::const_iterator it = _areas.begin(); it != _areas.end(); ++it) {
		if (it->_value->contains(x, y))
			return it->_key;
	}
	return String();
}

const Polygon *ImageMap::getArea(const String &id) const {
	AreaMap::const_iterator it = _areas.find(id);
	return it == _areas.end() ? nullptr : it->_value;
}

} // End of namespace Common
