// The Indeo 3 decoder: frames written here code by code, each exercising a cell mode (copies, motion
// copies, the vector-quantised modes 0, 1, 3, 10 and 11 with their pair, quad and special codes, runs
// and fills), checked against sample values worked out by hand; the header checks, the tables, the
// cell tree's splits, the guard rows, doubling and the conversion to palette indices.
#include "graphics/video/indeo3.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "graphics/video/indeo3_tables.h"
#include "test/graphics/video/indeo3_builder.h"
#include "test/support/capture_output.h"

namespace {

using namespace Indeo3Test;

// Fills a chroma plane from its guard row: choose no motion, copy, from the row above.
Codes greyPlane() {
	Codes c;
	c.c(2).c(2).c(0);
	return c;
}

Plane grey() {
	Plane p;
	p.codes = greyPlane();
	return p;
}

// A palette of 64 greys (entry i is Y = 4i, U = V = 128) and far away colours after them.
struct GreyLookup {
	Graphics::PaletteLUT lut{6, Graphics::PaletteLUT::kPaletteYUV};
	GreyLookup() {
		byte pal[768] = {};
		for (int i = 0; i < 64; ++i) {
			pal[i * 3] = (byte)(i * 4);
			pal[i * 3 + 1] = pal[i * 3 + 2] = 128;
		}
		lut.setPalette(pal, Graphics::PaletteLUT::kPaletteYUV, 8, -1);
	}
};

std::vector<byte> row(const Graphics::Indeo3 &dec, int width, int r) {
	const byte *p = dec.getPlane(0) + r * width;
	return std::vector<byte>(p, p + width);
}

class Indeo3Test : public ::testing::Test {
protected:
	GreyLookup _grey;
};

TEST_F(Indeo3Test, HeaderChecks) {
	Bytes f = buildFrame(8, 8, 0, 0, grey(), grey(), grey());
	EXPECT_TRUE(Graphics::Indeo3::isIndeo3(f.data(), 16));
	EXPECT_FALSE(Graphics::Indeo3::isIndeo3(f.data(), 15));
	EXPECT_FALSE(Graphics::Indeo3::isIndeo3(nullptr, 16));
	Bytes bad = f;
	bad[4] = 1;
	bad[0] ^= 1; // the XOR still holds, but the second word is not 0
	EXPECT_FALSE(Graphics::Indeo3::isIndeo3(bad.data(), 16));

	Graphics::Indeo3 dec(8, 8, &_grey.lut);
	std::vector<byte> out(64, 0xEE);
	EXPECT_FALSE(dec.decompressFrame(f.data(), (uint32)f.size() - 17, out.data(), 8, 8));
	Bytes empty = f;
	setLE32(empty, 20, 0x80);
	EXPECT_TRUE(dec.decompressFrame(empty.data(), (uint32)empty.size(), out.data(), 8, 8));
	EXPECT_EQ(std::vector<byte>(64, 0xEE), out);
	Bytes large = buildFrame(12, 8, 0, 0, grey(), grey(), grey());
	EXPECT_FALSE(dec.decompressFrame(large.data(), (uint32)large.size(), out.data(), 8, 8));
	Bytes wild = f;
	setLE32(wild, 36, 0xFFFFFF00);
	EXPECT_FALSE(dec.decompressFrame(wild.data(), (uint32)wild.size(), out.data(), 8, 8));
	EXPECT_TRUE(dec.decompressFrame(f.data(), (uint32)f.size(), out.data(), 8, 8));
	EXPECT_EQ(std::vector<byte>(64, 32), out); // mid-grey from the guard rows, dithered without error
}

TEST_F(Indeo3Test, TablesHoldTheirDocumentedValues) {
	Graphics::Indeo3 dec(8, 8, &_grey.lut);
	const byte *m = dec.getModPred();
	EXPECT_EQ(0, m[0]);
	EXPECT_EQ(4, m[1]);
	EXPECT_EQ(4, m[2]);
	EXPECT_EQ(254, m[127]);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(8, m[384 + i]) << i;
	EXPECT_EQ(20, m[128 + 7]);
	EXPECT_EQ(236, m[128 + 119]);
	EXPECT_EQ(20, m[512 + 8]);
	EXPECT_EQ(240, m[768 + 124]);

	EXPECT_EQ(0, dec.getCorrectorType(16, 248));
	EXPECT_EQ(9, dec.getCorrectorType(15, 248));
	const int special[8] = {9, 7, 6, 8, 5, 4, 3, 2};
	for (int c = 249; c < 256; ++c)
		EXPECT_EQ(special[c - 248], dec.getCorrectorType(3, c));
	EXPECT_EQ(1, dec.getCorrectorType(0, 194));
	EXPECT_EQ(0, dec.getCorrectorType(0, 195));
	EXPECT_EQ(1, dec.getCorrectorType(23, 78));
	EXPECT_EQ(0, dec.getCorrectorType(23, 79));

	struct Row {
		int book;
		std::vector<std::pair<int, int>> pairs;
	} rows[] = {
	    {0,
	     {{0, 0},
	      {2, 2},
	      {-2, -2},
	      {-1, 3},
	      {1, -3},
	      {3, -1},
	      {-3, 1},
	      {4, 4},
	      {-4, -4},
	      {1, 5},
	      {-1, -5},
	      {5, 1}}},
	    {8, {{0, 0}, {2, 2}, {-2, -2}, {0, 2}, {0, -2}, {2, 0}, {-2, 0}, {4, 4}, {-4, -4}}},
	    {16, {{0, 0}, {2, 2}, {-2, -2}, {0, 3}, {0, -3}, {3, 0}, {-3, 0}, {6, 6}, {-6, -6}}},
	};
	for (const Row &r : rows)
		for (size_t c = 0; c < r.pairs.size(); ++c) {
			const Graphics::Indeo3Pair p = Graphics::indeo3Pair(r.book, (int)c);
			EXPECT_EQ(r.pairs[c].first, p.a) << r.book << " " << c;
			EXPECT_EQ(r.pairs[c].second, p.b) << r.book << " " << c;
		}
	const int diagonal[] = {0, 2, -2, 6, -6, 12, -12, 20, -20, 32, -32, 46};
	for (int book = 20; book < 24; ++book)
		for (int c = 0; c < 12; ++c) {
			EXPECT_EQ(diagonal[c], Graphics::indeo3Pair(book, c).a);
			EXPECT_EQ(diagonal[c], Graphics::indeo3Pair(book, c).b);
		}
	const int quads[4][4] = {{0, 0, 0, 0}, {0, 0, 2, 2}, {0, 0, -2, -2}, {0, 0, -1, 3}};
	for (int q = 0; q < 4; ++q) {
		Graphics::Indeo3Pair lo, hi;
		Graphics::indeo3Quad(0, 195 + q, lo, hi);
		EXPECT_EQ(quads[q][0], lo.a);
		EXPECT_EQ(quads[q][1], lo.b);
		EXPECT_EQ(quads[q][2], hi.a);
		EXPECT_EQ(quads[q][3], hi.b);
	}

	std::vector<uint32> corr(24 * 256), lo(24 * 256), hi(24 * 256);
	std::vector<int16> types(24 * 256);
	Graphics::buildIndeo3Tables(corr.data(), lo.data(), hi.data(), types.data());
	EXPECT_EQ((uint32)(int32)(int16)(-1 + 256 * 3), corr[3]); // pair (-1, 3)
	EXPECT_EQ(0xFFFFFDFEu, corr[2]);                          // (-2, -2) sign-extended
	EXPECT_EQ(0x02020000u, corr[196]);                        // quad (0, 0, 2, 2)
	EXPECT_EQ(0x0302FEFFu, lo[3]);                            // (-1, -1, 3, 3) as one wrapping number
	EXPECT_EQ(0xDEADBEEFu, hi[3]);                            // pair codes have no high pair
	EXPECT_EQ(0x02020202u, hi[196]);                          // (2, 2, 2, 2)
	EXPECT_EQ(0u, corr[250]);
	EXPECT_NE(0u, corr[16 * 256 + 248] | lo[16 * 256 + 248]);
}

// The cell tree: a 24-row plane split once in direction 0 gives parts of 16 and 8 rows; the top one is
// copied from the guard row above, the bottom one filled by a type 9 code.
TEST_F(Indeo3Test, SplitsGuardRowsAndFills) {
	Plane y;
	y.codes.c(0).c(2).c(2).c(0); // split; top: no motion, copy from above
	y.codes.c(2).c(3).b({0x00}); // bottom: no motion, mode 0 with codebook 0
	for (int band = 0; band < 2; ++band)
		for (int col = 0; col < 4; ++col)
			y.codes.b({248, 0x20});
	Graphics::Indeo3 dec(16, 24, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(16, 24, 0, 0, y, grey(), grey());
	std::vector<byte> out(16 * 24);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 16, 24));
	for (int r = 0; r < 24; ++r)
		EXPECT_EQ(std::vector<byte>(16, r < 16 ? 128 : 0x40), row(dec, 16, r)) << r;
	EXPECT_EQ(32, out[15 * 16]);
	EXPECT_EQ(16, out[16 * 16]);
}

TEST_F(Indeo3Test, ModeZeroPairsQuadsAndCopies) {
	Plane y;
	y.codes.c(2).c(3).b({0x00});
	// Band 0, column 0: a pair code (right pair (2, 2) from code 1, left (-2, -2) from code 2), the quad
	// (0, 0, 2, 2), then the rest copied. Column 1: the rest copied from the guard.
	y.codes.b({1, 2, 196, 253});
	y.codes.b({253});
	// Band 1, column 0: a fill of 0x40; column 1: rows 0 and 1 copied (code 255), a type 3 code after lp 1
	// does nothing, then the rest copied.
	y.codes.b({248, 0x20});
	y.codes.b({255, 254, 253});
	Graphics::Indeo3 dec(8, 8, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(8, 8, 0, 0, y, grey(), grey());
	std::vector<byte> out(64);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 8, 8));
	const std::vector<byte> r0 = {124, 124, 132, 132, 128, 128, 128, 128};
	const std::vector<byte> r1 = {124, 124, 136, 136, 128, 128, 128, 128};
	EXPECT_EQ(r0, row(dec, 8, 0));
	for (int r = 1; r < 4; ++r)
		EXPECT_EQ(r1, row(dec, 8, r)) << r;
	for (int r = 4; r < 8; ++r)
		EXPECT_EQ((std::vector<byte>{0x40, 0x40, 0x40, 0x40, 128, 128, 128, 128}), row(dec, 8, r)) << r;
	EXPECT_EQ(31, out[0]);
	EXPECT_EQ(34, out[3 * 8 + 3]);
}

// Samples are 7 bits: a sum past 127 drops its top bit without reaching its right neighbour, and a quad
// of a 4 x 4 block corrects its two pairs apart, so that a borrow stops between them (as ffmpeg has it).
TEST_F(Indeo3Test, SamplesWrapWithinSevenBitsAndQuadsCorrectTheirPairsApart) {
	Graphics::Indeo3Pair lo, hi;
	Graphics::indeo3Quad(14, 111, lo, hi);
	ASSERT_EQ((std::vector<int>{-8, -8, 0, 0}), (std::vector<int>{lo.a, lo.b, hi.a, hi.b}));
	ASSERT_EQ(-64, Graphics::indeo3Pair(14, 46).a);
	ASSERT_EQ(72, Graphics::indeo3Pair(14, 49).a);
	Plane y;
	y.codes.c(2).c(3).b({0x10});      // mode 1, both codebooks 14 + 0
	y.codes.b({46, 46, 111, 49, 49}); // (-64, -64) twice: 0; the quad (-8, -8 | 0, 0); (72, 0) twice
	y.codes.b({253, 253});            // the last row and column 1 copied
	Graphics::Indeo3 dec(8, 4, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(8, 4, 0, 14, y, grey(), grey());
	std::vector<byte> out(32);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 8, 4));
	EXPECT_EQ((std::vector<byte>{0, 0, 0, 0, 128, 128, 128, 128}), row(dec, 8, 0));
	EXPECT_EQ((std::vector<byte>{240, 238, 0, 0, 128, 128, 128, 128}), row(dec, 8, 1));
	EXPECT_EQ((std::vector<byte>{128, 238, 144, 0, 128, 128, 128, 128}), row(dec, 8, 2));
	EXPECT_EQ(row(dec, 8, 2), row(dec, 8, 3));
}

TEST_F(Indeo3Test, ModeOneTakesItsTwoCodebooksFromThePairTable) {
	Plane y;
	y.codes.c(2).c(3).b({0x10}); // mode 1, table entry 0
	// Row 0 (codebook 0): left pair (0, 0) from code 0, right (-1, 3) from code 3. Row 1 (codebook 8):
	// left (2, 0) from code 5, right (0, 2) from code 3. Then the rest copied; column 1 copied too.
	y.codes.b({3, 0, 3, 5, 253, 253});
	y.codes.b({253, 253});
	Bytes table(16, 0);
	table[0] = 0x80;
	Graphics::Indeo3 dec(8, 4, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(8, 4, 0, 0, y, grey(), grey(), table);
	std::vector<byte> out(32);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 8, 4));
	EXPECT_EQ((std::vector<byte>{128, 128, 126, 134, 128, 128, 128, 128}), row(dec, 8, 0));
	for (int r = 1; r < 4; ++r)
		EXPECT_EQ((std::vector<byte>{132, 128, 126, 138, 128, 128, 128, 128}), row(dec, 8, r)) << r;
}

TEST_F(Indeo3Test, ModeThreeDoublesRowsWithAverages) {
	Plane y;
	y.codes.c(2).c(3).b({0x30});
	// lp 0: quad (0, 0, 2, 2) at the top of the plane: rows 0 and 1 equal. lp 1: quad (0, 0, -2, -2) on
	// row 1 gives row 3, row 2 their average. A type 3 code after lp 1 does nothing; type 4 copies the
	// row above into rows 4 to 7.
	y.codes.b({196, 197, 254, 253});
	Graphics::Indeo3 dec(4, 8, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(4, 8, 0, 0, y, grey(), grey());
	std::vector<byte> out(32);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 4, 8));
	const std::vector<std::vector<byte>> want = {
	    {128, 128, 132, 132}, {128, 128, 132, 132}, {128, 128, 130, 130}, {128, 128, 128, 128},
	    {128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}};
	for (int r = 0; r < 8; ++r)
		EXPECT_EQ(want[r], row(dec, 4, r)) << r;
}

// Mode 10 without a motion vector below a cell of mode 0: the row above is doubled horizontally at the
// start of the first band and averaged into row 0.
TEST_F(Indeo3Test, ModeTenDoublesTheRowAbove) {
	Plane y;
	y.codes.c(0).c(2).c(3).b({0x00}); // split: top 8 rows in mode 0
	y.codes.b({1, 9, 253, 253});      // band 0: right pair (2, 2), left (1, 5); column 1 copied
	y.codes.b({253, 253});            // band 1 copied from band 0
	y.codes.c(2).c(3).b({0xA0});      // bottom: mode 10, codebook 0
	y.codes.b({196, 253});
	Graphics::Indeo3 dec(8, 16, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(8, 16, 0, 0, y, grey(), grey());
	std::vector<byte> out(128);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 8, 16));
	const std::vector<byte> top = {130, 138, 132, 132, 128, 128, 128, 128};
	for (int r = 0; r < 8; ++r)
		EXPECT_EQ(top, row(dec, 8, r)) << r;
	EXPECT_EQ((std::vector<byte>{130, 134, 132, 132, 130, 130, 130, 130}), row(dec, 8, 8));
	for (int r = 9; r < 16; ++r)
		EXPECT_EQ((std::vector<byte>{130, 130, 132, 132, 132, 132, 132, 132}), row(dec, 8, r)) << r;
}

// A second frame decoded into the other buffer with motion vectors into the first: mode 11 and mode 10
// corrections on moved sources.
TEST_F(Indeo3Test, MotionVectorsFeedModesElevenAndTen) {
	// Frame 1: columns 0-3 hold 32, 4-7 64, 8-11 96, 12-15 128.
	Plane first;
	first.codes.c(2).c(3).b({0x00});
	for (int band = 0; band < 2; ++band)
		for (int col = 0; col < 4; ++col)
			first.codes.b({248, 0x10 * (col + 1)});
	Graphics::Indeo3 dec(16, 8, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	std::vector<byte> out(128);
	Bytes f1 = buildFrame(16, 8, 0, 0, first, grey(), grey());
	ASSERT_TRUE(dec.decompressFrame(f1.data(), (uint32)f1.size(), out.data(), 16, 8));
	EXPECT_EQ(96, row(dec, 16, 7)[8]);

	Plane second;
	second.vectors = {{0, 4}, {0, 0}};
	second.codes.c(1);                // split the 16-wide cell: left 8, right 8
	second.codes.c(3).b({0});         // left: motion (0, 4)
	second.codes.c(3).b({0xB0});      // mode 11, codebook 0
	second.codes.b({196, 253});       // column 0: quad (0, 0, 2, 2) on rows 0 and 1, the rest copied
	second.codes.b({1, 2, 253});      // column 1: pairs (-2, -2) and (2, 2) on rows 0 and 1, the rest copied
	second.codes.c(3).b({1});         // right: motion (0, 0)
	second.codes.c(3).b({0xA0});      // mode 10, codebook 0
	second.codes.b({196, 8, 7, 253}); // quad spread (0 | 2); pairs 7 (4, 4) and 8 (-4, -4) spread; copy
	Bytes f2 = buildFrame(16, 8, 0x200, 0, second, grey(), grey());
	ASSERT_TRUE(dec.decompressFrame(f2.data(), (uint32)f2.size(), out.data(), 16, 8));
	const std::vector<byte> r01 = {64, 64, 68, 68, 92, 92, 100, 100, 96, 96, 96, 96, 132, 132, 132, 132};
	const std::vector<byte> r23 = {64, 64, 64, 64, 96, 96, 96, 96, 104, 104, 104, 104, 120, 120, 120, 120};
	const std::vector<byte> rest = {64, 64, 64, 64, 96, 96, 96, 96, 96, 96, 96, 96, 128, 128, 128, 128};
	for (int r = 0; r < 8; ++r)
		EXPECT_EQ(r < 2 ? r01 : r < 4 ? r23 : rest, row(dec, 16, r)) << r;
}

TEST_F(Indeo3Test, RunsAndTypeFiveCarryOverToTheNextBlocks) {
	Plane y;
	y.codes.c(2).c(3).b({0x00});
	y.codes.b({1, 2, 252}); // column 0: a pair row, then type 5 at lp 1 (stays for column 1)
	y.codes.b({251, 2});    // column 1 takes the type 5 again and consumes it; columns 2, 3: a run of 2
	Graphics::Indeo3 dec(16, 4, &_grey.lut);
	dec.setDither(Graphics::Indeo3::kDitherNone);
	const Bytes f = buildFrame(16, 4, 0, 0, y, grey(), grey());
	std::vector<byte> out(64);
	ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 16, 4));
	const std::vector<byte> r0 = {124, 124, 132, 132, 128, 128, 128, 128,
	                              128, 128, 128, 128, 128, 128, 128, 128};
	for (int r = 0; r < 4; ++r)
		EXPECT_EQ(r0, row(dec, 16, r)) << r;
}

TEST_F(Indeo3Test, PlanesEndOnModesTheyCannotUse) {
	struct Case {
		int mode;
		bool motion;
		const char *warning;
	} cases[] = {{5, false, "Indeo3::decodeChunk: Unknown case 5"}, {3, true, ""}, {11, false, ""}};
	for (const Case &c : cases) {
		Plane y;
		y.vectors = {{0, 0}};
		if (c.motion)
			y.codes.c(3).b({0});
		else
			y.codes.c(2);
		y.codes.c(3).b({c.mode << 4});
		y.codes.b({253});
		Graphics::Indeo3 dec(4, 8, &_grey.lut);
		dec.setDither(Graphics::Indeo3::kDitherNone);
		const Bytes f = buildFrame(4, 8, 0, 0, y, grey(), grey());
		std::vector<byte> out(32);
		bool ok = false;
		const std::string err = TestSupport::stderrOf(
		    [&] { ok = dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 4, 8); });
		EXPECT_TRUE(ok);
		EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		EXPECT_EQ(std::vector<byte>(4, 0), row(dec, 4, 0)) << c.mode;
		EXPECT_EQ(128, dec.getPlane(1)[0]); // the other planes are decoded
	}
}

TEST_F(Indeo3Test, DoubleSizeDecodersScaleTheOutput) {
	Plane y;
	y.codes.c(2).c(3).b({0x00});
	for (int band = 0; band < 2; ++band)
		for (int col = 0; col < 2; ++col)
			y.codes.b({248, 0x10 + band * 0x10 + col * 8});
	const Bytes f = buildFrame(8, 8, 0, 0, y, grey(), grey());
	for (int dither = 0; dither < 2; ++dither) {
		Graphics::Indeo3 dec(16, 16, &_grey.lut);
		dec.setDither((Graphics::Indeo3::DitherAlgorithm)dither);
		std::vector<byte> out(16 * 16, 0xEE);
		ASSERT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 8, 8));
		for (int oy = 0; oy < 16; ++oy)
			for (int ox = 0; ox < 16; ++ox) {
				const int v = 0x10 + (oy / 8) * 0x10 + ((ox / 2) / 4) * 8;
				EXPECT_EQ((v * 2) / 4, out[oy * 16 + ox]) << dither << " " << ox << "," << oy;
			}
	}
}

// Frames cut short, vectors out of range, cells past the plane and codebooks past the last stay inside
// the buffers and end only their plane.
TEST_F(Indeo3Test, BrokenPlanesStayInsideTheBuffers) {
	std::vector<Plane> planes(5);
	planes[0].codes.c(3).b({7});     // motion vector 7 of none
	planes[1].vectors = {{-100, 0}}; // a source far above the plane
	planes[1].codes.c(3).b({0}).c(2).c(0);
	planes[2].codes.c(2).c(3).b({0x0F});    // codebook 15 + offset 20
	planes[3].codes.c(2).c(3).b({0x00, 1}); // a pair code without its second byte
	for (int i = 0; i < 25; ++i)
		planes[4].codes.c(0); // deeper than the cell stack
	for (size_t i = 0; i < planes.size(); ++i) {
		Graphics::Indeo3 dec(8, 8, &_grey.lut);
		const Bytes f = buildFrame(8, 8, 0, i == 2 ? 20 : 0, planes[i], grey(), grey());
		std::vector<byte> out(64);
		EXPECT_TRUE(dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), 8, 8)) << i;
		EXPECT_EQ(128, dec.getPlane(2)[0]) << i;
	}
}

} // namespace
