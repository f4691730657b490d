// The list widget in an open dialog driven by SDL input: selection keys, type-ahead and its timing,
// the filter mapping rows back to items, in-place editing, mouse and wheel scrolling.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "gui/list.h"
#include "gui/scrollbar.h"
#include "gui/theme/theme-eval.h"
#include "test/gui/gui_fixture.h"

namespace {

using GuiTest::pushKeyStroke;
using GuiTest::RecordingDialog;
using GuiTest::runGui;
using SdlTest::TestableSDL;

const uint32 kLsch = GUI::kListSelectionChangedCmd;

GUI::ListWidget::StringArray strings(std::initializer_list<const char *> items) {
	GUI::ListWidget::StringArray a;
	for (const char *s : items)
		a.push_back(s);
	return a;
}

// count items made by the printf format from their numbers 0, 1, ...
GUI::ListWidget::StringArray numbered(const char *format, int count) {
	GUI::ListWidget::StringArray a;
	for (int i = 0; i < count; ++i)
		a.push_back(Common::String::printf(format, i));
	return a;
}

// Runs body in a GUI child process with a 200x150 dialog at (10, 10) to put lists in.
void inDialog(const std::function<void(TestableSDL &, RecordingDialog &)> &body) {
	GuiTest::runInDialog(10, 10, 200, 150, body);
}

// Runs the dialog until the steps have run, each on its own tickle after the events before it.
void runSteps(RecordingDialog &dialog, std::vector<std::function<void()>> steps) {
	auto next = std::make_shared<std::function<void(std::size_t)>>();
	*next = [&dialog, steps, next](std::size_t i) {
		if (i == steps.size()) {
			dialog.steps.push_back([&dialog] { dialog.close(); });
			return;
		}
		dialog.steps.push_back([steps, next, i] {
			steps[i]();
			(*next)(i + 1);
		});
	};
	(*next)(0);
	dialog.runModal();
}

TEST(GuiList, TypeAheadSelectsByPrefixAndRestartsAfterAPause) {
	inDialog([](TestableSDL &sys, RecordingDialog &dialog) {
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 120);
		list->setList(strings({"Alpha", "Beta", "Bravo"}));
		int afterB = -2, afterBr = -2, afterC = -2, afterPause = -2;
		runSteps(dialog, {[&] { pushKeyStroke(SDLK_b, 'b'); }, [&] { afterB = list->getSelected(); },
		                  [&] { pushKeyStroke(SDLK_r, 'r'); }, [&] { afterBr = list->getSelected(); },
		                  [&] { sys.advanceMillis(350), pushKeyStroke(SDLK_c, 'c'); },
		                  [&] { afterC = list->getSelected(); },
		                  [&] { sys.advanceMillis(350), pushKeyStroke(SDLK_a, 'a'); },
		                  [&] { afterPause = list->getSelected(); }});
		EXPECT_EQ(1, afterB);
		EXPECT_EQ(2, afterBr);
		EXPECT_EQ(2, afterC); // nothing sorts at or after "c"
		EXPECT_EQ(0, afterPause);
		// "Lsch" with each new row, nothing for the unchanged one.
		std::vector<uint32> rows;
		for (std::size_t i = 0; i < dialog.commands.size(); ++i)
			if (dialog.commands[i] == kLsch)
				rows.push_back(dialog.datas[i]);
		EXPECT_EQ((std::vector<uint32>{1, 2, 0}), rows);
	});
}

TEST(GuiList, NavigationKeysScrollAndKeypadObeysNumLock) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 60);
		list->setList(numbered("item %02d", 20));
		const int page = list->getRowsPerPage();
		ASSERT_GT(page, 1);
		std::vector<int> seen;
		auto look = [&] { seen.push_back(list->getSelected()); };
		runSteps(dialog,
		         {[&] { pushKeyStroke(SDLK_HOME, 0); }, look, [&] { pushKeyStroke(SDLK_DOWN, 0); }, look,
		          [&] { pushKeyStroke(SDLK_PAGEDOWN, 0); }, look, [&] { pushKeyStroke(SDLK_END, 0); }, look,
		          [&] { SDL_SetModState(KMOD_NUM), pushKeyStroke(SDLK_KP8, '8', KMOD_NUM); },
		          [&] { look(), SDL_SetModState(KMOD_NONE); }, [&] { pushKeyStroke(SDLK_KP8, 0); }, look,
		          [&] { pushKeyStroke(SDLK_PAGEUP, 0); }, look});
		ASSERT_EQ(7u, seen.size());
		EXPECT_EQ(0, seen[0]);
		EXPECT_EQ(1, seen[1]);
		EXPECT_EQ(page, seen[2]);
		EXPECT_EQ(19, seen[3]);
		EXPECT_EQ(19, seen[4]); // Num Lock: the keypad digit does not move
		EXPECT_EQ(18, seen[5]);
		EXPECT_EQ(18 - page + 1, seen[6]);
		EXPECT_EQ(18 - page + 1, list->getCurrentScrollPos());
	});
}

TEST(GuiList, FilterMapsRowsBackToItems) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 120);
		list->setList(strings({"Monkey Island", "Loom", "Monkey Island 2", "Zak"}));
		list->setFilter("ISLAND monkey");
		EXPECT_EQ(2u, list->getShownList().size());
		list->setSelected(2);
		EXPECT_EQ(1, list->getSelectedRow());
		EXPECT_EQ(2, list->getSelected());
		EXPECT_EQ("Monkey Island 2", std::string(list->getSelectedString().c_str()));
		list->setFilter("island MONKEY"); // the same filter: selection kept
		EXPECT_EQ(2, list->getSelected());
		list->setSelected(1); // hidden: cleared with "Lsch" -1
		EXPECT_EQ(-1, list->getSelected());
		EXPECT_EQ(kLsch, dialog.commands.back());
		EXPECT_EQ(0xFFFFFFFFu, dialog.datas.back());
		EXPECT_EQ("", std::string(list->getSelectedString().c_str()));
		list->append("Monkey Island 3");
		list->append("Indy");
		EXPECT_EQ(3u, list->getShownList().size());
		EXPECT_EQ(6u, list->getList().size());
		list->setFilter("   ");
		EXPECT_EQ(6u, list->getShownList().size());
		list->setFilter("");
		EXPECT_EQ(6u, list->getShownList().size());
	});
}

TEST(GuiList, ReturnEditsTheShownRowOnlyAndHeldReturnActivates) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 120);
		list->setList(strings({"one", "two"}));
		list->setSelected(1);
		bool editing = false;
		runSteps(dialog, {[&] { pushKeyStroke(SDLK_RETURN, 13); }, [&] { editing = list->isEditing(); },
		                  [&] {
			                  pushKeyStroke(SDLK_BACKSPACE, 8);
			                  pushKeyStroke(SDLK_BACKSPACE, 8);
			                  pushKeyStroke(SDLK_BACKSPACE, 8);
			                  pushKeyStroke(SDLK_x, 'x');
			                  pushKeyStroke(SDLK_RETURN, 13);
		                  }});
		EXPECT_TRUE(editing);
		EXPECT_FALSE(list->isEditing());
		EXPECT_EQ("x", std::string(list->getShownList()[1].c_str()));
		EXPECT_EQ("two", std::string(list->getList()[1].c_str()));
		EXPECT_EQ(GUI::kListItemActivatedCmd, dialog.commands.back());
		EXPECT_EQ(1u, dialog.datas.back());
		EXPECT_EQ(
		    0u, std::count(dialog.commands.begin(), dialog.commands.end(), GUI::kListItemRemovalRequestCmd));

		// A held Return (no release in between) activates instead of editing again.
		dialog.commands.clear();
		Common::KeyState ret(Common::KEYCODE_RETURN);
		dialog.open();
		list->handleKeyDown(ret);
		EXPECT_TRUE(list->isEditing());
		list->handleKeyDown(ret); // ends the edit
		list->handleKeyDown(ret);
		EXPECT_FALSE(list->isEditing());
		EXPECT_EQ(2, std::count(dialog.commands.begin(), dialog.commands.end(), GUI::kListItemActivatedCmd));
		// Not editable: Backspace asks for removal.
		list->setEditable(false);
		list->handleKeyDown(Common::KeyState(Common::KEYCODE_BACKSPACE));
		EXPECT_EQ(GUI::kListItemRemovalRequestCmd, dialog.commands.back());
		dialog.close();
	});
}

// Without a filter the rows are the full list until an edit makes one differ; the edited row then
// lives through appends and typing until a new filter or list replaces the rows.
TEST(GuiList, AnEditedRowLastsUntilTheRowsAreRebuilt) {
	using GuiTest::shown;
	typedef std::vector<std::string> Rows;
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(10, 10, 200, 150);
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 120);
		dialog.open();
		const auto editRow = [list](int item, const char *text) {
			list->setSelected(item);
			list->startEditMode();
			list->setEditString(text);
			list->endEditMode();
		};

		list->setList(strings({"one", "two"}));
		list->append("three");
		EXPECT_EQ((Rows{"one", "two", "three"}), shown(list));
		editRow(1, "x");
		list->append("four");
		EXPECT_EQ((Rows{"one", "x", "three", "four"}), shown(list));
		EXPECT_EQ("two", std::string(list->getList()[1].c_str()));
		list->setSelected(1);
		EXPECT_EQ("x", std::string(list->getSelectedString().c_str()));
		list->setFilter("o");
		EXPECT_EQ((Rows{"one", "two", "four"}), shown(list));
		list->setFilter("");
		EXPECT_EQ((Rows{"one", "two", "three", "four"}), shown(list));

		editRow(0, "y");
		list->setList(strings({"five"}));
		EXPECT_EQ((Rows{"five"}), shown(list));
		list->append("six");
		EXPECT_EQ((Rows{"five", "six"}), shown(list));
		dialog.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiList, MouseSelectsDoubleClickActivatesWheelScrolls) {
	inDialog([](TestableSDL &, RecordingDialog &dialog) {
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 60);
		list->setList(numbered("row %d", 20));
		const int rowH = GUI::GuiManager::instance().getFontHeight() + 2;
		const int padTop = GUI::GuiManager::instance().xmlEval()->getVar("Globals.ListWidget.Padding.Top", 0);
		const int px = 10 + 5 + 20, py = 10 + 5 + padTop + rowH + rowH / 2; // row 1
		int afterClick = -2, afterEdge = -2, top = -2;
		runSteps(dialog, {[&] { GuiTest::pushClick(px, py); }, [&] { afterClick = list->getSelected(); },
		                  [&] { GuiTest::pushClick(10 + 5 + 178, py); }, // the scroll bar's strip
		                  [&] { afterEdge = list->getSelected(); },
		                  [&] {
			                  SdlTest::pushMouseButton(true, SDL_BUTTON_WHEELDOWN, px, py);
			                  SdlTest::pushMouseButton(true, SDL_BUTTON_WHEELDOWN, px, py);
		                  },
		                  [&] { top = list->getCurrentScrollPos(); }});
		EXPECT_EQ(1, afterClick);
		EXPECT_EQ(1, afterEdge);
		EXPECT_EQ(list->getRowsPerPage() - 1 + 2, top); // the click in the bar paged down
		EXPECT_EQ(kLsch, dialog.commands[0]);

		// The release of a double click on the selected row sends "LIdb"; on another row nothing.
		dialog.open();
		list->scrollTo(0);
		dialog.commands.clear();
		list->handleMouseUp(20, padTop + rowH / 2, 1, 2); // row 0
		EXPECT_TRUE(dialog.commands.empty());
		list->handleMouseUp(20, padTop + rowH + rowH / 2, 1, 1); // a single click
		EXPECT_TRUE(dialog.commands.empty());
		list->handleMouseUp(20, padTop + rowH + rowH / 2, 1, 2);
		ASSERT_EQ(1u, dialog.commands.size());
		EXPECT_EQ(GUI::kListItemDoubleClickedCmd, dialog.commands[0]);
		EXPECT_EQ(1u, dialog.datas[0]);
		dialog.close();
	});
}

TEST(GuiList, RowsColoursNumberingAndScrollingToTheEnd) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GUI::ThemeEval &eval = *GUI::GuiManager::instance().xmlEval();
		const int pads = eval.getVar("Globals.ListWidget.Padding.Top", 0) +
		                 eval.getVar("Globals.ListWidget.Padding.Bottom", 0);
		const int rowH = GUI::GuiManager::instance().getFontHeight() + 2;
		ASSERT_LT(rowH, 16);
		RecordingDialog dialog(10, 10, 200, 200);
		// A row counts when at least 15/16 of it fits.
		GUI::ListWidget *exact = new GUI::ListWidget(&dialog, 0, 0, 150, pads + 10 * rowH);
		GUI::ListWidget *short1 = new GUI::ListWidget(&dialog, 0, 0, 150, pads + 10 * rowH - 1);
		EXPECT_EQ(10, exact->getRowsPerPage());
		EXPECT_EQ(9, short1->getRowsPerPage());

		// Colours are stored only once one differs from the normal colour.
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 0, 0, 150, pads + 4 * rowH);
		list->append("a");
		list->append("b", GUI::ThemeEngine::kFontColorAlternative);
		list->append("c");
		list->setFilter("b");
		list->setSelected(1);
		EXPECT_EQ(GUI::ThemeEngine::kFontColorAlternative, list->getSelectionColor());
		list->setFilter("");
		list->setSelected(0);
		EXPECT_EQ(GUI::ThemeEngine::kFontColorNormal, list->getSelectionColor());

		// The number column is as wide as the last row's number.
		for (int i = 0; i < 20; ++i)
			list->append(Common::String::printf("more %d", i));
		const int noNumbers = (list->setNumberingMode(GUI::kNumberingNone), list->getEditRect().left);
		list->setNumberingMode(GUI::kNumberingFromOne);
		const int numbered = list->getEditRect().left;
		EXPECT_EQ(noNumbers + GUI::GuiManager::instance().getStringWidth("23. ") +
		              eval.getVar("Globals.ListWidget.Padding.Left", 0),
		          numbered);

		list->scrollToEnd();
		EXPECT_EQ(23 - 4, list->getCurrentScrollPos());
		list->scrollTo(100);
		EXPECT_EQ(22, list->getCurrentScrollPos());
		list->setList(strings({"x", "y"}));
		EXPECT_EQ(1, list->getCurrentScrollPos()); // clamped to the last item
		EXPECT_EQ(-1, list->getSelected());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiList, LosingTheFocusDiscardsAnEditAndPrintableKeysCanBeTheListsOwn) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		const uint32 kOwn = GUI::makeCommand('O', 'W', 'N', ' ');
		RecordingDialog dialog(10, 10, 200, 150);
		GUI::ListWidget *list = new GUI::ListWidget(&dialog, 5, 5, 180, 120, kOwn);
		list->setList(strings({"save one", "save two"}));
		dialog.open();
		list->setSelected(0);
		list->startEditMode();
		ASSERT_TRUE(list->isEditing());
		Common::KeyState z(Common::KEYCODE_z);
		list->handleKeyDown(z);
		dialog.setFocusWidget(nullptr);
		EXPECT_FALSE(list->isEditing());
		EXPECT_EQ("save one", std::string(list->getShownList()[0].c_str()));

		list->enableTypeAhead(false);
		dialog.commands.clear();
		list->handleKeyDown(Common::KeyState(Common::KEYCODE_s));
		ASSERT_EQ(1u, dialog.commands.size());
		EXPECT_EQ(kOwn, dialog.commands[0]);
		EXPECT_EQ(0, list->getSelected());
		dialog.close();
	});
	EXPECT_CHILD_OK(r);
}

// A theme whose paddings are taller than the list leaves room for no row: the list has no rows and no
// page (never fewer), draws nothing, and keys, the wheel and its scroll bar keep the selection on a row
// or none, empty or not.
TEST(GuiList, PaddingsTallerThanTheListLeaveNoRows) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GUI::ThemeEval &eval = *GUI::GuiManager::instance().xmlEval();
		eval.setVar("Globals.ListWidget.Padding.Top", 100);
		eval.setVar("Globals.ListWidget.Padding.Bottom", 100);
		RecordingDialog dialog(10, 10, 200, 150);
		GUI::ListWidget *empty = new GUI::ListWidget(&dialog, 5, 5, 180, 60);
		GUI::ListWidget *filled = new GUI::ListWidget(&dialog, 5, 70, 180, 60);
		filled->setList(strings({"a", "b", "c"}));
		dialog.open();
		GUI::GuiManager::instance().redraw();

		const Common::KeyCode keys[] = {
		    Common::KEYCODE_END,  Common::KEYCODE_PAGEUP,   Common::KEYCODE_PAGEUP, Common::KEYCODE_PAGEDOWN,
		    Common::KEYCODE_HOME, Common::KEYCODE_PAGEDOWN, Common::KEYCODE_UP,     Common::KEYCODE_DOWN};
		for (GUI::ListWidget *list : {empty, filled}) {
			const int size = (int)list->getShownList().size();
			SCOPED_TRACE(size);
			EXPECT_EQ(0, list->getRowsPerPage());
			list->setSelected(size - 1);
			for (Common::KeyCode key : keys) {
				list->handleKeyDown(Common::KeyState(key));
				EXPECT_GE(list->getSelectedRow(), -1) << key;
				EXPECT_LT(list->getSelectedRow(), size) << key;
			}
			list->handleMouseWheel(20, 20, 1);
			list->scrollToEnd();
			list->handleMouseDown(20, 5, 1, 1);
			EXPECT_LT(list->getSelectedRow(), size);
			GUI::GuiManager::instance().redrawTop();
			GUI::GuiManager::instance().redraw();
		}
		dialog.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiList, MatchingCharsIgnoringCase) {
	bool after = false;
	EXPECT_EQ(2, GUI::matchingCharsIgnoringCase("BRavo", "br", after));
	EXPECT_TRUE(after);
	EXPECT_EQ(0, GUI::matchingCharsIgnoringCase("Beta", "c", after));
	EXPECT_FALSE(after);
	EXPECT_EQ(1, GUI::matchingCharsIgnoringCase("Beta", "bz", after));
	EXPECT_FALSE(after);
	EXPECT_EQ(2, GUI::matchingCharsIgnoringCase("ab", "abc", after));
	EXPECT_FALSE(after);
}

} // namespace
