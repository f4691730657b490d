// Resources of classic Macintosh games: the resource fork of a MacBinary file or a bare fork, opened by
// name through the search set, with resources handed out by four-character type and id, their names,
// and the conversion of Mac cursor resources into 8-bit bitmaps.
#ifndef FILES_MACRESMAN_H
#define FILES_MACRESMAN_H

#include "core/array.h"
#include "core/str.h"
#include "core/types.h"
#include "files/file.h"

namespace Common {

// One resource fork, its map read once at construction. All numbers are big-endian.
//
// MacBinary header (the first 128 bytes): byte 0 is 0, byte 1 (name length) at most 63, bytes 74 and
// 82 are 0, bytes 83..86 the data fork length d, 87..90 the resource fork length r. When 128 + d + r,
// each length raised to a multiple of 128, is the file size, the fork starts at 128 + d (raised);
// otherwise the whole file is taken as a bare fork.
//
// Fork (offsets from its start):
//   0   4  offset of the data area          8  4  length of the data area
//   4   4  offset of the map                12 4  length of the map
// Map (16-bit offsets are signed):
//   22  2  attributes     24  2  type list offset     26  2  name list offset
//   28  2  number of types - 1
// Type list + 2: per type 8 bytes: 4 characters, number of resources - 1 (2), offset of its reference
//   list from the type list (2).
// Reference list: per resource 12 bytes: id (2), name offset from the name list, -1 = no name (2),
//   attributes (1) and data offset from the data area (3), reserved (4).
// Name list + name offset: length n (1), n characters. Data area + data offset: length n (4), n bytes.
class MacResManager {
public:
	// Opens the file through the search set and reads its map. A file that cannot be opened ("Cannot
	// open file %s") or holds no usable fork ("Resource fork is missing in file '%s'") gets a warning
	// and leaves the manager not open: every look-up then finds nothing.
	MacResManager(String fileName);
	// Releases the map and closes the file.
	~MacResManager();

	MacResManager(const MacResManager &) = delete;
	MacResManager &operator=(const MacResManager &) = delete;

	// True when the file is open and its map was read.
	bool isOpen() const { return _resForkOffset >= 0; }

	// The data of the first resource of the type with the id, in a block from malloc that the caller
	// frees, and its length through size. Null (size untouched) when there is no such resource, or its
	// stored length runs past the end of the file (with a warning) or cannot be allocated.
	byte *getResource(const char *typeID, int16 resID, int *size);
	// The resource's name, owned by the manager; null when it has none or does not exist.
	char *getResName(const char *typeID, int16 resID);
	// The ids of all resources of the type in map order; empty when the type is absent.
	Array<int16> getResIDArray(const char *typeID);

	// Turns a Mac cursor resource ('crsr' layout) into a 16 x 16 bitmap of 8-bit pixels from malloc:
	// from its black-and-white image 15 for a set bit and 0 for a clear one, 255 wherever the mask is
	// clear; with colored, the opaque pixels become indexes into its colour table, given back as a
	// palette from malloc of 4 bytes (red, green, blue, 0) per entry. The caller frees both; keycolor
	// is not written. A pixel map that does not describe 16 x 16 pixels at 1, 2, 4 or 8 bits per pixel,
	// or colour data cut short, leaves the black-and-white bitmap and no palette (null, size 0).
	static void convertCursor(const byte *data, int datasize, byte **cursor, int *w, int *h, int *hotspot_x,
	                          int *hotspot_y, int *keycolor, bool colored, byte **palette, int *palSize);

private:
	struct ResType {
		char id[5];
		uint16 items; // 0 .. 32768
		int16 offset;
	};

	struct Resource {
		int16 id;
		int16 nameOffset;
		byte attr;
		int32 dataOffset;
		char *name;
	};

	int _resForkOffset;
	int32 _dataOffset;
	int32 _dataLength;
	int32 _mapOffset;
	int32 _mapLength;
	struct {
		int16 resAttr;
		int16 typeOffset;
		int16 nameOffset;
		uint16 numTypes; // 0 .. 32768
	} _resMap;
	ResType *_resTypes;
	Resource **_resLists;
	String _fileName;
	File _resFile;

	// Finds the fork and reads its header; false when the file holds none.
	bool init();
	// Reads the type table, the resource lists and the names; false when a count is invalid, a list
	// lies outside the map or anything points outside the file.
	bool readMap();
	// The steps of readMap. Reads the map header; numTypes is the count of resource types.
	bool readMapHeader(uint32 &numTypes);
	// Reads the type list at typeList into the type table; false when it or a type's reference list
	// lies outside the map, or the lists claim more resources than the map can hold.
	bool readTypeList(int64 typeList, uint32 numTypes);
	// Reads the reference list of type number type, then the names of its resources.
	bool readReferenceList(int64 typeList, uint32 type);
	// Reads the name of each resource of the list that has one; false when a name lies outside the file.
	bool readResourceNames(Resource *list, uint32 items);
	// Reads n bytes at the absolute position pos; false unless all of them lie in the file.
	bool readAt(int64 pos, void *buf, uint32 n);
	// The resource of that type and id; null when absent.
	const Resource *findResource(const char *typeID, int16 resID) const;
	// Frees the names, the lists and the type table.
	void freeMap();
};

} // End of namespace Common

#endif
