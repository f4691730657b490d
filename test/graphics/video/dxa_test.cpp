// The DXA reader: files written by the encoders of dxa_builder.h and compressed by the real zlib (whole
// pictures, XOR differences, both block codings with every block kind) decoded frame by frame and
// compared with the pictures they were made from; hand-made blocks for bit orders and motion signs,
// timing, half-height files, broken data and the fatal types.
#include "graphics/video/dxa_decoder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>

#include "core/memstream.h"
#include "files/archive.h"
#include "test/files/fake_archive.h"
#include "test/graphics/video/decoder_fixture.h"
#include "test/graphics/video/dxa_builder.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace {

using namespace VideoTest;

// Pictures that change by moved areas (for motion copies), flat patches, few-colour patches and noise.
std::vector<std::vector<byte>> makePictures(int w, int h, int count, unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<std::vector<byte>> pics;
	std::vector<byte> f(w * h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			f[y * w + x] = (byte)((x * 3 + y * 5) / 7 + ((x / 4 + y / 4) & 1) * 40);
	for (int n = 0; n < count; ++n) {
		std::vector<byte> next = f;
		// An area moved by a few pixels.
		const int dx = (int)(rng() % 7) - 3, dy = (int)(rng() % 7) - 3;
		for (int y = 8; y < 24; ++y)
			for (int x = 8; x < 32; ++x)
				next[y * w + x] = f[(y + dy) * w + x + dx];
		for (int p = 0; p < 4; ++p) {
			const int bx = (int)(rng() % (w - 8)), by = (int)(rng() % (h - 8));
			const byte a = (byte)rng(), b = (byte)rng(), c = (byte)rng();
			const int kind = (int)(rng() % 4);
			for (int y = by; y < by + 6; ++y)
				for (int x = bx; x < bx + 7; ++x)
					next[y * w + x] = kind == 0   ? a
					                  : kind == 1 ? ((x + y) & 1 ? a : b)
					                  : kind == 2 ? (x % 3 ? c : a)
					                              : (byte)rng();
		}
		pics.push_back(next);
		f = next;
	}
	return pics;
}

Bytes xorOf(const std::vector<byte> &a, const std::vector<byte> &b) {
	Bytes x(a.size());
	for (size_t i = 0; i < a.size(); ++i)
		x[i] = a[i] ^ b[i];
	return x;
}

class DxaTest : public DecoderTest {
protected:
};

TEST_F(DxaTest, EveryCodingDecodesThePicturesItWasMadeFrom) {
	const int w = 64, h = 48;
	const auto pics = makePictures(w, h, 12, 3);
	const std::vector<byte> pal = randomPalette(4), pal2 = randomPalette(5);
	const std::vector<byte> blank(w * h, 0);
	Bytes file = dxaHeader(0, 13, 50, w, h);
	append(file, dxaFrame(&pal, 2, zlibCompress(pics[0])));
	append(file, dxaFrame(nullptr, 3, zlibCompress(xorOf(pics[0], pics[1]))));
	for (int i = 2; i < 7; ++i)
		append(file,
		       dxaFrame(i == 4 ? &pal2 : nullptr, 12, zlibCompress(dxaEncode12(pics[i - 1], pics[i], w, h))));
	for (int i = 7; i < 12; ++i)
		append(file, dxaFrame(nullptr, 13, zlibCompress(dxaEncode13(pics[i - 1], pics[i], w, h))));
	append(file, dxaFrame(nullptr, 0, Bytes())); // neither slot: the picture stays

	Graphics::DXADecoder dxa;
	ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
	EXPECT_EQ(13u, dxa.getFrameCount());
	for (int i = 0; i < 13; ++i) {
		EXPECT_EQ(i < 12, dxa.decodeNextFrame());
		EXPECT_EQ(i + 1, dxa.getCurFrame());
		EXPECT_EQ(pics[std::min(i, 11)], frameOf(dxa)) << "frame " << i;
		const std::vector<byte> &want = i < 4 ? pal : pal2;
		EXPECT_EQ(0, memcmp(_sys.paletteEntry(77), &want[77 * 3], 3)) << "frame " << i;
	}
}

TEST_F(DxaTest, BlockBitOrdersAndMotionSigns) {
	const int w = 8, h = 4;
	std::vector<byte> base(w * h);
	for (int i = 0; i < w * h; ++i)
		base[i] = (byte)i;
	// decode12: a left block with a little-endian mask of pixel 0 and pixel 15, a right block whose
	// type 13 form codes rows 0 and 2 (high nibble row 0).
	Bytes t12 = {1, 0x01, 0x80, 0xE0, 0xE1, 13, 0x9A, 0xF0, 0xF1, 0xF2, 0xF3};
	// decode13 on the previous picture: a two-colour palette block (mask bit 0 is pixel 0) and a block
	// moved by (-1, +1) is out of the picture in its bottom row.
	Bytes t13;
	putBE32(t13, 2);
	putBE32(t13, 1);
	putBE32(t13, 2);
	t13.push_back(32);
	t13.push_back(4);
	t13.push_back(0x10);
	t13.push_back(0x20);
	t13.push_back(dxaMotionByte(-1, 1));
	putBE16(t13, 0x0003);
	Bytes file = dxaHeader(0, 3, 10, w, h);
	append(file, dxaFrame(nullptr, 2, zlibCompress(base)));
	append(file, dxaFrame(nullptr, 12, zlibCompress(t12)));
	append(file, dxaFrame(nullptr, 13, zlibCompress(t13)));
	Graphics::DXADecoder dxa;
	ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
	dxa.decodeNextFrame();
	dxa.decodeNextFrame();
	std::vector<byte> expect = base;
	expect[0] = 0xE0;
	expect[3 * w + 3] = 0xE1;
	// 0x9A: row 0 gets 1001 (columns 0 and 3), row 2 gets 1010 (columns 0 and 2).
	expect[4] = 0xF0;
	expect[7] = 0xF1;
	expect[2 * w + 4] = 0xF2;
	expect[2 * w + 6] = 0xF3;
	EXPECT_EQ(expect, frameOf(dxa));
	dxa.decodeNextFrame();
	std::vector<byte> third = expect;
	for (int k = 0; k < 16; ++k)
		third[(k / 4) * w + k % 4] = k < 2 ? 0x20 : 0x10;
	for (int j = 0; j < 3; ++j)
		for (int i = 0; i < 4; ++i)
			third[j * w + 4 + i] = expect[(j + 1) * w + 3 + i];
	EXPECT_EQ(third, frameOf(dxa));
}

TEST_F(DxaTest, FrameRatesAndHalfHeightFiles) {
	struct Case {
		int32 rate, frameRate, frameDelay;
	} cases[] = {{40, 25, 4000}, {-6667, 14, 6667}, {0, 10, 10000}, {1, 1000, 100}};
	for (const Case &c : cases) {
		Graphics::DXADecoder dxa;
		ASSERT_TRUE(dxa.loadStream(memoryStream(dxaHeader(0, 1, c.rate, 4, 4))));
		EXPECT_EQ(c.frameRate, dxa.getFrameRate()) << c.rate;
		EXPECT_EQ(c.frameDelay, dxa.getFrameDelay()) << c.rate;
	}
	const int w = 8, h = 6;
	std::vector<byte> half(w * h / 2);
	for (size_t i = 0; i < half.size(); ++i)
		half[i] = (byte)(i + 1);
	struct Scale {
		byte flags;
		Graphics::DXADecoder::ScaleMode mode;
	} scales[] = {{0x80, Graphics::DXADecoder::kScaleInterlaced},
	              {0xC0, Graphics::DXADecoder::kScaleInterlaced},
	              {0x40, Graphics::DXADecoder::kScaleDoubled}};
	for (const Scale &s : scales) {
		Bytes file = dxaHeader(s.flags, 2, 10, w, h);
		append(file, dxaFrame(nullptr, 2, zlibCompress(half)));
		append(file, dxaFrame(nullptr, 0, Bytes()));
		Graphics::DXADecoder dxa;
		ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
		EXPECT_EQ(s.mode, dxa.getScaling());
		EXPECT_EQ((uint32)h, dxa.getHeight());
		for (int f = 0; f < 2; ++f) {
			dxa.decodeNextFrame();
			const std::vector<byte> shown = frameOf(dxa);
			for (int y = 0; y < h; ++y)
				for (int x = 0; x < w; ++x) {
					const byte want = (y & 1) && s.mode == Graphics::DXADecoder::kScaleInterlaced
					                      ? 0
					                      : half[(y / 2) * w + x];
					EXPECT_EQ(want, shown[y * w + x]) << (int)s.flags << " " << x << "," << y;
				}
		}
	}
}

TEST_F(DxaTest, AnXorFrameOfZerosKeepsThePicture) {
	const std::vector<byte> pic(16, 0x3C);
	Bytes file = dxaHeader(0, 2, 10, 4, 4);
	append(file, dxaFrame(nullptr, 2, zlibCompress(pic)));
	append(file, dxaFrame(nullptr, 3, zlibCompress(Bytes(16, 0))));
	Graphics::DXADecoder dxa;
	ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
	EXPECT_TRUE(dxa.decodeNextFrame());
	EXPECT_FALSE(dxa.decodeNextFrame());
	EXPECT_EQ(pic, frameOf(dxa));
}

// Sets the two bytes of a zlib head, their check bits made right.
void setZlibHead(Bytes &z, byte cmf, byte flags) {
	z[0] = cmf;
	z[1] = (byte)(flags & 0xE0);
	z[1] = (byte)(z[1] + (31 - (z[0] << 8 | z[1]) % 31) % 31);
}

// The zlib head is checked as zlib checks it; the Adler-32 trailer is not, and a frame that fails it keeps
// what it inflated, as a one-shot uncompress leaves it.
TEST_F(DxaTest, ZlibHeadsAndTrailers) {
	const std::vector<byte> first(16, 0x11), second(16, 0x5A);
	struct Case {
		const char *what;
		void (*spoil)(Bytes &);
		bool drawn;
	} cases[] = {
	    {"intact", [](Bytes &) {}, true},
	    {"a wrong Adler-32", [](Bytes &z) { z.back() ^= 1; }, true},
	    {"no trailer", [](Bytes &z) { z.resize(z.size() - 4); }, true},
	    {"a window of 256 bytes", [](Bytes &z) { setZlibHead(z, 0x08, 0); }, true},
	    {"a preset dictionary", [](Bytes &z) { setZlibHead(z, 0x78, 0x20); }, false},
	    {"wrong check bits", [](Bytes &z) { z[1] ^= 1; }, false},
	    {"a method other than deflate", [](Bytes &z) { setZlibHead(z, 0x77, 0); }, false},
	    {"a window over 32 KiB", [](Bytes &z) { setZlibHead(z, 0x88, 0); }, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes z = zlibCompress(second);
		c.spoil(z);
		Bytes file = dxaHeader(0, 2, 10, 4, 4);
		append(file, dxaFrame(nullptr, 2, zlibCompress(first)));
		append(file, dxaFrame(nullptr, 2, z));
		Graphics::DXADecoder dxa;
		ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
		dxa.decodeNextFrame();
		dxa.decodeNextFrame();
		EXPECT_EQ(c.drawn ? second : first, frameOf(dxa));
	}
}

TEST_F(DxaTest, UnknownTypesAreFatal) {
	Bytes t13;
	putBE32(t13, 0);
	putBE32(t13, 0);
	putBE32(t13, 0);
	t13.push_back(5);
	struct Case {
		byte type;
		Bytes data;
		const char *fault;
	} cases[] = {{7, Bytes(16, 0), "decodeFrame: Unknown compression type 7"},
	             {12, Bytes{6}, "decode12: Unknown type 6"},
	             {12, Bytes{16}, "decode12: Unknown type 16"},
	             {13, t13, "decode13: Unknown type 5"}};
	for (const Case &c : cases) {
		Bytes file = dxaHeader(0, 2, 10, 4, 4);
		append(file, dxaFrame(nullptr, c.type, zlibCompress(c.data)));
		append(file, dxaFrame(nullptr, 0, Bytes()));
		Graphics::DXADecoder dxa;
		Common::String fault;
		dxa.setFatalSink(&fault);
		ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
		EXPECT_FALSE(dxa.decodeNextFrame());
		EXPECT_STREQ(c.fault, fault.c_str());
		EXPECT_FALSE(dxa.decodeNextFrame());
	}
}

// A block frame draws on the picture before it even where it draws no block: after an unknown type has
// stopped it, and below the coded half of a half-height picture, where motion copies may still reach.
TEST_F(DxaTest, BlockFramesKeepWhatTheyDoNotDraw) {
	const int w = 8, h = 8;
	std::vector<byte> base(w * h, 7);
	Bytes file = dxaHeader(0, 3, 10, w, h);
	append(file, dxaFrame(nullptr, 2, zlibCompress(base)));
	append(file, dxaFrame(nullptr, 12, zlibCompress(Bytes{2, 0x11, 2, 0x11, 2, 0x11, 2, 0x11})));
	append(file, dxaFrame(nullptr, 12, zlibCompress(Bytes{2, 0xAA, 6})));
	Graphics::DXADecoder dxa;
	Common::String fault;
	dxa.setFatalSink(&fault);
	ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
	dxa.decodeNextFrame();
	dxa.decodeNextFrame();
	EXPECT_FALSE(dxa.decodeNextFrame());
	EXPECT_STREQ("decode12: Unknown type 6", fault.c_str());
	std::vector<byte> expect(w * h, 0x11);
	for (int y = 0; y < 4; ++y)
		memset(&expect[y * w], 0xAA, 4);
	EXPECT_EQ(expect, frameOf(dxa));

	// Doubled: four coded rows of 1, the four below them 2; the last frame moves the left block up from
	// those.
	std::vector<byte> whole(w * h, 1);
	std::fill(whole.begin() + w * h / 2, whole.end(), 2);
	Bytes unchanged, moved;
	for (Bytes *t13 : {&unchanged, &moved}) {
		putBE32(*t13, 0);
		putBE32(*t13, t13 == &moved ? 1 : 0);
		putBE32(*t13, 0);
		t13->push_back(t13 == &moved ? 4 : 0);
		t13->push_back(0);
		if (t13 == &moved)
			t13->push_back(dxaMotionByte(0, 4));
	}
	Bytes halfFile = dxaHeader(0x40, 3, 10, w, h);
	append(halfFile, dxaFrame(nullptr, 2, zlibCompress(whole)));
	append(halfFile, dxaFrame(nullptr, 13, zlibCompress(unchanged)));
	append(halfFile, dxaFrame(nullptr, 13, zlibCompress(moved)));
	Graphics::DXADecoder half;
	ASSERT_TRUE(half.loadStream(memoryStream(halfFile)));
	for (int f = 0; f < 3; ++f)
		half.decodeNextFrame();
	std::vector<byte> shown(w * h, 1);
	for (int y = 0; y < h; ++y)
		memset(&shown[y * w], 2, 4);
	EXPECT_EQ(shown, frameOf(half));
}

// Runs of unchanged blocks (types 0 and 5 of type 12 frames, type 0 of type 13), up to a right edge that
// cuts its block, take the picture before them, not the older one that the frame is drawn over.
TEST_F(DxaTest, RunsOfUnchangedBlocksTakeThePreviousPicture) {
	const int w = 10, h = 6; // three blocks a row, the last one cut; the second row cut too
	const Bytes fills = {2, 1, 2, 2, 2, 3, 2, 4, 2, 5, 2, 6};
	Bytes codes13(12 + w * h / 16, 0);
	Bytes file = dxaHeader(0, 5, 10, w, h);
	append(file, dxaFrame(nullptr, 2, zlibCompress(std::vector<byte>(w * h, 9))));
	append(file, dxaFrame(nullptr, 12, zlibCompress(fills)));
	append(file, dxaFrame(nullptr, 12, zlibCompress(Bytes{2, 7, 0, 0, 5, 5, 5})));
	append(file, dxaFrame(nullptr, 12, zlibCompress(Bytes{2, 8, 2, 8, 2, 8, 2, 8, 2, 8, 2, 8})));
	append(file, dxaFrame(nullptr, 13, zlibCompress(codes13)));
	Graphics::DXADecoder dxa;
	ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
	std::vector<byte> expect(w * h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			expect[y * w + x] = (byte)(y < 4 && x < 4 ? 7 : 1 + (y / 4) * 3 + x / 4);
	for (int f = 0; f < 3; ++f)
		dxa.decodeNextFrame();
	EXPECT_EQ(expect, frameOf(dxa));
	dxa.decodeNextFrame();
	dxa.decodeNextFrame();
	EXPECT_EQ(std::vector<byte>(w * h, 8), frameOf(dxa));
}

// Data that does not fit never reads or writes outside the buffers: a picture size that is no multiple
// of 4, motion out of the picture, type 13 part sizes past the inflated data, a frame larger than the
// file, and zlib data that is not zlib.
TEST_F(DxaTest, BrokenDataStaysInsideTheBuffers) {
	const int w = 6, h = 6;
	std::vector<byte> pic(w * h, 7);
	Bytes t12 = {2, 1, 2, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 4, 0xFF};
	Bytes t13;
	putBE32(t13, 0xFFFFFFF0);
	putBE32(t13, 0xFFFFFFF0);
	putBE32(t13, 0);
	t13.push_back(3);
	t13.push_back(4);
	Bytes file = dxaHeader(0, 5, 10, w, h);
	append(file, dxaFrame(nullptr, 2, zlibCompress(pic)));
	append(file, dxaFrame(nullptr, 12, zlibCompress(t12)));
	append(file, dxaFrame(nullptr, 13, zlibCompress(t13)));
	append(file, dxaFrame(nullptr, 2, Bytes{1, 2, 3, 4}));
	Bytes tooLong;
	putTag(tooLong, "NULL");
	putTag(tooLong, "FRAM");
	tooLong.push_back(2);
	putBE32(tooLong, 1000);
	append(file, tooLong);
	Graphics::DXADecoder dxa;
	ASSERT_TRUE(dxa.loadStream(memoryStream(file)));
	dxa.decodeNextFrame();
	dxa.decodeNextFrame();
	std::vector<byte> expect(w * h, 7);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			expect[y * w + x] = 1;
	for (int y = 0; y < 4; ++y)
		for (int x = 4; x < 6; ++x)
			expect[y * w + x] = 2;
	for (int y = 4; y < 6; ++y)
		for (int x = 0; x < 4; ++x)
			expect[y * w + x] = (byte)(1 + (y - 4) * 4 + x);
	// The last block moves by (-7, -7): everything out of the picture, nothing changes.
	EXPECT_EQ(expect, frameOf(dxa));
	dxa.decodeNextFrame();
	dxa.decodeNextFrame();
	EXPECT_EQ(4, dxa.getCurFrame());
	const std::string err = TestSupport::stderrOf([&] { EXPECT_FALSE(dxa.decodeNextFrame()); });
	EXPECT_NE(std::string::npos, err.find("a frame of 1000 bytes does not fit the file")) << err;
	EXPECT_EQ(5, dxa.getCurFrame());
}

TEST_F(DxaTest, APaletteCutShortByTheFileEndsInBlack) {
	Bytes file = dxaHeader(0, 1, 10, 4, 4);
	putTag(file, "CMAP");
	append(file, Bytes{1, 2, 3, 4, 5});
	Graphics::DXADecoder dxa;
	ASSERT_TRUE(dxa.loadStream(new ScribblingStream(file)));
	dxa.decodeNextFrame();
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0), "\x01\x02\x03", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(1), "\x04\x05\x00", 3));
	for (int i = 2; i < 256; ++i)
		EXPECT_EQ(0, memcmp(_sys.paletteEntry(i), "\x00\x00\x00", 3)) << i;
}

TEST_F(DxaTest, FilesOpenThroughTheSearchSet) {
	Bytes file = dxaHeader(0, 1, 10, 4, 4);
	append(file, dxaFrame(nullptr, 2, zlibCompress(Bytes(16, 9))));
	Common::SearchManager::instance().add(
	    "films",
	    new FsTestSupport::FakeArchive("films", {{"intro.dxa", std::string(file.begin(), file.end())}}));
	Graphics::DXADecoder dxa;
	EXPECT_FALSE(dxa.loadFile("missing.dxa"));
	ASSERT_TRUE(dxa.loadFile("intro.dxa"));
	EXPECT_FALSE(dxa.decodeNextFrame());
	EXPECT_EQ(std::vector<byte>(16, 9), frameOf(dxa));
	dxa.closeFile();
	EXPECT_EQ(0u, dxa.getWidth());
	EXPECT_FALSE(dxa.decodeNextFrame());
	Common::SearchManager::destroy();
}

} // namespace
