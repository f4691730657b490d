// ILBM and PBM pictures built byte by byte here (compressed and plain, 1 to 8 planes, odd widths): the
// PackBits reader, the plane-to-chunky conversion with and without packing, the ILBM body reader over
// chunks found by the IFF walker, and decodePBM with its palette and its refusals of bad files.
#include "graphics/iff.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/iff-container.h"
#include "test/graphics/surface_pixels.h"
#include "test/support/byte_writers.h"
#include "test/support/child_process.h"

using Graphics::ILBMDecoder;
using Graphics::PackBitsReadStream;
using Graphics::Surface;

namespace {

using TestSupport::append;
using TestSupport::putBE16;
using TestSupport::putBE32;

typedef std::vector<byte> Bytes;

// One chunk with its pad byte; declaredSize overrides the size field when not negative.
Bytes chunk(const char *id, const Bytes &data, int64_t declaredSize = -1) {
	return TestSupport::chunk(TestSupport::Endian::kBig, id, data, true, declaredSize);
}

// The chunk order is part of what is tested: a BMHD has to come before the BODY it describes, and
// BadFiles swaps the two on purpose. The type is four characters, so "PBM " keeps its trailing
// space.
Bytes form(const char *type, const std::vector<Bytes> &chunks) {
	return TestSupport::group(TestSupport::Endian::kBig, "FORM", type, chunks);
}

// Builds the 20 header bytes in big-endian order: width and height at 0 and 2, two zero words,
// depth at 8, masking at 9, pack at 10, a pad byte, a zero word, the aspect bytes 10 and 11 at 14
// and 15, then the page size at 16, set equal to the picture size. Tests that cut the header short
// depend on these offsets.
Bytes bmhd(uint16 w, uint16 h, byte depth, byte pack, byte masking = 0) {
	Bytes b;
	putBE16(b, w);
	putBE16(b, h);
	putBE16(b, 0);
	putBE16(b, 0);
	b.push_back(depth);
	b.push_back(masking);
	b.push_back(pack);
	b.push_back(0);
	putBE16(b, 0);
	b.push_back(10);
	b.push_back(11);
	putBE16(b, w);
	putBE16(b, h);
	return b;
}

// A PackBits encoder: runs of three or more equal bytes become runs, the rest literals of up to 128.
Bytes packBits(const byte *data, size_t n) {
	Bytes out;
	size_t i = 0;
	while (i < n) {
		size_t run = 1;
		// A run stops at 128 because its header is 257 minus the length: 3 gives 0xFE and 128
		// gives 0x81. A run of 129 would produce 0x80, which is the no-operation byte.
		while (i + run < n && run < 128 && data[i + run] == data[i])
			++run;
		if (run >= 3) {
			out.push_back((byte)(257 - run));
			out.push_back(data[i]);
			i += run;
			continue;
		}
		// A literal ends just before three equal bytes, which the next pass stores as a run. At
		// least one byte is always taken, since three equal bytes at i would already have been a
		// run, so lit - 1 cannot wrap. Fewer than three bytes left at the end simply join the
		// literal.
		size_t lit = 0;
		while (i + lit < n && lit < 128) {
			if (i + lit + 2 < n && data[i + lit] == data[i + lit + 1] && data[i + lit] == data[i + lit + 2])
				break;
			++lit;
		}
		out.push_back((byte)(lit - 1));
		out.insert(out.end(), data + i, data + i + lit);
		i += lit;
	}
	return out;
}

// A header above 0x80 repeats the next byte 257 - header times, one below 0x80 copies header + 1
// bytes, and 0x80 itself yields nothing. So 0xFE 0xAA gives three bytes of 0xAA, and 0x02 copies
// the three bytes after it. Input that ends early shortens the returned count instead of padding
// the output.
TEST(PackBitsReadStream, HeaderBytes) {
	struct Case {
		const char *what;
		Bytes input;
		uint32 count;
		Bytes output;
	} cases[] = {
	    {"run of three", {0xFE, 0xAA}, 3, {0xAA, 0xAA, 0xAA}},
	    {"literal of three", {0x02, 0x01, 0x02, 0x03}, 3, {0x01, 0x02, 0x03}},
	    {"-128 is no operation", {0x80, 0x80, 0x00, 0x42}, 1, {0x42}},
	    {"run cut by the count", {0xFD, 0x55}, 2, {0x55, 0x55}},
	    {"literal cut by the count", {0x03, 1, 2, 3, 4}, 2, {1, 2}},
	    {"longest run", {0x81, 0x07}, 128, Bytes(128, 0x07)},
	    {"longest literal",
	     [] {
		     Bytes b = {0x7F};
		     for (int i = 0; i < 128; ++i)
			     b.push_back((byte)i);
		     return b;
	     }(),
	     128,
	     [] {
		     Bytes b;
		     for (int i = 0; i < 128; ++i)
			     b.push_back((byte)i);
		     return b;
	     }()},
	    {"runs and literals in a row", {0xFF, 9, 0x01, 4, 5, 0x80, 0xFE, 6}, 7, {9, 9, 4, 5, 6, 6, 6}},
	    {"input ends inside a literal", {0x05, 1, 2}, 6, {1, 2}},
	    {"input ends after a run header", {0xFE, 7, 0xFE}, 6, {7, 7, 7}},
	    {"input of only no-ops", {0x80, 0x80, 0x80}, 4, {}},
	    {"count 0", {0xFE, 7}, 0, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Common::MemoryReadStream in(c.input.data(), (uint32)c.input.size());
		PackBitsReadStream packed(in);
		// Four guard bytes of 0xEE follow the requested count. The first is checked below, so a
		// run such as 0xFD 0x55, four bytes long but read with a count of 2, is caught if it
		// writes on.
		Bytes out(c.count + 4, 0xEE);
		const uint32 got = packed.read(out.data(), c.count);
		// Must stop the test on a mismatch, because the next check slices the output by the
		// returned length.
		ASSERT_EQ(c.output.size(), got);
		EXPECT_EQ(c.output, Bytes(out.begin(), out.begin() + got));
		EXPECT_EQ(0xEE, out[c.count]); // nothing past the count
	}
}

TEST(PackBitsReadStream, WhatDoesNotFitIsLostAndTheNextReadStartsAtTheNextHeader) {
	const Bytes input = {0xFD, 0x55, 0x03, 1, 2, 3, 4, 0x01, 8, 9};
	Common::MemoryReadStream in(input.data(), (uint32)input.size());
	PackBitsReadStream packed(in);
	byte out[8];
	// 0xFD stands for four copies of 0x55. Two are delivered and the other two are dropped, not
	// kept for the next read.
	EXPECT_EQ(2u, packed.read(out, 2));
	EXPECT_EQ(0x55, out[1]);
	// Starts at header 0x03, a literal of four. Three bytes fit, and the fourth is still taken
	// from the input, otherwise its value 4 would be read as the next header.
	EXPECT_EQ(3u, packed.read(out, 3));
	EXPECT_EQ(Bytes({1, 2, 3}), Bytes(out, out + 3));
	EXPECT_FALSE(packed.eos());
	// Asks for more than is left: the literal 8, 9 is delivered, the input runs out, and only now
	// does eos() report the end.
	EXPECT_EQ(2u, packed.read(out, 8));
	EXPECT_EQ(Bytes({8, 9}), Bytes(out, out + 2));
	EXPECT_TRUE(packed.eos());
	EXPECT_EQ(0u, packed.read(out, 8));
}

TEST(ILBMDecoder, PlanarToChunky) {
	// 2 planes: bit 7 set in both, bit 6 only in plane 1.
	const byte twoPlanes[] = {0x80, 0xC0};
	byte out[8];
	memset(out, 0xEE, sizeof(out));
	// Plane 0 supplies bit 0 of a pixel and plane 1 supplies bit 1, so the first pixel is 1 + 2 =
	// 3 and the second is 2.
	ILBMDecoder::planarToChunky(out, 8, twoPlanes, 1, 2, false);
	EXPECT_EQ(Bytes({3, 2, 0, 0, 0, 0, 0, 0}), Bytes(out, out + 8));

	// Packed: pixels fill each byte from the least significant bits up.
	struct Case {
		uint32 planes;
		Bytes planeBytes; // one byte per plane
		Bytes packed;
	} cases[] = {
	    {1, {0xA1}, {0x85}},                                     // pixels 1 0 1 0 0 0 0 1
	    {2, {0xF0, 0xCC}, {0x5F, 0x0A}},                         // pixels 3 3 1 1 2 2 0 0
	    {4, {0x80, 0x40, 0x20, 0x10}, {0x21, 0x84, 0x00, 0x00}}, // pixels 1 2 4 8 0 0 0 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.planes);
		Bytes o(c.packed.size(), 0);
		// The second argument counts output bytes, not pixels, when packing: the same 8 pixels
		// need 1 byte with one plane, 2 with two and 4 with four. For two planes the first byte is
		// 3 | 3 << 2 | 1 << 4 | 1 << 6 = 0x5F.
		ILBMDecoder::planarToChunky(o.data(), (uint32)o.size(), c.planeBytes.data(), 1, c.planes, true);
		EXPECT_EQ(c.packed, o);
	}

	// Planes beyond the eighth add nothing.
	const byte nine[] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x80};
	// Planes 7 and 8 both have the first pixel set. Plane 7 gives 0x80, while plane 8 would need a
	// ninth bit that the output byte does not have. The 3 left in out[0] by the first call must be
	// overwritten, not merged.
	ILBMDecoder::planarToChunky(out, 1, nine, 1, 9, false);
	EXPECT_EQ(0x80, out[0]);
}

// A chunky picture with depth bits per pixel and its ILBM BODY (rows of depth planes, each plane row
// padded to 16 pixels, every plane row compressed on its own).
struct IlbmPicture {
	int w, h, depth;
	// One byte per pixel, row after row without padding; the word padding exists only in the body.
	Bytes pixels;
	Bytes body;
};

// The same seed gives the same picture, so expected pixels are reproducible. With noOps a 0x80
// byte precedes each compressed plane row, which the reader has to skip without counting it as
// output.
IlbmPicture makeIlbm(int w, int h, int depth, uint32_t seed, bool noOps = false) {
	IlbmPicture p{w, h, depth, {}, {}};
	std::mt19937 rng(seed);
	for (int i = 0; i < w * h; ++i)
		p.pixels.push_back((byte)((rng() % 3 == 0 ? 5 : rng()) & ((1 << depth) - 1)));
	// Rounds the plane row up to whole 16-bit words: 13 pixels take 2 bytes, 17 take 4 and 33 take
	// 6. The reader must consume the padding bits too, or the following plane starts at the wrong
	// place.
	const int planeRow = ((w + 15) / 16) * 2;
	for (int y = 0; y < h; ++y)
		for (int plane = 0; plane < depth; ++plane) {
			Bytes row(planeRow, 0);
			// The leftmost pixel sits in the highest bit: x = 9 sets 0x40 in byte 1.
			for (int x = 0; x < w; ++x)
				if (p.pixels[y * w + x] & (1 << plane))
					row[x / 8] |= (byte)(0x80 >> (x % 8));
			if (noOps)
				p.body.push_back(0x80);
			// Packing each plane row separately keeps a run from crossing into the next one. A
			// reader that fetches one plane row at a time would lose the remainder of such a run.
			append(p.body, packBits(row.data(), row.size()));
		}
	return p;
}

TEST(ILBMDecoder, LoadBitmapFromAWalkedFile) {
	struct Case {
		int w, h, depth;
		// The low byte is the number of planes wanted, limited by the picture's depth, and 0x100
		// asks for packed output. Packing takes effect only for 1, 2 or 4 planes, so 0x103 and
		// 0x108 still give one byte per pixel here.
		uint32 mode;
	} cases[] = {{16, 3, 1, 8},     {13, 5, 3, 8},     {17, 4, 5, 0xFF},  {33, 2, 8, 8},
	             {40, 3, 4, 2},     {24, 2, 1, 0x101}, {21, 3, 2, 0x102}, {18, 2, 4, 0x104},
	             {19, 3, 4, 0x102}, {16, 2, 8, 0x108}, {9, 2, 3, 0x103}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message()
		             << c.w << "x" << c.h << "x" << c.depth << " mode " << std::hex << c.mode);
		const IlbmPicture pic = makeIlbm(c.w, c.h, c.depth, c.w * 31 + c.depth, c.depth == 5);
		const Bytes file = form("ILBM", {chunk("BMHD", bmhd(c.w, c.h, c.depth, 1)),
		                                 chunk("CMAP", Bytes(6, 1)), chunk("BODY", pic.body)});

		// Found the way an engine finds them: BMHD first, then BODY.
		struct Walker {
			// Lives across the callbacks: the BMHD call fills its header, and the BODY call sizes
			// the output and decodes from it.
			ILBMDecoder decoder;
			Bytes out;
			uint32 mode;
			bool loaded = false;
			uint32 rowBytes = 0;
			bool cb(Common::IFFChunk &ch) {
				// The ids are the four ASCII letters read as a big-endian number, here "BMHD" and
				// further down "BODY". Returning false lets the walk go on, so CMAP is passed over
				// and BODY is still reached.
				if (ch.id == 0x424D4844) {
					EXPECT_TRUE(decoder.loadHeader(ch.stream));
					return false;
				}
				if (ch.id != 0x424F4459)
					return false;
				const uint32 planes = std::min<uint32>(mode & 0xFF, decoder._header.depth);
				const bool pack = (mode & 0x100) && (planes == 1 || planes == 2 || planes == 4);
				// The division rounds down, so pixels that do not fill a whole byte are dropped:
				// 21 pixels with two planes give 21 / 4 = 5 bytes, which hold 20 pixels.
				rowBytes = pack ? decoder._header.width / (8 / planes) : decoder._header.width;
				// The 16 zero bytes after the last row are part of the final comparison, so a
				// write beyond the picture fails the test.
				out.assign((size_t)rowBytes * decoder._header.height + 16, 0);
				loaded = decoder.loadBitmap(mode, out.data(), ch.stream);
				return true;
			}
		} walker;
		walker.mode = c.mode;
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		Common::IFFParser parser(&in);
		Common::Functor1Mem<Common::IFFChunk &, bool, Walker> cb(&walker, &Walker::cb);
		parser.parse(cb);
		ASSERT_TRUE(walker.loaded);
		EXPECT_EQ(c.w, walker.decoder._header.width);
		EXPECT_EQ(10, walker.decoder._header.xAspect);

		const uint32 planes = std::min<uint32>(c.mode & 0xFF, c.depth);
		const bool pack = (c.mode & 0x100) && (planes == 1 || planes == 2 || planes == 4);
		// Leaves the bits of the planes that were asked for: a 4-plane picture read with mode 2
		// keeps pixel & 3.
		const byte mask = (byte)((1 << planes) - 1);
		Bytes want((size_t)walker.rowBytes * c.h + 16, 0);
		// In the packed case x runs over the pixels that fit in rowBytes, not over the picture's
		// width: 19 pixels with two planes stop after 16.
		for (int y = 0; y < c.h; ++y)
			for (uint32 x = 0; x < (pack ? walker.rowBytes * 8 / planes : (uint32)c.w); ++x) {
				const byte v = pic.pixels[y * c.w + x] & mask;
				byte *row = &want[y * walker.rowBytes];
				// Packed pixels fill a byte from its low bits. With two planes, pixel 5 goes to
				// byte 10 / 8 = 1, shifted left by 10 % 8 = 2.
				if (!pack)
					row[x] = v;
				else
					row[x * planes / 8] |= (byte)(v << (planes * x % 8));
			}
		EXPECT_EQ(want, walker.out);
	}
}

// Checks where the second row begins and that nothing is written after it. A plane row of 4096
// pixels is 512 bytes, so it needs at least four PackBits records, since one record yields at most
// 128 bytes.
TEST(ILBMDecoder, RowSizesOfPackedAndPlainOutput) {
	struct Case {
		int w, depth;
		uint32 mode, rowBytes;
	} cases[] = {{320, 4, 0x102, 80}, {320, 8, 0x108, 320}, {4096, 1, 0x101, 512}, {4096, 1, 0x001, 4096}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << " mode " << std::hex << c.mode);
		const IlbmPicture pic = makeIlbm(c.w, 2, c.depth, c.w);
		ILBMDecoder d;
		const Bytes header = bmhd(c.w, 2, c.depth, 1);
		Common::MemoryReadStream hs(header.data(), (uint32)header.size());
		ASSERT_TRUE(d.loadHeader(&hs));
		Bytes out(c.rowBytes * 2 + 64, 0);
		Common::MemoryReadStream body(pic.body.data(), (uint32)pic.body.size());
		ASSERT_TRUE(d.loadBitmap(c.mode, out.data(), &body));
		for (size_t i = c.rowBytes * 2; i < out.size(); ++i)
			ASSERT_EQ(0, out[i]) << "written past the rows at " << i;
		const uint32 planes = std::min<uint32>(c.mode & 0xFF, c.depth);
		const byte mask = (byte)((1 << planes) - 1);
		// Depth 8 counts as plain output even with 0x100 set. Reading from the second row makes a
		// wrong row size show up, which the first row alone would not reveal.
		if (!(c.mode & 0x100) || c.depth == 8) {
			for (int x = 0; x < c.w; ++x)
				ASSERT_EQ(pic.pixels[c.w + x] & mask, out[c.rowBytes + x]) << x;
		} else if (c.depth == 4) {
			// Planes 0 and 1 only, four pixels per byte.
			for (int x = 0; x < c.w; ++x)
				ASSERT_EQ(pic.pixels[x] & 3, (out[x / 4] >> (2 * (x % 4))) & 3) << x;
		} else {
			for (int x = 0; x < c.w; ++x)
				ASSERT_EQ(pic.pixels[c.w + x], (out[c.rowBytes + x / 8] >> (x % 8)) & 1) << x;
		}
	}
}

TEST(ILBMDecoder, RefusesUncompressedBodiesAndReportsShortOnes) {
	const IlbmPicture pic = makeIlbm(16, 4, 2, 3);
	ILBMDecoder d;
	const Bytes plain = bmhd(16, 4, 2, 0);
	Common::MemoryReadStream hs(plain.data(), (uint32)plain.size());
	ASSERT_TRUE(d.loadHeader(&hs));
	Bytes out(64, 0xEE);
	Common::MemoryReadStream body(pic.body.data(), (uint32)pic.body.size());
	EXPECT_FALSE(d.loadBitmap(8, out.data(), &body));
	EXPECT_EQ(Bytes(64, 0xEE), out);
	// The refusal comes before any read, so the same stream position is still usable by the
	// caller.
	EXPECT_EQ(0, body.pos());

	// PackBits data that ends inside row 2: rows 0 and 1 are converted, the rest is left alone.
	d._header.pack = 1;
	// A two-byte plane row is too short for a run, so it is a header plus two literal bytes. Two
	// planes make 6 bytes per picture row, and 12 bytes hold exactly rows 0 and 1.
	Bytes cut(pic.body.begin(), pic.body.begin() + 12); // each plane row of 16 pixels takes 3 bytes
	Common::MemoryReadStream shortBody(cut.data(), (uint32)cut.size());
	EXPECT_FALSE(d.loadBitmap(8, out.data(), &shortBody));
	for (int i = 0; i < 32; ++i)
		EXPECT_EQ(pic.pixels[i], out[i]) << i;
	for (int i = 32; i < 64; ++i)
		EXPECT_EQ(0xEE, out[i]) << i;

	// A header cut short.
	const Bytes shortHeader(plain.begin(), plain.begin() + 11);
	// Eleven bytes reach just through the pack field, which returns to 0 from the 1 set above. The
	// page width lies beyond the cut and has to become 0, although the complete header had set it
	// to 16.
	Common::MemoryReadStream sh(shortHeader.data(), (uint32)shortHeader.size());
	EXPECT_FALSE(d.loadHeader(&sh));
	EXPECT_EQ(0, d._header.pack);
	EXPECT_EQ(16, d._header.width);
	EXPECT_EQ(0, d._header.pageWidth);
}

// A chunky PBM picture of w x h bytes.
Bytes pbmPixels(int w, int h, uint32_t seed) {
	std::mt19937 rng(seed);
	Bytes px;
	// About a quarter of the pixels are forced to 0x33, so neighbours can repeat and give packBits
	// runs to encode. Rows have no pad byte, even at odd widths: 7 x 3 is 21 bytes.
	for (int i = 0; i < w * h; ++i)
		px.push_back(rng() % 4 == 0 ? 0x33 : (byte)rng());
	return px;
}

// Has no destructor that releases the surface, so each test frees it after its checks.
struct PbmResult {
	bool ok;
	Surface surface;
	Bytes palette;
};

PbmResult decode(const Bytes &file, bool withPalette = true) {
	PbmResult r;
	// Room for 256 colours of three bytes plus 8 guard bytes. Whatever decodePBM does not write
	// keeps the value 0xEE.
	r.palette.assign(768 + 8, 0xEE);
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	r.ok = Graphics::decodePBM(in, r.surface, withPalette ? r.palette.data() : nullptr);
	return r;
}

TEST(DecodePBM, PlainAndCompressedPictures) {
	struct Case {
		int w, h;
		byte pack;
	} cases[] = {{1, 1, 0}, {7, 3, 0}, {13, 9, 1}, {320, 2, 1}, {31, 17, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pack " << (int)c.pack);
		const Bytes px = pbmPixels(c.w, c.h, c.w * 7 + c.h);
		// The whole picture is packed as one stream, so a run or literal may cross from one row to
		// the next. Reading it row by row through PackBitsReadStream would lose the part after the
		// row's end.
		const Bytes body = c.pack ? packBits(px.data(), px.size()) : px;
		Bytes cmap;
		for (int i = 0; i < 16 * 3; ++i)
			cmap.push_back((byte)(i * 5));
		// DPPS and TINY are chunks the decoder has no use for, one before the BODY and one after.
		// DPPS and TINY have odd lengths, so the walk also has to step over their pad bytes.
		const Bytes file =
		    form("PBM ", {chunk("BMHD", bmhd(c.w, c.h, 8, c.pack)), chunk("DPPS", Bytes(3, 9)),
		                  chunk("CMAP", cmap), chunk("BODY", body), chunk("TINY", Bytes(1, 1))});
		PbmResult r = decode(file);
		ASSERT_TRUE(r.ok);
		EXPECT_EQ(c.w, r.surface.width);
		EXPECT_EQ(c.h, r.surface.height);
		EXPECT_EQ(1, r.surface.bytesPerPixel);
		EXPECT_EQ(px, GraphicsTest::surfacePixels<byte>(r.surface));
		EXPECT_EQ(cmap, Bytes(r.palette.begin(), r.palette.begin() + cmap.size()));
		// A CMAP of 16 colours fills 48 bytes, and the palette entries after them stay as the
		// caller left them.
		EXPECT_EQ(0xEE, r.palette[cmap.size()]);
		r.surface.free();
	}
}

TEST(DecodePBM, Palettes) {
	const Bytes px = pbmPixels(4, 2, 1);
	const Bytes header = chunk("BMHD", bmhd(4, 2, 8, 0));

	// A CMAP after the BODY is never read.
	PbmResult late = decode(form("PBM ", {header, chunk("BODY", px), chunk("CMAP", Bytes(6, 1))}));
	EXPECT_TRUE(late.ok);
	EXPECT_EQ(Bytes(776, 0xEE), late.palette);
	late.surface.free();

	// A CMAP larger than 256 colours fills the buffer and no more.
	Bytes big;
	// 300 colours make 900 bytes, 132 more than the palette can take.
	for (int i = 0; i < 300 * 3; ++i)
		big.push_back((byte)i);
	PbmResult large = decode(form("PBM ", {header, chunk("CMAP", big), chunk("BODY", px)}));
	EXPECT_TRUE(large.ok);
	EXPECT_EQ(Bytes(big.begin(), big.begin() + 768),
	          Bytes(large.palette.begin(), large.palette.begin() + 768));
	EXPECT_EQ(Bytes(8, 0xEE), Bytes(large.palette.begin() + 768, large.palette.end()));
	EXPECT_EQ(px, GraphicsTest::surfacePixels<byte>(large.surface));
	large.surface.free();

	// Without a palette buffer the CMAP is skipped.
	PbmResult none = decode(form("PBM ", {header, chunk("CMAP", big), chunk("BODY", px)}), false);
	EXPECT_TRUE(none.ok);
	EXPECT_EQ(px, GraphicsTest::surfacePixels<byte>(none.surface));
	none.surface.free();
}

TEST(DecodePBM, BadFiles) {
	const Bytes px = pbmPixels(8, 4, 2);
	const Bytes packed = packBits(px.data(), px.size());
	// One record of two bytes yields at most 128 pixels, or 64 per body byte, so two bytes can
	// never fill the 65535 x 65535 picture declared below. That case must fail without leaving a
	// surface of that size.
	const Bytes longRun = {0x81, 0x11}; // 128 pixels from 2 bytes
	struct Case {
		const char *what;
		Bytes file;
		bool surfaceKept; // a surface of the header's size is left (its pixels as stated)
		// Left empty, the contents are not compared and only the surface's size is checked.
		Bytes pixels;
	} cases[] = {
	    {"no BODY", form("PBM ", {chunk("BMHD", bmhd(8, 4, 8, 0))}), false, {}},
	    {"BODY before BMHD", form("PBM ", {chunk("BODY", px), chunk("BMHD", bmhd(8, 4, 8, 0))}), false, {}},
	    {"BMHD cut short", form("PBM ", {chunk("BMHD", Bytes(12, 1)), chunk("BODY", px)}), false, {}},
	    {"plain BODY one byte short",
	     form("PBM ", {chunk("BMHD", bmhd(8, 4, 8, 0)), chunk("BODY", Bytes(px.begin(), px.end() - 1))}),
	     false,
	     {}},
	    {"packed BODY that cannot hold the picture",
	     form("PBM ", {chunk("BMHD", bmhd(65535, 65535, 8, 1)), chunk("BODY", longRun)}),
	     false,
	     {}},
	    {"BODY declaring more than the file holds",
	     form("PBM ", {chunk("BMHD", bmhd(8, 4, 8, 0)),
	                   chunk("BODY", Bytes(px.begin(), px.begin() + 10), 0x7FFFFFF0)}),
	     false,
	     {}},
	    {"packed data that ends early",
	     form("PBM ", {chunk("BMHD", bmhd(8, 4, 8, 1)),
	                   chunk("BODY", Bytes(packed.begin(), packed.end() - 3), (uint32)packed.size())}),
	     true,
	     {}},
	    {"unknown compression", form("PBM ", {chunk("BMHD", bmhd(8, 4, 8, 2)), chunk("BODY", px)}), true,
	     Bytes(32, 0)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PbmResult r;
		r.surface.create(3, 3, 1); // replaced or emptied, never leaked
		r.palette.assign(8, 0);
		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		EXPECT_FALSE(Graphics::decodePBM(in, r.surface, nullptr));
		if (!c.surfaceKept) {
			// A refusal at this stage must also clear the 3 x 3 surface passed in, not leave the
			// old picture behind a false result.
			EXPECT_EQ(nullptr, r.surface.pixels);
			EXPECT_EQ(0, r.surface.width);
		} else {
			ASSERT_NE(nullptr, r.surface.pixels);
			EXPECT_EQ(8, r.surface.width);
			EXPECT_EQ(4, r.surface.height);
			if (!c.pixels.empty()) {
				EXPECT_EQ(c.pixels, GraphicsTest::surfacePixels<byte>(r.surface));
			}
		}
		r.surface.free();
	}
}

// Input that is not a FORM ends the program in the IFF parser.
TEST(DecodePBM, NotAFormIsFatal) {
	const Bytes file = {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'P', 'B', 'M', ' '};
	// The parser ends the whole process on such input, so the call runs in a child, and its exit
	// status and error output are checked from here.
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		Graphics::Surface surface;
		Graphics::decodePBM(in, surface, nullptr);
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_EQ("IFFParser input is not a FORM type IFF file!\n", r.err);
}

TEST(DecodePBM, PartialPackedPictureKeepsWhatWasDecoded) {
	const Bytes px = pbmPixels(8, 4, 5);
	Bytes packed;
	// Header 7 announces 8 literal bytes, so each row takes exactly 9 bytes and a cut can be
	// placed on a row boundary.
	for (int i = 0; i < 4; ++i) { // one literal per row
		packed.push_back(7);
		packed.insert(packed.end(), px.begin() + i * 8, px.begin() + i * 8 + 8);
	}
	// The chunk declares all 36 bytes but carries 18, which is two complete rows of the four.
	const Bytes f =
	    form("PBM ", {chunk("BMHD", bmhd(8, 4, 8, 1)),
	                  chunk("BODY", Bytes(packed.begin(), packed.begin() + 18), (uint32)packed.size())});
	PbmResult r = decode(f);
	EXPECT_FALSE(r.ok);
	const Bytes got = GraphicsTest::surfacePixels<byte>(r.surface);
	// Has to hold before the slices below, which assume 32 pixels.
	ASSERT_EQ(32u, got.size());
	EXPECT_EQ(Bytes(px.begin(), px.begin() + 16), Bytes(got.begin(), got.begin() + 16));
	// Rows that were never decoded read as zero, not as leftover memory.
	EXPECT_EQ(Bytes(16, 0), Bytes(got.begin() + 16, got.end()));
	r.surface.free();
}

} // namespace
