// The handheld's display modes on the real SDL display (dummy driver), pixels read back from
// SDL_GetVideoSurface: a 320x200 game stretched to 240 lines, games larger than 320x240 halved into a
// full-screen display, the aligned half-size update of a dirty rectangle, and the pointer, cursor and
// overlay in game and display pixels.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "backend/scaler/downscaler.h"
#include "test/backend/re2dodu/re2dodu_test_support.h"
#include "test/support/capture_output.h"

namespace {

using namespace Re2doduTest;
using SdlTest::displayPixel;
using SdlTest::paletteColour;
using SdlTest::rgb;
using SdlTest::setTestPalette;
typedef OSystem_RE2DODU H;

// Draws the game screen with colour(x, y) as palette index and shows it.
template <class F> void drawGame(OSystem_RE2DODU &sys, int w, int h, F colour) {
	std::vector<byte> pixels((size_t)w * h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			pixels[(size_t)y * w + x] = (byte)colour(x, y);
	sys.copyRectToScreen(pixels.data(), w, 0, 0, w, h);
	sys.updateScreen();
}

TEST(HandheldDisplay, OneSelectableModeAndOnlyTheTwoIds) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		const OSystem::GraphicsModeInfo *modes = sys.getSupportedGraphicsModes();
		EXPECT_STREQ("1x", modes[0].name);
		EXPECT_STREQ("Fullscreen", modes[0].description);
		EXPECT_EQ(0, modes[0].id);
		EXPECT_EQ(nullptr, modes[1].name);
		EXPECT_EQ(nullptr, modes[1].description);
		EXPECT_EQ(0, modes[1].id);
		EXPECT_EQ(0, sys.getDefaultGraphicsMode());
		// Before any game screen the mode is the plain one.
		EXPECT_EQ(0, sys.getGraphicsMode());

		for (int id : {1, 2, 11, -1}) {
			const std::string err = TestSupport::stderrOf([&] { EXPECT_FALSE(sys.setGraphicsMode(id)); });
			EXPECT_EQ("WARNING: unknown gfx mode " + std::to_string(id) + "!\n", err);
		}
		sys.beginGFXTransaction();
		EXPECT_TRUE(sys.setGraphicsMode(12));
		EXPECT_EQ(12, sys.getGraphicsMode());
		EXPECT_TRUE(sys.setGraphicsMode("1x"));
		EXPECT_EQ(0, sys.getGraphicsMode());
		sys.endGFXTransaction();
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldDisplay, AnUnknownRecordedModeIsFatal) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		sys.setRecordedMode(5);
		sys.setGraphicsModeIntern();
		ADD_FAILURE() << "returned";
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Unknown gfx mode 5")) << r.err;
}

TEST(HandheldDisplay, SmallGamesArePlainAndStretchedWithAspectCorrection) {
	struct Case {
		int w, h;
		bool aspect;
		int displayW, displayH;
	};
	const Case cases[] = {{320, 200, true, 320, 240},
	                      {320, 200, false, 320, 200},
	                      {320, 240, false, 320, 240},
	                      {256, 192, false, 256, 192}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " aspect " << c.aspect);
		auto r = runHandheld([&](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
			ASSERT_EQ(0, setupGame(sys, c.w, c.h, c.aspect));
			EXPECT_EQ(0, sys.getGraphicsMode());
			EXPECT_EQ(1, sys.videoState().scaleFactor);
			EXPECT_EQ(Normal1x, sys.scaler());
			EXPECT_EQ(c.aspect, sys.getFeatureState(OSystem::kFeatureAspectRatioCorrection));
			EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
			SDL_Surface *display = SDL_GetVideoSurface();
			ASSERT_NE(nullptr, display);
			EXPECT_EQ(c.displayW, display->w);
			EXPECT_EQ(c.displayH, display->h);
			EXPECT_EQ(c.displayW, sys.getOverlayWidth());
			EXPECT_EQ(c.displayH, sys.getOverlayHeight());
			EXPECT_EQ(c.displayW - 1, sys.keyMouse().xMax);
			EXPECT_EQ(c.displayH - 1, sys.keyMouse().yMax);

			setTestPalette(sys);
			// Each group of five lines in one colour per column band: the stretch turns it into six
			// lines of exactly that colour.
			auto colour = [](int x, int y) { return (y / 5 * 3 + x / 40) & 255; };
			drawGame(sys, c.w, c.h, colour);
			const int rowsPerGroup = c.aspect ? 6 : 5;
			for (int y = 0; y < c.displayH; ++y)
				for (int x = 0; x < c.displayW; x += 13)
					ASSERT_EQ(paletteColour(colour(x, y / rowsPerGroup * 5)), displayPixel(x, y))
					    << "display (" << x << ", " << y << ")";
		});
		EXPECT_CHILD_OK(r);
		EXPECT_NE(std::string::npos, r.out.find("GFX_NORMAL\n")) << r.out;
		EXPECT_EQ(std::string::npos, r.out.find("GFX_HALF")) << r.out;
	}
}

TEST(HandheldDisplay, LargeGamesAreHalvedFullScreenWithoutAspectCorrection) {
	struct Case {
		int w, h;
	};
	const Case cases[] = {{640, 480}, {640, 400}, {321, 200}, {320, 242}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
		auto r = runHandheld([&](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
			ASSERT_EQ(0, setupGame(sys, c.w, c.h, true));
			EXPECT_EQ(12, sys.getGraphicsMode());
			EXPECT_EQ(DownscaleAllByHalf, sys.scaler());
			EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureAspectRatioCorrection));
			EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
			SDL_Surface *display = SDL_GetVideoSurface();
			ASSERT_NE(nullptr, display);
			EXPECT_EQ(c.w / 2, display->w);
			EXPECT_EQ(c.h / 2, display->h);
			EXPECT_TRUE(display->flags & SDL_FULLSCREEN);
			EXPECT_EQ(c.w / 2, sys.getOverlayWidth());
			EXPECT_EQ(c.h / 2, sys.getOverlayHeight());
			EXPECT_EQ(c.w, sys.getWidth());
			EXPECT_EQ(c.h, sys.getHeight());
			// The pointer moves over the display.
			EXPECT_EQ(c.w / 2 - 1, sys.keyMouse().xMax);
			EXPECT_EQ(c.h / 2 - 1, sys.keyMouse().yMax);

			// 2x2 blocks of one colour show as that colour; the block at game (20, 10) has four.
			std::vector<byte> pal(256 * 4, 0);
			const byte quad[4][3] = {{32, 64, 128}, {0, 0, 0}, {64, 128, 0}, {32, 64, 128}};
			for (int i = 0; i < 4; ++i)
				memcpy(&pal[(200 + i) * 4], quad[i], 3);
			for (int i = 0; i < 200; ++i) {
				pal[i * 4] = (byte)(i & 0xF8);
				pal[i * 4 + 1] = (byte)((i * 4) & 0xFC);
				pal[i * 4 + 2] = (byte)((255 - i) & 0xF8);
			}
			sys.setPalette(pal.data(), 0, 256);
			auto colour = [](int x, int y) {
				if (x / 2 == 10 && y / 2 == 5)
					return 200 + (y & 1) * 2 + (x & 1);
				return (x / 2 * 7 + y / 2 * 3) % 200;
			};
			drawGame(sys, c.w, c.h, colour);
			for (int y = 0; y < display->h; ++y)
				for (int x = 0; x < display->w; x += 7) {
					if (x == 10 && y == 5)
						continue;
					const int i = colour(x * 2, y * 2);
					ASSERT_EQ(rgb(pal[i * 4], pal[i * 4 + 1], pal[i * 4 + 2]), displayPixel(x, y))
					    << "display (" << x << ", " << y << ")";
				}
			// The mean of the four, channel by channel (all exact here).
			EXPECT_EQ(rgb(32, 64, 64), displayPixel(10, 5));
		});
		EXPECT_CHILD_OK(r);
		EXPECT_NE(std::string::npos, r.out.find("GFX_HALF\n")) << r.out;
	}
}

TEST(HandheldDisplay, AHalvedDirtyRectangleIsAlignedToTheBlocks) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 640, 480, false));
		setTestPalette(sys);
		auto colour = [](int x, int y) { return 1 + (x / 2 + y / 2) % 250; };
		drawGame(sys, 640, 480, colour);

		// Blank the display, then redraw only the rectangle at (3, 5) of 10x10.
		SDL_Surface *display = SDL_GetVideoSurface();
		SDL_FillRect(display, nullptr, 0);
		sys.setOnlyDirtyRect(3, 5, 10, 10);
		sys.internUpdateScreen();

		// Reported to SDL at (1, 2), 5 x 5 (the width before the alignment, halved).
		const SDL_Rect &out = sys.dirtyRect(0);
		EXPECT_EQ(1, out.x);
		EXPECT_EQ(2, out.y);
		EXPECT_EQ(5, out.w);
		EXPECT_EQ(5, out.h);

		// Scaled from the aligned column 2 and row 4, 11 pixels wide and 11 rows high: display
		// columns 1 to 6 and rows 2 to 6.
		for (int y = 0; y < 10; ++y)
			for (int x = 0; x < 10; ++x) {
				const bool drawn = x >= 1 && x <= 6 && y >= 2 && y <= 6;
				if (drawn)
					EXPECT_EQ(paletteColour(colour(x * 2, y * 2)), displayPixel(x, y)) << x << ", " << y;
				else
					EXPECT_EQ(0, displayPixel(x, y)) << x << ", " << y;
			}
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldDisplay, APlainModeRequestCannotShowALargeGameUnhalved) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 640, 480, false));
		setTestPalette(sys);
		// As the options dialog applies "1x" while the game runs.
		sys.beginGFXTransaction();
		EXPECT_TRUE(sys.setGraphicsMode(0));
		EXPECT_EQ(0, sys.endGFXTransaction());
		EXPECT_EQ(12, sys.getGraphicsMode());
		EXPECT_EQ(DownscaleAllByHalf, sys.scaler());
		drawGame(sys, 640, 480, [](int x, int) { return x / 2 % 256; });
		EXPECT_EQ(paletteColour(100), displayPixel(100, 239));

		// Once the game screen is small again, the plain mode follows.
		ASSERT_EQ(0, setupGame(sys, 320, 200, false));
		EXPECT_EQ(0, sys.getGraphicsMode());
		EXPECT_EQ(200, SDL_GetVideoSurface()->h);
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldDisplay, PointerPositionsInTheHalfSizeMode) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 640, 480, false));

		// Display positions reach the game doubled.
		pushMouseMotion(100, 50);
		auto events = drainEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(200, events[0].mouse.x);
		EXPECT_EQ(100, events[0].mouse.y);
		EXPECT_EQ(100, sys.keyMouse().x);
		EXPECT_EQ(50, sys.keyMouse().y);
		EXPECT_EQ(200, sys.cursorState().x);

		// A warp in game pixels moves the system pointer to half of it.
		sys.warpMouse(300, 200);
		int mx = -1, my = -1;
		SDL_GetMouseState(&mx, &my);
		EXPECT_EQ(150, mx);
		EXPECT_EQ(100, my);
		EXPECT_EQ(300, sys.cursorState().x);
		EXPECT_EQ(200, sys.cursorState().y);
		events = drainEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(300, events[0].mouse.x);
		EXPECT_EQ(200, events[0].mouse.y);
		// A warp to the game position of another pointer's display position still moves it.
		sys.warpMouse(150, 100);
		SDL_GetMouseState(&mx, &my);
		EXPECT_EQ(75, mx);
		EXPECT_EQ(50, my);
		drainEvents();

		// The overlay is in display pixels; switching converts the pointer, once per switch.
		sys.setCursorPos(301, 201);
		sys.showOverlay();
		EXPECT_EQ(150, sys.cursorState().x);
		EXPECT_EQ(100, sys.cursorState().y);
		sys.showOverlay();
		EXPECT_EQ(150, sys.cursorState().x);
		pushMouseMotion(100, 50);
		events = drainEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(100, events[0].mouse.x);
		EXPECT_EQ(50, events[0].mouse.y);
		sys.hideOverlay();
		EXPECT_EQ(200, sys.cursorState().x);
		EXPECT_EQ(100, sys.cursorState().y);
		sys.hideOverlay();
		EXPECT_EQ(200, sys.cursorState().x);
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldDisplay, TheOverlayStartsAsTheWholeGameHalved) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 640, 480, false));
		setTestPalette(sys);
		auto colour = [](int x, int y) { return (x / 2 * 5 + y / 2) % 256; };
		drawGame(sys, 640, 480, colour);
		sys.showOverlay();
		std::vector<uint16> overlay(320 * 240, 0);
		sys.grabOverlay(overlay.data(), 320);
		for (int y = 0; y < 240; y += 3)
			for (int x = 0; x < 320; x += 5)
				ASSERT_EQ(paletteColour(colour(x * 2, y * 2)), overlay[y * 320 + x]) << x << ", " << y;
		// Shown, the overlay fills the display as it is.
		sys.updateScreen();
		EXPECT_EQ(overlay[239 * 320 + 319], displayPixel(319, 239));
		sys.hideOverlay();
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldDisplay, TheCursorIsDrawnAtHalfThePointerAndErased) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		ASSERT_EQ(0, setupGame(sys, 640, 480, false));
		setTestPalette(sys);
		drawGame(sys, 640, 480, [](int, int) { return 7; });
		const std::vector<byte> cursor(4 * 4, 42);
		sys.setMouseCursor(cursor.data(), 4, 4, 1, 1, 255, 1);
		sys.showMouse(true);
		sys.warpMouse(200, 120);
		sys.updateScreen();

		// Game (200, 120) is display (100, 60); the hotspot (1, 1) is in display pixels.
		EXPECT_EQ(paletteColour(42), displayPixel(99, 59));
		EXPECT_EQ(paletteColour(42), displayPixel(102, 62));
		EXPECT_EQ(paletteColour(7), displayPixel(98, 59));
		EXPECT_EQ(paletteColour(7), displayPixel(103, 62));
		const SDL_Rect &last = sys.cursorLastRect();
		EXPECT_EQ(99, last.x);
		EXPECT_EQ(59, last.y);

		// Moving it erases the old place, through the doubled rectangle in game pixels.
		sys.warpMouse(400, 300);
		sys.updateScreen();
		for (int y = 59; y <= 62; ++y)
			for (int x = 99; x <= 102; ++x)
				EXPECT_EQ(paletteColour(7), displayPixel(x, y)) << x << ", " << y;
		EXPECT_EQ(paletteColour(42), displayPixel(199, 149));
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
