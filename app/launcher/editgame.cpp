// The edit-game dialog.
#include "app/launcher/editgame.h"

#include <ctype.h>

#include "core/gui-options.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/system.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/browser.h"
#include "gui/message.h"
#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/widget.h"

namespace GUI {

// No button created in this dialog sends kCmdChooseSoundFontCmd; it serves the inherited SoundFont
// controls and must match the code they send. kOKCmd is passed on to OptionsDialog and must keep
// the value known there.
enum : uint32 {
	kCmdGlobalGraphicsOverride = makeCommand('O', 'G', 'F', 'X'),
	kCmdGlobalAudioOverride = makeCommand('O', 'S', 'F', 'X'),
	kCmdGlobalMIDIOverride = makeCommand('O', 'M', 'I', 'D'),
	kCmdGlobalVolumeOverride = makeCommand('O', 'V', 'O', 'L'),
	kCmdChooseSoundFontCmd = makeCommand('c', 'h', 's', 'f'),
	kCmdExtraBrowser = makeCommand('P', 'E', 'X', 'T'),
	kCmdGameBrowser = makeCommand('P', 'G', 'M', 'E'),
	kCmdSaveBrowser = makeCommand('P', 'S', 'A', 'V'),
	kOKCmd = makeCommand('o', 'k', ' ', ' ')
};

namespace {

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// Whether the domain itself holds one of the keys.
bool holdsAny(const Common::String &domain, const char *const *keys) {
	// The list has no length, so each table passed in must end with nullptr.
	for (; *keys; ++keys) {
		if (conf().hasKey(*keys, domain))
			return true;
	}
	return false;
}

// Runs a browser; true with the choice when the user made one.
bool browse(const char *title, bool dirBrowser, Common::FSNode &choice) {
	BrowserDialog browser(title, dirBrowser);
	// After a cancel the choice is left untouched, so callers may use it only when the result is
	// true.
	if (browser.runModal() < 1)
		return false;
	choice = browser.getResult();
	return true;
}

// These four tables decide whether an override box starts ticked, and one key is enough: a game
// that stores only "talkspeed" opens with the audio box on. An option added to a group needs its
// key here too, or a game that sets nothing else would open with the box off.
const char *const kGraphicsKeys[] = {"gfx_mode", "render_mode", "fullscreen", "aspect_ratio", nullptr};
const char *const kAudioKeys[] = {"music_driver", "output_rate", "opl_driver",
                                  "subtitles",    "talkspeed",   nullptr};
const char *const kVolumeKeys[] = {"music_volume", "sfx_volume", "speech_volume", nullptr};
const char *const kMIDIKeys[] = {"soundfont", "multi_midi", "native_mt32", "enable_gs", "midi_gain", nullptr};

} // namespace

DomainEditTextWidget::DomainEditTextWidget(GuiObject *boss, const Common::String &name,
                                           const Common::String &text)
    : EditTextWidget(boss, name, text, 0) {}

bool DomainEditTextWidget::tryInsertChar(byte c, int pos) {
	// isalnum() depends on the locale, so bytes from 128 up are refused before it is asked; an
	// accented letter such as 233 in Latin-1 never gets that far.
	if (c >= 128 || !(isalnum(c) || c == '-' || c == '_'))
		return false;
	_editString.insertChar((char)c, (uint32)pos);
	return true;
}

EditGameDialog::EditGameDialog(const Common::String &domain, const Common::String &desc)
    : OptionsDialog(domain, "GameOptions") {
	const Common::String path = conf().get("path", domain);
	const Common::String extraPath = conf().get("extrapath", domain);
	const Common::String savePath = conf().get("savepath", domain);
	Common::String description = conf().get("description", domain);
	// A description stored in the domain wins over the suggested one.
	if (description.empty() && !desc.empty())
		description = desc;

	TabWidget *tab = new TabWidget(this, "GameOptions.TabWidget");

	tab->addTab("Game");
	new StaticTextWidget(tab, "GameOptions_Game.Id", "ID:");
	_domainWidget = new DomainEditTextWidget(tab, "GameOptions_Game.Domain", domain);
	new StaticTextWidget(tab, "GameOptions_Game.Name", "Name:");
	_descriptionWidget = new EditTextWidget(tab, "GameOptions_Game.Desc", description);

	_langPopUpDesc = new StaticTextWidget(tab, "GameOptions_Game.LangPopupDesc", "Language:");
	_langPopUp = new PopUpWidget(tab, "GameOptions_Game.LangPopup");
	// Two rows come before the languages, both tagged -1, which close() takes as "no setting".
	// Entry n of the table is therefore at row n + 2, and open() counts on that offset; adding or
	// removing a leading row means changing it there as well.
	_langPopUp->appendEntry("<default>", (uint32)-1);
	_langPopUp->appendEntry("", (uint32)-1);
	for (const Common::LanguageDescription *l = Common::g_languages; l->code; ++l)
		_langPopUp->appendEntry(l->description, (uint32)l->id);

	_platformPopUpDesc = new StaticTextWidget(tab, "GameOptions_Game.PlatformPopupDesc", "Platform:");
	_platformPopUp = new PopUpWidget(tab, "GameOptions_Game.PlatformPopup");
	// The platform list has the same two leading rows and the same offset.
	_platformPopUp->appendEntry("<default>", (uint32)-1);
	_platformPopUp->appendEntry("", (uint32)-1);
	for (const Common::PlatformDescription *p = Common::g_platforms; p->code; ++p)
		_platformPopUp->appendEntry(p->description, (uint32)p->id);

	// An overlay of 320 pixels or less gets the short label so that the tabs take less room.
	_graphicsTabId = tab->addTab(g_system->getOverlayWidth() > 320 ? "Graphics" : "GFX");
	_globalGraphicsOverride =
	    new CheckboxWidget(tab, "GameOptions_Graphics.EnableTabCheckbox", "Override global graphic settings",
	                       kCmdGlobalGraphicsOverride, 0);
	addGraphicControls(tab, "GameOptions_Graphics.");

	tab->addTab("Audio");
	_globalAudioOverride = new CheckboxWidget(tab, "GameOptions_Audio.EnableTabCheckbox",
	                                          "Override global audio settings", kCmdGlobalAudioOverride, 0);
	addAudioControls(tab, "GameOptions_Audio.");
	addSubtitleControls(tab, "GameOptions_Audio.", 255);

	tab->addTab("Volume");
	_globalVolumeOverride =
	    new CheckboxWidget(tab, "GameOptions_Volume.EnableTabCheckbox", "Override global volume settings",
	                       kCmdGlobalVolumeOverride, 0);
	addVolumeControls(tab, "GameOptions_Volume.");

	tab->addTab("MIDI");
	_globalMIDIOverride = new CheckboxWidget(tab, "GameOptions_MIDI.EnableTabCheckbox",
	                                         "Override global MIDI settings", kCmdGlobalMIDIOverride, 0);
	// A game marked as having no MIDI cannot have its MIDI settings overridden, so the box is
	// greyed out.
	if (_guiOptionBits & Common::kGUIOptionNoMIDI)
		_globalMIDIOverride->setEnabled(false);
	addMIDIControls(tab, "GameOptions_MIDI.");

	tab->addTab("Paths");
	new ButtonWidget(tab, "GameOptions_Paths.Gamepath", "Game Path:", kCmdGameBrowser, 0);
	// The three path labels also hold the values: the browsers write to them and close() reads the
	// paths back from them.
	_gamePathWidget = new StaticTextWidget(tab, "GameOptions_Paths.GamepathText", path);
	new ButtonWidget(tab, "GameOptions_Paths.Extrapath", "Extra Path:", kCmdExtraBrowser, 0);
	_extraPathWidget = new StaticTextWidget(tab, "GameOptions_Paths.ExtrapathText", extraPath);
	new ButtonWidget(tab, "GameOptions_Paths.Savepath", "Save Path:", kCmdSaveBrowser, 0);
	_savePathWidget = new StaticTextWidget(tab, "GameOptions_Paths.SavepathText", savePath);

	// Widgets go to the tab added last, so the first tab is made active only after all of them
	// exist.
	tab->setActiveTab(0);
	_tabWidget = tab;

	new ButtonWidget(this, "GameOptions.Cancel", "Cancel", kCloseCommand, 0);
	new ButtonWidget(this, "GameOptions.Ok", "OK", kOKCmd, 0);
}

void EditGameDialog::open() {
	// The base loads the option groups first; the override boxes set further down then decide
	// which groups are enabled.
	OptionsDialog::open();

	const Common::String &extraPath = conf().get("extrapath", _domain);
	// hasKey() is asked as well as get(), so a value that does not come from this domain is not
	// shown as its own. "None" here and "Default" below are display words that close() compares
	// against and must stay the same in both places.
	if (extraPath.empty() || !conf().hasKey("extrapath", _domain))
		_extraPathWidget->setLabel("None");
	const Common::String &savePath = conf().get("savepath", _domain);
	if (savePath.empty() || !conf().hasKey("savepath", _domain))
		_savePathWidget->setLabel("Default");

	// Setting a box sends its command, which switches its group on or off.
	_globalGraphicsOverride->setState(holdsAny(_domain, kGraphicsKeys));
	_globalAudioOverride->setState(holdsAny(_domain, kAudioKeys));
	_globalVolumeOverride->setState(holdsAny(_domain, kVolumeKeys));
	_globalMIDIOverride->setState(holdsAny(_domain, kMIDIKeys));

	// Row 0, "<default>", remains selected if the domain has no language or the table does not
	// list it.
	_langPopUp->setSelected(0);
	if (conf().hasKey("language", _domain)) {
		const Common::Language lang = Common::parseLanguage(conf().get("language", _domain));
		for (int row = 0; Common::g_languages[row].code; ++row) {
			if (Common::g_languages[row].id == lang) {
				// Skips the two leading rows: the language at index 2 of the table is at row 4.
				_langPopUp->setSelected(row + 2);
				break;
			}
		}
	}

	// A platform that is not in the table leaves this row selected.
	_platformPopUp->setSelected(0);
	const Common::Platform platform = Common::parsePlatform(conf().get("platform", _domain));
	for (int row = 0; Common::g_platforms[row].code; ++row) {
		if (Common::g_platforms[row].id == platform) {
			_platformPopUp->setSelected(row + 2);
			break;
		}
	}
}

void EditGameDialog::close() {
	// Only OK gives a positive result; after a cancel none of these fields is written.
	if (getResult() > 0) {
		conf().set("description", _descriptionWidget->getEditString(), _domain);

		// The cast turns the tag (uint32)-1 back into -1, so either leading row removes the key
		// instead of storing a language. A real choice is stored as its text code, which open()
		// parses again.
		const int lang = (int)_langPopUp->getSelectedTag();
		if (lang < 0)
			conf().removeKey("language", _domain);
		else
			conf().set("language", Common::getLanguageCode((Common::Language)lang), _domain);

		const Common::String &gamePath = _gamePathWidget->getLabel();
		// An empty label leaves the stored path alone.
		if (!gamePath.empty())
			conf().set("path", gamePath, _domain);
		const Common::String &extraPath = _extraPathWidget->getLabel();
		// The word "None" stands for no path and must not be stored as if it were a directory.
		if (!extraPath.empty() && extraPath != "None")
			conf().set("extrapath", extraPath, _domain);
		const Common::String &savePath = _savePathWidget->getLabel();
		if (!savePath.empty() && savePath != "Default")
			conf().set("savepath", savePath, _domain);

		const int platform = (int)_platformPopUp->getSelectedTag();
		if (platform < 0)
			conf().removeKey("platform", _domain);
		else
			conf().set("platform", Common::getPlatformCode((Common::Platform)platform), _domain);
	}
	// Runs after a cancel too, since the base class does the actual closing.
	OptionsDialog::close();
}

void EditGameDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	Common::FSNode choice;
	switch (cmd) {
		case kCmdGlobalGraphicsOverride:
			setGraphicSettingsState(data != 0);
			draw();
			break;
		case kCmdGlobalAudioOverride:
			// The audio box also governs the subtitle controls, which share its tab; kAudioKeys
			// holds the keys of both groups for the same reason.
			setAudioSettingsState(data != 0);
			setSubtitleSettingsState(data != 0);
			draw();
			break;
		case kCmdGlobalMIDIOverride:
			setMIDISettingsState(data != 0);
			draw();
			break;
		case kCmdGlobalVolumeOverride:
			setVolumeSettingsState(data != 0);
			draw();
			break;
		case kCmdChooseSoundFontCmd:
			if (browse("Select SoundFont", false, choice)) {
				_mcFontPath->setLabel(choice.getPath());
				const Common::String &path = _mcFontPath->getLabel();
				// The clear button is of use only while the label shows a real path.
				_mcFontClearButton->setEnabled(!path.empty() && path != "None");
			}
			draw();
			break;
		case kCmdGameBrowser:
			// Changes the label alone; the configuration is written by close() after OK.
			if (browse("Select directory with game data", true, choice))
				_gamePathWidget->setLabel(choice.getPath());
			draw();
			break;
		case kCmdExtraBrowser:
			if (browse("Select additional game directory", true, choice))
				_extraPathWidget->setLabel(choice.getPath());
			draw();
			break;
		case kCmdSaveBrowser:
			if (browse("Select directory for saved games", true, choice))
				_savePathWidget->setLabel(choice.getPath());
			draw();
			break;
		case kOKCmd: {
			const Common::String newDomain = _domainWidget->getEditString();
			// An unchanged name must skip the checks, because hasGameDomain() would find the
			// edited game itself and report its name as taken.
			if (newDomain != _domain) {
				// Refuses an empty name, a leading underscore, the application's own domain and
				// the name of another game. The empty test comes first so that the first character
				// is read only if there is one.
				if (newDomain.empty() || newDomain[0] == '_' ||
				    newDomain == Common::ConfigManager::kApplicationDomain ||
				    conf().hasGameDomain(newDomain)) {
					MessageDialog alert("This game ID is already taken. Please choose another one.", "OK");
					alert.runModal();
					// Leaves without calling the base class, so the dialog stays open for another
					// name.
					return;
				}
				// The rename comes before OptionsDialog handles OK because close() writes to
				// _domain; with the old name still set, the values would go to a domain that has
				// just been renamed.
				conf().renameGameDomain(_domain, newDomain);
				_domain = newDomain;
			}
			OptionsDialog::handleCommand(sender, cmd, data);
			break;
		}
		default:
			OptionsDialog::handleCommand(sender, cmd, data);
			break;
	}
}

} // End of namespace GUI
