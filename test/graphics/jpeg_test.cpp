// The baseline JPEG decoder: files written here by a small encoder (flat and textured blocks, sampling
// factors, restart intervals, broken segments and entropy data), and files made by ImageMagick and
// ffmpeg whose planes are compared with ImageMagick's own decoding of the same file.
#include "graphics/jpeg.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/memstream.h"
#include "test/support/temp_dir.h"

using Graphics::JPEG;
using Graphics::Surface;

namespace {

typedef std::vector<byte> Bytes;
typedef std::array<int, 64> Block; // quantised coefficients in zigzag order

const int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void append(Bytes &b, const Bytes &more) {
	b.insert(b.end(), more.begin(), more.end());
}

Bytes segment(byte marker, const Bytes &payload) {
	Bytes b = {0xFF, marker, (byte)((payload.size() + 2) >> 8), (byte)(payload.size() + 2)};
	append(b, payload);
	return b;
}

// Entropy-coded data: bits from the most significant down, 0xFF stuffed, the last byte padded with 1s.
struct BitWriter {
	Bytes out;
	uint32 acc = 0;
	int n = 0;
	void put(uint32 code, int len) {
		for (int i = len - 1; i >= 0; --i) {
			acc = (acc << 1) | ((code >> i) & 1);
			if (++n == 8) {
				out.push_back((byte)acc);
				if ((byte)acc == 0xFF)
					out.push_back(0);
				acc = 0;
				n = 0;
			}
		}
	}
	void flush() {
		while (n)
			put(1, 1);
	}
};

// The encoder's Huffman tables: DC categories 0..11 as 4-bit codes equal to the category; AC symbols
// (EOB, every run/size with size 1..10, ZRL) as 8-bit codes equal to their place in this list.
std::vector<byte> acSymbols() {
	std::vector<byte> s = {0x00};
	for (int run = 0; run < 16; ++run)
		for (int size = 1; size <= 10; ++size)
			s.push_back((byte)(run << 4 | size));
	s.push_back(0xF0);
	return s;
}

int category(int v) {
	int c = 0;
	for (int a = abs(v); a; a >>= 1)
		++c;
	return c;
}

void putValue(BitWriter &bw, int v, int cat) {
	if (cat)
		bw.put((uint32)(v > 0 ? v : v + (1 << cat) - 1), cat);
}

struct Comp {
	byte id, h, v, tq;
};

// A Huffman table as a DHT segment gives it: how many codes each length 1..16 has, and the symbols.
struct HuffTable {
	std::vector<int> counts; // 16 entries
	std::vector<byte> symbols;

	// The canonical code of every symbol: code and length.
	std::vector<std::pair<uint32, int>> codes() const {
		std::vector<std::pair<uint32, int>> c(256, {0, 0});
		uint32 code = 0;
		size_t n = 0;
		for (int len = 1; len <= 16; ++len, code <<= 1)
			for (int i = 0; i < counts[len - 1]; ++i, ++code)
				c[symbols[n++]] = {code, len};
		return c;
	}
};

HuffTable tableOfLength(int len, const std::vector<byte> &symbols) {
	HuffTable t{std::vector<int>(16, 0), symbols};
	t.counts[len - 1] = (int)symbols.size();
	return t;
}

// Codes of 2 to 16 bits (the DC codes of categories 6 to 8 and most AC codes longer than 9); the long AC
// codes start with a dozen 1 bits, so that the data holds many stuffed 0xFFs.
HuffTable longDcTable() {
	return {{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 3}, {0, 1, 2, 3, 4, 5, 9, 10, 11, 6, 7, 8}};
}
HuffTable longAcTable() {
	return {{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 50, 90}, acSymbols()};
}

// Builds a baseline file segment by segment, so that a test can replace or break any of them.
struct JpegBuilder {
	uint16 w = 8, h = 8;
	std::vector<Comp> comps = {{1, 1, 1, 0}};
	std::vector<int> quant = std::vector<int>(64, 1); // table 0, zigzag order
	int restart = 0;
	int rstOffset = 0; // added to every restart marker's number
	bool jfif = true;
	byte jfifMinor = 1;
	HuffTable dcTable = tableOfLength(4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
	HuffTable acTable = tableOfLength(8, acSymbols());
	std::function<Block(int comp, int bx, int by)> block = [](int, int, int) { return Block{}; };

	int hmax() const {
		int m = 0;
		for (const Comp &c : comps)
			m = std::max(m, (int)c.h);
		return m;
	}
	int vmax() const {
		int m = 0;
		for (const Comp &c : comps)
			m = std::max(m, (int)c.v);
		return m;
	}
	int mcusX() const { return (w + 8 * hmax() - 1) / (8 * hmax()); }
	int mcusY() const { return (h + 8 * vmax() - 1) / (8 * vmax()); }

	Bytes app0() const { return segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, jfifMinor, 0, 0, 1, 0, 1, 0, 0}); }
	Bytes dqt() const {
		Bytes p = {0x00};
		for (int q : quant)
			p.push_back((byte)q);
		return segment(0xDB, p);
	}
	Bytes sof0() const {
		Bytes p = {8, (byte)(h >> 8), (byte)h, (byte)(w >> 8), (byte)w, (byte)comps.size()};
		for (const Comp &c : comps) {
			p.push_back(c.id);
			p.push_back((byte)(c.h << 4 | c.v));
			p.push_back(c.tq);
		}
		return segment(0xC0, p);
	}
	Bytes dht() const {
		Bytes p;
		for (const HuffTable *t : {&dcTable, &acTable}) {
			p.push_back(t == &dcTable ? 0x00 : 0x10);
			for (int c : t->counts)
				p.push_back((byte)c);
			append(p, t->symbols);
		}
		return segment(0xC4, p);
	}
	Bytes dri() const { return segment(0xDD, {(byte)(restart >> 8), (byte)restart}); }
	Bytes sos() const {
		Bytes p = {(byte)comps.size()};
		for (const Comp &c : comps) {
			p.push_back(c.id);
			p.push_back(0x00);
		}
		append(p, {0, 63, 0});
		return segment(0xDA, p);
	}

	void encodeBlock(BitWriter &bw, const Block &b, int &pred) const {
		const std::vector<std::pair<uint32, int>> dc = dcTable.codes(), ac = acTable.codes();
		auto put = [&bw](const std::pair<uint32, int> &code) { bw.put(code.first, code.second); };
		const int diff = b[0] - pred;
		pred = b[0];
		put(dc[category(diff)]);
		putValue(bw, diff, category(diff));
		int run = 0;
		for (int k = 1; k < 64; ++k) {
			if (b[k] == 0) {
				++run;
				continue;
			}
			for (; run > 15; run -= 16)
				put(ac[0xF0]);
			const int cat = category(b[k]);
			put(ac[run << 4 | cat]);
			putValue(bw, b[k], cat);
			run = 0;
		}
		if (run)
			put(ac[0x00]);
	}

	Bytes scan() const {
		BitWriter bw;
		std::vector<int> pred(comps.size(), 0);
		int count = 0;
		for (int my = 0; my < mcusY(); ++my)
			for (int mx = 0; mx < mcusX(); ++mx, ++count) {
				if (restart && count && count % restart == 0) {
					bw.flush();
					bw.out.push_back(0xFF);
					bw.out.push_back((byte)(0xD0 + ((count / restart - 1 + rstOffset) & 7)));
					std::fill(pred.begin(), pred.end(), 0);
				}
				for (size_t ci = 0; ci < comps.size(); ++ci)
					for (int j = 0; j < comps[ci].v; ++j)
						for (int i = 0; i < comps[ci].h; ++i)
							encodeBlock(bw, block((int)ci, mx * comps[ci].h + i, my * comps[ci].v + j),
							            pred[ci]);
			}
		bw.flush();
		return bw.out;
	}

	std::vector<Bytes> segments() const {
		std::vector<Bytes> s = {{0xFF, 0xD8}};
		if (jfif)
			s.push_back(app0());
		s.push_back(dqt());
		s.push_back(sof0());
		s.push_back(dht());
		if (restart)
			s.push_back(dri());
		s.push_back(sos());
		s.push_back(scan());
		s.push_back({0xFF, 0xD9});
		return s;
	}
	Bytes build() const { return join(segments()); }
	static Bytes join(const std::vector<Bytes> &segs) {
		Bytes b;
		for (const Bytes &s : segs)
			append(b, s);
		return b;
	}
};

Block dcBlock(int dc) {
	Block b{};
	b[0] = dc;
	return b;
}

// What a block whose only coefficient is the dequantised DC value dc decodes to.
byte flat(int dc) {
	float v = (float)(dc / 2) / 4 + 128;
	return (byte)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The inverse DCT in double precision, from natural-order dequantised coefficients, before clipping.
double referenceIdct(const int *natural, int x, int y) {
	double s = 0;
	for (int v = 0; v < 8; ++v)
		for (int u = 0; u < 8; ++u) {
			const double cu = u ? 1 : 1 / sqrt(2.0), cv = v ? 1 : 1 / sqrt(2.0);
			s += cu * cv * natural[v * 8 + u] * cos((2 * x + 1) * u * M_PI / 16) *
			     cos((2 * y + 1) * v * M_PI / 16);
		}
	return s / 4 + 128;
}

bool decode(JPEG &jpeg, const Bytes &file) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	return jpeg.read(&in);
}

TEST(JPEG, FlatBlocksAndTheLevelShift) {
	// Dequantised DC values and the pixel they give: DC / 2 truncated, / 4, + 128, clipped.
	struct Case {
		int dc;
		byte pixel;
	} cases[] = {{80, 138}, {-1100, 0}, {1023, 255}, {0, 128},   {-8, 127},
	             {-9, 127}, {9, 129},   {-3, 127},   {2040, 255}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.dc);
		ASSERT_EQ(c.pixel, flat(c.dc));
		JpegBuilder b;
		const int q = (c.dc % 2 == 0) ? 2 : 1; // dequantisation by a table of 2s where it divides
		b.quant.assign(64, q);
		b.block = [&](int, int, int) { return dcBlock(c.dc / q); };
		JPEG jpeg;
		ASSERT_TRUE(decode(jpeg, b.build()));
		const Surface *s = jpeg.getComponent(1);
		ASSERT_NE(nullptr, s);
		ASSERT_EQ(8, s->width);
		ASSERT_EQ(8, s->height);
		ASSERT_EQ(1, s->bytesPerPixel);
		for (int i = 0; i < 64; ++i)
			ASSERT_EQ(c.pixel, ((const byte *)s->pixels)[i]) << i;
		EXPECT_EQ(nullptr, jpeg.getComponent(2)); // grey: one plane only
		EXPECT_EQ(nullptr, jpeg.getComponent(0));
	}
}

TEST(JPEG, TexturedBlocksMatchTheInverseDct) {
	JpegBuilder b;
	b.w = 24;
	b.h = 16;
	for (int i = 0; i < 64; ++i)
		b.quant[i] = 1 + i % 7; // distinct per zigzag position: a wrong mapping shows
	std::mt19937 rng(11);
	std::vector<Block> blocks;
	for (int i = 0; i < 6; ++i) {
		Block blk{};
		blk[0] = (int)(rng() % 200) - 100;
		for (int k = 0; k < 6; ++k)
			blk[1 + rng() % 63] = (int)(rng() % 61) - 30;
		if (i == 5)
			blk[63] = 7; // the last coefficient: no end-of-block code follows it
		blocks.push_back(blk);
	}
	b.block = [&](int, int bx, int by) { return blocks[by * 3 + bx]; };
	JPEG jpeg;
	ASSERT_TRUE(decode(jpeg, b.build()));
	const Surface *s = jpeg.getComponent(1);
	ASSERT_NE(nullptr, s);
	ASSERT_EQ(24, s->pitch);
	for (int i = 0; i < 6; ++i) {
		int natural[64] = {};
		for (int p = 0; p < 64; ++p)
			natural[kZigZag[p]] = blocks[i][p] * b.quant[p];
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 8; ++x) {
				double want = referenceIdct(natural, x, y);
				want = want < 0 ? 0 : want > 255 ? 255 : want;
				const int got = *(const byte *)s->getBasePtr((i % 3) * 8 + x, (i / 3) * 8 + y);
				ASSERT_NEAR(want, got, 1.2) << "block " << i << " pixel " << x << "," << y;
			}
	}
}

// Random textured blocks: a DC of -100..99 and six AC coefficients of -30..30 at random places.
std::vector<Block> randomBlocks(size_t n, uint32_t seed) {
	std::mt19937 rng(seed);
	std::vector<Block> blocks;
	for (size_t i = 0; i < n; ++i) {
		Block blk{};
		blk[0] = (int)(rng() % 200) - 100;
		for (int k = 0; k < 6; ++k)
			blk[1 + rng() % 63] = (int)(rng() % 61) - 30;
		blocks.push_back(blk);
	}
	return blocks;
}

// Every pixel of a plane of blocksX x blocksY blocks (block(bx, by), dequantised by quant) against the
// inverse DCT in double precision.
void expectBlocks(const Surface *s, int blocksX, int blocksY, const std::vector<int> &quant,
                  const std::function<Block(int bx, int by)> &block) {
	ASSERT_NE(nullptr, s);
	for (int by = 0; by < blocksY; ++by)
		for (int bx = 0; bx < blocksX; ++bx) {
			const Block b = block(bx, by);
			int natural[64] = {};
			for (int p = 0; p < 64; ++p)
				natural[kZigZag[p]] = b[p] * quant[p];
			for (int y = 0; y < 8; ++y)
				for (int x = 0; x < 8; ++x) {
					double want = referenceIdct(natural, x, y);
					want = want < 0 ? 0 : want > 255 ? 255 : want;
					const int got = *(const byte *)s->getBasePtr(bx * 8 + x, by * 8 + y);
					ASSERT_NEAR(want, got, 1.2) << "block " << bx << "," << by << " pixel " << x << "," << y;
				}
		}
}

size_t stuffedBytes(const Bytes &data) {
	size_t n = 0;
	for (size_t i = 0; i + 1 < data.size(); ++i)
		n += data[i] == 0xFF && data[i + 1] == 0;
	return n;
}

TEST(JPEG, LongHuffmanCodesStuffingAndRestarts) {
	// Codes longer than a look-up covers, split over bytes, 0xFF stuffing and restart markers, with
	// the same predictors reset at every interval.
	for (int interval : {0, 1, 3}) {
		SCOPED_TRACE(interval);
		JpegBuilder b;
		b.w = 48;
		b.h = 24;
		b.comps = {{1, 1, 1, 0}, {2, 1, 1, 0}};
		b.dcTable = longDcTable();
		b.acTable = longAcTable();
		b.restart = interval;
		for (int i = 0; i < 64; ++i)
			b.quant[i] = 1 + i % 5;
		const std::vector<Block> blocks = randomBlocks(2 * 18, 5 + interval);
		b.block = [&](int comp, int bx, int by) { return blocks[comp * 18 + by * 6 + bx]; };
		const std::vector<Bytes> segs = b.segments();
		ASSERT_GE(stuffedBytes(segs[segs.size() - 2]), 5u);
		JPEG jpeg;
		ASSERT_TRUE(decode(jpeg, JpegBuilder::join(segs)));
		for (int comp = 0; comp < 2; ++comp) {
			SCOPED_TRACE(comp);
			expectBlocks(jpeg.getComponent(comp + 1), 6, 3, b.quant,
			             [&](int bx, int by) { return b.block(comp, bx, by); });
		}
	}
}

TEST(JPEG, ScansOfOneComponentEach) {
	// Each scan must end where its data ends, for the next segment to be found.
	JpegBuilder b;
	b.w = 24;
	b.h = 16;
	b.comps = {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}};
	b.dcTable = longDcTable();
	b.acTable = longAcTable();
	b.restart = 2;
	const std::vector<Block> blocks = randomBlocks(3 * 6, 9);
	b.block = [&](int comp, int bx, int by) { return blocks[comp * 6 + by * 3 + bx]; };

	std::vector<Bytes> segs = {{0xFF, 0xD8}, b.dqt(), b.sof0(), b.dht(), b.dri()};
	for (int comp = 0; comp < 3; ++comp) {
		JpegBuilder one = b;
		one.comps = {b.comps[comp]};
		one.block = [&b, comp](int, int bx, int by) { return b.block(comp, bx, by); };
		segs.push_back(one.sos());
		segs.push_back(one.scan());
		if (comp == 1)
			segs.push_back(segment(0xFE, Bytes(3, 0xFF))); // a comment between two scans
	}
	segs.push_back({0xFF, 0xD9});
	JPEG jpeg;
	ASSERT_TRUE(decode(jpeg, JpegBuilder::join(segs)));
	for (int comp = 0; comp < 3; ++comp) {
		SCOPED_TRACE(comp);
		expectBlocks(jpeg.getComponent(comp + 1), 3, 2, b.quant,
		             [&](int bx, int by) { return b.block(comp, bx, by); });
	}
}

TEST(JPEG, SubsampledPlanesAreRepeatedToTheFullSize) {
	struct Case {
		const char *what;
		uint16 w, h;
		byte yh, yv;
		int paddedW, paddedH;
	} cases[] = {{"4:2:0, 20x20", 20, 20, 2, 2, 32, 32},
	             {"4:2:2", 33, 9, 2, 1, 48, 16},
	             {"4:4:4", 9, 17, 1, 1, 16, 24},
	             {"4:1:1", 40, 8, 4, 1, 64, 8}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		JpegBuilder b;
		b.w = c.w;
		b.h = c.h;
		b.comps = {{1, c.yh, c.yv, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}};
		// Each block has its own flat value, so that its place in the plane can be checked.
		auto value = [](int comp, int bx, int by) { return (comp * 37 + bx * 11 + by * 5) % 100 * 8 - 400; };
		b.block = [&](int comp, int bx, int by) { return dcBlock(value(comp, bx, by)); };
		JPEG jpeg;
		ASSERT_TRUE(decode(jpeg, b.build()));
		for (int comp = 0; comp < 3; ++comp) {
			const Surface *s = jpeg.getComponent(comp + 1);
			ASSERT_NE(nullptr, s);
			EXPECT_EQ(c.w, s->width);
			EXPECT_EQ(c.h, s->height);
			EXPECT_EQ(c.paddedW, s->pitch);
			const int rh = comp ? c.yh : 1, rv = comp ? c.yv : 1; // repeat of a chroma pixel
			for (int y = 0; y < c.paddedH; ++y)
				for (int x = 0; x < c.paddedW; ++x)
					ASSERT_EQ(flat(value(comp, x / (8 * rh), y / (8 * rv))),
					          ((const byte *)s->pixels)[y * s->pitch + x])
					    << "plane " << comp << " pixel " << x << "," << y;
		}
		EXPECT_EQ(nullptr, jpeg.getComponent(4));
	}
}

TEST(JPEG, RestartIntervalsResetThePredictors) {
	for (int interval : {1, 2, 3, 5}) {
		SCOPED_TRACE(interval);
		JpegBuilder b;
		b.w = 40;
		b.h = 24;
		b.comps = {{1, 1, 1, 0}, {2, 1, 1, 0}};
		b.restart = interval;
		b.block = [](int comp, int bx, int by) { return dcBlock(comp * 300 + bx * 60 - by * 40); };
		JPEG jpeg;
		ASSERT_TRUE(decode(jpeg, b.build()));
		for (int comp = 0; comp < 2; ++comp) {
			const Surface *s = jpeg.getComponent(comp + 1);
			ASSERT_NE(nullptr, s);
			for (int by = 0; by < 3; ++by)
				for (int bx = 0; bx < 5; ++bx)
					ASSERT_EQ(flat(comp * 300 + bx * 60 - by * 40),
					          *(const byte *)s->getBasePtr(bx * 8 + 3, by * 8 + 5))
					    << "block " << bx << "," << by;
		}

		// A byte of data too many before a restart marker leaves it out of place.
		Bytes stray = b.build();
		for (size_t i = 0; i + 1 < stray.size(); ++i)
			if (stray[i] == 0xFF && stray[i + 1] == 0xD0) {
				stray.insert(stray.begin() + i, 0x5A);
				break;
			}
		EXPECT_FALSE(decode(jpeg, stray));

		// Restart markers out of sequence are corrupt data.
		b.rstOffset = 1;
		EXPECT_FALSE(decode(jpeg, b.build()));
	}
}

TEST(JPEG, TolerableFiles) {
	JpegBuilder base;
	base.w = 16;
	base.h = 8;
	base.block = [](int, int bx, int) { return dcBlock(bx ? 200 : -200); };
	const std::vector<Bytes> segs = base.segments(); // SOI APP0 DQT SOF0 DHT SOS data EOI
	auto without = [&segs](size_t i) {
		std::vector<Bytes> s = segs;
		s.erase(s.begin() + i);
		return JpegBuilder::join(s);
	};
	auto inserted = [&segs](size_t i, const Bytes &extra) {
		std::vector<Bytes> s = segs;
		s.insert(s.begin() + i, extra);
		return JpegBuilder::join(s);
	};
	JpegBuilder v102 = base;
	v102.jfifMinor = 2;
	const Bytes whole = JpegBuilder::join(segs);

	struct Case {
		const char *what;
		Bytes file;
	} cases[] = {
	    {"plain", whole},
	    {"JFIF 1.02", v102.build()},
	    {"no JFIF header", without(1)},
	    {"an APP1 segment", inserted(2, segment(0xE1, Bytes(30, 'x')))},
	    {"a comment", inserted(4, segment(0xFE, Bytes(5, 'c')))},
	    {"fill bytes before a marker", inserted(3, Bytes(4, 0xFF))},
	    {"no EOI", without(segs.size() - 1)},
	    {"data after EOI",
	     [&] {
		     Bytes f = whole;
		     append(f, {0x12, 0x34});
		     return f;
	     }()},
	    {"a thumbnail in the JFIF header",
	     inserted(1, segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 1, 2, 9, 9, 9, 9, 9, 9}))},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		JPEG jpeg;
		ASSERT_TRUE(decode(jpeg, c.file));
		const Surface *s = jpeg.getComponent(1);
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(flat(-200), *(const byte *)s->getBasePtr(0, 0));
		EXPECT_EQ(flat(200), *(const byte *)s->getBasePtr(15, 7));
	}
}

TEST(JPEG, DataThatEndsEarlyKeepsWhatWasDecoded) {
	JpegBuilder b;
	b.w = 64;
	b.h = 8;
	b.block = [](int, int bx, int) {
		Block blk = dcBlock(bx * 100 - 300);
		blk[1] = 5;
		blk[2] = -3;
		return blk;
	};
	std::vector<Bytes> segs = b.segments();
	const Bytes data = segs[segs.size() - 2];
	segs.pop_back();
	segs.back() = Bytes(data.begin(), data.begin() + data.size() / 2);
	JPEG jpeg;
	ASSERT_TRUE(decode(jpeg, JpegBuilder::join(segs))); // closed with a fake end of image
	const Surface *s = jpeg.getComponent(1);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(64, s->width);
	// The first blocks are whole: compare their centres with a complete decoding.
	JPEG full;
	ASSERT_TRUE(decode(full, b.build()));
	for (int bx = 0; bx < 3; ++bx)
		EXPECT_EQ(*(const byte *)full.getComponent(1)->getBasePtr(bx * 8 + 4, 4),
		          *(const byte *)s->getBasePtr(bx * 8 + 4, 4));
}

TEST(JPEG, BrokenFilesFail) {
	JpegBuilder base;
	base.w = 16;
	base.h = 16;
	base.comps = {{1, 2, 2, 0}};
	base.block = [](int, int bx, int by) { return dcBlock(bx * 10 + by); };
	const std::vector<Bytes> segs = base.segments(); // SOI APP0 DQT SOF0 DHT SOS data EOI
	enum { kSOI, kAPP0, kDQT, kSOF0, kDHT, kSOS, kData, kEOI };
	auto with = [&segs](size_t i, const Bytes &replacement) {
		std::vector<Bytes> s = segs;
		s[i] = replacement;
		return JpegBuilder::join(s);
	};
	auto patched = [&segs](size_t i, size_t offset, byte value) {
		std::vector<Bytes> s = segs;
		s[i][offset] = value;
		return JpegBuilder::join(s);
	};
	auto sof = [](std::vector<Comp> comps, byte precision = 8, uint16 w = 16, uint16 h = 16) {
		Bytes p = {precision, (byte)(h >> 8), (byte)h, (byte)(w >> 8), (byte)w, (byte)comps.size()};
		for (const Comp &c : comps)
			append(p, {c.id, (byte)(c.h << 4 | c.v), c.tq});
		return segment(0xC0, p);
	};
	// A DC table of count codes, all of the given length.
	auto dht = [](byte classId, int length, int count) {
		Bytes p = {classId};
		for (int i = 1; i <= 16; ++i)
			p.push_back(i == length ? (byte)count : 0);
		for (int i = 0; i < count; ++i)
			p.push_back((byte)i);
		return segment(0xC4, p);
	};
	// DC category 0, then runs of 15 zeros and a 1 until the fourth run would pass coefficient 63.
	BitWriter runs;
	runs.put(0, 4);
	for (int i = 0; i < 4; ++i) {
		runs.put(1 + 15 * 10, 8); // the code of run 15, size 1
		runs.put(1, 1);
	}
	runs.flush();

	struct Case {
		const char *what;
		Bytes file;
	} cases[] = {
	    {"does not start with a marker", [&] {
		     Bytes f = JpegBuilder::join(segs);
		     f[0] = 0x12;
		     return f;
	     }()},
	    {"progressive frame", [&] {
		     std::vector<Bytes> s = segs;
		     s[kSOF0][1] = 0xC2;
		     s[kSOS][s[kSOS].size() - 2] = 5; // spectral end of a first progressive scan
		     return JpegBuilder::join(s);
	     }()},
	    {"quantisation table id 4", patched(kDQT, 4, 0x04)},
	    {"quantisation table past its segment", with(kDQT, segment(0xDB, Bytes(40, 1)))},
	    {"12-bit precision", with(kSOF0, sof({{1, 2, 2, 0}}, 12))},
	    {"frame length that disagrees with its components", patched(kSOF0, 3, 14)},
	    {"no components", with(kSOF0, sof({}))},
	    {"sampling factor 0", with(kSOF0, sof({{1, 0, 2, 0}}))},
	    {"sampling factor 5", with(kSOF0, sof({{1, 5, 1, 0}}))},
	    {"quantisation table selector 4", with(kSOF0, sof({{1, 2, 2, 4}}))},
	    {"undefined quantisation table", with(kSOF0, sof({{1, 2, 2, 1}}))},
	    {"width 0", with(kSOF0, sof({{1, 2, 2, 0}}, 8, 0, 16))},
	    {"more pixels than the data can hold", with(kSOF0, sof({{1, 2, 2, 0}}, 8, 4000, 4000))},
	    {"too large for a plane", with(kSOF0, sof({{1, 4, 4, 0}}, 8, 65535, 8))},
	    {"Huffman class 2", with(kDHT, dht(0x20, 4, 12))},
	    {"Huffman table id 2", with(kDHT, dht(0x02, 4, 12))},
	    {"more codes than their lengths allow", with(kDHT, dht(0x00, 1, 3))},
	    {"more than 255 codes", [&] {
		     Bytes p = {0x00};
		     for (int i = 1; i <= 16; ++i)
			     p.push_back(i >= 9 ? 40 : 0);
		     append(p, Bytes(320, 1));
		     return with(kDHT, segment(0xC4, p));
	     }()},
	    {"Huffman table past its segment", with(kDHT, segment(0xC4, {0x00, 0, 0, 0, 12}))},
	    {"no Huffman tables", with(kDHT, segment(0xFE, {}))},
	    {"scan of a component that does not exist", patched(kSOS, 5, 7)},
	    {"scan length that disagrees with its components", patched(kSOS, 4, 2)},
	    {"scan naming Huffman table 1", patched(kSOS, 6, 0x11)},
	    {"segment reaching past the end", [&] {
		     Bytes f = JpegBuilder::join({segs[kSOI], segs[kAPP0]});
		     append(f, {0xFF, 0xDB, 0x00, 0x43, 0x00, 1, 2});
		     return f;
	     }()},
	    {"segment length below 2", [&] {
		     std::vector<Bytes> s = segs;
		     s.insert(s.begin() + kDQT, Bytes({0xFF, 0xE3, 0x00, 0x01}));
		     return JpegBuilder::join(s);
	     }()},
	    {"JFIF tag mismatch", patched(kAPP0, 5, 'X')},
	    {"JFIF NULL mismatch", patched(kAPP0, 8, 1)},
	    {"JFIF length mismatch", with(kAPP0, segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0}))},
	    {"code that is in no table", [&] {
		     std::vector<Bytes> s = segs;
		     s[kData] = {0xF0, 0x00}; // the DC table has no code 1111
		     return JpegBuilder::join(s);
	     }()},
	    {"run past the end of the block", with(kData, runs.out)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		JPEG jpeg;
		EXPECT_FALSE(decode(jpeg, c.file));
	}

	// The unbroken file decodes, also with the same object after a failure.
	JPEG jpeg;
	EXPECT_FALSE(decode(jpeg, cases[2].file));
	ASSERT_TRUE(decode(jpeg, JpegBuilder::join(segs)));
	EXPECT_EQ(flat(10), *(const byte *)jpeg.getComponent(1)->getBasePtr(8, 0));
}

TEST(JPEG, ReadingAgainReplacesThePlanes) {
	JpegBuilder a;
	a.w = 30;
	a.h = 10;
	a.comps = {{1, 2, 1, 0}, {5, 1, 1, 0}};
	a.block = [](int comp, int, int) { return dcBlock(comp ? 100 : -100); };
	JpegBuilder b;
	b.w = 8;
	b.h = 9;
	JPEG jpeg;
	ASSERT_TRUE(decode(jpeg, a.build()));
	ASSERT_NE(nullptr, jpeg.getComponent(5));
	EXPECT_EQ(30, jpeg.getComponent(5)->width);
	ASSERT_TRUE(decode(jpeg, b.build()));
	EXPECT_EQ(nullptr, jpeg.getComponent(5));
	EXPECT_EQ(9, jpeg.getComponent(1)->height);
	EXPECT_EQ(8, jpeg.getComponent(1)->pitch);
	jpeg.reset();
	EXPECT_EQ(nullptr, jpeg.getComponent(1));
}

// Planes are not cleared when they are made, and a decoder reuses the planes of its previous image of the
// same size; where a scan that fails or ends early leaves them unwritten, they must read as zero whatever
// they held: after a bright picture, after a dark one, and fresh.
TEST(JPEG, ReusedPlanesMatchFreshOnesAfterBrokenScans) {
	JpegBuilder b;
	b.w = 40;
	b.h = 24;
	b.comps = {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}};
	b.block = [](int comp, int bx, int by) {
		Block blk = dcBlock(comp * 200 + bx * 40 - by * 30 - 200);
		blk[1] = 7 - bx;
		blk[9] = by - 2;
		return blk;
	};
	JpegBuilder bright = b, dark = b;
	bright.block = [](int, int, int) { return dcBlock(900); };
	dark.block = [](int, int, int) { return dcBlock(-900); };
	const size_t paddedRows = (size_t)b.mcusY() * 8 * b.vmax();

	std::vector<Bytes> segs = b.segments();
	const size_t kData = segs.size() - 2;
	const Bytes data = segs[kData];
	for (size_t at = 0; at < data.size(); at += 3) {
		for (int broken = 0; broken < 2; ++broken) {
			SCOPED_TRACE(std::string(broken ? "bad code at byte " : "data ends at byte ") +
			             std::to_string(at));
			std::vector<Bytes> s = segs;
			if (broken) {
				// 0xFF 0x00 is a stuffed byte of ones: 1111 is no DC code, and runs of ones overrun blocks.
				s[kData] = Bytes(data.begin(), data.begin() + at);
				for (int i = 0; i < 4; ++i)
					append(s[kData], {0xFF, 0x00});
			} else {
				s[kData] = Bytes(data.begin(), data.begin() + at);
				s.pop_back();
			}
			const Bytes file = JpegBuilder::join(s);
			JPEG fresh, afterBright, afterDark;
			ASSERT_TRUE(decode(afterBright, bright.build()));
			ASSERT_TRUE(decode(afterDark, dark.build()));
			const bool ok = decode(fresh, file);
			EXPECT_EQ(ok, decode(afterBright, file));
			EXPECT_EQ(ok, decode(afterDark, file));
			for (uint c = 1; c <= 3; ++c) {
				SCOPED_TRACE(c);
				const Surface *f = fresh.getComponent(c);
				for (JPEG *reused : {&afterBright, &afterDark}) {
					const Surface *r = reused->getComponent(c);
					ASSERT_TRUE(f && r);
					ASSERT_EQ(f->pitch, r->pitch);
					ASSERT_EQ(f->pixels == nullptr, r->pixels == nullptr);
					if (f->pixels) {
						EXPECT_EQ(0, memcmp(f->pixels, r->pixels, f->pitch * paddedRows));
					}
				}
			}
		}
	}
}

// With sampling factors that do not divide the largest ones, a component's blocks, laid side by side at
// its repeat, cover less than the plane: the rest reads as zero, also in planes that held another picture
// before.
TEST(JPEG, PlanesAreZeroWhereNoBlockFalls) {
	struct Case {
		const char *what;
		byte yh, yv, ch, cv;
	} cases[] = {{"3x1 and 2x1", 3, 1, 2, 1}, {"1x3 and 1x2", 1, 3, 1, 2}, {"4x3 and 3x2", 4, 3, 3, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		JpegBuilder b;
		b.w = 8 * 4 * c.yh;
		b.h = 8 * 2 * c.yv;
		b.comps = {{1, c.yh, c.yv, 0}, {2, c.ch, c.cv, 0}};
		// A picture before it whose second component does cover its plane, of the same size.
		JpegBuilder bright = b;
		bright.comps[1] = {2, c.yh, c.yv, 0};
		bright.block = [](int, int, int) { return dcBlock(900); };
		b.block = [](int, int, int) { return dcBlock(-900); };
		JPEG jpeg;
		ASSERT_TRUE(decode(jpeg, bright.build()));
		ASSERT_TRUE(decode(jpeg, b.build()));
		const Surface *s = jpeg.getComponent(2);
		ASSERT_NE(nullptr, s);
		const int coveredW = b.mcusX() * 8 * c.ch * (c.yh / c.ch),
		          coveredH = b.mcusY() * 8 * c.cv * (c.yv / c.cv);
		for (int y = 0; y < b.h; ++y)
			for (int x = 0; x < b.w; ++x) {
				const bool covered = x < coveredW && y < coveredH;
				ASSERT_EQ(covered ? flat(-900) : 0, ((const byte *)s->pixels)[y * s->pitch + x])
				    << "pixel " << x << "," << y;
			}
	}
}

// A stream whose reads of more than 4 bytes deliver at most 3, so that each piece the decoder reads of the
// entropy-coded data ends somewhere else: within a stuffed 0xFF 0x00, between a marker's two bytes,
// within a code. The segments' fields, read a few bytes at a time, come whole.
class TrickleStream : public Common::MemoryReadStream {
public:
	TrickleStream(const byte *data, uint32 size) : MemoryReadStream(data, size) {}
	uint32 read(void *dataPtr, uint32 dataSize) override {
		return MemoryReadStream::read(dataPtr, dataSize > 4 ? MIN(dataSize, 3u) : dataSize);
	}
};

// Every byte of the planes of a few pictures is pinned by its MD5, so that a change of the decoder that
// moves any pixel, even within the transform's tolerance, shows: blocks of every shape the transform
// tells apart (DC only, the first row alone, flat rows, two, four or eight inputs), sums of magnitudes
// that need its 64-bit arithmetic, codes of up to 16 bits, stuffing and restart intervals; read whole,
// and a few bytes at a time.
TEST(JPEG, PlanesAreTheSameByteForByte) {
	auto shaped = [](int comp, int bx, int by) {
		std::mt19937 rng((uint32_t)(comp * 7919 + bx * 131 + by));
		Block blk{};
		blk[0] = (int)(rng() % 400) - 200;
		const int kind = (int)(rng() % 8);
		// Zigzag positions within the first two, four or all eight rows and columns.
		static const int kLow[] = {1, 2, 3, 4, 5, 8}, kMid[] = {6, 7, 9, 12, 13, 17, 18, 24};
		auto put = [&](int at, int maxAbs) { blk[at] = (int)(rng() % (2 * maxAbs + 1)) - maxAbs; };
		switch (kind) {
			case 0: // DC only
				break;
			case 1: // the first row alone
				for (int at : {1, 5, 6})
					put(at, 40);
				break;
			case 2: // flat rows
				for (int at : {2, 3, 9})
					put(at, 40);
				break;
			case 3:
				for (int at : kLow)
					put(at, 30);
				break;
			case 4:
				for (int at : kMid)
					put(at, 25);
				break;
			case 5: // large sums: the 64-bit arithmetic
				for (int at = 1; at < 64; ++at)
					put(at, 1000);
				break;
			default:
				for (int n = 0; n < 12; ++n)
					put(1 + (int)(rng() % 63), 60);
				break;
		}
		return blk;
	};
	struct Case {
		const char *what;
		uint16 w, h;
		std::vector<Comp> comps;
		int restart;
		bool longCodes;
		const char *md5[3];
	} cases[] = {
	    {"4:2:0 with restarts and long codes",
	     61,
	     45,
	     {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}},
	     3,
	     true,
	     {"a2f9b6b0b16c634c0d4fdff65292ce1b", "60af5f589c7660e8016e7529b3be8b7d",
	      "f6c1cfb0819f2b5ddeacaeb05eaba2e7"}},
	    {"4:4:4",
	     40,
	     24,
	     {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}},
	     0,
	     false,
	     {"5faef5c0cfa02d835209ed305942d153", "51affd2461f659c749d02fec1bfe6776",
	      "d9b4f5a5de1d0f0eb01635545fd4d1d6"}},
	    {"grey", 57, 9, {{1, 1, 1, 0}}, 2, true, {"cccb55710bc1161c83b9241db1b658bd", nullptr, nullptr}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		JpegBuilder b;
		b.w = c.w;
		b.h = c.h;
		b.comps = c.comps;
		b.restart = c.restart;
		if (c.longCodes) {
			b.dcTable = longDcTable();
			b.acTable = longAcTable();
		}
		for (int i = 0; i < 64; ++i)
			b.quant[i] = 1 + (i * 5) % 16;
		b.block = shaped;
		const Bytes file = b.build();
		const size_t paddedRows = (size_t)b.mcusY() * 8 * b.vmax();
		for (int trickle = 0; trickle < 2; ++trickle) {
			SCOPED_TRACE(trickle ? "a few bytes at a time" : "whole");
			JPEG jpeg;
			if (trickle) {
				TrickleStream in(file.data(), (uint32)file.size());
				ASSERT_TRUE(jpeg.read(&in));
			} else {
				ASSERT_TRUE(decode(jpeg, file));
			}
			for (size_t p = 0; p < c.comps.size(); ++p) {
				const Surface *s = jpeg.getComponent(c.comps[p].id);
				ASSERT_NE(nullptr, s);
				Common::MemoryReadStream plane((const byte *)s->pixels, (uint32)(s->pitch * paddedRows));
				char md5[33];
				ASSERT_TRUE(Common::md5_file_string(plane, md5));
				EXPECT_STREQ(c.md5[p], md5) << "plane " << p;
			}
		}
	}
}

// Files made by ImageMagick (and ffmpeg, for restart markers) from a picture made here, decoded by us
// and by ImageMagick into raw planes: YCbCr without colour conversion, chroma repeated, float IDCT.
class JpegToolTest : public ::testing::Test {
protected:
	void SetUp() override {
		if (system("convert -version >/dev/null 2>&1") != 0)
			GTEST_SKIP() << "ImageMagick's convert is not available";
	}

	// A smooth picture with some detail: gradients, waves and a little noise.
	void writePicture(int w, int h, uint32_t seed) {
		std::mt19937 rng(seed);
		std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x) {
				const int r = (int)(128 + 100 * sin(x * 0.3) * cos(y * 0.2)) + (int)(rng() % 9);
				const int g = x * 255 / w;
				const int b = (int)(128 + 120 * sin((x + y) * 0.15)) - (int)(rng() % 9);
				ppm += (char)std::min(255, std::max(0, r));
				ppm += (char)std::min(255, std::max(0, g));
				ppm += (char)std::min(255, std::max(0, b));
			}
		_tree.file("src.ppm", ppm);
		_w = w;
		_h = h;
	}

	void run(const std::string &cmd) { ASSERT_EQ(0, system(cmd.c_str())) << cmd; }

	Bytes readFile(const std::string &name) {
		const std::string s = _tree.read(name);
		return Bytes(s.begin(), s.end());
	}

	// Decodes out.jpg with both decoders and compares every plane; returns the largest difference.
	int compare(int planes) {
		const Bytes jpg = readFile("out.jpg");
		JPEG jpeg;
		EXPECT_TRUE(decode(jpeg, jpg));
		if (planes == 1)
			run("convert -define jpeg:dct-method=float " + _tree.path("out.jpg") +
			    " gray:" + _tree.path("ref.raw"));
		else
			run("convert -define jpeg:fancy-upsampling=off -define jpeg:dct-method=float -colorspace YCbCr " +
			    _tree.path("out.jpg") + " -set colorspace sRGB rgb:" + _tree.path("ref.raw"));
		const Bytes ref = readFile("ref.raw");
		EXPECT_EQ((size_t)_w * _h * planes, ref.size());
		if (ref.size() != (size_t)_w * _h * planes)
			return 999;
		EXPECT_EQ(nullptr, jpeg.getComponent(planes + 1));
		int worst = 0;
		long total = 0;
		for (int p = 0; p < planes; ++p) {
			const Surface *s = jpeg.getComponent(p + 1);
			EXPECT_NE(nullptr, s);
			if (!s)
				return 999;
			EXPECT_EQ(_w, s->width);
			EXPECT_EQ(_h, s->height);
			for (int y = 0; y < _h; ++y)
				for (int x = 0; x < _w; ++x) {
					const int d =
					    abs(*(const byte *)s->getBasePtr(x, y) - ref[((size_t)y * _w + x) * planes + p]);
					worst = std::max(worst, d);
					total += d;
				}
		}
		// We truncate where ImageMagick rounds: about half the samples are 1 lower, none further off.
		EXPECT_LT((double)total / (_w * _h * planes), 0.6);
		return worst;
	}

	TestSupport::TempDir _tree;
	int _w = 0, _h = 0;
};

TEST_F(JpegToolTest, ImageMagickFiles) {
	struct Case {
		const char *what;
		int w, h, quality;
		const char *options;
		int planes;
	} cases[] = {
	    {"grey", 31, 17, 75, "-colorspace Gray", 1},
	    {"grey, quality 100", 16, 16, 100, "-colorspace Gray", 1},
	    {"4:4:4", 37, 29, 90, "-sampling-factor 1x1", 3},
	    {"4:2:0", 37, 29, 75, "-sampling-factor 2x2", 3},
	    {"4:2:0, whole MCUs", 48, 32, 50, "-sampling-factor 2x2", 3},
	    {"4:2:2", 33, 21, 85, "-sampling-factor 2x1", 3},
	    {"4:4:0", 20, 23, 80, "-sampling-factor 1x2", 3},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writePicture(c.w, c.h, c.w * 100 + c.h);
		run("convert " + _tree.path("src.ppm") + " " + c.options + " -quality " + std::to_string(c.quality) +
		    " " + _tree.path("out.jpg"));
		EXPECT_LE(compare(c.planes), 1);
	}
}

TEST_F(JpegToolTest, FfmpegFilesWithRestartMarkers) {
	if (system("ffmpeg -version >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "ffmpeg is not available";
	struct Case {
		const char *pixFmt;
		int w, h, slices;
	} cases[] = {{"yuvj420p", 64, 48, 3}, {"yuvj444p", 40, 24, 3}, {"yuvj422p", 50, 34, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pixFmt);
		writePicture(c.w, c.h, c.w);
		run("ffmpeg -v error -y -i " + _tree.path("src.ppm") + " -c:v mjpeg -q:v 3 -pix_fmt " + c.pixFmt +
		    " -slices " + std::to_string(c.slices) + " -threads " + std::to_string(c.slices) + " " +
		    _tree.path("out.jpg"));
		const Bytes jpg = readFile("out.jpg");
		bool dri = false, rst = false;
		for (size_t i = 0; i + 1 < jpg.size(); ++i) {
			dri |= jpg[i] == 0xFF && jpg[i + 1] == 0xDD;
			rst |= jpg[i] == 0xFF && jpg[i + 1] == 0xD0;
		}
		ASSERT_TRUE(dri && rst) << "the file has no restart markers";
		EXPECT_LE(compare(3), 1);
	}
}

} // namespace
