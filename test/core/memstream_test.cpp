// Memory block streams: reading, flags, seeking at and beyond the ends, XOR masking, writing into a
// fixed block.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/memstream.h"
#include "test/support/test_streams.h"

namespace {

using Common::MemoryReadStream;
using Common::MemoryWriteStream;

TEST(MemoryReadStreamTest, EosOnlyAfterAShortRead) {
	const std::vector<uint8_t> data = TestSupport::countingBytes(10);
	MemoryReadStream s(data.data(), 10);
	uint8_t buf[16];
	EXPECT_EQ(10u, s.read(buf, 10));
	EXPECT_EQ(0, memcmp(buf, data.data(), 10));
	EXPECT_FALSE(s.eos()) << "reading exactly to the end";
	EXPECT_EQ(0u, s.read(buf, 0));
	EXPECT_FALSE(s.eos()) << "an empty read is not short";
	EXPECT_EQ(0u, s.read(buf, 1));
	EXPECT_TRUE(s.eos());
	EXPECT_FALSE(s.err());
	// A successful seek clears the end flag, so the stream can be read again.
	EXPECT_TRUE(s.seek(0, SEEK_SET));
	EXPECT_FALSE(s.eos());

	s.seek(6, SEEK_SET);
	// From position 6 only 10 - 6 = 4 bytes remain. The read delivers those and sets the flag
	// because 16 were asked for.
	EXPECT_EQ(4u, s.read(buf, 16)) << "what is left, no more";
	EXPECT_TRUE(s.eos());
	EXPECT_EQ(10, s.pos());
	// clearErr() drops the flag without moving the position.
	s.clearErr();
	EXPECT_FALSE(s.eos());
	EXPECT_EQ(10, s.pos());
}

// The seek table shared by every seekable stream is in test/files/seekable_streams_test.cpp.

TEST(MemoryReadStreamTest, RefusedSeekKeepsTheEosFlag) {
	const uint8_t data[4] = {1, 2, 3, 4};
	MemoryReadStream s(data, 4);
	uint8_t buf[8];
	s.read(buf, 8);
	ASSERT_TRUE(s.eos());
	// Position 4 is the end of this block and would be allowed; 5 lies beyond it.
	EXPECT_FALSE(s.seek(5, SEEK_SET));
	EXPECT_TRUE(s.eos());
	// 7 is none of the three seek origins, so the call is refused even with an offset of 0.
	EXPECT_FALSE(s.seek(0, 7));
	EXPECT_TRUE(s.eos());
	EXPECT_TRUE(s.seek(0, SEEK_CUR));
	EXPECT_FALSE(s.eos()) << "a successful seek clears it, even by 0";
}

TEST(MemoryReadStreamTest, XorByteMasksEveryDeliveredByte) {
	const uint8_t data[] = {0x5A, 0x00, 0xFF, 0x12, 0x34};
	MemoryReadStream s(data, sizeof(data));
	s.setXorByte(0x5A);
	EXPECT_EQ(0x00, s.readByte()) << "a byte equal to the mask reads as 0";
	EXPECT_EQ(0x5A, s.readByte()) << "a zero reads as the mask";
	EXPECT_EQ(0xA5, s.readByte());
	// Each byte is unmasked before the value is put together: 0x12 ^ 0x5A = 0x48 and 0x34 ^ 0x5A =
	// 0x6E, giving 0x486E.
	EXPECT_EQ((uint16)((0x12 ^ 0x5A) << 8 | (0x34 ^ 0x5A)), s.readUint16BE());
	s.seek(0, SEEK_SET);
	// XOR with 0 changes nothing, so the stored bytes come back as they are.
	s.setXorByte(0);
	uint8_t back[5];
	EXPECT_EQ(5u, s.read(back, 5));
	EXPECT_EQ(0, memcmp(back, data, 5));
	EXPECT_EQ(0x5A, data[0]) << "the block itself is never changed";
}

TEST(MemoryReadStreamTest, PeekShowsTheBlockWhereItLiesUnlessMasked) {
	const std::vector<uint8_t> data = TestSupport::countingBytes(10);
	MemoryReadStream s(data.data(), 10);
	s.seek(4, SEEK_SET);
	EXPECT_EQ(data.data() + 4, s.peek(6)) << "up to the end";
	EXPECT_EQ(nullptr, s.peek(7)) << "more than is left";
	EXPECT_EQ(4, s.pos()) << "peeking does not move";
	EXPECT_FALSE(s.eos());
	s.setXorByte(1);
	// peek() returns a pointer into the block itself, where the bytes are still masked, so with a
	// mask set it has nothing correct to point to.
	EXPECT_EQ(nullptr, s.peek(1)) << "masked bytes are only read";
}

TEST(MemoryReadStreamTest, OwnedBlockIsFreed) {
	// Run under the leak checker: the stream must free the malloc'd block.
	uint8_t *block = (uint8_t *)malloc(64);
	memset(block, 7, 64);
	// Ownership passes to the stream here, so the test must not free the block itself.
	MemoryReadStream *s = new MemoryReadStream(block, 64, DisposeAfterUse::YES);
	EXPECT_EQ(7, s->readByte());
	delete s;

	uint8_t kept[4] = {9, 9, 9, 9};
	{
		// This block is on the stack, so a stream that tried to free it would corrupt the program.
		MemoryReadStream t(kept, 4); // NO is the default
		t.readByte();
	}
	EXPECT_EQ(9, kept[0]);
}

TEST(MemoryReadStreamTest, EmptyBlock) {
	// A null block is fine with size 0. Its only valid position is 0, which is start and end at
	// once.
	MemoryReadStream s(nullptr, 0);
	uint8_t buf[4];
	EXPECT_EQ(0, s.size());
	EXPECT_EQ(0u, s.read(buf, 0));
	EXPECT_FALSE(s.eos());
	EXPECT_EQ(0u, s.read(buf, 4));
	EXPECT_TRUE(s.eos());
	EXPECT_TRUE(s.seek(0, SEEK_END));
	EXPECT_FALSE(s.seek(1, SEEK_SET));
}

TEST(MemoryWriteStreamTest, DropsWhatDoesNotFit) {
	uint8_t block[10];
	memset(block, '#', sizeof(block));
	// The stream is told of 8 of the 10 bytes; the last two must keep their '#' to show that
	// nothing was written past the limit.
	MemoryWriteStream w(block, 8);
	EXPECT_EQ(5u, w.write("abcde", 5));
	// Only "fgh" fits after the first five bytes, and the return value reports the 3 bytes stored.
	EXPECT_EQ(3u, w.write("fghij", 5));
	EXPECT_EQ(0u, w.write("k", 1));
	EXPECT_EQ(0u, w.write("", 0));
	// The block is already full, so all four bytes are dropped.
	w.writeUint32BE(0x01020304);
	EXPECT_FALSE(w.err()) << "a full block sets no flag";
	EXPECT_TRUE(w.flush());
	EXPECT_EQ(0, memcmp(block, "abcdefgh##", 10));

	uint8_t small[4];
	MemoryWriteStream v(small, 4);
	v.writeUint16LE(0x1234);
	v.writeUint16BE(0x5678);
	EXPECT_EQ(0x34, small[0]);
	EXPECT_EQ(0x12, small[1]);
	EXPECT_EQ(0x56, small[2]);
	EXPECT_EQ(0x78, small[3]);
}

} // namespace
