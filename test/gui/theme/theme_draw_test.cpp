// Every widget kind drawn with the built-in look into the overlay of the real SDL backend (dummy video
// driver): the pixels of frames, texts and states as they arrive in the overlay and on the display.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/fontman.h"
#include "gui/theme/theme-engine.h"
#include "test/backend/sdl/sdl_test_support.h"

namespace {

using GUI::ThemeEngine;
using SdlTest::TestableSDL;

// The overlay read back from the backend.
class Overlay {
public:
	explicit Overlay(OSystem &sys) : _sys(sys), _w(sys.getOverlayWidth()), _h(sys.getOverlayHeight()) {
		grab();
	}
	void grab() {
		_pixels.assign((size_t)_w * _h, 0);
		_sys.grabOverlay(_pixels.data(), _w);
	}
	uint16 at(int x, int y) const { return _pixels[(size_t)y * _w + x]; }
	// Pixels of the colour in the rectangle (right and bottom excluded).
	int count(int l, int t, int r, int b, uint16 colour) const {
		int n = 0;
		for (int y = t; y < b; ++y)
			for (int x = l; x < r; ++x)
				n += at(x, y) == colour;
		return n;
	}

private:
	OSystem &_sys;
	int _w, _h;
	std::vector<uint16> _pixels;
};

uint16 colour(OSystem &sys, int r, int g, int b) {
	return (uint16)sys.getOverlayFormat().RGBToColor((uint8)r, (uint8)g, (uint8)b);
}

TEST(ThemeDraw, EveryWidgetKindReachesTheOverlayWithItsFrameTextAndState) {
	const TestSupport::ChildResult r = SdlTest::runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, SdlTest::setupScreen(sys, 320, 200, 0, true));
		ASSERT_EQ(320, sys.getOverlayWidth());
		ASSERT_EQ(240, sys.getOverlayHeight());
		const std::vector<byte> black(256 * 4, 0);
		sys.setPalette(black.data(), 0, 256);
		SdlTest::fillGameScreen(sys, 320, 200, 0);

		ThemeEngine theme("builtin", ThemeEngine::kRendererStandard16);
		ASSERT_TRUE(theme.init());
		theme.enable();

		const uint16 kBlack = colour(sys, 0, 0, 0);
		const uint16 kLight = colour(sys, 104, 104, 104);
		const uint16 kDark = colour(sys, 64, 64, 64);
		const uint16 kGreen = colour(sys, 32, 160, 32);
		const uint16 kGreen2 = colour(sys, 0, 255, 0);

		Common::Array<Common::String> tabs;
		tabs.push_back("One");
		tabs.push_back("Two");
		tabs.push_back("Three");

		theme.openDialog(true, ThemeEngine::kShadingNone);
		theme.drawDialogBackground(Common::Rect(0, 0, 320, 240), ThemeEngine::kDialogBgMainMenu);
		theme.drawButton(Common::Rect(20, 20, 92, 36), "OK");
		theme.drawButton(Common::Rect(100, 20, 172, 36), "OK", ThemeEngine::kDrawHover);
		theme.drawButton(Common::Rect(180, 20, 252, 36), "OK", ThemeEngine::kDrawDisabled);
		theme.drawCheckbox(Common::Rect(20, 50, 120, 70), "Tick", true);
		theme.drawCheckbox(Common::Rect(130, 50, 230, 70), "Tick", false);
		theme.drawSlider(Common::Rect(20, 80, 120, 92), 50);
		theme.drawSlider(Common::Rect(130, 80, 230, 92), 50, ThemeEngine::kDrawHover);
		theme.drawPopUpWidget(Common::Rect(20, 100, 120, 115), "Sel", 0);
		theme.drawScrollbar(Common::Rect(300, 20, 310, 120), 30, 20, ThemeEngine::kScrollPartNone);
		theme.drawText(Common::Rect(20, 130, 120, 142), "Line", ThemeEngine::kDrawEnabled,
		               Graphics::kHAlignLeft, ThemeEngine::kInversionSelectionFocus);
		theme.drawText(Common::Rect(130, 130, 230, 142), "Alt", ThemeEngine::kDrawDisabled,
		               Graphics::kHAlignLeft, ThemeEngine::kInversionNone, 0, true,
		               ThemeEngine::kFontStyleDefault, ThemeEngine::kFontColorAlternative);
		theme.drawTab(Common::Rect(20, 150, 200, 190), 16, 45, tabs, 1, 0, 0);
		theme.drawLineSeparator(Common::Rect(20, 200, 200, 204));
		theme.drawCaret(Common::Rect(250, 100, 252, 112), false);
		theme.finishBuffering();
		theme.updateScreen();

		Overlay ov(sys);
		// Buttons: the bevel outside the rectangle, light above and left, dark below and right; the label
		// in the colour of the state and nothing of another state's colour.
		EXPECT_EQ(kLight, ov.at(18, 18));
		EXPECT_EQ(kLight, ov.at(19, 30));
		EXPECT_EQ(kDark, ov.at(93, 30));
		EXPECT_EQ(kDark, ov.at(60, 37));
		EXPECT_EQ(kBlack, ov.at(21, 21));
		EXPECT_GT(ov.count(20, 20, 92, 36, kGreen), 10);
		EXPECT_EQ(0, ov.count(20, 20, 92, 36, kGreen2));
		EXPECT_GT(ov.count(100, 20, 172, 36, kGreen2), 10);
		EXPECT_EQ(0, ov.count(100, 20, 172, 36, kGreen));
		EXPECT_GT(ov.count(182, 22, 250, 34, kLight), 10);
		EXPECT_EQ(0, ov.count(180, 20, 252, 36, kGreen));

		// Checkboxes: a box of the font's height with the cross when ticked; the label one box side on.
		const int fh = theme.getFontHeight();
		ASSERT_EQ(12, fh);
		EXPECT_EQ(kLight, ov.at(19, 49));
		EXPECT_GT(ov.count(20, 50, 32, 62, kGreen), 5);
		EXPECT_EQ(0, ov.count(130, 50, 142, 62, kGreen));
		EXPECT_EQ(0, ov.count(34, 50, 44, 70, kGreen)); // the stroke of 2 may reach one pixel out
		EXPECT_GT(ov.count(44, 50, 120, 62, kGreen), 10);
		EXPECT_GT(ov.count(154, 50, 230, 62, kGreen), 10);

		// Sliders: filled 50 pixels from the left, in the colour of the state.
		EXPECT_EQ(kGreen, ov.at(30, 85));
		EXPECT_EQ(kGreen, ov.at(69, 85));
		EXPECT_EQ(kBlack, ov.at(70, 85));
		EXPECT_EQ(kGreen2, ov.at(150, 85));
		EXPECT_EQ(kLight, ov.at(19, 79));

		// Pop-up: the arrow at the right edge, the text at the left.
		EXPECT_GT(ov.count(100, 100, 120, 115, kGreen), 5);
		EXPECT_GT(ov.count(23, 101, 60, 115, kGreen), 5);

		// Scroll bar: the idle arrow boxes hold green triangles; the handle is green between them.
		EXPECT_GT(ov.count(300, 20, 310, 32, kGreen), 3);
		EXPECT_GT(ov.count(300, 108, 310, 120, kGreen), 3);
		EXPECT_EQ(kGreen, ov.at(305, 55));
		EXPECT_EQ(kBlack, ov.at(305, 45));

		// Focused selection: green behind black text; disabled alternative text in dark grey.
		EXPECT_EQ(kGreen, ov.at(110, 131));
		EXPECT_GT(ov.count(20, 130, 60, 142, kBlack), 5);
		EXPECT_GT(ov.count(130, 130, 170, 142, kDark), 5);

		// Tabs: the active title in the hover colour, the others in the normal one.
		EXPECT_GT(ov.count(65, 150, 110, 166, kGreen2), 5);
		EXPECT_GT(ov.count(20, 150, 65, 166, kGreen), 5);
		EXPECT_EQ(0, ov.count(20, 150, 65, 166, kGreen2));

		// Separator two pixels high in the middle; caret.
		EXPECT_EQ(kLight, ov.at(100, 201));
		EXPECT_EQ(kLight, ov.at(100, 202));
		EXPECT_EQ(kBlack, ov.at(100, 200));
		EXPECT_EQ(kLight, ov.at(251, 105));

		// The display shows the overlay after the backend's update.
		sys.updateScreen();
		EXPECT_EQ(SdlTest::rgb(104, 104, 104), SdlTest::displayPixel(18, 18));

		// After buffering, state changes draw at once: hover paints, idle repairs from the back buffer.
		theme.drawButton(Common::Rect(20, 20, 92, 36), "OK", ThemeEngine::kDrawHover);
		theme.updateScreen();
		ov.grab();
		EXPECT_GT(ov.count(20, 20, 92, 36, kGreen2), 10);
		theme.drawButton(Common::Rect(20, 20, 92, 36), "OK", ThemeEngine::kDrawEnabled);
		theme.updateScreen();
		ov.grab();
		EXPECT_EQ(0, ov.count(20, 20, 92, 36, kGreen2));
		EXPECT_GT(ov.count(20, 20, 92, 36, kGreen), 10);

		// A dimmed layer on top halves every colour.
		theme.openDialog(true, ThemeEngine::kShadingDim);
		theme.finishBuffering();
		theme.updateScreen();
		ov.grab();
		EXPECT_EQ(colour(sys, 52, 52, 52), ov.at(18, 18));

		// The console's characters go straight to the screen.
		theme.drawChar(Common::Rect(250, 180, 258, 192), 'W', theme.getFont());
		theme.updateScreen();
		ov.grab();
		EXPECT_GT(ov.count(250, 180, 258, 192, kGreen), 3);

		theme.disable();
	});
	EXPECT_CHILD_OK(r);
}

} // End of anonymous namespace
