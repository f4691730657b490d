// Adding detected games: the free target names and the keys a new target gets, the orders of found
// games, and the mass-add dialog over real directory trees with the marker engine: games configured
// for the same place left out, the names and the selection OK makes, the buttons during and after the
// scan, cancelling a running scan, and trees with link loops.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/launcher/massadd.h"
#include "core/algorithm.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/list.h"
#include "gui/widget.h"
#include "test/app/launcher/marker_engine.h"
#include "test/gui/gui_fixture.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"

namespace {

using GuiTest::conf;
using GuiTest::configValue;
using GuiTest::gameDomains;
using GuiTest::pushKeyStroke;
using GuiTest::runGui;
using SdlTest::TestableSDL;
using TestSupport::readFile;

GameDescriptor game(const char *gameid, const char *description, const char *target = nullptr) {
	GameDescriptor g(gameid, description);
	if (target)
		g["preferredtarget"] = target;
	return g;
}

// The dialog with its widgets in reach, running a test step after each of its tickles.
class MassAdd : public GUI::MassAddDialog {
public:
	explicit MassAdd(const std::string &dir)
	    : GUI::MassAddDialog(Common::FSNode(Common::String(dir.c_str()))) {}
	void handleTickle() override {
		GUI::MassAddDialog::handleTickle();
		++ticks;
		if (afterTick)
			afterTick();
	}
	bool okEnabled() const { return _okButton->isEnabled(); }
	std::string dirText() const { return _dirProgressText->getLabel().c_str(); }
	std::string gameText() const { return _gameProgressText->getLabel().c_str(); }
	std::vector<std::string> listed() const {
		std::vector<std::string> out;
		for (uint i = 0; i < _list->getList().size(); ++i)
			out.push_back(_list->getList()[i].c_str());
		return out;
	}
	using GUI::MassAddDialog::scanNextDirectory;
	int scanned() const { return _dirsScanned; }
	bool scanning() const { return !_scanStack.empty(); }
	// Tickles until the scan is complete.
	void scanAll() {
		while (scanning())
			handleTickle();
	}

	std::function<void()> afterTick;
	int ticks = 0;
};

const uint32 kOK = GUI::kOkCommand;
const uint32 kCancel = GUI::kCancelCommand;

TEST(GuiAddGame, FreeTargetNamesAndTheKeysWritten) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		const std::string file = GuiTest::loadWorkingDirConfig();
		conf().flushToDisk();
		const std::string before = readFile(file);

		// The suffix always follows the first name; a taken suffixed name is skipped.
		struct Case {
			const char *preferred;
			const char *expected;
		} cases[] = {{"x", "x"}, {"x", "x-1"}, {"x", "x-2"}, {"x-1", "x-1-1"}, {"X", "X-3"}};
		for (const Case &c : cases)
			EXPECT_EQ(c.expected, std::string(GUI::addGameToConf(game("id", "Desc", c.preferred)).c_str()))
			    << c.preferred;

		GameDescriptor g("monkey", "The Secret", Common::kLangGerman, Common::kPlatformAmiga);
		g["preferredtarget"] = "monkey-de";
		g["extra"] = "";
		g["path"] = "/games/monkey";
		g.setGUIOptions(0x20);
		const std::string name = GUI::addGameToConf(g).c_str();
		EXPECT_EQ("monkey-de", name);
		const Common::ConfigManager::Domain *d = conf().getDomain(name.c_str());
		ASSERT_NE(nullptr, d);
		EXPECT_EQ(6u, d->size()); // gameid, description, language, platform, guioptions, path
		EXPECT_EQ("monkey", configValue("gameid", name));
		EXPECT_EQ("The Secret", configValue("description", name));
		EXPECT_EQ("/games/monkey", configValue("path", name));
		EXPECT_NE("<none>", configValue("language", name));
		EXPECT_NE("<none>", configValue("platform", name));
		EXPECT_NE("<none>", configValue("guioptions", name));
		EXPECT_EQ("<none>", configValue("preferredtarget", name));
		EXPECT_EQ("<none>", configValue("extra", name));

		// Without a preferred target the gameid names the target.
		EXPECT_EQ("monkey", std::string(GUI::addGameToConf(game("monkey", "M")).c_str()));
		EXPECT_EQ(before, readFile(file)); // nothing written
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiAddGame, OrdersOfFoundGamesIgnoreCase) {
	GameList games;
	games.push_back(game("b", "zeta", "Beta"));
	games.push_back(game("alpha", "Omega"));
	games.push_back(game("c", "alpha", "gamma"));
	Common::sort(games.begin(), games.end(), GUI::GameTargetLess());
	EXPECT_EQ("alpha", std::string(games[0].gameid().c_str()));
	EXPECT_EQ("b", std::string(games[1].gameid().c_str()));
	EXPECT_EQ("c", std::string(games[2].gameid().c_str()));
	Common::sort(games.begin(), games.end(), GUI::GameDescLess());
	EXPECT_EQ("alpha", std::string(games[0].description().c_str()));
	EXPECT_EQ("Omega", std::string(games[1].description().c_str()));
	EXPECT_EQ("zeta", std::string(games[2].description().c_str()));
	EXPECT_FALSE(GUI::GameDescLess()(game("a", "Same"), game("b", "same")));
	EXPECT_FALSE(GUI::GameTargetLess()(game("a", "", "T"), game("b", "", "t")));
}

// A tree of marker files, the configuration of the working directory and the marker engine.
struct Scene {
	TestSupport::TempDir tree;
	std::string file;

	Scene() {
		file = GuiTest::loadWorkingDirConfig();
		MarkerEngine::install();
	}
	void marker(const std::string &rel, const std::string &contents = "") const { tree.file(rel, contents); }
	void configure(const char *target, const char *gameid, const std::string &path,
	               const char *language = nullptr) const {
		conf().addGameDomain(target);
		conf().set("gameid", gameid, target);
		conf().set("path", path.c_str(), target);
		if (language)
			conf().set("language", language, target);
	}
};

TEST(GuiMassAdd, ConfiguredGamesAreLeftOutAndOkNamesAndSelects) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		Scene s;
		s.marker("one/alpha.game", "description=Alpha Quest\nlanguage=en");
		// Configured with a trailing slash: the same place, so left out.
		s.marker("two/beta.game", "description=Beta Saga");
		s.configure("beta", "beta", s.tree.path("two") + "//");
		// Configured for the same path in other letters: a new place.
		s.marker("Three/gamma.game", "description=Gamma Run");
		s.configure("gamma", "gamma", s.tree.path("three"));
		// The first candidate is configured (same gameid, language and platform): the second goes too.
		s.marker("four/a1.game", "language=fr");
		s.marker("four/a2.game", "description=Never Listed");
		s.configure("a1-old", "a1", s.tree.path("four"), "fr");
		// Only a different language: new.
		s.marker("five/delta.game", "description=delta\nlanguage=de");
		s.configure("delta-en", "delta", s.tree.path("five"), "en");
		// Two games of the same free preferred target.
		s.marker("six/x.game", "description=Xylo Two\npreferredtarget=xylo");
		s.marker("seven/y.game", "description=Xylo One\npreferredtarget=xylo");

		MassAdd dialog(s.tree.root());
		dialog.open();
		EXPECT_EQ("... progress ...", dialog.dirText());
		dialog.scanAll();
		EXPECT_EQ("Scan complete!", dialog.dirText());
		EXPECT_EQ("Discovered 5 new games.", dialog.gameText());
		EXPECT_EQ(8, dialog.scanned());
		EXPECT_TRUE(dialog.okEnabled());
		std::vector<std::string> listed = dialog.listed();
		std::sort(listed.begin(), listed.end());
		EXPECT_EQ((std::vector<std::string>{"Alpha Quest", "Gamma Run", "Xylo One", "Xylo Two", "delta"}),
		          listed);

		const std::set<std::string> before = gameDomains();
		const int ticks = dialog.ticks;
		dialog.handleTickle(); // a complete scan stays as it is
		EXPECT_EQ(8, dialog.scanned());
		EXPECT_EQ(ticks + 1, dialog.ticks);
		dialog.handleCommand(nullptr, kOK, 0);
		EXPECT_EQ(nullptr, GUI::GuiManager::instance().getTopDialog());

		std::set<std::string> added;
		for (const std::string &d : gameDomains())
			if (!before.count(d))
				added.insert(d);
		EXPECT_EQ((std::set<std::string>{"alpha", "gamma-1", "delta", "xylo", "xylo-1"}), added);
		EXPECT_EQ(s.tree.path("one"), configValue("path", "alpha"));
		EXPECT_EQ("en", configValue("language", "alpha"));
		EXPECT_EQ(s.tree.path("Three"), configValue("path", "gamma-1"));
		EXPECT_EQ("<none>", configValue("preferredtarget", "xylo"));
		// Sorted by preferred target before naming: the equal ones keep some order, each named once.
		EXPECT_NE(configValue("description", "xylo"), configValue("description", "xylo-1"));

		// "Alpha Quest" comes first by description.
		EXPECT_EQ("alpha", std::string(dialog.getFirstAddedTarget().c_str()));
		EXPECT_EQ("alpha", configValue("temp_selection", Common::ConfigManager::kApplicationDomain));
		const std::string written = readFile(s.file);
		EXPECT_NE(std::string::npos, written.find("[xylo-1]"));
		EXPECT_NE(std::string::npos, written.find("path=" + s.tree.path("five")));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMassAdd, OkOnlyAfterTheScanAndEscapeAnyTime) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		Scene s;
		s.marker("a/alpha.game");
		s.marker("b/beta.game");
		s.tree.dir("c/d");
		conf().flushToDisk();
		const std::string before = readFile(s.file);
		// One directory per slice.
		MarkerEngine::Meta::delayMs = 60;
		{
			MassAdd dialog(s.tree.root());
			std::vector<bool> okWhileScanning;
			dialog.afterTick = [&] {
				okWhileScanning.push_back(dialog.okEnabled());
				if (dialog.scanning()) {
					EXPECT_EQ("Scanned " + std::to_string(dialog.scanned()) + " directories ...",
					          dialog.dirText());
					pushKeyStroke(SDLK_RETURN, 13); // OK is disabled: nothing happens
				} else {
					EXPECT_EQ("Scan complete!", dialog.dirText());
					EXPECT_EQ("Discovered 2 new games.", dialog.gameText());
					pushKeyStroke(SDLK_ESCAPE, 27);
				}
			};
			dialog.runModal();
			EXPECT_EQ(5, dialog.scanned());
			EXPECT_EQ(5u, okWhileScanning.size());
			for (size_t i = 0; i + 1 < okWhileScanning.size(); ++i)
				EXPECT_FALSE(okWhileScanning[i]) << i;
			EXPECT_TRUE(okWhileScanning.back());
			EXPECT_EQ("", std::string(dialog.getFirstAddedTarget().c_str()));
		}
		EXPECT_TRUE(gameDomains().empty());
		EXPECT_EQ(before, readFile(s.file));

		// Escape while scanning with nothing found yet closes at once.
		{
			MassAdd dialog(s.tree.root());
			dialog.afterTick = [] { pushKeyStroke(SDLK_ESCAPE, 27); };
			dialog.runModal();
			EXPECT_EQ(1, dialog.ticks);
			EXPECT_EQ("", std::string(dialog.getFirstAddedTarget().c_str()));
		}
		// Return once the scan is complete adds.
		{
			MassAdd dialog(s.tree.root());
			dialog.afterTick = [&] {
				if (!dialog.scanning())
					pushKeyStroke(SDLK_RETURN, 13);
			};
			dialog.runModal();
			EXPECT_EQ("alpha", std::string(dialog.getFirstAddedTarget().c_str()));
		}
		EXPECT_EQ((std::set<std::string>{"alpha", "beta"}), gameDomains());
	});
	EXPECT_CHILD_OK(r);
}

// Cancel, by its button or by Escape, drops what a running scan found so far and closes the dialog:
// nothing is added and the configuration file is not written.
TEST(GuiMassAdd, CancelWhileScanningDropsWhatWasFoundAndCloses) {
	struct Case {
		const char *name;
		std::function<void(MassAdd &)> cancel;
	};
	const Case cases[] = {
	    {"Cancel button", [](MassAdd &d) { d.handleCommand(nullptr, kCancel, 0); }},
	    {"Escape", [](MassAdd &d) { d.handleKeyDown(Common::KeyState(Common::KEYCODE_ESCAPE)); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
			Scene s;
			s.marker("root.game", "description=Root Game");
			s.marker("a/alpha.game");
			conf().flushToDisk();
			const std::string before = readFile(s.file);

			MassAdd dialog(s.tree.root());
			dialog.open();
			dialog.scanNextDirectory(); // the start directory only
			ASSERT_TRUE(dialog.scanning());
			ASSERT_EQ((std::vector<std::string>{"Root Game"}), dialog.listed());
			c.cancel(dialog);
			EXPECT_EQ(nullptr, GUI::GuiManager::instance().getTopDialog());
			EXPECT_EQ("", std::string(dialog.getFirstAddedTarget().c_str()));
			EXPECT_TRUE(gameDomains().empty());
			EXPECT_EQ(before, readFile(s.file));
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(GuiMassAdd, LinksAreFollowedButNoDirectoryTwice) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		Scene s;
		s.marker("scan/a/alpha.game");
		s.marker("elsewhere/beta.game");
		s.tree.symlink("..", "scan/a/up");      // back to the start directory
		s.tree.symlink(".", "scan/a/self");     // to itself
		s.tree.symlink("../a", "scan/a/again"); // to itself by another path
		s.tree.symlink(s.tree.path("elsewhere"), "scan/outside");
		s.tree.symlink(s.tree.path("elsewhere"), "scan/outside2");
		s.tree.symlink("nowhere", "scan/dangling");

		MassAdd dialog(s.tree.path("scan"));
		dialog.open();
		dialog.scanAll();
		EXPECT_EQ(3, dialog.scanned()); // scan, scan/a and elsewhere once
		std::vector<std::string> listed = dialog.listed();
		std::sort(listed.begin(), listed.end());
		EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), listed);
		dialog.handleCommand(nullptr, kOK, 0);
		EXPECT_EQ(s.tree.path("scan/a"), configValue("path", "alpha"));
		const std::string beta = configValue("path", "beta");
		EXPECT_TRUE(beta == s.tree.path("scan/outside") || beta == s.tree.path("scan/outside2")) << beta;
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMassAdd, DepthIsBounded) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		Scene s;
		std::string rel;
		for (int level = 1; level <= GUI::MassAddDialog::kMaxScanDepth + 1; ++level) {
			rel += "d/";
			if (level == GUI::MassAddDialog::kMaxScanDepth)
				s.marker(rel + "deep.game");
		}
		s.marker(rel + "toodeep.game");
		MassAdd dialog(s.tree.root());
		dialog.open();
		dialog.scanAll();
		EXPECT_EQ(GUI::MassAddDialog::kMaxScanDepth + 1, dialog.scanned());
		EXPECT_EQ((std::vector<std::string>{"deep"}), dialog.listed());
		dialog.handleCommand(nullptr, kCancel, 0);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMassAdd, DirectoriesThatCannotBeListedAreSkipped) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		Scene s;
		s.marker("open/alpha.game");
		s.marker("gone/beta.game");
		MarkerEngine::Meta::delayMs = 60;
		MassAdd dialog(s.tree.root());
		dialog.open();
		dialog.handleTickle(); // the start directory only
		ASSERT_TRUE(dialog.scanning());
		std::filesystem::remove_all(s.tree.path("gone"));
		dialog.scanAll();
		EXPECT_EQ(2, dialog.scanned()); // the failed listing is not counted
		EXPECT_EQ((std::vector<std::string>{"alpha"}), dialog.listed());
		EXPECT_EQ("Scan complete!", dialog.dirText());
		dialog.handleCommand(nullptr, kCancel, 0);
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
