// The palette lookup cube against a brute-force nearest-colour search (lazy planes, complete cubes, ties,
// the transparent entry), its "PLUT" files, the RGB/YUV conversions, and Sierra Lite dithering against a
// reference ditherer written out here.
#include "graphics/dither.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "core/memstream.h"

using Graphics::PaletteLUT;
using Graphics::SierraLight;

namespace {

typedef std::vector<byte> Palette; // 768 bytes

// std::mt19937 gives the same sequence for a seed on every platform, so a failing palette comes
// back on the next run.
Palette randomPalette(uint32_t seed) {
	std::mt19937 rng(seed);
	Palette pal(768);
	for (byte &c : pal)
		c = (byte)rng();
	return pal;
}

// The nearest entry by squared distance between components reduced by shift; the lowest index wins ties
// and the transparent entry is skipped.
int bruteNearest(const Palette &pal, int shift, int transp, int c1, int c2, int c3) {
	int best = 0;
	// A negative distance means that no candidate has been seen, so the first entry that is not
	// skipped is taken however far away it is.
	long bestDist = -1;
	const int r1 = c1 >> shift, r2 = c2 >> shift, r3 = c3 >> shift;
	for (int k = 0; k < 256; ++k) {
		// Passing -1 as transp matches no index and so skips nothing.
		if (k == transp)
			continue;
		// Both sides are reduced before the subtraction, so colours that share a cell count as
		// equal: with shift 3, 100 and 103 both become 12 and their distance is 0.
		const long d1 = r1 - (pal[k * 3] >> shift);
		const long d2 = r2 - (pal[k * 3 + 1] >> shift);
		const long d3 = r3 - (pal[k * 3 + 2] >> shift);
		const long dist = d1 * d1 + d2 * d2 + d3 * d3;
		// The strict comparison leaves an earlier entry in place at equal distance, which gives
		// the tie to the lowest index.
		if (bestDist < 0 || dist < bestDist) {
			best = k;
			bestDist = dist;
		}
	}
	return best;
}

// Collects what is written in memory and can be told to fail in three separate ways: short writes
// through limit, a failing flush, and an error state that is reported although the bytes were
// accepted.
class VectorWriteStream : public Common::WriteStream {
public:
	std::vector<byte> data;
	uint32 limit = 0xFFFFFFFF; // bytes accepted in all
	bool failFlush = false;
	bool error = false;

	uint32 write(const void *p, uint32 n) override {
		// The subtraction is unsigned, so limit has to be set before the first write; lowered
		// below the bytes already held, it would wrap to a huge room.
		const uint32 room = limit - (uint32)data.size();
		const uint32 take = n < room ? n : room;
		data.insert(data.end(), (const byte *)p, (const byte *)p + take);
		return take;
	}
	bool flush() override { return !failFlush; }
	bool err() const override { return error; }
};

// A stream that claims more bytes than it delivers, to make reads come up short after the size test.
class LyingReadStream : public Common::SeekableReadStream {
public:
	// extra is added to the reported size only. The bytes behind it do not exist, so a reader that
	// trusts size() runs into a short read.
	LyingReadStream(const std::vector<byte> &data, uint32 extra) : _data(data), _extra(extra) {}
	bool eos() const override { return _eos; }
	uint32 read(void *p, uint32 n) override {
		const uint32 left = (uint32)_data.size() - _pos;
		// The end is flagged only when a read asks for more than is left; reading exactly the
		// remainder leaves eos() false.
		if (n > left) {
			n = left;
			_eos = true;
		}
		memcpy(p, _data.data() + _pos, n);
		_pos += n;
		return n;
	}
	int32 pos() const override { return (int32)_pos; }
	int32 size() const override { return (int32)(_data.size() + _extra); }
	bool seek(int32, int) override { return false; }

private:
	std::vector<byte> _data;
	uint32 _extra;
	uint32 _pos = 0;
	bool _eos = false;
};

// The reduced components are packed with the first one highest. At depth 5, 255 becomes 31 and 31
// << 10 = 31744, while (8, 8, 8) becomes 1024 + 32 + 1 = 1057. At depth 1 only the top bits
// remain: 200, 100, 128 give 1, 0, 1, which is 5.
TEST(PaletteLUT, GetIndexPacksReducedComponents) {
	PaletteLUT lut5(5, PaletteLUT::kPaletteRGB);
	EXPECT_EQ(31744u, lut5.getIndex(255, 0, 0));
	EXPECT_EQ(1057u, lut5.getIndex(8, 8, 8));
	EXPECT_EQ(32767u, lut5.getIndex(255, 255, 255));

	PaletteLUT lut8(8, PaletteLUT::kPaletteYUV);
	EXPECT_EQ(0x123456u, lut8.getIndex(0x12, 0x34, 0x56));
	PaletteLUT lut1(1, PaletteLUT::kPaletteRGB);
	EXPECT_EQ(5u, lut1.getIndex(200, 100, 128));
}

// Each depth is checked twice with the same palette, first through lookups that build planes on
// demand and then through the finished cube. The transparent index covers none, a middle entry and
// both ends of the palette.
TEST(PaletteLUT, LookupsMatchBruteForce) {
	struct Case {
		byte depth;
		int transparent;
	} cases[] = {{3, -1}, {4, 17}, {5, 0}, {6, 255}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "depth " << (int)c.depth);
		const Palette pal = randomPalette(c.depth * 101u);
		const int shift = 8 - c.depth;
		PaletteLUT lut(c.depth, PaletteLUT::kPaletteRGB);
		lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, c.transparent);

		// Lazily, through the building lookup.
		std::mt19937 rng(c.depth);
		for (int i = 0; i < 300; ++i) {
			const byte c1 = (byte)rng(), c2 = (byte)rng(), c3 = (byte)rng();
			byte n1, n2, n3;
			const int got = lut.findNearest(c1, c2, c3, n1, n2, n3);
			ASSERT_EQ(bruteNearest(pal, shift, c.transparent, c1, c2, c3), got);
			// The returned colour is the full 8-bit palette entry, not the reduced components that
			// the search compared.
			EXPECT_EQ(pal[got * 3], n1);
			EXPECT_EQ(pal[got * 3 + 1], n2);
			EXPECT_EQ(pal[got * 3 + 2], n3);
		}

		// Completed in order: every entry of the cube.
		const int side = 1 << c.depth;
		// One call per plane is enough to finish the cube, whichever planes the lazy lookups above
		// have already built.
		for (int i = 0; i < side; ++i)
			lut.buildNext();
		// Shifting the cell numbers back up gives one colour for each cell, so the loops visit the
		// whole cube exactly once.
		for (int a = 0; a < side; ++a)
			for (int b = 0; b < side; ++b)
				for (int d = 0; d < side; ++d)
					ASSERT_EQ(bruteNearest(pal, shift, c.transparent, a << shift, b << shift, d << shift),
					          lut.findNearest((byte)(a << shift), (byte)(b << shift), (byte)(d << shift)));
	}
}

TEST(PaletteLUT, TiesGoToTheLowerIndexAndTheTransparentEntryIsNeverChosen) {
	Palette pal(768, 0);
	for (int k = 0; k < 256; ++k) {
		pal[k * 3] = 250;
		pal[k * 3 + 1] = 250;
		pal[k * 3 + 2] = 250;
	}
	const byte grey[] = {100, 100, 100};
	for (int k : {7, 9, 3}) // 3 and 7 and 9 hold the same colour
		memcpy(&pal[k * 3], grey, 3);

	PaletteLUT lut(6, PaletteLUT::kPaletteRGB);
	byte n1, n2, n3;
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	EXPECT_EQ(3, lut.findNearest(100, 100, 100, n1, n2, n3));
	// At depth 6 this colour reduces to 27, 22, 25 against 25, 25, 25 for the grey entries, a
	// squared distance of 13. The 250 entries reduce to 62 and are far behind.
	EXPECT_EQ(3, lut.findNearest(110, 90, 100, n1, n2, n3));

	// With entry 3 transparent, the next holder of the same grey is entry 7, although 9 matches
	// equally well.
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, 3);
	EXPECT_EQ(7, lut.findNearest(100, 100, 100, n1, n2, n3));
	EXPECT_EQ(100, n1);
	// All 256 entries but the transparent one are 250: the lowest of them wins.
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, 0);
	EXPECT_EQ(1, lut.findNearest(250, 250, 250, n1, n2, n3));
}

TEST(PaletteLUT, LazyLookupBuildsOnlyTheColoursPlane) {
	// Entry 0 is far from every colour used, so unbuilt (zero-filled) entries stand out.
	Palette pal(768);
	// Entries 1 to 255 run along the first component only, from 0 to 127, so the nearest entry to
	// each colour asked for below is never entry 0 once its plane is built.
	for (int k = 0; k < 256; ++k) {
		pal[k * 3] = (byte)(k == 0 ? 255 : k / 2);
		pal[k * 3 + 1] = (byte)(k == 0 ? 255 : 0);
		pal[k * 3 + 2] = (byte)(k == 0 ? 255 : 0);
	}
	PaletteLUT lut(4, PaletteLUT::kPaletteRGB);
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	byte n1, n2, n3;
	// The six-argument lookup builds the plane it needs. Entries 64 to 95 have a first component
	// of 32 to 47, which reduces to 2, so the lowest of them, 64, is the answer.
	const int first = lut.findNearest(40, 0, 0, n1, n2, n3); // plane 40 >> 4 = 2
	EXPECT_NE(0, first);

	for (int plane = 0; plane < 16; ++plane) {
		const byte c1 = (byte)(plane << 4);
		// The three-argument lookup only reads the cube. It builds nothing, so asking about one
		// plane cannot disturb the check of the next.
		const int entry = lut.findNearest(c1, 0, 0);
		const int want = plane == 2 ? bruteNearest(pal, 4, -1, c1, 0, 0) : 0;
		EXPECT_EQ(want, entry) << "plane " << plane;
	}

	// A new palette forgets the built plane; buildNext then fills the planes in order.
	for (int k = 1; k < 256; ++k)
		pal[k * 3 + 1] = 200;
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	EXPECT_EQ(first, lut.findNearest(40, 0, 0)); // stale until rebuilt
	// Three calls fill planes 0, 1 and 2. That takes in 40 >> 4 = 2 but stops short of 48 >> 4 =
	// 3, whose cells still read 0.
	lut.buildNext();
	lut.buildNext();
	lut.buildNext();
	EXPECT_EQ(bruteNearest(pal, 4, -1, 40, 0, 0), lut.findNearest(40, 0, 0));
	EXPECT_EQ(0, lut.findNearest(48, 0, 0)); // plane 3 has not been built yet
}

TEST(PaletteLUT, SetPaletteConvertsBetweenColourSpaces) {
	Palette pal6 = randomPalette(7);
	for (byte &c : pal6)
		c &= 0x3F;

	struct Case {
		PaletteLUT::PaletteFormat table, palette;
	} cases[] = {{PaletteLUT::kPaletteRGB, PaletteLUT::kPaletteRGB},
	             {PaletteLUT::kPaletteYUV, PaletteLUT::kPaletteYUV},
	             {PaletteLUT::kPaletteRGB, PaletteLUT::kPaletteYUV},
	             {PaletteLUT::kPaletteYUV, PaletteLUT::kPaletteRGB}};
	for (const Case &c : cases) {
		PaletteLUT lut(5, c.table);
		lut.setPalette(pal6.data(), c.palette, 6, -1);
		for (int k = 0; k < 256; ++k) {
			byte e[3], want[3];
			lut.getEntry(k, e[0], e[1], e[2]);
			// Conversion between the spaces works on 8-bit components, so 6-bit values are first
			// shifted up by 2; the largest, 63, becomes 252 and not 255.
			const byte s1 = (byte)(pal6[k * 3] << 2), s2 = (byte)(pal6[k * 3 + 1] << 2),
			           s3 = (byte)(pal6[k * 3 + 2] << 2);
			if (c.table == c.palette)
				memcpy(want, &pal6[k * 3], 3); // the same space: copied unchanged, 6-bit values stay
			else if (c.table == PaletteLUT::kPaletteRGB)
				PaletteLUT::YUV2RGB(s1, s2, s3, want[0], want[1], want[2]);
			else
				PaletteLUT::RGB2YUV(s1, s2, s3, want[0], want[1], want[2]);
			ASSERT_EQ(0, memcmp(e, want, 3)) << "entry " << k;
		}
	}

	byte a, b, c;
	PaletteLUT lut(5, PaletteLUT::kPaletteRGB);
	// Index 256 is one past the last entry and yields three zeros. The components are unsigned, so
	// a zero sum means that each of them is zero.
	lut.getEntry(256, a, b, c);
	EXPECT_EQ(0, a + b + c);
}

// Independent forms of the conversions: floor division of the terms, clamping at the end.
int floorDiv1024(long v) {
	// floor rounds towards minus infinity where integer division rounds towards zero: -1 gives -1
	// here, but -1 / 1024 would give 0.
	return (int)floor(v / 1024.0);
}
byte clampByte(int v) {
	return (byte)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Each product is rounded down before the terms are added, which is why white does not reach 255:
// 76 + 149 + 29 = 254. For pure red the third component is 127 + 128 = 255.
TEST(PaletteLUT, ColourSpaceConversions) {
	struct Case {
		byte in[3];
		byte yuv[3];
	} rgbCases[] = {
	    {{255, 255, 255}, {254, 129, 129}}, {{0, 0, 0}, {0, 128, 128}}, {{255, 0, 0}, {76, 86, 255}}};
	for (const Case &c : rgbCases) {
		byte y, u, v;
		PaletteLUT::RGB2YUV(c.in[0], c.in[1], c.in[2], y, u, v);
		EXPECT_EQ(c.yuv[0], y);
		EXPECT_EQ(c.yuv[1], u);
		EXPECT_EQ(c.yuv[2], v);
	}
	byte r, g, b;
	PaletteLUT::YUV2RGB(255, 128, 128, r, g, b);
	EXPECT_EQ(255, r);
	EXPECT_EQ(255, g);
	EXPECT_EQ(255, b);
	PaletteLUT::YUV2RGB(0, 128, 128, r, g, b);
	EXPECT_EQ(0, r + g + b);

	// The uneven steps sample the colour cube widely without running through all 16 million
	// inputs.
	for (int i = 0; i < 256; i += 5)
		for (int j = 0; j < 256; j += 3)
			for (int k = 0; k < 256; k += 7) {
				byte o1, o2, o3;
				PaletteLUT::RGB2YUV((byte)i, (byte)j, (byte)k, o1, o2, o3);
				ASSERT_EQ(clampByte(floorDiv1024(306 * i) + floorDiv1024(601 * j) + floorDiv1024(117 * k)),
				          o1);
				ASSERT_EQ(
				    clampByte(-floorDiv1024(172 * i) - floorDiv1024(340 * j) + floorDiv1024(512 * k) + 128),
				    o2);
				ASSERT_EQ(
				    clampByte(floorDiv1024(512 * i) - floorDiv1024(429 * j) - floorDiv1024(83 * k) + 128),
				    o3);

				PaletteLUT::YUV2RGB((byte)i, (byte)j, (byte)k, o1, o2, o3);
				// The subtracted constants are the factors times 128, which centres the second and
				// third components: 173696 = 1357 x 128. With k = 0 the term is -169.6, rounded
				// down to -170, so small i values rely on the clamp.
				ASSERT_EQ(clampByte(i + floorDiv1024(1357L * k - 173696)), o1);
				ASSERT_EQ(clampByte(i - floorDiv1024(691L * k - 88448) - floorDiv1024(333L * j - 42624)), o2);
				ASSERT_EQ(clampByte(i + floorDiv1024(1715L * j - 219520)), o3);
			}
}

TEST(PaletteLUT, SaveAndLoadRoundTrip) {
	const Palette pal = randomPalette(99);
	PaletteLUT lut(5, PaletteLUT::kPaletteRGB);
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, 12);
	VectorWriteStream out;
	ASSERT_TRUE(lut.save(out));
	// The file is a 9-byte head (tag, version, depth), the palette of 768 bytes, the reduced
	// palette of 768 bytes, and then one byte for each of the 32 x 32 x 32 cells.
	ASSERT_EQ(1545u + 32768u, out.data.size());
	const byte head[] = {'P', 'L', 'U', 'T', 0, 0, 0, 1, 5};
	EXPECT_EQ(0, memcmp(out.data.data(), head, sizeof(head)));
	EXPECT_EQ(0, memcmp(out.data.data() + 9, pal.data(), 768));
	for (int i = 0; i < 768; ++i)
		ASSERT_EQ(pal[i] >> 3, out.data[777 + i]);
	// No lookup or buildNext came before save(), so matching cells across the whole cube show that
	// saving completes the planes first. The offset is unpacked five bits at a time: 1067 is cell
	// 1, 1, 11, the colour 8, 8, 88.
	for (int i = 0; i < 32768; i += 97)
		ASSERT_EQ(bruteNearest(pal, 3, 12, (i >> 10) << 3, ((i >> 5) & 31) << 3, (i & 31) << 3),
		          out.data[1545 + i]);

	// A table of another colour space loads it complete: the three-argument lookup needs no building.
	PaletteLUT copy(5, PaletteLUT::kPaletteYUV);
	Common::MemoryReadStream in(out.data.data(), (uint32)out.data.size());
	ASSERT_TRUE(copy.load(in));
	// The odd factors wrap at 256 and scatter the three components over many cells.
	for (int i = 0; i < 2000; ++i) {
		const byte c1 = (byte)(i * 7), c2 = (byte)(i * 13), c3 = (byte)(i * 29);
		ASSERT_EQ(lut.findNearest(c1, c2, c3), copy.findNearest(c1, c2, c3));
		byte a[3], b[3];
		ASSERT_EQ(lut.findNearest(c1, c2, c3, a[0], a[1], a[2]),
		          copy.findNearest(c1, c2, c3, b[0], b[1], b[2]));
		ASSERT_EQ(0, memcmp(a, b, 3));
	}
}

TEST(PaletteLUT, LoadRefusesBadFilesAndKeepsTheTable) {
	const Palette pal = randomPalette(5);
	PaletteLUT lut(4, PaletteLUT::kPaletteRGB);
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	VectorWriteStream out;
	ASSERT_TRUE(lut.save(out));
	ASSERT_EQ(1545u + 4096u, out.data.size());

	// The table that fails to load keeps an all-white palette and its own cube.
	const Palette white(768, 255);
	// Makes a table whose contents are easy to recognise: with every entry white and entry 0
	// transparent, all cells tie and hold 1. The caller deletes it.
	auto fresh = [&white]() {
		PaletteLUT *t = new PaletteLUT(4, PaletteLUT::kPaletteRGB);
		t->setPalette(white.data(), PaletteLUT::kPaletteRGB, 8, 0);
		for (int i = 0; i < 16; ++i)
			t->buildNext();
		return t;
	};

	// The offsets follow the file head: 0 is the first tag byte, 7 the last version byte and 8 the
	// depth. Flipping the lowest bit turns version 1 into 0 and depth 4 into 5.
	struct Case {
		const char *what;
		size_t offset; // byte changed, or the size cut to for "short"
		bool cut;
	} cases[] = {{"one byte short", out.data.size() - 1, true},
	             {"bad tag", 0, false},
	             {"bad version", 7, false},
	             {"other depth", 8, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<byte> file = out.data;
		if (c.cut)
			file.resize(c.offset);
		else
			file[c.offset] ^= 1;
		PaletteLUT *t = fresh();
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		EXPECT_FALSE(t->load(in));
		if (c.cut) {
			EXPECT_EQ(0, in.pos()); // refused before reading
		}
		byte a, b, d;
		t->getEntry(5, a, b, d);
		EXPECT_EQ(255, a);
		EXPECT_EQ(1, t->findNearest(0, 0, 0));
		delete t;
	}

	// A stream that promises the whole file but delivers less: the table is left as it was.
	std::vector<byte> partial(out.data.begin(), out.data.begin() + 1545 + 100);
	// 1645 real bytes and 3996 claimed ones add up to the expected 5641, so the size test passes.
	// Head and palettes arrive whole and the cube stops after 100 cells, so nothing may be
	// replaced until the last read has succeeded.
	LyingReadStream lying(partial, 4096 - 100);
	PaletteLUT *t = fresh();
	EXPECT_FALSE(t->load(lying));
	byte a, b, d;
	t->getEntry(5, a, b, d);
	EXPECT_EQ(255, a);
	EXPECT_EQ(1, t->findNearest(0, 0, 0));
	delete t;
}

// At depth 3 a full file has 1545 + 512 bytes. The limits 500, 1000 and 1555 end the output inside
// the palette, the reduced palette and the cube; in the last two cases all bytes are accepted and
// only flush() or err() tells of the failure.
TEST(PaletteLUT, SaveReportsWriteFailures) {
	const Palette pal = randomPalette(3);
	struct Case {
		const char *what;
		uint32 limit;
		bool failFlush, error;
	} cases[] = {{"palette cut", 500, false, false},
	             {"reduced palette cut", 1000, false, false},
	             {"table cut", 1545 + 10, false, false},
	             {"flush fails", 0xFFFFFFFF, true, false},
	             {"stream error", 0xFFFFFFFF, false, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PaletteLUT lut(3, PaletteLUT::kPaletteRGB);
		lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
		VectorWriteStream out;
		out.limit = c.limit;
		out.failFlush = c.failFlush;
		out.error = c.error;
		EXPECT_FALSE(lut.save(out));
	}
}

// Errors are kept in quarters and divided only when read. The column to the right receives twice
// the error, and on the next line the same column and the one to its left receive it once.
TEST(SierraLight, ErrorsAreSpreadTwoQuartersRightAndAQuarterBelowEach) {
	PaletteLUT lut(5, PaletteLUT::kPaletteRGB);
	SierraLight d(6, &lut);
	d.newFrame();

	int32 e1, e2, e3;
	d.addErrors(2, 8, -5, 0);
	d.getErrors(3, e1, e2, e3);
	EXPECT_EQ(4, e1);  // 2 x 8 / 4
	EXPECT_EQ(-3, e2); // 2 x -5 = -10, / 4 rounding down
	EXPECT_EQ(0, e3);
	d.getErrors(2, e1, e2, e3);
	EXPECT_EQ(0, e1);

	d.nextLine();
	// Columns 1 and 2 lie below and below left of column 2, and each holds 8 / 4 = 2. Column 3 got
	// its share on the old line, so it reads 0 here.
	for (int x = 0; x < 6; ++x) {
		d.getErrors(x, e1, e2, e3);
		EXPECT_EQ((x == 1 || x == 2) ? 2 : 0, e1) << "column " << x;
		EXPECT_EQ((x == 1 || x == 2) ? -2 : 0, e2) << "column " << x; // -5 / 4 rounds down to -2
	}

	// The edges take errors without harm, and the finished line is cleared when the next one starts.
	d.addErrors(0, 100, 100, 100);
	// The last column has no right neighbour and column 0 has none below left, so those shares
	// fall outside the line.
	d.addErrors(5, 100, 100, 100);
	d.nextLine();
	d.getErrors(0, e1, e2, e3);
	EXPECT_EQ(25, e1); // from column 0 of the line before
	d.nextLine();
	for (int x = 0; x < 6; ++x) {
		d.getErrors(x, e1, e2, e3);
		EXPECT_EQ(0, e1 | e2 | e3);
	}
}

// White is chosen first, as 128 reduces to 16, nearer to 31 than to 0. The error -127 takes 64 off
// the next column, and 64 becomes black. Its error adds 32, and 160 becomes white; that takes off
// 48, and 80 becomes black.
TEST(SierraLight, DithersMidGreyIntoAlternatingBlackAndWhite) {
	Palette pal(768, 0);
	memset(&pal[3], 255, 3); // entry 1 white, every other entry black
	PaletteLUT lut(5, PaletteLUT::kPaletteRGB);
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	SierraLight d(4, &lut);
	d.newFrame();
	const int expected[] = {1, 0, 1, 0};
	for (int x = 0; x < 4; ++x)
		EXPECT_EQ(expected[x], d.dither(128, 128, 128, x)) << "column " << x;
	// Past the width: the plain nearest entry.
	EXPECT_EQ(1, d.dither(200, 200, 200, 4));
}

// Sierra Lite written out over a whole frame of error sums.
std::vector<int> referenceDither(const Palette &pal, int depth, int w, int h, const std::vector<byte> &img) {
	// One spare column on each side and one spare row below let the spreading write to x - 1, x +
	// 1 and y + 1 without tests at the edges.
	std::vector<long> err((size_t)(w + 2) * (h + 1) * 3, 0);
	auto at = [&](int x, int y, int c) -> long & { return err[((size_t)y * (w + 2) + (x + 1)) * 3 + c]; };
	std::vector<int> out;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			int c[3];
			for (int k = 0; k < 3; ++k) {
				const int v = img[((size_t)y * w + x) * 3 + k] + (int)floor(at(x, y, k) / 4.0);
				// The clamped value is both looked up and used for the new error, so an overshoot
				// beyond 0 or 255 is dropped and not passed on.
				c[k] = v < 0 ? 0 : v > 255 ? 255 : v;
			}
			const int idx = bruteNearest(pal, 8 - depth, -1, c[0], c[1], c[2]);
			out.push_back(idx);
			for (int k = 0; k < 3; ++k) {
				// The search compares reduced components, but the error is taken against the full
				// palette colour, so what the reduction loses is spread as well.
				const int e = c[k] - pal[idx * 3 + k];
				at(x + 1, y, k) += 2 * e;
				at(x, y + 1, k) += e;
				at(x - 1, y + 1, k) += e;
			}
		}
	return out;
}

TEST(SierraLight, FramesMatchTheReferenceDitherer) {
	const int w = 13, h = 7, depth = 5;
	Palette pal = randomPalette(42);
	PaletteLUT lut(depth, PaletteLUT::kPaletteRGB);
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	SierraLight d(w, &lut);

	std::mt19937 rng(1);
	// The second frame shows that newFrame() drops the errors left by the first, since the
	// reference starts each frame from zero sums.
	for (int frame = 0; frame < 2; ++frame) {
		std::vector<byte> img((size_t)w * h * 3);
		for (byte &b : img)
			b = (byte)rng();
		const std::vector<int> want = referenceDither(pal, depth, w, h, img);
		d.newFrame();
		for (int y = 0; y < h; ++y) {
			for (int x = 0; x < w; ++x) {
				const byte *p = &img[((size_t)y * w + x) * 3];
				ASSERT_EQ(want[(size_t)y * w + x], d.dither(p[0], p[1], p[2], x))
				    << "frame " << frame << " pixel " << x << "," << y;
			}
			d.nextLine();
		}
	}
}

// Whole lines and pairs of lines give what dither() gives column by column, for lines as wide as the
// ditherer, narrower ones and wider ones (whose columns past the width carry no error).
TEST(SierraLight, LinesAndLinePairsMatchColumnByColumn) {
	const int w = 11, h = 5;
	Palette pal = randomPalette(7);
	PaletteLUT lut(5, PaletteLUT::kPaletteRGB);
	lut.setPalette(pal.data(), PaletteLUT::kPaletteRGB, 8, -1);
	std::mt19937 rng(3);
	// The widths are the full line, part of it, a single column, and three columns more than the
	// ditherer holds errors for.
	for (int count : {w, 6, 1, w + 3}) {
		std::vector<byte> img((size_t)count * h * 3);
		for (byte &b : img)
			b = (byte)rng();
		// Each way of working gets its own ditherer because the errors live in it; the lookup
		// table can be shared.
		SierraLight one(w, &lut), lines(w, &lut), pairs(w, &lut);
		std::vector<byte> want((size_t)count * h), gotLines(want.size()), gotPairs(want.size());
		for (int y = 0; y < h; ++y) {
			for (int x = 0; x < count; ++x) {
				const byte *p = &img[((size_t)y * count + x) * 3];
				want[(size_t)y * count + x] = one.dither(p[0], p[1], p[2], x);
			}
			one.nextLine();
			lines.ditherLine(&img[(size_t)y * count * 3], &gotLines[(size_t)y * count], count);
			lines.nextLine();
		}
		int y = 0;
		// No nextLine() comes between the pairs: ditherLines() itself leaves the ditherer at the
		// line after the second one.
		for (; y + 1 < h; y += 2)
			pairs.ditherLines(&img[(size_t)y * count * 3], &gotPairs[(size_t)y * count],
			                  &img[(size_t)(y + 1) * count * 3], &gotPairs[(size_t)(y + 1) * count], count);
		// h is odd, so the pairs cover rows 0 to 3 and row 4 is left. It needs the errors that the
		// last pair passed down.
		pairs.ditherLine(&img[(size_t)y * count * 3], &gotPairs[(size_t)y * count], count);
		EXPECT_EQ(want, gotLines) << count;
		EXPECT_EQ(want, gotPairs) << count;
	}
}

} // namespace
