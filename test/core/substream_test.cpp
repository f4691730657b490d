// Window streams: the next bytes of a parent, and a seekable range of a seekable parent.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/memstream.h"
#include "core/substream.h"
#include "test/support/test_streams.h"

namespace {

using Common::SeekableSubReadStream;
using Common::SubReadStream;
using TestSupport::countingBytes;
using TestSupport::ScriptedReadStream;

// The end is a length counted from where the parent stands when the window is made. With 5 bytes
// read beforehand, a request for 3 returns the values 5, 6, 7 and leaves the parent at 8. Eos
// comes from asking for more than there is: a zero-byte read of an empty window does not set it.
TEST(SubReadStreamTest, ReadsNoFurtherThanItsEnd) {
	struct Case {
		uint32_t parentSize;
		uint32_t skipFirst; // bytes the parent has been read before the window is made
		uint32_t end;
		uint32_t request;
		uint32_t expected;
		bool eos;
	} cases[] = {
	    {20, 0, 4, 10, 4, true}, // the window ends first
	    {20, 0, 4, 4, 4, false}, // exactly to its end
	    {20, 5, 4, 3, 3, false}, // the window starts wherever the parent stands
	    {3, 0, 10, 5, 3, true},  // the parent ends first
	    {20, 0, 0, 1, 0, true},  // an empty window
	    {20, 0, 0, 0, 0, false},
	};
	for (const Case &c : cases) {
		ScriptedReadStream parent(countingBytes(c.parentSize));
		uint8_t buf[32];
		// Moves the parent to its starting point by reading, so the record of seeks stays empty
		// for the check at the end.
		parent.read(buf, c.skipFirst);
		SubReadStream window(&parent, c.end);
		EXPECT_EQ(c.expected, window.read(buf, c.request)) << "end " << c.end << " request " << c.request;
		EXPECT_EQ(c.eos, window.eos());
		for (uint32_t i = 0; i < c.expected; ++i)
			EXPECT_EQ((uint8_t)(c.skipFirst + i), buf[i]);
		EXPECT_EQ((int32_t)(c.skipFirst + c.expected), parent.pos()) << "the parent moved by what was read";
		EXPECT_TRUE(parent.seeks.empty()) << "a plain window never seeks its parent";
	}
}

TEST(SubReadStreamTest, EndsAfterTheWindowAndFollowsParentFlags) {
	ScriptedReadStream parent(countingBytes(20));
	SubReadStream window(&parent, 6);
	// Four bytes and then two use up the window of 6 exactly, so eos is still clear until the next
	// read.
	EXPECT_EQ(0x00010203u, window.readUint32BE());
	EXPECT_FALSE(window.eos());
	EXPECT_EQ(0x0504u, window.readUint16LE());
	EXPECT_FALSE(window.eos());
	// The parent's next byte is 6, so a 0 here shows that the window did not read on. It stops by
	// its own count, which is why the parent's eos stays clear.
	EXPECT_EQ(0, window.readByte());
	EXPECT_TRUE(window.eos());
	EXPECT_FALSE(parent.eos());

	EXPECT_FALSE(window.err());
	parent.failReads(true);
	window.readByte();
	EXPECT_TRUE(window.err()) << "the parent's error";
	const int before = parent.clearErrCalls;
	// Clears the window's own eos and passes the call to the parent once, since the error flag is
	// the parent's.
	window.clearErr();
	EXPECT_FALSE(window.eos());
	EXPECT_FALSE(window.err());
	EXPECT_EQ(before + 1, parent.clearErrCalls);
}

TEST(SubReadStreamTest, DisposesOfParentOnlyWhenTold) {
	bool deleted = false;
	ScriptedReadStream *parent = new ScriptedReadStream(countingBytes(4));
	parent->deletedFlag = &deleted;
	// Without the third argument the parent is left alive, and the next window is built on the
	// same object. After the window with YES the pointer is dead and has to be assigned anew.
	delete new SubReadStream(parent, 2);
	EXPECT_FALSE(deleted);
	delete new SubReadStream(parent, 2, DisposeAfterUse::YES);
	EXPECT_TRUE(deleted);

	deleted = false;
	parent = new ScriptedReadStream(countingBytes(400));
	parent->deletedFlag = &deleted;
	delete new SeekableSubReadStream(parent, 100, 200, DisposeAfterUse::YES);
	EXPECT_TRUE(deleted);
}

// Each byte's value equals its parent position up to 255, so the value read tells where the parent
// stood: window position 50 is parent position 150.
TEST(SeekableSubReadStreamTest, PositionsAreRelativeToBegin) {
	ScriptedReadStream parent(countingBytes(300));
	SeekableSubReadStream window(&parent, 100, 200);
	EXPECT_EQ(0, window.pos());
	EXPECT_EQ(100, window.size());
	// The constructor has already moved the parent to begin, before any read.
	EXPECT_EQ(100, parent.pos());
	EXPECT_EQ(100, window.readByte());

	EXPECT_TRUE(window.seek(-10, SEEK_END));
	EXPECT_EQ(190, parent.pos());
	EXPECT_EQ(90, window.pos());

	uint8_t buf[32];
	// Ten bytes are left from 90 to the window's end at 100, so a request for 32 is cut short and
	// sets eos. A successful seek clears it again.
	EXPECT_EQ(10u, window.read(buf, 32));
	EXPECT_EQ(190, buf[0]);
	EXPECT_EQ(199, buf[9]);
	EXPECT_TRUE(window.eos());
	EXPECT_FALSE(parent.eos()) << "the parent goes on past the window";
	EXPECT_TRUE(window.seek(50, SEEK_SET));
	EXPECT_FALSE(window.eos());
	EXPECT_EQ(150, window.readByte());
}

// Where seeks land is checked for every seekable stream in test/files/seekable_streams_test.cpp; here,
// what the parent sees of them.
TEST(SeekableSubReadStreamTest, OnlyAcceptedSeeksReachTheParent) {
	// A window [100, 200) standing at 40.
	struct Case {
		// From 40, an offset of -40 lands on 0 and is accepted, while -41 would land on -1. The
		// end itself, 100, is a valid position and 101 is not. The two extreme offsets must be
		// refused as well, though adding INT32_MAX to the end would not fit in 32 bits.
		int32_t offset;
		int whence;
		bool ok;
		int32_t posAfter;
	} cases[] = {
	    {0, SEEK_SET, true, 0},           {100, SEEK_SET, true, 100}, {-40, SEEK_CUR, true, 0},
	    {-100, SEEK_END, true, 0},        {101, SEEK_SET, false, 40}, {-41, SEEK_CUR, false, 40},
	    {1, SEEK_END, false, 40},         {5, 9, false, 40},          {INT32_MIN, SEEK_CUR, false, 40},
	    {INT32_MAX, SEEK_END, false, 40},
	};
	for (const Case &c : cases) {
		ScriptedReadStream parent(countingBytes(300));
		SeekableSubReadStream window(&parent, 100, 200);
		ASSERT_TRUE(window.seek(40, SEEK_SET));
		// Leaves out the seeks made by the setup, so that the comparison covers the tested call
		// alone.
		const size_t seeksBefore = parent.seeks.size();
		EXPECT_EQ(c.ok, window.seek(c.offset, c.whence)) << c.offset << " from " << c.whence;
		EXPECT_EQ(c.posAfter, window.pos()) << c.offset << " from " << c.whence;
		EXPECT_EQ(100 + c.posAfter, parent.pos());
		if (!c.ok) {
			EXPECT_EQ(seeksBefore, parent.seeks.size()) << "a refused target never reaches the parent";
		}
	}
}

TEST(SeekableSubReadStreamTest, ParentRefusingASeek) {
	ScriptedReadStream parent(countingBytes(50));
	SeekableSubReadStream window(&parent, 10, 30);
	window.skip(5);
	parent.refuseSeeks(true);
	EXPECT_FALSE(window.seek(0, SEEK_SET));
	// The window must not take over a position its parent did not reach. The byte read next is 15,
	// which is begin 10 plus 5, so both are still in step.
	EXPECT_EQ(5, window.pos());
	EXPECT_EQ(15, window.readByte());
}

TEST(SeekableSubReadStreamTest, OddRanges) {
	// An end before begin gives an empty window.
	ScriptedReadStream parent(countingBytes(50));
	// 10 - 30 in unsigned arithmetic would wrap to a huge size, so the order of the bounds has to
	// be checked before subtracting.
	SeekableSubReadStream empty(&parent, 30, 10);
	EXPECT_EQ(0, empty.size());
	EXPECT_EQ(0, empty.readByte());
	EXPECT_TRUE(empty.eos());

	// A parent that cannot reach begin gives an empty window, not bytes from elsewhere.
	ScriptedReadStream smallParent(countingBytes(50));
	// Begin lies past the parent's 50 bytes, so the parent stays at 0. Its byte there is 0 too, so
	// the size and eos are what show that nothing was read.
	SeekableSubReadStream unreachable(&smallParent, 60, 80);
	EXPECT_EQ(0, unreachable.size());
	EXPECT_EQ(0, unreachable.readByte());
	EXPECT_TRUE(unreachable.eos());
	EXPECT_EQ(0, smallParent.pos());

	// A window reaching past its parent ends with the parent.
	ScriptedReadStream shortParent(countingBytes(20));
	SeekableSubReadStream longWindow(&shortParent, 5, 50);
	uint8_t buf[64];
	// 20 bytes less the 5 before begin leave 15, although the range asks for 45.
	EXPECT_EQ(15u, longWindow.read(buf, 64));
	EXPECT_TRUE(longWindow.eos());
	EXPECT_EQ(5, buf[0]);
}

TEST(SeekableSubReadStreamTest, ReadLineInsideTheWindow) {
	const char text[] = "xxline1\rline2\r\nline3\nyy";
	Common::MemoryReadStream parent((const byte *)text, sizeof(text) - 1);
	// The text has 23 bytes, so the window is [2, 20): 6 bytes for "line1" and its CR, 7 for
	// "line2" and CR LF, and 5 for "line3".
	SeekableSubReadStream window(&parent, 2, sizeof(text) - 1 - 3); // up to "line3" without its LF
	// The look-ahead after the lone CR takes the 'l' of "line2", and the step back goes through
	// the window's own seek.
	EXPECT_STREQ("line1", window.readLine().c_str());
	EXPECT_STREQ("line2", window.readLine().c_str());
	EXPECT_STREQ("line3", window.readLine().c_str());
	// The last line ended at the window's edge and not at the LF the parent holds next.
	EXPECT_TRUE(window.eos());
	EXPECT_EQ(window.size(), window.pos());
}

} // namespace
