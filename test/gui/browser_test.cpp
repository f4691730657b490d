// The chooser and the file browser run modally with SDL input: enabling Choose, choosing by key and
// by button, cancelling; listing a temporary tree in directory and file mode, entering and leaving
// directories, and remembering the last directory.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "files/config-manager.h"
#include "gui/browser.h"
#include "gui/chooser.h"
#include "gui/list.h"
#include "gui/widget.h"
#include "test/gui/gui_fixture.h"
#include "test/support/temp_dir.h"

namespace {

using GuiTest::clickWidget;
using GuiTest::pushEscape;
using GuiTest::pushKeyStroke;
using GuiTest::runGui;
using GuiTest::shown;
using SdlTest::TestableSDL;

// Queues the events, then runs the dialog, whose loop takes them in order.
template <class D> int runWithEvents(D &dialog, const std::function<void()> &queue) {
	queue();
	return dialog.runModal();
}

TEST(GuiChooser, ChooseIsEnabledBySelectionAndReturnsTheFullIndex) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GUI::ChooserDialog chooser("Pick a game", "Browser");
		GUI::ListWidget::StringArray items;
		items.push_back("Loom");
		items.push_back("Zak");
		items.push_back("Indy");
		chooser.setList(items);
		EXPECT_FALSE(chooser.getChooseButton()->isEnabled());

		// Down selects row 0, Return chooses it (the list is not editable).
		EXPECT_EQ(0, runWithEvents(chooser, [] {
			          pushKeyStroke(SDLK_DOWN, 0);
			          pushKeyStroke(SDLK_RETURN, 13);
		          }));
		EXPECT_TRUE(chooser.getChooseButton()->isEnabled());

		// Filtered: the index is the full list's.
		chooser.getListWidget()->setFilter("indy");
		EXPECT_EQ(2, runWithEvents(chooser, [&] {
			          pushKeyStroke(SDLK_DOWN, 0);
			          clickWidget(chooser, "Browser.Choose");
		          }));
		EXPECT_EQ(-1, runWithEvents(chooser, [] { pushEscape(); }));
		EXPECT_EQ(-1, runWithEvents(chooser, [&] { clickWidget(chooser, "Browser.Cancel"); }));
	});
	EXPECT_CHILD_OK(r);
}

// The tree the browser tests list: the directories b and A (holding inner.txt), the files c and B and
// the hidden file .hidden.
struct BrowsedTree : TestSupport::TempDir {
	BrowsedTree() {
		dir("b");
		file("A/inner.txt", "x");
		file("c", "x");
		file("B", "x");
		file(".hidden", "x");
	}
};

TEST(GuiBrowser, DirectoryModeListsDirectoriesFirstAndChoosesOnlyDirectories) {
	BrowsedTree tree;
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		Common::ConfigManager::instance().set("browser_lastpath", tree.root().c_str());
		GUI::BrowserDialog browser("Choose a directory", true);
		std::vector<std::string> listing;
		bool nothingSelected = false;
		// End selects the file c, which is deselected at once; Choose then takes the directory itself.
		EXPECT_EQ(1, runWithEvents(browser, [&] {
			          pushKeyStroke(SDLK_END, 0);
			          clickWidget(browser, "Browser.Choose");
		          }));
		listing = shown(browser.getListWidget());
		nothingSelected = browser.getListWidget()->getSelected() == -1;
		EXPECT_EQ((std::vector<std::string>{"A/", "b/", "B", "c"}), listing);
		EXPECT_TRUE(nothingSelected); // the hidden file is not listed either
		EXPECT_EQ(tree.root(), std::string(browser.getResult().getPath().c_str()));

		// Home selects A/, Choose returns it; Return on it enters it instead.
		EXPECT_EQ(1, runWithEvents(browser, [&] {
			          pushKeyStroke(SDLK_HOME, 0);
			          clickWidget(browser, "Browser.Choose");
		          }));
		EXPECT_EQ(tree.root() + "/A", std::string(browser.getResult().getPath().c_str()));
		EXPECT_EQ(-1, runWithEvents(browser, [&] {
			pushKeyStroke(SDLK_HOME, 0);
			pushKeyStroke(SDLK_RETURN, 13);
			pushEscape();
		}));
		EXPECT_EQ(tree.root() + "/A", std::string(browser.getDirectory().getPath().c_str()));
		EXPECT_EQ(tree.root() + "/A",
		          std::string(Common::ConfigManager::instance().get("browser_lastpath").c_str()));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiBrowser, FileModeEntersDirectoriesGoesUpAndChoosesFiles) {
	BrowsedTree tree;
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		Common::ConfigManager::instance().set("browser_lastpath", tree.root().c_str());
		GUI::BrowserDialog browser("Choose a file", false);
		std::vector<std::string> inA;
		// Home + Choose on A/ enters it; Go up comes back; End + Return chooses the file c.
		EXPECT_EQ(1, runWithEvents(browser, [&] {
			          pushKeyStroke(SDLK_HOME, 0);
			          clickWidget(browser, "Browser.Choose");
			          clickWidget(browser, "Browser.Up");
			          pushKeyStroke(SDLK_END, 0);
			          pushKeyStroke(SDLK_RETURN, 13);
		          }));
		EXPECT_EQ(tree.root() + "/c", std::string(browser.getResult().getPath().c_str()));
		EXPECT_EQ(tree.root(), std::string(browser.getDirectory().getPath().c_str()));

		// Choose with nothing selected does nothing; Cancel gives 0.
		EXPECT_EQ(0, runWithEvents(browser, [&] {
			          clickWidget(browser, "Browser.Choose");
			          clickWidget(browser, "Browser.Cancel");
		          }));

		// A later browser starts where the last one was; a remembered path that went away gives ".".
		Common::ConfigManager::instance().set("browser_lastpath", (tree.root() + "/A").c_str());
		GUI::BrowserDialog other("Again", false);
		EXPECT_EQ(-1, runWithEvents(other, [] { pushEscape(); }));
		EXPECT_EQ((std::vector<std::string>{"inner.txt"}), shown(other.getListWidget()));
		Common::ConfigManager::instance().set("browser_lastpath", (tree.root() + "/gone").c_str());
		EXPECT_EQ(-1, runWithEvents(other, [] { pushEscape(); }));
		EXPECT_EQ(std::string(Common::FSNode(".").getPath().c_str()),
		          std::string(other.getDirectory().getPath().c_str()));

		// Going up at the root stays at the root.
		Common::ConfigManager::instance().set("browser_lastpath", "/");
		EXPECT_EQ(-1, runWithEvents(other, [&] {
			clickWidget(other, "Browser.Up");
			pushEscape();
		}));
		EXPECT_EQ("/", std::string(other.getDirectory().getPath().c_str()));
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
