// The save/load chooser against a fake engine: the rows built from the reported saves (sorted, each
// slot once, gaps and free slots filled), what can be chosen in load and save mode, deleting, and
// the active domain restored afterwards.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "app/saveload.h"
#include "files/config-manager.h"
#include "gui/list.h"
#include "gui/widget.h"
#include "host/metaengine.h"
#include "test/gui/gui_fixture.h"
#include "test/support/stub_meta_engine.h"

namespace {

using GuiTest::pushKeyStroke;
using GuiTest::runGui;
using SdlTest::TestableSDL;

const uint32 kChoose = GUI::makeCommand('C', 'H', 'O', 'S');
const uint32 kDelete = GUI::makeCommand('D', 'E', 'L', ' ');

struct FakeSave {
	int slot;
	std::string description;
	bool writeProtected;
};

// An engine whose saves live in memory. The overridden methods are const, so the saves and the
// records of the calls are mutable; tests fill saves beforehand and read the records afterwards.
class FakeMeta : public TestSupport::StubMetaEngine {
public:
	FakeMeta() : StubMetaEngine("fake") {}
	// Notes which domain is active at the moment of the call, since the chooser restores the old
	// one before the test can look. The saves are returned in stored order with duplicates, which
	// leaves sorting and merging to the chooser.
	SaveStateList listSaves(const char *target) const override {
		listedFor = target;
		activeDuringList = Common::ConfigManager::instance().getActiveDomainName().c_str();
		SaveStateList list;
		for (const FakeSave &s : saves)
			list.push_back(SaveStateDescriptor(s.slot, s.description.c_str()));
		return list;
	}
	// The highest slot number, not a count: slots 0 to 7 make eight rows.
	int getMaximumSaveSlot() const override { return 7; }
	void removeSaveState(const char *, int slot) const override {
		removed.push_back(slot);
		// Erasing moves the next save into place i, so i steps back before the loop's ++i and that
		// save is checked too. At i = 0 the unsigned index wraps round and ++i brings it back to
		// 0.
		for (size_t i = 0; i < saves.size(); ++i)
			if (saves[i].slot == slot)
				saves.erase(saves.begin() + (long)i--);
	}
	// Answers for free slots as well, with the same fixed date and the deletable flag; write
	// protection is taken from the matching save.
	SaveStateDescriptor querySaveMetaInfos(const char *, int slot) const override {
		SaveStateDescriptor desc(slot, "");
		desc.setDeletableFlag(true);
		for (const FakeSave &s : saves)
			if (s.slot == slot)
				desc.setWriteProtectedFlag(s.writeProtected);
		desc.setSaveDate(2009, 3, 7);
		desc.setSaveTime(9, 5);
		return desc;
	}
	bool hasFeature(MetaEngineFeature f) const override {
		return f == kMetaFeatureDeleteSave || f == kMetaFeatureSaveMetaInfo || f == kMetaFeatureSaveDate ||
		       (thumbnails && f == kMetaFeatureSaveThumbnail);
	}

	bool thumbnails = false;
	mutable std::vector<FakeSave> saves;
	mutable std::vector<int> removed;
	mutable std::string listedFor, activeDuringList;
};

typedef GuiTest::EnginePlugin<FakeMeta> FakePlugin;

// The chooser running the test's steps on its tickles.
class Chooser : public GuiTest::TickleSteps<GUI::SaveLoadChooser> {
public:
	Chooser() : TickleSteps("Load game:", "Load") {}
	// Sends the selection command by hand after moving the selection, so that the buttons and the
	// date are up to date when the caller reads them.
	void select(int row) {
		_list->setSelected(row);
		handleCommand(nullptr, GUI::kListSelectionChangedCmd, 0);
	}
	bool chooseEnabled() const { return _chooseButton->isEnabled(); }
	bool deleteEnabled() const { return _deleteButton->isEnabled(); }
	std::string date() const { return _dateLabel->getLabel().c_str(); }
	GUI::GraphicsWidget *thumbnail() { return _thumbnail; }
	GUI::StaticTextWidget *playTime() { return _playTimeLabel; }
};

std::vector<std::string> rows(GUI::ListWidget *list) {
	std::vector<std::string> out;
	for (uint i = 0; i < list->getList().size(); ++i)
		out.push_back(list->getList()[i].c_str());
	return out;
}

// The active domain differs from the target the tests open, otherwise a missing restore would go
// unnoticed.
void setupDomains() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("monkey");
	conf.addGameDomain("other");
	conf.setActiveDomain("other");
}

TEST(GuiSaveLoadChooser, LoadModeRowsAndChoices) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		setupDomains();
		FakePlugin plugin(new FakeMeta);
		// Out of order, with gaps and with slot 2 twice. The first entry for a slot wins, so "Two"
		// is shown and "Again" is dropped.
		plugin.meta().saves = {
		    {5, "Five", false}, {0, "Zero", false}, {2, "Two", false}, {2, "Again", false}};
		Chooser chooser;
		std::vector<std::string> shown;
		std::vector<bool> choosable;
		// The step runs inside runModal, so it copies what it sees into locals that are checked
		// after the call returns.
		chooser.steps.push_back([&] {
			shown = rows(chooser.getListWidget());
			for (int row = 0; row < 8; ++row) {
				chooser.select(row);
				choosable.push_back(chooser.chooseEnabled());
			}
			chooser.select(2);
			EXPECT_EQ("Date: 07.03.2009", chooser.date());
			chooser.handleCommand(nullptr, kChoose, 0);
		});
		// The result is the slot number. Row 2 is slot 2 only because the gaps are filled with
		// empty rows. The target is spelt differently from the domain "monkey" to show that the
		// name reaches the engine unchanged.
		EXPECT_EQ(2, chooser.runModal(&plugin, "MonKey"));
		EXPECT_EQ((std::vector<std::string>{"Zero", "", "Two", "", "", "Five", "", ""}), shown);
		EXPECT_EQ((std::vector<bool>{true, false, true, false, false, true, false, false}), choosable);
		EXPECT_EQ("Two", std::string(chooser.getResultString().c_str()));
		EXPECT_EQ("MonKey", plugin.meta().listedFor); // the target's name as given
		EXPECT_EQ("MonKey", plugin.meta().activeDuringList);
		EXPECT_EQ("other", std::string(Common::ConfigManager::instance().getActiveDomainName().c_str()));

		// Escape leaves without a choice.
		chooser.steps.push_back([] { GuiTest::pushEscape(); });
		EXPECT_EQ(-1, chooser.runModal(&plugin, "monkey"));
		EXPECT_EQ("other", std::string(Common::ConfigManager::instance().getActiveDomainName().c_str()));
	});
	EXPECT_CHILD_OK(r);
}

// One chooser is used first for saving and then for deleting in load mode, so setSaveMode must
// take effect between two runs.
TEST(GuiSaveLoadChooser, SaveModeUntitledWriteProtectedAndDelete) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		setupDomains();
		FakePlugin plugin(new FakeMeta);
		// A description of nothing but spaces counts as untitled: the row shows a placeholder, but
		// the edit field must start empty so that the placeholder is not saved as a name.
		plugin.meta().saves = {{0, "Locked", true}, {1, "   ", false}};
		Chooser chooser;
		chooser.setSaveMode(true);
		// The flags start out opposite to the expected values, so a step that never runs fails the
		// test.
		bool lockedChoosable = true, emptyEdit = false, editing = false;
		std::string untitled;
		chooser.steps.push_back([&] {
			chooser.select(0);
			lockedChoosable = chooser.chooseEnabled();
			untitled = rows(chooser.getListWidget())[1];
			chooser.select(1);
			editing = chooser.getListWidget()->isEditing();
			emptyEdit = chooser.getListWidget()->getEditString().empty();
			chooser.handleCommand(nullptr, kChoose, 0);
		});
		EXPECT_EQ(1, chooser.runModal(&plugin, "monkey"));
		EXPECT_FALSE(lockedChoosable);
		EXPECT_EQ("Untitled savestate", untitled);
		EXPECT_TRUE(editing);
		EXPECT_TRUE(emptyEdit);
		EXPECT_EQ("", std::string(chooser.getResultString().c_str()));

		// Deleting asks first; Return takes "Delete". The rows are rebuilt and nothing is selected.
		chooser.setSaveMode(false);
		std::vector<std::string> after;
		int selectedAfter = 0;
		bool deleteWasEnabled = false;
		chooser.steps.push_back([&] {
			chooser.select(1);
			deleteWasEnabled = chooser.deleteEnabled();
			// The key is queued before the delete command, because the command opens the question
			// and does not return until it is answered. The lines after it then see the rebuilt
			// list.
			pushKeyStroke(SDLK_RETURN, 13);
			chooser.handleCommand(nullptr, kDelete, 0);
			after = rows(chooser.getListWidget());
			selectedAfter = chooser.getListWidget()->getSelected();
			chooser.handleCommand(nullptr, GUI::kCloseCommand, 0);
		});
		EXPECT_EQ(-1, chooser.runModal(&plugin, "monkey"));
		EXPECT_TRUE(deleteWasEnabled);
		EXPECT_EQ(std::vector<int>{1}, plugin.meta().removed);
		// Slot 1 becomes an empty row and is not taken out, so row numbers still match slot
		// numbers.
		EXPECT_EQ((std::vector<std::string>{"Locked", "", "", "", "", "", "", ""}), after);
		EXPECT_EQ(-1, selectedAfter);
	});
	EXPECT_CHILD_OK(r);
}

// The thumbnail is 160 wide and its height follows the shape of the screen: 160 * 480 / 640 = 120
// and 160 * 400 / 640 = 100.
TEST(GuiSaveLoadChooser, ThumbnailAreaOnLargeScreensOnly) {
	struct Case {
		int w, h;
		bool shown;
		int thumbHeight;
	} cases[] = {{320, 200, false, 0}, {640, 480, true, 120}, {640, 400, true, 100}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.h);
		const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
			ASSERT_EQ(0, SdlTest::setupScreen(sys, c.w, c.h, 0, false));
			setupDomains();
			FakePlugin plugin(new FakeMeta);
			plugin.meta().thumbnails = true;
			Chooser chooser;
			// Both flags start with the wrong answer, so the checks below depend on the step
			// having run.
			bool visible = !c.shown, playTimeVisible = true;
			int w = 0, h = 0;
			chooser.steps.push_back([&] {
				visible = chooser.thumbnail()->isVisible();
				playTimeVisible = chooser.playTime()->isVisible();
				w = chooser.thumbnail()->getWidth();
				h = chooser.thumbnail()->getHeight();
				GuiTest::pushEscape();
			});
			EXPECT_EQ(-1, chooser.runModal(&plugin, "monkey"));
			EXPECT_EQ(c.shown, visible);
			EXPECT_FALSE(playTimeVisible); // the engine gives no play time
			// The size is compared only where the thumbnail is shown; the height of 0 in the first
			// case is a filler.
			if (c.shown) {
				EXPECT_EQ(160, w);
				EXPECT_EQ(c.thumbHeight, h);
			}
		});
		EXPECT_CHILD_OK(r);
	}
}

} // namespace
