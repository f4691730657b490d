// The virtual keyboard shown through the default event manager's F7 key on a test system with an
// in-memory overlay: clicks on areas type keys that a submit delivers as key events, the picture and
// the typed text as read back from the overlay, placement, dragging, the caret and cursor animations,
// quitting and a change of the overlay size.
#include "backend/vkeybd/virtual-keyboard-gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/events/default-events.h"
#include "backend/events/event-seams.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "test/backend/vkeybd/vkeybd_test_support.h"
#include "test/support/capture_output.h"

namespace {

using namespace VkeybdTest;
using Common::Event;
using Common::VirtualKeyboard;

VirtualKeyboard *s_made = nullptr;

Common::VirtualKeyboardSeam *recordingMaker() {
	Common::VirtualKeyboardSeam *kbd = Common::makeVirtualKeyboard();
	s_made = static_cast<VirtualKeyboard *>(kbd);
	return kbd;
}

// Where the standard pack's picture (200 x 60, centred at the bottom) lies on the 320 x 240 overlay.
const int kKbdX = 60, kKbdY = 180;
// Its text line: the display area (0, 30)-(200, 58) with the big GUI font (14 high) centred in it.
const int kTextY = kKbdY + 30 + (28 - 14) / 2;

class VirtualKeyboardDisplayTest : public PackTest {
protected:
	SteppedSource source{system};
	DefaultEventManager *events = nullptr;
	VirtualKeyboard *kbd = nullptr;
	const uint16 kBackdrop = 0;

	void SetUp() override {
		PackTest::SetUp();
		Common::ConfigManager::instance().registerDefault("confirm_exit", false);
		setConfig("vkeybd_pack_name", "std");
		writePack("std", standardPack(), {{"kbd.bmp", bluePicture()}, {"sym.bmp", bluePicture(100, 30)}});
		system.setFeatureSupported(OSystem::kFeatureCursorHasPalette, true);

		// A recognisable game picture, which the keyboard's overlay starts from.
		const byte green[3] = {10, 200, 30};
		system.setPalette(green, 3, 1);
		system.fillScreen(3);

		Common::setVirtualKeyboardFactory(recordingMaker);
		events = new DefaultEventManager(&source);
		system.setEventManager(events);
		kbd = s_made;
		ASSERT_NE(kbd, nullptr);
		TestSupport::stdoutOf([&] { events->init(); });
		ASSERT_TRUE(kbd->isLoaded());
	}
	void TearDown() override {
		system.setEventManager(nullptr);
		delete events;
		Common::setVirtualKeyboardFactory(Common::makeVirtualKeyboard);
		PackTest::TearDown();
	}

	uint16 backdrop() const { return overlayColor(10, 200, 30); }

	// A click (press and release) at a point of the standard picture.
	void click(int x, int y) {
		source.event(mouseEvent(Common::EVENT_LBUTTONDOWN, kKbdX + x, kKbdY + y));
		source.event(mouseEvent(Common::EVENT_LBUTTONUP, kKbdX + x, kKbdY + y));
	}
	void f7() {
		source.event(keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F7, Common::ASCII_F7));
		source.event(keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_F7, Common::ASCII_F7));
	}

	// Runs the script: the first F7 opens the keyboard inside the event manager's poll, which then
	// delivers nothing; returns what the manager delivers afterwards.
	std::vector<Event> runScript() {
		Event e;
		EXPECT_FALSE(events->pollEvent(e));
		EXPECT_TRUE(source.finished());
		EXPECT_FALSE(kbd->isDisplaying());
		std::vector<Event> out;
		while (events->pollEvent(e))
			out.push_back(e);
		return out;
	}

	// The overlay's text line as the expected rendering of text: text pixels in the font colour over
	// the picture's own pixels.
	void expectText(const std::string &text) {
		const Graphics::Font *font =
		    Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageBigGUI);
		Graphics::Surface ref;
		ref.create(200, 14, 2);
		font->drawString(&ref, text.c_str(), 0, 0, 200, 1);
		int mismatches = 0, textPixels = 0;
		for (int y = 0; y < 14; ++y) {
			for (int x = 0; x < 200; ++x) {
				const bool isText = *(const uint16 *)ref.getBasePtr(x, y) == 1;
				textPixels += isText;
				const uint16 picture = x >= 190 ? backdrop() : overlayColor(0, 0, 255);
				const uint16 expected = isText ? overlayColor(255, 255, 255) : picture;
				mismatches += overlayPixel(kKbdX + x, kTextY + y) != expected;
			}
		}
		ref.free();
		EXPECT_GT(textPixels, 0);
		EXPECT_EQ(mismatches, 0) << "text '" << text << "'";
	}
};

TEST_F(VirtualKeyboardDisplayTest, ClicksTypeKeysThatASubmitDeliversAsKeyPairs) {
	std::vector<uint16> shown;
	bool visible = false;
	f7();
	source.gate();
	click(5, 5);  // a
	click(45, 5); // shift
	click(25, 5); // b, shifted
	source.gate();
	source.action([&] {
		visible = system.isOverlayVisible();
		EXPECT_EQ(overlayPixel(kKbdX + 5, kKbdY + 25), overlayColor(0, 0, 255));
		EXPECT_EQ(overlayPixel(kKbdX + 195, kKbdY + 25), backdrop()); // transparent picture pixels
		EXPECT_EQ(overlayPixel(kKbdX - 1, kKbdY + 25), backdrop());
		EXPECT_EQ(overlayPixel(10, 10), backdrop());
		expectText("[a][B]");
	});
	source.event(mouseEvent(Common::EVENT_LBUTTONDOWN, kKbdX + 5, kKbdY + 5)); // a pressed, released on b
	source.event(mouseEvent(Common::EVENT_LBUTTONUP, kKbdX + 25, kKbdY + 5));
	source.gate();
	source.action([&] { expectText("[a][B]"); });
	click(65, 5); // submit

	const std::vector<Event> delivered = runScript();
	EXPECT_TRUE(visible);
	ASSERT_EQ(delivered.size(), 4u);
	const Common::EventType types[] = {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::EVENT_KEYDOWN,
	                                   Common::EVENT_KEYUP};
	for (size_t i = 0; i < 4; ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(delivered[i].type, types[i]);
		EXPECT_EQ(delivered[i].kbd.keycode, i < 2 ? Common::KEYCODE_a : Common::KEYCODE_b);
		EXPECT_EQ(delivered[i].kbd.ascii, i < 2 ? 'a' : 'B');
		EXPECT_EQ(delivered[i].kbd.flags, i < 2 ? 0 : Common::KBD_SHIFT);
		EXPECT_EQ(delivered[i].mouse.x, 0);
		EXPECT_EQ(delivered[i].mouse.y, 0);
	}
	EXPECT_TRUE(kbd->getKeyQueue().empty());

	// The overlay is given back as it was and hidden again; the keyboard's cursor is gone.
	EXPECT_FALSE(system.isOverlayVisible());
	EXPECT_EQ(overlayPixel(kKbdX + 5, kKbdY + 5), backdrop());
	EXPECT_FALSE(system.isMouseVisible());
}

TEST_F(VirtualKeyboardDisplayTest, CancelDropsTheKeysAndASecondF7Submits) {
	f7();
	source.gate();
	click(5, 5);
	click(85, 5); // cancel
	EXPECT_TRUE(runScript().empty());
	EXPECT_FALSE(kbd->wasSubmitted());

	// The next show starts empty; F7 while it shows submits.
	f7();
	source.gate();
	click(25, 5);
	click(5, 5);
	click(125, 5); // caret left, before a
	click(105, 5); // delete removes b
	source.gate();
	source.action([&] { expectText("[a]"); });
	f7();
	const std::vector<Event> delivered = runScript();
	ASSERT_EQ(delivered.size(), 2u);
	EXPECT_EQ(delivered[0].kbd.keycode, Common::KEYCODE_a);
	EXPECT_TRUE(kbd->wasSubmitted());
}

TEST_F(VirtualKeyboardDisplayTest, ModeSwitchShowsTheOtherPictureAndTypesItsKeys) {
	f7();
	source.gate();
	click(145, 5); // to the symbols mode
	source.gate();
	source.action([&] {
		EXPECT_EQ(kbd->getCurrentMode()->name, "Symbols");
		// The 100 x 30 picture keeps the top-left corner; what only the larger one covered stays.
		EXPECT_EQ(kbd->getDisplay()->getBounds().width(), 100);
		EXPECT_FALSE(kbd->getDisplay()->isTextDisplayed());
	});
	click(5, 5);  // one
	click(25, 5); // back to normal
	source.gate();
	source.action([&] { expectText("[1]"); });
	click(65, 5);
	const std::vector<Event> delivered = runScript();
	ASSERT_EQ(delivered.size(), 2u);
	EXPECT_EQ(delivered[0].kbd.keycode, Common::KEYCODE_1);
	// Every show starts in the initial mode.
	EXPECT_EQ(kbd->getCurrentMode()->name, "normal");
}

TEST_F(VirtualKeyboardDisplayTest, DefaultPositionFollowsTheAlignmentsAndSnapsNearEdges) {
	struct Case {
		int w, h;
		const char *attrs;
		int x, y;
	} cases[] = {
	    {304, 60, "", 0, 180},
	    {300, 60, "", 10, 180},
	    {200, 60, "h_align='left' v_align='top'", 0, 0},
	    {200, 60, "h_align='RIGHT' v_align='middle'", 120, 90},
	    {200, 60, "h_align='centre' v_align='center'", 60, 90},
	    {200, 60, "h_align='sideways' v_align='up'", 60, 180},
	    {320, 240, "h_align='right' v_align='top'", 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.attrs);
		writePack("pos",
		          packXml(modeXml("normal", "pos.bmp", ""), std::string("initial_mode='normal' ") + c.attrs),
		          {{"pos.bmp", bluePicture(c.w, c.h)}});
		VirtualKeyboard k;
		TestSupport::stdoutOf([&] { ASSERT_TRUE(k.loadKeyboardPack("pos")); });
		k.switchMode(k.getInitialMode());
		k.getDisplay()->moveToDefaultPosition();
		EXPECT_EQ(k.getDisplay()->getBounds().left, c.x);
		EXPECT_EQ(k.getDisplay()->getBounds().top, c.y);
	}

	Common::VirtualKeyboardGUI *gui = kbd->getDisplay();
	kbd->switchMode(kbd->getInitialMode());
	struct Move {
		int x, y, toX, toY;
	} moves[] = {{8, 100, 0, 100},
	             {-10, 100, -10, 100},
	             {112, 171, 120, 180},
	             {300, -9, 300, 0},
	             {130, 190, 130, 190}};
	for (const Move &m : moves) {
		gui->move((int16)m.x, (int16)m.y);
		EXPECT_EQ(gui->getBounds().left, m.toX);
		EXPECT_EQ(gui->getBounds().top, m.toY);
		EXPECT_EQ(gui->getBounds().width(), 200);
	}
}

TEST_F(VirtualKeyboardDisplayTest, DraggingByTheBackgroundMovesTheKeyboardUntilAReleaseOnIt) {
	const Common::VirtualKeyboardGUI *gui = kbd->getDisplay();
	auto expectAt = [&](int x, int y, bool dragging) {
		source.gate();
		source.action([=] {
			EXPECT_EQ(gui->getBounds().left, x);
			EXPECT_EQ(gui->getBounds().top, y);
			EXPECT_EQ(gui->isDragging(), dragging);
		});
	};
	f7();
	source.gate();
	source.event(mouseEvent(Common::EVENT_LBUTTONDOWN, kKbdX + 10, kKbdY + 25)); // background
	source.event(mouseEvent(Common::EVENT_MOUSEMOVE, 18, 100 + 25));
	expectAt(0, 100, true); // 8 snaps to 0
	source.event(mouseEvent(Common::EVENT_MOUSEMOVE, 0, 100 + 25));
	expectAt(-10, 100, true);
	source.action([&] {
		// The picture drawn where it now is, the part off the screen cut off.
		EXPECT_EQ(overlayPixel(0, 100 + 25), overlayColor(0, 0, 255));
		EXPECT_EQ(overlayPixel(5, kKbdY + 25), backdrop());
	});
	source.event(mouseEvent(Common::EVENT_LBUTTONUP, 300, 10)); // outside: the drag goes on
	source.event(mouseEvent(Common::EVENT_MOUSEMOVE, 40, 50 + 25));
	expectAt(30, 50, true);
	source.event(mouseEvent(Common::EVENT_LBUTTONUP, 30 + 20, 50 + 25));
	source.event(mouseEvent(Common::EVENT_MOUSEMOVE, 200, 200));
	expectAt(30, 50, false);
	f7();
	runScript();

	// The position is kept for the next show.
	f7();
	source.gate();
	source.action([&] { EXPECT_EQ(gui->getBounds().left, 30); });
	f7();
	runScript();
}

TEST_F(VirtualKeyboardDisplayTest, CaretBlinksAndTheTextScrollsToKeepItInView) {
	auto caretPixel = [&] { return overlayPixel(kKbdX, kTextY + 5); };
	f7();
	source.gate();
	source.action([&] {
		EXPECT_EQ(caretPixel(), overlayColor(0, 0, 255)); // 300 ms into the period: hidden
		system.advanceMillis(1000 - system.getMillis() % 500 + 10);
	});
	source.gate();
	source.action([&] {
		EXPECT_EQ(caretPixel(), overlayColor(255, 255, 255));
		system.advanceMillis(250);
	});
	source.gate();
	source.action([&] { EXPECT_EQ(caretPixel(), overlayColor(0, 0, 255)); });
	for (int i = 0; i < 30; ++i)
		click(5, 5);
	source.gate();
	source.action([&] {
		// The visible part ends with the caret at the end of the text.
		const uint first = kbd->getDisplay()->getFirstVisibleIndex();
		EXPECT_GT(first, 0u);
		std::string whole;
		for (int i = 0; i < 30; ++i)
			whole += "[a]";
		expectText(whole.substr(first));
	});
	for (int i = 0; i < 30; ++i)
		click(125, 5);
	source.gate();
	source.action([&] {
		EXPECT_EQ(kbd->getDisplay()->getFirstVisibleIndex(), 0u);
		// 13 keys of 15 pixels and one more "[" fit the 200 pixels entirely.
		expectText("[a][a][a][a][a][a][a][a][a][a][a][a][a][");
	});
	click(85, 5);
	runScript();
}

TEST_F(VirtualKeyboardDisplayTest, CrosshairCursorCyclesItsColoursEveryQuarterSecond) {
	std::vector<int> colours;
	auto record = [&] {
		const TestSystem::Cursor &c = system.cursor();
		ASSERT_EQ(c.w, 16u);
		ASSERT_EQ(c.h, 16u);
		EXPECT_EQ(c.hotspotX, 7);
		EXPECT_EQ(c.hotspotY, 7);
		EXPECT_EQ(c.keycolor, 255u);
		const byte colour = c.pixels[7 * 16 + 0];
		for (int i = 0; i < 6; ++i) {
			EXPECT_EQ(c.pixels[7 * 16 + i], colour);
			EXPECT_EQ(c.pixels[7 * 16 + 9 + i], colour);
			EXPECT_EQ(c.pixels[i * 16 + 7], colour);
			EXPECT_EQ(c.pixels[(9 + i) * 16 + 7], colour);
		}
		for (int i = 6; i <= 8; ++i)
			EXPECT_EQ(c.pixels[7 * 16 + i], 255);
		EXPECT_EQ(c.pixels[0], 255);
		EXPECT_EQ(c.pixels[7 * 16 + 15], 255);
		EXPECT_TRUE(system.isMouseVisible());
		colours.push_back(colour);
	};
	f7();
	source.gate();
	source.action(record); // painted at once
	for (int step : {100, 100, 60, 251, 251, 251, 251}) {
		source.action([&, step] { system.advanceMillis((uint32)step); });
		source.gate();
		source.action(record);
	}
	click(85, 5);
	runScript();
	// Each pass adds 10 ms; only steps beyond 250 ms since the last change advance the colour.
	EXPECT_EQ(colours, std::vector<int>({0, 0, 0, 1, 2, 3, 0, 1}));

	ASSERT_FALSE(system.cursorPaletteCalls().empty());
	const TestSystem::CursorPaletteCall &pal = system.cursorPaletteCalls().front();
	EXPECT_EQ(pal.start, 0u);
	EXPECT_EQ(pal.num, 4u);
	EXPECT_EQ(pal.colors,
	          std::vector<byte>({255, 255, 255, 0, 255, 255, 255, 0, 171, 171, 171, 0, 87, 87, 87, 0}));
}

TEST_F(VirtualKeyboardDisplayTest, QuitWhileShownQuitsTheProgram) {
	f7();
	source.gate();
	click(5, 5);
	Event quit;
	quit.type = Common::EVENT_QUIT;
	source.event(quit);
	runScript();
	EXPECT_EQ(system.quitCount(), 1);
	EXPECT_TRUE(events->shouldQuit());
	EXPECT_FALSE(kbd->isDisplaying());
}

TEST_F(VirtualKeyboardDisplayTest, OverlaySizeChangeReloadsTheLayoutOrClosesTheKeyboard) {
	writePack("std",
	          packXml("<mode name='normal' resolutions='320x240 640x480'>\n"
	                  "<layout resolution='320x240' bitmap='kbd.bmp'><map>" +
	                  rectArea("a", "0,0,20,20") +
	                  "</map></layout>\n<layout resolution='640x480' bitmap='big.bmp'><map>" +
	                  rectArea("a", "0,0,40,40") + "</map></layout>\n" + keyEvent("a", 97, 97) +
	                  typedEvent("ok", "submit") + "</mode>\n"),
	          {{"big.bmp", bluePicture(300, 100)}});
	TestSupport::stdoutOf([&] { ASSERT_TRUE(kbd->loadKeyboardPack("std")); });
	Event changed;
	changed.type = Common::EVENT_SCREEN_CHANGED;

	f7();
	source.gate();
	source.action([&] {
		system.setOverlaySize(640, 480);
		system.initSize(320, 200); // a new screen change id
	});
	source.event(changed);
	source.gate();
	source.action([&] {
		EXPECT_EQ(kbd->getCurrentMode()->resolution, "640x480");
		EXPECT_EQ(rectText(kbd->getDisplay()->getBounds()), "170,380,470,480");
		EXPECT_EQ(overlayPixel(170 + 35, 380 + 35), overlayColor(0, 0, 255));
	});
	source.event(mouseEvent(Common::EVENT_LBUTTONDOWN, 170 + 35, 380 + 35));
	source.event(mouseEvent(Common::EVENT_LBUTTONUP, 170 + 35, 380 + 35));
	f7();
	const std::vector<Event> delivered = runScript();
	ASSERT_EQ(delivered.size(), 2u);
	EXPECT_EQ(delivered[0].kbd.keycode, Common::KEYCODE_a);

	// Back to 320 x 240 with that layout's picture gone: the keyboard closes and is no longer loaded.
	std::filesystem::remove(dir.path("kbd.bmp"));
	f7();
	source.gate();
	source.action([&] {
		system.setOverlaySize(320, 240);
		system.initSize(320, 200);
	});
	source.event(changed);
	std::string err = TestSupport::stderrOf([&] { runScript(); });
	EXPECT_NE(err.find("Parser error: Bitmap 'kbd.bmp' not found"), std::string::npos) << err;
	EXPECT_FALSE(kbd->isLoaded());
	f7();
	err = TestSupport::stderrOf([&] { runScript(); });
	EXPECT_NE(err.find("WARNING: Virtual keyboard not loaded!"), std::string::npos) << err;
}

} // namespace
