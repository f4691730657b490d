// The edit-game dialog: the override boxes and the game tab read from the target's domain, what OK
// writes and what Cancel leaves, the target-name field and the checks of a rename, on overlays of
// 320x240, 320x200 and 640x480.
#include <gtest/gtest.h>

#include <string>

#include "app/launcher/editgame.h"
#include "core/language.h"
#include "core/platform.h"
#include "files/config-manager.h"
#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "test/gui/gui_fixture.h"
#include "test/support/file_io.h"

namespace {

using GuiTest::conf;
using GuiTest::configValue;
using GuiTest::kOverlays;
using GuiTest::Overlay;
using GuiTest::pushEscape;
using GuiTest::runGui;
using GuiTest::runGuiOnEveryOverlay;
using SdlTest::TestableSDL;
using TestSupport::readFile;

const uint32 kOK = GUI::makeCommand('o', 'k', ' ', ' ');

// Opens up the protected widgets of the dialog so that the tests can read and set them as a user
// would. The pointers belong to the dialog and are good for as long as it lives.
class Edit : public GUI::EditGameDialog {
public:
	Edit(const char *domain, const char *desc = "") : GUI::EditGameDialog(domain, desc) {}
	GUI::CheckboxWidget *graphics() { return _globalGraphicsOverride; }
	GUI::CheckboxWidget *audio() { return _globalAudioOverride; }
	GUI::CheckboxWidget *volume() { return _globalVolumeOverride; }
	GUI::CheckboxWidget *midi() { return _globalMIDIOverride; }
	GUI::PopUpWidget *language() { return _langPopUp; }
	GUI::PopUpWidget *platform() { return _platformPopUp; }
	GUI::DomainEditTextWidget *name() { return _domainWidget; }
	GUI::EditTextWidget *description() { return _descriptionWidget; }
	std::string extraPath() const { return _extraPathWidget->getLabel().c_str(); }
	std::string savePath() const { return _savePathWidget->getLabel().c_str(); }
	GUI::TabWidget *tabs() { return _tabWidget; }
	// One slider stands for its whole group: the music slider follows the volume override box and
	// the subtitle speed slider the audio override box.
	bool musicEnabled() const { return _vcMusicSlider->isEnabled(); }
	bool speedEnabled() const { return _subSubtitleSpeedSlider->isEnabled(); }
};

// Exposes the character filter of the target-name field.
class NameField : public GUI::DomainEditTextWidget {
public:
	NameField(GUI::GuiObject *boss) : GUI::DomainEditTextWidget(boss, "GameOptions_Game.Domain", "") {}
	// Tries the character at the end of the text, so accepted ones pile up in the order they were
	// offered. The result is the filter's verdict.
	bool insert(char c) { return tryInsertChar((byte)c, (int)getEditString().size()); }
};

// Prepares two targets: "game" with one audio key and a language, and "other" as a name that is
// already taken. The last flush puts both into the file, so a test can compare the file before and
// after a dialog.
std::string setup(TestableSDL &sys, const Overlay &o) {
	// EXPECT is used because an ASSERT macro needs a function that returns void.
	EXPECT_EQ(0, SdlTest::setupScreen(sys, o.w, o.h, 0, o.aspect));
	Base::registerDefaults();
	const std::string file = GuiTest::loadWorkingDirConfig();
	conf().addGameDomain("game");
	conf().set("gameid", "game", "game");
	conf().set("path", "/games/game", "game");
	conf().set("subtitles", "true", "game");
	conf().set("language", "de", "game");
	conf().addGameDomain("other");
	conf().flushToDisk();
	return file;
}

TEST(GuiEditGame, OpensFromTheDomainAndCancelLeavesTheFile) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		const std::string file = setup(sys, o);
		const std::string before = readFile(file);
		// The domain has no description of its own, so the second argument is what the description
		// field shows.
		Edit dialog("game", "Suggested");
		dialog.open();
		EXPECT_EQ(o.wide ? "Graphics" : "GFX", std::string(dialog.tabs()->getTabTitle(1).c_str()));
		EXPECT_EQ("Suggested", std::string(dialog.description()->getEditString().c_str()));
		// A box is ticked when the domain holds a key of its group. Here "subtitles" is the one
		// such key, so three boxes are clear and one is ticked, and the sliders below are enabled
		// to match.
		EXPECT_FALSE(dialog.graphics()->getState());
		EXPECT_TRUE(dialog.audio()->getState()); // "subtitles" is an audio key
		EXPECT_FALSE(dialog.volume()->getState());
		EXPECT_FALSE(dialog.midi()->getState());
		EXPECT_FALSE(dialog.musicEnabled());
		EXPECT_TRUE(dialog.speedEnabled());
		// These labels stand for paths that are not set; they are display text and must not be
		// stored as paths, which the test of OK checks.
		EXPECT_EQ("None", dialog.extraPath());
		EXPECT_EQ("Default", dialog.savePath());
		EXPECT_EQ((uint32)Common::kLangGerman, dialog.language()->getSelectedTag());
		EXPECT_EQ(0, dialog.platform()->getSelected());
		dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
		// Cancel itself need not write anything, so a change left behind in memory would go
		// unnoticed without this flush.
		conf().flushToDisk();
		EXPECT_EQ(before, readFile(file));
	});
}

TEST(GuiEditGame, OkWritesTheGameTabAndTheOverriddenGroupsOnly) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		const std::string file = setup(sys, kOverlays[0]);
		// A volume key in the domain makes the volume box start ticked, which gives the test an
		// override to take away.
		conf().set("music_volume", "50", "game");
		{
			Edit dialog("game");
			dialog.open();
			EXPECT_TRUE(dialog.volume()->getState());
			dialog.volume()->setState(false); // no longer overrides: the volume keys go
			// The first row means no particular language, so OK has to remove the stored "de"
			// instead of writing another value.
			dialog.language()->setSelected(0);
			// The first entry of the platform table is used for both the choice and the check,
			// which keeps the test independent of what that entry is.
			dialog.platform()->setSelectedTag(Common::g_platforms[0].id);
			dialog.description()->setEditString("My Game");
			dialog.handleCommand(nullptr, kOK, 0);
		}
		EXPECT_EQ("My Game", configValue("description", "game"));
		EXPECT_EQ("<none>", configValue("language", "game"));
		EXPECT_EQ(Common::g_platforms[0].code, configValue("platform", "game"));
		EXPECT_EQ("/games/game", configValue("path", "game"));
		EXPECT_EQ("<none>", configValue("extrapath", "game"));
		EXPECT_EQ("<none>", configValue("savepath", "game"));
		// Clearing the volume box removes its keys, and the graphics box was clear from the start,
		// so neither group may leave anything in the domain. The audio box stayed ticked, which is
		// why "subtitles" survives.
		EXPECT_EQ("<none>", configValue("music_volume", "game"));
		EXPECT_EQ("<none>", configValue("mute", "game"));
		EXPECT_EQ("<none>", configValue("gfx_mode", "game"));
		EXPECT_EQ("<none>", configValue("fullscreen", "game"));
		EXPECT_EQ("true", configValue("subtitles", "game"));
		EXPECT_NE(std::string::npos, readFile(file).find("description=My Game"));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiEditGame, RenameChecksAndNoMidiGame) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[2]);
		// In turn: the name of another target, a leading underscore, an empty name, and the
		// target's own name in other letter case.
		const char *refused[] = {"other", "_hidden", "", "GAME"};
		for (const char *name : refused) {
			Edit dialog("game");
			dialog.open();
			dialog.name()->setEditString(name);
			// The refusal opens a modal message inside handleCommand(), so the key that closes it
			// has to be queued beforehand or the call would not return.
			pushEscape(); // closes the message
			dialog.handleCommand(nullptr, kOK, 0);
			// Result 0 and the dialog still on top show that the refused OK left it open for
			// another try; it is then closed by hand before the next round.
			EXPECT_EQ(0, dialog.getResult()) << name;
			EXPECT_EQ("game", std::string(dialog.getDomain().c_str())) << name;
			EXPECT_EQ(&dialog, GUI::GuiManager::instance().getTopDialog()) << name;
			dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
			EXPECT_TRUE(conf().hasGameDomain("game"));
			EXPECT_EQ("<none>", configValue("description", "game"));
		}
		{
			Edit dialog("game");
			dialog.open();
			dialog.name()->setEditString("renamed-1");
			dialog.handleCommand(nullptr, kOK, 0);
			EXPECT_EQ(1, dialog.getResult());
			EXPECT_EQ("renamed-1", std::string(dialog.getDomain().c_str()));
		}
		// A rename moves the whole domain: the old name is gone, and keys such as the path and the
		// subtitles setting are found under the new one.
		EXPECT_FALSE(conf().hasGameDomain("game"));
		EXPECT_EQ("/games/game", configValue("path", "renamed-1"));
		EXPECT_EQ("true", configValue("subtitles", "renamed-1"));

		// The option has to be set before the dialog is built, since the MIDI box is already
		// checked without opening the dialog.
		conf().set("guioptions", "sndNoMIDI", "other");
		Edit dialog("other");
		EXPECT_FALSE(dialog.midi()->isEnabled());

		NameField *field = new NameField(&dialog); // owned by the dialog
		struct {
			char c;
			bool accepted;
		} cases[] = {{'a', true},  {'Z', true},  {'7', true},  {'-', true}, {'_', true},
		             {'.', false}, {' ', false}, {'/', false}, {':', false}};
		// All characters go into the same field, so the rejected ones must also leave no trace in
		// the final text. The underscore passes here although a leading one is refused above: that
		// rule belongs to the check made by OK, not to the filter.
		for (const auto &c : cases)
			EXPECT_EQ(c.accepted, field->insert(c.c)) << c.c;
		EXPECT_EQ("aZ7-_", std::string(field->getEditString().c_str()));
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
