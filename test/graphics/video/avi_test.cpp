// The AVI reader and its two codecs: files written here (frames coded by the small encoders of
// avi_builder.h) decoded frame by frame and compared pixel for pixel with ffmpeg's decoding of the same
// file; the codes of each codec from byte tables; the header walk over the chunks real files carry; the
// PCM sound in the layouts its format names; and the fatal faults.
#include "graphics/video/avi_decoder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>

#include "core/memstream.h"
#include "files/archive.h"
#include "test/files/fake_archive.h"
#include "test/graphics/video/avi_builder.h"
#include "test/graphics/video/decoder_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/case_name.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_streams.h"
#include "test/support/test_system.h"

namespace {

using namespace VideoTest;

std::vector<byte> testPalette() {
	std::vector<byte> pal(256 * 3);
	for (int i = 0; i < 256; ++i) {
		pal[i * 3] = (byte)(i * 7 + 3);
		pal[i * 3 + 1] = (byte)(255 - i);
		pal[i * 3 + 2] = (byte)(i * 13 + 100);
	}
	return pal;
}

// A 4x2 film with the test palette, to which a test adds its chunks.
AviSpec smallPaletteSpec() {
	AviSpec spec;
	spec.width = 4;
	spec.height = 2;
	spec.palette = testPalette();
	return spec;
}

class AviTest : public DecoderTest {
protected:
	// The frame buffer after each decodeNextFrame of the whole file.
	std::vector<std::vector<byte>> decodeAll(Graphics::AviDecoder &avi) {
		std::vector<std::vector<byte>> frames;
		while (avi.getCurFrame() < (int32)avi.getFrameCount()) {
			avi.decodeNextFrame();
			std::vector<byte> f(avi.getWidth() * avi.getHeight());
			avi.copyFrameToBuffer(f.data(), 0, 0, avi.getWidth());
			frames.push_back(f);
		}
		return frames;
	}

	// Our frames through the palette against ffmpeg's RGB frames of the same file.
	void expectSameAsFfmpeg(const Bytes &file, const std::vector<byte> &pal) {
		if (!haveFfmpeg())
			GTEST_SKIP() << "ffmpeg is not available";
		const std::string path = _tree.path("clip.avi");
		writeFile(path, file);
		Graphics::AviDecoder avi(&_mixer);
		ASSERT_TRUE(avi.loadStream(memoryStream(file)));
		const auto ours = decodeAll(avi);
		const Bytes theirs = ffmpegFrames(path);
		const size_t frameBytes = avi.getWidth() * avi.getHeight() * 3;
		ASSERT_EQ(ours.size() * frameBytes, theirs.size());
		for (size_t i = 0; i < ours.size(); ++i) {
			const Bytes rgb = toRGB(ours[i].data(), ours[i].size(), pal.data());
			EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), theirs.begin() + i * frameBytes)) << "frame " << i;
		}
	}

	// The file as a stream that holds it in memory, or as one that only reads it.
	static Common::SeekableReadStream *openAs(const Bytes &file, bool inMemory) {
		if (inMemory)
			return memoryStream(file);
		return new TestSupport::ScriptedReadStream(file);
	}

	RecordingMixer _mixer;
	TestSupport::TempDir _tree;
};

// Frames that change in patches, with runs, literals and unchanged stretches.
std::vector<std::vector<byte>> patchyFrames(int w, int h, int count, unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<std::vector<byte>> frames;
	std::vector<byte> f(w * h);
	for (int i = 0; i < w * h; ++i)
		f[i] = (byte)((i / 5) % 7 + (i % 3 == 0 ? 40 : 0));
	frames.push_back(f);
	for (int n = 1; n < count; ++n) {
		for (int p = 0; p < 4; ++p) {
			const int x0 = rng() % w, y0 = rng() % h, pw = 1 + rng() % 9, ph = 1 + rng() % 5;
			const byte v = (byte)(rng() % 256);
			const bool noisy = rng() % 2;
			for (int y = y0; y < y0 + ph && y < h; ++y)
				for (int x = x0; x < x0 + pw && x < w; ++x)
					f[y * w + x] = noisy ? (byte)(rng() % 256) : v;
		}
		frames.push_back(f);
	}
	return frames;
}

// Frames of 4x4 blocks that are solid, two-coloured, or two-coloured per quadrant.
std::vector<std::vector<byte>> blockFrames(int w, int h, int count, unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<std::vector<byte>> frames;
	std::vector<byte> f(w * h, 0);
	for (int n = 0; n < count; ++n) {
		for (int by = 0; by < h / 4; ++by)
			for (int bx = 0; bx < w / 4; ++bx) {
				if (n > 0 && rng() % 3)
					continue; // unchanged
				const int kind = rng() % 3;
				byte c[8];
				for (byte &v : c)
					v = (byte)(rng() % 256);
				for (int y = 0; y < 4; ++y)
					for (int x = 0; x < 4; ++x) {
						const int q = (y < 2 ? 0 : 2) + (x >= 2 ? 1 : 0);
						const bool bit = rng() % 2;
						byte v = kind == 0 ? c[0] : kind == 1 ? c[bit] : c[q * 2 + bit];
						f[(by * 4 + y) * w + bx * 4 + x] = v;
					}
			}
		frames.push_back(f);
	}
	return frames;
}

// A film whose frames one codec's encoder wrote: every frame decodes to the picture encoded, and to what
// ffmpeg makes of the same file.
struct CodecCase : TestSupport::NamedCase {
	int width, height;
	const char *handler;
	std::vector<std::vector<byte>> (*frames)(int w, int h, int count, unsigned seed);
	int count;
	unsigned seed;
	Bytes (*encode)(const std::vector<byte> &frame, const std::vector<byte> *prev, int w, int h);
};

class AviCodecTest : public AviTest, public testing::WithParamInterface<CodecCase> {};

TEST_P(AviCodecTest, FramesMatchFfmpeg) {
	const CodecCase &c = GetParam();
	AviSpec spec;
	spec.width = c.width;
	spec.height = c.height;
	spec.handler = c.handler;
	spec.palette = testPalette();
	const auto frames = c.frames(c.width, c.height, c.count, c.seed);
	for (size_t i = 0; i < frames.size(); ++i)
		spec.frames.push_back(c.encode(frames[i], i ? &frames[i - 1] : nullptr, c.width, c.height));
	const Bytes file = buildAvi(spec);

	// Chunks decoded where a file in memory holds them, and read from one that is not.
	for (const bool inMemory : {true, false}) {
		Graphics::AviDecoder avi(&_mixer);
		ASSERT_TRUE(avi.loadStream(openAs(file, inMemory)));
		const auto ours = decodeAll(avi);
		ASSERT_EQ(frames.size(), ours.size());
		for (size_t i = 0; i < frames.size(); ++i)
			EXPECT_EQ(frames[i], ours[i]) << "frame " << i << (inMemory ? " in memory" : " read");
	}
	expectSameAsFfmpeg(file, spec.palette);
}

const CodecCase kCodecCases[] = {
    {{"Rle"}, 37, 21, "RLE ", patchyFrames, 12, 5, encodeRle},
    {{"Video1"}, 32, 24, "CRAM", blockFrames, 10, 9, encodeVideo1},
};

INSTANTIATE_TEST_SUITE_P(AviTest, AviCodecTest, testing::ValuesIn(kCodecCases), TestSupport::CaseName());

// One RLE frame of a 4x3 picture that starts all 9, decoded from codes.
std::vector<byte> rleFrame(const Bytes &codes, std::string *err = nullptr) {
	Graphics::MSRLEDecoder rle(4, 3, 8);
	const Bytes fill = {4, 9, 0, 0, 4, 9, 0, 0, 4, 9, 0, 1};
	Common::MemoryReadStream first(fill.data(), (uint32)fill.size());
	rle.decodeImage(&first);
	Common::MemoryReadStream in(codes.data(), (uint32)codes.size());
	Graphics::Surface *s = nullptr;
	const std::string e = TestSupport::stderrOf([&] { s = rle.decodeImage(&in); });
	if (err)
		*err = e;
	return std::vector<byte>((byte *)s->pixels, (byte *)s->pixels + 12);
}

TEST(MsRleCodes, EachCodeAsItsTableSays) {
	// Rows as the surface holds them: top row first; coding starts at the bottom row.
	struct Case {
		const char *name;
		Bytes codes;
		std::vector<byte> expected;
		const char *warning;
	} cases[] = {
	    {"end of picture first", {0, 1}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, ""},
	    {"run then end of line", {2, 5, 0, 0, 1, 6, 0, 1}, {9, 9, 9, 9, 6, 9, 9, 9, 5, 5, 9, 9}, ""},
	    {"absolute odd with pad", {0, 3, 1, 2, 3, 0, 1, 7, 0, 1}, {9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 7}, ""},
	    {"absolute even", {0, 4, 1, 2, 3, 4, 1, 7, 0, 1}, {9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 4}, ""},
	    // The fourth pixel of the bottom row runs on into the start of the row below it in memory.
	    {"delta right and up", {0, 2, 1, 1, 1, 4, 0, 1}, {9, 9, 9, 9, 9, 4, 9, 9, 9, 9, 9, 9}, ""},
	    {"run past the buffer end", {5, 7, 0, 1}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, ""},
	    {"run across the row edge", {0, 0, 6, 4, 0, 1}, {9, 9, 9, 9, 4, 4, 4, 4, 4, 4, 9, 9}, ""},
	    {"lines beyond the top",
	     {0, 0, 0, 0, 0, 0, 1, 3},
	     {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
	     "Next line is beyond picture bounds"},
	    {"skip beyond the top",
	     {0, 2, 0, 3, 1, 3},
	     {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
	     "Skip beyond picture bounds"},
	    {"no end code", {4, 1}, {9, 9, 9, 9, 9, 9, 9, 9, 1, 1, 1, 1}, "No end-of-picture code"},
	    {"absolute past the end skipped",
	     {0, 2, 2, 0, 0, 3, 1, 2, 3, 0, 1, 5, 0, 1},
	     {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 5, 9},
	     ""},
	};
	for (const Case &c : cases) {
		std::string err;
		EXPECT_EQ(c.expected, rleFrame(c.codes, &err)) << c.name;
		if (*c.warning)
			EXPECT_NE(std::string::npos, err.find(c.warning)) << c.name << ": " << err;
		else
			EXPECT_EQ("", err) << c.name;
	}
}

TEST(MsVideo1Codes, BlocksSkipsAndShortChunks) {
	// 8x8: four blocks, coded bottom row first: (0,1) (1,1) (0,0) (1,0) in block coordinates.
	Graphics::MSVideo1Decoder v1(10, 10, 8);
	Bytes codes = {
	    0x01, 0x00, 3, 4, // two colours, only the bottom-left pixel takes colour 0
	    7,    0x80,       // one colour
	    0x02, 0x84,       // skip two blocks
	};
	Common::MemoryReadStream in(codes.data(), (uint32)codes.size());
	Graphics::Surface *s = v1.decodeImage(&in);
	const byte *p = (const byte *)s->pixels;
	EXPECT_EQ(3, p[7 * 10 + 0]);
	EXPECT_EQ(4, p[7 * 10 + 1]);
	EXPECT_EQ(4, p[4 * 10 + 0]);
	EXPECT_EQ(7, p[4 * 10 + 4]);
	EXPECT_EQ(7, p[7 * 10 + 7]);
	EXPECT_EQ(0, p[0]);
	// The remainder rows and columns are never written.
	for (int i = 0; i < 10; ++i) {
		EXPECT_EQ(0, p[8 * 10 + i]);
		EXPECT_EQ(0, p[i * 10 + 9]);
	}

	// Eight colours: quadrant pairs bottom-left 0/1, bottom-right 2/3, top-left 4/5, top-right 6/7; all
	// bits set gives the first colour of each pair.
	Bytes eight = {0xFF, 0xFF, 10, 11, 12, 13, 14, 15, 16, 17,   0x00,
	               0x90, 20,   21, 22, 23, 24, 25, 26, 27, 0x02, 0x84};
	Common::MemoryReadStream in8(eight.data(), (uint32)eight.size());
	v1.decodeImage(&in8);
	EXPECT_EQ(10, p[7 * 10 + 0]);
	EXPECT_EQ(12, p[7 * 10 + 3]);
	EXPECT_EQ(14, p[4 * 10 + 0]);
	EXPECT_EQ(16, p[4 * 10 + 3]);
	// 0x9000: bit 12 (top row, first pixel) and bit 15 set in the second block.
	EXPECT_EQ(24, p[4 * 10 + 4]);
	EXPECT_EQ(27, p[4 * 10 + 6]);
	EXPECT_EQ(26, p[4 * 10 + 7]);
	EXPECT_EQ(21, p[7 * 10 + 4]);

	// A chunk that ends inside a block's colours leaves the rest as it was.
	Bytes cut = {0x00, 0x81, 0xFF, 0xFF, 1, 2, 3};
	Common::MemoryReadStream inCut(cut.data(), (uint32)cut.size());
	const std::string err = TestSupport::stderrOf([&] { v1.decodeImage(&inCut); });
	EXPECT_NE(std::string::npos, err.find("MS Video-1: Stream out of bounds (12 >= 7)")) << err;
	EXPECT_EQ(0, p[7 * 10 + 0]);
	EXPECT_EQ(21, p[7 * 10 + 4]);
}

TEST(MsVideo1Codes, ALongSkipCountsTheCurrentBlock) {
	// 0x8502 skips 258 blocks: of a 20x1 grid... the whole of this 64x64 picture (256 blocks) and more.
	Graphics::MSVideo1Decoder v1(64, 64, 8);
	Bytes fill;
	for (int i = 0; i < 256; ++i)
		fill.insert(fill.end(), {5, 0x80});
	Common::MemoryReadStream in(fill.data(), (uint32)fill.size());
	v1.decodeImage(&in);
	Bytes codes = {0xFF, 0x84, 9, 0x80}; // skip 255, then one colour for block 256 (the last one)
	Common::MemoryReadStream in2(codes.data(), (uint32)codes.size());
	const byte *p = (const byte *)v1.decodeImage(&in2)->pixels;
	EXPECT_EQ(5, p[63 * 64 + 59]);
	EXPECT_EQ(9, p[0 * 64 + 60]);
	EXPECT_EQ(5, p[0 * 64 + 59]);
}

TEST_F(AviTest, HeaderChunksReadersDoNotKnowAreSkipped) {
	AviSpec spec;
	spec.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	spec.frames.push_back(encodeRle(std::vector<byte>(16 * 8, 3), nullptr, 16, 8));
	spec.extraStrl = chunk("strn", Bytes{'v', 'i', 'd', 'e', 'o', 0, 'x'});
	append(spec.extraStrl, chunk("vprp", Bytes(68, 0)));
	append(spec.extraStrl, chunk("JUNK", Bytes(5, 0)));
	spec.betweenHeaderAndMovi = list("INFO", chunk("ISFT", Bytes{'t', 'e', 's', 't', 0}));
	append(spec.betweenHeaderAndMovi, chunk("JUNK", Bytes(3, 0)));
	spec.extraMovi = chunk("ix00", Bytes(9, 0));
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(memoryStream(buildAvi(spec))));
	EXPECT_EQ(16u, avi.getWidth());
	EXPECT_EQ(1u, avi.getFrameCount());
	EXPECT_EQ(10, avi.getFrameRate());
	EXPECT_EQ(10000, avi.getFrameDelay());
	EXPECT_FALSE(avi.decodeNextFrame());
	EXPECT_EQ(1, avi.getCurFrame());
	// A four-entry palette fills entries 0 to 3 and leaves the rest black.
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(3), "\x0a\x0b\x0c", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(4), "\x00\x00\x00", 3));
}

TEST_F(AviTest, LoadingRefusesWhatItCannotPlay) {
	struct Case {
		const char *name;
		AviSpec spec;
		const char *warning;
	};
	AviSpec lower;
	lower.handler = "rle ";
	lower.frames.push_back(Bytes{0, 1});
	AviSpec other = lower;
	other.handler = "IV32";
	for (const Case &c : {Case{"handler case", lower, "Unknown/Unhandled compression format 'rle '"},
	                      Case{"other handler", other, "Unknown/Unhandled compression format 'IV32'"}}) {
		Graphics::AviDecoder avi(&_mixer);
		bool ok = true;
		const std::string err =
		    TestSupport::stderrOf([&] { ok = avi.loadStream(memoryStream(buildAvi(c.spec))); });
		EXPECT_FALSE(ok) << c.name;
		EXPECT_NE(std::string::npos, err.find(c.warning)) << c.name << ": " << err;
		// The file stays open without a codec; its frames pass without pictures.
		EXPECT_EQ(0, avi.getCurFrame()) << c.name;
		EXPECT_FALSE(avi.decodeNextFrame()) << c.name;
		EXPECT_EQ(1, avi.getCurFrame()) << c.name;
	}
}

// A file cut anywhere before its 'movi' list begins does not load and is closed; cut anywhere after, it
// plays what it holds to the frame count. No cut is taken for a fault of the file's structure.
TEST_F(AviTest, EveryCutOfAFileFailsToLoadOrPlaysWhatItHolds) {
	AviSpec spec;
	spec.palette = {1, 2, 3, 4, 5, 6};
	spec.waveTag = 1;
	spec.frames = {encodeRle(std::vector<byte>(16 * 8, 3), nullptr, 16, 8), Bytes{0, 1}};
	spec.sound = {Bytes(5, 0x80), Bytes(4, 0x90)};
	spec.extraStrl = chunk("JUNK", Bytes(3, 0));
	Bytes rec = chunk("00pc", Bytes{0, 1, 0, 0, 9, 9, 9, 0});
	append(rec, chunk("00dc", Bytes{0, 1}));
	spec.extraMovi = list("rec ", rec);
	Bytes file = buildAvi(spec);
	file[48] = 3; // total frames: the spec's two and the one in the 'rec ' list
	const std::string movi = "movi";
	const size_t moviEnd = std::search(file.begin(), file.end(), movi.begin(), movi.end()) - file.begin() + 4;
	for (size_t cut = 0; cut < file.size(); ++cut) {
		Graphics::AviDecoder avi(&_mixer);
		Common::String fault;
		avi.setFatalSink(&fault);
		bool loaded = false;
		TestSupport::stderrOf([&] {
			loaded = avi.loadStream(memoryStream(Bytes(file.begin(), file.begin() + cut)));
			for (int i = 0; loaded && i < 5 && avi.getCurFrame() < (int32)avi.getFrameCount(); ++i)
				avi.decodeNextFrame();
		});
		EXPECT_EQ(cut >= moviEnd, loaded) << cut;
		EXPECT_STREQ("", fault.c_str()) << cut;
		EXPECT_EQ(loaded ? 3 : -1, avi.getCurFrame()) << cut;
	}
}

TEST_F(AviTest, AChunkCutShortByTheEndOfTheFileIsDecodedFromWhatItHolds) {
	AviSpec spec = smallPaletteSpec();
	spec.index = false;
	spec.frames.push_back(Bytes{4, 5, 0, 0, 4, 6, 0, 1});
	Bytes file = buildAvi(spec);
	file.resize(file.size() - 3); // the chunk ends after the bottom row and the first byte of the next run
	for (const bool inMemory : {true, false}) {
		Graphics::AviDecoder avi(&_mixer);
		ASSERT_TRUE(avi.loadStream(openAs(file, inMemory)));
		const std::string err = TestSupport::stderrOf([&] { avi.decodeNextFrame(); });
		EXPECT_NE(std::string::npos, err.find("No end-of-picture code")) << err;
		byte f[8];
		avi.copyFrameToBuffer(f, 0, 0, 4);
		EXPECT_EQ(std::vector<byte>({0, 0, 0, 0, 5, 5, 5, 5}), std::vector<byte>(f, f + 8))
		    << (inMemory ? "in memory" : "read");
	}
}

TEST_F(AviTest, EmptyChunksRepeatThePictureAndPaletteChangesApply) {
	AviSpec spec = smallPaletteSpec();
	spec.frames.push_back(Bytes{4, 1, 0, 0, 4, 1, 0, 1});
	spec.frames.push_back(Bytes{});
	spec.frames.push_back(Bytes{4, 2, 0, 0, 4, 2, 0, 1});
	spec.frames.push_back(Bytes{0, 1});
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(memoryStream(buildAvi(spec))));
	avi.decodeNextFrame();
	EXPECT_EQ(1, avi.getCurFrame());
	// The empty chunk and the next one go in one call, which shows the second picture.
	avi.decodeNextFrame();
	EXPECT_EQ(3, avi.getCurFrame());
	byte f[8];
	avi.copyFrameToBuffer(f, 0, 0, 4);
	EXPECT_EQ(2, f[0]);
	EXPECT_FALSE(avi.decodeNextFrame());
	EXPECT_EQ(4, avi.getCurFrame());
}

TEST_F(AviTest, PaletteChangeOfCountZeroReplaces256EntriesWithoutOverrun) {
	AviSpec spec = smallPaletteSpec();
	Bytes pc = {0x10, 0, 0, 0}; // first 16, count 256: entries past 255 are read and dropped
	for (int i = 0; i < 256; ++i)
		pc.insert(pc.end(), {(byte)i, 0x11, 0x22, 0});
	// The palette chunk goes in front of the one frame, which the header then does not count: its frame
	// count in 'avih' (offset 48 of the file) is set by hand.
	spec.extraMovi = chunk("00pc", pc);
	append(spec.extraMovi, chunk("00dc", Bytes{0, 1}));
	Bytes built = buildAvi(spec);
	built[48] = 1;
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(memoryStream(built)));
	EXPECT_FALSE(avi.decodeNextFrame());
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x10), "\x00\x11\x22", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0xFF), "\xef\x11\x22", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x0F), &testPalette()[0x0F * 3], 3));
}

TEST_F(AviTest, APaletteChangeCutShortByTheFileEndsInBlack) {
	AviSpec spec = smallPaletteSpec();
	spec.index = false;
	// Four entries from 0x10, of which the file holds one and two bytes; the header counts one frame.
	spec.extraMovi = chunk("00pc", Bytes{0x10, 4, 0, 0, 1, 2, 3, 0, 4, 5});
	Bytes built = buildAvi(spec);
	built[48] = 1;
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(new ScribblingStream(built)));
	TestSupport::stderrOf([&] { avi.decodeNextFrame(); });
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x10), "\x01\x02\x03", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x11), "\x04\x05\x00", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x12), "\x00\x00\x00", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x13), "\x00\x00\x00", 3));
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(0x14), &testPalette()[0x14 * 3], 3));
}

TEST_F(AviTest, PcmSoundIsQueuedInTheLayoutItsFormatNames) {
	struct Case {
		uint16 channels, bits;
		Bytes data;
		std::vector<int16> expected;
	} cases[] = {
	    {1, 8, {0x80, 0xFF, 0x00}, {0, 0x7F00, -0x8000}},
	    {2, 8, {0x90, 0x70, 0x80, 0x81}, {0x1000, -0x1000, 0, 0x100}},
	    {1, 16, {0x34, 0x12, 0xFF, 0xFF}, {0x1234, -1}},
	    {2, 16, {0x01, 0x00, 0x02, 0x80, 0x03, 0x00, 0xFE, 0x7F}, {1, -0x7FFE, 3, 0x7FFE}},
	};
	for (const Case &c : cases) {
		AviSpec spec;
		spec.waveTag = 1;
		spec.channels = c.channels;
		spec.bitsPerSample = c.bits;
		spec.frames = {Bytes{0, 1}, Bytes{0, 1}};
		spec.sound = {c.data, Bytes(1, 0x80)}; // the odd second chunk is padded
		Graphics::AviDecoder avi(&_mixer);
		ASSERT_TRUE(avi.loadStream(memoryStream(buildAvi(spec))));
		ASSERT_NE(nullptr, _mixer.stream);
		EXPECT_EQ(c.channels == 2, _mixer.stream->isStereo());
		EXPECT_EQ(11025, _mixer.stream->getRate());
		avi.decodeNextFrame();
		EXPECT_EQ(c.expected, _mixer.drain((int)c.expected.size())) << c.channels << "x" << c.bits;
		avi.decodeNextFrame();
		EXPECT_EQ(2, avi.getCurFrame());
		avi.closeFile();
		EXPECT_EQ(nullptr, _mixer.stream);
	}
}

TEST_F(AviTest, OtherSoundFormatsPlayTheVideoSilently) {
	struct Case {
		uint16 tag, channels, bits;
		const char *warning;
	} cases[] = {{2, 1, 4, "Unsupported AVI audio format 2"},
	             {1, 1, 24, "Unsupported AVI PCM sound: 1 channels of 24 bits"},
	             {1, 6, 16, "Unsupported AVI PCM sound: 6 channels of 16 bits"}};
	for (const Case &c : cases) {
		AviSpec spec;
		spec.waveTag = c.tag;
		spec.channels = c.channels;
		spec.bitsPerSample = c.bits;
		spec.frames = {Bytes{0, 1}};
		spec.sound = {Bytes(6, 1)};
		Graphics::AviDecoder avi(&_mixer);
		bool ok = false;
		const std::string err =
		    TestSupport::stderrOf([&] { ok = avi.loadStream(memoryStream(buildAvi(spec))); });
		EXPECT_TRUE(ok);
		EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		EXPECT_EQ(0, _mixer.playCount);
		EXPECT_FALSE(avi.decodeNextFrame());
		EXPECT_EQ(1, avi.getCurFrame());
	}
}

TEST_F(AviTest, TheSoundClockDrivesTheLag) {
	AviSpec spec;
	spec.waveTag = 1;
	spec.frames = {Bytes{0, 1}, Bytes{0, 1}};
	spec.sound = {Bytes(4, 0x80)};
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(memoryStream(buildAvi(spec))));
	avi.decodeNextFrame();
	_mixer.elapsedMs = 30;
	EXPECT_EQ(10000 - 3000, avi.getAudioLag());
	// A mixer that refuses the sound (no output) leaves the clock to the wall clock.
	RecordingMixer refusing;
	refusing.refuse = true;
	Graphics::AviDecoder quiet(&refusing);
	ASSERT_TRUE(quiet.loadStream(memoryStream(buildAvi(spec))));
	quiet.decodeNextFrame();
	_sys.advanceMillis(40);
	EXPECT_EQ(10000 - 4000, quiet.getAudioLag());
	EXPECT_EQ(1, refusing.playCount);
}

TEST_F(AviTest, FilesOpenThroughTheSearchSet) {
	AviSpec spec;
	spec.frames = {Bytes{0, 1}};
	const Bytes file = buildAvi(spec);
	Common::SearchManager::instance().add(
	    "videos",
	    new FsTestSupport::FakeArchive("videos", {{"intro.avi", std::string(file.begin(), file.end())}}));
	Graphics::AviDecoder avi(&_mixer);
	EXPECT_FALSE(avi.loadFile("missing.avi"));
	EXPECT_TRUE(avi.loadFile("intro.avi"));
	EXPECT_EQ(0, avi.getCurFrame());
	Common::SearchManager::destroy();
}

TEST_F(AviTest, FfmpegFilesLoadAndTheirSixteenBitVideo1IsFatal) {
	if (!haveFfmpeg())
		GTEST_SKIP() << "ffmpeg is not available";
	const std::string path = _tree.path("ff.avi");
	// ffmpeg's file carries 'vprp', 'JUNK' with an index, an 'odml' list and a 'LIST INFO'.
	const std::string make =
	    "ffmpeg -v error -y -f lavfi -i testsrc=size=32x16:rate=10:duration=0.5 -f lavfi -i "
	    "sine=frequency=440:sample_rate=11025:duration=0.5 -c:v msvideo1 -tag:v CRAM -c:a "
	    "pcm_s16le -ac 2 '" +
	    path + "'";
	ASSERT_EQ(0, system(make.c_str()));
	const Bytes file = TestSupport::readFileBytes(path);
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(memoryStream(file)));
	EXPECT_EQ(32u, avi.getWidth());
	EXPECT_EQ(5u, avi.getFrameCount());
	EXPECT_EQ(10, avi.getFrameRate());
	ASSERT_NE(nullptr, _mixer.stream);
	EXPECT_TRUE(_mixer.stream->isStereo());
	EXPECT_EXIT(avi.decodeNextFrame(), ::testing::ExitedWithCode(1), "Unhandled MS Video-1 16bpp encoding");
	// The checking form reports the same fault and closes the video.
	Common::String fault;
	avi.setFatalSink(&fault);
	EXPECT_FALSE(avi.decodeNextFrame());
	EXPECT_STREQ("Unhandled MS Video-1 16bpp encoding", fault.c_str());
	EXPECT_EQ(-1, avi.getCurFrame());
}

// A movi list whose chunks are given here; the header counts frames frames.
Bytes aviWithMovi(const Bytes &movi, byte frames, uint16 bitCount = 8) {
	AviSpec spec;
	spec.width = 4;
	spec.height = 2;
	spec.bitCount = bitCount;
	spec.extraMovi = movi;
	Bytes built = buildAvi(spec);
	built[48] = frames; // total frames of 'avih'
	return built;
}

TEST_F(AviTest, RecListsGroupTheChunksOfAFrame) {
	Bytes rec = chunk("00dc", Bytes{4, 7, 0, 0, 4, 7, 0, 1});
	append(rec, chunk("00dc", Bytes{4, 8, 0, 1}));
	Bytes movi = list("rec ", rec);
	append(movi, chunk("00dc", Bytes{4, 9, 0, 1}));
	Graphics::AviDecoder avi(&_mixer);
	ASSERT_TRUE(avi.loadStream(memoryStream(aviWithMovi(movi, 3))));
	// The whole list is read in one call; the last picture inside it is shown.
	avi.decodeNextFrame();
	EXPECT_EQ(2, avi.getCurFrame());
	byte f[8];
	avi.copyFrameToBuffer(f, 0, 0, 4);
	EXPECT_EQ(7, f[0]);
	EXPECT_EQ(8, f[4]);
	EXPECT_FALSE(avi.decodeNextFrame());
	avi.copyFrameToBuffer(f, 0, 0, 4);
	EXPECT_EQ(9, f[4]);
	// Past the last chunk every call still counts one frame, with a warning.
	Graphics::AviDecoder shortAvi(&_mixer);
	ASSERT_TRUE(shortAvi.loadStream(memoryStream(aviWithMovi(Bytes(), 2))));
	const std::string err = TestSupport::stderrOf([&] { shortAvi.decodeNextFrame(); });
	EXPECT_NE(std::string::npos, err.find("No video frame found")) << err;
	EXPECT_EQ(1, shortAvi.getCurFrame());
}

TEST_F(AviTest, StructuralFaultsAreFatal) {
	AviSpec spec;
	spec.frames = {Bytes{0, 1}};
	Bytes notAvi = buildAvi(spec);
	memcpy(&notAvi[8], "WAVE", 4);
	Bytes midi = buildAvi(spec);
	const std::string vids = "vids", strfTag = "strf";
	const auto at = std::search(midi.begin(), midi.end(), vids.begin(), vids.end());
	memcpy(&*at, "mids", 4);
	Bytes noStrf = buildAvi(spec);
	const auto strf = std::search(noStrf.begin(), noStrf.end(), strfTag.begin(), strfTag.end());
	memcpy(&*strf, "strx", 4);
	struct Case {
		Bytes file;
		const char *message;
	} cases[] = {{notAvi, "RIFF file is not an AVI video"},
	             {midi, "Unhandled MIDI/Text stream"},
	             {noStrf, "Could not find STRF tag"}};
	for (const Case &c : cases) {
		Graphics::AviDecoder avi(&_mixer);
		EXPECT_EXIT(avi.loadStream(memoryStream(c.file)), ::testing::ExitedWithCode(1), c.message);
		Common::String fault;
		avi.setFatalSink(&fault);
		EXPECT_FALSE(avi.loadStream(memoryStream(c.file)));
		EXPECT_STREQ(c.message, fault.c_str());
	}

	// Faults met while the frames are read.
	const Case playing[] = {
	    {aviWithMovi(list("reck", chunk("00dc", Bytes{0, 1})), 1), "Expected 'rec ' LIST"},
	    {aviWithMovi(chunk("00dc", Bytes{0, 1}), 1, 16), "Unhandled 16 bit Microsoft RLE encoding"}};
	for (const Case &c : playing) {
		Graphics::AviDecoder avi(&_mixer);
		ASSERT_TRUE(avi.loadStream(memoryStream(c.file)));
		EXPECT_EXIT(avi.decodeNextFrame(), ::testing::ExitedWithCode(1), c.message);
		Common::String fault;
		avi.setFatalSink(&fault);
		EXPECT_FALSE(avi.decodeNextFrame());
		EXPECT_STREQ(c.message, fault.c_str());
	}
}

} // namespace
