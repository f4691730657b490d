// MD5 of streams, checked against the md5sum tool on generated files.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/memstream.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_streams.h"

namespace {

using TestSupport::ScriptedReadStream;

// Compares the digests of the code under test with those of the md5sum command, which must be
// available through the shell. Input files go into a temporary directory owned by the fixture.
class Md5Test : public ::testing::Test {
protected:
	// The md5sum tool's digest of these bytes, written to a file first.
	std::string referenceMd5(const std::vector<uint8_t> &data) {
		const std::string path = _tree.path("data" + std::to_string(_written++));
		TestSupport::writeFile(path, data);
		const std::string cmd = "md5sum '" + path + "'";
		FILE *p = popen(cmd.c_str(), "r");
		EXPECT_NE(nullptr, p);
		// EXPECT_NE records the failure but does not stop the function, so the null pipe must not
		// reach fgets().
		if (!p)
			return "";
		char out[128] = {0};
		const bool got = fgets(out, sizeof(out), p) != nullptr;
		EXPECT_EQ(0, pclose(p));
		EXPECT_TRUE(got);
		// The digest is the first 32 characters of the line, ahead of the file name. The buffer
		// starts zeroed, so a failed read gives an empty string, which the length check in
		// WholeStreamsMatchMd5sum catches.
		return std::string(out, strnlen(out, 32));
	}

	// The same length and seed give the same bytes on every run.
	static std::vector<uint8_t> randomBytes(size_t length, uint32_t seed) {
		std::mt19937 rng(seed);
		std::vector<uint8_t> v(length);
		for (uint8_t &b : v)
			b = (uint8_t)rng();
		return v;
	}

	static std::string ours(Common::ReadStream &s, uint32_t length = 0) {
		// Room for 32 hexadecimal digits and the terminating zero.
		char str[33];
		EXPECT_TRUE(Common::md5_file_string(s, str, length));
		return str;
	}

	TestSupport::TempDir _tree;
	int _written = 0;
};

TEST_F(Md5Test, WholeStreamsMatchMd5sum) {
	// MD5 works on 64-byte blocks and appends at least one padding byte and an 8-byte length. 55
	// bytes just fit one block (55 + 1 + 8 = 64) and 56 need a second; 119 and 120 are the same
	// edge one block later. 999 to 1001 surround the 1000-byte read size.
	const size_t lengths[] = {0,   1,   55,  56,  57,   63,   64,   65,    119,
	                          120, 127, 128, 999, 1000, 1001, 4097, 100000};
	for (size_t length : lengths) {
		const std::vector<uint8_t> data = randomBytes(length, (uint32_t)length + 1);
		const std::string want = referenceMd5(data);
		ASSERT_EQ(32u, want.size());

		Common::MemoryReadStream s(data.data(), (uint32)data.size());
		EXPECT_EQ(want, ours(s)) << "length " << length;

		// A source that hands out a few bytes at a time gives the same digest.
		ScriptedReadStream trickle(data, 7);
		EXPECT_EQ(want, ours(trickle)) << "length " << length << " in short reads";
	}
}

TEST_F(Md5Test, LengthLimitMatchesMd5sumOfThePrefix) {
	const std::vector<uint8_t> data = randomBytes(3000, 77);
	struct Case {
		uint32_t limit;
		std::vector<uint32_t> requests; // what md5_file asks the stream for
	} cases[] = {
	    {1, {1}},
	    {56, {56}},
	    {999, {999}},
	    {1000, {1000}},
	    {1001, {1000, 1}},
	    {2999, {1000, 1000, 999}},
	    {3000, {1000, 1000, 1000}},
	    {5000, {1000, 1000, 1000, 1000}}, // the stream ends first: digest of its 3000 bytes
	    {0, {1000, 1000, 1000, 1000}},    // no limit: up to the end
	};
	for (const Case &c : cases) {
		// A limit of 0 or beyond the end means the whole data, so 5000 is compared with the digest
		// of all 3000 bytes.
		const size_t prefix = (c.limit == 0 || c.limit > data.size()) ? data.size() : c.limit;
		const std::string want = referenceMd5(std::vector<uint8_t>(data.begin(), data.begin() + prefix));
		ScriptedReadStream s(data);
		EXPECT_EQ(want, ours(s, c.limit)) << "limit " << c.limit;
		// A limited read never asks for more than is still wanted: 2999 gives 1000, 1000 and 999.
		// Limit 3000 stops after three requests, while 5000 needs a fourth, which comes back
		// empty, to find the end.
		EXPECT_EQ(c.requests, s.readRequests) << "limit " << c.limit;
		EXPECT_TRUE(s.seeks.empty());
	}
}

TEST_F(Md5Test, KnownDigests) {
	struct Case {
		const char *text;
		const char *md5;
	} cases[] = {
	    {"", "d41d8cd98f00b204e9800998ecf8427e"},
	    {"a", "0cc175b9c0f1b6a831c399e269772661"},
	    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
	    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
	    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
	    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
	     "57edf4a22be3c955ac49da2e2107b67a"},
	};
	for (const Case &c : cases) {
		Common::MemoryReadStream s((const byte *)c.text, (uint32)strlen(c.text));
		EXPECT_EQ(c.md5, ours(s)) << c.text;
	}
}

TEST_F(Md5Test, DigestBytesAndTextAgree) {
	const char text[] = "xxabc";
	// The size of 5 leaves out the terminating zero of the array.
	Common::MemoryReadStream s((const byte *)text, 5);
	s.seek(2, SEEK_SET); // hashing starts where the stream stands
	uint8_t digest[16];
	EXPECT_TRUE(Common::md5_file(s, digest, 0));
	const uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
	                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
	EXPECT_EQ(0, memcmp(abc, digest, 16));

	char str[40];
	// The filler makes a write past the terminator visible: byte 32 must become 0 and byte 33 must
	// still be '#'.
	memset(str, '#', sizeof(str));
	// The first digest consumed the stream, so it has to be set back to "abc".
	s.seek(2, SEEK_SET);
	EXPECT_TRUE(Common::md5_file_string(s, str, 3));
	EXPECT_EQ(std::string("900150983cd24fb0d6963f7d28e17f72"), std::string(str, 32));
	EXPECT_EQ(0, str[32]);
	EXPECT_EQ('#', str[33]);
}

TEST_F(Md5Test, FailingReadsEndTheInput) {
	ScriptedReadStream s(randomBytes(100, 5));
	s.failReads(true);
	// A read that fails at once counts as the end of input: the call still succeeds and yields the
	// digest of zero bytes.
	EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", ours(s));
}

} // namespace
