// Keyboard packs written by the test (XML plus BMP pictures) loaded from a directory and from a ZIP
// made with zip: the modes, areas and events they produce, where packs are looked for, the choice of
// a layout for the overlay size, re-checking it for a new size, and the parser's error messages.
#include "backend/vkeybd/virtual-keyboard-gui.h"
#include "backend/vkeybd/virtual-keyboard-parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/tokenizer.h"
#include "graphics/surface.h"
#include "test/backend/vkeybd/vkeybd_test_support.h"
#include "test/support/capture_output.h"
#include "test/support/tool_run.h"

namespace {

using namespace VkeybdTest;
using Common::VirtualKeyboard;

// Each test writes a pack into a temporary directory, loads it into a local keyboard and inspects
// the result. Successful loads are read back through the mode map, where every mode carries its
// chosen layout (picture, colours, areas) and its events; areas and events are tied together only
// by name. Failing loads mostly go through one helper that returns the captured error output for
// the caller to search. The overlay size held by the test system steers the choice of layout, so
// it has to be set before a load or a resolution check.
class VirtualKeyboardPackTest : public PackTest {
protected:
	void writeStandardPack(const std::string &name = "std") {
		writePack(name, standardPack(), {{"kbd.bmp", bluePicture()}, {"sym.bmp", bluePicture(100, 30)}});
	}

	// The result points into the keyboard's own map, so it must not outlive the keyboard, and
	// after another load it has to be fetched again. An unknown name gives null.
	static const VirtualKeyboard::Mode *mode(const VirtualKeyboard &kbd, const char *name) {
		VirtualKeyboard::ModeMap::const_iterator it = kbd.getModes().find(name);
		return it == kbd.getModes().end() ? nullptr : &it->_value;
	}

	// The type is checked before the cast because what data points to depends on it: a KeyState
	// for keys, a byte of flags for modifiers, a C string for mode switches. A missing event and
	// one of another type both give null.
	static const Common::KeyState *keyData(const VirtualKeyboard::Mode *m, const char *event) {
		VirtualKeyboard::VKEventMap::const_iterator it = m->events.find(event);
		if (it == m->events.end() || it->_value->type != VirtualKeyboard::kVKEventKey)
			return nullptr;
		return (const Common::KeyState *)it->_value->data;
	}

	// Loads the pack, expecting it to fail, and returns what was printed to standard error.
	std::string failedLoad(const std::string &xml, const std::string &pictureName = "kbd.bmp",
	                       const std::string &picture = bluePicture()) {
		// Every call rewrites bad.xml and uses a fresh keyboard, so one failure cannot affect the
		// next.
		writePack("bad", xml, {{pictureName, picture}});
		VirtualKeyboard kbd;
		std::string err;
		err = TestSupport::stderrOf([&] { EXPECT_FALSE(kbd.loadKeyboardPack("bad")); });
		EXPECT_FALSE(kbd.isLoaded());
		// This general warning comes with every parse failure; the specific parser message is left
		// to the caller to check.
		EXPECT_NE(err.find("WARNING: Error parsing the keyboard pack 'bad'!"), std::string::npos) << err;
		// A keyboard that failed to load only warns when shown.
		const std::string shown = TestSupport::stderrOf([&] { kbd.show(); });
		EXPECT_NE(shown.find("WARNING: Virtual keyboard not loaded!"), std::string::npos);
		return err;
	}
};

TEST_F(VirtualKeyboardPackTest, DirectoryPackBecomesModesAreasAndEvents) {
	writeStandardPack();
	VirtualKeyboard kbd;
	std::string out = TestSupport::stdoutOf([&] { EXPECT_TRUE(kbd.loadKeyboardPack("std")); });
	EXPECT_NE(out.find("Keyboard pack 'std' loaded successfully!"), std::string::npos);
	ASSERT_TRUE(kbd.isLoaded());
	EXPECT_EQ(kbd.getModes().size(), 2u);
	EXPECT_EQ(kbd.getHAlignment(), VirtualKeyboard::kAlignCentre);
	EXPECT_EQ(kbd.getVAlignment(), VirtualKeyboard::kAlignBottom);

	const VirtualKeyboard::Mode *normal = mode(kbd, "NORMAL"); // mode names ignore case
	ASSERT_NE(normal, nullptr);
	// Comparing the pointers shows that the initial mode is the map's own entry, not a copy of it.
	EXPECT_EQ(kbd.getInitialMode(), normal);
	EXPECT_EQ(normal->resolution, "320x240");
	EXPECT_EQ(normal->bitmapName, "kbd.bmp");
	ASSERT_NE(normal->image, nullptr);
	EXPECT_EQ(normal->image->width, 200);
	EXPECT_EQ(normal->image->height, 60);
	EXPECT_EQ(*(const uint16 *)normal->image->getBasePtr(5, 5), overlayColor(0, 0, 255));
	EXPECT_EQ(normal->transparentColor, overlayColor(255, 0, 255));
	EXPECT_EQ(normal->displayFontColor, overlayColor(255, 255, 255));
	EXPECT_EQ(rectText(normal->displayArea), "0,30,200,58");
	EXPECT_EQ(normal->imageMap.getAreaCount(), 8u); // the display area is no clickable area
	EXPECT_EQ(normal->imageMap.findMapArea(25, 10), "b");
	EXPECT_EQ(normal->imageMap.findMapArea(110, 10), "del");
	// The keys fill only the top 20 rows of the picture, so a click at y = 25 hits no area.
	EXPECT_EQ(normal->imageMap.findMapArea(5, 25), "");
	EXPECT_EQ(normal->events.size(), 8u);

	const VirtualKeyboard::Mode *symbols = mode(kbd, "symbols");
	ASSERT_NE(symbols, nullptr);
	EXPECT_EQ(symbols->name, "Symbols");
	EXPECT_EQ(symbols->image->width, 100);
	EXPECT_EQ(symbols->transparentColor, overlayColor(255, 0, 255)); // the defaults
	EXPECT_EQ(symbols->displayFontColor, overlayColor(0, 0, 0));
	EXPECT_TRUE(symbols->displayArea.isEmpty());

	// "ret" and "mods" share code and ascii 13, so only the flags value 5 tells them apart.
	struct KeyCase {
		const char *event;
		int code, ascii, flags;
	} keys[] = {{"one", 49, 49, 0}, {"ret", 13, 13, 0}, {"mods", 13, 13, 5}, {"caps", 1, 1, 0}};
	for (const KeyCase &c : keys) {
		SCOPED_TRACE(c.event);
		const Common::KeyState *k = keyData(symbols, c.event);
		ASSERT_NE(k, nullptr);
		EXPECT_EQ(k->keycode, c.code);
		EXPECT_EQ(k->ascii, c.ascii);
		EXPECT_EQ(k->flags, c.flags);
	}
	// From here on each event's data is cast according to its type. The look-ups use the found
	// entry directly, so the standard pack has to define shift, sym, del and left.
	const VirtualKeyboard::VKEvent *shift = normal->events.find("shift")->_value;
	EXPECT_EQ(shift->type, VirtualKeyboard::kVKEventModifier);
	EXPECT_EQ(*(const byte *)shift->data, Common::KBD_SHIFT);
	const VirtualKeyboard::VKEvent *sw = normal->events.find("sym")->_value;
	EXPECT_EQ(sw->type, VirtualKeyboard::kVKEventSwitchMode);
	// The event keeps the target as the pack spells it, "symbols", although the mode is called
	// "Symbols". The switch still works because mode look-up ignores case.
	EXPECT_STREQ((const char *)sw->data, "symbols");
	EXPECT_EQ(normal->events.find("del")->_value->type, VirtualKeyboard::kVKEventDelete);
	EXPECT_EQ(normal->events.find("left")->_value->type, VirtualKeyboard::kVKEventMoveLeft);

	// Loading again rebuilds everything from nothing.
	TestSupport::stdoutOf([&] { EXPECT_TRUE(kbd.loadKeyboardPack("std")); });
	EXPECT_EQ(kbd.getModes().size(), 2u);
	// Events left over from the first load would show here as a count other than 8. The mode is
	// looked up again because the earlier pointers belong to the previous load.
	EXPECT_EQ(mode(kbd, "normal")->events.size(), 8u);
}

TEST_F(VirtualKeyboardPackTest, ZipPackMadeWithZipAndImageMagickPictures) {
	if (TestSupport::runTool("command -v zip && command -v convert").empty())
		GTEST_SKIP() << "zip or ImageMagick missing";
	const std::string xml =
	    packXml(modeXml("normal", "Pics/Kbd.bmp", rectArea("a", "0,0,20,20"), keyEvent("a", 97, 97)));
	writeFile(dir.path("zp.xml"), xml);
	std::filesystem::create_directory(dir.path("Pics"));
	// The loose XML and picture are removed once they are zipped, so a successful load can only
	// have read the ZIP, including a picture in a subdirectory. TrueColor with BMP3 keeps
	// ImageMagick from writing a palette for a single-colour picture, since the loader takes
	// 24-bit BMPs only.
	TestSupport::runTool("cd '" + dir.root() +
	                     "' && convert -size 40x20 xc:'rgb(255,0,0)' -type TrueColor BMP3:Pics/Kbd.bmp"
	                     " && zip -q zp.zip zp.xml Pics/Kbd.bmp && rm -r zp.xml Pics");
	ASSERT_TRUE(std::filesystem::exists(dir.path("zp.zip")));
	ASSERT_FALSE(std::filesystem::exists(dir.path("zp.xml")));

	VirtualKeyboard kbd;
	TestSupport::stdoutOf([&] { EXPECT_TRUE(kbd.loadKeyboardPack("zp")); });
	ASSERT_TRUE(kbd.isLoaded());
	const VirtualKeyboard::Mode *normal = mode(kbd, "normal");
	ASSERT_NE(normal->image, nullptr);
	EXPECT_EQ(normal->image->width, 40);
	EXPECT_EQ(normal->image->height, 20);
	// The last pixel of the 40 x 20 picture shows that the data was unpacked and converted to its
	// end.
	EXPECT_EQ(*(const uint16 *)normal->image->getBasePtr(39, 19), overlayColor(255, 0, 0));
	EXPECT_EQ(normal->imageMap.findMapArea(3, 3), "a");

	// A ZIP without the description, and a file that is no ZIP at all.
	TestSupport::runTool("cd '" + dir.root() +
	                     "' && echo x > other.txt && zip -q nox.zip other.txt && echo junk > junk.zip");
	// A readable archive without the XML and a file that is no archive must end alike: a message
	// naming both expected files, then the general one that no pack was found.
	for (const char *name : {"nox", "junk"}) {
		SCOPED_TRACE(name);
		VirtualKeyboard other;
		const std::string err = TestSupport::stderrOf([&] { EXPECT_FALSE(other.loadKeyboardPack(name)); });
		const std::string expected =
		    std::string("Could not find ") + name + ".xml file in " + name + ".zip keyboard pack";
		EXPECT_NE(err.find(expected), std::string::npos) << err;
		EXPECT_NE(err.find("Keyboard pack not found"), std::string::npos) << err;
	}
}

TEST_F(VirtualKeyboardPackTest, PackIsLookedForInOneConfiguredDirectoryThenTheWorkingDirectory) {
	TempDir extra, cwd;
	char oldCwd[4096];
	ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
	// The search falls back to the working directory, so the test moves into an empty one of its
	// own and controls what is found there. The old directory is restored at the end.
	ASSERT_EQ(chdir(cwd.root().c_str()), 0);

	// A set vkeybdpath hides extrapath completely, even when the pack is missing from it. In the
	// second case extrapath holds the pack, yet the working directory's copy "c" is loaded; in the
	// third, without that copy, nothing is found. Only with vkeybdpath unset does extrapath count,
	// giving "e" in the fourth case.
	struct Case {
		bool setVkeybdpath, inVkeybdpath, setExtrapath, inExtrapath, inCwd;
		const char *found; // the initial mode of the pack loaded, or null
	} cases[] = {
	    {true, true, true, true, true, "v"},          {true, false, true, true, true, "c"},
	    {true, false, true, true, false, nullptr},    {false, false, true, true, true, "e"},
	    {false, false, true, false, true, "c"},       {false, false, false, false, true, "c"},
	    {false, false, false, false, false, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << (c.found ? c.found : "none") << c.setVkeybdpath << c.inVkeybdpath
		                                  << c.inExtrapath << c.inCwd);
		// Settings of the previous case must go, or a path meant to be unset would still be
		// searched.
		Common::ConfigManager::destroy();
		if (c.setVkeybdpath)
			setConfig("vkeybdpath", dir.root());
		if (c.setExtrapath)
			setConfig("extrapath", extra.root());
		const std::pair<const TempDir *, bool> places[] = {
		    {&dir, c.inVkeybdpath}, {&extra, c.inExtrapath}, {&cwd, c.inCwd}};
		const char *names[] = {"v", "e", "c"};
		for (int i = 0; i < 3; ++i) {
			// The XML of the previous case is removed from all three places first. Leftover
			// pictures do no harm, because a directory without p.xml offers no pack.
			std::filesystem::remove(places[i].first->file("p.xml"));
			if (!places[i].second)
				continue;
			const std::string m = names[i];
			// The initial mode is named after the directory, so the name of the loaded mode tells
			// which copy was found.
			writeFile(places[i].first->file("p.xml"),
			          packXml(modeXml(m, "k.bmp", rectArea("a", "0,0,5,5")), "initial_mode='" + m + "'"));
			writeFile(places[i].first->file("k.bmp"), bluePicture(20, 10));
		}
		VirtualKeyboard kbd;
		std::string err;
		// The load's own result is ignored here because both outcomes are expected; isLoaded
		// decides below. A success prints to standard output and a failure to standard error, so
		// both are captured.
		TestSupport::stdoutOf([&] { err = TestSupport::stderrOf([&] { kbd.loadKeyboardPack("p"); }); });
		if (c.found) {
			ASSERT_TRUE(kbd.isLoaded()) << err;
			EXPECT_EQ(kbd.getInitialMode()->name, c.found);
		} else {
			EXPECT_FALSE(kbd.isLoaded());
			EXPECT_NE(err.find("WARNING: Keyboard pack not found!"), std::string::npos) << err;
		}
	}
	ASSERT_EQ(chdir(oldCwd), 0);
}

TEST_F(VirtualKeyboardPackTest, LayoutIsChosenForTheOverlaySize) {
	// The nearest listed resolution wins and an exact match beats the order of the list. On a tie
	// the first one listed is taken: for 320 x 240, both 320x200 and 320x280 are 40 lines off, and
	// 320x200 is chosen. A lone 800x600 is accepted however far off it is. Spaces, commas and runs
	// of them such as " ,, " all separate entries.
	struct Case {
		int w, h;
		const char *resolutions;
		const char *chosen;
	} cases[] = {
	    {320, 240, "320x200 640x480", "320x200"},          {320, 240, "320x200,320x280", "320x200"},
	    {320, 240, "640x480, 320x240 320x200", "320x240"}, {320, 240, "800x600", "800x600"},
	    {640, 480, "320x200 640x400", "640x400"},          {320, 200, "320x240 ,, 320x200", "320x200"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.resolutions);
		system.setOverlaySize(c.w, c.h);
		std::string layouts;
		// Splitting on the same separators as the pack format gives one layout for each listed
		// resolution, so whichever is chosen, no missing-layout error can arise.
		Common::StringTokenizer tok(c.resolutions, " ,");
		int i = 0;
		while (!tok.empty()) {
			const std::string res = tok.nextToken().c_str();
			const std::string pic = "p" + std::to_string(i) + ".bmp";
			writeFile(dir.path(pic), bluePicture(10 + i, 10));
			layouts += "<layout resolution='" + res + "' bitmap='" + pic + "'><map/></layout>\n";
			++i;
		}
		writeFile(dir.path("r.xml"), packXml("<mode name='normal' resolutions='" +
		                                     std::string(c.resolutions) + "'>\n" + layouts + "</mode>\n"));
		VirtualKeyboard kbd;
		TestSupport::stdoutOf([&] { ASSERT_TRUE(kbd.loadKeyboardPack("r")); });
		EXPECT_EQ(kbd.getInitialMode()->resolution, c.chosen);
	}
}

TEST_F(VirtualKeyboardPackTest, ResolutionCheckReloadsOnlyTheLayoutsANewSizeSelects) {
	const std::string xml =
	    packXml("<mode name='normal' resolutions='320x240 640x480'>\n"
	            "<layout resolution='320x240' bitmap='small.bmp'><map>" +
	            rectArea("a", "0,0,20,20") +
	            "</map></layout>\n"
	            "<layout resolution='640x480' bitmap='big.bmp' display_font_color='0,255,0'><map>" +
	            rectArea("a", "0,0,40,40") + rectArea("display_area", "0,50,300,80") + "</map></layout>\n" +
	            keyEvent("a", 97, 97) + "</mode>\n" +
	            "<mode name='fixed' resolutions='320x240'><layout resolution='320x240' "
	            "bitmap='small.bmp'><map/></layout></mode>\n");
	writePack("rc", xml, {{"small.bmp", bluePicture(100, 30)}, {"big.bmp", bluePicture(300, 100)}});
	VirtualKeyboard kbd;
	TestSupport::stdoutOf([&] { ASSERT_TRUE(kbd.loadKeyboardPack("rc")); });
	// The display takes its size from the current mode, so one has to be set before the check can
	// be seen to resize it.
	kbd.switchMode(kbd.getInitialMode());
	const VirtualKeyboard::Mode *normal = kbd.getInitialMode();
	const VirtualKeyboard::Mode *fixed = mode(kbd, "fixed");
	// The surface's address is kept to show later that this mode's picture was not loaded again.
	const Graphics::Surface *fixedImage = fixed->image;

	system.setOverlaySize(640, 480);
	EXPECT_TRUE(kbd.checkModeResolutions());
	EXPECT_TRUE(kbd.isLoaded());
	// The mode is updated in place: the pointer taken before the check still names the initial
	// mode and now shows the new layout.
	EXPECT_EQ(kbd.getInitialMode(), normal);
	EXPECT_EQ(normal->resolution, "640x480");
	EXPECT_EQ(normal->image->width, 300);
	EXPECT_EQ(normal->displayFontColor, overlayColor(0, 255, 0));
	EXPECT_EQ(rectText(normal->displayArea), "0,50,300,80");
	// The point (30, 30) lies inside the new 40 x 40 area but outside the old 20 x 20 one, so the
	// hit proves that the area table was replaced.
	EXPECT_EQ(normal->imageMap.findMapArea(30, 30), "a");
	EXPECT_EQ(normal->events.size(), 1u); // events are kept
	EXPECT_EQ(fixed->image, fixedImage);  // a mode whose choice did not change is left alone
	EXPECT_EQ(kbd.getDisplay()->getBounds().width(), 300);

	// Back, and then to a size whose layout picture has gone: the check fails.
	system.setOverlaySize(320, 240);
	EXPECT_TRUE(kbd.checkModeResolutions());
	EXPECT_EQ(normal->image->width, 100);
	// The small layout has no display area, so the large layout's 0,50,300,80 must be cleared
	// rather than carried over.
	EXPECT_TRUE(normal->displayArea.isEmpty());
	std::filesystem::remove(dir.path("big.bmp"));
	system.setOverlaySize(640, 480);
	// Although the large picture was loaded earlier, the check reads it from the pack again and so
	// notices that it is gone. One mode that cannot be reloaded makes the whole keyboard unloaded,
	// even though "fixed" needed no change.
	const std::string err = TestSupport::stderrOf([&] { EXPECT_FALSE(kbd.checkModeResolutions()); });
	EXPECT_NE(err.find("Parser error: Bitmap 'big.bmp' not found"), std::string::npos) << err;
	EXPECT_FALSE(kbd.isLoaded());
}

TEST_F(VirtualKeyboardPackTest, BadPacksFailWithTheParsersMessages) {
	const std::string okMode = modeXml("normal", "kbd.bmp", rectArea("a", "0,0,20,20"));
	// These two helpers wrap one faulty piece in an otherwise valid pack, so the error can only
	// come from that piece.
	auto withArea = [](const std::string &area) { return packXml(modeXml("normal", "kbd.bmp", area)); };
	auto withEvent = [](const std::string &event) {
		return packXml(modeXml("normal", "kbd.bmp", rectArea("a", "0,0,20,20"), event));
	};
	// Some rows rest on less obvious rules. The initial mode must match in case, so 'Normal' does
	// not find 'normal', while mode names themselves clash regardless of case. The x in a
	// resolution is case-sensitive too. Coordinates must fit 16 bits signed, so 40000 is refused,
	// and a rect whose right side 5 is left of its left side 10 is invalid. Polygon points are x,y
	// pairs separated by spaces, so '10,10,20,10' fails although it holds an even count of
	// numbers.
	struct Case {
		std::string xml;
		std::string message;
	} cases[] = {
	    {"<?xml version = '1.0'?>\n<keyboard initial_mode='normal'>\n<mode name='normal'",
	     "Unexpected end of file."},
	    {"<keyboard initial_mode='normal'></keyboard>", "Expecting XML header."},
	    {"<?xml version = '1.0'?>\n", "Initial mode of keyboard pack not defined"},
	    {packXml(okMode, "initial_mode='Normal'"), "Initial mode of keyboard pack not defined"},
	    {packXml(okMode) + "<keyboard initial_mode='normal'></keyboard>",
	     "Only a single keyboard element is allowed"},
	    {packXml(okMode + modeXml("NORMAL", "kbd.bmp", "")), "Mode 'NORMAL' has already been defined"},
	    {packXml("<mode name='normal' resolutions='640x480 big 320x240'></mode>"),
	     "Invalid resolution specification"},
	    {packXml("<mode name='normal' resolutions=' , '></mode>"), "No acceptable resolution was found"},
	    {packXml("<mode name='normal' resolutions='320x240'><layout resolution='320X240' "
	             "bitmap='kbd.bmp'/></mode>"),
	     "'320x240' layout missing from 'normal' mode"},
	    {packXml(modeXml("normal", "missing.bmp", "")), "Bitmap 'missing.bmp' not found"},
	    {packXml(modeXml("normal", "notes.txt", "")), "Error loading bitmap 'notes.txt'"},
	    {packXml(modeXml("normal", "kbd.bmp", "", "", "transparent_color='1,2'")),
	     "Could not parse color value"},
	    {packXml(modeXml("normal", "kbd.bmp", "", "", "display_font_color='red'")),
	     "Could not parse color value"},
	    {withArea(rectArea("a", "10, 20, 5, 30")), "Rect area is not a valid rectangle"},
	    {withArea(rectArea("a", "10,20,30")), "Invalid coords for rect area"},
	    {withArea(rectArea("a", "0,0,40000,10")), "Invalid coords for rect area"},
	    {withArea(rectArea("Display_Area", "10,20,30")), "Invalid coords for rect area"},
	    {withArea("<area shape='poly' coords='10,10,20,10' target='p'/>"), "Invalid coords for polygon area"},
	    {withArea("<area shape='poly' coords='10,10 20,10 20' target='p'/>"),
	     "Invalid coords for polygon area"},
	    {withArea("<area shape='poly' coords='10,10 x,10 20,20' target='p'/>"),
	     "Invalid coords for polygon area"},
	    {withArea("<area shape='circle' coords='1,1,2' target='c'/>"), "Area shape 'circle' not known"},
	    {withArea("<area shape='poly' coords='1,1 5,1 5,5' target='display_area'/>"),
	     "display_area must be a rect area"},
	    {withArea(rectArea("a", "0,0,20,20") + rectArea("a", "20,0,40,20")),
	     "Area 'a' has already been defined"},
	    {withArea("<area shape='rect' coords='0,0,20,20'/>"),
	     "Missing required property 'target' inside key 'area'"},
	    {withArea("<area shape='rect' coords='0,0,2,2' target='a' colour='red'/>"),
	     "Unhandled property inside key 'area'."},
	    {withArea(keyEvent("a", 97, 97)), "Unexpected key in the active scope ('event')."},
	    {withEvent(keyEvent("a", 97, 97) + keyEvent("a", 98, 98)), "Event 'a' has already been defined"},
	    {withEvent("<event name='a' type='key' code='97'/>"),
	     "Key event element must contain code and ascii attributes"},
	    {withEvent(typedEvent("a", "modifier")), "Key modifier element must contain modifier attributes"},
	    {withEvent(typedEvent("a", "switch_mode")), "Switch mode event element must contain mode attribute"},
	    {withEvent(typedEvent("a", "jump")), "Event type 'jump' not known"},
	};
	// This file exists, so its row reaches the picture decoder and fails there instead of being
	// reported as not found.
	writeFile(dir.path("notes.txt"), "not a picture");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		const std::string err = failedLoad(c.xml);
		EXPECT_NE(err.find("Parser error: " + c.message), std::string::npos) << err;
		// Parser messages also name the file they refer to, here the pack's XML.
		EXPECT_NE(err.find("File <bad.xml>"), std::string::npos) << err;
	}

	// A repeated area also has the image map's own warning first.
	const std::string err = failedLoad(withArea(rectArea("a", "0,0,20,20") + rectArea("a", "20,0,40,20")));
	// A failed find gives npos, the largest value, so a missing area warning fails this comparison
	// as well.
	EXPECT_LT(err.find("Image map already contains an area with target of 'a'"), err.find("Parser error:"));

	// Pictures that are no 24-bit BMP, or cut short.
	const std::string good = bluePicture(20, 10);
	// The three pictures break at different stages. With the usual 54-byte BMP header, 60 bytes
	// leave just 2 of the 200 pixels; the second has the right signature but a header of nothing
	// but 0xff; the third is an empty file. All must end in the same message.
	for (const std::string &pic :
	     {good.substr(0, 60), std::string("BM") + std::string(60, '\xff'), std::string()}) {
		const std::string e = failedLoad(packXml(modeXml("normal", "kbd.bmp", "")), "kbd.bmp", pic);
		EXPECT_NE(e.find("Parser error: Error loading bitmap 'kbd.bmp'"), std::string::npos) << e;
	}
}

TEST_F(VirtualKeyboardPackTest, SwitchingModesByNameIgnoresCaseAndWarnsForUnknownOnes) {
	writeStandardPack();
	VirtualKeyboard kbd;
	TestSupport::stdoutOf([&] { ASSERT_TRUE(kbd.loadKeyboardPack("std")); });
	// Nothing is shown in this test, so the starting mode is set by hand before areas are clicked.
	kbd.switchMode(kbd.getInitialMode());
	kbd.getKeyQueue().toggleFlags(Common::KBD_SHIFT);
	// The area name selects the event of the same name, whose data names the mode to switch to.
	kbd.processAreaClick("sym");
	EXPECT_EQ(kbd.getCurrentMode()->name, "Symbols");
	EXPECT_EQ(kbd.getKeyQueue().getString(), ""); // the switch clears pending modifiers
	EXPECT_EQ(kbd.getDisplay()->getBounds().width(), 100);

	// The explicit String picks the overload that searches by name; the other one takes a mode
	// pointer. An unknown name only warns and leaves the current mode in place.
	const std::string err = TestSupport::stderrOf([&] { kbd.switchMode(Common::String("qwerty")); });
	EXPECT_NE(err.find("WARNING: Keyboard mode 'qwerty' unknown!"), std::string::npos);
	EXPECT_EQ(kbd.getCurrentMode()->name, "Symbols");
	// A name without an event is ignored, so the mode is still "Symbols" when "back" is clicked.
	kbd.processAreaClick("nothing here");
	kbd.processAreaClick("back");
	EXPECT_EQ(kbd.getCurrentMode()->name, "normal");
}

} // namespace
