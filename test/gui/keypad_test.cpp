// The keypad's digits and period in every widget that reads keys: while Num Lock is off each stands
// for its navigation key (0 and 5 for none), while it is on for its character.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/keyboard.h"
#include "gui/editable.h"
#include "gui/keypad.h"
#include "gui/list.h"
#include "gui/popup.h"
#include "test/gui/console_probe.h"
#include "test/gui/gui_fixture.h"
#include "test/support/event_makers.h"

namespace {

using Common::KBD_NUM_LOCK;
using Common::KBD_SHIFT;
using Common::KeyCode;
using GuiTest::ConsoleProbe;
using GuiTest::RecordingDialog;
using GuiTest::runGui;
using SdlTest::TestableSDL;
using TestSupport::keyState;

struct KeypadKey {
	KeyCode keypad;
	char character;
	KeyCode navigation; // KEYCODE_INVALID: no key
};

const KeypadKey kKeypad[] = {
    {Common::KEYCODE_KP0, '0', Common::KEYCODE_INVALID},
    {Common::KEYCODE_KP1, '1', Common::KEYCODE_END},
    {Common::KEYCODE_KP2, '2', Common::KEYCODE_DOWN},
    {Common::KEYCODE_KP3, '3', Common::KEYCODE_PAGEDOWN},
    {Common::KEYCODE_KP4, '4', Common::KEYCODE_LEFT},
    {Common::KEYCODE_KP5, '5', Common::KEYCODE_INVALID},
    {Common::KEYCODE_KP6, '6', Common::KEYCODE_RIGHT},
    {Common::KEYCODE_KP7, '7', Common::KEYCODE_HOME},
    {Common::KEYCODE_KP8, '8', Common::KEYCODE_UP},
    {Common::KEYCODE_KP9, '9', Common::KEYCODE_PAGEUP},
    {Common::KEYCODE_KP_PERIOD, '.', Common::KEYCODE_DELETE},
};

TEST(GuiKeypad, NavigationKeyOfEveryKeypadKey) {
	const KeyCode others[] = {Common::KEYCODE_a, Common::KEYCODE_UP, Common::KEYCODE_KP_ENTER,
	                          Common::KEYCODE_KP_PLUS, Common::KEYCODE_INVALID};
	for (const KeypadKey &k : kKeypad) {
		SCOPED_TRACE(k.character);
		EXPECT_TRUE(GUI::keypadNavigates(keyState(k.keypad, k.character, 0)));
		EXPECT_FALSE(GUI::keypadNavigates(keyState(k.keypad, k.character, KBD_NUM_LOCK)));
		const KeyCode without = k.navigation == Common::KEYCODE_INVALID ? k.keypad : k.navigation;
		EXPECT_EQ(without, GUI::navigationKey(keyState(k.keypad, k.character, KBD_SHIFT)));
		EXPECT_EQ(k.keypad, GUI::navigationKey(keyState(k.keypad, k.character, KBD_NUM_LOCK | KBD_SHIFT)));
	}
	for (KeyCode code : others) {
		EXPECT_FALSE(GUI::keypadNavigates(keyState(code, 0, 0)));
		EXPECT_EQ(code, GUI::navigationKey(keyState(code, 0, 0)));
	}
}

// Each widget answers a keypad key as it answers the key it stands for; the text field takes the keypad
// keys that stand for keys it has no use for (and 0 and 5) without doing anything.
TEST(GuiKeypad, EveryWidgetReadsTheKeypadAsItsNavigationKeys) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);

		// The text field "abcd" with the caret after "ab": its text, caret and whether it took the key.
		auto edit = [&](KeyCode code, int ascii, int flags) {
			GUI::EditTextWidget field(&dialog, 10, 10, 200, 16, "abcd");
			dialog.removeWidget(&field);
			field.setCaretPos(2);
			const bool taken = field.handleKeyDown(keyState(code, ascii, flags));
			return std::make_tuple(std::string(field.getEditString().c_str()), field.getCaretPos(), taken);
		};
		// A list of 40 rows with row 20 selected: the selection, whether it took the key, the last command.
		auto list = [&](KeyCode code, int ascii, int flags) {
			GUI::ListWidget rows(&dialog, 10, 10, 200, 100);
			dialog.removeWidget(&rows);
			GUI::ListWidget::StringArray items;
			for (int i = 0; i < 40; ++i)
				items.push_back(Common::String::printf("row %02d", i));
			rows.setList(items);
			rows.setEditable(false);
			rows.setSelected(20);
			dialog.commands.clear();
			const bool taken = rows.handleKeyDown(keyState(code, ascii, flags));
			const uint32 sent = dialog.commands.empty() ? 0 : dialog.commands.back();
			return std::make_tuple(rows.getSelected(), taken, sent);
		};
		// A pop-up of 8 entries with entry 4 selected: the drop-down list's highlight.
		GUI::PopUpWidget *popUp = new GUI::PopUpWidget(&dialog, "GlobalOptions_Graphics.grModePopup");
		for (int i = 0; i < 8; ++i)
			popUp->appendEntry(Common::String::printf("entry %d", i), (uint32)i);
		popUp->setSelected(4);
		auto popUpList = [&](KeyCode code, int ascii, int flags) {
			GUI::PopUpDialog drop(popUp, 0, 0);
			drop.handleKeyDown(keyState(code, ascii, flags));
			return drop.getHighlight();
		};
		// The console scrolled back, with "abcdef" typed and the caret after "abc": the prompt, the
		// caret and the last line shown.
		auto console = [&](KeyCode code, int ascii, int flags) {
			ConsoleProbe probe;
			for (int i = 0; i < 60; ++i)
				probe.printf("line %d\n", i);
			probe.openNow();
			probe.type("abcdef");
			for (int i = 0; i < 3; ++i)
				probe.key(Common::KEYCODE_LEFT);
			probe.key(Common::KEYCODE_PAGEUP, 0, KBD_SHIFT);
			probe.key(code, ascii, flags);
			const auto seen = std::make_tuple(probe.prompt(), probe.caret(), probe.lastVisibleLine());
			probe.close();
			return seen;
		};

		for (const KeypadKey &k : kKeypad) {
			SCOPED_TRACE(k.character);
			const std::string typed = std::string("ab") + k.character + "cd";
			const KeyCode nav = k.navigation;
			const bool edits = nav == Common::KEYCODE_LEFT || nav == Common::KEYCODE_RIGHT ||
			                   nav == Common::KEYCODE_HOME || nav == Common::KEYCODE_END ||
			                   nav == Common::KEYCODE_DELETE;
			if (edits)
				EXPECT_EQ(edit(nav, 0, 0), edit(k.keypad, k.character, 0));
			else
				EXPECT_EQ(std::make_tuple(std::string("abcd"), 2, true), edit(k.keypad, k.character, 0));
			EXPECT_EQ(std::make_tuple(typed, 3, true), edit(k.keypad, k.character, KBD_NUM_LOCK));

			EXPECT_EQ(list(nav, 0, 0), list(k.keypad, k.character, 0));
			EXPECT_EQ(list(Common::KEYCODE_INVALID, 0, 0), list(k.keypad, k.character, KBD_NUM_LOCK));

			EXPECT_EQ(popUpList(nav, 0, 0), popUpList(k.keypad, k.character, 0));
			EXPECT_EQ(4, popUpList(k.keypad, k.character, KBD_NUM_LOCK));

			for (int shift : {0, (int)KBD_SHIFT})
				EXPECT_EQ(console(nav, 0, shift), console(k.keypad, k.character, shift)) << "shift " << shift;
			const auto typedInConsole = console(k.keypad, k.character, KBD_NUM_LOCK);
			EXPECT_EQ(std::string("abc") + k.character + "def", std::get<0>(typedInConsole));
			EXPECT_EQ(4, std::get<1>(typedInConsole));
		}
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
