/*
 * Checks ZipArchive against archives written by the zip command. The fixture writes known members
 * to a temporary directory and packs them twice, deflated and stored; tests open an archive by
 * node, stream or name, read members through streams and compare them with the original data plus
 * one trailing zero byte. Later tests change fields or bytes of an archive held in memory and
 * expect a null stream with a warning. Archive pointers are raw, so a test deletes what it opened,
 * and the archive deletes the stream it was built over.
 */
#include "files/zip-archive.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/fs.h"
#include "test/files/fs_fixture.h"
#include "test/files/member_data.h"
#include "test/support/byte_writers.h"
#include "test/support/capture_output.h"
#include "test/support/test_streams.h"
#include "test/support/tool_run.h"

using ArchiveTestSupport::drain;
using ArchiveTestSupport::randomBytes;
using ArchiveTestSupport::textBytes;
using FsTestSupport::FsTest;
using TestSupport::runTool;
using TestSupport::stderrOf;

namespace {

using TestSupport::memoryStream;

struct Member {
	std::string name;
	std::string data;
};

// Members laid out in a temporary directory and zipped by the real tool, stored and deflated.
class ZipArchiveTest : public FsTest {
protected:
	void SetUp() override {
		FsTest::SetUp();
		// Tests address these by position, for example 0 for the short text, 1 for the empty
		// member and 2 for the long text, so new members belong at the end. zip() packs a new one
		// only if it lies under data/.
		_members = {
		    {"readme.txt", "0123456789"},
		    {"empty.dat", ""},
		    {"data/Text.TXT", textBytes(300000)},
		    {"data/noise.bin", randomBytes(70000, 1)},
		    {"data/sub/Mixed.Case", textBytes(1000) + randomBytes(1000, 2)},
		};
		for (const Member &m : _members)
			_tree.file("src/" + m.name, m.data);
		zip("deflated.zip", "");
		zip("stored.zip", "-0");
	}

	void zip(const std::string &archive, const std::string &options) {
		// Changing to src first makes the stored names relative. -r descends into data and also
		// adds entries for the directories, which the listing test counts.
		const std::string cmd = "cd '" + _tree.path("src") + "' && zip -q -r -X " + options + " '" +
		                        _tree.path(archive) + "' readme.txt empty.dat data";
		ASSERT_EQ(0, system(cmd.c_str()));
	}

	std::string bytesOf(const std::string &archive) { return _tree.read(archive); }

	Common::ZipArchive *open(const std::string &archive) {
		return Common::makeZipArchive(Common::FSNode(_tree.path(archive).c_str()));
	}

	std::vector<Member> _members;
};

TEST_F(ZipArchiveTest, EveryMemberReadsBackWithATrailingZero) {
	for (const char *archive : {"deflated.zip", "stored.zip"}) {
		SCOPED_TRACE(archive);
		Common::ZipArchive *zip = open(archive);
		ASSERT_NE(nullptr, zip);
		for (const Member &m : _members) {
			SCOPED_TRACE(m.name);
			ASSERT_TRUE(zip->hasFile(m.name.c_str()));
			Common::SeekableReadStream *s = zip->createReadStreamForMember(m.name.c_str());
			ASSERT_NE(nullptr, s);
			// The zero byte is part of the size: empty.dat has size 1, the 300000-byte text
			// 300001.
			EXPECT_EQ((int32)m.data.size() + 1, s->size());
			EXPECT_EQ(m.data + '\0', drain(s));
		}
		// Streams are memory of their own and outlive the archive.
		Common::SeekableReadStream *s = zip->createReadStreamForMember("data/Text.TXT");
		delete zip;
		EXPECT_EQ(_members[2].data + '\0', drain(s));
	}
}

TEST_F(ZipArchiveTest, NamesAreFoundIgnoringCaseAndListedAsStored) {
	Common::ZipArchive *zip = open("deflated.zip");
	ASSERT_NE(nullptr, zip);

	EXPECT_TRUE(zip->hasFile("README.TXT"));
	EXPECT_TRUE(zip->hasFile("DATA/text.txt"));
	EXPECT_EQ(_members[0].data + '\0', drain(zip->createReadStreamForMember("README.TXT")));
	EXPECT_FALSE(zip->hasFile("readme"));
	EXPECT_FALSE(zip->hasFile(std::string(300, 'a').c_str()));
	EXPECT_EQ(nullptr, zip->createReadStreamForMember("missing.txt"));
	EXPECT_FALSE(zip->getMember("missing.txt"));

	Common::ArchiveMemberPtr member = zip->getMember("DATA/SUB/MIXED.CASE");
	ASSERT_TRUE(member);
	// The member carries the name it was asked for, not the stored data/sub/Mixed.Case.
	EXPECT_STREQ("DATA/SUB/MIXED.CASE", member->getName().c_str());
	EXPECT_EQ(_members[4].data + '\0', drain(member->createReadStream()));

	// The central directory's order and names, as the real tool lists them (directories included).
	std::istringstream expected(runTool("unzip -Z1 '" + _tree.path("deflated.zip") + "'"));
	std::vector<std::string> tool;
	for (std::string line; std::getline(expected, line);)
		tool.push_back(line);
	// Five files and the directories data/ and data/sub/ make seven. This also keeps an empty tool
	// output from comparing equal to an empty list.
	ASSERT_GE(tool.size(), 7u);

	Common::ArchiveMemberList list;
	EXPECT_EQ((int)tool.size(), zip->listMembers(list));
	std::vector<std::string> ours;
	for (const Common::ArchiveMemberPtr &m : list)
		ours.push_back(m->getName().c_str());
	EXPECT_EQ(tool, ours);

	Common::ArchiveMemberList matches;
	EXPECT_EQ(1, zip->listMatchingMembers(matches, "DATA/*.bin"));
	delete zip;
}

TEST_F(ZipArchiveTest, NamesDifferingOnlyInCaseResolveToTheFirstEntry) {
	// Needs a file system that tells the two names apart; elsewhere the second write would replace
	// the first file.
	_tree.file("cases/Foo.txt", "upper");
	_tree.file("cases/foo.TXT", "lower");
	ASSERT_EQ(0, system(("cd '" + _tree.path("cases") + "' && zip -q -X '" + _tree.path("cases.zip") +
	                     "' Foo.txt foo.TXT")
	                        .c_str()));
	Common::ZipArchive *zip = open("cases.zip");
	ASSERT_NE(nullptr, zip);
	Common::ArchiveMemberList list;
	EXPECT_EQ(2, zip->listMembers(list));
	// Foo.txt is first on the command line and so first in the archive. Even foo.TXT, the exact
	// name of the second entry, gives the first one's data.
	EXPECT_EQ(std::string("upper") + '\0', drain(zip->createReadStreamForMember("FOO.TXT")));
	EXPECT_EQ(std::string("upper") + '\0', drain(zip->createReadStreamForMember("foo.TXT")));
	delete zip;
}

// Written to a pipe, zip cannot seek back: sizes and CRC follow the data in descriptors.
TEST_F(ZipArchiveTest, StreamedArchivesWithDataDescriptors) {
	const std::string cmd = "cd '" + _tree.path("src") +
	                        "' && zip -q -X - data/Text.TXT readme.txt | cat > '" +
	                        _tree.path("streamed.zip") + "'";
	ASSERT_EQ(0, system(cmd.c_str()));
	const std::string bytes = bytesOf("streamed.zip");
	// Byte 6 of the first local header holds the low flag bits, and bit 3, value 8, says that a
	// descriptor follows the data. This confirms that the pipe had its effect.
	ASSERT_NE(0, (uint8_t)bytes[6] & 8) << "no data descriptor";
	Common::ZipArchive *zip = open("streamed.zip");
	ASSERT_NE(nullptr, zip);
	EXPECT_TRUE(drain(zip->createReadStreamForMember("data/text.txt")) == _members[2].data + '\0');
	EXPECT_EQ(_members[0].data + '\0', drain(zip->createReadStreamForMember("readme.txt")));
	delete zip;
}

TEST_F(ZipArchiveTest, StoredNamesTooLongForTheListAreCut) {
	// 200 + 1 + 100 makes 301 characters. The list keeps 255 of them: the directory, the slash and
	// 54 of the f. hasFile then no longer finds the member by its full name.
	const std::string longName = std::string(200, 'd') + "/" + std::string(100, 'f');
	_tree.file("long/" + longName, "long");
	ASSERT_EQ(0, system(("cd '" + _tree.path("long") + "' && zip -q -X -D '" + _tree.path("long.zip") +
	                     "' '" + longName + "'")
	                        .c_str()));
	Common::ZipArchive *zip = open("long.zip");
	ASSERT_NE(nullptr, zip);
	Common::ArchiveMemberList list;
	EXPECT_EQ(1, zip->listMembers(list));
	EXPECT_EQ(longName.substr(0, 255), list.front()->getName().c_str());
	EXPECT_FALSE(zip->hasFile(longName.c_str()));
	delete zip;
}

TEST_F(ZipArchiveTest, FactoriesOverStreamNodeAndSearchSet) {
	// The cast picks the overload that takes a stream.
	EXPECT_EQ(nullptr, Common::makeZipArchive((Common::SeekableReadStream *)nullptr));

	// Not a ZIP file: null, and the stream is gone.
	bool deleted = false;
	TestSupport::ScriptedReadStream *junk =
	    new TestSupport::ScriptedReadStream(std::vector<uint8_t>(5000, 'x'));
	junk->deletedFlag = &deleted;
	EXPECT_EQ(nullptr, Common::makeZipArchive(junk));
	EXPECT_TRUE(deleted);

	// A ZIP file in memory: the archive owns its stream.
	deleted = false;
	const std::string bytes = bytesOf("stored.zip");
	TestSupport::ScriptedReadStream *good =
	    new TestSupport::ScriptedReadStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
	good->deletedFlag = &deleted;
	Common::ZipArchive *zip = Common::makeZipArchive(good);
	ASSERT_NE(nullptr, zip);
	EXPECT_EQ(_members[0].data + '\0', drain(zip->createReadStreamForMember("readme.txt")));
	EXPECT_FALSE(deleted);
	delete zip;
	EXPECT_TRUE(deleted);

	EXPECT_EQ(nullptr, Common::makeZipArchive(Common::FSNode(_tree.path("missing.zip").c_str())));

	// The factory taking a String searches the directory added here and ignores case, so
	// DEFLATED.ZIP finds deflated.zip.
	Common::SearchManager::instance().addDirectory("zips", _tree.root().c_str(), 5);
	zip = Common::makeZipArchive(Common::String("DEFLATED.ZIP"));
	ASSERT_NE(nullptr, zip);
	EXPECT_TRUE(zip->hasFile("data/noise.bin"));
	delete zip;
	EXPECT_EQ(nullptr, Common::makeZipArchive(Common::String("nothing.zip")));
}

// The offset of the central-directory entry of the named member.
size_t centralEntry(const std::string &zip, const std::string &name) {
	// Finds the signature that starts a central-directory entry, then checks the name: its length
	// is a 16-bit little-endian number at offset 28, and the name starts at 46. Comparing nameLen
	// characters with the whole name demands an exact match, case included.
	for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 1)) {
		const size_t nameLen = (uint8_t)zip[at + 28] | ((uint8_t)zip[at + 29] << 8);
		if (zip.compare(at + 46, nameLen, name) == 0)
			return at;
	}
	return std::string::npos;
}

uint32_t getLE32(const std::string &s, size_t at) {
	// Going through uint8_t keeps bytes above 0x7F from turning negative, and the top byte is
	// widened to uint32_t so the shift cannot reach the sign bit of an int.
	return (uint8_t)s[at] | ((uint8_t)s[at + 1] << 8) | ((uint8_t)s[at + 2] << 16) |
	       ((uint32_t)(uint8_t)s[at + 3] << 24);
}

// Reading the member gives null and a warning naming the member.
void expectRefused(Common::ZipArchive *zip, const char *name, const char *what) {
	Common::SeekableReadStream *s = nullptr;
	const std::string err = stderrOf([&] { s = zip->createReadStreamForMember(name); });
	EXPECT_EQ(nullptr, s);
	delete s;
	EXPECT_NE(std::string::npos,
	          err.find(std::string("WARNING: ZipArchive::createReadStreamForMember: '") + name + "' " + what))
	    << err;
}

TEST_F(ZipArchiveTest, MembersThatCannotBeReadInFullGiveNullNotZeros) {
	// A newSize other than 0 replaces the stored size; otherwise sizeDelta is added. The long text
	// plus 1 claims 300001 bytes, one more than its deflated data yields, and is reported as
	// corrupt. The stored noise plus 1 claims 70001 bytes out of 70000, which is refused as
	// impossible.
	struct Case {
		const char *archive;
		const char *member;
		int64_t sizeDelta; // added to the stored uncompressed size
		uint32_t newSize;  // or, when not 0, the size to store
		const char *what;
	} cases[] = {
	    {"deflated.zip", "data/Text.TXT", 1, 0, "is corrupt"},
	    {"stored.zip", "data/noise.bin", 1, 0, "claims an impossible size"},
	    {"deflated.zip", "data/Text.TXT", -1, 0, "is corrupt"}, // the CRC no longer matches
	    {"deflated.zip", "readme.txt", 0, 0xFFFFFFF0u, "claims an impossible size"},
	    {"stored.zip", "readme.txt", 0, 0x7FFFFFFFu, "claims an impossible size"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.archive) + " " + c.member);
		std::string bytes = bytesOf(c.archive);
		const size_t entry = centralEntry(bytes, c.member);
		ASSERT_NE(std::string::npos, entry);
		// A central entry holds the uncompressed size at offset 24 and the position of the local
		// header at 42; the local header repeats the size at 22.
		const uint32_t size = getLE32(bytes, entry + 24);
		const uint32_t newSize = c.newSize ? c.newSize : (uint32_t)(size + c.sizeDelta);
		// Both the central directory and the local header tell the size.
		TestSupport::setLE32(bytes, entry + 24, newSize);
		TestSupport::setLE32(bytes, getLE32(bytes, entry + 42) + 22, newSize);
		Common::ZipArchive *zip = Common::makeZipArchive(memoryStream(bytes));
		ASSERT_NE(nullptr, zip);
		expectRefused(zip, c.member, c.what);
		// The other members are untouched.
		EXPECT_EQ(_members[1].data + '\0', drain(zip->createReadStreamForMember("empty.dat")));
		delete zip;
	}
}

TEST_F(ZipArchiveTest, FlippedDataBytesAndReadErrorsAreReported) {
	for (const char *archive : {"deflated.zip", "stored.zip"}) {
		SCOPED_TRACE(archive);
		std::string bytes = bytesOf(archive);
		// The middle of the text member's data, behind its local header.
		const size_t local = bytes.find("data/Text.TXT");
		const size_t entry = centralEntry(bytes, "data/Text.TXT");
		ASSERT_NE(std::string::npos, local);
		ASSERT_NE(std::string::npos, entry);
		const uint32_t packed = getLE32(bytes, entry + 20);
		// 13 is the length of data/Text.TXT, the name that local points at. In the stored archive
		// packed is 300000, so the target lies 150000 bytes behind the name. XOR with a nonzero
		// value cannot leave the byte as it was.
		bytes[local + 13 + packed / 2] ^= 0x5A;
		Common::ZipArchive *zip = Common::makeZipArchive(memoryStream(bytes));
		ASSERT_NE(nullptr, zip);
		expectRefused(zip, "data/Text.TXT", "is corrupt");
		delete zip;
	}

	// The stream fails under the reader.
	const std::string bytes = bytesOf("deflated.zip");
	TestSupport::ScriptedReadStream *s =
	    new TestSupport::ScriptedReadStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
	Common::ZipArchive *zip = Common::makeZipArchive(s);
	ASSERT_NE(nullptr, zip);
	// Set after the archive has been opened, so opening succeeds and the failure hits the member.
	// s belongs to the archive by now and goes away with it.
	s->failReads(true);
	Common::SeekableReadStream *member = nullptr;
	const std::string err = stderrOf([&] { member = zip->createReadStreamForMember("data/Text.TXT"); });
	EXPECT_EQ(nullptr, member);
	EXPECT_NE(std::string::npos, err.find("WARNING: ZipArchive::createReadStreamForMember: ")) << err;
	delete zip;
}

TEST_F(ZipArchiveTest, EncryptedMembersAreRefused) {
	ASSERT_EQ(0, system(("cd '" + _tree.path("src") + "' && zip -q -X -P secret '" +
	                     _tree.path("secret.zip") + "' readme.txt")
	                        .c_str()));
	Common::ZipArchive *zip = open("secret.zip");
	ASSERT_NE(nullptr, zip);
	// Encryption covers the data and not the names, so the member is still found and only reading
	// it is refused.
	EXPECT_TRUE(zip->hasFile("readme.txt"));
	expectRefused(zip, "readme.txt", "is encrypted");
	delete zip;
}

// Cut and damaged archives never crash: each member either reads back exactly or is refused.
TEST_F(ZipArchiveTest, TruncatedAndDamagedArchivesFailCleanly) {
	const std::string original = bytesOf("deflated.zip");
	std::vector<std::string> damaged;
	// An end record without a comment is 22 bytes long. The cuts at 21 and 22 lie around that
	// size, size() - 22 takes the end record off whole, and size() - 1 leaves it one byte short.
	for (size_t cut : {(size_t)0, (size_t)1, (size_t)21, (size_t)22, original.size() / 2,
	                   original.size() - 22, original.size() - 1})
		damaged.push_back(original.substr(0, cut));
	std::mt19937 rng(7);
	for (int i = 0; i < 60; ++i) {
		std::string s = original;
		// Damage the central directory and the end record more often: that is where the sizes are.
		const size_t tail = original.size() - centralEntry(original, "readme.txt");
		for (int flips = 0; flips < 4; ++flips) {
			// Odd rounds write within the last tail bytes, even rounds anywhere in the archive.
			const size_t at = (i % 2) ? original.size() - 1 - rng() % tail : rng() % original.size();
			s[at] = (char)(rng() & 0xFF);
		}
		damaged.push_back(s);
	}

	for (const std::string &bytes : damaged) {
		// The captured text is dropped, which keeps the warnings out of the test output. The
		// return inside ends the turn of this archive, not the test.
		stderrOf([&] {
			Common::ZipArchive *zip = Common::makeZipArchive(memoryStream(bytes));
			if (!zip)
				return;
			Common::ArchiveMemberList list;
			zip->listMembers(list);
			for (const Common::ArchiveMemberPtr &m : list) {
				const std::string got = drain(m->createReadStream());
				if (got == "<null>")
					continue;
				// Compared with the data of all members, not just the one of that name, because
				// damage can change a name or an offset in the directory.
				bool known = false;
				for (const Member &orig : _members)
					known = known || got == orig.data + '\0';
				// Directory entries read as empty members.
				EXPECT_TRUE(known || got == std::string(1, '\0')) << m->getName().c_str();
			}
			delete zip;
		});
	}
}

} // namespace
