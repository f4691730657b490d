// Reading records: a record read from a stream that ends inside it keeps what was there and zeroes the
// rest, whatever the stream left in the buffer, and tells that it was cut short.
#include "core/file-record.h"

#include <gtest/gtest.h>

#include <string.h>

#include "core/memstream.h"

namespace {

struct Record {
	byte tag;
	Common::LE32 le32;
	Common::BE32 be32;
	Common::BEInt32 beInt32;
};
static_assert(sizeof(Record) == 13, "no padding between the fields");

const byte kBytes[13] = {0x7A, 0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFC};

// A stream whose short reads scribble over the rest of the caller's buffer.
class ScribblingStream : public Common::MemoryReadStream {
public:
	using Common::MemoryReadStream::MemoryReadStream;
	uint32 read(void *dataPtr, uint32 dataSize) override {
		const uint32 n = Common::MemoryReadStream::read(dataPtr, dataSize);
		memset((byte *)dataPtr + n, 0xEE, dataSize - n);
		return n;
	}
};

TEST(FileRecord, ShortReadsKeepWhatWasThereAndZeroTheRest) {
	struct Case {
		uint32 available;
		bool complete;
		uint32 le32, be32;
		int32 beInt32;
	} cases[] = {
	    {13, true, 0x12345678u, 0x12345678u, -4},
	    {8, false, 0x12345678u, 0x12345600u, 0},
	    {6, false, 0x12345678u, 0x12000000u, 0},
	    {3, false, 0x5678u, 0, 0},
	    {0, false, 0, 0, 0},
	};
	for (const Case &c : cases) {
		ScribblingStream stream(kBytes, c.available);
		Record r;
		EXPECT_EQ(c.complete, Common::readRecord(stream, r)) << c.available;
		EXPECT_EQ(c.le32, r.le32) << c.available;
		EXPECT_EQ(c.be32, r.be32) << c.available;
		EXPECT_EQ(c.beInt32, r.beInt32) << c.available;
		EXPECT_EQ(!c.complete, stream.eos()) << c.available;
	}
	// A plain array of bytes reads the same way.
	ScribblingStream stream(kBytes, 2);
	byte entry[4];
	EXPECT_FALSE(Common::readRecord(stream, entry));
	EXPECT_EQ(0, memcmp(entry, "\x7A\x78\x00\x00", 4));
}

} // namespace
