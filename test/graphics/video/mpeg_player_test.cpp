// The MPEG cut-scene shell: the scale rule, the colour tables and their clamping, exact pixels of the
// YUV conversion in 1x, 2x and 3x, centring on the overlay, and table rebuilding on format changes.
#include "graphics/video/mpeg_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/pixelformat.h"
#include "test/support/test_system.h"

namespace {

// A system with a settable overlay size and pixel format drives a bare animation object, and the
// 16-bit pixels it produces are compared with numbers worked out here. The overlay size is set
// before an Animation is constructed, because its scale is read straight after construction.
// handleScreenChanged then comes before the tables are read or planes are drawn, and again after a
// later change of size or format. drawYUV fills the picture buffer, and updateScreen carries that
// picture to the overlay.
class FormatSystem : public TestSystem {
public:
	Graphics::PixelFormat format = Graphics::createPixelFormat<565>();
	Graphics::PixelFormat getOverlayFormat() const override { return format; }
};

class Animation : public Graphics::BaseAnimationState {
public:
	Animation(OSystem *sys, int w, int h) : BaseAnimationState(sys, w, h) {}
	void drawYUV(int width, int height, byte *const *planes) override { plotYUV(width, height, planes); }
};

int clamp255(int v) {
	return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The conversion worked out by hand from the coefficients, in the 565 format.
uint16 expected565(int y, int cb, int cr) {
	const int r = clamp255(y + (int)((cr - 128) * 1.4013377926421404));
	// Each chroma contribution is cut to an int before it is added, as in the colour table.
	// Cutting the sum once could differ: Cb and Cr of 255 take 43 and 90 from green, 133 in all,
	// while the exact sum of 134.37 would take 134.
	const int g =
	    clamp255(y + (int)((cr - 128) * -0.7136038186157518) + (int)((cb - 128) * -0.34441087613293053));
	const int b = clamp255(y + (int)((cb - 128) * 1.7734138972809665));
	return (uint16)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

class MpegPlayerTest : public ::testing::Test {
protected:
	void SetUp() override { _sys.install(); }
	// An Animation local to a test is destroyed before this runs, so the system is still installed
	// during its destructor.
	void TearDown() override { _sys.uninstall(); }
	FormatSystem _sys;
};

TEST_F(MpegPlayerTest, TheScaleFillsTheOverlayUpToThree) {
	// The smaller whole-number ratio decides, capped at 3: 1280x1024 gives 4 and 5, so 3; 960x400
	// gives 3 and 2, so 2.
	struct Case {
		int ow, oh, scale;
	} cases[] = {{640, 480, 2}, {320, 240, 1}, {1280, 1024, 3}, {256, 192, 0}, {960, 400, 2}};
	for (const Case &c : cases) {
		_sys.setOverlaySize(c.ow, c.oh);
		Animation anim(&_sys, 320, 200);
		EXPECT_EQ(c.scale, anim.getMovieScale()) << c.ow << "x" << c.oh;
		EXPECT_EQ(c.scale == 0, anim.getOverlayPicture() == nullptr);
		EXPECT_FALSE(anim.init("intro"));
		EXPECT_FALSE(anim.decodeFrame());
		EXPECT_FALSE(anim.checkPaletteSwitch());
	}
	// Scale 0 draws nothing and shows nothing.
	Animation anim(&_sys, 320, 200);
	anim.handleScreenChanged();
	std::vector<byte> y(320 * 200, 200), c(160 * 100, 128);
	byte *planes[3] = {y.data(), c.data(), c.data()};
	anim.drawYUV(320, 200, planes);
	anim.updateScreen();
	EXPECT_EQ(0, *(const uint16 *)_sys.overlay().getBasePtr(128, 96));
}

TEST_F(MpegPlayerTest, ColourTablesHoldTruncatedContributionsAndClampedComponents) {
	_sys.setOverlaySize(320, 200);
	Animation anim(&_sys, 320, 200);
	anim.handleScreenChanged();
	const int16 *tab = anim.getColorTable();
	ASSERT_NE(nullptr, tab);
	// Entries are offsets into the pixel table. Red's neutral point is 256, so Cr 0 gives 256 -
	// 179 = 77.
	EXPECT_EQ(256, tab[128]);
	EXPECT_EQ(77, tab[0]);
	EXPECT_EQ(256 + 177, tab[255]);
	// Green's base, 768 + 256, sits in the Cr part alone; the Cb part at 512 holds bare signed
	// amounts, so the two and Y add up to one index.
	EXPECT_EQ(1024 + 91, tab[256 + 0]);
	EXPECT_EQ(1024, tab[256 + 128]);
	EXPECT_EQ(44, tab[512 + 0]);
	EXPECT_EQ(-43, tab[512 + 255]);
	EXPECT_EQ(1792 - 226, tab[768 + 0]); // -226.99 truncates toward zero
	EXPECT_EQ(2017, tab[768 + 255]);
	const uint16 *pix = anim.getRGBToPix();
	// The index is 256 + 177 + 255 = 688, past the ramp's end at 511.
	EXPECT_EQ(0xF800, pix[688]); // Y 255 with Cr 255: clamped red
	EXPECT_EQ(0, pix[77]);
	EXPECT_EQ((100 >> 3) << 11, pix[356]);
	EXPECT_EQ((100 >> 2) << 5, pix[768 + 356]);
	EXPECT_EQ(100 >> 3, pix[1536 + 356]);
	// Each component has 768 entries: 256 at zero, a 256-step ramp and 256 at full value, so
	// clamping is part of the lookup.
	for (int i = 0; i < 256; ++i) {
		EXPECT_EQ(0, pix[i]);
		EXPECT_EQ(0xF800, pix[512 + i]);
		EXPECT_EQ(0x07E0, pix[768 + 512 + i]);
		EXPECT_EQ(0x001F, pix[1536 + 512 + i]);
	}
}

TEST_F(MpegPlayerTest, PicturesConvertToExactPixelsAtEveryScale) {
	const int w = 6, h = 4;
	std::vector<byte> y(w * h), cb(w / 2 * h / 2), cr(w / 2 * h / 2);
	const byte ys[] = {0, 16, 100, 235, 255, 128, 64, 200, 30, 90, 180, 250};
	for (int i = 0; i < w * h; ++i)
		y[i] = ys[i % 12] ^ (byte)(i / 12);
	const byte cs[] = {0, 255, 128, 40, 200, 90};
	// Cr is Cb reversed, so the two differ at every position and swapped planes would show.
	for (int i = 0; i < 6; ++i) {
		cb[i] = cs[i];
		cr[i] = cs[5 - i];
	}
	byte *planes[3] = {y.data(), cb.data(), cr.data()};
	for (int scale = 1; scale <= 3; ++scale) {
		_sys.setOverlaySize(w * scale, h * scale + 1);
		Animation anim(&_sys, w, h);
		ASSERT_EQ(scale, anim.getMovieScale());
		anim.handleScreenChanged();
		anim.drawYUV(w, h, planes);
		const uint16 *out = anim.getOverlayPicture();
		for (int oy = 0; oy < h * scale; ++oy)
			for (int ox = 0; ox < w * scale; ++ox) {
				const int sx = ox / scale, sy = oy / scale;
				// One chroma sample covers 2x2 luma samples: at scale 2, output (7, 5) comes from
				// luma (3, 2) and chroma index 4.
				const int c = (sy / 2) * (w / 2) + sx / 2;
				EXPECT_EQ(expected565(y[sy * w + sx], cb[c], cr[c]), out[oy * w * scale + ox])
				    << "scale " << scale << " at " << ox << "," << oy;
			}
	}
}

TEST_F(MpegPlayerTest, ThePictureIsShownCentred) {
	_sys.setOverlaySize(640, 480);
	Animation anim(&_sys, 320, 200);
	anim.handleScreenChanged();
	std::vector<byte> y(320 * 200, 100), c(160 * 100, 128);
	byte *planes[3] = {y.data(), c.data(), c.data()};
	anim.drawYUV(320, 200, planes);
	const int updates = _sys.updateScreenCount();
	anim.updateScreen();
	EXPECT_EQ(updates + 1, _sys.updateScreenCount());
	const uint16 grey = expected565(100, 128, 128);
	auto at = [&](int x, int yy) { return *(const uint16 *)_sys.overlay().getBasePtr(x, yy); };
	// The 640x400 picture leaves 80 spare rows, 40 above and 40 below, so it covers rows 40 to
	// 439.
	EXPECT_EQ(grey, at(0, 40));
	EXPECT_EQ(grey, at(639, 439));
	EXPECT_EQ(0, at(0, 39));
	EXPECT_EQ(0, at(639, 440));
}

TEST_F(MpegPlayerTest, ScreenChangesRebuildOnlyWhatChanged) {
	_sys.setOverlaySize(640, 400);
	Animation anim(&_sys, 320, 200);
	anim.handleScreenChanged();
	const int16 *tab = anim.getColorTable();
	const uint16 *pix = anim.getRGBToPix();
	const uint16 *picture = anim.getOverlayPicture();
	anim.handleScreenChanged(); // nothing changed
	EXPECT_EQ(tab, anim.getColorTable());
	EXPECT_EQ(pix, anim.getRGBToPix());
	EXPECT_EQ(picture, anim.getOverlayPicture());

	_sys.format = Graphics::createPixelFormat<555>();
	anim.handleScreenChanged();
	EXPECT_EQ(2, anim.getMovieScale());
	// Index 552 is in red's saturated part, so it holds the full five-bit red of the new format.
	EXPECT_EQ(0x7C00, anim.getRGBToPix()[512 + 40]);

	_sys.setOverlaySize(960, 720);
	anim.handleScreenChanged();
	EXPECT_EQ(3, anim.getMovieScale());
	ASSERT_NE(nullptr, anim.getOverlayPicture());
	std::vector<uint16> zero(960 * 600, 0);
	EXPECT_EQ(0, memcmp(zero.data(), anim.getOverlayPicture(), zero.size() * 2));
}

} // namespace
