// The cursor and cursor-palette stacks, checked through the exact sequence of backend calls they make.
#include "graphics/cursorman.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "test/support/test_system.h"

namespace {

typedef std::vector<std::string> Log;

// Records every cursor call in the order it arrives, on top of the state TestSystem keeps.
class RecordingSystem : public TestSystem {
public:
	Log log;

	bool showMouse(bool visible) override {
		log.push_back(visible ? "show 1" : "show 0");
		return TestSystem::showMouse(visible);
	}
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                    int cursorTargetScale, const Graphics::PixelFormat *format) override {
		char line[128];
		snprintf(line, sizeof(line), "cursor %ux%u hot %d,%d key %X scale %d fmt %s", w, h, hotspotX,
		         hotspotY, keycolor, cursorTargetScale,
		         !format                      ? "none"
		         : format->bytesPerPixel == 1 ? "clut8"
		                                      : "other");
		log.push_back(line);
		TestSystem::setMouseCursor(buf, w, h, hotspotX, hotspotY, keycolor, cursorTargetScale, format);
	}
	void setCursorPalette(const byte *colors, uint start, uint num) override {
		log.push_back("palette " + std::to_string(start) + "+" + std::to_string(num) + " first " +
		              std::to_string(colors[0]));
		TestSystem::setCursorPalette(colors, start, num);
	}
	void disableCursorPalette(bool disable) override {
		log.push_back(disable ? "disable 1" : "disable 0");
		TestSystem::disableCursorPalette(disable);
	}

	// The log so far, emptied.
	Log take() {
		Log out;
		out.swap(log);
		return out;
	}
};

class CursorManagerTest : public ::testing::Test {
protected:
	void SetUp() override { _sys.install(); }
	void TearDown() override {
		Graphics::CursorManager::destroy();
		_sys.uninstall();
	}

	Graphics::CursorManager &cm() { return Graphics::CursorManager::instance(); }

	// A w x h image whose every byte is fill.
	static std::vector<byte> image(uint w, uint h, byte fill) { return std::vector<byte>(w * h, fill); }

	// A palette of n entries whose first red value is red.
	static std::vector<byte> palette(uint n, byte red) {
		std::vector<byte> p(n * 4, 0);
		p[0] = red;
		return p;
	}

	RecordingSystem _sys;
};

TEST_F(CursorManagerTest, PushSendsTheImageButNotTheVisibilityAndPopRevealsThenShows) {
	// Before any push nothing reaches the backend.
	EXPECT_FALSE(cm().showMouse(true));
	EXPECT_FALSE(cm().isVisible());
	EXPECT_FALSE(_sys.isMouseVisible());
	EXPECT_TRUE(_sys.take().empty());

	std::vector<byte> a = image(2, 3, 0xAA), b = image(4, 4, 0xBB);
	cm().pushCursor(a.data(), 2, 3, 1, 2, 0x1234, 2, nullptr);
	EXPECT_FALSE(cm().isVisible()); // inherits the empty stack's invisibility
	EXPECT_FALSE(cm().showMouse(true));
	EXPECT_TRUE(cm().showMouse(true)); // the backend's previous visibility
	cm().pushCursor(b.data(), 4, 4, 0, 0, 5, 1, nullptr);
	EXPECT_TRUE(cm().isVisible());
	EXPECT_EQ(Log({"cursor 2x3 hot 1,2 key 1234 scale 2 fmt none", "show 1", "show 1",
	               "cursor 4x4 hot 0,0 key 5 scale 1 fmt none"}),
	          _sys.take());

	// The revealed cursor comes back with the low byte of its key colour and the CLUT8 format.
	a.assign(a.size(), 0); // the manager holds its own copy
	cm().popCursor();
	EXPECT_EQ(Log({"cursor 2x3 hot 1,2 key 34 scale 2 fmt clut8", "show 1"}), _sys.take());
	EXPECT_EQ(image(2, 3, 0xAA), _sys.cursor().pixels);

	// The last pop hides the mouse and leaves the backend's image alone.
	cm().popCursor();
	EXPECT_EQ(Log({"show 0"}), _sys.take());
	EXPECT_FALSE(_sys.isMouseVisible());
	EXPECT_EQ(2u, _sys.cursor().w);

	cm().popCursor();
	EXPECT_TRUE(_sys.take().empty());
}

TEST_F(CursorManagerTest, VisibilityBelongsToEachCursor) {
	std::vector<byte> img = image(1, 1, 1);
	cm().pushCursor(img.data(), 1, 1, 0, 0);
	cm().showMouse(true);
	cm().pushCursor(img.data(), 1, 1, 0, 0);
	cm().showMouse(false);
	EXPECT_FALSE(cm().isVisible());
	_sys.take();

	cm().popCursor();
	EXPECT_TRUE(cm().isVisible());
	EXPECT_EQ("show 1", _sys.take().back());
	EXPECT_TRUE(_sys.isMouseVisible());
}

TEST_F(CursorManagerTest, NullImagePushSendsNothingAndRevealsAZeroBuffer) {
	std::vector<byte> img = image(2, 2, 7);
	cm().pushCursor(nullptr, 3, 2, 0, 0, 9, 1, nullptr);
	EXPECT_TRUE(_sys.take().empty());
	EXPECT_EQ(0, _sys.setMouseCursorCount());

	cm().pushCursor(img.data(), 2, 2, 0, 0);
	cm().popCursor();
	EXPECT_EQ(Log({"cursor 2x2 hot 0,0 key FFFFFFFF scale 1 fmt none",
	               "cursor 3x2 hot 0,0 key 9 scale 1 fmt clut8", "show 0"}),
	          _sys.take());
	EXPECT_EQ(image(3, 2, 0), _sys.cursor().pixels);
}

TEST_F(CursorManagerTest, ReplaceChangesTheTopInPlaceAndKeepsItsBuffer) {
	Graphics::PixelFormat clut8 = Graphics::PixelFormat::createFormatCLUT8();

	// On an empty stack a replace is a push.
	std::vector<byte> big = image(16, 16, 0);
	for (size_t i = 0; i < big.size(); ++i)
		big[i] = (byte)i;
	cm().replaceCursor(big.data(), 16, 16, 3, 4, 0x1FF, 1, nullptr);
	cm().showMouse(true);
	EXPECT_EQ(Log({"cursor 16x16 hot 3,4 key 1FF scale 1 fmt none", "show 1"}), _sys.take());

	// A smaller replace without an image keeps the old buffer and sends the start of it.
	cm().replaceCursor(nullptr, 8, 8, 1, 1, 0x2345, 3, &clut8);
	EXPECT_EQ(Log({"cursor 8x8 hot 1,1 key 2345 scale 3 fmt clut8"}), _sys.take());
	EXPECT_EQ(std::vector<byte>(big.begin(), big.begin() + 64), _sys.cursor().pixels);
	EXPECT_TRUE(cm().isVisible()); // the visibility is not touched

	// Growing back to the old size finds the whole old picture: the buffer never shrank.
	cm().replaceCursor(nullptr, 16, 16, 0, 0, 0, 1, nullptr);
	EXPECT_EQ(big, _sys.cursor().pixels);

	// Beyond the allocated size a new (blank) buffer is made.
	cm().replaceCursor(nullptr, 32, 32, 0, 0, 0, 1, nullptr);
	EXPECT_EQ(image(32, 32, 0), _sys.cursor().pixels);
	_sys.take();

	// A replaced record keeps all 32 bits of its key colour when it is revealed again.
	std::vector<byte> small = image(1, 1, 5);
	cm().replaceCursor(small.data(), 1, 1, 0, 0, 0xABCD, 1, nullptr);
	cm().pushCursor(small.data(), 1, 1, 0, 0);
	_sys.take();
	cm().popCursor();
	EXPECT_EQ(Log({"cursor 1x1 hot 0,0 key ABCD scale 1 fmt clut8", "show 1"}), _sys.take());
}

TEST_F(CursorManagerTest, PopAllEmptiesBothStacksAndOnlyHidesTheMouse) {
	_sys.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	std::vector<byte> img = image(1, 1, 1);
	std::vector<byte> pal = palette(2, 9);
	cm().pushCursor(img.data(), 1, 1, 0, 0);
	cm().showMouse(true);
	cm().pushCursor(img.data(), 1, 1, 0, 0);
	cm().pushCursorPalette(pal.data(), 0, 2);
	cm().pushCursorPalette(pal.data(), 4, 2);
	_sys.take();

	cm().popAllCursors();
	EXPECT_EQ(Log({"show 0"}), _sys.take());
	EXPECT_FALSE(cm().isVisible());
	cm().popCursor();
	cm().popCursorPalette();
	EXPECT_TRUE(_sys.take().empty());
}

TEST_F(CursorManagerTest, PaletteOperationsNeedTheFeature) {
	std::vector<byte> pal = palette(1, 1);
	EXPECT_FALSE(cm().supportsCursorPalettes());
	cm().pushCursorPalette(pal.data(), 0, 1);
	cm().replaceCursorPalette(pal.data(), 0, 1);
	cm().disableCursorPalette(true);
	cm().popCursorPalette();
	EXPECT_TRUE(_sys.take().empty());

	// Nothing was pushed: turning the feature on finds an empty stack.
	_sys.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	EXPECT_TRUE(cm().supportsCursorPalettes());
	cm().popCursorPalette();
	cm().disableCursorPalette(true);
	EXPECT_TRUE(_sys.take().empty());
}

TEST_F(CursorManagerTest, EachPaletteOperationSendsColoursOrDisables) {
	_sys.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	std::vector<byte> p1 = palette(3, 11), p2 = palette(2, 22);

	cm().pushCursorPalette(nullptr, 0, 0);
	cm().pushCursorPalette(p1.data(), 1, 3);
	cm().disableCursorPalette(true);
	cm().pushCursorPalette(p2.data(), 5, 2);
	EXPECT_EQ(Log({"disable 1", "palette 1+3 first 11", "disable 1", "palette 5+2 first 22"}), _sys.take());

	p1[0] = 99;              // the manager holds its own copy
	cm().popCursorPalette(); // reveals the disabled one
	cm().disableCursorPalette(false);
	cm().pushCursorPalette(p2.data(), 5, 2);
	cm().popCursorPalette(); // reveals it again, enabled now
	EXPECT_EQ(Log({"disable 1", "disable 0", "palette 5+2 first 22", "palette 1+3 first 11"}), _sys.take());
	EXPECT_EQ(3u, _sys.cursorPaletteCalls().back().num);
	EXPECT_EQ(1u, _sys.cursorPaletteCalls().back().start);

	cm().popCursorPalette(); // reveals the empty one
	cm().popCursorPalette(); // reveals nothing
	cm().popCursorPalette(); // empty stack
	EXPECT_EQ(Log({"disable 1", "disable 1"}), _sys.take());
}

TEST_F(CursorManagerTest, ReplacePaletteKeepsTheDisabledFlag) {
	_sys.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	std::vector<byte> p1 = palette(4, 1), p2 = palette(2, 2), p3 = palette(8, 3);

	cm().replaceCursorPalette(p1.data(), 0, 4); // empty stack: a push
	cm().replaceCursorPalette(nullptr, 0, 0);
	cm().replaceCursorPalette(p2.data(), 3, 2);
	cm().disableCursorPalette(true);
	cm().replaceCursorPalette(p3.data(), 0, 8);
	EXPECT_EQ(
	    Log({"palette 0+4 first 1", "disable 1", "palette 3+2 first 2", "disable 1", "palette 0+8 first 3"}),
	    _sys.take());
	EXPECT_EQ(p3, _sys.cursorPaletteCalls().back().colors);

	cm().pushCursorPalette(p1.data(), 0, 4);
	_sys.take();
	cm().popCursorPalette(); // the replaced record is still disabled
	EXPECT_EQ(Log({"disable 1"}), _sys.take());
}

TEST_F(CursorManagerTest, DestroyingTheManagerTellsTheBackendNothing) {
	_sys.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	std::vector<byte> img = image(2, 2, 1), pal = palette(1, 1);
	cm().pushCursor(img.data(), 2, 2, 0, 0);
	cm().pushCursor(nullptr, 2, 2, 0, 0);
	cm().pushCursorPalette(pal.data(), 0, 1);
	_sys.take();

	Graphics::CursorManager::destroy();
	EXPECT_TRUE(_sys.take().empty());
	EXPECT_FALSE(cm().isVisible()); // a fresh, empty manager
}

} // namespace
