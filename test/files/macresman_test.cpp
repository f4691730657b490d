#include "files/macresman.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/debug.h"
#include "files/archive.h"
#include "test/files/fake_archive.h"
#include "test/support/byte_writers.h"

using FsTestSupport::FakeArchive;

namespace {

using TestSupport::be16;
using TestSupport::be32;
using TestSupport::setBE16;
using TestSupport::setBE32;

struct Res {
	int16_t id;
	const char *name; // null: no name
	std::string data;
	uint8_t attr;
};

struct Type {
	std::string id; // 4 characters
	std::vector<Res> resources;
};

// Where the parts of a built fork lie, relative to the fork's start.
struct ForkLayout {
	uint32_t dataOffset, mapOffset, typeList;
	std::vector<uint32_t> refLists; // per type, absolute within the fork
	uint32_t nameList;
};

// A resource fork laid out as the Resource Manager writes one: header, data area at 256, map after it
// (a copy of the header, handle, file reference, attributes, then the offsets and the type list), the
// reference lists after the type list, the name list last.
std::string buildFork(const std::vector<Type> &types, ForkLayout *layout = nullptr) {
	ForkLayout l;
	l.dataOffset = 256;
	std::string data;
	std::vector<std::vector<uint32_t>> dataOffsets;
	for (const Type &t : types) {
		dataOffsets.emplace_back();
		for (const Res &r : t.resources) {
			dataOffsets.back().push_back((uint32_t)data.size());
			data += be32((uint32_t)r.data.size()) + r.data;
		}
	}
	l.mapOffset = l.dataOffset + (uint32_t)data.size();

	const uint32_t typeListOffset = 28; // from the map
	const uint32_t typeListSize = 2 + 8 * (uint32_t)types.size();
	std::string refs, names;
	std::vector<uint32_t> refOffsets;
	for (size_t i = 0; i < types.size(); ++i) {
		refOffsets.push_back(typeListSize + (uint32_t)refs.size());
		for (size_t j = 0; j < types[i].resources.size(); ++j) {
			const Res &r = types[i].resources[j];
			uint16_t nameOffset = 0xFFFF;
			if (r.name) {
				nameOffset = (uint16_t)names.size();
				names += (char)strlen(r.name);
				names += r.name;
			}
			refs += be16((uint16_t)r.id) + be16(nameOffset) +
			        be32((uint32_t)r.attr << 24 | dataOffsets[i][j]) + be32(0);
		}
	}
	const uint32_t nameListOffset = typeListOffset + typeListSize + (uint32_t)refs.size();

	std::string map(22, '\0');
	map += be16(0) + be16((uint16_t)typeListOffset) + be16((uint16_t)nameListOffset);
	map += be16((uint16_t)(types.size() - 1));
	for (size_t i = 0; i < types.size(); ++i)
		map += types[i].id + be16((uint16_t)(types[i].resources.size() - 1)) + be16((uint16_t)refOffsets[i]);
	map += refs + names;

	std::string fork(256, '\0');
	setBE32(fork, 0, l.dataOffset);
	setBE32(fork, 4, l.mapOffset);
	setBE32(fork, 8, (uint32_t)data.size());
	setBE32(fork, 12, (uint32_t)map.size());
	fork += data + map;

	l.typeList = l.mapOffset + typeListOffset;
	for (uint32_t r : refOffsets)
		l.refLists.push_back(l.typeList + r);
	l.nameList = l.mapOffset + nameListOffset;
	if (layout)
		*layout = l;
	return fork;
}

// A MacBinary file: the 128-byte header, the data fork and the resource fork, each padded to 128.
std::string buildMacBinary(const std::string &dataFork, const std::string &resFork) {
	std::string h(128, '\0');
	const char name[] = "Game";
	h[1] = (char)(sizeof(name) - 1);
	memcpy(&h[2], name, sizeof(name) - 1);
	memcpy(&h[65], "APPLTAVR", 8);
	setBE32(h, 83, (uint32_t)dataFork.size());
	setBE32(h, 87, (uint32_t)resFork.size());
	auto padded = [](std::string s) {
		s.resize((s.size() + 127) / 128 * 128, '\0');
		return s;
	};
	return h + padded(dataFork) + padded(resFork);
}

const std::vector<Type> &sampleTypes() {
	static const std::vector<Type> types = {
	    {"PICT", {{128, "Title", "picture-one", 0}, {-16455, nullptr, "second", 0x20}, {300, "", "x", 0}}},
	    {"snd ", {{1, "Boing", std::string("\0\1\2\3", 4), 0}}},
	    {"STR#", {{500, nullptr, "", 0}}},
	};
	return types;
}

// Files served to the managers through the search manager's set.
class MacResManagerTest : public ::testing::Test {
protected:
	void TearDown() override {
		Common::SearchManager::instance().remove("mac-test");
		gDebugLevel = _oldDebugLevel;
	}
	void serve(std::map<std::string, std::string> files) {
		Common::SearchManager::instance().remove("mac-test");
		Common::SearchManager::instance().add("mac-test", new FakeArchive("mac", std::move(files)), 100);
	}
	// The resource's bytes, or "<null>"; size is checked against the length.
	static std::string resource(Common::MacResManager &m, const char *type, int16_t id) {
		int size = -1;
		byte *p = m.getResource(type, id, &size);
		if (!p)
			return size == -1 ? "<null>" : "<null, size written>";
		std::string s((const char *)p, (size_t)size);
		free(p);
		return s;
	}
	static std::vector<int16_t> ids(Common::MacResManager &m, const char *type) {
		Common::Array<int16> a = m.getResIDArray(type);
		return std::vector<int16_t>(a.begin(), a.end());
	}
	// Checks the look-ups of the sample fork.
	static void expectSample(Common::MacResManager &m) {
		ASSERT_TRUE(m.isOpen());
		EXPECT_EQ("picture-one", resource(m, "PICT", 128));
		EXPECT_EQ("second", resource(m, "PICT", -16455));
		EXPECT_EQ("x", resource(m, "PICT", 300));
		EXPECT_EQ(std::string("\0\1\2\3", 4), resource(m, "snd ", 1));
		EXPECT_EQ("", resource(m, "STR#", 500));
		EXPECT_EQ("<null>", resource(m, "PICT", 129));
		EXPECT_EQ("<null>", resource(m, "pict", 128)); // the type is compared exactly
		EXPECT_EQ("<null>", resource(m, "snd", 1));
		EXPECT_EQ("<null>", resource(m, nullptr, 1));

		EXPECT_STREQ("Title", m.getResName("PICT", 128));
		EXPECT_EQ(nullptr, m.getResName("PICT", -16455));
		EXPECT_STREQ("", m.getResName("PICT", 300));
		EXPECT_STREQ("Boing", m.getResName("snd ", 1));
		EXPECT_EQ(nullptr, m.getResName("STR#", 500));
		EXPECT_EQ(nullptr, m.getResName("ABCD", 1));

		EXPECT_EQ((std::vector<int16_t>{128, -16455, 300}), ids(m, "PICT"));
		EXPECT_EQ((std::vector<int16_t>{1}), ids(m, "snd "));
		EXPECT_EQ((std::vector<int16_t>{500}), ids(m, "STR#"));
		EXPECT_TRUE(ids(m, "ABCD").empty());
	}

	int32 _oldDebugLevel = gDebugLevel;
};

std::string stderrOf(const std::function<void()> &body) {
	::testing::internal::CaptureStderr();
	body();
	return ::testing::internal::GetCapturedStderr();
}

TEST_F(MacResManagerTest, BareForkGivesTypesIdsNamesAndData) {
	ForkLayout l;
	const std::string fork = buildFork(sampleTypes(), &l);
	serve({{"bare.rsrc", fork}});

	gDebugLevel = 8;
	::testing::internal::CaptureStdout();
	Common::MacResManager m("bare.rsrc");
	const std::string out = ::testing::internal::GetCapturedStdout();
	expectSample(m);
	const std::string header = "Opening hashed: bare.rsrc\ngot header: data 256 [" +
	                           std::to_string(l.mapOffset - 256) + "] map " + std::to_string(l.mapOffset) +
	                           " [" + std::to_string(fork.size() - l.mapOffset) + "]\n";
	EXPECT_EQ(header + "resType: <PICT> items: 3 offset: 26 (0x1a)\n"
	                   "resType: <snd > items: 1 offset: 62 (0x3e)\n"
	                   "resType: <STR#> items: 1 offset: 74 (0x4a)\n",
	          out);
}

TEST_F(MacResManagerTest, MacBinaryForkLiesAfterThePaddedDataFork) {
	const std::string dataFork(1000, 'D');
	const std::string file = buildMacBinary(dataFork, buildFork(sampleTypes()));
	ASSERT_EQ(1152u + 256, file.find("picture-one") - 4); // the fork starts at 128 + 1024
	serve({{"game.bin", file}, {"game-plus-one.bin", file + "!"}});

	Common::MacResManager m("game.bin");
	expectSample(m);

	// One byte more and the header no longer describes the file: it is taken as a bare fork, and the
	// MacBinary header makes no sense as one.
	std::unique_ptr<Common::MacResManager> bad;
	EXPECT_EQ("WARNING: Resource fork is missing in file 'game-plus-one.bin'!\n",
	          stderrOf([&] { bad.reset(new Common::MacResManager("game-plus-one.bin")); }));
	EXPECT_FALSE(bad->isOpen());
	EXPECT_EQ("<null>", resource(*bad, "PICT", 128));
}

TEST_F(MacResManagerTest, HeaderFieldsThatFailTheMacBinaryTestMeanABareFork) {
	// A bare fork behind a MacBinary-like header whose one field is off is not found: the file is read
	// as a fork from its first byte.
	struct Case {
		const char *name;
		size_t at;
		char value;
	};
	const Case cases[] = {{"byte 0", 0, 1}, {"name length", 1, 64}, {"byte 74", 74, 1}, {"byte 82", 82, 1}};
	const std::string good = buildMacBinary("data", buildFork(sampleTypes()));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string file = good;
		file[c.at] = c.value;
		serve({{"f.bin", file}});
		std::unique_ptr<Common::MacResManager> m;
		stderrOf([&] { m.reset(new Common::MacResManager("f.bin")); });
		EXPECT_FALSE(m->isOpen());
	}
	serve({{"f.bin", good}});
	Common::MacResManager m("f.bin");
	EXPECT_TRUE(m.isOpen());
}

TEST_F(MacResManagerTest, EmptyMapHasNoTypes) {
	std::string fork(256, '\0');
	std::string map(22, '\0');
	map += be16(0) + be16(28) + be16(30) + be16(0xFFFF);
	setBE32(fork, 0, 256);
	setBE32(fork, 4, 256);
	setBE32(fork, 8, 0);
	setBE32(fork, 12, (uint32_t)map.size());
	serve({{"empty.rsrc", fork + map}});
	Common::MacResManager m("empty.rsrc");
	EXPECT_TRUE(m.isOpen());
	EXPECT_TRUE(ids(m, "PICT").empty());
	EXPECT_EQ("<null>", resource(m, "PICT", 0));
}

TEST_F(MacResManagerTest, MissingFileLeavesTheManagerNotOpen) {
	serve({});
	std::unique_ptr<Common::MacResManager> m;
	EXPECT_EQ("WARNING: Cannot open file nosuch.rsrc!\n",
	          stderrOf([&] { m.reset(new Common::MacResManager("nosuch.rsrc")); }));
	EXPECT_FALSE(m->isOpen());
	EXPECT_EQ("<null>", resource(*m, "PICT", 128));
	EXPECT_EQ(nullptr, m->getResName("PICT", 128));
	EXPECT_TRUE(ids(*m, "PICT").empty());
}

TEST_F(MacResManagerTest, MapPointingOutsideTheFileIsRefused) {
	ForkLayout l;
	const std::string fork = buildFork(sampleTypes(), &l);
	const uint32_t size = (uint32_t)fork.size();
	struct Case {
		const char *name;
		std::function<void(std::string &)> spoil;
	};
	const Case cases[] = {
	    {"too short for a header", [](std::string &f) { f.resize(15); }},
	    {"data area beyond the file", [&](std::string &f) { setBE32(f, 0, size); }},
	    {"map beyond the file", [&](std::string &f) { setBE32(f, 4, size); }},
	    {"negative map offset", [](std::string &f) { setBE32(f, 4, 0xFFFFFF00); }},
	    {"lengths beyond the file", [&](std::string &f) { setBE32(f, 8, size); }},
	    {"negative length", [](std::string &f) { setBE32(f, 12, 0x80000000); }},
	    {"map header cut off", [&](std::string &f) { f.resize(l.mapOffset + 26); }},
	    {"type list beyond the file", [&](std::string &f) { setBE16(f, l.mapOffset + 24, 0x7000); }},
	    {"type list before the file", [&](std::string &f) { setBE16(f, l.mapOffset + 24, 0x8000); }},
	    {"type count -2", [&](std::string &f) { setBE16(f, l.mapOffset + 28, 0xFFFE); }},
	    {"more types than the file holds", [&](std::string &f) { setBE16(f, l.mapOffset + 28, 0x7FFF); }},
	    {"reference list beyond the file", [&](std::string &f) { setBE16(f, l.typeList + 2 + 6, 0x7FF0); }},
	    {"resource count -3", [&](std::string &f) { setBE16(f, l.typeList + 2 + 4, 0xFFFD); }},
	    // Every type claiming 30000 resources in the same list would make ~36 MB of records from 1 KB.
	    {"overlapping reference lists",
	     [&](std::string &f) {
		     for (int i = 0; i < 3; ++i) {
			     setBE16(f, l.typeList + 2 + 8 * i + 4, 30000);
			     setBE16(f, l.typeList + 2 + 8 * i + 6, 0);
		     }
	     }},
	    {"name beyond the file", [&](std::string &f) { setBE16(f, l.refLists[0] + 2, 0x7FFF); }},
	    {"name running past the end",
	     [&](std::string &f) {
		     f.resize(f.size() - 2);
		     setBE32(f, 12, (uint32_t)(f.size() - l.mapOffset));
	     }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string f = fork;
		c.spoil(f);
		serve({{"spoilt.rsrc", f}});
		std::unique_ptr<Common::MacResManager> m;
		EXPECT_EQ("WARNING: Resource fork is missing in file 'spoilt.rsrc'!\n",
		          stderrOf([&] { m.reset(new Common::MacResManager("spoilt.rsrc")); }));
		EXPECT_FALSE(m->isOpen());
		EXPECT_EQ("<null>", resource(*m, "PICT", 128));
		EXPECT_TRUE(ids(*m, "PICT").empty());
	}
}

// Counts are stored as "count - 1" in 16 bits: 0x7FFF means 32768, which must neither turn negative
// (slipping past the size checks into a 4 GiB allocation from a file of a few hundred bytes) nor be
// refused when the map really holds that many.
TEST_F(MacResManagerTest, CountsUpTo32768AreUnsignedAndBoundedByTheMap) {
	ForkLayout l;
	const std::string small = buildFork({{"PICT", {{128, "Title", "picture", 0}}}}, &l);
	ASSERT_LT(small.size(), 400u);
	struct Case {
		const char *name;
		size_t at;
	};
	const Case cases[] = {{"resource count 0x7FFF", l.typeList + 2 + 4},
	                      {"type count 0x7FFF", l.mapOffset + 28}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string f = small;
		setBE16(f, c.at, 0x7FFF);
		serve({{"counts.rsrc", f}});
		std::unique_ptr<Common::MacResManager> m;
		EXPECT_EQ("WARNING: Resource fork is missing in file 'counts.rsrc'!\n",
		          stderrOf([&] { m.reset(new Common::MacResManager("counts.rsrc")); }));
		EXPECT_FALSE(m->isOpen());
		EXPECT_TRUE(ids(*m, "PICT").empty());
	}

	// A type whose reference list runs past the map's end, though not past the file's, is refused.
	{
		std::string f = small;
		setBE32(f, 12, (uint32_t)(l.refLists[0] + 6 - l.mapOffset));
		serve({{"short-map.rsrc", f}});
		std::unique_ptr<Common::MacResManager> m;
		stderrOf([&] { m.reset(new Common::MacResManager("short-map.rsrc")); });
		EXPECT_FALSE(m->isOpen());
	}

	// A map that really holds 32768 resources of one type is read whole.
	Type many{"DATA", {}};
	for (int i = 0; i < 32768; ++i)
		many.resources.push_back({(int16_t)(i - 16384), nullptr, "", 0});
	serve({{"many.rsrc", buildFork({many})}});
	Common::MacResManager m("many.rsrc");
	ASSERT_TRUE(m.isOpen());
	const std::vector<int16_t> got = ids(m, "DATA");
	ASSERT_EQ(32768u, got.size());
	EXPECT_EQ(-16384, got.front());
	EXPECT_EQ(16383, got.back());
	EXPECT_EQ("", resource(m, "DATA", 16383));
}

TEST_F(MacResManagerTest, ResourceDataOutsideTheFileGivesNull) {
	ForkLayout l;
	std::string fork = buildFork(sampleTypes(), &l);
	// PICT 128 claims 2 GB; PICT -16455 has its data offset beyond the file.
	setBE32(fork, l.dataOffset, 0x7FFFFFF0);
	setBE32(fork, l.refLists[0] + 12 + 4, 0x20FFFFF0);
	serve({{"lying.rsrc", fork}});
	Common::MacResManager m("lying.rsrc");
	ASSERT_TRUE(m.isOpen());
	std::string got;
	const std::string err = stderrOf([&] {
		EXPECT_EQ("<null>", resource(m, "PICT", 128));
		EXPECT_EQ("<null>", resource(m, "PICT", -16455));
	});
	EXPECT_NE(std::string::npos,
	          err.find("WARNING: MacResManager::getResource: resource 'PICT' 128 of "
	                   "'lying.rsrc' claims 2147483632 bytes, more than the file holds!\n"))
	    << err;
	EXPECT_NE(std::string::npos,
	          err.find("WARNING: MacResManager::getResource: resource 'PICT' -16455 of 'lying.rsrc' lies "
	                   "outside the file!\n"))
	    << err;
	EXPECT_EQ("x", resource(m, "PICT", 300));
	EXPECT_STREQ("Title", m.getResName("PICT", 128));
}

// ------------------------------------------------------------------------------------------------------
// Cursors

struct ColourPart {
	uint16_t rowBytesField; // with the flag bits in the top byte
	int16_t top, left, bottom, right;
	std::string pixels;
	std::vector<std::vector<uint16_t>> table; // r, g, b per entry
};

// A 'crsr' resource: header, black-and-white image and mask, hotspot (y, x), reserved and id, then
// (optionally) the pixel map, its pixel data and its colour table.
std::string buildCursor(const uint16_t image[16], const uint16_t mask[16], uint16_t hotY, uint16_t hotX,
                        const ColourPart *colour) {
	std::string s = be16(0x8001) + be32(96) + be32(146) + be32(0) + be16(0) + be32(0);
	for (int i = 0; i < 16; ++i)
		s += be16(image[i]);
	for (int i = 0; i < 16; ++i)
		s += be16(mask[i]);
	s += be16(hotY) + be16(hotX);
	s += be32(0) + be32(0x1234);
	if (!colour)
		return s;
	s += be32(0) + be16(colour->rowBytesField);
	s += be16((uint16_t)colour->top) + be16((uint16_t)colour->left) + be16((uint16_t)colour->bottom) +
	     be16((uint16_t)colour->right);
	s += std::string(36, '\0');
	s += colour->pixels;
	s += be32(0) + be16(0) + be16((uint16_t)(colour->table.size() - 1));
	for (size_t i = 0; i < colour->table.size(); ++i)
		s += be16((uint16_t)i) + be16(colour->table[i][0]) + be16(colour->table[i][1]) +
		     be16(colour->table[i][2]);
	return s;
}

struct Converted {
	byte *bitmap = nullptr;
	int w = -1, h = -1, hotX = -1, hotY = -1, key = 12345;
	byte *palette = (byte *)1; // must be overwritten for colour cursors
	int palSize = -1;
	~Converted() {
		free(bitmap);
		if (palette != (byte *)1)
			free(palette);
	}
	std::vector<int> pixels() const { return std::vector<int>(bitmap, bitmap + 256); }
};

void convert(const std::string &data, bool colored, Converted &c) {
	Common::MacResManager::convertCursor((const byte *)data.data(), (int)data.size(), &c.bitmap, &c.w, &c.h,
	                                     &c.hotX, &c.hotY, &c.key, colored, &c.palette, &c.palSize);
}

TEST(MacCursorTest, BlackAndWhiteImageAndMask) {
	uint16_t ones[16], zeros[16], image[16], mask[16];
	for (int i = 0; i < 16; ++i) {
		ones[i] = 0xFFFF;
		zeros[i] = 0;
		image[i] = (uint16_t)(0x8001 | (i << 4)); // the two edge pixels and the row number at bits 4..7
		mask[i] = (uint16_t)(i < 8 ? 0xFFFF : 0x00FF);
	}
	{
		Converted c;
		convert(buildCursor(ones, ones, 7, 3, nullptr), false, c);
		EXPECT_EQ(std::vector<int>(256, 15), c.pixels());
		EXPECT_EQ(16, c.w);
		EXPECT_EQ(16, c.h);
		EXPECT_EQ(7, c.hotY); // y comes first
		EXPECT_EQ(3, c.hotX);
		EXPECT_EQ(12345, c.key);
		EXPECT_EQ((byte *)1, c.palette); // nothing about colours is touched
		EXPECT_EQ(-1, c.palSize);
	}
	{
		Converted c;
		convert(buildCursor(ones, zeros, 0, 0, nullptr), false, c);
		EXPECT_EQ(std::vector<int>(256, 255), c.pixels());
	}
	{
		// Hand-made: row y has pixels 0 and 15 set and the bits of y at columns 8..11 (bit 7 of the
		// word is column 8); rows 8 and up keep only their right half (mask 0x00FF).
		std::vector<int> expected(256, 0);
		for (int y = 0; y < 16; ++y) {
			for (int x = 0; x < 16; ++x) {
				int v = 0;
				if (x == 0 || x == 15)
					v = 15;
				if (x >= 8 && x <= 11 && ((y >> (11 - x)) & 1))
					v = 15;
				if (y >= 8 && x < 8)
					v = 255;
				expected[y * 16 + x] = v;
			}
		}
		Converted c;
		convert(buildCursor(image, mask, 0xFFFF, 16, nullptr), false, c);
		EXPECT_EQ(expected, c.pixels());
		EXPECT_EQ(0xFFFF, c.hotY);
		EXPECT_EQ(16, c.hotX);
	}
}

// The palette index of pixel (x, y) packed at bpp bits per pixel, leftmost pixel in the top bits.
int packedPixel(const std::string &pixels, int rowBytes, int bpp, int x, int y) {
	const int bit = x * bpp;
	const byte b = (byte)pixels[y * rowBytes + bit / 8];
	return (b >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
}

TEST(MacCursorTest, ColourPixelsBecomePaletteIndexes) {
	uint16_t image[16], mask[16];
	for (int i = 0; i < 16; ++i) {
		image[i] = 0xFFFF;
		mask[i] = (uint16_t)(i == 3 ? 0x0FF0 : 0xFFFF); // row 3 is transparent except columns 4..11
	}
	for (int bpp : {1, 2, 4, 8}) {
		SCOPED_TRACE(bpp);
		const int rowBytes = 16 * bpp / 8;
		ColourPart colour{(uint16_t)(0x8000 | rowBytes), 0, 0, 16, 16, "", {}};
		for (int i = 0; i < rowBytes * 16; ++i)
			colour.pixels += (char)(i * 37 + 11);
		for (int i = 0; i < (1 << bpp); ++i)
			colour.table.push_back(
			    {(uint16_t)(i << 8 | 0x7F), (uint16_t)(0xFF00 - (i << 8)), (uint16_t)0x1280});
		Converted c;
		convert(buildCursor(image, mask, 1, 2, &colour), true, c);
		ASSERT_NE(nullptr, c.bitmap);
		std::vector<int> expected(256);
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 16; ++x)
				expected[y * 16 + x] =
				    (y == 3 && (x < 4 || x > 11)) ? 255 : packedPixel(colour.pixels, rowBytes, bpp, x, y);
		EXPECT_EQ(expected, c.pixels());
		EXPECT_EQ(1, c.hotY);
		EXPECT_EQ(2, c.hotX);
		ASSERT_EQ(1 << bpp, c.palSize);
		ASSERT_NE(nullptr, c.palette);
		for (int i = 0; i < c.palSize; ++i) {
			EXPECT_EQ(i, c.palette[i * 4 + 0]);
			EXPECT_EQ(0xFF - i, c.palette[i * 4 + 1]);
			EXPECT_EQ(0x12, c.palette[i * 4 + 2]);
			EXPECT_EQ(0, c.palette[i * 4 + 3]);
		}
	}
}

TEST(MacCursorTest, UnusableColourDataLeavesTheBlackAndWhiteCursor) {
	uint16_t image[16], mask[16];
	for (int i = 0; i < 16; ++i) {
		image[i] = (uint16_t)(0xF0F0 >> (i & 3));
		mask[i] = (uint16_t)(i & 1 ? 0xFFFF : 0x7FFE);
	}
	const std::string bw = buildCursor(image, mask, 5, 6, nullptr);
	Converted reference;
	convert(bw, false, reference);

	const std::string pixels4(8 * 16, '\x5A');
	const std::vector<std::vector<uint16_t>> table16(16, std::vector<uint16_t>{0xFFFF, 0, 0});
	struct Case {
		const char *name;
		ColourPart colour;
		size_t cut; // bytes taken off the end of the resource
	};
	const Case cases[] = {
	    {"row bytes 0", {0x8000, 0, 0, 16, 16, pixels4, table16}, 0},
	    {"more row bytes than pixels (pixels per byte 0)", {0x8011, 0, 0, 16, 16, pixels4, table16}, 0},
	    {"3 pixels per byte", {0x8005, 0, 0, 16, 15, pixels4, table16}, 0},
	    {"17 pixels wide", {0x8008, 0, 0, 16, 17, pixels4, table16}, 0},
	    {"32 rows", {0x8008, 0, 0, 32, 16, pixels4 + pixels4, table16}, 0},
	    {"upside-down bounds", {0x8008, 16, 16, 0, 0, pixels4, table16}, 0},
	    {"16 bits per pixel", {0x8020, 0, 0, 16, 16, pixels4 + pixels4 + pixels4 + pixels4, table16}, 0},
	    {"pixel data cut short", {0x8008, 0, 0, 16, 16, pixels4, table16}, 16 * 8 + 8 + 16 * 8 - 5},
	    {"colour table cut short", {0x8008, 0, 0, 16, 16, pixels4, table16}, 3},
	    {"pixel map header cut short", {0x8008, 0, 0, 16, 16, pixels4, table16}, 16 * 8 + 8 + 128 + 10},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string data = buildCursor(image, mask, 5, 6, &c.colour);
		data.resize(data.size() - c.cut);
		Converted got;
		convert(data, true, got);
		EXPECT_EQ(reference.pixels(), got.pixels());
		EXPECT_EQ(nullptr, got.palette);
		EXPECT_EQ(0, got.palSize);
		EXPECT_EQ(5, got.hotY);
		EXPECT_EQ(6, got.hotX);
	}
}

TEST(MacCursorTest, ShortDataStillGivesAWholeBitmap) {
	for (size_t len : {0, 1, 19, 20, 40, 83}) {
		SCOPED_TRACE(len);
		uint16_t ones[16];
		for (int i = 0; i < 16; ++i)
			ones[i] = 0xFFFF;
		const std::string data = buildCursor(ones, ones, 0x0102, 0x0304, nullptr).substr(0, len);
		for (bool colored : {false, true}) {
			Converted c;
			convert(data, colored, c);
			ASSERT_NE(nullptr, c.bitmap);
			EXPECT_EQ(16, c.w);
			EXPECT_EQ(16, c.h);
			// The mask past the data reads as clear: those pixels are transparent.
			for (int i = 0; i < 256; ++i)
				EXPECT_TRUE(c.bitmap[i] == 255 || c.bitmap[i] == 15);
			if (colored) {
				EXPECT_EQ(nullptr, c.palette);
				EXPECT_EQ(0, c.palSize);
			}
		}
	}
	Converted c;
	Common::MacResManager::convertCursor(nullptr, 100, &c.bitmap, &c.w, &c.h, &c.hotX, &c.hotY, &c.key, true,
	                                     &c.palette, &c.palSize);
	EXPECT_EQ(std::vector<int>(256, 255), c.pixels());
	EXPECT_EQ(0, c.hotX);
	EXPECT_EQ(0, c.hotY);
}

} // namespace
