// Byte-order fields: every field reads its bytes in its own order wherever it lies in a record.
#include "core/endian-fields.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Fields at odd offsets, as file headers have them.
struct Mixed {
	byte tag;
	Common::LE16 le16;
	Common::BE16 be16;
	Common::LE32 le32;
	Common::BE32 be32;
	Common::LEInt16 leInt16;
	Common::LEInt32 leInt32;
	Common::BEInt32 beInt32;
};
static_assert(sizeof(Mixed) == 23, "no padding between the fields");

TEST(EndianFields, FieldsReadInTheirByteOrder) {
	const byte bytes[23] = {0x7A, 0x34, 0x12, 0x12, 0x34, 0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56,
	                        0x78, 0xFE, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC};
	Mixed m;
	memcpy(&m, bytes, sizeof(m));
	EXPECT_EQ(0x7A, m.tag);
	EXPECT_EQ(0x1234, m.le16);
	EXPECT_EQ(0x1234, m.be16);
	EXPECT_EQ(0x12345678u, m.le32);
	EXPECT_EQ(0x12345678u, m.be32);
	EXPECT_EQ(-2, m.leInt16);
	EXPECT_EQ(-3, m.leInt32);
	EXPECT_EQ(-4, m.beInt32);
}

} // namespace
