// The pop-up widget and its drop-down list (placement, columns, the two-stage release, keys and
// wheel), and the tab widget (switching chains by clicks, scrolling the strip, removing tabs).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/theme/theme-eval.h"
#include "test/gui/gui_fixture.h"

namespace {

using GUI::GuiManager;
using GuiTest::pushClick;
using GuiTest::pushKeyStroke;
using GuiTest::RecordingDialog;
using GuiTest::runGui;
using SdlTest::TestableSDL;

const char *const kPopUpName = "GlobalOptions_Graphics.grModePopup";

int lineHeight() {
	return GuiManager::instance().getFontHeight() + 2;
}

GUI::PopUpWidget *makePopUp(GUI::GuiObject *boss, int entries) {
	GUI::PopUpWidget *p = new GUI::PopUpWidget(boss, kPopUpName);
	for (int i = 0; i < entries; ++i)
		p->appendEntry(Common::String::printf("entry %d", i), 100 + (uint32)i);
	return p;
}

TEST(GuiPopUp, ListOpensOverTheWidgetAndKeepsOnScreen) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		GUI::PopUpWidget *p = makePopUp(&dialog, 5);
		const int L = lineHeight();
		p->setPos(p->x(), 120);

		p->setSelected(3);
		GUI::PopUpDialog d(p, p->getAbsX() + 2, p->getAbsY() + 2);
		EXPECT_EQ(p->getAbsX(), d.x());
		EXPECT_EQ(p->getAbsY() - 3 * L, d.y()); // row 3 lies over the widget
		EXPECT_EQ(5 * L + 2, d.getHeight());
		EXPECT_EQ(p->getWidth() - GuiManager::instance().getFontHeight(), d.getWidth());
		EXPECT_FALSE(d.isTwoColumns());
		EXPECT_EQ(3, d.getHighlight());
		// Hit test, dialog coordinates.
		EXPECT_EQ(0, d.findItem(5, 2));
		EXPECT_EQ(2, d.findItem(5, 2 + 2 * L));
		EXPECT_EQ(-1, d.findItem(-1, 5));

		p->setSelected(4);
		p->setPos(p->x(), 1); // near the top: clamped to 0
		GUI::PopUpDialog top(p, 0, 0);
		EXPECT_EQ(0, top.y());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiPopUp, TooManyEntriesMakeTwoColumns) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		const int L = lineHeight();
		const int n = 240 / L + 2;
		GUI::PopUpWidget *p = makePopUp(&dialog, n);
		const int perColumn = (n + 1) / 2;

		p->setSelected(1);
		GUI::PopUpDialog left(p, 0, 0);
		ASSERT_TRUE(left.isTwoColumns());
		EXPECT_EQ(perColumn, left.getRowsPerColumn());
		EXPECT_EQ(perColumn * L + 2, left.getHeight());
		EXPECT_EQ(1, left.getWidth() & 1); // always odd
		EXPECT_EQ(p->getAbsX(), left.x());
		// The right column starts past the middle.
		EXPECT_EQ(perColumn, left.findItem(left.getWidth() / 2 + 1, 3));
		EXPECT_EQ(0, left.findItem(left.getWidth() / 2, 3));

		p->setSelected(perColumn + 1); // in the right column: shifted left by half the width
		GUI::PopUpDialog right(p, 0, 0);
		int x = p->getAbsX() - right.getWidth() / 2;
		if (x < 0)
			x = 0;
		EXPECT_EQ(x, right.x());
		int y = p->getAbsY() - L;
		if (y < 0)
			y = 0;
		else if (y + right.getHeight() >= 240)
			y = 240 - right.getHeight() - 1;
		EXPECT_EQ(y, right.y());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiPopUp, ClickInPlaceKeepsTheListOpenAndASecondClickChooses) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		GUI::PopUpWidget *p = makePopUp(&dialog, 5);
		p->setSelected(1);
		const int L = lineHeight();
		const int wx = p->getAbsX() + 4, wy = p->getAbsY() + 4;
		// Entry 3 lies two rows below the widget's row.
		const int ex = wx, ey = p->getAbsY() - L + 2 + 3 * L + L / 2;
		dialog.steps.push_back([&] {
			pushClick(wx, wy);
			pushClick(ex, ey);
			dialog.steps.push_back([&] {
				// Escape on the list changes nothing; choosing the selected entry again sends nothing.
				pushClick(wx, wy);
				GuiTest::pushEscape();
				dialog.steps.push_back([&] {
					pushClick(wx, wy);
					pushKeyStroke(SDLK_RETURN, 13);
					dialog.steps.push_back([&] { dialog.close(); });
				});
			});
		});
		dialog.runModal();
		EXPECT_EQ(3, p->getSelected());
		ASSERT_EQ(1u, dialog.commands.size());
		EXPECT_EQ(GUI::kPopUpItemSelectedCmd, dialog.commands[0]);
		EXPECT_EQ(103u, dialog.datas[0]);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiPopUp, SelectionWheelAndKeys) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		GUI::PopUpWidget *p = new GUI::PopUpWidget(&dialog, kPopUpName);
		p->appendEntry("a", 1);
		p->appendEntry("", 0);
		p->appendEntry("b", 2);
		p->appendEntry("c", 7);
		EXPECT_EQ(0xFFFFFFFFu, p->getSelectedTag());
		p->setSelectedTag(7);
		EXPECT_EQ(3, p->getSelected());
		p->setSelectedTag(99);
		EXPECT_EQ(3, p->getSelected());
		p->setSelected(7);
		EXPECT_EQ(-1, p->getSelected());

		p->setSelected(0);
		p->handleMouseWheel(0, 0, 1); // skips the separator
		EXPECT_EQ(2, p->getSelected());
		p->handleMouseWheel(0, 0, 1);
		p->handleMouseWheel(0, 0, 1); // stops at the end
		EXPECT_EQ(3, p->getSelected());
		p->handleMouseWheel(0, 0, -1);
		p->handleMouseWheel(0, 0, -1);
		EXPECT_EQ(0, p->getSelected());
		EXPECT_TRUE(dialog.commands.empty());

		GUI::PopUpDialog d(p, 0, 0);
		auto key = [&](Common::KeyCode code, int flags = 0) {
			Common::KeyState k(code);
			k.flags = (uint8)flags;
			d.handleKeyDown(k);
			return d.getHighlight();
		};
		EXPECT_EQ(2, key(Common::KEYCODE_DOWN));
		EXPECT_EQ(0, key(Common::KEYCODE_UP));
		EXPECT_EQ(0, key(Common::KEYCODE_UP));
		EXPECT_EQ(3, key(Common::KEYCODE_END));
		EXPECT_EQ(3, key(Common::KEYCODE_KP7, Common::KBD_NUM_LOCK));
		EXPECT_EQ(0, key(Common::KEYCODE_KP7));
		EXPECT_EQ(2, key(Common::KEYCODE_KP2));
		d.open();
		key(Common::KEYCODE_ESCAPE);
		EXPECT_EQ(-1, d.getResult());
	});
	EXPECT_CHILD_OK(r);
}

// A quit while the list is open cancels it, with or without entries: nothing is chosen or sent, the
// list leaves the GUI manager's stack before it goes, and the quit ends the loop of the dialog beneath
// as it would have without the list.
TEST(GuiPopUp, AQuitWhileTheListIsOpenCancelsIt) {
	for (int entries : {5, 0}) {
		SCOPED_TRACE(entries);
		const TestSupport::ChildResult r = runGui([entries](TestableSDL &) {
			GuiManager &gui = GuiManager::instance();
			RecordingDialog dialog(0, 0, 320, 240);
			GUI::PopUpWidget *p = makePopUp(&dialog, entries);
			p->setSelected(2);
			const int selected = p->getSelected();
			bool tickedAfterTheQuit = false;
			dialog.steps.push_back([&] {
				SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, p->getAbsX() + 4, p->getAbsY() + 4);
				SdlTest::pushQuit();
				dialog.steps.push_back([&] {
					tickedAfterTheQuit = true;
					dialog.close();
				});
			});
			dialog.runModal();
			EXPECT_FALSE(tickedAfterTheQuit);
			EXPECT_EQ(selected, p->getSelected());
			EXPECT_TRUE(dialog.commands.empty());
			ASSERT_EQ(1, gui.getDialogCount());
			EXPECT_EQ(&dialog, gui.getTopDialog());
			gui.redrawTop();
			gui.redraw();
			dialog.close();
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(GuiTab, ClicksSwitchTabsAndTheirWidgetsComeBack) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		GUI::TabWidget *tabs = new GUI::TabWidget(&dialog, 10, 10, 300, 200);
		const int tw = tabs->getTabWidth(), th = tabs->getTabHeight();
		EXPECT_EQ(0, tabs->addTab("One"));
		GUI::CheckboxWidget *first = new GUI::CheckboxWidget(tabs, 5, 5, 80, 14, "x");
		EXPECT_EQ(1, tabs->addTab("Two"));
		GUI::ButtonWidget *second = new GUI::ButtonWidget(tabs, 5, 5, 80, 14, "y");
		tabs->setActiveTab(0);
		EXPECT_EQ(first, tabs->firstWidget());
		first->setState(true);

		int afterSecond = -2, afterSame = -2, afterPast = -2;
		GUI::Widget *shownChild = nullptr;
		dialog.steps.push_back([&] {
			pushClick(10 + tw + tw / 2, 10 + th / 2);
			dialog.steps.push_back([&] {
				afterSecond = tabs->getActiveTab();
				shownChild = tabs->firstWidget();
				pushClick(10 + tw + tw / 2, 10 + th / 2); // the same tab again
				pushClick(10 + 3 * tw, 10 + th / 2);      // right of the last tab
				dialog.steps.push_back([&] {
					afterSame = afterPast = tabs->getActiveTab();
					pushClick(10 + tw / 2, 10 + th / 2);
					dialog.steps.push_back([&] { dialog.close(); });
				});
			});
		});
		dialog.runModal();
		EXPECT_EQ(1, afterSecond);
		EXPECT_EQ(second, shownChild);
		EXPECT_EQ(1, afterSame);
		EXPECT_EQ(1, afterPast);
		EXPECT_EQ(0, tabs->getActiveTab());
		EXPECT_EQ(first, tabs->firstWidget());
		EXPECT_TRUE(first->getState());

		// Removing the active tab shows the one now at its place; removing one before it keeps it shown.
		EXPECT_EQ(2, tabs->addTab("Three"));
		tabs->setActiveTab(1);
		tabs->removeTab(0);
		EXPECT_EQ(0, tabs->getActiveTab());
		EXPECT_EQ(second, tabs->firstWidget());
		tabs->removeTab(0);
		EXPECT_EQ(0, tabs->getActiveTab());
		EXPECT_EQ(nullptr, tabs->firstWidget());
		EXPECT_EQ(1, tabs->getTabCount());
	});
	EXPECT_CHILD_OK(r);
}

// A widget that counts its destruction.
class CountedWidget : public GUI::CheckboxWidget {
public:
	CountedWidget(GUI::GuiObject *boss, int &freed)
	    : GUI::CheckboxWidget(boss, 5, 5, 80, 14, "c"), _freed(freed) {}
	~CountedWidget() override { ++_freed; }

private:
	int &_freed;
};

// The widgets of every tab go with the tab widget, also one created on the active tab after the last
// switch (then only the child chain holds it).
TEST(GuiTab, EveryTabsWidgetsGoWithTheTabWidget) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		int freed = 0;
		{
			RecordingDialog dialog(0, 0, 320, 240);
			GUI::TabWidget *tabs = new GUI::TabWidget(&dialog, 10, 10, 300, 200);
			tabs->addTab("One");
			new CountedWidget(tabs, freed);
			tabs->addTab("Two");
			new CountedWidget(tabs, freed);
			tabs->setActiveTab(0);
			new CountedWidget(tabs, freed);
		}
		EXPECT_EQ(3, freed);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiTab, ScrollButtonsMoveTheStripWhenTabsDoNotFit) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		GUI::ThemeEval &eval = *GuiManager::instance().xmlEval();
		ASSERT_EQ(45, eval.getVar("Globals.TabWidget.Tab.Width"));
		GUI::TabWidget *tabs = new GUI::TabWidget(&dialog, 10, 10, 230, 150);
		for (int i = 0; i < 6; ++i)
			tabs->addTab(Common::String::printf("T%d", i));
		tabs->setActiveTab(0);
		const int right = 230 - eval.getVar("Globals.TabWidget.NavButton.Padding.Right", 0);
		const int navW = eval.getVar("Globals.TabWidget.NavButton.Width", 10);
		const int navTop = eval.getVar("Globals.TabWidget.NavButton.Padding.Top", 0);
		const int rx = 10 + right - navW / 2, lx = 10 + right - navW - 2 - navW / 2, by = 10 + navTop + 2;

		int afterOne = -1, afterTwo = -1;
		dialog.steps.push_back([&] {
			pushClick(rx, by);
			dialog.steps.push_back([&] {
				afterOne = tabs->getFirstShownTab();
				pushClick(rx, by); // 1 + 230 / 45 reaches 6: no further
				dialog.steps.push_back([&] {
					afterTwo = tabs->getFirstShownTab();
					pushClick(lx, by);
					dialog.steps.push_back([&] { dialog.close(); });
				});
			});
		});
		dialog.runModal();
		EXPECT_EQ(1, afterOne);
		EXPECT_EQ(1, afterTwo);
		EXPECT_EQ(0, tabs->getFirstShownTab());
		// The button commands reach the dialog too.
		EXPECT_EQ(3, std::count(dialog.commands.begin(), dialog.commands.end(), GUI::kTabRightCmd) +
		                 std::count(dialog.commands.begin(), dialog.commands.end(), GUI::kTabLeftCmd));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiTab, WidthFromTheTitlesWhenTheThemeGivesNone) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(0, 0, 320, 240);
		GuiManager::instance().xmlEval()->setVar("Globals.TabWidget.Tab.Width", 0);
		GUI::TabWidget *wide = new GUI::TabWidget(&dialog, 0, 0, 300, 100);
		wide->addTab("Audio");
		wide->addTab("Paths");
		EXPECT_EQ(40, wide->getTabWidth()); // short titles: at least 40

		// A long title in a narrow widget: limited to the widget's share.
		const Common::String longTitle("A rather long title for a tab");
		const int titleW = GuiManager::instance().getStringWidth(longTitle);
		GUI::TabWidget *narrow = new GUI::TabWidget(&dialog, 0, 0, titleW, 100);
		narrow->addTab("One");
		narrow->addTab(longTitle);
		EXPECT_EQ(titleW / 2, narrow->getTabWidth());
		narrow->reflowLayout(); // the same rule on a relayout
		EXPECT_EQ(titleW / 2, narrow->getTabWidth());
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
