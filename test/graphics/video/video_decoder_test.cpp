// The video decoder base (getters of a closed decoder, frame timing, palette extremes, frame copy) and
// the blocking player (centring, stop events, dropped frames), over a decoder double whose frames are
// filled with their own number.
#include "graphics/video/video_decoder.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "core/memstream.h"
#include "test/graphics/video/video_test_support.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace {

using VideoTest::QueueEventManager;

// Frame n (1-based) is all bytes n. The clock may advance by a fixed step at every decode; from frame
// resizeFrame on the picture takes the size resizeWidth x resizeHeight, as a FLIC frame header may ask.
class FakeDecoder : public Graphics::VideoDecoder {
public:
	bool loadFile(const char *) override { return false; }
	void open(uint32 w, uint32 h, uint32 frames, int32 delay) {
		closeFile();
		_fileStream = new Common::MemoryReadStream(nullptr, 0);
		_width = w;
		_height = h;
		_frameCount = frames;
		_frameDelay = delay;
		_frameRate = delay ? 100000 / delay : 0;
		_curFrame = 0;
		const uint32 size = std::max(w * h, resizeWidth * resizeHeight);
		_frameBuffer = new byte[size];
		memset(_frameBuffer, 0, size);
	}
	void closeFile() override {
		delete _fileStream;
		_fileStream = nullptr;
		delete[] _frameBuffer;
		_frameBuffer = nullptr;
	}
	bool decodeNextFrame() override {
		if (_curFrame == 0)
			_startTime = g_system->getMillis();
		++_curFrame;
		if (resizeFrame && _curFrame == resizeFrame) {
			_width = resizeWidth;
			_height = resizeHeight;
		}
		memset(_frameBuffer, (int)_curFrame, _width * _height);
		if (sys && decodeCost)
			sys->advanceMillis(decodeCost);
		return _curFrame < _frameCount;
	}
	~FakeDecoder() override { closeFile(); }

	TestSystem *sys = nullptr;
	uint32 decodeCost = 0;
	uint32 resizeFrame = 0, resizeWidth = 0, resizeHeight = 0;
};

class VideoDecoderTest : public ::testing::Test {
protected:
	void SetUp() override {
		_sys.install();
		_sys.useFakeClock(5000);
		_sys.setEventManager(&_events);
		_decoder.sys = &_sys;
	}
	void TearDown() override {
		_sys.setEventManager(nullptr);
		_sys.uninstall();
	}

	static Common::Event key(Common::EventType type, Common::KeyCode code) {
		Common::Event e;
		e.type = type;
		e.kbd = Common::KeyState(code);
		return e;
	}
	static Common::Event event(Common::EventType type) {
		Common::Event e;
		e.type = type;
		return e;
	}

	TestSystem _sys;
	QueueEventManager _events;
	FakeDecoder _decoder;
};

TEST_F(VideoDecoderTest, AClosedDecoderReportsNothing) {
	EXPECT_EQ(0u, _decoder.getWidth());
	EXPECT_EQ(0u, _decoder.getHeight());
	EXPECT_EQ(-1, _decoder.getCurFrame());
	EXPECT_EQ(0u, _decoder.getFrameCount());
	EXPECT_EQ(0, _decoder.getFrameRate());
	EXPECT_EQ(0, _decoder.getFrameDelay());
	EXPECT_EQ(0, _decoder.getAudioLag());
	EXPECT_EQ(0u, _decoder.getFrameWaitTime());
	EXPECT_EQ(0, _decoder.getDarkestColor());
	EXPECT_EQ(255, _decoder.getBrightestColor());
	byte dst[4] = {7, 7, 7, 7};
	_decoder.copyFrameToBuffer(dst, 0, 0, 2);
	EXPECT_EQ(7, dst[0]);
}

TEST_F(VideoDecoderTest, TheFirstFrameStaysForTwoDelaysThenOneDelayPerFrame) {
	_decoder.open(4, 4, 10, 10000);
	_decoder.decodeNextFrame();
	EXPECT_EQ(10000, _decoder.getAudioLag());
	EXPECT_EQ(200u, _decoder.getFrameWaitTime());
	_sys.advanceMillis(200);
	_decoder.decodeNextFrame();
	EXPECT_EQ(0, _decoder.getAudioLag());
	EXPECT_EQ(100u, _decoder.getFrameWaitTime());
	_sys.advanceMillis(100);
	_decoder.decodeNextFrame();
	EXPECT_EQ(100u, _decoder.getFrameWaitTime());
	// Late by a whole delay or more: no wait; late by less than a millisecond of the delay: also none.
	_sys.advanceMillis(250);
	EXPECT_EQ(0u, _decoder.getFrameWaitTime());
	// Delay plus lag of 40 (less than a millisecond) also gives no wait.
	_decoder.open(4, 4, 10, 170);
	_decoder.decodeNextFrame();
	_sys.advanceMillis(3);
	EXPECT_EQ(170 - 300, _decoder.getAudioLag());
	EXPECT_EQ(0u, _decoder.getFrameWaitTime());
}

TEST_F(VideoDecoderTest, PaletteExtremesGoToTheLaterEntryOnTies) {
	struct Case {
		int whiteAt; // -1: none
		int darkest, brightest;
	} cases[] = {{-1, 255, 255}, {17, 255, 17}, {255, 254, 255}};
	for (const Case &c : cases) {
		byte pal[768] = {};
		if (c.whiteAt >= 0)
			memset(pal + c.whiteAt * 3, 255, 3);
		_decoder.setPalette(pal);
		EXPECT_EQ(c.darkest, _decoder.getDarkestColor()) << c.whiteAt;
		EXPECT_EQ(c.brightest, _decoder.getBrightestColor()) << c.whiteAt;
	}
	// The weights 3r^2 + 6g^2 + 2b^2: pure green outweighs pure red and blue.
	byte pal[768] = {};
	for (int i = 0; i < 256; ++i)
		memset(pal + i * 3, 128, 3);
	pal[10 * 3] = 255;
	pal[11 * 3 + 1] = 255;
	pal[12 * 3 + 2] = 255;
	pal[12 * 3] = pal[12 * 3 + 1] = 0;
	pal[11 * 3] = pal[11 * 3 + 2] = 0;
	pal[10 * 3 + 1] = pal[10 * 3 + 2] = 0;
	_decoder.setPalette(pal);
	EXPECT_EQ(12, _decoder.getDarkestColor());
	EXPECT_EQ(11, _decoder.getBrightestColor());
	EXPECT_EQ(0, memcmp(_sys.paletteEntry(11), "\x00\xff\x00", 3));
}

TEST_F(VideoDecoderTest, FrameCopyHonoursPositionAndPitch) {
	_decoder.open(3, 2, 1, 100);
	_decoder.decodeNextFrame();
	std::vector<byte> dst(6 * 4, 0);
	_decoder.copyFrameToBuffer(dst.data(), 2, 1, 6);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 6; ++x)
			EXPECT_EQ((y >= 1 && y < 3 && x >= 2 && x < 5) ? 1 : 0, dst[y * 6 + x]) << x << "," << y;
}

TEST_F(VideoDecoderTest, PlayerShowsEveryFrameCentredAndEndsNormally) {
	_decoder.open(319, 100, 3, 5000);
	Graphics::VideoPlayer player(&_decoder);
	EXPECT_TRUE(player.playVideo());
	EXPECT_EQ(3, _decoder.getCurFrame());
	EXPECT_EQ(3, _sys.updateScreenCount());
	const Graphics::Surface &s = _sys.screen();
	// 320 - 319 halves to 0; 200 - 100 to 50.
	EXPECT_EQ(3, ((const byte *)s.pixels)[50 * s.pitch + 0]);
	EXPECT_EQ(3, ((const byte *)s.pixels)[149 * s.pitch + 318]);
	EXPECT_EQ(0, ((const byte *)s.pixels)[49 * s.pitch + 0]);
	EXPECT_EQ(0, ((const byte *)s.pixels)[50 * s.pitch + 319]);
}

TEST_F(VideoDecoderTest, StopEventsAreMatchedByTypeAndKeyCode) {
	struct Case {
		const char *name;
		std::vector<Common::Event> pending;
		bool useDefaultList;
		std::vector<Common::Event> stopList;
		bool stops;
	};
	const Case cases[] = {
	    {"escape down", {key(Common::EVENT_KEYDOWN, Common::KEYCODE_ESCAPE)}, true, {}, true},
	    {"escape up", {key(Common::EVENT_KEYUP, Common::KEYCODE_ESCAPE)}, true, {}, false},
	    {"other key", {key(Common::EVENT_KEYDOWN, Common::KEYCODE_SPACE)}, true, {}, false},
	    {"quit, empty list", {event(Common::EVENT_QUIT)}, false, {}, true},
	    {"return to launcher", {event(Common::EVENT_RTL)}, false, {}, true},
	    {"click, empty list", {event(Common::EVENT_LBUTTONDOWN)}, false, {}, false},
	    {"click in list",
	     {event(Common::EVENT_LBUTTONDOWN)},
	     false,
	     {event(Common::EVENT_LBUTTONDOWN)},
	     true},
	    {"second key of list",
	     {key(Common::EVENT_KEYDOWN, Common::KEYCODE_SPACE)},
	     false,
	     {key(Common::EVENT_KEYDOWN, Common::KEYCODE_ESCAPE),
	      key(Common::EVENT_KEYDOWN, Common::KEYCODE_SPACE)},
	     true},
	};
	for (const Case &c : cases) {
		_decoder.open(8, 8, 50, 10000);
		_events.events.assign(c.pending.begin(), c.pending.end());
		Graphics::VideoPlayer player(&_decoder);
		bool result;
		if (c.useDefaultList) {
			result = player.playVideo();
		} else {
			Common::List<Common::Event> list;
			for (const Common::Event &e : c.stopList)
				list.push_back(e);
			result = player.playVideo(list);
		}
		EXPECT_EQ(!c.stops, result) << c.name;
		EXPECT_TRUE(_events.events.empty()) << c.name;
		// A stop seen before the first frame still lets that frame be decoded.
		EXPECT_EQ(c.stops ? 1 : 50, _decoder.getCurFrame()) << c.name;
	}
}

TEST_F(VideoDecoderTest, ALateFrameIsReportedAndNotShownByItself) {
	_decoder.open(8, 8, 3, 10000);
	_decoder.decodeCost = 300; // each decode takes longer than two frame delays
	Graphics::VideoPlayer player(&_decoder);
	const std::string err = TestSupport::stderrOf([&] { EXPECT_TRUE(player.playVideo()); });
	EXPECT_NE(std::string::npos, err.find("dropped frame 1")) << err;
	EXPECT_NE(std::string::npos, err.find("dropped frame 3")) << err;
	EXPECT_EQ(0, _sys.updateScreenCount());
}

TEST_F(VideoDecoderTest, PlayerOfAnEmptyOrClosedVideoReturnsAtOnce) {
	_decoder.open(8, 8, 0, 10000);
	Graphics::VideoPlayer player(&_decoder);
	EXPECT_TRUE(player.playVideo());
	EXPECT_EQ(0, _decoder.getCurFrame());
	_decoder.closeFile();
	EXPECT_TRUE(player.playVideo());
}

TEST_F(VideoDecoderTest, AVideoLargerThanTheScreenShowsItsMiddle) {
	_decoder.open(330, 210, 1, 10000);
	Graphics::VideoPlayer player(&_decoder);
	EXPECT_TRUE(player.playVideo());
	const Graphics::Surface &s = _sys.screen();
	EXPECT_EQ(1, ((const byte *)s.pixels)[0]);
	EXPECT_EQ(1, ((const byte *)s.pixels)[199 * s.pitch + 319]);
}

// The picture is placed anew whenever a frame changes its size: the 320x200 screen then shows the last
// frame centred for its own size and nothing of the earlier frames.
TEST_F(VideoDecoderTest, AFrameThatChangesThePictureSizeIsPlacedForItsOwnSize) {
	struct Case {
		uint32 width, height, newWidth, newHeight;
	} cases[] = {
	    {2, 100, 1, 200},   // taller: from y = 50 to y = 0, as high as the screen
	    {100, 20, 320, 4},  // wider: as wide as the screen
	    {40, 40, 330, 210}, // larger than the screen: its middle
	    {300, 180, 10, 10}, // smaller: the rest of the screen cleared
	};
	for (const Case &c : cases) {
		_decoder.resizeFrame = 2;
		_decoder.resizeWidth = c.newWidth;
		_decoder.resizeHeight = c.newHeight;
		_decoder.open(c.width, c.height, 2, 10000);
		Graphics::VideoPlayer player(&_decoder);
		EXPECT_TRUE(player.playVideo());
		const Graphics::Surface &s = _sys.screen();
		const int x = (320 - (int)c.newWidth) / 2, y = (200 - (int)c.newHeight) / 2;
		int wrong = 0;
		for (int sy = 0; sy < 200; ++sy)
			for (int sx = 0; sx < 320; ++sx) {
				const bool inside =
				    sx >= x && sx < x + (int)c.newWidth && sy >= y && sy < y + (int)c.newHeight;
				wrong += ((const byte *)s.pixels)[sy * s.pitch + sx] != (inside ? 2 : 0);
			}
		EXPECT_EQ(0, wrong) << c.width << "x" << c.height << " to " << c.newWidth << "x" << c.newHeight;
	}
}

} // namespace
