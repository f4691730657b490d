// The IMD reader: films written byte by byte (header variants, frame records, every picture mode,
// LZ77 in both variants, palettes, sound slices through a recording mixer), seeking and copying the
// frame out, and broken headers and records refused without reading or writing out of bounds.
#include "graphics/video/coktel_video.h"

#include <gtest/gtest.h>

#include <string.h>

#include "core/memstream.h"
#include "test/graphics/video/decoder_fixture.h"
#include "test/graphics/video/video_test_support.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace {

using namespace VideoTest;
using Graphics::CoktelVideo;
using Graphics::Imd;
using TestSupport::stderrOf;

struct Header {
	uint16 handle = 0;
	byte version = 3;
	byte features = 0;
	uint16 frames = 1;
	int16 x = 0, y = 0, w = 4, h = 2;
	uint16 flags = 0;
	int16 stdCount = 0;
	int16 stdQuad[4] = {0, 0, 0, 0};
	int16 freq = 0, sliceSize = 0, slicesCount = 0;
};

// The header up to the frame records; the position of frame 0 is the end of the header.
Bytes imdHeader(const Header &h, byte palFill = 0) {
	Bytes b;
	putLE16(b, h.handle);
	b.push_back(h.version);
	b.push_back(h.features);
	putLE16(b, h.frames);
	putLE16(b, (uint16)h.x);
	putLE16(b, (uint16)h.y);
	putLE16(b, (uint16)h.w);
	putLE16(b, (uint16)h.h);
	putLE16(b, h.flags);
	const size_t firstPos = b.size();
	putLE16(b, 0);
	b.insert(b.end(), 768, palFill);
	if (h.version >= 3) {
		putLE16(b, (uint16)h.stdCount);
		if (h.stdCount)
			for (int i = 0; i < 4; ++i)
				putLE16(b, (uint16)h.stdQuad[i]);
	}
	if (h.features & 0x40) {
		putLE16(b, (uint16)h.freq);
		putLE16(b, (uint16)h.sliceSize);
		putLE16(b, (uint16)h.slicesCount);
	}
	b[firstPos] = (byte)b.size();
	b[firstPos + 1] = (byte)(b.size() >> 8);
	return b;
}

// A picture record: the block's size word, then the type byte and the data.
Bytes picture(byte type, const Bytes &data) {
	Bytes b;
	putLE16(b, (uint16)(data.size() + 1 - 2));
	b.push_back(type);
	append(b, data);
	return b;
}

typedef CoktelFilmTest<Imd> ImdTest;

TEST_F(ImdTest, BrokenHeadersAreRefused) {
	struct Case {
		const char *what;
		Header h;
		const char *message;
	};
	std::vector<Case> cases;
	Header h;
	h.handle = 1;
	cases.push_back({"handle 1", h, "Version incorrect (1,3)"});
	h = Header();
	h.version = 1;
	cases.push_back({"version 1", h, "Version incorrect (0,1)"});
	h = Header();
	h.stdCount = 2;
	cases.push_back({"two quads", h, "More than one standard coordinate quad found (2)"});
	h = Header();
	h.features = 0x40;
	h.freq = 22050;
	h.sliceSize = 2205;
	h.slicesCount = 41;
	cases.push_back({"41 slices", h, "More than 40 sound slices found (41)"});
	h.slicesCount = 2;
	h.sliceSize = 0;
	cases.push_back({"slice size 0", h, "Unusable sound"});
	h.sliceSize = 2205;
	h.freq = 0;
	cases.push_back({"frequency 0", h, "Unusable sound"});
	h.freq = 22050;
	h.sliceSize = 10; // shorter than a millisecond
	cases.push_back({"tiny slices", h, "Unusable sound"});
	h.freq = 1;
	h.sliceSize = 32767; // over 65000 seconds, past the 16.16 length
	cases.push_back({"endless slices", h, "Unusable sound"});
	h = Header();
	h.w = -4;
	cases.push_back({"negative width", h, "Broken header"});
	for (const Case &c : cases) {
		bool ok = true;
		const std::string err = stderrOf([&] { ok = load(imdHeader(c.h)); });
		EXPECT_FALSE(ok) << c.what;
		EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
		EXPECT_EQ(_player.getFramesCount(), 0) << c.what;
	}
	Bytes truncated = imdHeader(Header());
	truncated.resize(100);
	EXPECT_FALSE(load(truncated));
}

TEST_F(ImdTest, SoundHeaderGivesSliceLengthAndFrameRate) {
	Header h;
	h.features = 0x40;
	h.freq = -22050;
	h.sliceSize = 2205;
	h.slicesCount = -41; // complemented: 40
	ASSERT_TRUE(load(imdHeader(h)));
	EXPECT_EQ(_player.getFrameRate(), 10);
	EXPECT_EQ(_player.getFeatures(), 0x40u | 0x08 | 0x400);
	EXPECT_EQ(_player.getFrameWaitTime(), 100u); // sound not enabled: the frame length
	ASSERT_TRUE(load(imdHeader(Header())));
	EXPECT_EQ(_player.getFrameRate(), 12);
	EXPECT_EQ(_player.getFrameWaitTime(), 83u);
	_player.setFrameRate(0);
	EXPECT_EQ(_player.getFrameRate(), 1);
	EXPECT_EQ(_player.getFrameWaitTime(), 1000u);
}

TEST_F(ImdTest, RecordCodesGiveTheirFlagsAndPalette) {
	Header h;
	h.frames = 3;
	Bytes file = imdHeader(h);
	// Frame 0: a palette then no picture.
	putLE16(file, 0xFFF4);
	putLE16(file, 0);
	for (int i = 0; i < 768; ++i)
		file.push_back((byte)(i * 7));
	putLE16(file, 0);
	// Frame 1: a skipped word, then an end code that drops the flags set before.
	putLE16(file, 0xFFF0);
	putLE16(file, 0xABCD);
	putLE16(file, 0xFFF1);
	// Frame 2: a whole picture with a 32-bit size.
	putLE16(file, 0xFFFC);
	putLE32(file, 8 + 1 - 2);
	file.push_back(2);
	for (int i = 0; i < 8; ++i)
		file.push_back((byte)(10 + i));
	ASSERT_TRUE(load(file));

	CoktelVideo::State s = _player.nextFrame();
	EXPECT_EQ(s.flags, (uint32)(CoktelVideo::kStatePalette | CoktelVideo::kStateNoVideoData));
	EXPECT_EQ(s.left, 0);
	EXPECT_EQ(s.top, 0);
	EXPECT_EQ(s.right, 3);
	EXPECT_EQ(s.bottom, 1);
	EXPECT_EQ(_player.getPalette()[5], 35);
	EXPECT_EQ(_player.nextFrame().flags, (uint32)CoktelVideo::kStateBreak);
	s = _player.nextFrame();
	EXPECT_EQ(s.flags, (uint32)(CoktelVideo::kStateLongData | 2));
	EXPECT_EQ(frame(), (std::vector<byte>{10, 11, 12, 13, 14, 15, 16, 17}));
	EXPECT_EQ(_player.getCurrentFrame(), 3);
	EXPECT_EQ(_player.nextFrame().flags, (uint32)CoktelVideo::kStateBreak);
}

TEST_F(ImdTest, PictureModesDrawTheirRows) {
	struct Case {
		const char *what;
		byte type;
		int16 w, h;
		Bytes data;
		std::vector<byte> expect;
	};
	const std::vector<Case> cases = {
	    {"whole", 2, 3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
	    {"whole 4X", 0x42, 8, 1, {7, 9}, {7, 7, 7, 7, 9, 9, 9, 9}},
	    {"whole 2Y odd rows", 0x22, 2, 3, {1, 2, 3, 4}, {1, 2, 1, 2, 3, 4}},
	    // Copy 2, skip 1; then skip 2, copy 1.
	    {"sparse", 1, 3, 2, {0x81, 5, 6, 0x00, 0x01, 0x80, 7}, {5, 6, 0, 0, 0, 7}},
	    {"sparse 2Y odd rows", 0, 2, 3, {0x81, 1, 2, 0x81, 3, 4}, {1, 2, 1, 2, 3, 4}},
	    {"mode 3 is sparse 2Y", 3, 2, 2, {0x81, 8, 9}, {8, 9, 8, 9}},
	};
	for (const Case &c : cases) {
		Header h;
		h.w = c.w;
		h.h = c.h;
		Bytes file = imdHeader(h);
		append(file, picture(c.type, c.data));
		ASSERT_TRUE(load(file)) << c.what;
		EXPECT_EQ(_player.nextFrame().flags, (uint32)c.type) << c.what;
		EXPECT_EQ(frame(), c.expect) << c.what;
	}
}

TEST_F(ImdTest, SparseRunsAreClippedToTheFrameBufferButConsumed) {
	Header h;
	h.w = 4;
	h.h = 2;
	h.stdCount = 1;
	h.stdQuad[0] = 2; // a 4 pixel wide picture at x 2 of a 4 pixel buffer
	h.stdQuad[1] = 0;
	h.stdQuad[2] = 4;
	h.stdQuad[3] = 2;
	h.frames = 2;
	Bytes file = imdHeader(h);
	putLE16(file, 0);
	append(file, picture(1, {0x83, 1, 2, 3, 4, 0x83, 5, 6, 7, 8}));
	ASSERT_TRUE(load(file));
	byte buffer[8] = {};
	_player.setVideoMemory(buffer, 4, 2);
	CoktelVideo::State s = _player.nextFrame();
	EXPECT_EQ(s.right, 3); // frame 0: the whole film even with a standard quad
	s = _player.nextFrame();
	EXPECT_EQ(s.flags, (uint32)(CoktelVideo::kStateStdCoords | 1));
	EXPECT_EQ(s.left, 2);
	EXPECT_EQ(s.right, 5);
	EXPECT_EQ(std::vector<byte>(buffer, buffer + 8), (std::vector<byte>{0, 0, 1, 2, 0, 0, 5, 6}));
}

TEST_F(ImdTest, LZ77BothVariants) {
	// Plain: literal 'A', a reference of 3 bytes from the space-filled ring, then the 'A' again.
	Bytes plain;
	putLE32(plain, 5);
	plain.push_back(0x01 | 0x04); // literal, reference, literal
	plain.push_back('A');
	putLE16(plain, 0x0000); // offset 0, length 3: spaces
	plain.push_back('B');
	byte out[8] = {};
	EXPECT_EQ(Imd::deLZ77(out, sizeof(out), plain.data(), (uint32)plain.size()), 5u);
	EXPECT_EQ(std::string((char *)out, 5), "A   B");

	// Extended: length code 15 reads one more byte (18 + 2 = 20); offset 273 repeats what was written.
	Bytes ext;
	putLE32(ext, 21);
	putLE16(ext, 0x1234);
	putLE16(ext, 0x5678);
	ext.push_back(0x01);
	ext.push_back('x');
	putLE16(ext, (uint16)(0x0F00 | (273 & 0xFF) | ((273 & 0xF00) << 4)));
	ext.push_back(2);
	byte big[32] = {};
	EXPECT_EQ(Imd::deLZ77(big, sizeof(big), ext.data(), (uint32)ext.size()), 21u);
	EXPECT_EQ(std::string((char *)big, 21), std::string(21, 'x'));

	// The output stops at the room given, and a truncated source stops the unpacking.
	EXPECT_EQ(Imd::deLZ77(out, 2, plain.data(), (uint32)plain.size()), 2u);
	EXPECT_EQ(Imd::deLZ77(out, 8, plain.data(), 7), 1u);
}

TEST_F(ImdTest, PackedPictureWithPaletteIsDrawnDoubleHeight) {
	Header h;
	h.w = 2;
	h.h = 2;
	Bytes data;
	data.push_back(16); // palette from index 16
	for (int i = 0; i < 48; ++i)
		data.push_back((byte)(100 + i));
	putLE32(data, 3);
	data.push_back(0x07);
	data.push_back(0x81); // one sparse run of 2
	data.push_back(4);
	data.push_back(5);
	Bytes file = imdHeader(h);
	append(file, picture(0x90, data));
	ASSERT_TRUE(load(file));
	EXPECT_EQ(_player.nextFrame().flags, (uint32)(0x90 | CoktelVideo::kStatePalette));
	EXPECT_EQ(_player.getPalette()[48], 100);
	EXPECT_EQ(_player.getPalette()[48 + 47], 147);
	EXPECT_EQ(_player.getPalette()[47], 0);
	EXPECT_EQ(frame(), (std::vector<byte>{4, 5, 4, 5}));
}

TEST_F(ImdTest, SeekingAndCopying) {
	Header h;
	h.frames = 3;
	h.w = 2;
	h.h = 1;
	Bytes file = imdHeader(h);
	append(file, picture(2, {1, 2}));
	append(file, picture(2, {3, 4}));
	append(file, picture(2, {5, 6}));
	ASSERT_TRUE(load(file));
	_player.seekFrame(1);
	EXPECT_EQ(_player.getCurrentFrame(), 1);
	_player.nextFrame();
	EXPECT_EQ(frame(), (std::vector<byte>{3, 4}));
	// Without a frame table frame 2 is reached by playing there.
	_player.seekFrame(0);
	_player.seekFrame(2, SEEK_SET, true);
	EXPECT_EQ(_player.getCurrentFrame(), 3);
	EXPECT_EQ(frame(), (std::vector<byte>{5, 6}));
	_player.seekFrame(2, SEEK_END); // frame 2 from the end is frame 0
	EXPECT_EQ(_player.getCurrentFrame(), 0);
	_player.seekFrame(7);
	EXPECT_EQ(_player.getCurrentFrame(), 0);

	// Copying: colour 5 is transparent; a rectangle past the film copies nothing.
	byte dest[6] = {9, 9, 9, 9, 9, 9};
	_player.copyCurrentFrame(dest, 0, 0, 2, 1, 1, 1, 3, 5);
	EXPECT_EQ(std::vector<byte>(dest, dest + 6), (std::vector<byte>{9, 9, 9, 9, 9, 6}));
	_player.copyCurrentFrame(dest, 1, 0, 2, 1, 0, 0, 3);
	EXPECT_EQ(dest[0], 9);
	_player.copyCurrentFrame(dest, 0, 0, 2, 1, 0, 0, 3);
	EXPECT_EQ(std::vector<byte>(dest, dest + 6), (std::vector<byte>{5, 6, 9, 9, 9, 6}));
}

// Without a frame table and without restart, a frame past the second is not reached: without sound the
// stream goes back to the start of the file and the target becomes the current frame; with a sound
// queue, even with restart, the program ends.
TEST_F(ImdTest, AFrameWithoutAPositionIsTakenFromTheFileStartOrIsFatalWithSound) {
	Header h;
	h.frames = 4;
	h.w = 2;
	h.h = 1;
	Bytes file = imdHeader(h);
	for (byte v : {1, 3, 5, 7})
		append(file, picture(2, {v, (byte)(v + 1)}));
	ASSERT_TRUE(load(file));
	const std::string err = stderrOf([&] { _player.seekFrame(2); });
	EXPECT_NE(err.find("WARNING: Imd::seekFrame(): Avoiding \"Frame 2 is not directly accessible\"!"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(_player.getCurrentFrame(), 2);
	// The file's first word (the handle, 0) is read as the record of an empty frame.
	EXPECT_EQ(_player.nextFrame().flags, (uint32)CoktelVideo::kStateNoVideoData);
	EXPECT_EQ(_player.getCurrentFrame(), 3);

	h.features = 0x40;
	h.freq = 1000;
	h.sliceSize = 4;
	h.slicesCount = 1;
	Bytes sound = imdHeader(h);
	for (int i = 0; i < 4; ++i)
		putLE16(sound, 0);
	const char *message = "Imd::seekFrame(): Frame 3 is not directly accessible";
	for (bool restart : {false, true}) {
		ASSERT_TRUE(load(sound));
		EXPECT_EXIT(_player.seekFrame(3, SEEK_SET, restart), ::testing::ExitedWithCode(1),
		            literally(message));
		Common::String fault;
		_player.setFatalSink(&fault);
		_player.seekFrame(3, SEEK_SET, restart);
		EXPECT_STREQ(message, fault.c_str());
		EXPECT_EQ(_player.getCurrentFrame(), 0);
		EXPECT_EQ(_player.nextFrame().flags, (uint32)CoktelVideo::kStateBreak);
		_player.setFatalSink(nullptr);
	}
}

TEST_F(ImdTest, MovingTheFilmMovesItsCoordinates) {
	Header h;
	h.x = 10;
	h.y = 20;
	h.stdCount = 1;
	h.stdQuad[0] = 12;
	h.stdQuad[1] = 22;
	h.stdQuad[2] = 2;
	h.stdQuad[3] = 2;
	h.frames = 2;
	Bytes file = imdHeader(h);
	putLE16(file, 0);
	putLE16(file, 0);
	ASSERT_TRUE(load(file));
	_player.setXY(-1, 50);
	EXPECT_EQ(_player.getX(), 10);
	EXPECT_EQ(_player.getY(), 50);
	byte buffer[64 * 64] = {};
	_player.setVideoMemory(buffer, 64, 64);
	_player.nextFrame();
	CoktelVideo::State s = _player.nextFrame();
	EXPECT_EQ(s.left, 12);
	EXPECT_EQ(s.top, 52);
}

// A version-4 film of 1x1 pixels whose frame table is written after the records.
Bytes tableFilm(const Bytes &records, const std::vector<uint32> &offsets) {
	Header h;
	h.version = 4;
	h.frames = (uint16)offsets.size();
	h.w = 1;
	h.h = 1;
	Bytes file = imdHeader(h);
	const size_t tablePosAt = file.size();
	putLE32(file, 0);
	const uint32 first = (uint32)file.size();
	file[16] = (byte)first;
	file[17] = (byte)(first >> 8);
	append(file, records);
	const uint32 table = (uint32)file.size();
	for (uint32 o : offsets)
		putLE32(file, first + o);
	for (int i = 0; i < 4; ++i)
		file[tablePosAt + i] = (byte)(table >> (8 * i));
	return file;
}

TEST_F(ImdTest, JumpsFollowTheFrameTable) {
	// Frame 0 jumps to frame 1, whose end code right after the jump does not stop the step.
	Bytes records;
	putLE16(records, 0xFFFD);
	putLE16(records, 1);
	putLE16(records, 0xFFF1);
	append(records, picture(2, {7, 0}));
	ASSERT_TRUE(load(tableFilm(records, {0, 4})));
	EXPECT_EQ(_player.getFeatures() & CoktelVideo::kFeatureFramePos, (uint32)CoktelVideo::kFeatureFramePos);
	CoktelVideo::State s = _player.nextFrame();
	EXPECT_EQ(s.flags, (uint32)(CoktelVideo::kStateBreak | 2));
	EXPECT_EQ(frame(), (std::vector<byte>{7}));
	EXPECT_EQ(_player.getCurrentFrame(), 2);

	// A jump that lands on itself still ends the step.
	Bytes loop;
	putLE16(loop, 0xFFFD);
	putLE16(loop, 1);
	ASSERT_TRUE(load(tableFilm(loop, {0, 0})));
	s = _player.nextFrame();
	EXPECT_TRUE(s.flags & CoktelVideo::kStateJump);
	EXPECT_EQ(_player.getCurrentFrame(), 2);
}

TEST_F(ImdTest, SoundSlicesAreQueuedAndPlayed) {
	Header h;
	h.features = 0x40;
	h.freq = 1000;
	h.sliceSize = 4;
	h.slicesCount = 2;
	h.frames = 3;
	h.w = 1;
	h.h = 1;
	Bytes file = imdHeader(h);
	putLE16(file, 0xFF01);
	for (byte b : {0x80, 0x81, 0x7F, 0xFF, 0x00, 0x80, 0x80, 0x90})
		file.push_back(b);
	putLE16(file, 0);
	putLE16(file, 0); // frame 1: no slice, so silence is queued
	putLE16(file, 0xFF00);
	for (byte b : {0x82, 0x82, 0x82, 0x82})
		file.push_back(b);
	putLE16(file, 0);
	ASSERT_TRUE(load(file));
	RecordingMixer mixer;
	_player.enableSound(mixer);
	_player.nextFrame();
	EXPECT_EQ(mixer.playCount, 1);
	EXPECT_TRUE(_player.isSoundPlaying());
	_player.enableSound(mixer); // too late: nothing changes
	_player.nextFrame();
	_player.nextFrame();
	EXPECT_FALSE(_player.isSoundPlaying()); // finished and stopped after the last frame
	ASSERT_TRUE(load(file));
	_player.enableSound(mixer);
	_player.nextFrame();
	_player.nextFrame();
	const std::vector<int16> got = mixer.drain();
	const std::vector<int16> want = {0, 256, -256, 127 * 256, -128 * 256, 0, 0, 16 * 256, 0, 0, 0, 0};
	EXPECT_EQ(got, want);
	mixer.elapsedMs = 0;
	EXPECT_EQ(_player.getFrameWaitTime(), 8u); // frame 2 is due at 8 ms
	mixer.elapsedMs = 30;
	std::string err = stderrOf([&] { EXPECT_EQ(_player.getFrameWaitTime(), 0u); });
	EXPECT_NE(err.find("skipping 6 frame(s)"), std::string::npos);
	EXPECT_EQ(_player.getSyncLag(), 5u);
	_player.unload(); // stops the channel while the mixer still exists
	EXPECT_EQ(mixer.stream, nullptr);

	// A mixer that refuses the queue deletes it: the player forgets it and queues nothing more; one that
	// stops the channel later deletes it as well.
	for (int stopLater = 0; stopLater < 2; ++stopLater) {
		RecordingMixer other;
		other.refuse = !stopLater;
		ASSERT_TRUE(load(file));
		_player.enableSound(other);
		_player.nextFrame();
		EXPECT_EQ(_player.isSoundPlaying(), stopLater == 1);
		other.stopAll();
		_player.nextFrame();
		_player.nextFrame();
		EXPECT_FALSE(_player.isSoundPlaying());
		_player.unload();
	}
}

} // End of anonymous namespace
