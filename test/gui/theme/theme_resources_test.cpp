// The engine's side of the resources a theme hands over: draw data slots and their table, text data
// and colours, bitmaps decoded through the search set, bitmap steps, and the theme cursor.
#include "gui/theme/theme-engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "test/gui/theme/theme_fixture.h"
#include "test/support/bmp_writer.h"

namespace {

using TestSupport::makeBmp;
using TestSupport::Rgb;

// Theme files come from the data directories, the working directory among them.
typedef ThemeTest::ThemeFilesFixture ResourcesTest;

// The checks run in order on one engine. The popup_hover entry added partway is filled, replaced
// and finally dropped, and the caret entry is never added, so it stands for known draw data that
// does not exist.
TEST_F(ResourcesTest, DrawDataTable) {
	EXPECT_EQ(GUI::kDDMainDialogBackground, GUI::ThemeEngine::parseDrawDataId("mainmenu_bg"));
	// Ids match in any letter case, and a name that is only part of an id, such as "button", gives
	// kDDNone.
	EXPECT_EQ(GUI::kDDButtonHover, GUI::ThemeEngine::parseDrawDataId("BUTTON_HOVER"));
	EXPECT_EQ(GUI::kDDSeparator, GUI::ThemeEngine::parseDrawDataId("separator"));
	EXPECT_EQ(GUI::kDDNone, GUI::ThemeEngine::parseDrawDataId("button"));
	// Each default must sit at the index of its own id, because the lookups below index the table
	// by id.
	for (int i = 0; i < GUI::kDrawDataMAX; ++i)
		EXPECT_EQ(i, GUI::kDrawDataDefaults[i].id);
	EXPECT_EQ(GUI::kDDButtonIdle, GUI::kDrawDataDefaults[GUI::kDDButtonHover].parent);
	EXPECT_EQ(GUI::kDDScrollbarBase, GUI::kDrawDataDefaults[GUI::kDDScrollbarHandleHover].parent);
	EXPECT_FALSE(GUI::kDrawDataDefaults[GUI::kDDScrollbarHandleIdle].buffer);
	EXPECT_TRUE(GUI::kDrawDataDefaults[GUI::kDDTabInactive].buffer);

	EXPECT_FALSE(engine().addDrawData("nothing", true));
	ASSERT_TRUE(engine().addDrawData("Popup_Hover", true));
	// The true passed to addDrawData does not make the entry buffered.
	EXPECT_FALSE(engine().getDrawData(GUI::kDDPopUpHover)->_buffered);
	// An entry without text data and a missing entry give the same answer, kTextDataNone.
	EXPECT_EQ(GUI::kTextDataNone, engine().getTextData(GUI::kDDPopUpHover));
	EXPECT_EQ(GUI::kTextDataNone, engine().getTextData(GUI::kDDCaret));
	EXPECT_EQ(GUI::kTextColorMAX, engine().getTextColor(GUI::kDDCaret));

	// Text data needs a known draw data that exists, a slot and a colour.
	EXPECT_FALSE(engine().addTextData("caret", GUI::kTextDataDefault, GUI::kTextColorNormal,
	                                  Graphics::kHAlignLeft, GUI::ThemeEngine::kVAlignTop));
	EXPECT_FALSE(engine().addTextData("popup_hover", GUI::kTextDataNone, GUI::kTextColorNormal,
	                                  Graphics::kHAlignLeft, GUI::ThemeEngine::kVAlignTop));
	EXPECT_FALSE(engine().addTextData("popup_hover", GUI::kTextDataNormal, GUI::kTextColorMAX,
	                                  Graphics::kHAlignLeft, GUI::ThemeEngine::kVAlignTop));
	EXPECT_TRUE(engine().addTextData("popup_hover", GUI::kTextDataNormal, GUI::kTextColorButton,
	                                 Graphics::kHAlignCentre, GUI::ThemeEngine::kVAlignBottom));
	EXPECT_EQ(GUI::kTextDataNormal, engine().getTextData(GUI::kDDPopUpHover));
	EXPECT_EQ(GUI::kTextColorButton, engine().getTextColor(GUI::kDDPopUpHover));

	EXPECT_FALSE(engine().addTextColor(GUI::kTextColorMAX, 1, 2, 3));
	// This colour is set only so that the last check can see it gone.
	EXPECT_TRUE(engine().addTextColor(GUI::kTextColorButtonDisabled, 1, 2, 3));
	EXPECT_FALSE(engine().addFont(GUI::kTextDataNone, "default"));

	// Adding a draw data again starts it empty.
	Graphics::DrawStep s;
	engine().addDrawStep("popup_hover", s);
	engine().addDrawStep("caret", s); // no such draw data yet: nothing
	// Only the first step counts, as the one for caret had nowhere to go.
	EXPECT_EQ(1u, engine().getDrawData(GUI::kDDPopUpHover)->_steps.size());
	ASSERT_TRUE(engine().addDrawData("popup_hover", false));
	EXPECT_EQ(0u, engine().getDrawData(GUI::kDDPopUpHover)->_steps.size());
	// The text data goes along with the steps when the entry is replaced.
	EXPECT_EQ(GUI::kTextDataNone, engine().getTextData(GUI::kDDPopUpHover));

	// No theme was loaded, so there is nothing to unload.
	engine().unloadTheme();
	EXPECT_NE(nullptr, engine().getDrawData(GUI::kDDPopUpHover));
	// Loading drops them.
	EXPECT_TRUE(engine().loadTheme("builtin"));
	engine().unloadTheme();
	EXPECT_EQ(nullptr, engine().getDrawData(GUI::kDDPopUpHover));
	EXPECT_EQ(nullptr, engine().getTextColorData(GUI::kTextColorButtonDisabled));
}

TEST_F(ResourcesTest, BitmapsAndBitmapSteps) {
	// One red pixel on the left and one blue on the right, so a swap of columns or channels would
	// show.
	_tree.file("logo.bmp", makeBmp(2, 1, {{255, 0, 0}, {0, 0, 255}}));
	_tree.file("broken.bmp", "BM not really");

	ASSERT_TRUE(
	    parse("<render_info><bitmaps><bitmap filename='logo.bmp'/></bitmaps>"
	          "<drawdata id='caret'><drawstep func='bitmap' file='logo.bmp'/></drawdata></render_info>"))
	    << _err;
	const Graphics::Surface *logo = engine().getImageSurface("logo.bmp");
	ASSERT_NE(nullptr, logo);
	EXPECT_EQ(2, logo->width);
	EXPECT_EQ(1, logo->height);
	// In 565 full red is 31 << 11, which is 0xF800, and full blue is 31, which is 0x001F.
	EXPECT_EQ(0xF800, *(const uint16 *)logo->getBasePtr(0, 0));
	EXPECT_EQ(0x001F, *(const uint16 *)logo->getBasePtr(1, 0));
	const GUI::WidgetDrawData *caret = engine().getDrawData(GUI::kDDCaret);
	ASSERT_EQ(1u, caret->_steps.size());
	// The step points at the engine's own surface, not at a copy, so the surface has to outlive
	// the step.
	EXPECT_EQ(logo, caret->_steps.begin()->blitSrc);

	// Bitmap names are matched with their case, unlike draw data ids.
	EXPECT_EQ(nullptr, engine().getImageSurface("LOGO.BMP"));
	EXPECT_FALSE(engine().addBitmap("broken.bmp"));
	EXPECT_EQ(nullptr, engine().getBitmap("broken.bmp"));
	// A failed decode is tried again.
	_tree.file("broken.bmp", makeBmp(1, 1, {{0, 0, 0}}));
	EXPECT_TRUE(engine().addBitmap("broken.bmp"));
	// Bitmaps survive unloading.
	engine().unloadTheme();
	// The same pointer comes back, so the surface was neither freed nor decoded anew.
	EXPECT_EQ(logo, engine().getBitmap("logo.bmp"));
}

TEST_F(ResourcesTest, CursorFromBitmap) {
	_system.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	const Rgb magenta = {255, 0, 255}, red = {255, 0, 0}, green = {0, 255, 0};
	// Two rows of three: magenta, red, green, then green, magenta, red. Magenta marks the
	// transparent pixels.
	_tree.file("cursor.bmp", makeBmp(3, 2, {magenta, red, green, green, magenta, red}));

	ASSERT_TRUE(parse("<render_info><bitmaps><bitmap filename='cursor.bmp'/></bitmaps>"
	                  "<cursor file='cursor.bmp' hotspot='1, 2' scale='3'/></render_info>"))
	    << _err;
	ASSERT_TRUE(engine().ownCursor());
	EXPECT_EQ(3u, engine().getCursorWidth());
	EXPECT_EQ(2u, engine().getCursorHeight());
	EXPECT_EQ(1, engine().getCursorHotspotX());
	// A hotspot row of 2 is accepted although the bitmap's rows are 0 and 1.
	EXPECT_EQ(2, engine().getCursorHotspotY());
	EXPECT_EQ(3, engine().getCursorScale());
	// Magenta takes no palette entry, so only red and green count.
	EXPECT_EQ(2, engine().getCursorColorCount());
	// Transparent pixels become 255, and the other colours are numbered as they first appear: red
	// 0, green 1.
	const byte want[6] = {255, 0, 1, 1, 255, 0};
	EXPECT_EQ(0, memcmp(want, engine().getCursorPixels(), 6));
	// Four bytes an entry, the last always 255 here. Red 255 keeps five bits and returns as 31 * 8
	// = 248; green keeps six and returns as 63 * 4 = 252.
	const byte palette[8] = {248, 0, 0, 255, 0, 252, 0, 255}; // as the 565 overlay gives them back
	EXPECT_EQ(0, memcmp(palette, engine().getCursorPalette(), 8));
}

TEST_F(ResourcesTest, CursorColourLimit) {
	_system.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	std::vector<Rgb> colors;
	// The steps of 8 keep all 256 colours distinct after the cut to 565. Pixel 100, for example,
	// has red (100 % 32) * 8 = 32 and green (100 / 32) * 8 = 24. Blue stays 0, so none of them is
	// magenta.
	for (int i = 0; i < 256; ++i)
		colors.push_back(Rgb{(uint8)((i % 32) * 8), (uint8)((i / 32) * 8), 0});
	_tree.file("many.bmp", makeBmp(16, 16, colors));
	// One colour turns transparent, which leaves 255 to count, exactly the limit.
	colors[100] = Rgb{255, 0, 255};
	_tree.file("most.bmp", makeBmp(16, 16, colors));
	ASSERT_TRUE(engine().addBitmap("many.bmp"));
	ASSERT_TRUE(engine().addBitmap("most.bmp"));

	// Starts true, so that a false afterwards can only come from createCursor.
	bool made = true;
	const std::string err =
	    TestSupport::captureStderr([&] { made = engine().createCursor("many.bmp", 0, 0, 1); });
	EXPECT_FALSE(made);
	EXPECT_NE(std::string::npos, err.find("Cursor contains too many colors (256, but only 255 are allowed)"))
	    << err;

	EXPECT_TRUE(engine().createCursor("most.bmp", 0, 0, 1));
	// The colours fill indices 0 to 254, which leaves 255 free for transparency. A 256th colour
	// would collide with it.
	EXPECT_EQ(255, engine().getCursorColorCount());
	// Pixel 100 is the one made magenta above, at column 4 of row 6.
	EXPECT_EQ(255, engine().getCursorPixels()[100]);
}

} // namespace
