// The SDL backend's graphics through real SDL with the dummy video driver: modes and transactions with
// their roll-back, the palettized screen reaching the display scaled and stretched, dirty rectangles
// and block checksums, palettes, shaking and the overlay.
#include <gtest/gtest.h>

#include <random>

#include <string.h>

#include <vector>

#include "backend/scaler/palette-lookup.h"
#include "backend/scaler/stretch.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/support/capture_output.h"

using namespace SdlTest;

namespace {

TEST(SdlGraphics, TransactionSizesTheDisplayForModeAndAspect) {
	struct Case {
		int mode;
		bool aspect;
		int outW, outH;
	};
	const Case cases[] = {{0, false, 320, 200}, {1, false, 640, 400}, {1, true, 640, 480},
	                      {2, true, 960, 720},  {6, false, 640, 400}, {0, true, 320, 240}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " aspect " << c.aspect);
		auto r = runBackend([&](TestableSDL &sys, const std::string &) {
			EXPECT_EQ(0, setupScreen(sys, 320, 200, c.mode, c.aspect));
			SDL_Surface *v = SDL_GetVideoSurface();
			ASSERT_NE(nullptr, v);
			EXPECT_EQ(c.outW, v->w);
			EXPECT_EQ(c.outH, v->h);
			EXPECT_EQ(16, v->format->BitsPerPixel);
			EXPECT_EQ(c.outH, sys.effectiveScreenHeight());
			EXPECT_EQ(c.outW, sys.getOverlayWidth());
			EXPECT_EQ(c.outH, sys.getOverlayHeight());
			EXPECT_EQ(320, sys.getWidth());
			EXPECT_EQ(200, sys.getHeight());
			EXPECT_EQ(1, sys.getScreenChangeID());
			EXPECT_EQ(2, sys.getOverlayFormat().bytesPerPixel);
			// One screen-changed event is pending for the event source.
			Common::Event ev;
			EXPECT_TRUE(sys.pollEvent(ev));
			EXPECT_EQ(Common::EVENT_SCREEN_CHANGED, ev.type);
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(SdlGraphics, PalettizedScreenIsScaledAndStretchedOntoTheDisplay) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, true));
		setTestPalette(sys);
		// Game row y has colour y (rows 0..199), column 0 colour 250.
		std::vector<byte> pic(320 * 200);
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				pic[y * 320 + x] = (byte)(x == 0 ? 250 : y);
		sys.copyRectToScreen(pic.data(), 320, 0, 0, 320, 200);
		sys.updateScreen();

		// Output rows 6k and 6k + 5 are copies of the unstretched (scaled) rows 5k and 5k + 4; the
		// others are blends.
		for (int d : {0, 5, 60, 245, 474, 479}) {
			const int g = unstretchedRow(d) / 2;
			EXPECT_EQ(paletteColour(g), displayPixel(2, d)) << "output row " << d;
			EXPECT_EQ(paletteColour(g), displayPixel(639, d)) << "output row " << d;
		}
		EXPECT_EQ(paletteColour(199), displayPixel(100, 479));
		EXPECT_EQ(paletteColour(250), displayPixel(0, 10));
		EXPECT_EQ(paletteColour(250), displayPixel(1, 10));

		// A palette change alone redraws everything with the new colours.
		byte white[4] = {255, 255, 255, 0};
		sys.setPalette(white, 120, 1);
		sys.updateScreen();
		EXPECT_EQ(rgb(255, 255, 255), displayPixel(300, 288));
		EXPECT_EQ(paletteColour(119), displayPixel(300, 287));

		// A partial copy changes only its area.
		std::vector<byte> block(10 * 10, 7);
		sys.copyRectToScreen(block.data(), 10, 100, 100, 10, 10);
		sys.updateScreen();
		EXPECT_EQ(paletteColour(7), displayPixel(200, 240));
		EXPECT_EQ(paletteColour(100), displayPixel(198, 240));
	});
	EXPECT_CHILD_OK(r);
}

// The handheld's mode (pixel for pixel, stretched): after a palette change the next small block shows the
// new colour; the line above the block, shown from a row that did not change, keeps its colour.
TEST(SdlGraphics, PaletteChangeReachesSmallBlocksShownPixelForPixel) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, OSystem_SDL::kGfxNormal1x, true));
		setTestPalette(sys);
		std::vector<byte> pic(320 * 200, 5), block(32 * 32, 7);
		sys.copyRectToScreen(pic.data(), 320, 0, 0, 320, 200);
		sys.updateScreen();
		byte white[4] = {255, 255, 255, 0};
		sys.setPalette(white, 7, 1);
		sys.updateScreen();
		sys.copyRectToScreen(block.data(), 32, 64, 50, 32, 32);
		sys.updateScreen();
		for (int d : {stretchedRow(50), stretchedRow(66) - 1, stretchedRow(81)})
			for (int x : {64, 80, 95})
				EXPECT_EQ(rgb(255, 255, 255), displayPixel(x, d)) << x << "," << d;
		EXPECT_EQ(paletteColour(5), displayPixel(64, stretchedRow(49)));
		EXPECT_EQ(paletteColour(5), displayPixel(63, stretchedRow(50)));
	});
	EXPECT_CHILD_OK(r);
}

// Normal1x under another name: the update pass then goes through the bordered copy and the scaler.
void copyThroughTheScaler(const uint8 *src, uint32 srcPitch, uint8 *dst, uint32 dstPitch, int w, int h) {
	Normal1x(src, srcPitch, dst, dstPitch, w, h);
}

// Shown pixel for pixel, the game screen goes from its palette indices straight onto the display (and is
// stretched in the same pass where it can be); the frames are those of the path through the scaler, with
// and without aspect correction, for full and partial updates, shaken or not.
TEST(SdlGraphics, PixelForPixelUpdatesShowWhatTheScalerPathShows) {
	for (bool aspect : {false, true}) {
		SCOPED_TRACE(testing::Message() << "aspect " << aspect);
		auto r = runBackend([aspect](TestableSDL &sys, const std::string &) {
			ASSERT_EQ(0, setupScreen(sys, 320, 200, OSystem_SDL::kGfxNormal1x, aspect));
			setTestPalette(sys);
			std::mt19937 rng(3);
			std::vector<byte> pic(320 * 200), block(37 * 23);
			for (byte &p : pic)
				p = (byte)rng();
			for (byte &p : block)
				p = (byte)rng();

			auto frames = [&] {
				std::vector<std::vector<uint16>> shots;
				auto shot = [&] {
					const SDL_Surface *s = SDL_GetVideoSurface();
					std::vector<uint16> px;
					for (int y = 0; y < s->h; ++y)
						for (int x = 0; x < s->w; ++x)
							px.push_back(displayPixel(x, y));
					shots.push_back(px);
				};
				sys.setShakePos(0);
				sys.copyRectToScreen(pic.data(), 320, 0, 0, 320, 200);
				sys.updateScreen();
				shot();
				sys.copyRectToScreen(block.data(), 37, 101, 57, 37, 23);
				sys.copyRectToScreen(block.data(), 37, 3, 170, 37, 23);
				sys.updateScreen();
				shot();
				// At the edges (where the growth is cut), at odd columns and narrower than a pair.
				sys.copyRectToScreen(block.data(), 37, 0, 0, 37, 23);
				sys.copyRectToScreen(block.data(), 37, 283, 177, 37, 23);
				sys.copyRectToScreen(block.data(), 37, 151, 99, 1, 3);
				sys.copyRectToScreen(block.data() + 5, 37, 64, 120, 33, 16);
				sys.updateScreen();
				shot();
				// Narrow columns in blocks of ten lines and their tails; rows of every copy width class.
				sys.copyRectToScreen(pic.data() + 7, 320, 64, 50, 32, 32);
				sys.copyRectToScreen(pic.data() + 9, 320, 221, 120, 29, 41);
				sys.copyRectToScreen(pic.data() + 3, 320, 10, 60, 6, 12);
				sys.copyRectToScreen(pic.data() + 1, 320, 30, 80, 12, 7);
				sys.updateScreen();
				shot();
				sys.setShakePos(3);
				sys.updateScreen();
				shot();
				sys.copyRectToScreen(block.data(), 37, 200, 11, 37, 23);
				sys.updateScreen();
				shot();
				sys.setShakePos(0);
				sys.updateScreen();
				shot();
				return shots;
			};
			const auto direct = frames();
			sys.setScaler(copyThroughTheScaler);
			const auto scaled = frames();
			ASSERT_EQ(direct.size(), scaled.size());
			for (size_t i = 0; i < direct.size(); ++i)
				EXPECT_TRUE(direct[i] == scaled[i]) << "frame " << i;
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(SdlGraphics, ModeSwitchesRedrawOrHotswapKeepingThePicture) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		setTestPalette(sys);
		fillGameScreen(sys, 320, 200, 42);
		sys.showOverlay();
		std::vector<uint16> ov(10 * 10, 0x1234);
		sys.copyRectToOverlay(ov.data(), 10, 0, 0, 10, 10);
		sys.hideOverlay();
		sys.updateScreen();
		const int loads = sys.loadCalls;

		// Same scale: redraw only, no new surfaces.
		sys.beginGFXTransaction();
		EXPECT_TRUE(sys.setGraphicsMode(6));
		EXPECT_EQ(0, sys.endGFXTransaction());
		EXPECT_EQ(loads, sys.loadCalls);
		EXPECT_EQ(1, sys.getScreenChangeID());
		EXPECT_EQ(6, sys.getGraphicsMode());
		EXPECT_EQ((ScalerProc *)AdvMame2x, sys.scaler());
		EXPECT_EQ(1, sys.scalerFamily());

		// Choosing the mode in force again is accepted and changes nothing.
		sys.beginGFXTransaction();
		EXPECT_TRUE(sys.setGraphicsMode(6));
		EXPECT_EQ(0, sys.endGFXTransaction());

		// Another scale: hot swap; the game screen and the overlay survive.
		sys.beginGFXTransaction();
		EXPECT_TRUE(sys.setGraphicsMode(2));
		EXPECT_EQ(0, sys.endGFXTransaction());
		EXPECT_EQ(loads + 1, sys.loadCalls);
		EXPECT_EQ(2, sys.getScreenChangeID());
		EXPECT_EQ(960, SDL_GetVideoSurface()->w);
		EXPECT_EQ(paletteColour(42), displayPixel(959, 599));
		std::vector<uint16> grabbed(960 * 600);
		sys.grabOverlay(grabbed.data(), 960);
		EXPECT_EQ(0x1234, grabbed[0]);
		EXPECT_EQ(0x1234, grabbed[9 * 960 + 9]);

		// Ids without a row.
		sys.beginGFXTransaction();
		for (int bad : {8, 9, 12, -1}) {
			const std::string err = TestSupport::stderrOf([&] { EXPECT_FALSE(sys.setGraphicsMode(bad)); });
			EXPECT_NE(std::string::npos, err.find("unknown gfx mode " + std::to_string(bad))) << err;
		}
		EXPECT_EQ(0, sys.endGFXTransaction());
		EXPECT_EQ(2, sys.getGraphicsMode());

		// By name through the table.
		sys.beginGFXTransaction();
		EXPECT_TRUE(sys.setGraphicsMode("TV2x"));
		EXPECT_FALSE(sys.setGraphicsMode("nonesuch"));
		sys.endGFXTransaction();
		EXPECT_EQ(10, sys.getGraphicsMode());
		EXPECT_EQ(6, sys.scalerFamily());
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, SettingsOutsideATransactionAndUnchangedSizesDoNothing) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		sys.setFeatureState(OSystem::kFeatureFullscreenMode, true);
		sys.setFeatureState(OSystem::kFeatureAspectRatioCorrection, true);
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureAspectRatioCorrection));

		const int loads = sys.loadCalls;
		sys.beginGFXTransaction();
		sys.initSize(320, 200);
		EXPECT_EQ(0, sys.endGFXTransaction());
		EXPECT_EQ(loads, sys.loadCalls);

		// A new size rebuilds everything.
		sys.beginGFXTransaction();
		sys.initSize(640, 480);
		EXPECT_EQ(0, sys.endGFXTransaction());
		EXPECT_EQ(loads + 1, sys.loadCalls);
		EXPECT_EQ(1280, SDL_GetVideoSurface()->w);
		EXPECT_EQ(960, SDL_GetVideoSurface()->h);
		EXPECT_EQ(640 * 480 / 64, sys.blockCount());
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, RefusedDisplayRollsBackOneSettingPerFailure) {
	// Full screen refused: bit 2, windowed again, the old display.
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		sys.refuse = [](const TestableSDL::VideoState &s) { return s.fullscreen; };
		sys.beginGFXTransaction();
		sys.setFeatureState(OSystem::kFeatureFullscreenMode, true);
		EXPECT_EQ(OSystem::kTransactionFullscreenFailed, sys.endGFXTransaction());
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
		EXPECT_EQ(640, SDL_GetVideoSurface()->w);
		EXPECT_EQ(0, sys.gfxTransactionState());

		// Mode and full screen changed, full screen refused: only full screen is restored.
		sys.beginGFXTransaction();
		sys.setGraphicsMode(2);
		sys.setFeatureState(OSystem::kFeatureFullscreenMode, true);
		EXPECT_EQ(OSystem::kTransactionFullscreenFailed, sys.endGFXTransaction());
		EXPECT_EQ(2, sys.getGraphicsMode());
		EXPECT_EQ(960, SDL_GetVideoSurface()->w);

		// Both refused: full screen first, then the mode.
		sys.refuse = [](const TestableSDL::VideoState &s) { return s.fullscreen || s.graphicsMode == 0; };
		sys.beginGFXTransaction();
		sys.setGraphicsMode(0);
		sys.setFeatureState(OSystem::kFeatureFullscreenMode, true);
		EXPECT_EQ(OSystem::kTransactionFullscreenFailed | OSystem::kTransactionModeSwitchFailed,
		          sys.endGFXTransaction());
		EXPECT_EQ(2, sys.getGraphicsMode());
		EXPECT_EQ(960, SDL_GetVideoSurface()->w);

		// A refused size: bit 8 and the old size.
		sys.refuse = [](const TestableSDL::VideoState &s) { return s.screenWidth == 640; };
		sys.beginGFXTransaction();
		sys.initSize(640, 400);
		EXPECT_EQ(OSystem::kTransactionSizeChangeFailed, sys.endGFXTransaction());
		EXPECT_EQ(320, sys.getWidth());
		EXPECT_EQ(960, SDL_GetVideoSurface()->w);
		EXPECT_NE(nullptr, sys.screen());

		// A refused smaller size: the checksums cover the restored, larger screen again.
		sys.refuse = [](const TestableSDL::VideoState &s) { return s.screenWidth == 16; };
		sys.beginGFXTransaction();
		sys.initSize(16, 16);
		EXPECT_EQ(OSystem::kTransactionSizeChangeFailed, sys.endGFXTransaction());
		EXPECT_EQ(320 * 200 / 64, sys.blockCount());
		sys.setFeatureState(OSystem::kFeatureAutoComputeDirtyRects, true);
		std::vector<uint32> pic(320 * 200 / 4, 0x01010101);
		sys.copyRectToScreen((const byte *)pic.data(), 320, 0, 0, 320, 200);
		sys.copyRectToScreen((const byte *)pic.data(), 320, 0, 0, 320, 200);
		sys.updateScreen();
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, FirstDisplayRefusedEndsTheProgramWithStatusOne) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		sys.refuse = [](const TestableSDL::VideoState &) { return true; };
		setupScreen(sys, 320, 200, 1);
		ADD_FAILURE() << "still running";
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(
	    std::string::npos,
	    r.err.find("WARNING: SDL_SetVideoMode says we can't switch to that mode (refused by the test)!\n"))
	    << r.err;
}

TEST(SdlGraphics, DesiredAspectRatioPicksTheSmallestFittingSize) {
	SDL_Rect a = {0, 0, 1280, 720}, b = {0, 0, 1920, 1080}, c = {0, 0, 800, 600}, d = {0, 0, 1024, 576};
	SDL_Rect *list[] = {&a, &b, &c, &d, nullptr};
	int w = 640, h = 480;
	EXPECT_TRUE(TestableSDL::pickAspectRatioMode(list, AspectRatio(16, 9), w, h));
	EXPECT_EQ(1024, w);
	EXPECT_EQ(576, h);

	SDL_Rect *two[] = {&a, &b, nullptr};
	w = 640, h = 480;
	EXPECT_TRUE(TestableSDL::pickAspectRatioMode(two, AspectRatio(16, 9), w, h));
	EXPECT_EQ(1280, w);

	// None of the proportion, or none large enough.
	SDL_Rect *none[] = {&c, nullptr};
	w = 640, h = 480;
	EXPECT_FALSE(TestableSDL::pickAspectRatioMode(none, AspectRatio(16, 10), w, h));
	EXPECT_EQ(640, w);
	w = 2000, h = 1200;
	EXPECT_FALSE(TestableSDL::pickAspectRatioMode(list, AspectRatio(16, 9), w, h));
	SDL_Rect *empty[] = {nullptr};
	EXPECT_FALSE(TestableSDL::pickAspectRatioMode(empty, AspectRatio(4, 3), w, h));
}

TEST(SdlGraphics, DesiredAspectRatioInFullScreenWhenAnySizeIsOffered) {
	// The dummy driver offers every size: the smallest one of exactly the proportion is made.
	ChildEnv env;
	env.config = {{"desired_screen_aspect_ratio", "16/9"}};
	auto r = runBackend(
	    [](TestableSDL &sys, const std::string &) {
		    EXPECT_EQ(16, sys.readDesiredAspectRatio().kw());
		    ASSERT_EQ(0, setupScreen(sys, 320, 240, 1, false, true));
		    EXPECT_EQ(864, SDL_GetVideoSurface()->w);
		    EXPECT_EQ(486, SDL_GetVideoSurface()->h);
		    EXPECT_EQ(640, sys.getOverlayWidth());
		    int w = 640, h = 400;
		    TestableSDL::fitDesiredAspectRatio(AspectRatio(16, 10), w, h);
		    EXPECT_EQ(640, w);
		    EXPECT_EQ(400, h);
		    w = 641;
		    TestableSDL::fitDesiredAspectRatio(AspectRatio(16, 10), w, h);
		    EXPECT_EQ(648, w);
		    EXPECT_EQ(405, h);
		    w = 640, h = 400;
		    TestableSDL::fitDesiredAspectRatio(AspectRatio(), w, h);
		    EXPECT_EQ(640, w);
	    },
	    env);
	EXPECT_CHILD_OK(r);

	struct Case {
		const char *value;
		int kw, kh;
	};
	for (const Case &c : {Case{"AUTO", 0, 0}, Case{"4/3", 4, 3}, Case{"16/10", 16, 10}, Case{"5/4", 0, 0}}) {
		ChildEnv e;
		e.config = {{"desired_screen_aspect_ratio", c.value}};
		auto rr = runBackend(
		    [&](TestableSDL &sys, const std::string &) {
			    const AspectRatio ar = sys.readDesiredAspectRatio();
			    EXPECT_EQ(c.kw, ar.kw()) << c.value;
			    EXPECT_EQ(c.kh, ar.kh()) << c.value;
		    },
		    e);
		EXPECT_CHILD_OK(rr);
	}
}

TEST(SdlGraphics, DirtyRectanglesGrowClipAndOverflowIntoAFullRedraw) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		sys.updateScreen();
		sys.clearDirty();

		sys.addDirtyRect(10, 20, 5, 6);
		ASSERT_EQ(1, sys.dirtyRectCount());
		EXPECT_EQ(9, sys.dirtyRect(0).x);
		EXPECT_EQ(19, sys.dirtyRect(0).y);
		EXPECT_EQ(7, sys.dirtyRect(0).w);
		EXPECT_EQ(8, sys.dirtyRect(0).h);

		sys.addDirtyRect(-4, 195, 10, 20);
		ASSERT_EQ(2, sys.dirtyRectCount());
		EXPECT_EQ(0, sys.dirtyRect(1).x);
		EXPECT_EQ(194, sys.dirtyRect(1).y);
		EXPECT_EQ(7, sys.dirtyRect(1).w);
		EXPECT_EQ(6, sys.dirtyRect(1).h);

		// Entirely outside: nothing.
		sys.addDirtyRect(400, 10, 5, 5);
		EXPECT_EQ(2, sys.dirtyRectCount());

		for (int i = 2; i < 100; ++i)
			sys.addDirtyRect(i, i, 1, 1);
		EXPECT_EQ(100, sys.dirtyRectCount());
		EXPECT_FALSE(sys.fullRedraw());
		sys.addDirtyRect(3, 3, 1, 1);
		EXPECT_TRUE(sys.fullRedraw());
		sys.updateScreen();
		EXPECT_FALSE(sys.fullRedraw());
		EXPECT_EQ(0, sys.dirtyRectCount());

		// A copy of the whole screen without automatic rectangles is a full redraw.
		fillGameScreen(sys, 320, 200, 1);
		EXPECT_TRUE(sys.fullRedraw());
		EXPECT_EQ(0, sys.dirtyRectCount());
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, AspectCorrectionMakesRectanglesStretchable) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, true));
		sys.updateScreen();
		sys.clearDirty();
		// Grown to (10, 12, 6, 4); row 12 lies inside its group of five, so the top moves to row 10.
		sys.addDirtyRect(11, 13, 4, 2);
		ASSERT_EQ(1, sys.dirtyRectCount());
		EXPECT_EQ(10, sys.dirtyRect(0).x);
		EXPECT_EQ(10, sys.dirtyRect(0).y);
		EXPECT_EQ(6, sys.dirtyRect(0).w);
		EXPECT_EQ(6, sys.dirtyRect(0).h);
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, BlockChecksumsFindTheChangedRunsOfAFullScreenCopy) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		sys.setFeatureState(OSystem::kFeatureAutoComputeDirtyRects, true);
		EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureAutoComputeDirtyRects));
		sys.updateScreen();

		// uint32 storage: the address is a multiple of 4.
		std::vector<uint32> storage(320 * 200 / 4 + 1, 0);
		byte *pic = (byte *)storage.data();

		// After a partial copy the first full copy redraws everything.
		sys.copyRectToScreen(pic, 320, 5, 5, 3, 3);
		sys.updateScreen();
		sys.copyRectToScreen(pic, 320, 0, 0, 320, 200);
		EXPECT_TRUE(sys.fullRedraw());
		sys.updateScreen();

		// An identical copy marks nothing.
		sys.copyRectToScreen(pic, 320, 0, 0, 320, 200);
		EXPECT_FALSE(sys.fullRedraw());
		EXPECT_EQ(0, sys.dirtyRectCount());

		// Blocks 3 and 4 of block row 2 changed, and block 39 of row 24: two runs.
		pic[2 * 8 * 320 + 3 * 8 + 1] = 9;
		pic[(2 * 8 + 7) * 320 + 4 * 8 + 7] = 9;
		pic[199 * 320 + 319] = 9;
		sys.copyRectToScreen(pic, 320, 0, 0, 320, 200);
		ASSERT_EQ(2, sys.dirtyRectCount());
		EXPECT_EQ(23, sys.dirtyRect(0).x);
		EXPECT_EQ(15, sys.dirtyRect(0).y);
		EXPECT_EQ(18, sys.dirtyRect(0).w);
		EXPECT_EQ(10, sys.dirtyRect(0).h);
		EXPECT_EQ(311, sys.dirtyRect(1).x);
		EXPECT_EQ(191, sys.dirtyRect(1).y);
		EXPECT_EQ(9, sys.dirtyRect(1).w);
		EXPECT_EQ(9, sys.dirtyRect(1).h);
		sys.updateScreen();

		// Not from an aligned address, or another pitch: no checksums, a full redraw.
		sys.copyRectToScreen(pic + 1, 320, 0, 0, 320, 200);
		EXPECT_TRUE(sys.fullRedraw());
		sys.updateScreen();
		sys.copyRectToScreen(pic, 320, 0, 0, 320, 200); // checksums were invalidated
		EXPECT_TRUE(sys.fullRedraw());
	});
	EXPECT_CHILD_OK(r);

	// A 322-pixel screen still has 40 blocks per row: its last two columns are not checksummed.
	auto r2 = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 322, 200, 0));
		sys.setFeatureState(OSystem::kFeatureAutoComputeDirtyRects, true);
		std::vector<uint32> storage(322 * 200 / 4 + 1, 0);
		byte *pic = (byte *)storage.data();
		sys.copyRectToScreen(pic, 322, 0, 0, 322, 200);
		sys.updateScreen();
		pic[10 * 322 + 321] = 5;
		sys.copyRectToScreen(pic, 322, 0, 0, 322, 200);
		EXPECT_EQ(0, sys.dirtyRectCount());
		EXPECT_FALSE(sys.fullRedraw());
	});
	EXPECT_CHILD_OK(r2);
}

TEST(SdlGraphics, CopiesAndPalettesAreClippedToTheirBuffers) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		// Before a mode: warnings, the colours kept.
		std::string err = TestSupport::stderrOf([&] {
			byte c[4] = {1, 2, 3, 0};
			sys.setPalette(c, 5, 1);
			sys.copyRectToScreen(c, 4, 0, 0, 1, 1);
		});
		EXPECT_NE(std::string::npos, err.find("OSystem_SDL::setPalette: _screen == NULL")) << err;
		EXPECT_NE(std::string::npos, err.find("OSystem_SDL::copyRectToScreen: _screen == NULL")) << err;
		byte back[8];
		sys.grabPalette(back, 5, 1);
		EXPECT_EQ(1, back[0]);
		EXPECT_EQ(3, back[2]);
		EXPECT_EQ(255, back[3]);

		ASSERT_EQ(0, setupScreen(sys, 320, 200, 0));
		setTestPalette(sys);

		// Blocks reaching past every edge: only the part on the screen is written.
		std::vector<byte> src(20 * 20);
		for (int i = 0; i < 400; ++i)
			src[i] = (byte)i;
		sys.copyRectToScreen(src.data(), 20, -5, -6, 20, 20);
		sys.copyRectToScreen(src.data(), 20, 310, 190, 20, 20);
		sys.copyRectToScreen(src.data(), 20, 400, 10, 20, 20);
		sys.copyRectToScreen(src.data(), 20, 10, 10, -3, 20);
		Graphics::Surface *s = sys.lockScreen();
		ASSERT_NE(nullptr, s);
		const byte *px = (const byte *)s->pixels;
		EXPECT_EQ(src[6 * 20 + 5], px[0]);
		EXPECT_EQ(src[13 * 20 + 19], px[7 * s->pitch + 14]);
		EXPECT_EQ(src[0], px[190 * s->pitch + 310]);
		EXPECT_EQ(src[9 * 20 + 9], px[199 * s->pitch + 319]);
		sys.unlockScreen();
		EXPECT_TRUE(sys.fullRedraw());

		// Palette ranges past entry 255 are cut; grabPalette writes only what exists.
		std::vector<byte> big(300 * 4, 77);
		sys.setPalette(big.data(), 250, 50);
		sys.setPalette(big.data(), 300, 5);
		std::vector<byte> out(300 * 4, 0xEE);
		sys.grabPalette(out.data(), 250, 50);
		EXPECT_EQ(77, out[5 * 4]);
		EXPECT_EQ(255, out[5 * 4 + 3]);
		EXPECT_EQ(0xEE, out[6 * 4]);
		sys.grabPalette(out.data(), 256, 1);
		sys.setCursorPalette(big.data(), 200, 100);
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, PendingPaletteRangeCoversEveryChange) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		sys.updateScreen();
		const std::vector<byte> pal = testPalette();
		sys.setPalette(pal.data(), 10, 10);
		sys.setPalette(pal.data(), 200, 10);
		EXPECT_EQ(10u, sys.paletteChangeFirst());
		EXPECT_EQ(210u, sys.paletteChangeEnd());
		sys.updateScreen();
		EXPECT_EQ(sys.paletteChangeFirst(), sys.paletteChangeEnd());
		// Entries 10..19 and 200..209 took the first ten test colours.
		EXPECT_EQ(0, sys.screen()->format->palette->colors[10].r);
		EXPECT_EQ(9, sys.screen()->format->palette->colors[19].r);
		EXPECT_EQ(9, sys.screen()->format->palette->colors[209].r);
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, ShakeBlackensTheBandAboveThePicture) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, true));
		byte white[4] = {255, 255, 255, 0};
		sys.setPalette(white, 3, 1);
		sys.fillScreen(3);
		sys.updateScreen();
		EXPECT_EQ(rgb(255, 255, 255), displayPixel(10, 0));
		sys.setShakePos(8);
		sys.updateScreen();
		for (int y : {0, 10, 18})
			EXPECT_EQ(0, displayPixel(10, y)) << y;
		// Row 24 is the first plain copy of the shifted picture (row 19 is blended with the band).
		EXPECT_EQ(rgb(255, 255, 255), displayPixel(10, 24));
		EXPECT_EQ(rgb(255, 255, 255), displayPixel(639, 479));
		sys.setShakePos(0);
		sys.updateScreen();
		EXPECT_EQ(rgb(255, 255, 255), displayPixel(10, 0));
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, OverlayIsShownClippedGrabbedAndClearedFromTheGame) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		setTestPalette(sys);
		fillGameScreen(sys, 320, 200, 9);
		sys.updateScreen();

		// Showing it copies the scaled game picture.
		sys.showOverlay();
		std::vector<uint16> grabbed(640 * 400);
		sys.grabOverlay(grabbed.data(), 640);
		EXPECT_EQ(paletteColour(9), grabbed[0]);
		EXPECT_EQ(paletteColour(9), grabbed[399 * 640 + 639]);

		// Columns 5..19 of the source reach overlay columns 0..14.
		std::vector<uint16> src(20 * 4);
		for (int i = 0; i < 80; ++i)
			src[i] = (uint16)(0x1000 + i);
		sys.copyRectToOverlay(src.data(), 20, -5, 10, 20, 4);
		sys.copyRectToOverlay(src.data(), 20, 630, 398, 20, 4);
		sys.copyRectToOverlay(src.data(), 20, 700, 0, 20, 4);
		sys.grabOverlay(grabbed.data(), 640);
		EXPECT_EQ(0x1000 + 5, grabbed[10 * 640 + 0]);
		EXPECT_EQ(0x1000 + 19, grabbed[10 * 640 + 14]);
		EXPECT_EQ(paletteColour(9), grabbed[10 * 640 + 15]);
		EXPECT_EQ(0x1000 + 20 + 9, grabbed[399 * 640 + 639]);
		sys.updateScreen();
		EXPECT_EQ(0x1000 + 5, displayPixel(0, 10));
		EXPECT_EQ(0x1000 + 19, displayPixel(14, 10));

		sys.hideOverlay();
		sys.updateScreen();
		EXPECT_EQ(paletteColour(9), displayPixel(0, 10));
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlGraphics, OverlaySwitchConvertsThePointer) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, true));
		sys.setCursorPos(150, 100);
		sys.showOverlay();
		EXPECT_EQ(300, sys.cursorState().x);
		EXPECT_EQ(240, sys.cursorState().y);
		sys.setCursorPos(300, 480);
		sys.hideOverlay();
		EXPECT_EQ(150, sys.cursorState().x);
		EXPECT_EQ(200, sys.cursorState().y);
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
