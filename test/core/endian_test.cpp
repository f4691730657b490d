// The byte-order helpers: swapping, and fixed-order integers at any address.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "core/endian.h"

namespace {

TEST(EndianTest, SwapAndBigEndianAccessTable) {
	struct Case {
		uint32_t value;
		uint32_t swapped;
	} cases[] = {{0x00000000, 0x00000000},
	             {0x12345678, 0x78563412},
	             {0xFF000000, 0x000000FF},
	             {0x80000001, 0x01000080},
	             {0xDEADBEEF, 0xEFBEADDE}};
	for (const Case &c : cases) {
		EXPECT_EQ(c.swapped, SWAP_BYTES_32(c.value)) << std::hex << c.value;
		EXPECT_EQ(c.value, SWAP_BYTES_32(SWAP_BYTES_32(c.value)));
		// The cast keeps the low half: 0x12345678 gives 0x5678, whose swapped form is 0x7856.
		const uint16_t low = (uint16_t)c.value;
		EXPECT_EQ((uint16_t)((low >> 8) | ((low & 0xFF) << 8)), SWAP_BYTES_16(low));
	}

	// Unaligned addresses, on purpose.
	const uint8_t mem[] = {0xAA, 0x12, 0x34, 0x56, 0x78, 0xFE};
	EXPECT_EQ(0x1234u, READ_BE_UINT16(mem + 1));
	EXPECT_EQ(0x12345678u, READ_BE_UINT32(mem + 1));
	// Of the neighbouring addresses mem + 1 and mem + 2 at most one is a multiple of four, so at
	// least one 32-bit read is unaligned. This one ends on the last byte of mem.
	EXPECT_EQ(0x345678FEu, READ_BE_UINT32(mem + 2));
	EXPECT_EQ(0x78FEu, READ_BE_UINT16(mem + 4));

	uint8_t out[3] = {0, 0, 0};
	WRITE_BE_UINT16(out + 1, 0xBEEF);
	EXPECT_EQ(0x00, out[0]);
	EXPECT_EQ(0xBE, out[1]);
	EXPECT_EQ(0xEF, out[2]);
	EXPECT_EQ(0xBEEFu, READ_BE_UINT16(out + 1));
}

TEST(EndianTest, EveryReaderAtEveryAlignment) {
	// The same bytes read through every helper at each offset of a word: the value must not depend on
	// the address.
	const uint8_t bytes[] = {0x81, 0x92, 0xA3, 0xB4};
	for (int offset = 0; offset < 4; ++offset) {
		uint8_t mem[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
		// The highest offset, 3, puts the last byte at index 6, inside mem. The 0xEE filler would
		// show up in a value that was read from the wrong place.
		memcpy(mem + offset, bytes, sizeof(bytes));
		const uint8_t *p = mem + offset;
		EXPECT_EQ(0x9281u, READ_LE_UINT16(p)) << offset;
		EXPECT_EQ(0xA39281u, READ_LE_UINT24(p)) << offset;
		EXPECT_EQ(0xB4A39281u, READ_LE_UINT32(p)) << offset;
		// Signed results are the two's complement of the same bytes: 0x9281 - 0x10000 = -0x6D7F.
		EXPECT_EQ(-0x6D7F, READ_LE_INT16(p)) << offset;
		EXPECT_EQ(-0x4B5C6D7F, READ_LE_INT32(p)) << offset;
		EXPECT_EQ(0x8192u, READ_BE_UINT16(p)) << offset;
		EXPECT_EQ(0x8192A3u, READ_BE_UINT24(p)) << offset;
		EXPECT_EQ(0x8192A3B4u, READ_BE_UINT32(p)) << offset;
		EXPECT_EQ(-0x7E6E, READ_BE_INT16(p)) << offset;
		EXPECT_EQ(-0x7E6D5C4C, READ_BE_INT32(p)) << offset;
	}
	// The top bit is clear in either order. The four bytes read the same backwards, so both 32-bit
	// readers must return the same number.
	const uint8_t positive[] = {0x7F, 0xFF, 0xFF, 0x7F};
	EXPECT_EQ(32767, READ_LE_INT16(positive + 2));
	EXPECT_EQ(32767, READ_BE_INT16(positive));
	EXPECT_EQ(0x7FFFFF7F, READ_LE_INT32(positive));
	EXPECT_EQ(0x7FFFFF7F, READ_BE_INT32(positive));
}

TEST(EndianTest, WritersStoreOnlyTheirBytes) {
	struct Case {
		const char *name;
		void (*write)(uint8_t *p);
		int count;
		// Shorter lists are filled up with zeros, so only the first count bytes may be compared.
		// For LE24 the top byte 0xFF of the value must be dropped, not stored as a fourth byte.
		uint8_t expected[4];
	} cases[] = {
	    {"LE16", [](uint8_t *p) { WRITE_LE_UINT16(p, 0x1234); }, 2, {0x34, 0x12}},
	    {"LE24", [](uint8_t *p) { WRITE_LE_UINT24(p, 0xFF123456); }, 3, {0x56, 0x34, 0x12}},
	    {"LE32", [](uint8_t *p) { WRITE_LE_UINT32(p, 0x12345678); }, 4, {0x78, 0x56, 0x34, 0x12}},
	    {"BE16", [](uint8_t *p) { WRITE_BE_UINT16(p, 0x1234); }, 2, {0x12, 0x34}},
	    {"BE32", [](uint8_t *p) { WRITE_BE_UINT32(p, 0x12345678); }, 4, {0x12, 0x34, 0x56, 0x78}},
	};
	for (const Case &c : cases) {
		uint8_t mem[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
		c.write(mem + 1);
		EXPECT_EQ(0xEE, mem[0]) << c.name;
		EXPECT_EQ(0, memcmp(mem + 1, c.expected, c.count)) << c.name;
		// With count 2 this checks bytes 3 to 5, with count 4 only byte 5; together with mem[0] it
		// catches a write on either side.
		for (int i = 1 + c.count; i < 6; ++i)
			EXPECT_EQ(0xEE, mem[i]) << c.name << " byte " << i;
	}
	// What a writer stores, the matching reader returns.
	uint8_t mem[5];
	WRITE_LE_UINT32(mem + 1, 0xCAFEF00D);
	EXPECT_EQ(0xCAFEF00Du, READ_LE_UINT32(mem + 1));
	WRITE_BE_UINT32(mem + 1, 0xCAFEF00D);
	EXPECT_EQ(0xCAFEF00Du, READ_BE_UINT32(mem + 1));
	WRITE_LE_UINT24(mem, 0xABCDEF);
	EXPECT_EQ(0xABCDEFu, READ_LE_UINT24(mem));
}

} // namespace
