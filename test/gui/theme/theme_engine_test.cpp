// The theme engine as the GUI uses it: the built-in theme loaded and laid out at the overlay sizes the
// program meets, the draw queue with the rectangles of every widget part, the dirty rectangles, themes
// from a directory and from a ZIP file, fonts with their cache, and the cursor.
#include "gui/theme/theme-engine.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/cursorman.h"
#include "graphics/fontman.h"
#include "test/gui/theme/theme_fixture.h"
#include "test/support/scoped_env.h"

namespace {

using GUI::ThemeEngine;
// Runs the theme engine against the fixture's system and checks what it loads, lays out, queues
// and paints. start() sets the overlay size and builds a new engine; tests then read layout values
// and rectangles, or open a dialog and draw. While a dialog buffers, drawing calls add items to
// two queues, one for the back buffer and one for the screen. finishBuffering() empties both, and
// later calls paint at once and note dirty rectangles, which updateScreen() copies to the overlay.
// Surfaces and draw data belong to the current engine, so references to them must not outlive the
// next start().
typedef ThemeEngine::QueuedItem Item;

// One dialog with its widgets. The names leave out the "Dialog." prefix and the dialog's own name,
// which the layout test puts in front.
struct DialogNames {
	const char *dialog;
	const char *widgets; // separated by blanks
};

// Every dialog of the host and the widgets it asks the theme for, on both kinds of screen.
const DialogNames kDialogs[] = {
    {"Launcher", "Version SearchDesc Search SearchClearButton GameList LoadGameButton AddGameButton "
                 "EditGameButton RemoveGameButton QuitButton AboutButton OptionsButton StartButton"},
    {"Browser", "Headline Path List Up Cancel Choose"},
    {"GlobalOptions", "TabWidget Cancel Ok"},
    {"GlobalOptions_Graphics",
     "grModePopupDesc grModePopup grRenderPopupDesc grRenderPopup grAspectCheckbox grFullscreenCheckbox"},
    {"GlobalOptions_Audio", "auMidiPopupDesc auMidiPopup auOPLPopupDesc auOPLPopup auSampleRatePopupDesc "
                            "auSampleRatePopup subToggleDesc subToggleButton subSubtitleSpeedDesc "
                            "subSubtitleSpeedSlider subSubtitleSpeedLabel"},
    {"GlobalOptions_Volume", "vcMusicText vcMusicSlider vcMusicLabel vcSfxText vcSfxSlider vcSfxLabel "
                             "vcSpeechText vcSpeechSlider vcSpeechLabel vcMuteCheckbox"},
    {"GlobalOptions_MIDI", "mcFontButton mcFontPath mcFontClearButton mcMixedCheckbox mcMt32Checkbox "
                           "mcGSCheckbox mcMidiGainText mcMidiGainSlider mcMidiGainLabel"},
    {"GlobalOptions_Paths",
     "SaveButton SavePath ThemeButton ThemePath ExtraButton ExtraPath PluginsButton PluginsPath"},
    {"GlobalOptions_Misc", "ThemeButton CurTheme RendererPopupDesc RendererPopup AutosavePeriodPopupDesc "
                           "AutosavePeriodPopup KeysButton"},
    {"KeysDialog", "Action List Mapping Map Cancel Ok"},
    {"GameOptions", "TabWidget Cancel Ok"},
    {"GameOptions_Graphics", "EnableTabCheckbox grModePopupDesc grModePopup grAspectCheckbox"},
    {"GameOptions_Audio", "EnableTabCheckbox auMidiPopup subSubtitleSpeedSlider"},
    {"GameOptions_MIDI", "EnableTabCheckbox mcFontButton mcMidiGainSlider"},
    {"GameOptions_Volume", "EnableTabCheckbox vcMusicSlider vcMuteCheckbox"},
    {"GameOptions_Game", "Id Domain Name Desc LangPopupDesc LangPopup PlatformPopupDesc PlatformPopup"},
    {"GameOptions_Paths", "Savepath SavepathText Extrapath ExtrapathText Gamepath GamepathText"},
    {"GlobalMenu", "Title Version Load Save Options About Resume RTL Quit"},
    {"VerdoMain", "Resume Load Save Options Help About Quit"},
    {"VerdoConfig", "vcMusicText vcMusicSlider vcMusicLabel vcSfxText vcSfxSlider vcSfxLabel vcSpeechText "
                    "vcSpeechSlider vcSpeechLabel vcMuteCheckbox subToggleDesc subToggleButton "
                    "subSubtitleSpeedDesc subSubtitleSpeedSlider subSubtitleSpeedLabel Keys Cancel Ok"},
    {"SaveLoadChooser", "Title List Delete Cancel Choose"},
    {"VerdoHelp", "Title HelpText Prev Next Close"},
    {"MassAdd", "DirProgressText GameProgressText GameList Ok Cancel"},
    {"KeyMapper", "PopupDesc Popup KeymapArea Close"},
};

// The variables the widgets read without a default.
const char *const kRequiredVars[] = {"Globals.Line.Height",
                                     "Globals.Font.Height",
                                     "Globals.About.OuterBorder",
                                     "Globals.Layout.Spacing",
                                     "Globals.ShowLauncherLogo",
                                     "Globals.ShowGlobalMenuLogo",
                                     "Globals.ShowSearchPic",
                                     "Globals.SaveLoadChooser.ExtInfo.Visible",
                                     "Globals.Button.Width",
                                     "Globals.Button.Height",
                                     "Globals.Slider.Width",
                                     "Globals.Slider.Height",
                                     "Globals.Scrollbar.Width",
                                     "Globals.TabWidget.Tab.Width",
                                     "Globals.TabWidget.Tab.Height",
                                     "Globals.TabWidget.Tab.Padding.Top",
                                     "Globals.TabWidget.NavButton.Width",
                                     "Globals.TabWidget.NavButton.Height",
                                     "Globals.ListWidget.Padding.Left",
                                     "Globals.ListWidget.Padding.Top",
                                     "Globals.ListWidget.Padding.Bottom",
                                     "Globals.ListWidget.hlLeftPadding",
                                     "Globals.ListWidget.hlRightPadding",
                                     "Globals.PopUpWidget.Padding.Left",
                                     "Globals.PopUpWidget.Padding.Right",
                                     "Globals.EditTextWidget.Padding.Left",
                                     "Globals.EditTextWidget.Padding.Right",
                                     "Globals.Console.Padding.Left",
                                     "Globals.Console.Padding.Right",
                                     "Globals.Console.Padding.Top",
                                     "Globals.Console.Padding.Bottom",
                                     "Globals.KeyMapper.Spacing",
                                     "Globals.KeyMapper.LabelWidth",
                                     "Globals.KeyMapper.ButtonWidth"};

// Splits at blanks, so "Path List" gives "Path" and "List". Runs of blanks and an empty text give
// no empty words.
std::vector<std::string> words(const char *text) {
	std::vector<std::string> out;
	std::string cur;
	for (const char *p = text;; ++p) {
		// The end of the text counts as a separator too; otherwise the last word would be lost,
		// since the loop itself has no end condition.
		if (*p == ' ' || !*p) {
			if (!cur.empty())
				out.push_back(cur);
			cur.clear();
			if (!*p)
				break;
		} else {
			cur += *p;
		}
	}
	return out;
}

// Adds to the theme files fixture what the engine tests share: starting an engine, reading its
// queues, comparing them with expected rectangles and making variants of the built-in theme.
class EngineTest : public ThemeTest::ThemeFilesFixture {
protected:
	// A fresh engine for the theme at a w x h overlay, initialised; its warnings go to _err.
	bool start(const std::string &theme, int w = 320, int h = 240) {
		// The old engine goes first, before the overlay changes size and before its successor is
		// built. With the reset further down alone, both would exist for a moment.
		_engine.reset();
		_system.setOverlaySize(w, h);
		bool ok = false;
		// Construction and init() both run inside the capture, so warnings from either end up in
		// _err.
		_err = TestSupport::captureStderr([&] {
			_engine.reset(new ThemeEngine(theme.c_str(), ThemeEngine::kRendererStandard16));
			ok = _engine->init();
		});
		// After a failure the engine still exists, uninitialised, and tests go on to check how it
		// behaves in that state.
		return ok;
	}

	// Copies the waiting items without removing them: true for the back buffer's queue, false for
	// the one that goes to the screen. Outside of buffering both are empty.
	std::vector<Item> queue(bool buffer) {
		Common::Array<Item> items;
		engine().listQueue(buffer, items);
		return std::vector<Item>(items.begin(), items.end());
	}

	// One queue item to compare: the draw data id, which is kDDNone for texts, and the area with
	// right and bottom excluded.
	struct Expected {
		int drawData, left, top, right, bottom;
	};
	// The queue holds exactly the items expected, in order.
	static void expectItems(const std::vector<Item> &items, const std::vector<Expected> &expected) {
		// Stops before the loop could index past the shorter list. An ASSERT in a helper leaves
		// just the helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as
		// well.
		ASSERT_EQ(expected.size(), items.size());
		for (size_t i = 0; i < items.size(); ++i) {
			SCOPED_TRACE(i);
			EXPECT_EQ(expected[i].drawData, items[i].drawData);
			EXPECT_EQ(expected[i].left, items[i].area.left);
			EXPECT_EQ(expected[i].top, items[i].area.top);
			EXPECT_EQ(expected[i].right, items[i].area.right);
			EXPECT_EQ(expected[i].bottom, items[i].area.bottom);
		}
	}

	// The theme text with one font slot given another file and a cursor bitmap added.
	static std::string themeWith(const std::string &normalFont, bool cursor) {
		// Works on a copy of the built-in XML and finds the slot by its exact text, blanks
		// included. If the wording of the built-in theme changes, find() gives npos and replace()
		// throws, so the two have to be changed together.
		std::string xml = GUI::kBuiltinThemeXML;
		const std::string slot = "<font id = 'text_normal' file = 'default'/>";
		xml.replace(xml.find(slot), slot.size(), "<font id = 'text_normal' file = '" + normalFont + "'/>");
		// The 8 is the length of "</fonts>", so the bitmap and the cursor go right behind the
		// closing tag, with the bitmap first because the cursor refers to its file.
		if (cursor)
			xml.insert(xml.find("</fonts>") + 8,
			           "<bitmaps><bitmap filename = 'cursor.bmp'/></bitmaps>"
			           "<cursor file = 'cursor.bmp' hotspot = '1, 2' scale = '1'/>");
		return xml;
	}
};

// Tabs get a fixed width in these tests, so the titles' text has no influence on the rectangles
// and one letter will do.
Common::Array<Common::String> titles(int n) {
	Common::Array<Common::String> out;
	for (int i = 0; i < n; ++i)
		out.push_back("T");
	return out;
}

// A 3x3 font of one glyph, 'A'.
const char kTinyBdf[] = "STARTFONT 2.1\nFONT tiny\nSIZE 3 75 75\nFONTBOUNDINGBOX 3 3 0 0\n"
                        "STARTPROPERTIES 2\nFONT_ASCENT 3\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
                        "STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 3 3 0 0\nBITMAP\nE0\nA0\nE0\nENDCHAR\n"
                        "ENDFONT\n";

// The built-in theme --------------------------------------------------------------------------------------

struct Size {
	int w, h;
	// True for the overlays on which the save dialog has no thumbnail.
	bool small;
};

// Joins the engine fixture with an overlay size as parameter, so one test body runs for every size
// in the list below it.
class BuiltinLayoutTest : public EngineTest, public ::testing::WithParamInterface<Size> {};

// Loads the built-in theme at one overlay size and checks that every asset is there and that no
// dialog or widget from the tables is missing or sticks out of the overlay.
TEST_P(BuiltinLayoutTest, EveryDialogAndWidgetIsLaidOutInsideTheOverlay) {
	const Size size = GetParam();
	ASSERT_TRUE(start("builtin", size.w, size.h)) << _err;
	EXPECT_EQ("", _err); // no warning at all, "Missing data asset" included
	EXPECT_EQ("builtin", std::string(engine().getThemeId().c_str()));
	EXPECT_EQ("Tavrion Classic Theme (Builtin Version)", std::string(engine().getThemeName().c_str()));

	// The enum values run from 0 without gaps up to their MAX, so counting reaches every asset; a
	// failure prints the name from the table of defaults.
	for (int i = 0; i < GUI::kDrawDataMAX; ++i)
		EXPECT_NE(nullptr, engine().getDrawData((GUI::DrawData)i)) << GUI::kDrawDataDefaults[i].name;
	for (int i = 0; i < GUI::kTextDataMAX; ++i) {
		// Fatal, because the next line follows the pointer.
		ASSERT_NE(nullptr, engine().getTextDrawData((GUI::TextData)i));
		EXPECT_NE(nullptr, engine().getTextDrawData((GUI::TextData)i)->_fontPtr);
	}
	for (int i = 0; i < GUI::kTextColorMAX; ++i)
		EXPECT_NE(nullptr, engine().getTextColorData((GUI::TextColor)i)) << GUI::kTextColorDefaults[i].name;
	for (const char *var : kRequiredVars)
		EXPECT_TRUE(eval().hasVar(var)) << var;

	for (const DialogNames &d : kDialogs) {
		const ThemeTest::Rect dialog = rect((std::string("Dialog.") + d.dialog).c_str());
		// rect() answers -999 for a name the layout does not know. Without this check such a
		// dialog would be reported merely as lying outside.
		ASSERT_NE(-999, dialog.x) << d.dialog;
		EXPECT_TRUE(dialog.x >= 0 && dialog.y >= 0 && dialog.x + dialog.w <= size.w &&
		            dialog.y + dialog.h <= size.h)
		    << d.dialog << " " << dialog;
		for (const std::string &name : words(d.widgets)) {
			const std::string full = std::string("Dialog.") + d.dialog + "." + name;
			const ThemeTest::Rect w = rect(full.c_str());
			ASSERT_NE(-999, w.x) << full;
			// Widget positions are relative to their dialog, so its corner is added before
			// comparing with the overlay.
			const int x = dialog.x + w.x, y = dialog.y + w.y;
			// Touching the right or bottom edge is fine, and so is a size of 0, but a negative
			// size means the layout ran out of room.
			EXPECT_TRUE(x >= 0 && y >= 0 && x + w.w <= size.w && y + w.h <= size.h && w.w >= 0 && w.h >= 0)
			    << full << " " << w << " in " << dialog;
		}
	}
	// Only the larger screens show save thumbnails.
	EXPECT_EQ(size.small ? -999 : 180, rect("Dialog.SaveLoadChooser.Thumbnail").w);
}

// The 320 x 200 overlay shares its width with 320 x 240 but has 40 rows less, so it is the one
// where dialogs run out of height first.
INSTANTIATE_TEST_SUITE_P(Overlays, BuiltinLayoutTest,
                         ::testing::Values(Size{320, 240, true}, Size{320, 200, true},
                                           Size{640, 480, false}));

// Pins single values of the built-in theme for a small and a larger overlay. It asks for the theme
// as "default" and as "BuiltIn", so both names, in any case of letters, have to lead to it.
TEST_F(EngineTest, BuiltinValuesForSmallAndOtherScreens) {
	ASSERT_TRUE(start("default", 320, 240));
	EXPECT_EQ(12, eval().getVar("Globals.Line.Height"));
	EXPECT_EQ(72, eval().getVar("Globals.Button.Width"));
	EXPECT_EQ(16, eval().getVar("Globals.Button.Height"));
	// The start button is 12 high, lower than the general button height of 16.
	EXPECT_EQ(12, rect("Launcher.StartButton").h);
	EXPECT_EQ(10, eval().getVar("Globals.About.OuterBorder"));
	EXPECT_EQ(0, eval().getVar("Globals.SaveLoadChooser.ExtInfo.Visible"));
	// Defined for the larger screen alone, where it is 60, see below.
	EXPECT_FALSE(eval().hasVar("Globals.ShortOptionsLabel.Width"));
	EXPECT_EQ(9, eval().getVar("Globals.Scrollbar.Width"));
	EXPECT_EQ(5, eval().getVar("Globals.ListWidget.Padding.Left"));
	// The GUI font by overlay size.
	EXPECT_EQ(Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageGUI),
	          engine().getFont());
	// Without a font style the engine measures with its default font, so its answers have to equal
	// those of the font itself.
	EXPECT_EQ(engine().getFont()->getFontHeight(), engine().getFontHeight());
	EXPECT_EQ(engine().getFont()->getStringWidth("Load"), engine().getStringWidth("Load"));
	EXPECT_EQ(engine().getFont()->getCharWidth('W'), engine().getCharWidth('W'));
	// Backgrounds: a bevel of 2 reaches 2 pixels out; the rest none.
	EXPECT_EQ(2, engine().getDrawData(GUI::kDDButtonIdle)->_backgroundOffset);
	// The offset tells how far a look paints beyond its rectangle. With 2, a button at 10 to 82
	// touches the pixels 8 to 83, and redrawing has to cover them too.
	EXPECT_EQ(0, engine().getDrawData(GUI::kDDCaret)->_backgroundOffset);

	// A new engine with a new layout: nothing of the 320 x 240 values may remain. A button grows
	// from 72 x 16 to 108 x 24.
	ASSERT_TRUE(start("BuiltIn", 640, 480));
	EXPECT_EQ(16, eval().getVar("Globals.Line.Height"));
	EXPECT_EQ(108, eval().getVar("Globals.Button.Width"));
	EXPECT_EQ(24, eval().getVar("Globals.Button.Height"));
	EXPECT_EQ(1, eval().getVar("Globals.SaveLoadChooser.ExtInfo.Visible"));
	EXPECT_EQ(200, rect("SaveLoadChooser.Thumbnail").h);
	EXPECT_EQ(60, eval().getVar("Globals.ShortOptionsLabel.Width"));
	EXPECT_EQ(Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageBigGUI),
	          engine().getFont());
}

TEST_F(EngineTest, RendererModes) {
	EXPECT_EQ(3u, ThemeEngine::_rendererModesSize);
	EXPECT_EQ(ThemeEngine::kRendererAntialiased16, ThemeEngine::_defaultRendererMode);
	// Mode names ignore case, and an unknown name gives the disabled mode. The other way round, an
	// unknown mode is called "none", and an unknown font style falls back to the default text
	// data.
	EXPECT_EQ(ThemeEngine::kRendererAntialiased16, ThemeEngine::findMode("AA_16BPP"));
	EXPECT_EQ(ThemeEngine::kRendererStandard16, ThemeEngine::findMode("normal_16bpp"));
	EXPECT_EQ(ThemeEngine::kRendererDisabled, ThemeEngine::findMode("fancy"));
	EXPECT_STREQ("aa_16bpp", ThemeEngine::findModeConfigName(ThemeEngine::kRendererAntialiased16));
	EXPECT_STREQ("none", ThemeEngine::findModeConfigName((ThemeEngine::GraphicsMode)7));
	EXPECT_EQ(GUI::kTextDataNormal, ThemeEngine::fontStyleToData(ThemeEngine::kFontStyleNormal));
	EXPECT_EQ(GUI::kTextDataDefault, ThemeEngine::fontStyleToData((ThemeEngine::FontStyle)5));

	// Both 16-bit renderers draw the theme.
	for (ThemeEngine::GraphicsMode mode :
	     {ThemeEngine::kRendererStandard16, ThemeEngine::kRendererAntialiased16}) {
		// A local engine, separate from the fixture's and gone at the end of each round. start()
		// was not called, so the width of 320 below is the size the fixture's system begins with.
		ThemeEngine e("builtin", mode);
		ASSERT_TRUE(e.init());
		EXPECT_EQ(mode, e.getGraphicsMode());
		EXPECT_NE(nullptr, e.renderer());
		EXPECT_EQ(320, e.screenSurface().width);
		// Two bytes per pixel make the 16 bits of both modes.
		EXPECT_EQ(2, e.backBuffer().bytesPerPixel);
	}

	// Mode 0 is no renderer at all.
	EXPECT_EXIT(
	    {
		    ThemeEngine e("builtin", ThemeEngine::kRendererDisabled);
		    e.init();
	    },
	    ::testing::ExitedWithCode(1), "Invalid graphics mode");
}

// The draw queue ---------------------------------------------------------------------------------------

TEST_F(EngineTest, BufferingSplitsStaticLooksFromVolatileOnesWithTheirParents) {
	ASSERT_TRUE(start("builtin"));
	// With true the dialog buffers: the drawing calls below fill the queues and paint nothing yet.
	engine().openDialog(true);
	// A hover look is volatile. Its idle parent goes to the back buffer, so that the button can
	// later be repaired from there, and the hover look itself goes to the screen.
	engine().drawButton(Common::Rect(10, 10, 82, 26), "Hover", ThemeEngine::kDrawHover);
	engine().drawCheckbox(Common::Rect(10, 40, 100, 60), "Ticked", true);
	// Three tabs 45 wide start at 0, 45 and 90. The active one, number 1, is queued after the
	// others in both queues, so it is painted over its neighbours.
	engine().drawTab(Common::Rect(0, 100, 200, 160), 16, 45, titles(3), 1, 0, 0);

	const std::vector<Item> buffer = queue(true);
	const std::vector<Item> screen = queue(false);
	const std::vector<Expected> bufferItems = {
	    {GUI::kDDButtonIdle, 10, 10, 82, 26},
	    // Checkbox: box of the font height (12) at the top-left; its parent first.
	    {GUI::kDDCheckboxDefault, 10, 40, 22, 52},
	    {GUI::kDDTabBackground, 0, 100, 200, 116},
	    {GUI::kDDTabInactive, 0, 100, 45, 116},
	    {GUI::kDDTabInactive, 90, 100, 135, 116},
	    {GUI::kDDTabInactive, 45, 100, 90, 116}, // the active tab's parent
	};
	// Items stand in the order of the calls, and a parent comes before the looks that lie on it.
	ASSERT_NO_FATAL_FAILURE(expectItems(buffer, bufferItems));

	// Hover look and texts go to the screen; the label starts one box side right of the box.
	const std::vector<Expected> screenItems = {
	    {GUI::kDDButtonHover, 10, 10, 82, 26},
	    {GUI::kDDNone, 10, 10, 82, 26},
	    {GUI::kDDCheckboxSelected, 10, 40, 22, 52},
	    {GUI::kDDNone, 34, 40, 100, 52},
	    {GUI::kDDNone, 0, 100, 45, 116},
	    {GUI::kDDNone, 90, 100, 135, 116},
	    {GUI::kDDTabActive, 45, 100, 90, 116},
	    {GUI::kDDNone, 45, 100, 90, 116},
	};
	// The ticked box spans 10 to 22. One more box side of 12 puts the label at 34, and the label
	// is as high as the font, 40 to 52, not as the whole widget.
	ASSERT_NO_FATAL_FAILURE(expectItems(screen, screenItems));

	// Painting comes first and copying second. Afterwards neither a queue nor the list of dirty
	// rectangles may hold anything, or the next update would repeat work.
	engine().finishBuffering();
	engine().updateScreen();
	EXPECT_TRUE(queue(true).empty());
	EXPECT_TRUE(queue(false).empty());
	EXPECT_TRUE(engine().dirtyRects().empty());
}

TEST_F(EngineTest, WidgetPartRectangles) {
	ASSERT_TRUE(start("builtin"));
	engine().openDialog(true);

	// A scroll bar 10 wide: arrow boxes 12 high at both ends, the handle 1 narrower on each side and
	// 2 shorter at each end.
	engine().drawScrollbar(Common::Rect(100, 20, 110, 120), 30, 20, ThemeEngine::kScrollPartDownArrow);
	// Sliders: the fill is as wide as the filled width, never wider than the slider.
	engine().drawSlider(Common::Rect(0, 0, 50, 10), 500);
	// A width of 0 still queues a fill, with left and right both at 0, and the disabled state
	// changes the fill but not the background.
	engine().drawSlider(Common::Rect(0, 20, 50, 30), 0, ThemeEngine::kDrawDisabled);
	// Pop-ups: the text inset, none for an empty text.
	engine().drawPopUpWidget(Common::Rect(20, 200, 120, 215), "Item", 0);
	// Without text there is no kDDNone item for this pop-up, just the hover look and its idle
	// parent. The one above has its text at 23 to 110, which is 3 in from the left and 10 from the
	// right.
	engine().drawPopUpWidget(Common::Rect(20, 220, 120, 235), "", 0, ThemeEngine::kDrawHover);
	// A disabled, ticked checkbox, 20 high with a font of 12.
	engine().drawCheckbox(Common::Rect(200, 0, 300, 20), "Off", true, ThemeEngine::kDrawDisabled);
	// Tabs without an active one; an unknown background draws nothing.
	engine().drawTab(Common::Rect(0, 50, 100, 80), 10, 40, titles(2), -1, 0, 0);
	// The number 7 is no known background, so the dialog adds no item to either queue.
	engine().drawDialogBackground(Common::Rect(0, 0, 10, 10), (ThemeEngine::DialogBackground)7);

	const std::vector<Item> buffer = queue(true);
	const std::vector<Item> screen = queue(false);
	const std::vector<Expected> bufferItems = {
	    {GUI::kDDScrollbarBase, 100, 20, 110, 120},
	    {GUI::kDDScrollbarButtonIdle, 100, 20, 110, 32},
	    {GUI::kDDScrollbarButtonIdle, 100, 108, 110, 120}, // the hover look's parent
	    {GUI::kDDWidgetBackgroundSlider, 0, 0, 50, 10},
	    {GUI::kDDWidgetBackgroundSlider, 0, 20, 50, 30},
	    {GUI::kDDPopUpIdle, 20, 200, 120, 215},
	    {GUI::kDDPopUpIdle, 20, 220, 120, 235}, // the hover look's parent
	    {GUI::kDDCheckboxDisabled, 200, 0, 212, 12},
	    {GUI::kDDTabBackground, 0, 50, 100, 60},
	    {GUI::kDDTabInactive, 0, 50, 40, 60},
	    {GUI::kDDTabInactive, 40, 50, 80, 60},
	};
	// A disabled checkbox uses its disabled look even when ticked. Its box is 12 high like the
	// font, not 20 like the widget, and with no volatile look it leaves only the label for the
	// screen. Without an active tab both tabs are inactive.
	ASSERT_NO_FATAL_FAILURE(expectItems(buffer, bufferItems));

	const std::vector<Expected> screenItems = {
	    {GUI::kDDScrollbarButtonHover, 100, 108, 110, 120},
	    {GUI::kDDScrollbarHandleIdle, 101, 52, 109, 67},
	    {GUI::kDDSliderFull, 0, 0, 50, 10},
	    {GUI::kDDSliderDisabled, 0, 20, 0, 30},
	    {GUI::kDDNone, 23, 201, 110, 215},
	    {GUI::kDDPopUpHover, 20, 220, 120, 235},
	    {GUI::kDDNone, 224, 0, 300, 12},
	    {GUI::kDDNone, 0, 50, 40, 60},
	    {GUI::kDDNone, 40, 50, 80, 60},
	};
	// The filled width of 500 was cut to the slider's 50. The scroll bar's handle and the hovered
	// arrow are volatile and appear here, while the base and the idle arrow looks are in the
	// buffer.
	ASSERT_NO_FATAL_FAILURE(expectItems(screen, screenItems));
}

// Two rectangles cross the edges of the 320 x 240 screen at opposite corners. What is queued has
// to be the visible part, since the surfaces have no pixels beyond it.
TEST_F(EngineTest, ItemsAreClippedToTheScreen) {
	ASSERT_TRUE(start("builtin"));
	engine().openDialog(true);
	// 300 to 400 is cut at 320 and 230 to 260 at 240. The separator is a static look and waits in
	// the buffer's queue.
	engine().drawLineSeparator(Common::Rect(300, 230, 400, 260));
	// The negative corner moves to 0, 0 while right and bottom stay. The caret is volatile and
	// waits for the screen.
	engine().drawCaret(Common::Rect(-5, -5, 3, 4), false);
	const std::vector<Item> buffer = queue(true);
	const std::vector<Item> screen = queue(false);
	const std::vector<Expected> bufferItems = {
	    {GUI::kDDSeparator, 300, 230, 320, 240},
	};
	ASSERT_NO_FATAL_FAILURE(expectItems(buffer, bufferItems));
	const std::vector<Expected> screenItems = {
	    {GUI::kDDCaret, 0, 0, 3, 4},
	};
	ASSERT_NO_FATAL_FAILURE(expectItems(screen, screenItems));
}

TEST_F(EngineTest, DirtyRectanglesKeepNoneInsideAnother) {
	ASSERT_TRUE(start("builtin"));
	// Turns the list into plain numbers, which EXPECT_EQ can compare and print, in the list's own
	// order.
	auto rects = [&] {
		std::vector<std::vector<int>> out;
		for (Common::List<Common::Rect>::const_iterator i = engine().dirtyRects().begin();
		     i != engine().dirtyRects().end(); ++i)
			out.push_back({i->left, i->top, i->right, i->bottom});
		return out;
	};
	// No dialog is open: rectangles can be noted directly, and the list starts empty after init().
	engine().addDirtyRect(Common::Rect(10, 10, 20, 20));
	engine().addDirtyRect(Common::Rect(30, 10, 40, 20));
	engine().addDirtyRect(Common::Rect(12, 12, 18, 18)); // inside the first
	EXPECT_EQ((std::vector<std::vector<int>>{{10, 10, 20, 20}, {30, 10, 40, 20}}), rects());
	// A new rectangle that covers older ones replaces them, so no pixel of theirs is copied twice.
	engine().addDirtyRect(Common::Rect(0, 0, 50, 30)); // covers both
	EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 50, 30}}), rects());
	engine().addDirtyRect(Common::Rect(310, 230, 400, 300)); // clipped
	// Clipping leaves nothing of this one, and an empty rectangle must not enter the list.
	engine().addDirtyRect(Common::Rect(400, 0, 500, 10));    // off screen: dropped
	EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 50, 30}, {310, 230, 320, 240}}), rects());

	// The update copies exactly these rectangles to the overlay, and then nothing more.
	std::vector<uint16> marks(320 * 240, 0x1234);
	// The overlay is filled with a value the empty screen does not hold, so each pixel shows
	// whether the engine copied it.
	_system.copyRectToOverlay(marks.data(), 320, 0, 0, 320, 240);
	engine().updateScreen();
	EXPECT_TRUE(engine().dirtyRects().empty());
	const Graphics::Surface &ov = _system.overlay();
	// Right and bottom are excluded: of the rectangle up to 50, 30 the pixel 49, 29 is the last
	// one copied, and 50, 29 keeps its mark.
	EXPECT_EQ(0, *(const uint16 *)ov.getBasePtr(49, 29)); // the (empty) screen
	EXPECT_EQ(0x1234, *(const uint16 *)ov.getBasePtr(50, 29));
	EXPECT_EQ(0, *(const uint16 *)ov.getBasePtr(315, 235));
	// With the overlay marked again and no rectangle noted, an update has to leave even the corner
	// alone.
	_system.copyRectToOverlay(marks.data(), 320, 0, 0, 320, 240);
	engine().updateScreen();
	EXPECT_EQ(0x1234, *(const uint16 *)ov.getBasePtr(0, 0));
}

TEST_F(EngineTest, ImmediateDrawingRepairsBufferedLooksAndPaintsVolatileOnes) {
	ASSERT_TRUE(start("builtin"));
	const Common::Rect button(10, 10, 82, 26);
	engine().openDialog(true);
	// The idle button is painted while buffering, which puts it into the back buffer. The repairs
	// further down depend on that copy.
	engine().drawButton(button, "Go");
	engine().finishBuffering();
	engine().updateScreen();
	const Graphics::Surface &screen = engine().screenSurface();
	// One pixel up and left of the button's rectangle, so it belongs to the bevel that reaches out
	// of it. Its colour serves as the sign of a complete button below.
	const uint16 bevel = *(const uint16 *)screen.getBasePtr(9, 9);
	EXPECT_EQ(_system.getOverlayFormat().RGBToColor(104, 104, 104), bevel);

	// Scribble over the button, then draw the idle look at once: it is repaired from the back buffer
	// without running a step.
	Graphics::Surface &scribble = const_cast<Graphics::Surface &>(screen);
	// Writes to the engine's screen behind its back. The back buffer still holds the button, and
	// the engine does not know of the damage.
	scribble.fillRect(Common::Rect(0, 0, 100, 40), 0xFFFF);
	// Buffering is over, so this works at once and adds nothing to a queue.
	engine().queueDD(GUI::kDDButtonIdle, button);
	EXPECT_EQ(bevel, *(const uint16 *)screen.getBasePtr(9, 9));
	EXPECT_EQ(0xFFFF, *(const uint16 *)screen.getBasePtr(5, 5)); // outside the grown area (3 pixels)
	EXPECT_EQ(0xFFFF, *(const uint16 *)screen.getBasePtr(92, 30));
	// Checked before begin() is followed. One repair notes one rectangle, grown by 3 on every
	// side: 10 - 3 = 7 up to 82 + 3 = 85, and 7 to 29 downwards.
	ASSERT_EQ(1u, engine().dirtyRects().size());
	EXPECT_TRUE(engine().dirtyRects().begin()->contains(Common::Rect(7, 7, 85, 29)));

	// A hover look paints over what is there, repairing it first only when asked.
	scribble.fillRect(Common::Rect(0, 0, 100, 40), 0xFFFF);
	// The pixel at 30, 15 lies inside the button where the hover look paints nothing, so it tells
	// whether the background was restored: it stays 0xFFFF without the hint and turns to 0 with
	// it.
	engine().drawButton(button, "", ThemeEngine::kDrawHover);
	EXPECT_EQ(0xFFFF, *(const uint16 *)screen.getBasePtr(30, 15));
	engine().drawButton(button, "", ThemeEngine::kDrawHover, ThemeEngine::kHintRestoreBackground);
	EXPECT_EQ(0, *(const uint16 *)screen.getBasePtr(30, 15));
	EXPECT_EQ(bevel, *(const uint16 *)screen.getBasePtr(9, 9));

	// Only the two font colours draw text.
	engine().drawText(Common::Rect(0, 50, 50, 60), "x", ThemeEngine::kDrawEnabled, Graphics::kHAlignLeft,
	                  ThemeEngine::kInversionNone, 0, true, ThemeEngine::kFontStyleDefault,
	                  (ThemeEngine::FontColor)2);
	// Still the button's rectangle. The later hover draws lie inside it and add none, and a text
	// at 0, 50 would have brought a second one.
	EXPECT_EQ(1u, engine().dirtyRects().size());

	// The erasing caret repairs its rectangle at once.
	engine().drawCaret(Common::Rect(40, 30, 42, 38), true);
	// Row 30 was scribbled over and lies just below the repaired area, which ends before row 29,
	// so the 0 here comes from the caret's own repair.
	EXPECT_EQ(0, *(const uint16 *)screen.getBasePtr(40, 30));
	EXPECT_TRUE(queue(false).empty());
}

// An engine whose theme failed to load stays usable as an object: drawing calls do nothing and
// measuring gives 0, so callers need no check before each call.
TEST_F(EngineTest, NothingIsDrawnOrMeasuredWithoutATheme) {
	_tree.dir("empty");
	// start() reports the failure but keeps the engine, and the calls below are made on it.
	EXPECT_FALSE(start(_tree.path("empty")));
	EXPECT_NE(std::string::npos, _err.find("empty' contains no 'THEMERC' file.")) << _err;
	EXPECT_NE(std::string::npos, _err.find("Failed to load theme"));
	EXPECT_FALSE(engine().ready());
	engine().openDialog(true);
	engine().drawButton(Common::Rect(0, 0, 50, 20), "No");
	engine().drawText(Common::Rect(0, 0, 50, 20), "No");
	// The font passed in is a valid one, so it is the absent theme that stops the drawing.
	engine().drawChar(Common::Rect(0, 0, 8, 8), 'A',
	                  Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageGUI));
	// Nothing may wait in a queue either, where it could be painted later.
	EXPECT_TRUE(queue(true).empty());
	EXPECT_TRUE(queue(false).empty());
	EXPECT_TRUE(engine().dirtyRects().empty());
	EXPECT_EQ(0, engine().getFontHeight());
	EXPECT_EQ(0, engine().getStringWidth("abc"));
	EXPECT_EQ(0, engine().getCharWidth('a'));
}

// Themes from files ----------------------------------------------------------------------------------

TEST_F(EngineTest, ThemeFromADirectoryAndFromAZipFile) {
	_tree.file("dir/THEMERC", "[TAVRION_QLX0.8:Plain Test]\n");
	// The directory needs both files: THEMERC gives the name, and a file ending in .qlx holds the
	// theme itself.
	_tree.file("dir/look.qlx", GUI::kBuiltinThemeXML);
	ASSERT_TRUE(start(_tree.path("dir"))) << _err;
	EXPECT_EQ("", _err);
	EXPECT_EQ("Plain Test", std::string(engine().getThemeName().c_str()));
	// The id is the last part of the path; for the archive below its .zip ending is dropped as
	// well.
	EXPECT_EQ("dir", std::string(engine().getThemeId().c_str()));
	EXPECT_EQ(72, eval().getVar("Globals.Button.Width"));

	// Made by the zip tool.
	_tree.file("z/THEMERC", "[TAVRION_QLX0.8:Zipped:extra]\n");
	_tree.file("z/look.qlx", GUI::kBuiltinThemeXML);
	// Packed from inside the directory, so that the two files sit at the top of the archive
	// without a path in front. The test needs the zip program on the machine.
	ASSERT_EQ(0, system(("cd " + _tree.path("z") + " && zip -q ../zipped.zip THEMERC look.qlx").c_str()));
	ASSERT_TRUE(start(_tree.path("zipped.zip"), 640, 480)) << _err;
	// The name ends at the second colon, and ":extra" is not part of it.
	EXPECT_EQ("Zipped", std::string(engine().getThemeName().c_str()));
	EXPECT_EQ("zipped", std::string(engine().getThemeId().c_str()));
	EXPECT_EQ(108, eval().getVar("Globals.Button.Width"));
}

TEST_F(EngineTest, BrokenThemeFilesFailWithTheirWarning) {
	struct Case {
		const char *themerc; // null: none
		const char *qlxName;
		std::string qlx;
		const char *warning;
	};
	// Each case spoils one thing: an empty name, a wrong marker, the file's ending, the XML. In
	// the last one the caret is complete before <oops/> fails, so draw data left over from a
	// failed load would be noticed below.
	const Case cases[] = {
	    {"[TAVRION_QLX0.8:]\n", "a.qlx", GUI::kBuiltinThemeXML, "Corrupted 'THEMERC' file in theme"},
	    {"[OTHER:Name]\n", "a.qlx", GUI::kBuiltinThemeXML, "Corrupted 'THEMERC' file in theme"},
	    {"[TAVRION_QLX0.8:Name]\n", "a.xml", GUI::kBuiltinThemeXML, "Found no QLX files for theme"},
	    {"[TAVRION_QLX0.8:Name]\n", "a.qlx",
	     "<?xml version = '1.0'?><render_info><drawdata id = 'caret'><drawstep func = 'square'/></drawdata>"
	     "<oops/></render_info>",
	     "Failed to parse QLX file 'a.qlx'"},
	};
	int n = 0;
	for (const Case &c : cases) {
		// Every case gets its own directory. In a shared one the a.qlx of the first cases would
		// still be there when the third expects to find no QLX file.
		const std::string dir = "broken" + std::to_string(n++);
		_tree.file(dir + "/THEMERC", c.themerc);
		_tree.file(dir + "/" + c.qlxName, c.qlx);
		EXPECT_FALSE(start(_tree.path(dir))) << dir;
		EXPECT_NE(std::string::npos, _err.find(c.warning)) << dir << ": " << _err;
		EXPECT_NE(std::string::npos, _err.find("Failed to load theme")) << dir;
		// Nothing half-parsed stays behind for the next theme.
		EXPECT_EQ(nullptr, engine().getDrawData(GUI::kDDCaret));
	}
	// Not a ZIP file at all.
	_tree.file("fake.zip", "PK not really");
	EXPECT_FALSE(start(_tree.path("fake.zip")));
	// Two warnings follow from one bad archive: it cannot be opened, and so no THEMERC is found in
	// it.
	EXPECT_NE(std::string::npos, _err.find("Failed to open Zip archive")) << _err;
	EXPECT_NE(std::string::npos, _err.find("contains no 'THEMERC' file."));
}

TEST_F(EngineTest, MissingDrawDataIsReportedButTheThemeLoads) {
	std::string xml = GUI::kBuiltinThemeXML;
	// The exact text of the built-in theme, as in themeWith(): a change there has to be repeated
	// here.
	const std::string caret = "<drawdata id = 'caret' cache = 'false'>";
	const size_t at = xml.find(caret);
	// Cuts from the opening tag through the closing one, whose length is 11.
	xml.erase(at, xml.find("</drawdata>", at) + 11 - at);
	_tree.file("nocaret/THEMERC", "[TAVRION_QLX0.8:No Caret]\n");
	_tree.file("nocaret/look.qlx", xml);
	// The gap gives a warning, not a failure: init() still succeeds, and drawing has to cope with
	// the missing look.
	ASSERT_TRUE(start(_tree.path("nocaret")));
	EXPECT_NE(std::string::npos, _err.find("Missing data asset: 'caret'")) << _err;
	// Opened without buffering, so a caret that was painted would leave its dirty rectangle at
	// once.
	engine().openDialog(false);
	engine().drawCaret(Common::Rect(0, 0, 2, 10), false);
	EXPECT_TRUE(engine().dirtyRects().empty());
}

TEST_F(EngineTest, ThemeFontsAreCachedInTheProgramsOwnDirectory) {
	// The cache directory is found through HOME. Pointing it into the test's tree keeps the test
	// away from the real home directory, so this has to happen before start().
	TestSupport::ScopedEnv home("HOME", _tree.path("home").c_str());
	_tree.dir("home");
	_tree.file("font/THEMERC", "[TAVRION_QLX0.8:Font]\n");
	// The tiny font fills the slot for normal text alone, which is why the checks below name that
	// style.
	_tree.file("font/look.qlx", themeWith("tiny.bdf", false));
	_tree.file("font/tiny.bdf", kTinyBdf);
	ASSERT_TRUE(start(_tree.path("font"))) << _err;
	// The height is ascent plus descent, 3 + 0. The width of 4 is the glyph's DWIDTH, one more
	// than its bitmap of 3.
	EXPECT_EQ(3, engine().getFontHeight(ThemeEngine::kFontStyleNormal));
	EXPECT_EQ(4, engine().getCharWidth('A', ThemeEngine::kFontStyleNormal));
	EXPECT_TRUE(std::filesystem::exists(_tree.path("home/.tavrion/fontcache/tiny.fcc")));
	// The theme's own directory stays as it was.
	EXPECT_FALSE(std::filesystem::exists(_tree.path("font/tiny.fcc")));

	// Names that would climb out of a directory are never opened nor cached.
	EXPECT_EQ("tiny.fcc", std::string(ThemeEngine::genCacheFilename("fonts/tiny.bdf").c_str()));
	// An empty result means that no cache file may be used: for a path that climbs with "..", for
	// a name without an ending and for a directory without a file.
	EXPECT_EQ("", std::string(ThemeEngine::genCacheFilename("../tiny.bdf").c_str()));
	EXPECT_EQ("", std::string(ThemeEngine::genCacheFilename("tiny").c_str()));
	EXPECT_EQ("", std::string(ThemeEngine::genCacheFilename("dir/").c_str()));
	// A valid font really lies at the place that "../outside.bdf" leads to, so the error below
	// comes from the name and not from a missing file.
	_tree.file("outside.bdf", kTinyBdf);
	_tree.file("climb/THEMERC", "[TAVRION_QLX0.8:Climb]\n");
	_tree.file("climb/look.qlx", themeWith("../outside.bdf", false));
	// A font that cannot be loaded ends the program with code 1. gtest runs the block in a child
	// process, so the test itself goes on, and the engine is built inside the block.
	EXPECT_EXIT(
	    {
		    ThemeEngine e(_tree.path("climb").c_str(), ThemeEngine::kRendererStandard16);
		    e.init();
	    },
	    ::testing::ExitedWithCode(1), "Couldn't load font '../outside.bdf'");
}

TEST_F(EngineTest, ThemeCursorIsPushedOnceWhileEnabled) {
	// Set before the engine is enabled, so that the cursor goes out with a palette, which the end
	// of the test examines.
	_system.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);
	_tree.dir("cur");
	// Made by ImageMagick: magenta with one red pixel at (1, 1).
	ASSERT_EQ(0, system(("convert -size 3x3 xc:magenta -fill red -draw 'point 1,1' BMP3:" +
	                     _tree.path("cur/cursor.bmp"))
	                        .c_str()));
	_tree.file("cur/THEMERC", "[TAVRION_QLX0.8:Cursor]\n");
	_tree.file("cur/look.qlx", themeWith("default", true));
	ASSERT_TRUE(start(_tree.path("cur"))) << _err;
	ASSERT_TRUE(engine().ownCursor());
	// The image has two colours, but magenta is the transparent one and does not count.
	EXPECT_EQ(1, engine().getCursorColorCount());

	// Counted from here, so cursors set earlier do not matter.
	const int before = _system.setMouseCursorCount();
	engine().enable();
	// The second call must change nothing: the count below rises by 1, not 2. A cursor pushed
	// twice would need to be popped twice.
	engine().enable();
	EXPECT_TRUE(engine().isEnabled());
	EXPECT_TRUE(_system.isOverlayVisible());
	EXPECT_EQ(before + 1, _system.setMouseCursorCount());
	EXPECT_EQ(3u, _system.cursor().w);
	EXPECT_EQ(1, _system.cursor().hotspotX);
	EXPECT_EQ(2, _system.cursor().hotspotY);
	EXPECT_EQ(255u, _system.cursor().keycolor);
	// The pixels are stored row by row, so index 4 is 1 * 3 + 1, the red point at 1, 1, and uses
	// palette entry 0. The corner holds 255, the key colour.
	EXPECT_EQ(0, _system.cursor().pixels[4]);
	EXPECT_EQ(255, _system.cursor().pixels[0]);
	EXPECT_TRUE(_system.isMouseVisible());
	ASSERT_FALSE(_system.cursorPaletteCalls().empty());
	const std::vector<byte> &red = _system.cursorPaletteCalls().back().colors;
	// Five bits of red keep 31 of 255, and 31 * 8 = 248 is the least that comes back.
	EXPECT_GE(red[0], 248); // as the 16-bit overlay holds it
	EXPECT_EQ(0, red[1]);
	EXPECT_EQ(0, red[2]);

	engine().disable();
	// A repeated disable() has to be harmless as well.
	engine().disable();
	EXPECT_FALSE(_system.isOverlayVisible());
	EXPECT_FALSE(engine().isEnabled());
	// The cursor manager is one object for the whole program, so its stack is emptied for the
	// tests that follow.
	Graphics::CursorManager::instance().popAllCursors();
}

TEST_F(EngineTest, RefreshFollowsTheOverlay) {
	ASSERT_TRUE(start("builtin"));
	engine().enable();
	// The overlay changes under a running engine. start() is not used, because the same engine has
	// to follow.
	_system.setOverlaySize(640, 480);
	engine().refresh();
	EXPECT_TRUE(engine().ready());
	// The engine was enabled before the refresh and has to be so afterwards, without another
	// enable().
	EXPECT_TRUE(engine().isEnabled());
	EXPECT_EQ(640, engine().screenSurface().width);
	// Both surfaces get the new size, and the layout is computed anew: the button width goes from
	// 72 to the 108 of the larger screen.
	EXPECT_EQ(480, engine().backBuffer().height);
	EXPECT_EQ(108, eval().getVar("Globals.Button.Width"));
}

} // End of anonymous namespace
