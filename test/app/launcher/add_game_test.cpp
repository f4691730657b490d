// The launcher's add command with the marker engine, each nested dialog driven as it comes on top:
// a single game confirmed or cancelled in the edit dialog, the chooser for several games, the browser
// coming back after a directory without games, a directory that cannot be listed, and the mass add
// behind Shift with the new targets listed and the first one selected.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/launcher/editgame.h"
#include "app/launcher/launcher.h"
#include "app/launcher/massadd.h"
#include "files/config-manager.h"
#include "gui/browser.h"
#include "gui/chooser.h"
#include "gui/list.h"
#include "gui/message.h"
#include "gui/widget.h"
#include "test/app/launcher/dialog_script.h"
#include "test/app/launcher/marker_engine.h"
#include "test/gui/gui_fixture.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"

namespace {

using GuiTest::conf;
using GuiTest::DialogScript;
using GuiTest::gameDomains;
using GuiTest::runGui;
using GuiTest::shown;
using SdlTest::TestableSDL;
using TestSupport::readFile;

// The tests hand these codes straight to handleCommand(), so no button has to be found and
// clicked. The four characters have to equal the ones the dialogs compare with, or the command has
// no effect.
const uint32 kAdd = GUI::makeCommand('A', 'D', 'D', 'G');
const uint32 kEditOk = GUI::makeCommand('o', 'k', ' ', ' ');

// The rows of the list and getTargets() run in parallel, so the selected row is also the index of
// the target's name. With nothing selected the row is negative, and the early answer keeps it from
// being used as an index.
std::string selectedTarget(GUI::LauncherDialog &launcher) {
	const int i = launcher.getGameList()->getSelected();
	return i < 0 ? "<none>" : launcher.getTargets()[i].c_str();
}

// The browser opens in dir.
void browseFrom(const std::string &dir) {
	// chooseDirectory() accepts whatever directory the browser shows, so this setting decides what
	// the add scans. It has to be made before the command that opens the browser.
	conf().set("browser_lastpath", dir.c_str(), Common::ConfigManager::kApplicationDomain);
}

// Steps for the dialogs on top.
DialogScript::Step chooseDirectory(int *opened = nullptr) {
	// The step holds a copy of the pointer, so the counter has to outlive the script. It returns
	// true even with the wrong dialog on top, since false would make the script run the same step
	// again at the next pass.
	return [opened](DialogScript &, GUI::Dialog *top) {
		GUI::BrowserDialog *browser = dynamic_cast<GUI::BrowserDialog *>(top);
		EXPECT_NE(nullptr, browser) << "no browser on top";
		if (opened)
			++*opened;
		if (browser)
			browser->handleCommand(nullptr, GUI::kChooseCmd, 0);
		return true;
	};
}

// The message dialog's text: its first static text that is not a button.
std::string messageText(GUI::Dialog *top) {
	// A message broken over several labels is put together again by placing each label found in
	// front of the text so far: labels met in the order C, B, A give "C", "B C" and then "A B C".
	// The exact type is compared, which leaves the buttons out.
	std::string text;
	for (GUI::Widget *w = top->firstWidget(); w; w = w->next())
		if (w->getType() == GUI::kWidgetTypeStaticText)
			text = static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str() +
			       (text.empty() ? "" : " " + text);
	return text;
}

// The common start of the tests here. It has to exist before a LauncherDialog is built, because
// the dialog reads the screen and configuration set up in it; file is kept so that a test can read
// back what reached the disk.
struct Scene {
	TestSupport::TempDir tree;
	std::string file;

	explicit Scene(TestableSDL &sys) {
		file = GuiTest::startLauncher(sys, GuiTest::kOverlays[0]);
		MarkerEngine::install();
	}
};

TEST(GuiLauncherAdd, SingleGameConfirmedIsWrittenListedAndSelected) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		Scene s(sys);
		// The marker's base name becomes the gameid (alpha), while preferredtarget asks for the
		// target name aq.
		s.tree.file("alpha/alpha.game", "description=Alpha Quest\nlanguage=en\npreferredtarget=aq");
		conf().addGameDomain("aq"); // taken: the new target is aq-1
		conf().set("description", "Old Alpha", "aq");
		browseFrom(s.tree.path("alpha"));
		GUI::LauncherDialog launcher;

		std::string suggested;
		// The script is registered before the command is sent because handleCommand() runs the
		// nested dialogs modally and returns after the last one has closed. Anything to be checked
		// while a dialog is open has to be checked inside its step.
		DialogScript script({chooseDirectory(), [&](DialogScript &, GUI::Dialog *top) {
			                     GUI::EditGameDialog *edit = dynamic_cast<GUI::EditGameDialog *>(top);
			                     EXPECT_NE(nullptr, edit);
			                     if (!edit)
				                     return true;
			                     EXPECT_EQ("aq-1", std::string(edit->getDomain().c_str()));
			                     // The new target exists while the dialog is open, not yet on disk.
			                     EXPECT_TRUE(conf().hasGameDomain("aq-1"));
			                     EXPECT_EQ(std::string::npos, readFile(s.file).find("[aq-1]"));
			                     edit->handleCommand(nullptr, kEditOk, 0);
			                     return true;
		                     }});
		launcher.handleCommand(nullptr, kAdd, 0);
		// An unfinished script means that one of the expected dialogs did not come up, which the
		// checks of the configuration alone might not show.
		EXPECT_TRUE(script.finished());

		EXPECT_EQ(s.tree.path("alpha"), conf().get("path", "aq-1").c_str());
		EXPECT_EQ("alpha", std::string(conf().get("gameid", "aq-1").c_str()));
		EXPECT_EQ("Alpha Quest", std::string(conf().get("description", "aq-1").c_str()));
		// preferredtarget steers the choice of the name and is not a setting of the game, so it
		// must not be copied into the domain with the other keys.
		EXPECT_FALSE(conf().hasKey("preferredtarget", "aq-1"));
		const std::string written = readFile(s.file);
		EXPECT_NE(std::string::npos, written.find("[aq-1]"));
		EXPECT_NE(std::string::npos, written.find("path=" + s.tree.path("alpha")));
		// The list is sorted by description, so the new target stands in front of the older one
		// although it was added later.
		EXPECT_EQ((std::vector<std::string>{"Alpha Quest", "Old Alpha"}), shown(launcher.getGameList()));
		EXPECT_EQ("aq-1", selectedTarget(launcher));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncherAdd, CancelInTheEditDialogRemovesTheTargetAndWritesNothing) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		Scene s(sys);
		s.tree.file("alpha/alpha.game");
		browseFrom(s.tree.path("alpha"));
		GUI::LauncherDialog launcher;
		// Writing out whatever is still pending makes the snapshot below the settled state of the
		// file. Otherwise a change left over from the start could be taken for one made by the
		// add.
		conf().flushToDisk();
		const std::string before = readFile(s.file);

		DialogScript script({chooseDirectory(), [&](DialogScript &self, GUI::Dialog *top) {
			                     EXPECT_NE(nullptr, dynamic_cast<GUI::EditGameDialog *>(top));
			                     // The target is already in the configuration at this point, so
			                     // Cancel has to take it out again; the empty set of domains after
			                     // the command proves that it did.
			                     EXPECT_TRUE(conf().hasGameDomain("alpha"));
			                     self.key(Common::KEYCODE_ESCAPE, 27);
			                     return true;
		                     }});
		launcher.handleCommand(nullptr, kAdd, 0);
		EXPECT_TRUE(script.finished());
		EXPECT_TRUE(gameDomains().empty());
		EXPECT_EQ(before, readFile(s.file));
		EXPECT_TRUE(launcher.getGameList()->getList().empty());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncherAdd, SeveralGamesAskWhichOneAndCancellingAddsNothing) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		Scene s(sys);
		// The descriptions sort the other way round from the file names, so a chooser that sorted
		// its entries by description would show Abc Second first and fail the check of the order.
		s.tree.file("two/a.game", "description=Zed First");
		s.tree.file("two/b.game", "description=Abc Second");
		browseFrom(s.tree.path("two"));
		GUI::LauncherDialog launcher;

		std::string headline;
		std::vector<std::string> offered;
		// Builds the step for the chooser: a negative pick cancels, any other is the row to
		// choose. The returned step outlives this call and therefore copies pick, while headline
		// and offered are locals of the test and can be referred to.
		auto chooser = [&](int pick) {
			return [&, pick](DialogScript &, GUI::Dialog *top) {
				GUI::ChooserDialog *c = dynamic_cast<GUI::ChooserDialog *>(top);
				EXPECT_NE(nullptr, c);
				if (!c)
					return true;
				headline = static_cast<GUI::StaticTextWidget *>(c->findWidget("Browser.Headline"))
				               ->getLabel()
				               .c_str();
				// The step runs once in each of the two scripts, so the entries of the earlier
				// round have to go first.
				offered.clear();
				for (uint i = 0; i < c->getListWidget()->getList().size(); ++i)
					offered.push_back(c->getListWidget()->getList()[i].c_str());
				if (pick < 0) {
					c->handleCommand(nullptr, GUI::kCloseCommand, 0);
				} else {
					c->getListWidget()->setSelected(pick);
					c->handleCommand(nullptr, GUI::kChooseCmd, 0);
				}
				return true;
			};
		};
		{
			// The inner block ends the script's life, and with it its registration as an event
			// source, before the next script is registered.
			DialogScript script({chooseDirectory(), chooser(-1)});
			launcher.handleCommand(nullptr, kAdd, 0);
			EXPECT_TRUE(script.finished());
		}
		EXPECT_EQ("Pick the game:", headline);
		EXPECT_EQ((std::vector<std::string>{"Zed First", "Abc Second"}), offered); // detection order
		EXPECT_TRUE(gameDomains().empty());

		{
			// Row 1 is Abc Second, which comes from b.game, so the target added has to be b.
			DialogScript script({chooseDirectory(), chooser(1), [](DialogScript &, GUI::Dialog *top) {
				                     EXPECT_NE(nullptr, dynamic_cast<GUI::EditGameDialog *>(top));
				                     top->handleCommand(nullptr, kEditOk, 0);
				                     return true;
			                     }});
			launcher.handleCommand(nullptr, kAdd, 0);
			EXPECT_TRUE(script.finished());
		}
		EXPECT_EQ((std::set<std::string>{"b"}), gameDomains());
		EXPECT_EQ("b", selectedTarget(launcher));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncherAdd, NoGameOpensTheBrowserAgainAndAnUnlistableDirectoryEndsTheAdd) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		Scene s(sys);
		s.tree.dir("empty");
		s.tree.dir("gone");
		browseFrom(s.tree.path("empty"));
		GUI::LauncherDialog launcher;

		int browsers = 0;
		std::vector<std::string> messages;
		// Shared by both scripts below: it records the text and then queues Return, which closes
		// the message so that the blocked command can go on.
		auto message = [&](DialogScript &script, GUI::Dialog *top) {
			EXPECT_NE(nullptr, dynamic_cast<GUI::MessageDialog *>(top));
			messages.push_back(messageText(top));
			script.key(Common::KEYCODE_RETURN, 13);
			return true;
		};
		{
			DialogScript script(
			    {chooseDirectory(&browsers), message, [&](DialogScript &self, GUI::Dialog *top) {
				     ++browsers;
				     EXPECT_NE(nullptr, dynamic_cast<GUI::BrowserDialog *>(top));
				     self.key(Common::KEYCODE_ESCAPE, 27);
				     return true;
			     }});
			launcher.handleCommand(nullptr, kAdd, 0);
			EXPECT_TRUE(script.finished());
		}
		// One count comes from chooseDirectory() and one from the last step, so 2 means that the
		// browser came back after the message.
		EXPECT_EQ(2, browsers);
		ASSERT_EQ(1u, messages.size());
		EXPECT_EQ("Tavrion could not find any game in the specified directory!", messages[0]);

		// The directory goes away before it is listed: one message, and the add ends.
		browseFrom(s.tree.path("gone"));
		// The first message has to go, or the count of one below would not speak for the second
		// add alone.
		messages.clear();
		{
			DialogScript script({[&](DialogScript &self, GUI::Dialog *top) {
				                     // The browser is already open on the directory when it is
				                     // removed, so the failure happens in the listing that follows
				                     // the choice and not in opening the browser.
				                     std::filesystem::remove_all(s.tree.path("gone"));
				                     return chooseDirectory()(self, top);
			                     },
			                     message,
			                     [&](DialogScript &, GUI::Dialog *) {
				                     ADD_FAILURE() << "a dialog after the message";
				                     return true;
			                     }});
			launcher.handleCommand(nullptr, kAdd, 0);
			// The third step is a trap that must stay unused: two steps done and one left over is
			// the good outcome, which is why finished() is not asked here.
			EXPECT_EQ(2, script.done());
		}
		ASSERT_EQ(1u, messages.size());
		EXPECT_EQ("Tavrion couldn't open the specified directory!", messages[0]);
		EXPECT_TRUE(gameDomains().empty());
	});
	EXPECT_CHILD_OK(r);
}

// Holds Shift as the launcher sees it: the event manager's modifier state.
void holdShift(bool held) {
	// SDL's own modifier state and the key event have to agree. The event is then polled away at
	// once, because the event manager updates its modifier state while it handles events and the
	// launcher asks that state when the command arrives.
	SDL_SetModState(held ? KMOD_LSHIFT : KMOD_NONE);
	SdlTest::pushKey(held, SDLK_LSHIFT, held ? KMOD_LSHIFT : KMOD_NONE);
	Common::Event e;
	while (g_system->getEventManager()->pollEvent(e)) {
	}
}

TEST(GuiLauncherAdd, ShiftRunsTheMassAddAndSelectsTheFirstNewTarget) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		Scene s(sys);
		// The markers lie at different depths, so the scan has to go down the tree to find all
		// three. The lower-case "ant" would come after "Bee" and "Zed" in a case-sensitive order,
		// so its selection at the end also shows that case is ignored.
		s.tree.file("tree/one/zed.game", "description=Zed");
		s.tree.file("tree/two/ant.game", "description=ant");
		s.tree.file("tree/two/deep/bee.game", "description=Bee");
		browseFrom(s.tree.path("tree"));
		GUI::LauncherDialog launcher;
		holdShift(true);

		std::string question;
		// Builds the answer to the question: Return for yes, Escape for no. The text is stored
		// before the key is queued, as the dialog is gone once the command returns.
		auto ask = [&](bool yes) {
			return [&, yes](DialogScript &script, GUI::Dialog *top) {
				EXPECT_NE(nullptr, dynamic_cast<GUI::MessageDialog *>(top));
				question = messageText(top);
				script.key(yes ? Common::KEYCODE_RETURN : Common::KEYCODE_ESCAPE, yes ? 13 : 27);
				return true;
			};
		};
		auto massAdd = [](bool ok) {
			return [ok](DialogScript &script, GUI::Dialog *top) {
				EXPECT_NE(nullptr, dynamic_cast<GUI::MassAddDialog *>(top));
				GUI::Widget *okButton = top->findWidget("MassAdd.Ok");
				// OK stays disabled during the scan. Returning false keeps this step at the front
				// of the script, so it is tried again at each pass until the button is enabled,
				// and only then is the key queued.
				if (!okButton || !okButton->isEnabled())
					return false; // still scanning
				script.key(ok ? Common::KEYCODE_RETURN : Common::KEYCODE_ESCAPE, ok ? 13 : 27);
				return true;
			};
		};

		// No: nothing else opens.
		{
			DialogScript script({ask(false), [](DialogScript &, GUI::Dialog *) {
				                     ADD_FAILURE() << "a dialog after No";
				                     return true;
			                     }});
			// The event manager takes its modifier state from the keys it handles. Without the
			// Shift bit the scripted Return or Escape would look like a release of Shift in the
			// middle of the test.
			script.modifiers = Common::KBD_SHIFT;
			launcher.handleCommand(nullptr, kAdd, 0);
			EXPECT_EQ(1, script.done());
		}
		EXPECT_EQ("Do you really want to run the mass game detector? This could potentially add a huge "
		          "number of games.",
		          question);
		EXPECT_EQ("Mass Add...",
		          std::string(static_cast<GUI::ButtonWidget *>(launcher.findWidget("Launcher.AddGameButton"))
		                          ->getLabel()
		                          .c_str()));

		// Cancelled after the scan: nothing added and the list is not rebuilt.
		conf().addGameDomain("unlisted");
		{
			DialogScript script({ask(true), chooseDirectory(), massAdd(false)});
			script.modifiers = Common::KBD_SHIFT;
			launcher.handleCommand(nullptr, kAdd, 0);
			EXPECT_TRUE(script.finished());
		}
		EXPECT_EQ((std::set<std::string>{"unlisted"}), gameDomains());
		// The domain "unlisted" went into the configuration without the launcher being told, so an
		// empty list proves that the cancelled add did not rebuild it.
		EXPECT_TRUE(launcher.getGameList()->getList().empty());

		// OK: three targets, listed, the first by description selected.
		{
			DialogScript script({ask(true), chooseDirectory(), massAdd(true)});
			script.modifiers = Common::KBD_SHIFT;
			launcher.handleCommand(nullptr, kAdd, 0);
			EXPECT_TRUE(script.finished());
		}
		EXPECT_EQ((std::set<std::string>{"unlisted", "zed", "ant", "bee"}), gameDomains());
		// The rebuild after OK reads all game domains, so "unlisted" now appears as well: three
		// new targets and one older domain make four rows.
		EXPECT_EQ(4u, launcher.getGameList()->getList().size());
		EXPECT_EQ("ant", selectedTarget(launcher));
		// Each target gets the directory its marker was found in, not the one chosen in the
		// browser.
		EXPECT_EQ(s.tree.path("tree/two/deep"), conf().get("path", "bee").c_str());
		EXPECT_NE(std::string::npos, readFile(s.file).find("[zed]"));
		holdShift(false);
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
