// The seek rules every seekable stream follows, run over each kind: memory, a window of another stream,
// a buffered stream and a gzip stream, each holding the bytes 0..9 and standing at 4 before the seek.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/bufferedstream.h"
#include "core/memstream.h"
#include "core/substream.h"
#include "files/gzip-stream.h"
#include "test/support/test_streams.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int32_t kSize = 10;
const int32_t kStart = 4;

// The data in the gzip format, with its size in the trailer.
Bytes gzipOf(const Bytes &data) {
	z_stream z = {};
	EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
	Bytes out(deflateBound(&z, data.size()) + 32);
	z.next_in = const_cast<uint8_t *>(data.data());
	z.avail_in = (uInt)data.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
	out.resize(z.total_out);
	deflateEnd(&z);
	return out;
}

// One kind of stream over bytes it keeps alive itself.
struct Kind {
	const char *name;
	// Seeking past the end stops there (with eos set) instead of being refused in place.
	bool stopsAtEnd;
	std::function<Common::SeekableReadStream *(std::vector<Bytes> &keep)> make;
};

const Kind kKinds[] = {
    {"memory", false,
     [](std::vector<Bytes> &keep) {
	     keep.push_back(TestSupport::countingBytes(kSize));
	     return new Common::MemoryReadStream(keep.back().data(), kSize);
     }},
    {"sub-stream", false,
     [](std::vector<Bytes> &keep) {
	     // The window [7, 17) of a parent whose bytes there are 0..9.
	     Bytes parent(7, 0xEE);
	     for (int i = 0; i < kSize; ++i)
		     parent.push_back((uint8_t)i);
	     parent.insert(parent.end(), 5, 0xEE);
	     keep.push_back(parent);
	     return new Common::SeekableSubReadStream(
	         new Common::MemoryReadStream(keep.back().data(), (uint32)keep.back().size()), 7, 17,
	         DisposeAfterUse::YES);
     }},
    {"buffered", false,
     [](std::vector<Bytes> &keep) {
	     keep.push_back(TestSupport::countingBytes(kSize));
	     return new Common::BufferedSeekableReadStream(
	         new Common::MemoryReadStream(keep.back().data(), kSize), 3, DisposeAfterUse::YES);
     }},
    {"gzip", true,
     [](std::vector<Bytes> &keep) {
	     keep.push_back(gzipOf(TestSupport::countingBytes(kSize)));
	     return Common::wrapCompressedReadStream(
	         new Common::MemoryReadStream(keep.back().data(), (uint32)keep.back().size()));
     }},
};

TEST(SeekableStreams, SeekTableOverEveryKind) {
	struct Case {
		int32_t offset;
		int whence;
		bool ok;
		int32_t posAfter; // for a refused seek: where the stream stays
		bool pastEnd;     // the target lies behind the last byte
	} cases[] = {
	    {0, SEEK_SET, true, 0, false},
	    {10, SEEK_SET, true, 10, false},
	    {-1, SEEK_SET, false, kStart, false},
	    {-4, SEEK_CUR, true, 0, false},
	    {-5, SEEK_CUR, false, kStart, false},
	    {6, SEEK_CUR, true, 10, false},
	    {0, SEEK_CUR, true, kStart, false},
	    {0, SEEK_END, true, 10, false},
	    {-10, SEEK_END, true, 0, false},
	    {-3, SEEK_END, true, 7, false},
	    {-11, SEEK_END, false, kStart, false},
	    {0, 3, false, kStart, false},
	    {INT32_MIN, SEEK_CUR, false, kStart, false},
	    {INT32_MIN, SEEK_END, false, kStart, false},
	    {INT32_MAX, SEEK_CUR, false, kStart, false}, // no position at all: refused everywhere
	    {11, SEEK_SET, false, kStart, true},
	    {7, SEEK_CUR, false, kStart, true},
	    {1, SEEK_END, false, kStart, true},
	};
	for (const Kind &kind : kKinds) {
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << kind.name << ": " << c.offset << " from " << c.whence);
			std::vector<Bytes> keep;
			std::unique_ptr<Common::SeekableReadStream> s(kind.make(keep));
			ASSERT_EQ(kSize, s->size());
			uint8_t skipped[kStart];
			ASSERT_EQ((uint32)kStart, s->read(skipped, kStart));

			const int32_t posAfter = c.pastEnd && kind.stopsAtEnd ? kSize : c.posAfter;
			EXPECT_EQ(c.ok, s->seek(c.offset, c.whence));
			EXPECT_EQ(posAfter, s->pos());
			EXPECT_FALSE(s->err());
			// The byte at the new position (or none at the end) comes next.
			const uint8_t next = s->readByte();
			if (posAfter < kSize) {
				EXPECT_EQ((uint8_t)posAfter, next);
				EXPECT_FALSE(s->eos());
			} else {
				EXPECT_TRUE(s->eos());
			}
		}
	}
}

TEST(SeekableStreams, SuccessfulSeekClearsTheEndAndARefusedOneKeepsIt) {
	for (const Kind &kind : kKinds) {
		SCOPED_TRACE(kind.name);
		std::vector<Bytes> keep;
		std::unique_ptr<Common::SeekableReadStream> s(kind.make(keep));
		uint8_t buf[16];
		EXPECT_EQ((uint32)kSize, s->read(buf, sizeof(buf)));
		ASSERT_TRUE(s->eos());
		EXPECT_FALSE(s->seek(-1, SEEK_SET));
		EXPECT_TRUE(s->eos());
		EXPECT_TRUE(s->seek(-2, SEEK_END));
		EXPECT_FALSE(s->eos());
		EXPECT_EQ(8, s->readByte());
		EXPECT_EQ(9, s->readByte());
		EXPECT_EQ(0, s->readByte());
		EXPECT_TRUE(s->eos());
	}
}

} // namespace
