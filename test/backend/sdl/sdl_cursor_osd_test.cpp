// The SDL backend's cursor (scaled, stretched, drawn and erased on the real display), the on-screen
// message and its fade, screenshots under their numbered names, the scaler hot keys and the
// translation of SDL events.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "backend/scaler/palette-lookup.h"
#include "backend/scaler/stretch.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/support/capture_output.h"

using namespace SdlTest;

namespace {

struct CursorCase {
	int mode;
	bool aspect;
	int cursorScale;
	int hotX, hotY;
	int drawW, drawH, drawHotX, drawHotY;
	int gameW, gameH;
	ScalerProc *expectedScaler; // the cursor scaler, for the record
};

TEST(SdlCursor, ScaledAndStretchedSizes) {
	const CursorCase cases[] = {
	    {1, true, 1, 5, 10, 32, 38, 10, 24, 16, 16, Normal2x},
	    {2, false, 2, 4, 4, 24, 24, 6, 6, 16, 16, Normal1o5x},
	    {0, false, 3, 2, 2, 16, 16, 2, 2, 48, 48, Normal1x},
	    {6, false, 1, 3, 3, 32, 32, 6, 6, 16, 16, AdvMame2x},
	    {1, false, 2, 8, 8, 16, 16, 8, 8, 16, 16, Normal1x},
	    // A cursor scale outside 1..3 from outside code is taken as the nearest one.
	    {1, false, 0, 1, 1, 32, 32, 2, 2, 16, 16, Normal2x},
	};
	for (const CursorCase &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scale " << c.cursorScale);
		auto r = runBackend([&](TestableSDL &sys, const std::string &) {
			ASSERT_EQ(0, setupScreen(sys, 320, 200, c.mode, c.aspect));
			std::vector<byte> bmp(16 * 16, 3);
			sys.setMouseCursor(bmp.data(), 16, 16, c.hotX, c.hotY, 255, c.cursorScale);
			const auto &st = sys.cursorState();
			EXPECT_EQ(c.drawW, st.drawWidth);
			EXPECT_EQ(c.drawH, st.drawHeight);
			EXPECT_EQ(c.drawHotX, st.drawHotspotX);
			EXPECT_EQ(c.drawHotY, st.drawHotspotY);
			EXPECT_EQ(c.gameW, st.gameWidth);
			EXPECT_EQ(c.gameH, st.gameHeight);
			ASSERT_NE(nullptr, sys.mouseSurface());
			EXPECT_EQ(c.drawW, sys.mouseSurface()->w);
			EXPECT_EQ(c.drawH, sys.mouseSurface()->h);
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(SdlCursor, DrawnOverThePictureAndErasedByRedrawing) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		setTestPalette(sys);
		fillGameScreen(sys, 320, 200, 20);

		// A 4x4 cursor: colour 200, with the key colour 0 in its top left pixel.
		std::vector<byte> bmp(16, 200);
		bmp[0] = 0;
		sys.setMouseCursor(bmp.data(), 4, 4, 1, 1, 0, 1);
		sys.setMouseCursor(nullptr, 0, 4, 3, 3, 0, 1); // width 0: nothing, not even the hotspot
		EXPECT_EQ(1, sys.cursorState().hotspotX);
		EXPECT_FALSE(sys.showMouse(true));
		sys.warpMouse(50, 60);
		sys.updateScreen();
		// Hotspot (1, 1) at game (50, 60): the cursor covers output (98..105, 118..125).
		EXPECT_EQ(paletteColour(200), displayPixel(100, 120));
		EXPECT_EQ(paletteColour(20), displayPixel(98, 118)); // transparent pixel
		EXPECT_EQ(paletteColour(20), displayPixel(97, 120));
		EXPECT_EQ(49, sys.cursorLastRect().x);
		EXPECT_EQ(59, sys.cursorLastRect().y);

		// Moving it redraws the old place from the game screen.
		sys.warpMouse(100, 100);
		sys.updateScreen();
		EXPECT_EQ(paletteColour(20), displayPixel(100, 120));
		EXPECT_EQ(paletteColour(200), displayPixel(200, 200));

		// A palette of its own, and back to the game palette.
		byte red[4] = {255, 0, 0, 0};
		sys.setCursorPalette(red, 200, 1);
		sys.updateScreen();
		EXPECT_EQ(rgb(255, 0, 0), displayPixel(200, 200));
		sys.disableCursorPalette(true);
		sys.updateScreen();
		EXPECT_EQ(paletteColour(200), displayPixel(200, 200));

		// Hiding it redraws the covered area and draws nothing; showing it again is dirty once.
		EXPECT_TRUE(sys.showMouse(false));
		sys.updateScreen();
		EXPECT_EQ(paletteColour(20), displayPixel(200, 200));
		EXPECT_EQ(0, sys.cursorLastRect().w);
		EXPECT_FALSE(sys.showMouse(false));
		EXPECT_FALSE(sys.cursorDirty());

		// Warping to the place it stands is nothing.
		sys.warpMouse(100, 100);
		EXPECT_FALSE(sys.cursorDirty());
	});
	EXPECT_CHILD_OK(r);
}

// A cursor made for a larger scale whose hotspot lies outside its bitmap (or the scaled one) is drawn
// away from the area its geometry gives: moved across the screen it must leave no trail, whichever way
// the screen pass redraws what it covered.
TEST(SdlCursor, ScaledCursorWithAnOutsideHotspotLeavesNoTrail) {
	struct TrailCase {
		int mode;
		bool aspect;
		int cursorScale, hotX, hotY;
	};
	const TrailCase cases[] = {
	    {OSystem_SDL::kGfxNormal1x, false, 2, 13, 11}, // beyond the bitmap
	    {OSystem_SDL::kGfxNormal1x, true, 2, 13, 11},
	    {OSystem_SDL::kGfxNormal1x, false, 2, 8, 6},   // one column past the area
	    {OSystem_SDL::kGfxNormal1x, false, 3, -5, -4}, // before it
	    {OSystem_SDL::kGfxNormal2x, false, 3, 20, 9},  // beyond the bitmap scaled 1.5 times
	    {OSystem_SDL::kGfxNormal2x, true, 3, 20, 9},
	    {OSystem_SDL::kGfxNormal3x, false, 2, 14, 2},
	    {OSystem_SDL::kGfxNormal2x, false, 1, 3, 2}, // ordinary cursors, for comparison
	    {OSystem_SDL::kGfxNormal1x, true, 1, 3, 4},
	    {OSystem_SDL::kGfxNormal2x, true, 1, 6, 5},
	};
	for (const TrailCase &c : cases) {
		SCOPED_TRACE(testing::Message()
		             << "mode " << c.mode << " aspect " << c.aspect << " scale " << c.cursorScale);
		auto r = runBackend([&c](TestableSDL &sys, const std::string &) {
			ASSERT_EQ(0, setupScreen(sys, 320, 200, c.mode, c.aspect));
			setTestPalette(sys);
			std::mt19937 rng(7);
			std::vector<byte> pic(320 * 200);
			for (byte &p : pic)
				p = (byte)rng();
			sys.copyRectToScreen(pic.data(), 320, 0, 0, 320, 200);

			std::vector<byte> bmp(7 * 6, 250);
			bmp[0] = 0;
			sys.setMouseCursor(bmp.data(), 7, 6, c.hotX, c.hotY, 0, c.cursorScale);
			sys.showMouse(true);
			int x = 0, y = 0;
			for (int step = 0; step < 60; ++step) {
				x = (step * 37) % 330 - 5;
				y = (step * 23) % 210 - 5;
				sys.warpMouse(x, y);
				sys.updateScreen();
			}
			const SDL_Surface *display = SDL_GetVideoSurface();
			std::vector<uint16> shown;
			for (int py = 0; py < display->h; ++py)
				for (int px = 0; px < display->w; ++px)
					shown.push_back(displayPixel(px, py));

			// Where the last cursor stands on the display.
			const int scale = sys.videoState().scaleFactor;
			const auto &st = sys.cursorState();
			const int cx = x * scale - st.drawHotspotX;
			const int cy = (c.aspect ? stretchedRow(y) : y) * scale - st.drawHotspotY;

			// The game screen alone, redrawn whole.
			sys.showMouse(false);
			sys.copyRectToScreen(pic.data(), 320, 0, 0, 320, 200);
			sys.setFullRedraw(true);
			sys.updateScreen();
			int trail = 0;
			for (int py = 0; py < display->h; ++py)
				for (int px = 0; px < display->w; ++px) {
					if (px >= cx && px < cx + st.drawWidth && py >= cy && py < cy + st.drawHeight)
						continue;
					if (shown[(size_t)py * display->w + px] != displayPixel(px, py) && trail++ < 3)
						ADD_FAILURE() << "trail at " << px << "," << py;
				}
			EXPECT_EQ(0, trail);
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(SdlCursor, LargeCursorsAreRefused) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		std::vector<byte> bmp(2000 * 2, 1);
		const std::string err =
		    TestSupport::stderrOf([&] { sys.setMouseCursor(bmp.data(), 2000, 2, 0, 0, 0, 1); });
		EXPECT_NE(std::string::npos, err.find("too large")) << err;
		EXPECT_EQ(nullptr, sys.mouseSurface());
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlOsd, MessageBoxIsCentredAndFades) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		sys.useFakeClock();
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		const Graphics::Font *font =
		    Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageMessage);
		ASSERT_NE(nullptr, font);
		const char *msg = "Short\nA somewhat longer line";
		sys.displayMessageOnOSD(msg);
		EXPECT_EQ(204, sys.osdOpacity());

		// The box: the bounding box of the box-coloured pixels.
		SDL_Surface *osd = sys.osdSurface();
		ASSERT_EQ(0, SDL_LockSurface(osd));
		const uint16 box = (uint16)SDL_MapRGB(osd->format, 64, 64, 64);
		int minX = 10000, minY = 10000, maxX = -1, maxY = -1;
		for (int y = 0; y < osd->h; ++y)
			for (int x = 0; x < osd->w; ++x)
				if (((uint16 *)((byte *)osd->pixels + y * osd->pitch))[x] == box) {
					minX = std::min(minX, x);
					maxX = std::max(maxX, x);
					minY = std::min(minY, y);
					maxY = std::max(maxY, y);
				}
		EXPECT_EQ(1u, ((uint16 *)osd->pixels)[0]); // transparent outside the box
		SDL_UnlockSurface(osd);
		const int width = font->getStringWidth("A somewhat longer line") + 14;
		const int height = 2 * (font->getFontHeight() + 2) + 12;
		EXPECT_EQ(width, maxX - minX + 1);
		EXPECT_EQ(height, maxY - minY + 1);
		EXPECT_EQ((640 - width) / 2, minX);
		EXPECT_EQ((400 - height) / 2, minY);

		sys.updateScreen();
		EXPECT_EQ(204, sys.osdOpacity());

		// Full opacity for two seconds; 250 ms into the fade 204 - 250 * 204 / 500 = 102; after 500 ms
		// it is gone.
		sys.advanceMillis(2000);
		sys.updateScreen();
		EXPECT_EQ(204, sys.osdOpacity());
		sys.clearDirty();
		sys.advanceMillis(250);
		sys.updateOSDFade();
		EXPECT_EQ(102, sys.osdOpacity());
		EXPECT_TRUE(sys.fullRedraw());
		sys.advanceMillis(250);
		sys.updateScreen();
		EXPECT_EQ(0, sys.osdOpacity());

		// A message of many lines is cut to the surface.
		std::string tall;
		for (int i = 0; i < 60; ++i)
			tall += "line\n";
		sys.displayMessageOnOSD(tall.c_str());
		sys.updateScreen();
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlOsd, ScreenshotsTakeTheFirstFreeNumberAndAreBMP) {
	auto r = runBackend([](TestableSDL &sys, const std::string &dir) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		byte white[4] = {255, 255, 255, 0};
		sys.setPalette(white, 1, 1);
		sys.fillScreen(1);
		sys.updateScreen();
		std::ofstream(dir + "/tavrion00000.bmp") << "x";
		std::ofstream(dir + "/tavrion00001.bmp") << "x";
		const std::string out = TestSupport::stdoutOf([&] { sys.takeScreenshot(); });
		EXPECT_EQ("Saved 'tavrion00002.bmp'\n", out);
		SDL_Surface *bmp = SDL_LoadBMP((dir + "/tavrion00002.bmp").c_str());
		ASSERT_NE(nullptr, bmp);
		EXPECT_EQ(640, bmp->w);
		EXPECT_EQ(400, bmp->h);
		Uint8 rr, gg, bb;
		SDL_LockSurface(bmp);
		SDL_GetRGB(*(Uint32 *)bmp->pixels & 0xFFFFFF, bmp->format, &rr, &gg, &bb);
		SDL_UnlockSurface(bmp);
		EXPECT_GE(rr, 248);
		SDL_FreeSurface(bmp);
		EXPECT_FALSE(sys.saveScreenshot((dir + "/no/such/dir/x.bmp").c_str()));
	});
	EXPECT_CHILD_OK(r);
}

SDL_KeyboardEvent keyEvent(int sym) {
	SDL_KeyboardEvent k;
	memset(&k, 0, sizeof(k));
	k.type = SDL_KEYDOWN;
	k.keysym.sym = (SDLKey)sym;
	k.keysym.mod = (SDLMod)(KMOD_LCTRL | KMOD_LALT);
	return k;
}

TEST(SdlOsd, ScalerHotKeys) {
	struct Case {
		int startMode;
		int key;
		bool handled;
		int newMode;
	};
	const Case cases[] = {
	    {0, '-', false, 0},          {2, '+', false, 2}, {2, '2', true, 7},           {2, '4', true, 3},
	    {2, '9', false, 2},          {1, '=', true, 2},  {1, SDLK_KP_MINUS, true, 0}, {6, '+', true, 7},
	    {1, SDLK_KP1 + 6, true, 10}, {1, 'x', false, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.startMode << " key " << c.key);
		auto r = runBackend([&](TestableSDL &sys, const std::string &) {
			ASSERT_EQ(0, setupScreen(sys, 320, 200, c.startMode));
			EXPECT_EQ(c.handled, sys.handleScalerHotkeys(keyEvent(c.key)));
			EXPECT_EQ(c.newMode, sys.getGraphicsMode());
			if (c.handled) {
				EXPECT_EQ(204, sys.osdOpacity());
			}
		});
		EXPECT_CHILD_OK(r);
	}

	// Ctrl+Alt+A toggles the aspect-ratio correction.
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		EXPECT_TRUE(sys.handleScalerHotkeys(keyEvent('a')));
		EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureAspectRatioCorrection));
		EXPECT_EQ(480, SDL_GetVideoSurface()->h);
		EXPECT_TRUE(sys.handleScalerHotkeys(keyEvent('a')));
		EXPECT_EQ(400, SDL_GetVideoSurface()->h);
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlEvents, KeysAndMouseAreTranslated) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1, true));
		Common::Event ev;
		ASSERT_TRUE(sys.pollEvent(ev));
		EXPECT_EQ(Common::EVENT_SCREEN_CHANGED, ev.type);
		while (sys.pollEvent(ev)) {
		}

		pushKey(true, 'a', KMOD_LSHIFT, 0);
		pushKey(true, 'a', KMOD_LSHIFT, 0x41);
		pushKey(true, SDLK_KP7, 0, 0);
		pushKey(true, SDLK_LEFT, 0, 0);
		pushKey(true, SDLK_F5, 0, 0);
		pushKey(true, SDLK_LSHIFT, 0, 0);
		pushKey(true, 'q', KMOD_LCTRL | KMOD_LSHIFT, 0);
		pushMouseButton(true, SDL_BUTTON_LEFT, 100, 240);
		pushMouseButton(true, SDL_BUTTON_WHEELUP, 10, 10);
		pushMouseButton(false, SDL_BUTTON_WHEELUP, 10, 10);
		pushMouseButton(false, SDL_BUTTON_RIGHT, 10, 10);
		pushQuit();

		struct Expect {
			Common::EventType type;
			int keycode, ascii;
		};
		const Expect expected[] = {
		    {Common::EVENT_KEYDOWN, 'a', 'A'},
		    {Common::EVENT_KEYDOWN, 'a', 0x41},
		    {Common::EVENT_KEYDOWN, SDLK_KP7, '7'},
		    {Common::EVENT_KEYDOWN, SDLK_LEFT, 276},
		    {Common::EVENT_KEYDOWN, SDLK_F5, 319},
		    {Common::EVENT_KEYDOWN, SDLK_LSHIFT, 0},
		    {Common::EVENT_QUIT, 0, 0},
		    {Common::EVENT_LBUTTONDOWN, 0, 0},
		    {Common::EVENT_WHEELUP, 0, 0},
		    {Common::EVENT_RBUTTONUP, 0, 0},
		    {Common::EVENT_QUIT, 0, 0},
		};
		for (const Expect &e : expected) {
			Common::Event out;
			ASSERT_TRUE(sys.pollEvent(out));
			EXPECT_EQ(e.type, out.type);
			if (e.type == Common::EVENT_KEYDOWN) {
				EXPECT_EQ(e.keycode, out.kbd.keycode);
				EXPECT_EQ(e.ascii, out.kbd.ascii);
			}
			if (e.type == Common::EVENT_LBUTTONDOWN) {
				// Window (100, 240) at scale 2 with aspect correction is game (50, 100).
				EXPECT_EQ(50, out.mouse.x);
				EXPECT_EQ(100, out.mouse.y);
			}
		}
		EXPECT_FALSE(sys.pollEvent(ev));

		// Key-ups while Ctrl and Alt are held are dropped.
		SDL_SetModState((SDLMod)(KMOD_LCTRL | KMOD_LALT));
		pushKey(false, 'x', KMOD_LCTRL | KMOD_LALT, 0);
		EXPECT_FALSE(sys.pollEvent(ev));
		SDL_SetModState(KMOD_NONE);
		pushKey(false, 'x', 0, 0);
		ASSERT_TRUE(sys.pollEvent(ev));
		EXPECT_EQ(Common::EVENT_KEYUP, ev.type);
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlEvents, MapKeyRules) {
	struct Case {
		int key, mod, unicode, expected;
	};
	const Case cases[] = {
	    {SDLK_F1, 0, 0, 315},    {SDLK_F9, 0, 'x', 323},     {SDLK_F10, 0, 0, SDLK_F10},
	    {SDLK_KP0, 0, 0, '0'},   {SDLK_PAGEDOWN, 0, 0, 281}, {'z', KMOD_RSHIFT, 0, 'Z'},
	    {'z', 0, 0, 'z'},        {SDLK_RCTRL, 0, 0, 0},      {SDLK_EURO, 0, 0, 0},
	    {SDLK_RETURN, 0, 0, 13}, {'e', 0, 0xE9, 0xE9},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, OSystem_SDL::mapKey((SDLKey)c.key, (SDLMod)c.mod, (Uint16)c.unicode)) << c.key;
}

} // namespace
