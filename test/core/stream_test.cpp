// The stream interfaces: the integer readers and writers, line reading and
// readStream.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/memstream.h"
#include "core/stream.h"
#include "test/support/test_streams.h"

namespace {

using Common::MemoryReadStream;
using TestSupport::ScriptedReadStream;

// Collects written bytes and counts write calls.
class VectorWriteStream : public Common::WriteStream {
public:
	// Accepts the whole buffer and returns its full size, so a writer under test sees no short
	// write. The counter goes up once per call, whatever the size, which lets a test tell one
	// four-byte write from four single ones.
	uint32 write(const void *dataPtr, uint32 dataSize) override {
		++writes;
		bytes.insert(bytes.end(), (const uint8_t *)dataPtr, (const uint8_t *)dataPtr + dataSize);
		return dataSize;
	}
	// Has nothing to hand on, so it just counts; the finalize test reads that count.
	bool flush() override {
		++flushes;
		return true;
	}
	std::vector<uint8_t> bytes;
	int writes = 0;
	int flushes = 0;
};

// Copies by the string's length, so zero bytes inside a std::string survive. A plain literal
// passed here is cut at its first zero.
std::vector<uint8_t> bytesOf(const std::string &s) {
	return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(StreamTest, DisposeFlagValues) {
	EXPECT_EQ(0, (int)DisposeAfterUse::NO);
	EXPECT_EQ(1, (int)DisposeAfterUse::YES);
}

TEST(StreamTest, IntegerReadersTable) {
	// One byte more than the widest reader takes, so even a four-byte read leaves something behind
	// and eos has no cause to be set.
	static const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
	enum Reader { kByte, k16LE, k16BE, k32LE, k32BE };
	struct Case {
		Reader reader;
		uint32_t expected;
		int32_t posAfter;
	} cases[] = {{kByte, 0x12, 1},
	             {k16LE, 0x3412, 2},
	             {k16BE, 0x1234, 2},
	             {k32LE, 0x78563412, 4},
	             {k32BE, 0x12345678, 4}};
	for (const Case &c : cases) {
		// A fresh stream per case starts at 0, so posAfter is also the width of the reader. For
		// example k16LE takes 0x12 as the low byte and 0x34 as the high one, giving 0x3412 and
		// position 2.
		MemoryReadStream s(data, sizeof(data));
		uint32_t v = 0;
		switch (c.reader) {
			case kByte:
				v = s.readByte();
				break;
			case k16LE:
				v = s.readUint16LE();
				break;
			case k16BE:
				v = s.readUint16BE();
				break;
			case k32LE:
				v = s.readUint32LE();
				break;
			case k32BE:
				v = s.readUint32BE();
				break;
		}
		EXPECT_EQ(c.expected, v) << "reader " << c.reader;
		EXPECT_EQ(c.posAfter, s.pos());
		EXPECT_FALSE(s.eos());
	}

	// Read big-endian, a four-letter tag keeps its file order in the number: 'R' is 0x52 and lands
	// in the top byte.
	const uint8_t riff[] = {'R', 'I', 'F', 'F'};
	MemoryReadStream r(riff, 4);
	EXPECT_EQ(0x52494646u, r.readUint32BE());
}

TEST(StreamTest, ReadersAtTheEndSetEos) {
	const uint8_t data[] = {0x01, 0x02, 0x03};
	MemoryReadStream s(data, sizeof(data));
	// Takes two of the three bytes, which leaves too few for the four-byte read that follows.
	EXPECT_EQ(0x0201u, s.readUint16LE());
	EXPECT_FALSE(s.eos());
	s.readUint32BE(); // only one byte left: short read
	EXPECT_TRUE(s.eos());
	// The short read used up the last byte, so there is nothing left to return. The reader then
	// gives 0, and eos stays set; a caller can tell this 0 from a stored zero byte by checking
	// eos.
	EXPECT_EQ(0, s.readByte());
	EXPECT_TRUE(s.eos());

	// The array holds bytes but the stream is given length 0, so returning 0x01 here would mean it
	// read past its size.
	MemoryReadStream empty(data, 0);
	EXPECT_EQ(0, empty.readByte());
	EXPECT_TRUE(empty.eos());
}

TEST(StreamTest, IntegerWritersTable) {
	enum Writer { kByte, k16LE, k16BE, k32LE, k32BE };
	struct Case {
		Writer writer;
		uint32_t value;
		std::vector<uint8_t> expected;
	} cases[] = {{kByte, 0xAB, {0xAB}},
	             {k16LE, 0x1234, {0x34, 0x12}},
	             {k16BE, 0x1234, {0x12, 0x34}},
	             {k32LE, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
	             {k32BE, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
	             {k32BE, 0xFF000001, {0xFF, 0x00, 0x00, 0x01}}};
	for (const Case &c : cases) {
		VectorWriteStream w;
		switch (c.writer) {
			case kByte:
				w.writeByte((byte)c.value);
				break;
			case k16LE:
				w.writeUint16LE((uint16)c.value);
				break;
			case k16BE:
				w.writeUint16BE((uint16)c.value);
				break;
			case k32LE:
				w.writeUint32LE(c.value);
				break;
			case k32BE:
				w.writeUint32BE(c.value);
				break;
		}
		EXPECT_EQ(c.expected, w.bytes) << "writer " << c.writer;
		// A writer that sent its bytes one at a time would still pass the comparison above, but
		// would count 2 or 4 here.
		EXPECT_EQ(1, w.writes) << "each writer makes one write";
	}
}

TEST(StreamTest, WrittenIntegersReadBack) {
	// Values on both sides of the 7-bit and 16-bit limits, plus 0x89ABCDEF, whose four bytes all
	// differ so that any swap shows. The 16-bit writers get the low half: 0x10000 is written, and
	// expected back, as 0.
	const uint32_t values[] = {0, 1, 0x7F, 0x80, 0xFFFF, 0x10000, 0x89ABCDEF, 0xFFFFFFFF};
	VectorWriteStream w;
	for (uint32_t v : values) {
		w.writeUint32BE(v);
		w.writeUint32LE(v);
		w.writeUint16BE((uint16)v);
		w.writeUint16LE((uint16)v);
	}
	// Made after the last write, because a growing vector may move its storage and leave the
	// reader with a stale pointer.
	MemoryReadStream r(w.bytes.data(), (uint32)w.bytes.size());
	for (uint32_t v : values) {
		EXPECT_EQ(v, r.readUint32BE());
		EXPECT_EQ(v, r.readUint32LE());
		EXPECT_EQ((uint16_t)v, r.readUint16BE());
		EXPECT_EQ((uint16_t)v, r.readUint16LE());
	}
	// Eight values of 12 bytes each make 96 bytes, all read. Reaching the last byte exactly does
	// not set eos; that takes a read that asks for more.
	EXPECT_FALSE(r.eos());
	EXPECT_EQ(r.size(), r.pos());
}

TEST(StreamTest, WriteStringAndFinalize) {
	VectorWriteStream w;
	w.writeString(Common::String("hello"));
	EXPECT_EQ(bytesOf("hello"), w.bytes);
	EXPECT_EQ(1, w.writes);
	// An empty string adds no bytes. The total of 5 also shows that no terminator or length was
	// written for "hello".
	w.writeString(Common::String());
	EXPECT_EQ(5u, w.bytes.size());

	w.finalize();
	EXPECT_EQ(1, w.flushes) << "finalize hands over through flush";
}

// A result of the buffer readLine: nullptr, or the exact bytes stored (up to the terminator).
struct LineResult {
	// When set, the other two fields are not looked at.
	bool null;
	// Includes the '\n' that readLine stores for LF, CR or CR LF; it is missing where the input or
	// the buffer ended first.
	std::string text;
	bool eosAfter;
};

const LineResult kNull = {true, "", false};

// Makes all its calls on one stream, so each expected line starts where the previous call stopped,
// and a byte too many or too few taken by one call spoils the next.
void expectLines(const std::string &input, uint bufSize, const std::vector<LineResult> &expected) {
	MemoryReadStream s((const byte *)input.data(), (uint32)input.size());
	// Filled with '#', so that a terminator left out on the first line is seen as a non-zero byte.
	// The extra element lies beyond the size told to readLine.
	std::vector<char> buf(bufSize + 1, '#');
	for (size_t i = 0; i < expected.size(); ++i) {
		const LineResult &e = expected[i];
		char *got = s.readLine(buf.data(), bufSize);
		SCOPED_TRACE("input '" + input + "', line " + std::to_string(i));
		if (e.null) {
			EXPECT_EQ(nullptr, got);
			continue;
		}
		// A failure here leaves just this helper; the calling loop goes on with its next case.
		ASSERT_EQ(buf.data(), got);
		// Stored bytes may include zeros, so compare the expected length and then the terminator.
		EXPECT_EQ(0, memcmp(e.text.data(), got, e.text.size()));
		EXPECT_EQ(0, got[e.text.size()]);
		EXPECT_EQ(e.eosAfter, s.eos());
	}
}

// With a 256-byte buffer a call stores up to 255 characters. 300 x's thus come back as 255 and
// then 45 with the newline, while 255 z's fill the buffer and their newline becomes a line of its
// own. A buffer filled exactly at the end of input, "ab" in 3 bytes, leaves eos clear until the
// next call returns null. Size 1 has room for the terminator alone, so it gives empty strings and
// makes no progress.
TEST(StreamTest, ReadLineIntoBufferTable) {
	const std::string longLine(300, 'x');
	const std::string line254(254, 'y');
	const std::string line255(255, 'z');
	struct Case {
		std::string input;
		uint bufSize;
		std::vector<LineResult> lines;
	} cases[] = {
	    {"ab\r\ncd", 256, {{false, "ab\n", false}, {false, "cd", true}, kNull}},
	    {"a\rx", 256, {{false, "a\n", false}, {false, "x", true}, kNull}},
	    {"a\r", 256, {{false, "a\n", false}, kNull}},
	    {"one\ntwo\n", 256, {{false, "one\n", false}, {false, "two\n", false}, kNull}},
	    {"\n\r\n\r", 256, {{false, "\n", false}, {false, "\n", false}, {false, "\n", false}, kNull}},
	    {"", 256, {kNull, kNull}},
	    {longLine + "\n",
	     256,
	     {{false, std::string(255, 'x'), false}, {false, std::string(45, 'x') + "\n", false}, kNull}},
	    // CR LF just where the buffer fills: the LF is still consumed with its CR.
	    {line254 + "\r\nq", 256, {{false, line254 + "\n", false}, {false, "q", true}, kNull}},
	    {line255 + "\n", 256, {{false, line255, false}, {false, "\n", false}, kNull}},
	    {std::string("a\0b\n", 4), 256, {{false, std::string("a\0b\n", 4), false}, kNull}},
	    {"ab", 3, {{false, "ab", false}, kNull}},
	    {"abc", 2, {{false, "a", false}, {false, "b", false}, {false, "c", false}, kNull}},
	    {"abc", 1, {{false, "", false}, {false, "", false}}},
	};
	for (const Case &c : cases)
		expectLines(c.input, c.bufSize, c.lines);
}

TEST(StreamTest, ReadLineLeavesBufferAloneWhenNothingToRead) {
	const uint8_t data[] = {'a'};
	MemoryReadStream s(data, 1);
	char buf[8];
	memset(buf, '#', sizeof(buf));
	// The line has no newline, so the call runs into the end: it returns the text and sets eos
	// together. Eos after a call therefore does not mean that the call found nothing.
	ASSERT_NE(nullptr, s.readLine(buf, sizeof(buf)));
	EXPECT_TRUE(s.eos());
	// Refilled so that the '#' check below shows whether the refused calls touched the buffer.
	memset(buf, '#', sizeof(buf));
	EXPECT_EQ(nullptr, s.readLine(buf, sizeof(buf)));
	EXPECT_EQ(nullptr, s.readLine(buf, 1)) << "size 1 still refuses once eos is set";
	EXPECT_EQ('#', buf[0]);

	// A new stream with eos clear, so that the size of 0 is the sole reason for the refusal.
	MemoryReadStream other(data, 1);
	EXPECT_EQ(nullptr, other.readLine(buf, 0)) << "no room for the terminator";
	EXPECT_EQ('#', buf[0]);
	EXPECT_EQ(0, other.pos());
}

// The reader must look one byte past a CR to see whether an LF follows. Here it reads 'b' at
// position 2, stands at 3, and seeks back by 1 so that 'b' begins the next line.
TEST(StreamTest, ReadLineStepsBackOneByteAfterLoneCR) {
	ScriptedReadStream s(bytesOf("a\rb"));
	char buf[16];
	ASSERT_NE(nullptr, s.readLine(buf, sizeof(buf)));
	EXPECT_STREQ("a\n", buf);
	ASSERT_EQ(1u, s.seeks.size());
	EXPECT_EQ(-1, s.seeks[0].first);
	EXPECT_EQ(SEEK_CUR, s.seeks[0].second);
	EXPECT_EQ(2, s.pos());
}

TEST(StreamTest, ReadLineFailsOnReadError) {
	ScriptedReadStream s(bytesOf("abc\n"));
	s.failReads(true);
	char buf[16];
	EXPECT_EQ(nullptr, s.readLine(buf, sizeof(buf)));
	EXPECT_TRUE(s.err());
	EXPECT_EQ(nullptr, s.readLine(buf, sizeof(buf))) << "err already set";
	// The string form has no null to return, so a caller has to ask err() to tell this from an
	// empty line.
	EXPECT_EQ(Common::String(), s.readLine());

	// A failure in the look-ahead after a CR.
	class FailThird : public ScriptedReadStream {
	public:
		FailThird() : ScriptedReadStream(bytesOf("x\ry")) {}
		uint32 read(void *p, uint32 n) override {
			// Armed before the call is passed on, so the third read itself fails. With one byte
			// per read, 'x' is the first, CR the second and the look-ahead the third.
			if (++_count == 3)
				failReads(true);
			return ScriptedReadStream::read(p, n);
		}
		int _count = 0;
	} third;
	// The 'x' and its line end were already read, yet the error makes the whole call return null.
	EXPECT_EQ(nullptr, third.readLine(buf, sizeof(buf)));
}

TEST(StreamTest, ReadLineAsStringTable) {
	struct Case {
		std::string input;
		std::vector<std::string> lines; // then an empty line with eos set
	} cases[] = {
	    {"one\ntwo", {"one", "two"}},
	    {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
	    {"end\r", {"end"}},
	    {std::string(1000, 'L') + "\r\n" + std::string(513, 'M'),
	     {std::string(1000, 'L'), std::string(513, 'M')}},
	    {std::string(255, 'k') + "\n", {std::string(255, 'k')}},
	    // A zero byte hides the rest of its piece, but the next line stays a line of its own.
	    {std::string("ab\0cd\nef", 8), {"ab", "ef"}},
	    {std::string("\0\0\nz", 4), {"", "z"}},
	    {std::string(300, 'p') + std::string("\0q\nr", 4), {std::string(300, 'p'), "r"}},
	    {"", {}},
	};
	for (const Case &c : cases) {
		// Built from the string's size, so the zero bytes in the table reach the stream.
		MemoryReadStream s((const byte *)c.input.data(), (uint32)c.input.size());
		for (const std::string &line : c.lines) {
			// Checked before the line is read, since an unterminated last line may set eos while
			// it is being returned.
			EXPECT_FALSE(s.eos());
			EXPECT_STREQ(line.c_str(), s.readLine().c_str());
		}
		EXPECT_STREQ("", s.readLine().c_str());
		EXPECT_TRUE(s.eos()) << c.input;
	}
}

TEST(StreamTest, EmptyLineIsToldFromTheEndByEos) {
	// Holds two lines, "a" and an empty one. A loop that stopped at the first empty string would
	// drop lines, so it has to test eos after the call.
	const std::string input = "a\n\n";
	MemoryReadStream s((const byte *)input.data(), (uint32)input.size());
	EXPECT_STREQ("a", s.readLine().c_str());
	EXPECT_STREQ("", s.readLine().c_str());
	EXPECT_FALSE(s.eos());
	EXPECT_STREQ("", s.readLine().c_str());
	EXPECT_TRUE(s.eos());
}

TEST(StreamTest, ReadStreamCopiesWhatIsThere) {
	const std::vector<uint8_t> data = TestSupport::countingBytes(50);
	struct Case {
		uint32_t skipFirst;
		uint32_t count;
		int32_t expectedSize;
		bool parentEos;
	} cases[] = {
	    {10, 100, 40, true}, {10, 40, 40, false},        {0, 0, 0, false},
	    {50, 5, 0, true},    {3, 0xFFFFFFFFu, 47, true},
	};
	// The copy gets the smaller of the count and what is left. From position 10 of 50, a count of
	// 100 gives 40 bytes and sets the parent's eos, while a count of 40 gives the same bytes and
	// leaves it clear. The largest count must not wrap: from 3 it gives 47.
	for (const Case &c : cases) {
		MemoryReadStream parent(data.data(), (uint32)data.size());
		parent.seek((int32)c.skipFirst, SEEK_SET);
		MemoryReadStream *copy = parent.readStream(c.count);
		ASSERT_NE(nullptr, copy);
		EXPECT_EQ(c.expectedSize, copy->size()) << "count " << c.count;
		EXPECT_EQ(0, copy->pos());
		EXPECT_EQ(c.parentEos, parent.eos());
		for (int32_t i = 0; i < copy->size(); ++i)
			EXPECT_EQ((uint8_t)(c.skipFirst + i), copy->readByte());
		EXPECT_FALSE(copy->eos());
		// The stream from readStream belongs to the caller.
		delete copy;
	}
}

TEST(StreamTest, ReadStreamOfSeveralMegabytes) {
	const size_t length = 3 * 1024 * 1024 + 17;
	std::vector<uint8_t> data(length);
	// i * 7 alone repeats every 256 bytes; the second term shifts the pattern every 4096, so a
	// block copied 4096 bytes off its place is found.
	for (size_t i = 0; i < length; ++i)
		data[i] = (uint8_t)(i * 7 + (i >> 12));
	MemoryReadStream parent(data.data(), (uint32)length);
	parent.readByte();
	// Starts at 1 and asks for more than is left, so the copy holds length - 1 bytes and begins
	// with data[1].
	Common::SeekableReadStream *copy = parent.readStream((uint32)length + 1000);
	ASSERT_NE(nullptr, copy);
	ASSERT_EQ((int32_t)(length - 1), copy->size());
	std::vector<uint8_t> back(length - 1);
	EXPECT_EQ(length - 1, copy->read(back.data(), (uint32)back.size()));
	EXPECT_TRUE(memcmp(back.data(), data.data() + 1, back.size()) == 0);
	delete copy;
}

TEST(StreamTest, ReadStreamOverFailingSource) {
	ScriptedReadStream s(bytesOf("abcdef"));
	s.failReads(true);
	Common::SeekableReadStream *copy = s.readStream(4);
	// A failed source still yields a stream that must be deleted, merely an empty one. The error
	// shows on the source, so that is where a caller has to look.
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(0, copy->size());
	EXPECT_TRUE(s.err());
	delete copy;
}

TEST(StreamTest, SkipSeeksFromTheCurrentPosition) {
	ScriptedReadStream s(TestSupport::countingBytes(10));
	s.readByte();
	EXPECT_TRUE(s.skip(4));
	EXPECT_EQ(5, s.pos());
	EXPECT_EQ(5, s.readByte());
	ASSERT_EQ(1u, s.seeks.size());
	EXPECT_EQ(4, s.seeks[0].first);
	EXPECT_EQ(SEEK_CUR, s.seeks[0].second);
	EXPECT_FALSE(s.skip(100)) << "skip returns what seek returned";

	// A count from damaged data that does not fit a position must not become a step backwards.
	const size_t seeksBefore = s.seeks.size();
	// Cast to a signed offset this would be -1 and move from 6 back to 5. The unchanged seek count
	// shows that skip refuses it before calling seek.
	EXPECT_FALSE(s.skip(0xFFFFFFFFu));
	EXPECT_FALSE(s.skip(0x80000000u));
	EXPECT_EQ(6, s.pos());
	EXPECT_EQ(seeksBefore, s.seeks.size());
}

} // namespace
