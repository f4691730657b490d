// The theme browser run with SDL input: listing, pre-selection, choosing and cancelling.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/launcher/themebrowser.h"
#include "gui/list.h"
#include "gui/widget.h"
#include "test/gui/gui_fixture.h"

namespace {

using GuiTest::clickWidget;
using GuiTest::pushEscape;
using GuiTest::runGui;
using SdlTest::TestableSDL;

// The same browser object is run four times, so the test also covers reuse: an earlier run must
// not leave a choice behind. The results tell the ways out apart: -1 for Escape, 0 for Cancel and
// 1 for a choice.
TEST(GuiThemeBrowser, ListsTheBuiltinThemeSelectedAndChoosesIt) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GUI::ThemeBrowser browser;
		// Input is queued before runModal because that call does not return until the dialog
		// closes.
		pushEscape();
		EXPECT_EQ(-1, browser.runModal());
		GUI::ListWidget *list = browser.getListWidget();
		ASSERT_EQ(1u, list->getList().size());
		EXPECT_EQ("Tavrion Classic Theme (Builtin Version)", std::string(list->getList()[0].c_str()));
		EXPECT_EQ(0, list->getSelected());
		EXPECT_EQ("", std::string(browser.getSelected().c_str()));

		clickWidget(browser, "Browser.Cancel");
		EXPECT_EQ(0, browser.runModal());
		EXPECT_EQ("", std::string(browser.getSelected().c_str()));

		clickWidget(browser, "Browser.Choose");
		EXPECT_EQ(1, browser.runModal());
		EXPECT_EQ("builtin", std::string(browser.getSelected().c_str()));

		// A double click on the row chooses it too.
		GUI::Widget *w = browser.findWidget("Browser.List");
		// The offsets move the point from the list's corner into its first row.
		const int x = w->getAbsX() + 10, y = w->getAbsY() + 6;
		SdlTest::pushMouseMotion(x, y);
		// The two press and release pairs are queued back to back, so they arrive close enough
		// together to count as a double click.
		for (int i = 0; i < 2; ++i) {
			SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, x, y);
			SdlTest::pushMouseButton(false, SDL_BUTTON_LEFT, x, y);
		}
		EXPECT_EQ(1, browser.runModal());
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
