/*
 * Checks the reading of ARJ archives at three levels: whole archives packed by the real arj tool,
 * the CRC-32 routine, and the decoder fed with bit streams written by hand. The archive tests
 * share a fixture that writes known members to a temporary directory, packs them once per method
 * and puts the directory in the search set, so archives open by bare name. Damage tests walk the
 * headers of such an archive to find the bytes to change, write the altered copy under a new name
 * and open that. The decoder tests need no archive: they set the decoder's streams directly and
 * call its decoding method. Failures are recognised by the exact warning captured from stderr.
 */
#include "files/arj-archive.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/bufferedstream.h"
#include "core/memstream.h"
#include "files/arj-decoder.h"
#include "files/crc32.h"
#include "test/files/fs_fixture.h"
#include "test/files/member_data.h"
#include "test/support/capture_output.h"
#include "test/support/tool_run.h"

using ArchiveTestSupport::drain;
using ArchiveTestSupport::randomBytes;
using ArchiveTestSupport::textBytes;
using FsTestSupport::FsTest;
using TestSupport::runTool;
using TestSupport::stderrOf;

namespace {

// Held without the newline that ends the printed warning, so comparisons add "\n" themselves.
const char kBadData[] = "WARNING: ArjDecoder::make_table(): bad file data!";

// Random letters of a small alphabet: compressible, but mostly literals with long codes.
std::string lowEntropyBytes(size_t n, unsigned seed) {
	// A fixed seed gives the same bytes on every run, so a failure can be repeated.
	std::mt19937 rng(seed);
	std::string s(n, '\0');
	for (char &c : s)
		c = "ACGTacgt\n "[rng() % 10];
	return s;
}

// Reads a little-endian number of up to 4 bytes by starting at the highest address: bytes 60 EA
// give 0xEA, then 0xEA00 | 0x60 = 0xEA60. There is no bounds check, so at + bytes must lie within
// s.
uint32_t getLE(const std::string &s, size_t at, int bytes) {
	uint32_t v = 0;
	for (int i = bytes - 1; i >= 0; --i)
		v = (v << 8) | (uint8_t)s[at + i];
	return v;
}

// One member header of an ARJ file, found by walking the headers as the format lays them out.
struct HeaderInfo {
	size_t at;     // the header's id
	size_t dataAt; // its data
	uint32_t compSize;
	std::string name;
};

// Returns the members in archive order, leaving out the main header, so an index here matches the
// index in the fixture's _members when the archive was made from that list. The walk trusts the
// sizes it reads: pass it whole archives only, never damaged ones.
std::vector<HeaderInfo> memberHeaders(const std::string &arj) {
	std::vector<HeaderInfo> out;
	size_t at = 0;
	// The first header describes the archive itself. It is walked like the others, but it is not
	// listed and no data follow it.
	for (bool main = true;; main = false) {
		// Two bytes of id, then two of size. A size of 0 marks the end of the archive, and it is
		// the loop's only exit.
		const size_t basic = getLE(arj, at + 2, 2);
		if (basic == 0)
			break;
		HeaderInfo h;
		h.at = at;
		h.compSize = getLE(arj, at + 4 + 12, 4);
		// The first byte of the basic header is the length of its fixed part, and the name starts
		// right after that part. It ends with a NUL, which is where the string stops.
		h.name = arj.c_str() + at + 4 + (uint8_t)arj[at + 4];
		// Skips id and size (4 bytes), the basic header and its CRC (4 bytes).
		size_t next = at + 4 + basic + 4;
		// Each extended header is a 2-byte size, that many bytes and a 4-byte CRC; a size of 0
		// ends them. With none, the data start at + 4 + basic + 4 + 2.
		while (size_t ext = getLE(arj, next, 2))
			next += 2 + ext + 4;
		h.dataAt = next + 2;
		if (!main)
			out.push_back(h);
		// For the main header the field read as compSize has another meaning, so it must not be
		// added.
		at = h.dataAt + (main ? 0 : h.compSize);
	}
	return out;
}

struct Member {
	std::string name;
	std::string data;
	// False when the tool is expected to store the member whatever method is asked for.
	bool compressible;
};

// Members made in a temporary directory, archived by the real tool with every method; the directory is
// in the search set, where the archive finds its file.
class ArjArchiveTest : public FsTest {
protected:
	void SetUp() override {
		FsTest::SetUp();
		// Tests refer to these members by position (0 text, 2 low-entropy, 3 runs, 4 small) and
		// one expects the count of 7, so reordering or adding members means changing those tests
		// too. The last one is exactly three decoder windows of 26624 bytes long, which tests
		// output ending on a window boundary.
		_members = {
		    {"text.txt", textBytes(300000), true},
		    {"noise.bin", randomBytes(40000, 1), false},
		    {"Genome.DAT", lowEntropyBytes(100000, 2), true},
		    {"abc.txt", std::string(150000, 'a'), true},
		    {"small.txt", "0123456789", false},
		    {"empty.dat", "", false},
		    {"exact.txt", textBytes(26624 * 3), true},
		};
		// The files must exist before the tool runs, and the archives before the directory joins
		// the search set, since its listing is cached.
		for (const Member &m : _members)
			_tree.file("src/" + m.name, m.data);
		for (int method = 0; method <= 4; ++method)
			arj(archiveName(method), "-m" + std::to_string(method));
		Common::SearchManager::instance().addDirectory("arj", _tree.root().c_str(), 5);
	}

	static std::string archiveName(int method) { return "m" + std::to_string(method) + ".arj"; }

	// Packs the named files, or all of _members when files is empty. The list is pasted into a
	// shell command unquoted, so it must begin with a space and its names must need no quoting.
	// The command changes to src first so that names are stored without a directory.
	void arj(const std::string &archive, const std::string &options, const std::string &files = "") {
		std::string list = files;
		if (list.empty())
			for (const Member &m : _members)
				list += " " + m.name;
		const std::string cmd = "cd '" + _tree.path("src") + "' && arj a -y -i " + options + " '" +
		                        _tree.path(archive) + "'" + list + " > /dev/null";
		ASSERT_EQ(0, system(cmd.c_str()));
	}

	// The method column of the real tool's listing for the member.
	int toolMethod(const std::string &archive, const std::string &name) {
		std::istringstream listing(runTool("arj l '" + _tree.path(archive) + "'"));
		for (std::string line; std::getline(listing, line);) {
			// The trailing space makes the whole name match, not just the start of a longer one.
			if (line.compare(0, name.size() + 1, name + " ") != 0)
				continue;
			std::istringstream fields(line);
			std::string field, last;
			// The method is the last column, so the other columns need not be understood. Returns
			// -1 when no line is for the member, which equals no method.
			while (fields >> field)
				last = field;
			return atoi(last.c_str());
		}
		return -1;
	}

	// Opens the archive as the bytes given, under a fresh name.
	Common::ArjArchive *openBytes(const std::string &bytes, std::string *warnings = nullptr) {
		// The counter gives each call its own file, so one test can open many variants without
		// overwriting an earlier one. The caller must delete the returned archive.
		const std::string name = "made" + std::to_string(_made++) + ".arj";
		_tree.file(name, bytes);
		// The directory archive caches its listing: let it see the new file.
		Common::SearchManager::instance().remove("arj");
		Common::SearchManager::instance().addDirectory("arj", _tree.root().c_str(), 5);
		Common::ArjArchive *arc = nullptr;
		const std::string err = stderrOf([&] { arc = Common::makeArjArchive(name.c_str()); });
		if (warnings)
			*warnings = err;
		return arc;
	}

	std::vector<Member> _members;
	int _made = 0;
};

TEST_F(ArjArchiveTest, EveryMethodExtractsEveryMemberByteForByte) {
	for (int method = 0; method <= 4; ++method) {
		SCOPED_TRACE(archiveName(method));
		Common::ArjArchive *arc = nullptr;
		// Only the opening runs inside the capture, so its warnings are kept apart from those of
		// later extractions.
		const std::string err = stderrOf([&] { arc = Common::makeArjArchive(archiveName(method).c_str()); });
		ASSERT_NE(nullptr, arc);
		EXPECT_EQ("", err);

		Common::ArchiveMemberList list;
		EXPECT_EQ((int)_members.size(), arc->listMembers(list));
		for (const Member &m : _members) {
			SCOPED_TRACE(m.name);
			// The tool really used the method for what it could compress (it stores the rest).
			EXPECT_EQ(m.compressible ? method : 0, toolMethod(archiveName(method), m.name));
			Common::SeekableReadStream *s = nullptr;
			EXPECT_EQ("", stderrOf([&] { s = arc->createReadStreamForMember(m.name.c_str()); }));
			ASSERT_NE(nullptr, s);
			EXPECT_EQ((int32)m.data.size(), s->size());
			// Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of thousands of
			// bytes, as EXPECT_EQ would.
			EXPECT_TRUE(drain(s) == m.data);
		}
		delete arc;
	}
}

TEST_F(ArjArchiveTest, NamesAreFoundIgnoringCaseAndListedAsStored) {
	// The file on disk is m1.arj, so the archive's own name is matched without regard to case as
	// well.
	Common::ArjArchive *arc = Common::makeArjArchive("M1.ARJ");
	EXPECT_TRUE(arc->hasFile("TEXT.TXT"));
	EXPECT_TRUE(arc->hasFile("genome.dat"));
	EXPECT_FALSE(arc->hasFile("text"));
	EXPECT_TRUE(drain(arc->createReadStreamForMember("SMALL.TXT")) == "0123456789");
	EXPECT_EQ(nullptr, arc->createReadStreamForMember("missing.txt"));
	EXPECT_FALSE(arc->getMember("missing.txt"));

	Common::ArchiveMemberPtr member = arc->getMember("GENOME.dat");
	ASSERT_TRUE(member);
	// The member carries the name as it was asked for, not the stored spelling Genome.DAT; the
	// list below gives the stored names.
	EXPECT_STREQ("GENOME.dat", member->getName().c_str());
	EXPECT_TRUE(drain(member->createReadStream()) == _members[2].data);

	Common::ArchiveMemberList list;
	arc->listMembers(list);
	std::vector<std::string> names;
	for (const Common::ArchiveMemberPtr &m : list)
		names.push_back(m->getName().c_str());
	// Both lists are sorted because the order of the listing is not part of what is checked.
	std::sort(names.begin(), names.end());
	std::vector<std::string> expected;
	for (const Member &m : _members)
		expected.push_back(m.name);
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, names);

	// Streams own their memory and outlive the archive.
	Common::SeekableReadStream *s = arc->createReadStreamForMember("abc.txt");
	delete arc;
	EXPECT_TRUE(drain(s) == _members[3].data);
}

TEST_F(ArjArchiveTest, ALaterNameEqualIgnoringCaseReplacesTheEarlier) {
	_tree.file("src/Dup.txt", "first");
	_tree.file("src/DUP.TXT", "second");
	arj("dup.arj", "-m1", " Dup.txt DUP.TXT small.txt");
	Common::ArjArchive *arc = Common::makeArjArchive("dup.arj");
	Common::ArchiveMemberList list;
	// Three files go in, but two of their names differ only in case and share one entry.
	EXPECT_EQ(2, arc->listMembers(list));
	EXPECT_EQ("second", drain(arc->createReadStreamForMember("dup.txt")));
	delete arc;
}

TEST_F(ArjArchiveTest, TheMainHeaderIsFoundBehindAStub) {
	const std::string archive = _tree.read("m2.arj");

	// A stub with a false id (its CRC is wrong) before the real one.
	std::string stub = randomBytes(1000, 3);
	// Bytes 100 and 101 are the header id 0xEA60 in little-endian order, and the next two give a
	// header size of 10. The search therefore has a plausible header to reject before it goes on
	// to the real one.
	stub[100] = 0x60;
	stub[101] = (char)0xEA;
	stub[102] = 10;
	stub[103] = 0;
	std::string warnings;
	Common::ArjArchive *arc = openBytes(stub + archive, &warnings);
	EXPECT_EQ("", warnings);
	EXPECT_TRUE(drain(arc->createReadStreamForMember("text.txt")) == _members[0].data);
	delete arc;

	// Past the longest stub the archive is not looked for.
	arc = openBytes(std::string(524290, 'S') + archive, &warnings);
	EXPECT_EQ("WARNING: ArjArchive::ArjArchive(): Could not find a valid header!\n", warnings);
	Common::ArchiveMemberList list;
	EXPECT_EQ(0, arc->listMembers(list));
	delete arc;
}

TEST_F(ArjArchiveTest, OpeningFailuresLeaveAnEmptyArchive) {
	struct Case {
		const char *label;
		std::string bytes;
		const char *warning;
	} cases[] = {
	    {"not arj", randomBytes(3000, 4),
	     "WARNING: ArjArchive::ArjArchive(): Could not find a valid header!\n"},
	    {"empty", "", "WARNING: ArjArchive::ArjArchive(): Could not find a valid header!\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		std::string warnings;
		Common::ArjArchive *arc = openBytes(c.bytes, &warnings);
		ASSERT_NE(nullptr, arc);
		EXPECT_EQ(c.warning, warnings);
		Common::ArchiveMemberList list;
		EXPECT_EQ(0, arc->listMembers(list));
		delete arc;
	}

	Common::ArjArchive *arc = nullptr;
	EXPECT_EQ("WARNING: ArjArchive::ArjArchive(): Could not find the archive file!\n",
	          stderrOf([&] { arc = Common::makeArjArchive("missing.arj"); }));
	ASSERT_NE(nullptr, arc);
	EXPECT_FALSE(arc->hasFile("text.txt"));
	delete arc;

	// The number of members found goes to debug output.
	gDebugLevel = 0;
	const std::string out = TestSupport::stdoutOf([&] { delete Common::makeArjArchive("m0.arj"); });
	EXPECT_EQ("ArjArchive::ArjArchive(m0.arj): Located 7 files\n", out);
}

TEST_F(ArjArchiveTest, ABadHeaderEndsTheListThere) {
	const std::string original = _tree.read("m1.arj");
	const std::vector<HeaderInfo> headers = memberHeaders(original);
	// An assertion rather than an expectation, since the next line indexes the list.
	ASSERT_EQ(_members.size(), headers.size());
	const HeaderInfo &third = headers[2];

	// Each case changes one byte of the third header. Flipping a bit inside the basic header
	// leaves its stored CRC wrong; 0x60 ^ 0x01 turns the id into 0xEA61; and changing the size's
	// high byte from 0 to 0x7F claims a header of at least 0x7F00 = 32512 bytes.
	struct Case {
		const char *label;
		size_t at; // the byte changed
		char xorWith;
		const char *warning;
	} cases[] = {
	    {"header CRC", third.at + 4 + 20, 0x01, "WARNING: ArjFile::readHeader(): Bad header CRC!\n"},
	    {"header id", third.at, 0x01, "WARNING: ArjFile::readHeader(): Bad header ID (ea61)!\n"},
	    {"header size", third.at + 3, 0x7F, "WARNING: ArjFile::readHeader(): Bad header!\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		std::string bytes = original;
		bytes[c.at] ^= c.xorWith;
		std::string warnings;
		Common::ArjArchive *arc = openBytes(bytes, &warnings);
		EXPECT_EQ(c.warning, warnings);
		Common::ArchiveMemberList list;
		// The two members before the damage stay listed and readable; the third and those after it
		// are gone.
		EXPECT_EQ(2, arc->listMembers(list));
		EXPECT_TRUE(drain(arc->createReadStreamForMember(headers[1].name.c_str())) == _members[1].data);
		EXPECT_FALSE(arc->hasFile(third.name.c_str()));
		delete arc;
	}
}

// Extraction of the given member gives null and exactly the warning.
void expectRefused(Common::ArjArchive *arc, const std::string &name, const std::string &warning) {
	Common::SeekableReadStream *s = nullptr;
	EXPECT_EQ(warning + "\n", stderrOf([&] { s = arc->createReadStreamForMember(name.c_str()); }));
	EXPECT_EQ(nullptr, s);
	// Deleting null does nothing; this frees the stream when the expectation above has failed.
	delete s;
}

TEST_F(ArjArchiveTest, CutMembersAreRefused) {
	for (int method = 0; method <= 4; ++method) {
		SCOPED_TRACE(method);
		const std::string original = _tree.read(archiveName(method));
		const std::vector<HeaderInfo> headers = memberHeaders(original);
		// The first member's header stays whole, so the member is still listed and the cut shows
		// only on extraction.
		const HeaderInfo &text = headers[0];
		// The file ends in the middle of the first member's data.
		Common::ArjArchive *arc = openBytes(original.substr(0, text.dataAt + text.compSize / 2));
		expectRefused(arc, "text.txt",
		              "WARNING: ArjArchive::createReadStreamForMember(): 'text.txt' is cut short!");
		delete arc;
	}

	// A compressed member whose data end early (its stated size made smaller, the header CRC fixed up)
	// is corrupt: the decoding runs past them.
	std::string bytes = _tree.read("m3.arj");
	const HeaderInfo text = memberHeaders(bytes)[0];
	// The size is needed twice: as the length the CRC covers and to find where that CRC is stored,
	// right after the basic header.
	const size_t basic = getLE(bytes, text.at + 2, 2);
	const uint32_t shorter = text.compSize - 100;
	for (int i = 0; i < 4; ++i)
		bytes[text.at + 4 + 12 + i] = (char)(shorter >> (8 * i));
	// The CRC covers the basic header only, not the id and size before it. It is computed after
	// the size is patched; otherwise the opening would reject the header and the decoder would
	// never run.
	const uint32_t crc = Common::CRC32::checksum((const byte *)bytes.data() + text.at + 4, (int)basic);
	for (int i = 0; i < 4; ++i)
		bytes[text.at + 4 + basic + i] = (char)(crc >> (8 * i));
	Common::ArjArchive *arc = openBytes(bytes);
	expectRefused(arc, "text.txt", kBadData);
	delete arc;
}

TEST_F(ArjArchiveTest, DamagedDataIsRefusedOrFlaggedNeverReturnedSilently) {
	for (int method = 1; method <= 4; ++method) {
		SCOPED_TRACE(method);
		const std::string original = _tree.read(archiveName(method));
		const std::vector<HeaderInfo> headers = memberHeaders(original);
		// Seeding with the method makes the damage differ between methods but repeat from run to
		// run.
		std::mt19937 rng(method);
		int refused = 0;
		for (int round = 0; round < 40; ++round) {
			std::string bytes = original;
			// Damage one compressed member: the text, the low-entropy data or the runs.
			const HeaderInfo &h = headers[round % 2 ? 0 : (round % 4 ? 2 : 3)];
			// One to three bytes are hit per round. The last data byte is spared, since it may end
			// in padding bits whose change would not alter the output. The XOR value runs from 1
			// to 255 and is never 0, so each hit changes its byte.
			const int flips = 1 + round % 3;
			for (int i = 0; i < flips; ++i)
				bytes[h.dataAt + rng() % (h.compSize - 1)] ^= (char)(1 + rng() % 255);
			Common::ArjArchive *arc = openBytes(bytes);
			Common::SeekableReadStream *s = nullptr;
			const std::string err = stderrOf([&] { s = arc->createReadStreamForMember(h.name.c_str()); });
			// Both outcomes are accepted, but each must come with its own warning and nothing
			// else: null with the decoder's, or a stream with the CRC mismatch.
			if (!s) {
				EXPECT_EQ(std::string(kBadData) + "\n", err);
				++refused;
			} else {
				// Damage that still decodes is caught by the member's CRC.
				EXPECT_EQ("WARNING: ArjArchive::createReadStreamForMember(): CRC mismatch in '" + h.name +
				              "'!\n",
				          err);
				delete s;
			}
			delete arc;
		}
		// Makes sure the 40 rounds did not all end in the CRC branch, which would leave the
		// decoder's refusal untried.
		EXPECT_GT(refused, 0);
	}

	// Stored data: only the CRC can tell.
	std::string bytes = _tree.read("m0.arj");
	const HeaderInfo small = memberHeaders(bytes)[4];
	// '3' is 0x33, and 0x33 ^ 0x10 = 0x23 is '#'. The stream is still returned with the changed
	// byte in it, so a mismatch is a warning and not a refusal.
	bytes[small.dataAt + 3] ^= 0x10;
	Common::ArjArchive *arc = openBytes(bytes);
	Common::SeekableReadStream *s = nullptr;
	EXPECT_EQ("WARNING: ArjArchive::createReadStreamForMember(): CRC mismatch in 'small.txt'!\n",
	          stderrOf([&] { s = arc->createReadStreamForMember("small.txt"); }));
	EXPECT_EQ("012#456789", drain(s));
	delete arc;
}

TEST_F(ArjArchiveTest, TruncatedAndDamagedArchivesNeverCrash) {
	const std::string original = _tree.read("m4.arj");
	std::vector<std::string> damaged;
	// The step is just over a 23rd of the size, giving at most 23 cuts spread over the file. The
	// first, at 0, is an empty file.
	for (size_t cut = 0; cut < original.size(); cut += original.size() / 23 + 1)
		damaged.push_back(original.substr(0, cut));
	std::mt19937 rng(11);
	for (int i = 0; i < 30; ++i) {
		std::string s = original;
		for (int flips = 0; flips < 6; ++flips)
			s[rng() % s.size()] = (char)(rng() & 0xFF);
		damaged.push_back(s);
	}
	for (const std::string &bytes : damaged) {
		Common::ArjArchive *arc = openBytes(bytes);
		Common::ArchiveMemberList list;
		arc->listMembers(list);
		// No result is checked: the test passes if opening, listing and extracting return at all.
		// The capture keeps the warnings out of the test output, and deleting a refused member's
		// null stream is harmless.
		stderrOf([&] {
			for (const Common::ArchiveMemberPtr &m : list)
				delete m->createReadStream();
		});
		delete arc;
	}
}

TEST(Crc32Test, MatchesTheStandardCheckValueAndZlib) {
	// This call must come before the next three checks, which look at the table and the flag that
	// are expected to be set up by then.
	EXPECT_EQ(0xCBF43926u, Common::CRC32::checksum((const byte *)"123456789", 9));
	EXPECT_TRUE(Common::CRC32::_initialized);
	EXPECT_EQ(0x77073096u, Common::CRC32::_table[1]);
	EXPECT_EQ(0x2D02EF8Du, Common::CRC32::_table[255]);
	EXPECT_EQ(0u, Common::CRC32::checksum((const byte *)"", 0));
	// A null pointer gives 0 even with a length above 0.
	EXPECT_EQ(0u, Common::CRC32::checksum(nullptr, 5));

	const std::string data = randomBytes(100000, 5);
	EXPECT_EQ((uint32)crc32(0, (const Bytef *)data.data(), (uInt)data.size()),
	          Common::CRC32::checksum((const byte *)data.data(), (int)data.size()));
}

// Bits written most significant first, as the decoder reads them.
class BitWriter {
public:
	// Appends the lowest bits of value, highest first, and may cross byte boundaries. For example
	// put(0, 1) then put('A', 8) gives 0 01000001, stored as 0x20 with one bit left over, which
	// bytes() pads to 0x80. Returning *this lets calls be chained.
	BitWriter &put(uint32_t value, int bits) {
		for (int i = bits - 1; i >= 0; --i) {
			_acc = (uint8_t)((_acc << 1) | ((value >> i) & 1));
			if (++_n == 8) {
				_bytes.push_back((char)_acc);
				_acc = 0;
				_n = 0;
			}
		}
		return *this;
	}
	// The bits so far, the last byte padded with zeros.
	std::string bytes() const {
		std::string out = _bytes;
		// Works on a copy, so more bits can be put after a call. With nothing pending no byte is
		// added.
		if (_n)
			out.push_back((char)(_acc << (8 - _n)));
		return out;
	}
	// A block of methods 1 to 3 whose three codes each have a single symbol, which costs no bits.
	BitWriter &singleSymbolBlock(uint16_t count, uint32_t tempSymbol, uint32_t symbol, uint32_t position) {
		// The symbol count comes first, then the temporary, literal and position codes. A length
		// count of 0 means that the one symbol of that code follows directly: 5 + 5, 9 + 9 and 5 +
		// 5 bits. With the 16-bit count a block takes 54 bits, and its symbols take none. Symbols
		// below 256 are literals; from 256 up they are match lengths of symbol - 253.
		return put(count, 16)
		    .put(0, 5)
		    .put(tempSymbol, 5)
		    .put(0, 9)
		    .put(symbol, 9)
		    .put(0, 5)
		    .put(position, 5);
	}

private:
	std::string _bytes;
	uint8_t _acc = 0;
	int _n = 0;
};

// Decodes the data (followed by bytes the decoder must not read) with the method; "<bad>" for a refusal,
// which must come with the decoder's warning.
std::string decodeBits(const std::string &data, int method, int32 origSize) {
	// Only the three fields set below carry values; the rest of the header is zero.
	Common::ArjHeader header;
	memset(&header, 0, sizeof(header));
	header._compSize = (int32)data.size();
	header._origSize = origSize;
	header._method = (byte)method;

	// _compSize leaves out these 64 bytes, so a decoder that reads on finds real but wrong data in
	// the buffer instead of stopping at its end. Streams that end early must still be refused.
	const std::string input = data + std::string(64, '\xFF');
	// The memory stream takes the buffer over (DisposeAfterUse::YES), so it is not freed here.
	byte *in = (byte *)malloc(input.size());
	memcpy(in, input.data(), input.size());
	// The 16 extra bytes hold a pattern that shows any write past origSize.
	std::vector<byte> out(origSize + 16, 0xEE);

	Common::ArjDecoder *decoder = new Common::ArjDecoder(&header);
	decoder->_compressed = new Common::BufferedReadStream(
	    new Common::MemoryReadStream(in, (uint32)input.size(), DisposeAfterUse::YES), 4096,
	    DisposeAfterUse::YES);
	decoder->_outstream = new Common::MemoryWriteStream(out.data(), (uint32)origSize);
	bool ok = false;
	// Method 4 has its own decoding routine; methods 1 to 3 share the other.
	const std::string err =
	    stderrOf([&] { ok = method == 4 ? decoder->decode_f(origSize) : decoder->decode(origSize); });
	delete decoder;
	if (!ok) {
		EXPECT_EQ(std::string(kBadData) + "\n", err);
		return "<bad>";
	}
	EXPECT_EQ("", err);
	// Nothing is written beyond the block.
	for (size_t i = origSize; i < out.size(); ++i)
		EXPECT_EQ(0xEE, out[i]);
	return std::string(out.begin(), out.begin() + origSize);
}

// Sizes follow from match length = symbol - 253. Symbol 509 gives 256, so one 'Q' and one match
// make 257 bytes. 26400 bytes and two such matches make 26912, the first match crossing 26624.
// Symbol 256 gives 3, and after four 'k' makes 7. Position class 2 has one extra bit and class 16
// has 15: with all of them set the distance is 32768 + 32767, far beyond the window.
TEST(ArjDecoderTest, HandMadeStreams) {
	const std::string Q(1, 'Q');
	// In method 4 the length prefix is a run of ones. After the literal 'A', 1 0 0 is a match of 3
	// and 1 0 1 one of 4, so 1 + 3 + 4 = 8 bytes. Seven ones and then 7 bits of 127 give 127 + 127
	// + 2 = 256, and the literal before it makes 257.
	struct Case {
		const char *label;
		// Among the refused codes, lengths 1, 1, 1 fill 3/2 of the code space and lengths 1, 2
		// only 3/4, while a valid code fills it exactly. A length field of 7 is extended by each
		// one bit after it, so 13 ones reach 20, above 16. There are 510 literal symbols, numbered
		// 0 to 509, so a count of 511 or a symbol of 510 is out of range.
		std::string bits;
		int method;
		// The size asked for, not the block count, decides when decoding stops. A block of one
		// symbol with size 2 therefore needs a second block and fails when the data end.
		int32 size;
		// The output, or "<bad>" where decodeBits must report a refusal.
		std::string expected;
	} cases[] = {
	    {"one literal symbol, no bits per symbol", BitWriter().singleSymbolBlock(3, 0, 'x', 0).bytes(), 1, 3,
	     "xxx"},
	    {"match of 256 at distance 0 repeats the last byte",
	     BitWriter().singleSymbolBlock(1, 0, 'Q', 0).singleSymbolBlock(1, 0, 509, 0).bytes(), 2, 257,
	     std::string(257, 'Q')},
	    {"a block count of 0 means 65536 symbols; sizes a multiple of the window",
	     BitWriter().singleSymbolBlock(0, 0, 'z', 0).bytes(), 3, 26624 * 2, std::string(26624 * 2, 'z')},
	    {"matches across the window's end",
	     BitWriter().singleSymbolBlock(26400, 0, 'a', 0).singleSymbolBlock(2, 0, 509, 0).bytes(), 1, 26912,
	     std::string(26912, 'a')},
	    {"distance classes carry extra bits",
	     BitWriter().singleSymbolBlock(4, 0, 'k', 0).singleSymbolBlock(1, 0, 256, 2).put(1, 1).bytes(), 1, 7,
	     "kkkkkkk"},
	    {"a match longer than what is left is cut at the size",
	     BitWriter().singleSymbolBlock(1, 0, 'Q', 0).singleSymbolBlock(1, 0, 509, 0).bytes(), 1, 100,
	     std::string(100, 'Q')},
	    {"an unused empty position code is harmless",
	     BitWriter()
	         .put(2, 16)
	         .put(0, 5)
	         .put(0, 5)
	         .put(0, 9)
	         .put('e', 9)
	         .put(3, 5)
	         .put(0, 9)
	         .put(0, 2)
	         .bytes(),
	     1, 2, "ee"},
	    {"an unused position code naming no symbol is harmless",
	     BitWriter().singleSymbolBlock(2, 0, 'u', 31).bytes(), 1, 2, "uu"},
	    {"method 4: 0 and 8 bits are a literal; 1 0 x a match of 3 or 4",
	     BitWriter()
	         .put(0, 1)
	         .put('A', 8)
	         .put(2, 2)
	         .put(0, 1)
	         .put(0, 1)
	         .put(0, 9)
	         .put(2, 2)
	         .put(1, 1)
	         .put(0, 1)
	         .put(1, 9)
	         .bytes(),
	     4, 8, "AAAAAAAA"},
	    {"method 4: a long match at a far distance",
	     BitWriter().put(0, 1).put('B', 8).put(0x7F, 7).put(127, 7).put(0, 1).put(0, 9).bytes(), 4, 257,
	     std::string(257, 'B')},
	    {"empty member", "", 1, 0, ""},

	    {"more temporary lengths than symbols", BitWriter().put(1, 16).put(20, 5).bytes(), 1, 1, "<bad>"},
	    {"an over-full temporary code",
	     BitWriter().put(1, 16).put(3, 5).put(1, 3).put(1, 3).put(1, 3).put(0, 2).bytes(), 1, 1, "<bad>"},
	    {"an incomplete temporary code",
	     BitWriter().put(1, 16).put(3, 5).put(1, 3).put(2, 3).put(0, 3).put(0, 2).bytes(), 1, 1, "<bad>"},
	    {"a code length above 16",
	     BitWriter().put(1, 16).put(1, 5).put(7, 3).put(0x1FFF, 13).bytes() + std::string(4, '\0'), 1, 1,
	     "<bad>"},
	    {"more literal lengths than symbols", BitWriter().put(1, 16).put(0, 5).put(0, 5).put(511, 9).bytes(),
	     1, 1, "<bad>"},
	    {"a zero run past the literal lengths",
	     BitWriter().put(1, 16).put(0, 5).put(2, 5).put(510, 9).put(511, 9).put(511, 9).bytes(), 1, 1,
	     "<bad>"},
	    {"a literal code naming no symbol", BitWriter().singleSymbolBlock(1, 0, 510, 0).bytes(), 1, 1,
	     "<bad>"},
	    {"the temporary code used while empty",
	     BitWriter().put(1, 16).put(3, 5).put(0, 3).put(0, 3).put(0, 3).put(0, 2).put(5, 9).bytes(), 1, 1,
	     "<bad>"},
	    {"a distance beyond the window", BitWriter().singleSymbolBlock(1, 0, 300, 16).put(0x7FFF, 15).bytes(),
	     1, 47, "<bad>"},
	    {"data that end before the next block", BitWriter().singleSymbolBlock(1, 0, 'x', 0).bytes(), 1, 2,
	     "<bad>"},
	    {"method 4 data that end early", BitWriter().put(0, 1).put('A', 8).bytes(), 4, 10, "<bad>"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		// The label in the trace names the failing case, since EXPECT_TRUE prints neither string.
		EXPECT_TRUE(decodeBits(c.bits, c.method, c.size) == c.expected);
	}
}

} // namespace
