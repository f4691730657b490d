// The options dialog base on a game domain: reading every group from the domain, writing it back on
// OK (every setting as it was read), the removal of switched-off groups, the game's GUI options and the
// subtitle-mode toggle, on overlays of 320x240, 320x200 and 640x480.
#include <gtest/gtest.h>

#include <string>

#include "app/options.h"
#include "files/config-manager.h"
#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "test/gui/gui_fixture.h"

namespace {

using GuiTest::conf;
using GuiTest::kOverlays;
using GuiTest::Overlay;
using GuiTest::runGui;
using GuiTest::runGuiOnEveryOverlay;
using SdlTest::TestableSDL;

const uint32 kOK = GUI::makeCommand('o', 'k', ' ', ' ');
const uint32 kToggle = GUI::makeCommand('s', 't', 't', 'g');
const uint32 kMute = GUI::makeCommand('m', 'u', 't', 'e');

// Every group on the global options layout, over a chosen domain and subtitle-speed maximum.
class TestOptions : public GUI::OptionsDialog {
public:
	// Each add call follows the addTab whose page its controls belong to, so the order matters;
	// audio and subtitle controls share one page. The tab id and the tab widget are stored in
	// inherited members for the base class to use. maxSpeed is the top of the subtitle-speed
	// slider and decides how coarsely talkspeed is rounded.
	TestOptions(const char *domain, int maxSpeed) : GUI::OptionsDialog(domain, "GlobalOptions") {
		GUI::TabWidget *tab = new GUI::TabWidget(this, "GlobalOptions.TabWidget");
		_graphicsTabId = tab->addTab("Graphics");
		addGraphicControls(tab, "GlobalOptions_Graphics.");
		tab->addTab("Audio");
		addAudioControls(tab, "GlobalOptions_Audio.");
		addSubtitleControls(tab, "GlobalOptions_Audio.", maxSpeed);
		tab->addTab("Volume");
		addVolumeControls(tab, "GlobalOptions_Volume.");
		tab->addTab("MIDI");
		addMIDIControls(tab, "GlobalOptions_MIDI.");
		_tabWidget = tab;
	}
	using GUI::OptionsDialog::setAudioSettingsState;
	using GUI::OptionsDialog::setGraphicSettingsState;
	using GUI::OptionsDialog::setMIDISettingsState;
	using GUI::OptionsDialog::setSubtitleSettingsState;
	using GUI::OptionsDialog::setVolumeSettingsState;
	GUI::TabWidget *tabs() { return _tabWidget; }
	GUI::SliderWidget *speed() { return _subSubtitleSpeedSlider; }
	GUI::StaticTextWidget *gainLabel() { return _mcMidiGainLabel; }
	GUI::ButtonWidget *toggle() { return _subToggleButton; }
	GUI::SliderWidget *music() { return _vcMusicSlider; }
	GUI::SliderWidget *sfx() { return _vcSfxSlider; }
	GUI::CheckboxWidget *mute() { return _vcMuteCheckbox; }
	GUI::PopUpWidget *rate() { return _auSampleRatePopup; }
	int mode() const { return _subtitleMode; }
};

std::string get(const char *key, const char *domain = "game") {
	return GuiTest::configValue(key, domain);
}

// Returns void because a fatal gtest assertion needs that. The defaults must be registered before
// a dialog opens, since they supply the values for keys the game domain does not have.
void setup(TestableSDL &sys, const Overlay &o) {
	ASSERT_EQ(0, SdlTest::setupScreen(sys, o.w, o.h, 0, o.aspect));
	Base::registerDefaults();
	conf().addGameDomain("game");
}

// The slider maximum of 9 is chosen so that talkspeed does not survive the round trip: 60 becomes
// (540 + 127) / 255 = 2 on opening, and OK stores (510 + 4) / 9 = 57. The other values set here
// must come back unchanged apart from the case of the graphics mode.
TEST(GuiOptionsDialog, ReadsAndWritesEveryGroupOfTheDomain) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		setup(sys, o);
		conf().set("talkspeed", "60", "game");
		conf().set("midi_gain", "250", "game");
		conf().set("output_rate", "32000", "game");
		conf().set("gfx_mode", "2X", "game");
		conf().set("music_volume", "100", "game");
		conf().set("soundfont", "/sf/gm.sf2", "game");
		conf().set("subtitles", "true", "game");
		{
			TestOptions dialog("game", 9);
			dialog.open();
			EXPECT_EQ(2, dialog.speed()->getValue()); // (60 * 9 + 127) / 255
			// The gain is stored in hundredths, so 250 is shown as 2.50.
			EXPECT_EQ("2.50", std::string(dialog.gainLabel()->getLabel().c_str()));
			EXPECT_EQ(32000u, dialog.rate()->getSelectedTag());
			EXPECT_EQ(100, dialog.music()->getValue());
			EXPECT_EQ(1, dialog.mode()); // subtitles on, speech not muted (the default)
			EXPECT_EQ("Speech and Subtitles", std::string(dialog.toggle()->getLabel().c_str()));
			EXPECT_EQ("<none>", get("mute")); // opening writes nothing
			dialog.reflowLayout();
			EXPECT_EQ(o.wide ? "Graphics" : "GFX", std::string(dialog.tabs()->getTabTitle(0).c_str()));
			// Calling the handler directly stands for a press of the button and needs no event
			// loop, so the dialog is opened with open() and not runModal().
			dialog.handleCommand(nullptr, kOK, 0);
		}
		EXPECT_EQ("57", get("talkspeed")); // (2 * 255 + 4) / 9
		EXPECT_EQ("250", get("midi_gain"));
		EXPECT_EQ("32000", get("output_rate")); // a rate outside the table is kept
		EXPECT_EQ("2x", get("gfx_mode"));
		EXPECT_EQ("", get("render_mode")); // "<default>" stores the empty code
		EXPECT_EQ("100", get("music_volume"));
		EXPECT_EQ("false", get("mute"));
		EXPECT_EQ("true", get("subtitles"));
		EXPECT_EQ("false", get("speech_mute"));
		EXPECT_EQ("/sf/gm.sf2", get("soundfont"));
		// OK must write to the game's domain and leave the application's domain alone.
		EXPECT_EQ("<none>", get("talkspeed", Common::ConfigManager::kApplicationDomain));
	});
}

// Each row gives a stored text and the text OK must write. They differ where the dialog
// normalizes: "yes" and "1" become "true", and mode and driver codes become lower case.
TEST(GuiOptionsDialog, OKWritesEverySettingItShowsBackAsItWasRead) {
	struct Case {
		const char *key, *stored, *written;
	} cases[] = {
	    {"fullscreen", "yes", "true"},      {"aspect_ratio", "1", "true"},
	    {"gfx_mode", "2X", "2x"},           {"render_mode", "EGA", "ega"},
	    {"music_volume", "10", "10"},       {"sfx_volume", "20", "20"},
	    {"speech_volume", "30", "30"},      {"mute", "true", "true"},
	    {"music_driver", "AdLib", "adlib"}, {"opl_driver", "db", "db"},
	    {"output_rate", "22050", "22050"},  {"multi_midi", "true", "true"},
	    {"native_mt32", "true", "true"},    {"enable_gs", "true", "true"},
	    {"midi_gain", "150", "150"},        {"soundfont", "/sf/gm.sf2", "/sf/gm.sf2"},
	    {"subtitles", "true", "true"},      {"speech_mute", "true", "true"},
	    {"talkspeed", "200", "200"},
	};
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[0]);
		for (const Case &c : cases)
			conf().set(c.key, c.stored, "game");
		{
			// With a maximum of 255 the slider has the same scale as the stored value, so 200 is
			// kept: (200 * 255 + 127) / 255 = 200.
			TestOptions dialog("game", 255);
			dialog.open();
			dialog.handleCommand(nullptr, kOK, 0);
		}
		for (const Case &c : cases)
			EXPECT_EQ(c.written, get(c.key)) << c.key;
		// The 19 keys set above must be the whole domain afterwards; a larger size means OK wrote
		// a key that this table does not cover.
		EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), conf().getDomain("game")->size()) << "no other key";
	});
	EXPECT_CHILD_OK(r);
}

// The same unknown mode goes through both ways of closing: the first dialog must leave it
// untouched, the second must remove it.
TEST(GuiOptionsDialog, CancelWritesNothingAndDefaultModeRemovesTheKey) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[0]);
		conf().set("gfx_mode", "nonesuch", "game");
		{
			TestOptions dialog("game", 255);
			dialog.open();
			dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
		}
		EXPECT_EQ("nonesuch", get("gfx_mode"));
		// The size of 1 shows that opening and closing copies no defaults into the domain.
		EXPECT_EQ(1, (int)conf().getDomain("game")->size());
		{
			TestOptions dialog("game", 255);
			dialog.open();
			// The domain has no talkspeed here, so 60 is the registered default; OK then stores it
			// in the domain.
			EXPECT_EQ(60, dialog.speed()->getValue());
			dialog.handleCommand(nullptr, kOK, 0);
		}
		EXPECT_EQ("<none>", get("gfx_mode")); // an unknown mode shows "<default>", which removes it
		EXPECT_EQ("60", get("talkspeed"));
		EXPECT_EQ("<none>", get("output_rate")); // the registered default 0 is "<default>"
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiOptionsDialog, SwitchedOffGroupsRemoveTheirKeys) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &sys) {
		setup(sys, kOverlays[2]);
		const struct {
			const char *key, *value;
		} settings[] = {
		    {"fullscreen", "true"},      {"aspect_ratio", "true"}, {"gfx_mode", "2x"},
		    {"render_mode", "ega"},      {"music_volume", "10"},   {"sfx_volume", "10"},
		    {"speech_volume", "10"},     {"mute", "true"},         {"music_driver", "adlib"},
		    {"opl_driver", "db"},        {"output_rate", "22050"}, {"multi_midi", "true"},
		    {"native_mt32", "true"},     {"enable_gs", "true"},    {"midi_gain", "10"},
		    {"soundfont", "/sf/gm.sf2"}, {"subtitles", "true"},    {"talkspeed", "10"},
		    {"speech_mute", "true"},
		};
		for (const auto &setting : settings)
			conf().set(setting.key, setting.value, "game");
		{
			TestOptions dialog("game", 255);
			dialog.open();
			// The groups are switched off after open(), which has already loaded the values into
			// the widgets. OK must go by the state of the group and not by the value its widget
			// still holds.
			dialog.setGraphicSettingsState(false);
			dialog.setAudioSettingsState(false);
			dialog.setMIDISettingsState(false);
			dialog.setVolumeSettingsState(false);
			dialog.setSubtitleSettingsState(false);
			EXPECT_FALSE(dialog.mute()->isEnabled());
			dialog.handleCommand(nullptr, kOK, 0);
		}
		for (const auto &setting : settings)
			EXPECT_EQ("<none>", get(setting.key)) << setting.key;
	});
	EXPECT_CHILD_OK(r);
}

// Covers how the game's own options limit the widgets: a restriction must hold even when its group
// is switched on or the sound is unmuted.
TEST(GuiOptionsDialog, GameOptionsMuteAndSubtitleToggle) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		setup(sys, o);
		conf().set("guioptions", "sndNoSpeech", "game");
		{
			TestOptions dialog("game", 255);
			dialog.open();
			// Switching the group on would normally enable the toggle; with sndNoSpeech it stays
			// disabled and the mode is fixed at 2.
			dialog.setSubtitleSettingsState(true);
			EXPECT_EQ(2, dialog.mode());
			EXPECT_FALSE(dialog.toggle()->isEnabled());
			dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
		}
		conf().set("guioptions", "sndNoMusic", "game");
		// With subtitles off and speech muted the player would get neither, a state that none of
		// the three modes stands for.
		conf().set("subtitles", "false", "game");
		conf().set("speech_mute", "true", "game");
		TestOptions dialog("game", 255);
		dialog.open();
		EXPECT_EQ(2, dialog.mode()); // both off is repaired to subtitles only
		dialog.setVolumeSettingsState(true);
		EXPECT_FALSE(dialog.music()->isEnabled());
		EXPECT_TRUE(dialog.sfx()->isEnabled());
		// The state is set by hand and the command is sent separately, because the sliders are
		// updated in response to the command.
		dialog.mute()->setState(true);
		dialog.handleCommand(nullptr, kMute, 0);
		EXPECT_FALSE(dialog.sfx()->isEnabled());
		dialog.mute()->setState(false);
		dialog.handleCommand(nullptr, kMute, 0);
		EXPECT_TRUE(dialog.sfx()->isEnabled());
		// Unmuting must not simply enable each slider: music stays off because of sndNoMusic.
		EXPECT_FALSE(dialog.music()->isEnabled());

		// The low-resolution overlays use shorter texts, so the table is picked in the same way as
		// the dialog is expected to pick it.
		const char *const *labels =
		    o.wide ? GUI::OptionsDialog::_subModeDesc : GUI::OptionsDialog::_lowresSubModeDesc;
		// The dialog stands at mode 2, so the first toggle wraps round to 0 and the next two lead
		// to 1 and back to 2.
		const int expected[] = {0, 1, 2};
		for (int mode : expected) {
			dialog.handleCommand(nullptr, kToggle, 0);
			EXPECT_EQ(mode, dialog.mode());
			EXPECT_EQ(std::string(labels[mode]), std::string(dialog.toggle()->getLabel().c_str()));
		}
		dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
	});
}

} // namespace
