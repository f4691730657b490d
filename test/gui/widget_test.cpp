// Widgets in open dialogs driven by SDL input: editing keys and the caret of text fields, slider drags
// and the wheel, check boxes, and the slider and scroll bar arithmetic at its edges.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/keyboard.h"
#include "gui/editable.h"
#include "gui/scrollbar.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"
#include "test/gui/gui_fixture.h"
#include "test/support/event_makers.h"

namespace {

using GUI::GuiManager;
using GuiTest::pushClick;
using GuiTest::pushEscape;
using GuiTest::pushKeyStroke;
using GuiTest::RecordingDialog;
using GuiTest::runGui;
using SdlTest::TestableSDL;

const uint32 kEditCmd = GUI::makeCommand('E', 'D', 'I', 'T');
const uint32 kSliderCmd = GUI::makeCommand('S', 'L', 'I', 'D');

// The field's key handler called directly, for keys SDL has no character for.
bool key(GUI::EditTextWidget *w, int code, int ascii, int flags = 0) {
	return w->handleKeyDown(TestSupport::keyState((Common::KeyCode)code, (uint16)ascii, (uint8)flags));
}

// Runs body in a GUI child process with a 200x100 dialog at (20, 20) to put widgets in.
void inDialog(const std::function<void(TestableSDL &, RecordingDialog &)> &body) {
	GuiTest::runInDialog(20, 20, 200, 100, body);
}

TEST(GuiEditText, TypingMovingDeletingAndEscapeThroughTheEventManager) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::EditTextWidget *edit = new GUI::EditTextWidget(&dialog, 10, 10, 150, 16, "ab", kEditCmd);
		EXPECT_EQ(9, edit->y()); // one pixel up and two taller than asked
		EXPECT_EQ(18, edit->getHeight());

		std::string seen;
		bool focusedAtOpen = false, caretShown = false;
		std::size_t commandsBeforeEscape = 0;
		dialog.steps.push_back([&] {
			focusedAtOpen = dialog.getFocusWidget() == edit;
			pushKeyStroke(SDLK_LEFT, 0);
			pushKeyStroke(SDLK_x, 'x');       // "axb"
			pushKeyStroke(SDLK_BACKSPACE, 8); // "ab"
			pushKeyStroke(SDLK_HOME, 0);
			pushKeyStroke(SDLK_DELETE, 127); // "b"
			pushKeyStroke(SDLK_END, 0);
			pushKeyStroke(SDLK_c, 'c'); // "bc"
			dialog.steps.push_back([&] {
				seen = edit->getEditString().c_str();
				caretShown = edit->isCaretVisible();
				commandsBeforeEscape = dialog.commands.size();
				pushEscape(); // back to "ab", the command once, the focus dropped; the dialog stays
				dialog.steps.push_back([&] { pushEscape(); });
			});
		});
		EXPECT_EQ(-1, dialog.runModal());
		EXPECT_TRUE(focusedAtOpen);
		EXPECT_EQ("bc", seen);
		EXPECT_TRUE(caretShown);
		EXPECT_EQ(4u, commandsBeforeEscape); // x, Backspace, Delete, c
		EXPECT_EQ(5u, dialog.commands.size());
		EXPECT_EQ(kEditCmd, dialog.commands.back());
		EXPECT_EQ("ab", std::string(edit->getEditString().c_str()));
		EXPECT_EQ(nullptr, dialog.getFocusWidget());
	});
}

TEST(GuiEditText, KeysAtTheEdgesKeypadAndCharacters) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::EditTextWidget *edit = new GUI::EditTextWidget(&dialog, 10, 10, 150, 16, "ab", kEditCmd);
		dialog.open();

		// Delete at the end and Backspace at the start change nothing and send nothing, but show the caret.
		EXPECT_TRUE(key(edit, Common::KEYCODE_DELETE, 127));
		EXPECT_TRUE(edit->isCaretVisible());
		edit->setCaretPos(0);
		EXPECT_TRUE(key(edit, Common::KEYCODE_BACKSPACE, 8));
		EXPECT_TRUE(dialog.commands.empty());
		EXPECT_EQ("ab", std::string(edit->getEditString().c_str()));

		// Latin-1 200 goes in; 150 and control characters are refused and passed on.
		EXPECT_TRUE(key(edit, 'a', 200));
		EXPECT_FALSE(key(edit, 'a', 150));
		EXPECT_FALSE(key(edit, 'a', 3));
		EXPECT_FALSE(key(edit, Common::KEYCODE_F7, Common::ASCII_F7)); // 321 is no character ('A' as a byte)
		EXPECT_EQ("\xC8"
		          "ab",
		          std::string(edit->getEditString().c_str()));

		// Keypad 8 without Num Lock is taken and does nothing; with Num Lock it types.
		EXPECT_TRUE(key(edit, Common::KEYCODE_KP8, '8'));
		EXPECT_EQ(3u, edit->getEditString().size());
		EXPECT_TRUE(key(edit, Common::KEYCODE_KP8, '8', Common::KBD_NUM_LOCK));
		EXPECT_EQ("\xC8"
		          "8ab",
		          std::string(edit->getEditString().c_str()));
		// Keypad 4 without Num Lock moves left.
		EXPECT_TRUE(key(edit, Common::KEYCODE_KP4, '4'));
		EXPECT_EQ(1, edit->getCaretPos());

		// Return keeps the text, drops the focus and sends nothing.
		const std::size_t sent = dialog.commands.size();
		EXPECT_TRUE(key(edit, Common::KEYCODE_RETURN, 13));
		EXPECT_EQ(sent, dialog.commands.size());
		EXPECT_EQ(nullptr, dialog.getFocusWidget());
		dialog.close();
	});
}

TEST(GuiEditText, TheViewScrollsWithTheCaretAndAClickPlacesIt) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::EditTextWidget *edit = new GUI::EditTextWidget(&dialog, 10, 10, 40, 16, "", kEditCmd);
		dialog.open();
		for (int i = 0; i < 20; ++i)
			key(edit, 'w', 'w');
		GUI::ThemeEval *eval = GuiManager::instance().xmlEval();
		const int editWidth = 40 - 4 - 2 * eval->getVar("Globals.EditTextWidget.Padding.Left", 0) -
		                      eval->getVar("Globals.EditTextWidget.Padding.Right", 0);
		EXPECT_GT(edit->getEditScrollOffset(), 0);
		const int textWidth = GuiManager::instance().getStringWidth(edit->getEditString());
		EXPECT_EQ(textWidth - editWidth, edit->getEditScrollOffset()); // caret at the right edge
		key(edit, Common::KEYCODE_HOME, 0);
		EXPECT_EQ(0, edit->getEditScrollOffset());
		key(edit, Common::KEYCODE_END, 0);
		for (int i = 0; i < 5; ++i)
			key(edit, Common::KEYCODE_BACKSPACE, 8);
		const int shorter = GuiManager::instance().getStringWidth(edit->getEditString());
		EXPECT_LE(edit->getEditScrollOffset(), MAX(shorter - editWidth, 0));

		// A click through the event path places the caret before the character it reaches.
		edit->setEditString("abcdef");
		edit->setCaretPos(6);
		key(edit, Common::KEYCODE_HOME, 0);
		const int wa = GuiManager::instance().getCharWidth('a');
		dialog.steps.push_back([&] {
			pushClick(20 + 10 + wa + 1, 20 + 15);
			dialog.steps.push_back([&] { dialog.close(); });
		});
		GuiManager::instance().runLoop();
		EXPECT_EQ(1, edit->getCaretPos());
	});
}

TEST(GuiEditText, TheCaretBlinksWhileFocused) {
	inDialog([](TestableSDL &sys, RecordingDialog &dialog) {
		GUI::EditTextWidget *edit = new GUI::EditTextWidget(&dialog, 10, 10, 100, 16, "ab", kEditCmd);
		std::vector<bool> states;
		const uint32 start = sys.getMillis();
		std::function<void()> sample = [&] {
			states.push_back(edit->isCaretVisible());
			if (sys.getMillis() - start > 1000)
				dialog.close();
			else
				dialog.steps.push_back(sample);
		};
		dialog.steps.push_back(sample);
		dialog.runModal();
		int toggles = 0;
		for (std::size_t i = 1; i < states.size(); ++i)
			toggles += states[i] != states[i - 1];
		EXPECT_EQ(3, toggles); // 300 ms on, 300 ms off
	});
}

TEST(GuiSlider, DragAndWheelThroughTheEventManager) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::SliderWidget *slider = new GUI::SliderWidget(&dialog, 10, 10, 101, 12, kSliderCmd);
		slider->setValue(50);
		EXPECT_EQ(50, slider->valueToBarWidth(50));
		EXPECT_EQ(51, slider->valueToPos(50));

		dialog.steps.push_back([&] {
			// Wheel up: position 52, value 52.
			SDL_Event ev = SdlTest::blankEvent(SDL_MOUSEBUTTONDOWN);
			ev.button.button = SDL_BUTTON_WHEELUP;
			ev.button.x = 20 + 50;
			ev.button.y = 20 + 15;
			SdlTest::pushEvent(ev);
			dialog.steps.push_back([&] {
				EXPECT_EQ(52, slider->getValue());
				dialog.commands.clear();
				dialog.datas.clear();
				// A drag from the start to past the end and back before the start.
				SdlTest::pushMouseMotion(20 + 10, 20 + 15);
				SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, 20 + 10, 20 + 15);
				SdlTest::pushMouseMotion(20 + 200, 20 + 15);
				SdlTest::pushMouseMotion(20 + 1, 20 + 15);
				SdlTest::pushMouseButton(false, SDL_BUTTON_LEFT, 20 + 1, 20 + 15);
				dialog.steps.push_back([&] { pushEscape(); });
			});
		});
		dialog.runModal();
		EXPECT_EQ((std::vector<uint32>{0, 100, 0, 0}), dialog.datas);
		for (uint32 c : dialog.commands)
			EXPECT_EQ(kSliderCmd, c);
		EXPECT_FALSE(slider->isDragging());
	});
}

TEST(GuiSlider, EmptyRangesAndOnePixelSlidersDoNotDivideByZero) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::SliderWidget *flat = new GUI::SliderWidget(&dialog, 10, 10, 50, 12, kSliderCmd);
		flat->setMinValue(5);
		flat->setMaxValue(5);
		flat->setValue(5);
		EXPECT_EQ(0, flat->valueToBarWidth(5));
		EXPECT_EQ(0, flat->valueToPos(5));
		EXPECT_EQ(5, flat->posToValue(30));
		GUI::SliderWidget *thin = new GUI::SliderWidget(&dialog, 10, 30, 1, 12, kSliderCmd);
		EXPECT_EQ(0, thin->posToValue(0));
		thin->handleMouseDown(0, 0, 1, 1);
		thin->handleMouseWheel(0, 0, -1);
		thin->handleMouseUp(0, 0, 1, 1);
		flat->draw();
		thin->draw();
	});
}

TEST(GuiCheckbox, ClickTogglesAndSetStateAlwaysSends) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::CheckboxWidget *box = new GUI::CheckboxWidget(&dialog, 10, 10, 100, 14, "Tick", kEditCmd, 't');
		pushClick(20 + 15, 20 + 15);
		pushKeyStroke(SDLK_t, 't'); // check boxes take no hot keys
		pushEscape();
		dialog.runModal();
		EXPECT_TRUE(box->getState());
		box->setState(true);
		EXPECT_EQ((std::vector<uint32>{1, 1}), dialog.datas);
	});
}

struct ScrollCase {
	int entries, page, position, h, w;
	int handleHeight, handleTop;
	bool visible;
};

TEST(GuiScrollBar, HandleGeometryAndClicks) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 300, 200);
		const ScrollCase cases[] = {
		    {10, 4, 6, 100, 10, 31, 58, true}, {10, 4, 0, 100, 10, 31, 11, true},
		    {3, 4, 0, 100, 10, 78, 11, false}, {1000, 1, 0, 100, 10, 11, 11, true}, // at least w + 1
		    {2, 1, 1, 22, 10, 11, 0, true},                                         // a track of no pixels
		};
		for (const ScrollCase &c : cases) {
			GUI::ScrollBarWidget bar(&dialog, 0, 0, c.w, c.h);
			dialog.removeWidget(&bar);
			bar._entryCount = c.entries;
			bar._pageSize = c.page;
			bar._position = c.position;
			bar.recalc();
			EXPECT_EQ(c.handleHeight, bar._handleHeight) << c.entries << "/" << c.page;
			EXPECT_EQ(c.handleTop, bar._handleTop) << c.entries << "/" << c.page;
			EXPECT_EQ(c.visible, bar.isVisible());
			// Dragging the handle anywhere stays inside the track and never divides by zero.
			bar.handleMouseDown(0, bar._handleTop, 1, 1);
			bar.handleMouseMoved(0, -50, 0);
			bar.handleMouseMoved(0, c.h + 50, 0);
			bar.handleMouseUp(0, 0, 1, 1);
			EXPECT_GE(bar._position, 0);
		}

		dialog.commands.clear();
		dialog.datas.clear();
		GUI::ScrollBarWidget *bar = new GUI::ScrollBarWidget(&dialog, 10, 10, 10, 100);
		bar->_entryCount = 10;
		bar->_pageSize = 4;
		bar->recalc();
		bar->handleMouseDown(0, 5, 1, 1); // up arrow at 0: nothing
		EXPECT_TRUE(dialog.commands.empty());
		bar->handleMouseUp(0, 5, 1, 1);
		bar->handleMouseDown(0, 80, 1, 1); // page down by 3
		EXPECT_EQ(3, bar->_position);
		bar->handleMouseDown(0, 95, 1, 1); // down arrow
		bar->handleMouseUp(0, 95, 1, 1);
		EXPECT_EQ(4, bar->_position);
		bar->handleMouseDown(0, bar->_handleTop + 2, 1, 1);
		bar->handleMouseMoved(0, -100, 0); // above the track: w + 1, position 0
		EXPECT_EQ(11, bar->_handleTop);
		EXPECT_EQ(0, bar->_position);
		bar->handleMouseUp(0, 0, 1, 1);
		EXPECT_EQ((std::vector<uint32>{3, 4, 0}), dialog.datas);

		// A page that just fits: the wheel moves and checkBounds takes it back, nothing sent.
		bar->_entryCount = 4;
		bar->_position = 0;
		bar->recalc();
		bar->handleMouseWheel(0, 0, 1);
		EXPECT_EQ(0, bar->_position);
		EXPECT_EQ(3u, dialog.datas.size());
	});
	EXPECT_CHILD_OK(r);
}

// A theme whose dialog "Probe" has two buttons the theme switches on or off.
std::string writeProbeTheme(const std::string &dir, const char *offEnabled, const char *onEnabled) {
	return GuiTest::writeTheme(dir,
	                           std::string("<dialog name='Probe' overlays='screen'><layout type='vertical'>"
	                                       "<widget name='Off' width='50' height='16' enabled='") +
	                               offEnabled + "'/><widget name='On' width='50' height='16' enabled='" +
	                               onEnabled + "'/></layout></dialog>");
}

// A widget reads the theme's "Enabled" switch of its name at every layout: a theme loaded while its
// dialog is open, or before its dialog opens, gives the new theme's answer.
TEST(GuiWidget, TheThemesSwitchFollowsTheThemeInUse) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GuiManager &gui = GuiManager::instance();
		const GUI::ThemeEngine::GraphicsMode mode = gui.theme()->getGraphicsMode();
		const std::string offFirst = writeProbeTheme("offFirst", "false", "true");
		const std::string onFirst = writeProbeTheme("onFirst", "true", "false");
		ASSERT_TRUE(gui.loadNewTheme(offFirst.c_str(), mode));

		RecordingDialog shown(0, 0, 320, 240), later(0, 0, 320, 240);
		GUI::ButtonWidget *off = new GUI::ButtonWidget(&shown, "Probe.Off", "off");
		GUI::ButtonWidget *on = new GUI::ButtonWidget(&shown, "Probe.On", "on");
		GUI::ButtonWidget *waiting = new GUI::ButtonWidget(&later, "Probe.Off", "off");
		EXPECT_FALSE(off->isEnabled());
		EXPECT_TRUE(on->isEnabled());
		EXPECT_FALSE(waiting->isEnabled());

		shown.open();
		ASSERT_TRUE(gui.loadNewTheme(onFirst.c_str(), mode));
		EXPECT_TRUE(off->isEnabled());
		EXPECT_FALSE(on->isEnabled());
		later.open();
		EXPECT_TRUE(waiting->isEnabled());
		// The widget's own flag still counts.
		waiting->setEnabled(false);
		EXPECT_FALSE(waiting->isEnabled());
		later.close();
		shown.close();
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
