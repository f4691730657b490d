// The FLC reader: files written by the encoders of flic_builder.h (whole and packet palettes, byte-run
// frames, word deltas, postage stamps, the ring frame) decoded frame by frame and compared pixel for pixel
// with ffmpeg's decoding; timing, looping, the delta opcodes, dirty rectangles and broken files.
#include "graphics/video/flic_decoder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>

#include "core/memstream.h"
#include "files/archive.h"
#include "test/files/fake_archive.h"
#include "test/graphics/video/decoder_fixture.h"
#include "test/graphics/video/flic_builder.h"
#include "test/support/capture_output.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace VideoTest;

bool sameRect(const Common::Rect &a, const Common::Rect &b) {
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<Common::Rect> dirtyRectsOf(const Graphics::FlicDecoder &flic) {
	std::vector<Common::Rect> rects;
	for (const Common::Rect &r : flic.getDirtyRects())
		rects.push_back(r);
	return rects;
}

// A film of the picture as a byte run, one frame of the word delta, then the ring frame.
Bytes deltaFilm(const std::vector<byte> &picture, int w, int h, const Bytes &delta) {
	return buildFlic(w, h, 10,
	                 {flicFrame({flicSubChunk(15, flicByteRun(picture, w, h))}),
	                  flicFrame({flicSubChunk(7, delta)}), flicFrame({})});
}

// Pictures with flat areas, stripes and noise moving between frames, so that every run and packet kind
// appears.
std::vector<std::vector<byte>> makePictures(int width, int height, int count, unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<std::vector<byte>> pics;
	std::vector<byte> f(width * height);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			f[y * width + x] = (byte)((x / 8 + y / 4) & 1 ? 7 : 200 + x / 16);
	for (int n = 0; n < count; ++n) {
		for (int p = 0; p < 4; ++p) {
			const int bx = (int)(rng() % (width - 8)), by = (int)(rng() % (height - 4));
			const int bw = 2 + (int)(rng() % 30), bh = 1 + (int)(rng() % 8);
			const byte a = (byte)rng(), b = (byte)rng();
			const int kind = (int)(rng() % 3);
			for (int y = by; y < std::min(height, by + bh); ++y)
				for (int x = bx; x < std::min(width, bx + bw); ++x)
					f[y * width + x] = kind == 0 ? a : kind == 1 ? ((x / 2) & 1 ? a : b) : (byte)rng();
		}
		pics.push_back(f);
	}
	return pics;
}

class FlicTest : public DecoderTest {
protected:
	TestSupport::TempDir _tree;
};

TEST_F(FlicTest, EveryFrameMatchesFfmpeg) {
	const int w = 64, h = 40;
	const auto pics = makePictures(w, h, 6, 5);
	std::vector<byte> pal = randomPalette(9);
	std::vector<std::vector<byte>> palettes;
	std::vector<Bytes> frames;
	// Frame 1: whole palette, byte run and a postage stamp; then deltas, a palette change in packets, and
	// a byte-run frame in the middle; the ring frame goes from the last picture back to the first.
	frames.push_back(
	    flicFrame({flicSubChunk(4, flicWholePalette(pal)), flicSubChunk(15, flicByteRun(pics[0], w, h)),
	               flicSubChunk(18, Bytes(20, 0x33))}));
	palettes.push_back(pal);
	for (int i = 1; i < 6; ++i) {
		std::vector<Bytes> subs;
		if (i == 2) {
			std::vector<FlicPalettePacket> packets = {{10, 2, Bytes(6, 0x40)}, {5, 1, Bytes{1, 2, 3}}};
			memset(&pal[10 * 3], 0x40, 6);
			memcpy(&pal[17 * 3], "\x01\x02\x03", 3);
			subs.push_back(flicSubChunk(4, flicPalettePackets(packets)));
		}
		subs.push_back(i == 4 ? flicSubChunk(15, flicByteRun(pics[i], w, h))
		                      : flicSubChunk(7, flicDelta(pics[i - 1], pics[i], w, h)));
		frames.push_back(flicFrame(subs));
		palettes.push_back(pal);
	}
	frames.push_back(flicFrame({flicSubChunk(7, flicDelta(pics[5], pics[0], w, h))}));
	palettes.push_back(pal);
	const Bytes file = buildFlic(w, h, 70, frames);

	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(file)));
	EXPECT_EQ(6u, flic.getFrameCount());
	std::vector<Bytes> ours;
	for (int i = 0; i < 7; ++i) {
		flic.decodeNextFrame();
		const std::vector<byte> f = frameOf(flic);
		EXPECT_EQ(pics[i % 6], f) << "frame " << i;
		ours.push_back(toRGB(f.data(), f.size(), flic.getPalette()));
		EXPECT_EQ(0, memcmp(palettes[i].data(), flic.getPalette(), 768)) << "frame " << i;
	}
	EXPECT_TRUE(flic.paletteChanged());

	if (!haveFfmpeg())
		GTEST_SKIP() << "ffmpeg is not available";
	const std::string path = _tree.path("clip.flc");
	writeFile(path, file);
	const Bytes theirs = ffmpegFrames(path);
	const size_t frameBytes = w * h * 3;
	ASSERT_EQ(ours.size() * frameBytes, theirs.size());
	for (size_t i = 0; i < ours.size(); ++i)
		EXPECT_TRUE(std::equal(ours[i].begin(), ours[i].end(), theirs.begin() + i * frameBytes))
		    << "frame " << i;
}

TEST_F(FlicTest, TimingComesFromTheHeaderAndFrameDelays) {
	struct Case {
		uint32 speed;
		uint16 delay;
		int32 frameDelay, frameRate;
	} cases[] = {{100, 0, 10000, 10}, {30, 0, 3000, 33}, {100, 50, 5000, 20}, {7, 3, 300, 333}};
	for (const Case &c : cases) {
		const std::vector<byte> pic(16 * 4, 1);
		const Bytes file = buildFlic(
		    16, 4, c.speed, {flicFrame({flicSubChunk(15, flicByteRun(pic, 16, 4))}, c.delay), flicFrame({})});
		Graphics::FlicDecoder flic;
		ASSERT_TRUE(flic.loadStream(memoryStream(file)));
		EXPECT_EQ((int32)c.speed * 100, flic.getFrameDelay());
		flic.decodeNextFrame();
		EXPECT_EQ(c.frameDelay, flic.getFrameDelay()) << c.speed << "/" << c.delay;
		EXPECT_EQ(c.frameRate, flic.getFrameRate()) << c.speed << "/" << c.delay;
		flic.decodeNextFrame(); // delay 0 keeps the timing
		EXPECT_EQ(c.frameDelay, flic.getFrameDelay());
	}
}

TEST_F(FlicTest, TheAnimationLoopsThroughTheRingFrameAndResets) {
	std::vector<Bytes> frames;
	for (int i = 0; i < 4; ++i) {
		const std::vector<byte> pic(8 * 2, (byte)(i % 3 + 1));
		frames.push_back(flicFrame({flicSubChunk(15, flicByteRun(pic, 8, 2))}));
	}
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(buildFlic(8, 2, 10, frames))));
	const int32 numbers[] = {1, 2, 3, 1, 2, 3, 1, 2};
	const bool results[] = {true, true, false, true, true, false, true, true};
	const byte colours[] = {1, 2, 3, 1, 2, 3, 1, 2};
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ(results[i], flic.decodeNextFrame()) << i;
		EXPECT_EQ(numbers[i], flic.getCurFrame()) << i;
		EXPECT_EQ(colours[i], frameOf(flic)[0]) << i;
	}
	flic.reset();
	EXPECT_EQ(0, flic.getCurFrame());
	_sys.advanceMillis(500);
	flic.decodeNextFrame();
	EXPECT_EQ(1, flic.getCurFrame());
	EXPECT_EQ(1, frameOf(flic)[0]);
}

TEST_F(FlicTest, PalettePacketsSetOnlyTheirEntries) {
	const std::vector<byte> whole = randomPalette(3);
	Bytes three(9);
	for (int i = 0; i < 9; ++i)
		three[i] = (byte)(0xA0 + i);
	const std::vector<Bytes> palettes = {
	    flicWholePalette(whole), flicPalettePackets({{10, 2, Bytes(three.begin(), three.begin() + 6)}}),
	    flicPalettePackets({{1, 0, {}}, {19, 1, Bytes{9, 9, 9}}}), // count 0 copies nothing in this form
	    flicPalettePackets({{254, 3, three}}),                     // entries 254, 255; nothing past the end
	};
	std::vector<Bytes> frames;
	for (const Bytes &p : palettes)
		frames.push_back(flicFrame({flicSubChunk(4, p)}));
	frames.push_back(flicFrame({}));
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(buildFlic(8, 2, 10, frames))));
	EXPECT_FALSE(flic.paletteChanged());
	std::vector<byte> expect = whole;
	flic.decodeNextFrame();
	EXPECT_EQ(0, memcmp(expect.data(), flic.getPalette(), 768));
	EXPECT_TRUE(flic.paletteChanged());
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(5), &whole[15], 3));
	flic.decodeNextFrame();
	memcpy(&expect[30], three.data(), 6);
	EXPECT_EQ(0, memcmp(expect.data(), flic.getPalette(), 768));
	flic.decodeNextFrame();
	memcpy(&expect[60], "\x09\x09\x09", 3);
	EXPECT_EQ(0, memcmp(expect.data(), flic.getPalette(), 768));
	flic.decodeNextFrame();
	memcpy(&expect[254 * 3], three.data(), 6);
	EXPECT_EQ(0, memcmp(expect.data(), flic.getPalette(), 768));
}

TEST_F(FlicTest, WordDeltaOpcodesAndDirtyRectangles) {
	const int w = 320, h = 8;
	std::vector<byte> base(w * h, 0x55);
	Bytes delta;
	putLE16(delta, 2);      // two lines with packets
	putLE16(delta, 0xFFFD); // skip three lines: line 3
	putLE16(delta, 0x8012); // last pixel of line 3
	putLE16(delta, 0x4000); // ignored
	putLE16(delta, 2);      // two packets
	delta.push_back(4);     // column 4
	delta.push_back((byte)-3);
	putLE16(delta, 0x0201); // 01 02 01 02 01 02 at 4..9
	delta.push_back(2);     // column 12
	delta.push_back(1);
	delta.push_back(0xAA);
	delta.push_back(0xBB);
	putLE16(delta, 1);    // line 4: one packet
	delta.push_back(250); // column 250
	delta.push_back(2);
	Bytes four = {1, 2, 3, 4};
	append(delta, four);

	const Bytes file = deltaFilm(base, w, h, delta);
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(file)));
	flic.decodeNextFrame();
	ASSERT_EQ(1u, flic.getDirtyRects().size());
	EXPECT_TRUE(sameRect(*flic.getDirtyRects().begin(), Common::Rect(0, 0, w, h)));
	std::vector<byte> screen(400 * h, 0);
	flic.copyDirtyRectsToBuffer(screen.data(), 400);
	EXPECT_TRUE(flic.getDirtyRects().empty());
	EXPECT_EQ(0x55, screen[7 * 400 + 319]);
	EXPECT_EQ(0, screen[7 * 400 + 320]);

	flic.decodeNextFrame();
	std::vector<byte> expect = base;
	expect[3 * w + 319] = 0x12;
	const byte fill[] = {1, 2, 1, 2, 1, 2, 0x55, 0x55, 0xAA, 0xBB};
	memcpy(&expect[3 * w + 4], fill, sizeof(fill));
	memcpy(&expect[4 * w + 250], four.data(), 4);
	EXPECT_EQ(expect, frameOf(flic));
	const std::vector<Common::Rect> rects = dirtyRectsOf(flic);
	const std::vector<Common::Rect> want = {Common::Rect(319, 3, 320, 4), Common::Rect(4, 3, 10, 4),
	                                        Common::Rect(12, 3, 14, 4), Common::Rect(250, 4, 254, 5)};
	ASSERT_EQ(want.size(), rects.size());
	for (size_t i = 0; i < want.size(); ++i)
		EXPECT_TRUE(sameRect(want[i], rects[i])) << i;
	std::vector<byte> screen2(400 * h, 0);
	flic.copyDirtyRectsToBuffer(screen2.data(), 400);
	EXPECT_EQ(0x12, screen2[3 * 400 + 319]);
	EXPECT_EQ(2, screen2[3 * 400 + 5]);
	EXPECT_EQ(0, screen2[3 * 400 + 10]); // not dirty
	EXPECT_EQ(4, screen2[4 * 400 + 253]);
}

// A literal packet that the end of its chunk cuts short writes what it holds, and that part is dirty.
TEST_F(FlicTest, ACutLiteralPacketMarksWhatItWrote) {
	const int w = 16, h = 2;
	const std::vector<byte> base(w * h, 5);
	Bytes delta;
	putLE16(delta, 1);
	putLE16(delta, 1);
	delta.push_back(2); // column 2
	delta.push_back(3); // three words, of which two follow
	append(delta, Bytes{1, 2, 3, 4});
	const Bytes file = deltaFilm(base, w, h, delta);
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(file)));
	flic.decodeNextFrame();
	std::vector<byte> screen(w * h, 0);
	flic.copyDirtyRectsToBuffer(screen.data(), w);
	flic.decodeNextFrame();
	std::vector<byte> expect = base;
	memcpy(&expect[2], "\x01\x02\x03\x04", 4);
	EXPECT_EQ(expect, frameOf(flic));
	flic.copyDirtyRectsToBuffer(screen.data(), w);
	EXPECT_EQ(expect, screen);
}

// A frame of more packets than the rectangles kept folds them into their bounding rectangle: the list
// stays bounded and inside the picture, and copying it out still brings every changed pixel.
TEST_F(FlicTest, ManyPacketsFoldIntoRectanglesThatCoverEveryChange) {
	const int w = 64, h = 48, pitch = w + 8;
	const std::vector<byte> base(w * h, 3);
	std::vector<byte> next = base;
	// 16 lines of 16 packets of one word each, more than the list holds.
	for (int y = 0; y < h; y += 3)
		for (int x = 0; x < w; x += 4)
			next[y * w + x] = (byte)(10 + x / 4);
	const Bytes file = deltaFilm(base, w, h, flicDelta(base, next, w, h));
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(file)));
	flic.decodeNextFrame();
	std::vector<byte> screen(pitch * h, 0xEE);
	flic.copyDirtyRectsToBuffer(screen.data(), pitch);
	std::fill(screen.begin(), screen.end(), 0xEE);

	flic.decodeNextFrame();
	ASSERT_EQ(next, frameOf(flic));
	EXPECT_LE(flic.getDirtyRects().size(), Graphics::DirtyRects::kCapacity);
	for (const Common::Rect &r : flic.getDirtyRects())
		EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.isValidRect());
	flic.copyDirtyRectsToBuffer(screen.data(), pitch);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			if (next[y * w + x] != base[y * w + x]) {
				ASSERT_EQ(next[y * w + x], screen[y * pitch + x]) << x << "," << y;
			}
		}
		for (int x = w; x < pitch; ++x)
			ASSERT_EQ(0xEE, screen[y * pitch + x]) << x << "," << y;
	}
}

TEST_F(FlicTest, HeadersThatCannotBePlayedAreRefused) {
	const Bytes frame = flicFrame({});
	struct Case {
		Bytes file;
		const char *warning;
	} cases[] = {
	    {buildFlic(8, 2, 10, {frame, frame}, 0xAF11), "attempted to load non-FLC data (type = 0xAF11)"},
	    {buildFlic(8, 2, 10, {frame, frame}, 0x0012), "attempted to load non-FLC data (type = 0x0012)"},
	    {buildFlic(8, 2, 10, {frame, frame}, 0xAF12, 16),
	     "attempted to load an FLC with a palette of color depth 16. Only 8-bit color palettes are "
	     "supported"},
	    {buildFlic(8, 2, 0, {frame, frame}), "unsupported FLC header"},
	    {buildFlic(8, 2, 0x40000000, {frame, frame}), "unsupported FLC header"},
	    {buildFlic(0, 2, 10, {frame, frame}), "unsupported FLC header"},
	};
	for (const Case &c : cases) {
		Graphics::FlicDecoder flic;
		bool loaded = true;
		const std::string err =
		    TestSupport::stderrOf([&] { loaded = flic.loadStream(memoryStream(c.file)); });
		EXPECT_FALSE(loaded);
		EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		EXPECT_EQ(0u, flic.getWidth());
		EXPECT_FALSE(flic.decodeNextFrame());
	}
	Graphics::FlicDecoder flic;
	EXPECT_FALSE(flic.loadStream(nullptr));
	EXPECT_FALSE(flic.loadFile("missing.flc"));
}

TEST_F(FlicTest, FilesOpenThroughTheSearchSet) {
	const std::vector<byte> pic(4 * 2, 9);
	const Bytes file =
	    buildFlic(4, 2, 10, {flicFrame({flicSubChunk(15, flicByteRun(pic, 4, 2))}), flicFrame({})});
	Common::SearchManager::instance().add(
	    "anims",
	    new FsTestSupport::FakeArchive("anims", {{"intro.flc", std::string(file.begin(), file.end())}}));
	Graphics::FlicDecoder flic;
	EXPECT_FALSE(flic.loadFile("missing.flc"));
	ASSERT_TRUE(flic.loadFile("intro.flc"));
	flic.decodeNextFrame();
	EXPECT_EQ(pic, frameOf(flic));
	flic.closeFile();
	EXPECT_EQ(0u, flic.getWidth());
	Common::SearchManager::destroy();
}

// Sizes and chunks that do not fit are skipped or refused without reading or writing outside the data.
TEST_F(FlicTest, BrokenChunksAreSkippedOrRefused) {
	const int w = 16, h = 4;
	std::vector<byte> pic(w * h, 3);
	const Bytes run = flicSubChunk(15, flicByteRun(pic, w, h));
	Bytes tiny; // a sub-chunk whose size is below its own header
	putLE32(tiny, 3);
	putLE16(tiny, 15);
	Bytes huge; // one that claims more than the file holds
	putLE32(huge, 0xFFFFFFF0);
	putLE16(huge, 15);
	Bytes wild; // runs and packets past the picture and past their data
	putLE16(wild, 3);
	putLE16(wild, 1);
	wild.push_back(14);
	wild.push_back(5); // 10 bytes from column 14: only 2 inside the line
	for (int i = 0; i < 10; ++i)
		wild.push_back((byte)(0x60 + i));
	putLE16(wild, 0xFFF0); // skip far below the picture
	putLE16(wild, 1);
	wild.push_back(0);
	wild.push_back((byte)-100);
	putLE16(wild, 0x7777);
	putLE16(wild, 1);
	wild.push_back(0);
	wild.push_back(100);         // more words than the chunk holds
	Bytes longRun = {1, 127, 9}; // one packet of 127 on a 64-pixel picture
	const std::vector<Bytes> frames = {
	    flicFrame({run}),
	    flicFrame({flicSubChunk(7, wild)}),
	    flicFrame({tiny, run}),
	    flicFrame({huge}),
	    flicFrame({flicSubChunk(15, longRun)}, 0, 64, 64), // an override larger than the picture
	    flicFrame({}),
	};
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(buildFlic(w, h, 10, frames))));
	flic.decodeNextFrame();
	flic.decodeNextFrame();
	pic[14] = 0x60;
	pic[15] = 0x61;
	EXPECT_EQ(pic, frameOf(flic));
	std::string err = TestSupport::stderrOf([&] { flic.decodeNextFrame(); });
	EXPECT_NE(std::string::npos, err.find("broken subchunk (size 3)")) << err;
	EXPECT_EQ(3, flic.getCurFrame());
	err = TestSupport::stderrOf([&] { flic.decodeNextFrame(); });
	EXPECT_NE(std::string::npos, err.find("broken subchunk")) << err;
	err = TestSupport::stderrOf([&] { flic.decodeNextFrame(); });
	EXPECT_NE(std::string::npos, err.find("does not fit")) << err;
	EXPECT_EQ((uint32)w, flic.getWidth());
	EXPECT_EQ(std::vector<byte>(w * h, 9), frameOf(flic));
	EXPECT_EQ(5, flic.getCurFrame());
}

// A frame or sub-chunk of a type the reader does not know ends the program; with a sink the message goes
// there and decoding stops.
TEST_F(FlicTest, UnknownChunkTypesAreFatal) {
	Bytes badFrame = flicFrame({});
	badFrame[4] = 0x00;
	badFrame[5] = 0xF1;
	const Bytes badSubChunk = flicFrame({flicSubChunk(0x33, Bytes(5, 1))});
	struct Case {
		Bytes frame;
		const char *message;
	} cases[] = {
	    {badFrame, "FlicDecoder::decodeFrame(): unknown main chunk type (type = 0xF100)"},
	    {badSubChunk, "FlicDecoder::decodeFrame(): unknown subchunk type (type = 0x33)"},
	};
	for (const Case &c : cases) {
		const Bytes file = buildFlic(8, 2, 10, {c.frame, c.frame});
		Graphics::FlicDecoder flic;
		Common::String fault;
		flic.setFatalSink(&fault);
		ASSERT_TRUE(flic.loadStream(memoryStream(file)));
		EXPECT_FALSE(flic.decodeNextFrame());
		EXPECT_STREQ(c.message, fault.c_str());
		const int32 frame = flic.getCurFrame();
		EXPECT_FALSE(flic.decodeNextFrame());
		EXPECT_EQ(frame, flic.getCurFrame());

		EXPECT_EXIT(
		    {
			    Graphics::FlicDecoder unguarded;
			    unguarded.loadStream(memoryStream(file));
			    unguarded.decodeNextFrame();
		    },
		    ::testing::ExitedWithCode(1), literally(c.message));
	}
}

// A frame header that changes the picture's size lays every row out anew: the rectangles noted at the
// old size give way to the whole new picture, and copying them stays inside it.
TEST_F(FlicTest, ASizeOverrideMakesTheWholeNewPictureDirty) {
	const std::vector<byte> pic(10 * 10, 4);
	Bytes delta; // line 1 of the 20x5 picture: two words at column 6
	putLE16(delta, 1);
	putLE16(delta, 0xFFFF);
	putLE16(delta, 1);
	delta.push_back(6);
	delta.push_back(2);
	append(delta, Bytes{7, 8, 9, 10});
	const Bytes file = buildFlic(10, 10, 10,
	                             {flicFrame({flicSubChunk(15, flicByteRun(pic, 10, 10))}),
	                              flicFrame({flicSubChunk(7, delta)}, 0, 20, 5), flicFrame({})});
	Graphics::FlicDecoder flic;
	ASSERT_TRUE(flic.loadStream(memoryStream(file)));
	flic.decodeNextFrame();
	flic.decodeNextFrame();
	ASSERT_EQ(20u, flic.getWidth());
	ASSERT_EQ(5u, flic.getHeight());
	const std::vector<Common::Rect> rects = dirtyRectsOf(flic);
	ASSERT_EQ(2u, rects.size());
	EXPECT_TRUE(sameRect(Common::Rect(0, 0, 20, 5), rects[0]));
	EXPECT_TRUE(sameRect(Common::Rect(6, 1, 10, 2), rects[1]));

	std::vector<byte> screen(20 * 10, 0xEE);
	flic.copyDirtyRectsToBuffer(screen.data(), 20);
	std::vector<byte> expect(20 * 5, 4);
	memcpy(&expect[1 * 20 + 6], "\x07\x08\x09\x0A", 4);
	EXPECT_EQ(expect, std::vector<byte>(screen.begin(), screen.begin() + 20 * 5));
	EXPECT_EQ(std::vector<byte>(20 * 5, 0xEE), std::vector<byte>(screen.begin() + 20 * 5, screen.end()));
}

} // namespace
