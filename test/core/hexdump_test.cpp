/*
 * Compares hex dump and tag conversion output with exact text, spaces and line feeds included. The
 * dump tests share a helper that runs the dumper in a child process and hands back the child's
 * output, while tags are converted in the test process itself.
 */
#include "core/hexdump.h"

#include "test/support/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The checks on the child are non-fatal, so after a bad exit the caller still gets the output and
// reports its own mismatch too.
std::string dump(const byte *data, int len, int width, int offset) {
	TestSupport::ChildResult r = TestSupport::runInChild([&] { Common::hexdump(data, len, width, offset); });
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(0, r.exitStatus);
	return r.out;
}

TEST(Tag2StringTest, PrintableBytesAndDots) {
	struct Case {
		uint32 tag;
		const char *expected;
	} cases[] = {
	    {0x464F524D, "FORM"},
	    {0x41004243, "A.BC"}, // zero byte
	    {0x7F203A7E, ". :~"}, // 127 is not printable, 32 and 126 are
	    {0xFF1F0A80, "...."},
	};
	// The highest byte comes first: 0x464F524D is read as 46 4F 52 4D, giving "FORM".
	for (const Case &c : cases)
		EXPECT_STREQ(c.expected, Common::tag2string(c.tag).c_str()) << std::hex << c.tag;
}

TEST(HexdumpTest, FullAndPaddedLinesHaveTheSameWidth) {
	const byte data[] = {'A', 'B', 0x00, 0x7F, 'z'};
	// Five bytes at width 4 make one full line and one with a single byte. The offset only shifts
	// the labels: 0x10, then 0x10 + 4 = 0x14.
	const std::string out = dump(data, 5, 4, 0x10);
	EXPECT_EQ("000010: 41 42 00 7f   |AB..|\n"
	          "000014: 7a            |z   |\n",
	          out);
	const size_t firstEnd = out.find('\n');
	// If no line feed were found, npos + 1 would wrap to 0 and any non-empty output would fail
	// here.
	EXPECT_EQ(firstEnd + 1, out.size() - (firstEnd + 1)); // both lines, line feeds included
}

TEST(HexdumpTest, GroupsOfFourAndSeveralFullLines) {
	byte data[20];
	for (int i = 0; i < 20; ++i)
		data[i] = (byte)(0x30 + i);
	// Width 10 is no multiple of four, so the extra space follows bytes 4 and 8 but not the last
	// one.
	EXPECT_EQ("000000: 30 31 32 33  34 35 36 37  38 39  |0123456789|\n"
	          "00000a: 3a 3b 3c 3d  3e 3f 40 41  42 43  |:;<=>?@ABC|\n",
	          dump(data, 20, 10, 0));
	EXPECT_EQ("000000: 30 31 32 33  34 35 36 37  38 39 3a 3b  3c 3d 3e 3f   |0123456789:;<=>?|\n"
	          "000010: 40 41 42 43                                          |@ABC            |\n",
	          dump(data, 20, 16, 0));
}

TEST(HexdumpTest, DegenerateArguments) {
	const byte data[] = {'h', 'i'};
	EXPECT_EQ("", dump(data, 0, 16, 0));
	EXPECT_EQ("", dump(data, -3, 16, 0));
	// Null data gives no output even with a positive length.
	EXPECT_EQ("", dump(nullptr, 2, 16, 0));
	// A width below 1 would never end: the default width is used instead.
	EXPECT_EQ(dump(data, 2, 16, 0), dump(data, 2, 0, 0));
	EXPECT_EQ(dump(data, 2, 16, 0), dump(data, 2, -1, 0));
	// Pins the default width at 16 through the padding: 2 bytes and 14 blank columns.
	EXPECT_EQ("000000: 68 69                                                |hi              |\n",
	          dump(data, 2, 0, 0));
}

} // namespace
