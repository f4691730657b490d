// The launcher dialog against a fake engine plug-in: the list built from the game domains (order,
// fall-back descriptions), the buttons' states and the add button's Shift label, search and Tab focus,
// removing, the layout after a screen change, the ways it ends (Quit, Start, Load) with what they
// leave in the configuration, and a session that opens and cancels every dialog without changing the
// file, on the three overlays.
#include <SDL.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <functional>
#include <string>
#include <vector>

#include "app/launcher/launcher.h"
#include "app/saveload.h"
#include "files/config-manager.h"
#include "gui/browser.h"
#include "gui/editable.h"
#include "gui/list.h"
#include "gui/message.h"
#include "gui/widget.h"
#include "host/metaengine.h"
#include "host/plugin-manager.h"
#include "test/gui/gui_fixture.h"
#include "test/support/file_io.h"
#include "test/support/stub_meta_engine.h"

namespace {

using GuiTest::conf;
using GuiTest::kOverlays;
using GuiTest::Overlay;
using GuiTest::pushEscape;
using GuiTest::pushKeyStroke;
using GuiTest::runGui;
using GuiTest::runGuiOnEveryOverlay;
using GuiTest::shown;
using SdlTest::TestableSDL;
using TestSupport::readFile;

// Commands the tests send to the launcher in place of clicks. Each has to equal the code the
// launcher itself compares with.
const uint32 kStart = GUI::makeCommand('S', 'T', 'R', 'T');
const uint32 kLoad = GUI::makeCommand('L', 'O', 'A', 'D');
const uint32 kEdit = GUI::makeCommand('E', 'D', 'T', 'G');
const uint32 kRemove = GUI::makeCommand('R', 'E', 'M', 'G');
const uint32 kOptions = GUI::makeCommand('O', 'P', 'T', 'N');
const uint32 kAbout = GUI::makeCommand('A', 'B', 'O', 'U');
const uint32 kQuit = GUI::makeCommand('Q', 'U', 'I', 'T');
const uint32 kSearchClear = GUI::makeCommand('S', 'R', 'C', 'L');

// An engine that knows the game "known" and reports the save features it is given.
class FakeMeta : public TestSupport::StubMetaEngine {
public:
	FakeMeta() : StubMetaEngine("fake") {}
	// Gives the three cases the list has to tell apart: a game with a description, a game known
	// without one, and, through the empty descriptor, a game this engine does not know.
	GameDescriptor findGame(const char *gameid) const override {
		if (std::string(gameid) == "known")
			return GameDescriptor("known", "Known Game");
		if (std::string(gameid) == "nodesc")
			return GameDescriptor("nodesc", "");
		return GameDescriptor();
	}
	// Notes every target it is asked about, so a test can tell whether the load chooser was
	// reached and under which name. The method is const, which is why listedFor is mutable.
	SaveStateList listSaves(const char *target) const override {
		listedFor.push_back(target);
		SaveStateList list;
		list.push_back(SaveStateDescriptor(0, "First"));
		list.push_back(SaveStateDescriptor(1, "Second"));
		return list;
	}
	int getMaximumSaveSlot() const override { return 9; }
	// Loading from the launcher needs both features. The two flags can be switched separately to
	// take away one at a time, and every other feature is reported as missing.
	bool hasFeature(MetaEngineFeature f) const override {
		return (listSaves_ && f == kMetaFeatureListSaves) || (loadOnStart && f == kMetaFeatureLoadOnStart);
	}
	bool listSaves_ = true;
	bool loadOnStart = true;
	mutable std::vector<std::string> listedFor;
};

typedef GuiTest::EnginePlugin<FakeMeta> FakePlugin;

// The launcher with its parts in reach, running the test's steps one per tickle while modal.
class Launcher : public GuiTest::TickleSteps<GUI::LauncherDialog> {
public:
	// The widgets belong to the launcher; these getters only make its protected members visible to
	// the tests.
	GUI::ButtonWidget *start() { return _startButton; }
	GUI::ButtonWidget *load() { return _loadButton; }
	GUI::ButtonWidget *edit() { return _editButton; }
	GUI::ButtonWidget *remove() { return _removeButton; }
	GUI::ButtonWidget *add() { return _addButton; }
	GUI::BrowserDialog *browser() { return _browser; }
	// The test's check runs when the nested dialog opened by the command is on top.
	void command(uint32 cmd) { handleCommand(nullptr, cmd, 0); }
};

// A null gameid or description leaves the key out altogether, which is how the tests reach the
// fall-back texts. The last two arguments go together: value is looked at only when more is given.
void addTarget(const char *name, const char *gameid, const char *description, const char *more = nullptr,
               const char *value = nullptr) {
	conf().addGameDomain(name);
	if (gameid)
		conf().set("gameid", gameid, name);
	if (description)
		conf().set("description", description, name);
	if (more)
		conf().set(more, value, name);
}

// The overlay, the defaults, the working directory's configuration and the fake engine; the file.
std::string setup(TestableSDL &sys, const Overlay &o, FakeMeta **meta = nullptr) {
	const std::string file = GuiTest::startLauncher(sys, o);
	// The caller can get a pointer to the very object that is registered, so flags changed through
	// it later take effect in the launcher's next query.
	FakeMeta *m = new FakeMeta;
	PluginManager::instance().tryLoadPlugin(new FakePlugin(m));
	if (meta)
		*meta = m;
	return file;
}

TEST(GuiLauncher, EmptyListDisablesTheGameButtonsAndQuitForgetsTheLastGame) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		const std::string file = setup(sys, o);
		// No such target exists, so the launcher has to start without a selection and still drop
		// the stale entry when it quits.
		conf().set("lastselectedgame", "gone", Common::ConfigManager::kApplicationDomain);
		Launcher launcher;
		EXPECT_EQ(o.w, launcher.getWidth());
		// With aspect correction a 200-line overlay is laid out as 240 lines (200 * 6 / 5), so the
		// height differs from the overlay's own there.
		EXPECT_EQ(o.aspect ? 240 : o.h, launcher.getHeight());
		EXPECT_TRUE(launcher.getGameList()->getList().empty());
		EXPECT_EQ(-1, launcher.getGameList()->getSelected());
		for (GUI::ButtonWidget *b : {launcher.start(), launcher.load(), launcher.edit(), launcher.remove()})
			EXPECT_FALSE(b->isEnabled()) << b->getLabel().c_str();
		EXPECT_TRUE(launcher.add()->isEnabled());
		EXPECT_EQ("Add Game...", std::string(launcher.add()->getLabel().c_str()));

		// A leftover active domain shows that Quit clears it; with none set, the check for an
		// empty name would pass without proving anything.
		conf().setActiveDomain("stale");
		// The step runs from a tickle inside runModal(), so it has to be queued before that call,
		// which blocks until the launcher closes.
		launcher.steps.push_back([&] { launcher.command(kQuit); });
		EXPECT_EQ(-1, launcher.runModal());
		EXPECT_EQ("", std::string(conf().getActiveDomainName().c_str()));
		EXPECT_FALSE(conf().hasKey("lastselectedgame", Common::ConfigManager::kApplicationDomain));
		EXPECT_EQ(std::string::npos, readFile(file).find("lastselectedgame"));
	});
}

TEST(GuiLauncher, ListIsSortedIgnoringCaseWithFallBackDescriptions) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[0]);
		// Letter case decides between these two: by character code "ABD" comes first ('A' is 65,
		// 'a' is 97), while ignoring case puts "abc" in front.
		addTarget("t1", "g", "ABD");
		addTarget("t2", "g", "abc");
		addTarget("x", "y", nullptr);         // no plug-in knows y
		addTarget("known", nullptr, nullptr); // its name is its gameid
		addTarget("nd", "nodesc", nullptr);   // the plug-in knows it without a description
		// The flag is the second word of the option string, so it has to be found among others.
		addTarget("NoLoad", "g", "Middle", "guioptions", "sndNoSubs launchNoLoad");
		Launcher launcher;
		EXPECT_EQ(
		    (std::vector<std::string>{"abc", "ABD", "Known Game", "Middle",
		                              "Unknown (target nd, gameid nodesc)", "Unknown (target x, gameid y)"}),
		    shown(launcher.getGameList()));
		// The names stand in the same order as the rows above, which is what lets a row number
		// serve as an index into getTargets(). NoLoad is at index 3, the selection expected below.
		const std::vector<std::string> targets = {"t2", "t1", "known", "NoLoad", "nd", "x"};
		ASSERT_EQ(targets.size(), launcher.getTargets().size());
		for (size_t i = 0; i < targets.size(); ++i)
			EXPECT_EQ(targets[i], launcher.getTargets()[i].c_str());

		// launchNoLoad keeps Load off while the other game buttons work.
		launcher.selectTarget("NoLoad");
		// The buttons are refreshed explicitly so that the states read next belong to the new
		// selection.
		launcher.updateButtons();
		EXPECT_EQ(3, launcher.getGameList()->getSelected());
		EXPECT_FALSE(launcher.load()->isEnabled());
		EXPECT_TRUE(launcher.start()->isEnabled());
		EXPECT_TRUE(launcher.edit()->isEnabled());
		EXPECT_TRUE(launcher.remove()->isEnabled());
		launcher.selectTarget("t1");
		launcher.updateButtons();
		EXPECT_TRUE(launcher.load()->isEnabled());

		// Target names compare exactly; an unknown or empty one leaves the selection.
		for (const char *name : {"noload", "", "missing"}) {
			launcher.selectTarget(name);
			// Row 1 is t1, selected just before, and each of the three names has to leave it
			// there. "noload" differs from an existing target only in case.
			EXPECT_EQ(1, launcher.getGameList()->getSelected()) << name;
		}
	});
	EXPECT_CHILD_OK(r);
}

// Many targets whose descriptions are equal but for letter case: among equal descriptions the target
// met later in the game domains' order stands first, as if each were inserted in front of the first
// entry that does not sort before it.
TEST(GuiLauncher, EqualDescriptionsListTheLaterTargetFirst) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[0]);
		// "[" and "_" have codes between the upper-case and the lower-case letters. Folding to
		// lower case, as strcasecmp does, puts them before every word, while folding to upper case
		// would put them after; the list has to agree with strcasecmp.
		const char *const descriptions[] = {"Loom", "LOOM",    "loom", "Zak", "zak",
		                                    "Indy", "Loom II", "[",    "_"};
		const int kinds = (int)(sizeof(descriptions) / sizeof(descriptions[0]));
		for (int i = 0; i < 300; ++i) {
			const std::string name = "t" + std::to_string(i);
			// Spreads the nine descriptions over the targets without a plain repeating pattern: i
			// = 0, 1, 2 give entries 0, 7, 5, and i = 5 gives (35 + 1) % 9 = 0 again.
			addTarget(name.c_str(), "g", descriptions[(i * 7 + i / 5) % kinds]);
		}

		std::vector<std::string> expectedTargets, expectedShown;
		// The expected order follows the map's own iteration, not the order in which the targets
		// were added, because ties are settled by the former.
		const Common::ConfigManager::DomainMap &domains = conf().getGameDomains();
		for (Common::ConfigManager::DomainMap::const_iterator it = domains.begin(); it != domains.end();
		     ++it) {
			const std::string description = it->_value.get("description").c_str();
			size_t pos = 0;
			// The search stops at the first entry that is not smaller, so an equal one stops it
			// too. With "Loom" at position 0, a later "LOOM" compares as 0, pos stays 0 and the
			// new entry goes in front.
			while (pos < expectedShown.size() &&
			       strcasecmp(description.c_str(), expectedShown[pos].c_str()) > 0)
				++pos;
			// Both vectors take the new entry at the same position, which keeps descriptions and
			// target names in step.
			expectedShown.insert(expectedShown.begin() + pos, description);
			expectedTargets.insert(expectedTargets.begin() + pos, it->_key.c_str());
		}

		Launcher launcher;
		EXPECT_EQ(expectedShown, shown(launcher.getGameList()));
		std::vector<std::string> targets;
		for (uint i = 0; i < launcher.getTargets().size(); ++i)
			targets.push_back(launcher.getTargets()[i].c_str());
		EXPECT_EQ(expectedTargets, targets);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncher, RemovingTheLastEntrySelectsTheNewLastOne) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		const std::string file = setup(sys, kOverlays[1]);
		addTarget("a", "g", "Alpha");
		addTarget("b", "g", "Beta");
		addTarget("c", "g", "Gamma");
		conf().set("lastselectedgame", "c", Common::ConfigManager::kApplicationDomain);
		Launcher launcher;
		// The last selected game is found again by its target name; "c" has the description Gamma
		// and so the third row.
		ASSERT_EQ(2, launcher.getGameList()->getSelected());

		// "No" keeps the game.
		pushEscape();
		launcher.command(kRemove);
		EXPECT_TRUE(conf().hasGameDomain("c"));

		// The confirmation runs modally inside the command, so the answer has to be in the queue
		// first.
		pushKeyStroke(SDLK_RETURN, 13);
		launcher.command(kRemove);
		EXPECT_FALSE(conf().hasGameDomain("c"));
		EXPECT_EQ(std::string::npos, readFile(file).find("[c]"));
		// Row 2 no longer exists after the removal, so the selection moves up to row 1, the new
		// last one.
		EXPECT_EQ(1, launcher.getGameList()->getSelected());
		EXPECT_EQ("b", std::string(launcher.getTargets()[1].c_str()));

		launcher.selectTarget("a");
		pushKeyStroke(SDLK_RETURN, 13);
		launcher.command(kRemove);
		// Removing row 0 while another entry follows keeps the row number, and the selection now
		// means "b". Removing that one as well leaves the list empty and the selection at -1.
		EXPECT_EQ(0, launcher.getGameList()->getSelected());
		pushKeyStroke(SDLK_RETURN, 13);
		launcher.command(kRemove);
		EXPECT_EQ(-1, launcher.getGameList()->getSelected());
		EXPECT_FALSE(launcher.start()->isEnabled());
		EXPECT_FALSE(launcher.remove()->isEnabled());
		EXPECT_TRUE(conf().getGameDomains().empty());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncher, ShiftRelabelsTheAddButtonAndTabMovesTheFocus) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[0]);
		addTarget("a", "g", "Alpha");
		Launcher launcher;
		std::vector<std::string> labels;
		std::vector<GUI::Widget *> focus;
		auto label = [&] { labels.push_back(launcher.add()->getLabel().c_str()); };
		// Each step queues its keys and leaves the result to the next one, because the events are
		// handled between two tickles. Reading a label or the focus in the step that pushed the
		// key would show the old state.
		launcher.steps = {
		    [&] {
			    // SDL's modifier state and the key event are changed together so that both sources
			    // say the same about Shift.
			    SDL_SetModState(KMOD_LSHIFT);
			    SdlTest::pushKey(true, SDLK_LSHIFT, KMOD_LSHIFT);
		    },
		    [&] {
			    label();
			    SDL_SetModState(KMOD_NONE);
			    SdlTest::pushKey(false, SDLK_LSHIFT, KMOD_NONE);
		    },
		    [&] {
			    label();
			    focus.push_back(launcher.getFocusWidget());
			    pushKeyStroke(SDLK_TAB, 9);
		    },
		    [&] {
			    focus.push_back(launcher.getFocusWidget());
			    pushKeyStroke(SDLK_TAB, 9);
		    },
		    [&] {
			    focus.push_back(launcher.getFocusWidget());
			    // With no focus at all Tab has nothing to move from, and the last entry expected
			    // below is therefore null.
			    launcher.setFocusWidget(nullptr);
			    pushKeyStroke(SDLK_TAB, 9);
		    },
		    [&] {
			    focus.push_back(launcher.getFocusWidget());
			    launcher.command(kQuit);
		    },
		};
		launcher.runModal();
		EXPECT_EQ((std::vector<std::string>{"Mass Add...", "Add Game..."}), labels);
		GUI::Widget *list = launcher.getGameList();
		GUI::Widget *search = launcher.getSearchField();
		EXPECT_EQ((std::vector<GUI::Widget *>{list, search, list, nullptr}), focus);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncher, SearchNarrowsAtEveryKeyAndSurvivesRebuilds) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[2]);
		addTarget("a", "g", "Monkey Island");
		addTarget("b", "g", "Monkey Business");
		addTarget("c", "g", "Loom");
		Launcher launcher;
		std::vector<std::vector<std::string>> seen;
		// Takes a copy of the rows, so each stage can be compared after the launcher has closed.
		auto look = [&] { seen.push_back(shown(launcher.getGameList())); };
		launcher.steps = {
		    [&] {
			    // Typed characters go to the widget with the focus, which is the list when the
			    // launcher opens.
			    launcher.setFocusWidget(launcher.getSearchField());
			    pushKeyStroke(SDLK_i, 'i');
		    },
		    [&] {
			    look();
			    pushKeyStroke(SDLK_s, 's');
		    },
		    [&] {
			    look();
			    addTarget("d", "g", "Mighty Island");
			    // The target was added behind the launcher's back and the search text is still
			    // "is", so the rebuilt list has to take in the new game and filter it in the same
			    // go.
			    launcher.updateListing();
			    look();
			    launcher.command(kSearchClear);
			    look();
			    launcher.command(kQuit);
		    },
		};
		launcher.runModal();
		ASSERT_EQ(4u, seen.size());
		// An "i" occurs in both Monkey titles but not in "Loom". With "is" only Island is left,
		// since "Business" has an "si" but no "is".
		EXPECT_EQ((std::vector<std::string>{"Monkey Business", "Monkey Island"}), seen[0]);
		EXPECT_EQ((std::vector<std::string>{"Monkey Island"}), seen[1]);
		EXPECT_EQ((std::vector<std::string>{"Mighty Island", "Monkey Island"}), seen[2]);
		EXPECT_EQ(4u, seen[3].size());
		EXPECT_EQ("", std::string(launcher.getSearchField()->getEditString().c_str()));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncher, StartAndLoadHandTheTargetOver) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		FakeMeta *meta = nullptr;
		const std::string file = setup(sys, o, &meta);
		addTarget("Alpha", "known", "Alpha Game");
		addTarget("beta", "known", "Beta Game");
		addTarget("lost", "nosuchgame", "Lost Game");
		conf().set("lastselectedgame", "beta", Common::ConfigManager::kApplicationDomain);

		{
			Launcher launcher;
			launcher.steps.push_back([&] { launcher.command(kStart); });
			// Start and a completed Load end the launcher with 0 and Quit with -1, so the result
			// tells whether a game is to be run.
			EXPECT_EQ(0, launcher.runModal());
			EXPECT_EQ("beta", std::string(conf().getActiveDomainName().c_str()));
			EXPECT_NE(std::string::npos, readFile(file).find("lastselectedgame=beta"));
		}

		// An engine without loading at start-up: a message, no chooser.
		conf().set("lastselectedgame", "Alpha", Common::ConfigManager::kApplicationDomain);
		// The first round takes away the listing of saves and the second the loading at start-up.
		// Either one missing has to stop Load before the engine is asked for its saves.
		for (int missing = 0; missing < 2; ++missing) {
			meta->listSaves_ = missing != 0;
			meta->loadOnStart = missing == 0;
			Launcher launcher;
			std::string message;
			launcher.steps.push_back([&] {
				// Return closes the message that Load brings up. Load then comes back without
				// having ended the launcher, so the step has to quit by itself.
				pushKeyStroke(SDLK_RETURN, 13);
				launcher.command(kLoad);
				launcher.command(kQuit);
			});
			EXPECT_EQ(-1, launcher.runModal());
			EXPECT_TRUE(meta->listedFor.empty());
		}

		// No engine knows the game: the other message, and the launcher stays.
		{
			conf().set("lastselectedgame", "lost", Common::ConfigManager::kApplicationDomain);
			Launcher launcher;
			bool stayed = false;
			launcher.steps.push_back([&] {
				pushKeyStroke(SDLK_RETURN, 13);
				launcher.command(kLoad);
				// This has to be recorded before Quit, which takes the launcher off the stack.
				stayed = GUI::GuiManager::instance().getTopDialog() == &launcher;
				launcher.command(kQuit);
			});
			launcher.runModal();
			EXPECT_TRUE(stayed);
			EXPECT_TRUE(meta->listedFor.empty());
		}

		// Cancelled in the chooser: nothing chosen; then slot 1 chosen.
		meta->listSaves_ = meta->loadOnStart = true;
		conf().set("lastselectedgame", "Alpha", Common::ConfigManager::kApplicationDomain);
		Launcher launcher;
		launcher.steps.push_back([&] {
			// The first Load is cancelled by Escape and must leave no slot behind; the second runs
			// in the same step, which also shows that the launcher is still usable after a
			// cancelled chooser.
			pushEscape();
			launcher.command(kLoad);
			EXPECT_EQ(&launcher, GUI::GuiManager::instance().getTopDialog());
			EXPECT_FALSE(conf().hasKey("save_slot", Common::ConfigManager::kTransientDomain));
			// The two Downs and Return end on the second save, which has slot 1. No Quit follows,
			// because a chosen save closes the launcher on its own.
			pushKeyStroke(SDLK_DOWN, 0);
			pushKeyStroke(SDLK_DOWN, 0);
			pushKeyStroke(SDLK_RETURN, 13);
			launcher.command(kLoad);
		});
		EXPECT_EQ(0, launcher.runModal());
		// The chooser gets the target's own name, capitals and all.
		EXPECT_EQ((std::vector<std::string>{"Alpha", "Alpha"}), meta->listedFor);
		EXPECT_EQ("Alpha", std::string(conf().getActiveDomainName().c_str()));
		// The slot is meant for this one start, so it belongs in the transient domain and must
		// reach neither the target's domain nor the file.
		EXPECT_EQ(1, conf().getInt("save_slot", Common::ConfigManager::kTransientDomain));
		EXPECT_FALSE(conf().hasKey("save_slot", "Alpha"));
		EXPECT_EQ(std::string::npos, readFile(file).find("save_slot"));
	});
}

TEST(GuiLauncher, ScreenChangeLaysTheLauncherOutOnTheNewOverlay) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[0]);
		addTarget("a", "g", "Alpha");
		Launcher launcher;
		launcher.open();
		EXPECT_EQ(320, launcher.getWidth());
		// Measured before the change, as the same widget is compared with it afterwards.
		const int narrowList = launcher.getGameList()->getWidth();
		ASSERT_EQ(0, SdlTest::setupScreen(sys, 640, 480, 0, false));
		// The new screen mode alone does not move the widgets; this call notices the change and
		// has the open dialogs laid out again.
		GUI::GuiManager::instance().checkScreenChange();
		EXPECT_EQ(640, launcher.getWidth());
		EXPECT_EQ(480, launcher.getHeight());
		EXPECT_GT(launcher.getGameList()->getWidth(), narrowList);
		EXPECT_NE(nullptr, launcher.findWidget("Launcher.SearchDesc"));
		// Pairs with the open() above, which put the launcher on the dialog stack without a modal
		// loop.
		launcher.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiLauncher, CancellingEveryDialogLeavesTheFileAsItWas) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		const std::string file = setup(sys, o);
		addTarget("game", "known", "The Game", "path", "/games/game");
		// The two targets and the volume below give the dialogs real values to read, so one that
		// wrote its fields back on Cancel would have something to disturb.
		addTarget("other", "known", "Other Game", "subtitles", "true");
		conf().set("lastselectedgame", "game", Common::ConfigManager::kApplicationDomain);
		conf().set("music_volume", "120", Common::ConfigManager::kApplicationDomain);
		conf().flushToDisk();
		const std::string before = readFile(file);

		Launcher launcher;
		std::vector<uint32> seen;
		launcher.steps.push_back([&] {
			for (uint32 cmd : {kOptions, kAbout, kEdit, kLoad, kRemove}) {
				// Every command here opens a modal dialog, so its Escape has to be waiting
				// already. For Remove it answers the question with no.
				pushEscape();
				launcher.command(cmd);
				seen.push_back(cmd);
				// Compared after each command, so a failure names the one that changed the file,
				// in hexadecimal.
				EXPECT_EQ(before, readFile(file)) << std::hex << cmd;
				EXPECT_EQ(&launcher, GUI::GuiManager::instance().getTopDialog());
			}
			launcher.command(kQuit);
		});
		EXPECT_EQ(-1, launcher.runModal());
		// Guards against a step that ended early: all five commands must have come back.
		EXPECT_EQ(5u, seen.size());
		EXPECT_EQ(before, readFile(file));
	});
}

} // namespace
