// Multi-byte fields of on-disk structures, kept as the file stores them. A struct built of these and of
// plain bytes mirrors a fixed header byte for byte (no padding, no alignment), so one read fills it and
// a static_assert next to it pins its size; each field reads as its value in the host's order.
#ifndef CORE_ENDIAN_FIELDS_H
#define CORE_ENDIAN_FIELDS_H

#include "core/endian.h"

namespace Common {

struct BE16 {
	byte bytes[2];
	operator uint16() const { return READ_BE_UINT16(bytes); }
};

struct BE32 {
	byte bytes[4];
	operator uint32() const { return READ_BE_UINT32(bytes); }
};

struct LE16 {
	byte bytes[2];
	operator uint16() const { return READ_LE_UINT16(bytes); }
};

struct LE32 {
	byte bytes[4];
	operator uint32() const { return READ_LE_UINT32(bytes); }
};

// Signed fields, in two's complement.
struct BEInt32 {
	byte bytes[4];
	operator int32() const { return READ_BE_INT32(bytes); }
};

struct LEInt16 {
	byte bytes[2];
	operator int16() const { return READ_LE_INT16(bytes); }
};

struct LEInt32 {
	byte bytes[4];
	operator int32() const { return READ_LE_INT32(bytes); }
};

static_assert(sizeof(BE16) == 2 && sizeof(BE32) == 4 && sizeof(LE16) == 2 && sizeof(LE32) == 4 &&
                  sizeof(BEInt32) == 4 && sizeof(LEInt16) == 2 && sizeof(LEInt32) == 4,
              "endian fields carry no padding");

} // End of namespace Common

#endif
