// Mac resource forks and cursor resources.
#include "files/macresman.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

#include "core/debug.h"
#include "core/endian.h"
#include "core/memstream.h"
#include "core/textconsole.h"

namespace Common {

namespace {

const int kMacBinaryHeaderSize = 128;
const int kForkHeaderSize = 16;
const int kMapHeaderPos = 22; // attributes, type list offset, name list offset, types - 1
const int kTypeEntrySize = 8;
const int kRefEntrySize = 12;
const int kCursorSize = 16; // cursors are 16 x 16 pixels
const byte kTransparent = 255;

// The length raised to the next multiple of 128, as MacBinary pads its forks.
uint64 padTo128(uint64 len) {
	return (len + 127) & ~(uint64)127;
}

// A count stored as "count - 1" in a signed 16-bit field (0 .. 32768); false when the field holds no
// valid count.
bool storedCount(uint16 raw, uint32 &count) {
	const int v = (int16)raw;
	if (v < -1)
		return false;
	count = (uint32)(v + 1);
	return true;
}

// Moves n bytes on; the stream's end stops it (a memory stream refuses seeks past its end).
void skipBytes(ReadStream &s, uint32 n) {
	byte scratch[64];
	while (n > 0) {
		const uint32 step = n < sizeof(scratch) ? n : (uint32)sizeof(scratch);
		if (s.read(scratch, step) < step)
			return;
		n -= step;
	}
}

// Reads the black-and-white image and then its mask into the bitmap, each 16 rows of 16 bits with the
// leftmost pixel in the top bit: image pixels are 0x0F or 0, those outside the mask transparent.
void readMonoCursor(ReadStream &dis, byte *bitmap) {
	for (int y = 0; y < kCursorSize; y++) {
		const uint16 bits = dis.readUint16BE();
		for (int x = 0; x < kCursorSize; x++)
			bitmap[y * kCursorSize + x] = (bits & (0x8000 >> x)) ? 0x0F : 0x00;
	}
	for (int y = 0; y < kCursorSize; y++) {
		const uint16 bits = dis.readUint16BE();
		for (int x = 0; x < kCursorSize; x++) {
			if (!(bits & (0x8000 >> x)))
				bitmap[y * kCursorSize + x] = kTransparent;
		}
	}
}

// How the pixels of a colour cursor lie in its data.
struct PixelMapLayout {
	int pixelsPerByte; // 1, 2, 4 or 8
	uint32 dataSize;   // bytes of pixel data, which follow the pixel map
};

// Reads the pixel map that follows the hot spot; false when there is none, when it is not a whole
// 16 x 16 picture at 1, 2, 4 or 8 bits per pixel, or when its pixel data is cut short.
bool readPixelMap(SeekableReadStream &dis, PixelMapLayout &layout) {
	// Reserved, cursor id, then the pixel map: base address, row bytes (the top byte holds flags).
	skipBytes(dis, 4 + 4 + 4 + 1);
	const int rowBytes = dis.readByte();
	if (rowBytes == 0)
		return false;

	const int top = (int16)dis.readUint16BE();
	const int left = (int16)dis.readUint16BE();
	const int bottom = (int16)dis.readUint16BE();
	const int right = (int16)dis.readUint16BE();
	// Version, pack type, pack size, resolutions, pixel type and size, component count and size, plane
	// bytes, colour table handle, reserved.
	skipBytes(dis, 2 + 2 + 4 + 4 + 4 + 2 + 2 + 2 + 2 + 4 + 4 + 4);
	if (dis.eos())
		return false;

	const int width = right - left;
	const int height = bottom - top;
	const int pixelsPerByte = width / rowBytes;
	if (width != kCursorSize || height != kCursorSize || pixelsPerByte * rowBytes != width ||
	    (pixelsPerByte != 1 && pixelsPerByte != 2 && pixelsPerByte != 4 && pixelsPerByte != 8))
		return false;
	layout.pixelsPerByte = pixelsPerByte;
	layout.dataSize = (uint32)(rowBytes * height);
	return (uint32)(dis.size() - dis.pos()) >= layout.dataSize;
}

// Reads the colour table into a new block (malloc) of 4 bytes per entry: red, green, blue, 0. Null when
// the data cannot hold the table or memory is short.
byte *readColorTable(SeekableReadStream &dis, uint32 &entries) {
	// Seed, flags, entries - 1, then per entry an index and 16-bit red, green and blue.
	skipBytes(dis, 4 + 2);
	entries = (uint32)dis.readUint16BE() + 1;
	byte *pal = nullptr;
	if (!dis.eos() && (uint32)(dis.size() - dis.pos()) >= entries * 8)
		pal = (byte *)malloc(entries * 4);
	if (!pal)
		return nullptr;
	for (uint32 i = 0; i < entries; i++) {
		dis.readUint16BE();
		pal[i * 4 + 0] = (byte)(dis.readUint16BE() >> 8);
		pal[i * 4 + 1] = (byte)(dis.readUint16BE() >> 8);
		pal[i * 4 + 2] = (byte)(dis.readUint16BE() >> 8);
		pal[i * 4 + 3] = 0;
	}
	return pal;
}

// Gives the bitmap's opaque pixels their colour indexes; the leftmost pixel of a byte sits in its top
// bits.
void paintColorPixels(byte *bitmap, const byte *pixels, const PixelMapLayout &layout) {
	const int pixelsPerByte = layout.pixelsPerByte;
	const int bitsPerPixel = 8 / pixelsPerByte;
	const byte mask = (byte)((1 << bitsPerPixel) - 1);
	for (uint32 j = 0; j < layout.dataSize; j++) {
		for (int b = 0; b < pixelsPerByte; b++) {
			const uint32 idx = j * pixelsPerByte + (pixelsPerByte - 1 - b);
			assert(idx < (uint32)(kCursorSize * kCursorSize));
			if (bitmap[idx] != kTransparent)
				bitmap[idx] = (byte)((pixels[j] >> (b * bitsPerPixel)) & mask);
		}
	}
}

} // namespace

MacResManager::MacResManager(String fileName)
    : _resForkOffset(-1), _dataOffset(0), _dataLength(0), _mapOffset(0), _mapLength(0), _resTypes(nullptr),
      _resLists(nullptr), _fileName(fileName) {
	_resMap.resAttr = _resMap.typeOffset = _resMap.nameOffset = _resMap.numTypes = 0;

	if (!_resFile.open(_fileName)) {
		warning("Cannot open file %s", _fileName.c_str());
		return;
	}
	if (!init() || !readMap()) {
		warning("Resource fork is missing in file '%s'", _fileName.c_str());
		freeMap();
		_resForkOffset = -1;
		_resFile.close();
	}
}

MacResManager::~MacResManager() {
	freeMap();
	_resFile.close();
}

void MacResManager::freeMap() {
	if (_resLists) {
		for (int i = 0; i < _resMap.numTypes; i++) {
			if (!_resLists[i])
				continue;
			for (int j = 0; j < _resTypes[i].items; j++)
				delete[] _resLists[i][j].name;
			delete[] _resLists[i];
		}
		delete[] _resLists;
	}
	delete[] _resTypes;
	_resLists = nullptr;
	_resTypes = nullptr;
	_resMap.numTypes = 0;
}

bool MacResManager::readAt(int64 pos, void *buf, uint32 n) {
	const int64 fileSize = _resFile.size();
	if (pos < 0 || pos > fileSize || (int64)n > fileSize - pos)
		return false;
	if (!_resFile.seek((int32)pos, SEEK_SET))
		return false;
	return _resFile.read(buf, n) == n && !_resFile.err();
}

bool MacResManager::init() {
	const int64 fileSize = _resFile.size();

	// A MacBinary file holds its forks one after the other, each padded to 128 bytes, and nothing else.
	int64 forkOffset = 0;
	byte h[kMacBinaryHeaderSize];
	if (readAt(0, h, kMacBinaryHeaderSize) && h[0] == 0 && h[1] <= 63 && h[74] == 0 && h[82] == 0) {
		const uint64 dataLen = padTo128(READ_BE_UINT32(h + 83));
		const uint64 resLen = padTo128(READ_BE_UINT32(h + 87));
		if (kMacBinaryHeaderSize + dataLen + resLen == (uint64)fileSize)
			forkOffset = kMacBinaryHeaderSize + (int64)dataLen;
	}

	byte fh[kForkHeaderSize];
	if (!readAt(forkOffset, fh, kForkHeaderSize))
		return false;
	const int64 rawData = READ_BE_INT32(fh);
	const int64 rawMap = READ_BE_INT32(fh + 4);
	const int64 dataLength = READ_BE_INT32(fh + 8);
	const int64 mapLength = READ_BE_INT32(fh + 12);
	const int64 dataOffset = rawData + forkOffset;
	const int64 mapOffset = rawMap + forkOffset;

	debug(7, "got header: data %d [%d] map %d [%d]", (int)dataOffset, (int)dataLength, (int)mapOffset,
	      (int)mapLength);

	// Offsets and lengths are never negative in a fork, and both areas lie inside the file.
	if (rawData < 0 || rawMap < 0 || dataLength < 0 || mapLength < 0 || dataOffset >= fileSize ||
	    mapOffset >= fileSize || dataLength + mapLength > fileSize)
		return false;

	_resForkOffset = (int)forkOffset;
	_dataOffset = (int32)dataOffset;
	_dataLength = (int32)dataLength;
	_mapOffset = (int32)mapOffset;
	_mapLength = (int32)mapLength;
	return true;
}

bool MacResManager::readMapHeader(uint32 &numTypes) {
	byte mh[8];
	if (!readAt((int64)_mapOffset + kMapHeaderPos, mh, sizeof(mh)))
		return false;
	_resMap.resAttr = READ_BE_INT16(mh);
	_resMap.typeOffset = READ_BE_INT16(mh + 2);
	_resMap.nameOffset = READ_BE_INT16(mh + 4);
	return storedCount(READ_BE_UINT16(mh + 6), numTypes);
}

bool MacResManager::readTypeList(int64 typeList, uint32 numTypes) {
	const int64 mapEnd = (int64)_mapOffset + _mapLength;
	const uint32 typeBytes = numTypes * kTypeEntrySize;
	if (typeList + 2 + typeBytes > mapEnd)
		return false;
	byte *types = (byte *)malloc(typeBytes);
	if (!types)
		return false;
	if (!readAt(typeList + 2, types, typeBytes)) {
		free(types);
		return false;
	}

	_resTypes = new ResType[numTypes];
	_resLists = new Resource *[numTypes];
	_resMap.numTypes = (uint16)numTypes;
	uint64 totalItems = 0;
	bool ok = true;
	for (uint32 i = 0; i < numTypes; i++) {
		const byte *t = types + i * kTypeEntrySize;
		ResType &type = _resTypes[i];
		memcpy(type.id, t, 4);
		type.id[4] = 0;
		uint32 items = 0;
		ok = storedCount(READ_BE_UINT16(t + 4), items) && ok;
		type.items = (uint16)items;
		type.offset = READ_BE_INT16(t + 6);
		_resLists[i] = nullptr;
		totalItems += items;
		// Every type's reference list lies in the map.
		ok = ok && typeList + type.offset >= _mapOffset &&
		     typeList + type.offset + (int64)items * kRefEntrySize <= mapEnd;
		debug(8, "resType: <%s> items: %d offset: %d (0x%x)", type.id, (int)type.items, type.offset,
		      (uint16)type.offset);
	}
	free(types);
	// Every resource has its own entry in a reference list; lists that overlap to claim more resources
	// than the map could hold would only make memory out of nothing.
	return ok && totalItems * kRefEntrySize <= (uint64)_mapLength;
}

bool MacResManager::readReferenceList(int64 typeList, uint32 type) {
	const uint32 items = _resTypes[type].items;
	if (items == 0)
		return true;
	const uint32 refBytes = items * kRefEntrySize;
	byte *refs = (byte *)malloc(refBytes);
	if (!refs)
		return false;
	if (!readAt(typeList + _resTypes[type].offset, refs, refBytes)) {
		free(refs);
		return false;
	}
	Resource *list = new Resource[items];
	_resLists[type] = list;
	for (uint32 j = 0; j < items; j++) {
		const byte *r = refs + j * kRefEntrySize;
		const uint32 word = READ_BE_UINT32(r + 4);
		list[j].id = READ_BE_INT16(r);
		list[j].nameOffset = READ_BE_INT16(r + 2);
		list[j].attr = (byte)(word >> 24);
		list[j].dataOffset = (int32)(word & 0xFFFFFF);
		list[j].name = nullptr;
	}
	free(refs);
	return readResourceNames(list, items);
}

bool MacResManager::readResourceNames(Resource *list, uint32 items) {
	for (uint32 j = 0; j < items; j++) {
		if (list[j].nameOffset == -1)
			continue;
		const int64 pos = (int64)_mapOffset + _resMap.nameOffset + list[j].nameOffset;
		byte len;
		if (!readAt(pos, &len, 1))
			return false;
		char *name = new char[len + 1];
		list[j].name = name;
		if (!readAt(pos + 1, name, len))
			return false;
		name[len] = 0;
	}
	return true;
}

bool MacResManager::readMap() {
	uint32 numTypes;
	if (!readMapHeader(numTypes))
		return false;
	if (numTypes == 0)
		return true;

	// The type list and the reference lists lie in the map.
	const int64 typeList = (int64)_mapOffset + _resMap.typeOffset;
	if (!readTypeList(typeList, numTypes))
		return false;
	for (uint32 i = 0; i < numTypes; i++) {
		if (!readReferenceList(typeList, i))
			return false;
	}
	return true;
}

const MacResManager::Resource *MacResManager::findResource(const char *typeID, int16 resID) const {
	if (!typeID)
		return nullptr;
	for (int i = 0; i < _resMap.numTypes; i++) {
		if (strcmp(_resTypes[i].id, typeID) != 0)
			continue;
		for (int j = 0; j < _resTypes[i].items; j++) {
			if (_resLists[i][j].id == resID)
				return &_resLists[i][j];
		}
		return nullptr;
	}
	return nullptr;
}

byte *MacResManager::getResource(const char *typeID, int16 resID, int *size) {
	const Resource *res = findResource(typeID, resID);
	if (!res)
		return nullptr;

	const int64 pos = (int64)_dataOffset + res->dataOffset;
	byte lenBytes[4];
	if (!readAt(pos, lenBytes, 4)) {
		warning("MacResManager::getResource: resource '%s' %d of '%s' lies outside the file", typeID, resID,
		        _fileName.c_str());
		return nullptr;
	}
	const uint32 len = READ_BE_UINT32(lenBytes);
	if ((int64)len > _resFile.size() - (pos + 4)) {
		warning("MacResManager::getResource: resource '%s' %d of '%s' claims %u bytes, more than the file "
		        "holds",
		        typeID, resID, _fileName.c_str(), len);
		return nullptr;
	}
	// An empty resource still gets a block of its own, so that null always means failure.
	byte *buf = (byte *)malloc(len ? len : 1);
	if (!buf) {
		warning("MacResManager::getResource: out of memory for resource '%s' %d of '%s' (%u bytes)", typeID,
		        resID, _fileName.c_str(), len);
		return nullptr;
	}
	if (!readAt(pos + 4, buf, len)) {
		warning("MacResManager::getResource: cannot read resource '%s' %d of '%s'", typeID, resID,
		        _fileName.c_str());
		free(buf);
		return nullptr;
	}
	if (size)
		*size = (int)len;
	return buf;
}

char *MacResManager::getResName(const char *typeID, int16 resID) {
	const Resource *res = findResource(typeID, resID);
	return res ? res->name : nullptr;
}

Array<int16> MacResManager::getResIDArray(const char *typeID) {
	Array<int16> res;
	if (!typeID)
		return res;
	for (int i = 0; i < _resMap.numTypes; i++) {
		if (strcmp(_resTypes[i].id, typeID) != 0)
			continue;
		for (int j = 0; j < _resTypes[i].items; j++)
			res.push_back(_resLists[i][j].id);
		break;
	}
	return res;
}

void MacResManager::convertCursor(const byte *data, int datasize, byte **cursor, int *w, int *h,
                                  int *hotspot_x, int *hotspot_y, int * /*keycolor*/, bool colored,
                                  byte **palette, int *palSize) {
	static const byte kNoData = 0;
	MemoryReadStream dis(data ? data : &kNoData, data && datasize > 0 ? (uint32)datasize : 0);

	// Type, offset to the pixel map, offset to the pixel data, expanded data, expanded depth, reserved.
	skipBytes(dis, 2 + 4 + 4 + 4 + 2 + 4);

	byte *bitmap = (byte *)malloc(kCursorSize * kCursorSize);
	*cursor = bitmap;
	if (!bitmap)
		return;
	readMonoCursor(dis, bitmap);

	*hotspot_y = dis.readUint16BE();
	*hotspot_x = dis.readUint16BE();
	*w = kCursorSize;
	*h = kCursorSize;

	if (!colored)
		return;

	if (palette)
		*palette = nullptr;
	if (palSize)
		*palSize = 0;

	PixelMapLayout layout;
	if (!readPixelMap(dis, layout))
		return;
	byte *pixels = (byte *)malloc(layout.dataSize);
	if (!pixels)
		return;
	dis.read(pixels, layout.dataSize);

	uint32 entries;
	byte *pal = readColorTable(dis, entries);
	if (!pal) {
		free(pixels);
		return;
	}
	paintColorPixels(bitmap, pixels, layout);
	free(pixels);

	if (palette)
		*palette = pal;
	else
		free(pal);
	if (palSize)
		*palSize = (int)entries;
}

} // End of namespace Common
