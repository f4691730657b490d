// Buffered streams: refills, pass-through of large requests, parents that deliver short reads, and
// seeks inside and outside the buffer.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/bufferedstream.h"
#include "core/memstream.h"
#include "test/support/test_streams.h"

namespace {

using Common::BufferedReadStream;
using Common::BufferedSeekableReadStream;
using TestSupport::countingBytes;
using TestSupport::ScriptedReadStream;

// A request below the capacity makes the stream ask its parent for a full buffer, so reading 1
// byte shows up as a request for 16. The second refill asks for 16 again although only 4 bytes are
// left, and that shortfall puts the parent at its end.
TEST(BufferedReadStreamTest, RefillsAndComesUpShortAtTheEnd) {
	ScriptedReadStream parent(countingBytes(20));
	BufferedReadStream s(&parent, 16);
	uint8_t buf[32];
	EXPECT_EQ(1u, s.read(buf, 1));
	EXPECT_EQ(std::vector<uint32_t>({16}), parent.readRequests);
	EXPECT_FALSE(s.eos());

	EXPECT_EQ(19u, s.read(buf + 1, 19));
	EXPECT_EQ(std::vector<uint32_t>({16, 16}), parent.readRequests) << "15 from the buffer, 4 from a refill";
	for (int i = 0; i < 20; ++i)
		EXPECT_EQ(i, buf[i]);
	EXPECT_TRUE(s.eos()) << "buffer used up and the parent at its end";
	EXPECT_EQ(0u, s.read(buf, 1));
	EXPECT_TRUE(s.eos());
}

// Buffered bytes must go out before the parent is read directly, or the data would come out of
// order. With 3 of 16 bytes used, a request for 50 takes the remaining 13 and reads 50 - 13 = 37
// from the parent, as 37 exceeds the capacity.
TEST(BufferedReadStreamTest, LargeRequestsBypassTheBuffer) {
	ScriptedReadStream parent(countingBytes(100));
	BufferedReadStream s(&parent, 16);
	uint8_t buf[128];
	EXPECT_EQ(3u, s.read(buf, 3));
	EXPECT_EQ(50u, s.read(buf, 50));
	EXPECT_EQ(std::vector<uint32_t>({16, 37}), parent.readRequests)
	    << "13 buffered bytes handed out, then one direct read of the rest";
	for (int i = 0; i < 50; ++i)
		EXPECT_EQ(3 + i, buf[i]);
	EXPECT_EQ(47u, s.read(buf, 128)) << "straight to the parent, which comes up short";
	EXPECT_TRUE(s.eos());
	EXPECT_EQ(53, buf[0]);

	ScriptedReadStream other(countingBytes(10));
	// With a capacity of 0 there is nothing to refill, so even readByte() becomes a parent request
	// of its exact size.
	BufferedReadStream unbuffered(&other, 0);
	EXPECT_EQ(4u, unbuffered.read(buf, 4));
	EXPECT_EQ(4, unbuffered.readByte());
	EXPECT_EQ(std::vector<uint32_t>({4, 1}), other.readRequests);
}

TEST(BufferedReadStreamTest, ParentWithShortReadsLosesNoBytes) {
	// A parent that delivers at most 5 bytes a read without being at its end.
	const std::vector<uint8_t> data = countingBytes(1000);
	std::mt19937 rng(1234);
	for (uint32_t capacity : {1u, 7u, 16u, 64u}) {
		ScriptedReadStream parent(data, 5);
		BufferedReadStream s(&parent, capacity);
		std::vector<uint8_t> got;
		int emptyReads = 0;
		// Counting the empty reads ends the loop even if eos() never turns true, so the test then
		// fails at the expectation below instead of hanging.
		while (!s.eos() && emptyReads < 3) {
			uint8_t buf[100];
			const uint32_t want = std::uniform_int_distribution<uint32_t>(0, 100)(rng);
			const uint32_t n = s.read(buf, want);
			ASSERT_LE(n, want);
			if (want > 0 && n == 0)
				++emptyReads;
			got.insert(got.end(), buf, buf + n);
		}
		EXPECT_TRUE(s.eos()) << "capacity " << capacity;
		EXPECT_EQ(data, got) << "capacity " << capacity;
	}

	ScriptedReadStream parent(countingBytes(40), 5);
	BufferedReadStream s(&parent, 16);
	uint8_t buf[16];
	EXPECT_EQ(5u, s.read(buf, 10)) << "a short refill gives a short read";
	EXPECT_FALSE(s.eos());
	std::vector<uint8_t> rest;
	// eos() is tested between reading and storing, because the value of a byte cannot tell data
	// from a failed read. Bytes 5 to 39 must therefore each arrive while eos() is still false,
	// which gives 35.
	while (true) {
		const byte b = s.readByte();
		if (s.eos())
			break;
		rest.push_back(b);
	}
	EXPECT_EQ(35u, rest.size());
	EXPECT_EQ(5, rest.front());
	EXPECT_EQ(39, rest.back());
}

TEST(BufferedReadStreamTest, FlagsAndOwnershipFollowTheParent) {
	bool deleted = false;
	// The parent is on the heap because the second stream deletes it. The first one, built without
	// a dispose argument, must leave it alive, since it is used again after the block.
	ScriptedReadStream *parent = new ScriptedReadStream(countingBytes(8));
	parent->deletedFlag = &deleted;
	{
		BufferedReadStream s(parent, 4);
		EXPECT_FALSE(s.err());
		parent->failReads(true);
		EXPECT_EQ(0, s.readByte());
		EXPECT_TRUE(s.err());
		s.clearErr();
		EXPECT_FALSE(s.err());
		EXPECT_EQ(1, parent->clearErrCalls);
	}
	EXPECT_FALSE(deleted);
	delete new BufferedReadStream(parent, 4, DisposeAfterUse::YES);
	EXPECT_TRUE(deleted);
}

// The stream's position is the parent's less the unread buffered bytes: after 3 of 16 bytes, 16 -
// 13 = 3. While the target stays within the buffer, both of its ends included, only the place in
// the buffer moves and the parent sees no seek.
TEST(BufferedSeekableReadStreamTest, RelativeSeeksInsideTheBuffer) {
	ScriptedReadStream parent(countingBytes(100));
	BufferedSeekableReadStream s(&parent, 16);
	uint8_t buf[8];
	EXPECT_EQ(3u, s.read(buf, 3));
	EXPECT_EQ(16, parent.pos());
	EXPECT_EQ(3, s.pos());
	EXPECT_EQ(100, s.size());

	EXPECT_TRUE(s.seek(-2, SEEK_CUR));
	EXPECT_EQ(16, parent.pos());
	EXPECT_TRUE(parent.seeks.empty());
	EXPECT_EQ(1, s.pos());
	EXPECT_EQ(1, s.readByte());

	EXPECT_TRUE(s.seek(14, SEEK_CUR)) << "to the very end of the buffer";
	EXPECT_TRUE(parent.seeks.empty());
	EXPECT_EQ(16, s.pos());
	EXPECT_TRUE(s.seek(-16, SEEK_CUR));
	EXPECT_TRUE(parent.seeks.empty());
	EXPECT_EQ(0, s.readByte());
}

TEST(BufferedSeekableReadStreamTest, SeeksOutsideTheBufferGoToTheParent) {
	ScriptedReadStream parent(countingBytes(100));
	BufferedSeekableReadStream s(&parent, 16);
	uint8_t buf[8];
	s.read(buf, 3);
	EXPECT_TRUE(s.seek(20, SEEK_CUR));
	ASSERT_EQ(1u, parent.seeks.size());
	EXPECT_EQ(7, parent.seeks[0].first) << "20 less the 13 bytes the parent stood ahead";
	EXPECT_EQ(SEEK_CUR, parent.seeks[0].second);
	EXPECT_EQ(23, parent.pos());
	EXPECT_EQ(23, s.pos());
	EXPECT_EQ(23, s.readByte());

	EXPECT_TRUE(s.seek(-5, SEEK_END));
	EXPECT_EQ(95, s.pos());
	EXPECT_EQ(95, s.readByte());
	EXPECT_TRUE(s.seek(10, SEEK_SET));
	EXPECT_EQ(10, s.readByte());
	// The reader is at 11, the buffer covers 10 to 25 and the parent stands at 26. Reaching 6
	// takes a parent move of -5 - 15 = -20; passing on the plain -5 would land on 21.
	EXPECT_TRUE(s.seek(-5, SEEK_CUR)) << "before the buffer's start";
	EXPECT_EQ(6, s.pos());
	EXPECT_EQ(6, s.readByte());
}

TEST(BufferedSeekableReadStreamTest, BackwardSeekAfterTheBufferWentStale) {
	// After a seek through the parent, or a request that bypassed the buffer, the old buffer bytes no
	// longer lie just before the reader; a short seek back must fetch the right bytes.
	struct Case {
		const char *what;
		bool bypass;
	} cases[] = {{"seek through the parent", false}, {"large request", true}};
	for (const Case &c : cases) {
		ScriptedReadStream parent(countingBytes(100));
		BufferedSeekableReadStream s(&parent, 16);
		uint8_t buf[64];
		s.read(buf, 3);
		// Both ways bring the reader to 53 while the last refill held bytes 0 to 15. A seek by -2
		// that took that old buffer for the bytes just read would hand out 14 instead of 51.
		if (c.bypass) {
			EXPECT_EQ(50u, s.read(buf, 50));
		} else {
			EXPECT_TRUE(s.seek(53, SEEK_SET));
		}
		EXPECT_EQ(53, s.pos()) << c.what;
		EXPECT_TRUE(s.seek(-2, SEEK_CUR)) << c.what;
		EXPECT_EQ(51, s.pos()) << c.what;
		EXPECT_EQ(51, s.readByte()) << c.what;
		EXPECT_EQ(52, s.readByte()) << c.what;
	}
}

TEST(BufferedSeekableReadStreamTest, RefusedSeekKeepsThePlace) {
	ScriptedReadStream parent(countingBytes(100));
	BufferedSeekableReadStream s(&parent, 16);
	uint8_t buf[8];
	s.read(buf, 3);
	// From position 3 of 100 these targets lie past the end or before the start, or have an
	// unknown whence (5). INT32_MIN also tests the arithmetic: the parent is 13 bytes ahead, and
	// INT32_MIN - 13 does not fit in int32_t.
	struct Case {
		int32_t offset;
		int whence;
	} cases[] = {{1000, SEEK_SET}, {-1, SEEK_SET}, {500, SEEK_CUR},      {-50, SEEK_CUR},
	             {1, SEEK_END},    {0, 5},         {INT32_MIN, SEEK_CUR}};
	for (const Case &c : cases) {
		EXPECT_FALSE(s.seek(c.offset, c.whence)) << c.offset << " from " << c.whence;
		EXPECT_EQ(3, s.pos());
	}
	EXPECT_EQ(3, s.readByte());
	EXPECT_EQ(1u, parent.readRequests.size()) << "the buffer was kept";
}

TEST(BufferedSeekableReadStreamTest, EosAfterSeeks) {
	ScriptedReadStream parent(countingBytes(10));
	BufferedSeekableReadStream s(&parent, 16);
	uint8_t buf[16];
	EXPECT_EQ(10u, s.read(buf, 16));
	EXPECT_TRUE(s.eos());
	// Moving by 0 leaves no unread byte, so the end stands. Moving back by 1 makes byte 9 readable
	// again, and eos() must turn false.
	EXPECT_TRUE(s.seek(0, SEEK_CUR));
	EXPECT_TRUE(s.eos()) << "a seek by 0 inside the buffer at the end leaves the parent's end";
	EXPECT_TRUE(s.seek(-1, SEEK_CUR));
	EXPECT_FALSE(s.eos());
	EXPECT_EQ(9, s.readByte());
	EXPECT_TRUE(s.seek(0, SEEK_SET));
	EXPECT_FALSE(s.eos());
	EXPECT_EQ(0, s.readByte());
}

// The memory stream is the reference for where lines end. After a "\r" the reader has to look for
// a "\n", and tiny buffers separate the two: in fills of 3 the text arrives as "ab\r", "cd\r",
// "\nef", so the "\n" that ends "cd" comes only with the next refill.
TEST(BufferedSeekableReadStreamTest, ReadLineAcrossBufferBoundaries) {
	const std::string text = "ab\rcd\r\nefg\rh\n\r\rijklmnop\r\n\rq\r";
	for (uint32_t capacity : {1u, 2u, 3u, 4u, 5u, 8u}) {
		Common::MemoryReadStream plain((const byte *)text.data(), (uint32)text.size());
		ScriptedReadStream parent(std::vector<uint8_t>(text.begin(), text.end()));
		BufferedSeekableReadStream buffered(&parent, capacity);
		for (int line = 0; line < 12; ++line) {
			const Common::String want = plain.readLine();
			const Common::String got = buffered.readLine();
			EXPECT_STREQ(want.c_str(), got.c_str()) << "capacity " << capacity << " line " << line;
		}
		EXPECT_TRUE(plain.eos());
		EXPECT_TRUE(buffered.eos());
	}
}

TEST(BufferedSeekableReadStreamTest, ReadLineKeepsTheLastByte) {
	// The refill that fetches the last bytes comes up short, so eos() turns true together with the
	// last byte handed out; that byte still belongs to the line.
	struct Case {
		std::string text;
		std::vector<std::string> lines;
	} cases[] = {{"hello", {"hello"}}, {"ab\rx", {"ab", "x"}}, {"ab\r", {"ab"}}, {"a\nb\r\n", {"a", "b"}}};
	for (const Case &c : cases) {
		ScriptedReadStream parent(std::vector<uint8_t>(c.text.begin(), c.text.end()));
		BufferedSeekableReadStream s(&parent, 16);
		for (const std::string &line : c.lines)
			EXPECT_STREQ(line.c_str(), s.readLine().c_str()) << c.text;
		EXPECT_STREQ("", s.readLine().c_str());
		EXPECT_TRUE(s.eos());
	}

	// The form that fills a char buffer reports the end differently: "ok" is returned although no
	// line end follows it, and once no byte is left the result is nullptr, where the String form
	// gives an empty string.
	ScriptedReadStream parent(std::vector<uint8_t>({'o', 'k'}));
	BufferedSeekableReadStream s(&parent, 16);
	char buf[8];
	ASSERT_NE(nullptr, s.readLine(buf, sizeof(buf)));
	EXPECT_STREQ("ok", buf);
	EXPECT_EQ(nullptr, s.readLine(buf, sizeof(buf)));
}

} // namespace
