// The options dialog base.
#include "app/options.h"

#include "audio/midi/mididrv.h"
#include "audio/synth/opl.h"
#include "core/gui-options.h"
#include "core/rendermode.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/config-manager.h"
#include "gui/gui-manager.h"
#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/widget.h"

namespace GUI {

// Edits the settings of one configuration domain through groups of controls. Each add method
// creates a group and turns on its switch, and settingBindings ties the controls that exist to
// their keys, forms and switches. Opening reads the domain into the controls through showSetting;
// closing writes them back through storeSetting, but only with a positive result. In between, the
// commands handled here change just widgets and _subtitleMode, so closing without OK leaves the
// configuration as it was. Groups have to be added before open, or their controls are not filled.
enum : uint32 {
	kMidiGainChanged = makeCommand('m', 'g', 'c', 'h'),
	kMusicVolumeChanged = makeCommand('m', 'u', 'v', 'c'),
	kSfxVolumeChanged = makeCommand('s', 'f', 'v', 'c'),
	kSpeechVolumeChanged = makeCommand('v', 'c', 'v', 'c'),
	kMuteAllChanged = makeCommand('m', 'u', 't', 'e'),
	kSubtitleToggle = makeCommand('s', 't', 't', 'g'),
	kSubtitleSpeedChanged = makeCommand('s', 't', 's', 'c'),
	kClearSoundFontCmd = makeCommand('c', 'l', 's', 'f'),
	kChooseSoundFontCmd = makeCommand('c', 'h', 's', 'f'),
	kOKCmd = makeCommand('o', 'k', ' ', ' ')
};

namespace {

// A row of the output rate pop-up: the value is the rate in Hz and becomes the entry's tag.
struct OutputRate {
	const char *label;
	int value;
};

// The value 0 is reserved for "<default>": storeSetting takes that tag as an order to remove the
// key.
const OutputRate kOutputRates[] = {{"<default>", 0},  {"8 kHz", 8000},   {"11kHz", 11025},
                                   {"22 kHz", 22050}, {"44 kHz", 44100}, {"48 kHz", 48000}};

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// A non-empty domain name is used as it is; the empty one means the ordinary lookup and set.
bool domainHasKey(const Common::String &key, const Common::String &domain) {
	return domain.empty() ? conf().hasKey(key) : conf().hasKey(key, domain);
}

const Common::String &domainGet(const Common::String &key, const Common::String &domain) {
	return domain.empty() ? conf().get(key) : conf().get(key, domain);
}

void domainSet(const Common::String &key, const Common::String &value, const Common::String &domain) {
	if (domain.empty())
		conf().set(key, value);
	else
		conf().set(key, value, domain);
}

// "None" is the text the sound font label shows when there is no path, so it counts as unset like
// the empty text. This decides whether the clear button is enabled and whether the key is stored
// or removed.
bool isUnsetPath(const Common::String &label) {
	return label.empty() || label == "None";
}

// The game's GUI options from the domain's "guioptions"; 0 without it.
uint32 guiOptionBitsOf(const Common::String &domain) {
	return domainHasKey("guioptions", domain) ? Common::parseGameGUIOptions(domainGet("guioptions", domain))
	                                          : 0;
}

// The MIDI gain label of a slider value: "1.00" for 100.
Common::String gainText(int value) {
	return Common::String::printf("%.2f", value / 100.0);
}

// How a setting is shown in its control and stored back from it.
enum SettingForm {
	kFormCheckbox,      // a boolean in a check box
	kFormCheckboxIfSet, // the same, unchecked when the domain lacks the key
	kFormVolume,        // an integer in a slider, the number in its label
	kFormMidiGain,      // an integer in a slider, a hundredth of it in its label
	kFormTalkSpeed,     // 0..255 scaled to the slider's range, shown in its label
	kFormGraphicsMode,  // a backend mode's name in the pop-up of mode ids; none removes the key
	kFormRenderMode,    // a render mode's code in the pop-up of render modes
	kFormMusicDriver,   // a driver's name in the pop-up of driver ids; none removes the key
	kFormOplDriver,     // an emulator's name in the pop-up of emulator ids; none removes the key
	kFormOutputRate,    // a rate in the pop-up of rates; "<default>" removes the key
	kFormSoundFont,     // a path in a text with its clear button; "None" removes the key
	kFormSubtitles,     // with "speech_mute", the subtitle mode of the toggle button
	kFormSpeechMute     // shown with "subtitles"
};

// The name of the row whose id is the tag, in a table ending with a null name; null when no row has it.
template <class Row> const char *nameOfTag(const Row *rows, uint32 tag) {
	for (const Row *row = rows; row && row->name; ++row) {
		// Pop-up tags are unsigned, so the id is converted before comparing; an id of -1 would
		// match the tag 0xFFFFFFFF.
		if ((uint32)row->id == tag)
			return row->name;
	}
	return nullptr;
}

// A null name is what nameOfTag gives for a choice without a row. Removing the key then leaves the
// setting to the domains below instead of storing an empty name.
void setNameOrRemove(const char *key, const char *name, const Common::String &domain) {
	if (name)
		domainSet(key, name, domain);
	else
		conf().removeKey(key, domain);
}

// Selects the backend mode the domain names (ignoring case), else "<default>".
void showGraphicsMode(PopUpWidget *popUp, const char *key, const Common::String &domain) {
	// Selected first, so that both a missing key and a name no backend mode has end at
	// "<default>".
	popUp->setSelected(0);
	if (!domainHasKey(key, domain))
		return;
	const Common::String &mode = domainGet(key, domain);
	// The modes follow "<default>" and the separator.
	int entry = 2;
	for (const OSystem::GraphicsModeInfo *gm = g_system->getSupportedGraphicsModes(); gm && gm->name;
	     ++gm, ++entry) {
		if (mode.equalsIgnoreCase(gm->name)) {
			popUp->setSelected(entry);
			return;
		}
	}
}

// Selects the render mode the domain's code names, else "<default>".
void showRenderMode(PopUpWidget *popUp, const char *key, const Common::String &domain) {
	popUp->setSelected(0);
	if (!domainHasKey(key, domain))
		return;
	const Common::RenderMode mode = Common::parseRenderMode(domainGet(key, domain));
	for (int row = 0; Common::g_renderModes[row].code; ++row) {
		if (Common::g_renderModes[row].id == mode) {
			// Entries 0 and 1 are "<default>" and the separator, so row 0 of the table is entry 2
			// and row 3 is entry 5. This holds only while addGraphicControls appends the modes in
			// table order.
			popUp->setSelected(row + 2);
			return;
		}
	}
}

} // namespace

// Ties a configuration key to the control that edits it. The form must fit the control's real
// class, since showSetting and storeSetting cast by it unchecked. The switch is copied when the
// row is built, so rows must be fetched anew after a group is switched on or off.
struct OptionsDialog::SettingBinding {
	const char *key;
	SettingForm form;
	Widget *control;         // null when its group was not added
	StaticTextWidget *label; // a slider's value label
	bool groupOn;            // the switch of the control's group
};

// Indexed by _subtitleMode, in the order getSubtitleMode returns: 0 speech only, 1 both, 2
// subtitles only. The low-resolution table must keep the same order.
const char *const OptionsDialog::_subModeDesc[3] = {"Speech Only", "Speech and Subtitles", "Subtitles Only"};
const char *const OptionsDialog::_lowresSubModeDesc[3] = {"Speech Only", "Speech & Subs", "Subtitles Only"};

// Selects each entry in turn to read its tag, and stops with the matching one selected. With the
// output rates, 22050 stops at entry 3, while 32000 matches nothing and is appended as "32000 Hz".
// A second call with 32000 finds that entry, so it is not added twice.
void selectTagOrAppend(PopUpWidget *popUp, uint32 value, const Common::String &label) {
	for (int i = 0; i < popUp->numEntries(); ++i) {
		popUp->setSelected(i);
		if (popUp->getSelectedTag() == value)
			return;
	}
	popUp->appendEntry(label, value);
	popUp->setSelected(popUp->numEntries() - 1);
}

OptionsDialog::OptionsDialog(const Common::String &domain, const Common::String &name)
    : Dialog(name), _domain(domain), _tabWidget(nullptr), _graphicsTabId(-1) {
	init();
}

OptionsDialog::OptionsDialog(const Common::String &domain, int x, int y, int w, int h)
    : Dialog(x, y, w, h), _domain(domain), _tabWidget(nullptr), _graphicsTabId(-1) {
	init();
}

// Puts every group into the state "not added": null controls and switches off. settingBindings
// relies on the null pointers to leave out the settings of groups that the dialog never creates.
void OptionsDialog::init() {
	_mcFontButton = nullptr;
	_mcFontPath = nullptr;
	_mcFontClearButton = nullptr;
	_graphicSettingsOn = false;
	_grModePopupDesc = nullptr;
	_grModePopup = nullptr;
	_grFullscreenCheckbox = nullptr;
	_grAspectCheckbox = nullptr;
	_grRenderPopupDesc = nullptr;
	_grRenderPopup = nullptr;
	_audioSettingsOn = false;
	_auMidiPopupDesc = nullptr;
	_auMidiPopup = nullptr;
	_auOPLPopupDesc = nullptr;
	_auOPLPopup = nullptr;
	_auSampleRatePopupDesc = nullptr;
	_auSampleRatePopup = nullptr;
	_midiSettingsOn = false;
	_mcMixedCheckbox = nullptr;
	_mcMt32Checkbox = nullptr;
	_mcGSCheckbox = nullptr;
	_mcMidiGainText = nullptr;
	_mcMidiGainSlider = nullptr;
	_mcMidiGainLabel = nullptr;
	_subtitleSettingsOn = false;
	_subToggleDesc = nullptr;
	_subToggleButton = nullptr;
	_subtitleMode = 0;
	_subSubtitleSpeedDesc = nullptr;
	_subSubtitleSpeedSlider = nullptr;
	_subSubtitleSpeedLabel = nullptr;
	_volumeSettingsOn = false;
	_vcMusicText = nullptr;
	_vcMusicSlider = nullptr;
	_vcMusicLabel = nullptr;
	_vcSfxText = nullptr;
	_vcSfxSlider = nullptr;
	_vcSfxLabel = nullptr;
	_vcSpeechText = nullptr;
	_vcSpeechSlider = nullptr;
	_vcSpeechLabel = nullptr;
	_vcMuteCheckbox = nullptr;
	// Read here already because the methods that enable or disable groups consult these bits and
	// may run before open, which reads them again.
	_guiOptionBits = guiOptionBitsOf(_domain);
}

// The order of entries matters: "<default>" is entry 0, the separator entry 1 and the modes start
// at 2, as showGraphicsMode and showRenderMode count on. In the graphics mode pop-up the first two
// both carry the tag -1, which storeSetting turns into removing the key.
void OptionsDialog::addGraphicControls(GuiObject *boss, const Common::String &prefix) {
	_grModePopupDesc = new StaticTextWidget(boss, prefix + "grModePopupDesc", "Graphics mode:");
	_grModePopup = new PopUpWidget(boss, prefix + "grModePopup");
	_grModePopup->appendEntry("<default>", (uint32)-1);
	_grModePopup->appendEntry("", (uint32)-1);
	for (const OSystem::GraphicsModeInfo *gm = g_system->getSupportedGraphicsModes(); gm && gm->name; ++gm)
		_grModePopup->appendEntry(gm->description, (uint32)gm->id);

	_grRenderPopupDesc = new StaticTextWidget(boss, prefix + "grRenderPopupDesc", "Render mode:");
	_grRenderPopup = new PopUpWidget(boss, prefix + "grRenderPopup");
	// Unlike in the pop-up above, "<default>" has a tag of its own here: choosing it stores a
	// value, while the separator's -1 leaves the key untouched.
	_grRenderPopup->appendEntry("<default>", Common::kRenderDefault);
	_grRenderPopup->appendEntry("", (uint32)-1);
	for (const Common::RenderModeDescription *rm = Common::g_renderModes; rm->code; ++rm)
		_grRenderPopup->appendEntry(rm->description, (uint32)rm->id);

	_grFullscreenCheckbox =
	    new CheckboxWidget(boss, prefix + "grFullscreenCheckbox", "Fullscreen mode", 0, 0);
	_grAspectCheckbox =
	    new CheckboxWidget(boss, prefix + "grAspectCheckbox", "Aspect ratio correction", 0, 0);
	_graphicSettingsOn = true;
}

// Fills the pop-ups from tables that end with a null name. The tags are the ids themselves, so
// showSetting can select by tag without knowing the order of the entries, and storeSetting can
// look the name up again with nameOfTag.
void OptionsDialog::addAudioControls(GuiObject *boss, const Common::String &prefix) {
	_auMidiPopupDesc = new StaticTextWidget(boss, prefix + "auMidiPopupDesc", "Music driver:");
	_auMidiPopup = new PopUpWidget(boss, prefix + "auMidiPopup");
	for (const MusicDriverEntry *md = MidiDriver::getAvailableMidiDrivers(); md->name; ++md)
		_auMidiPopup->appendEntry(md->description, (uint32)md->id);

	_auOPLPopupDesc = new StaticTextWidget(boss, prefix + "auOPLPopupDesc", "AdLib emulator:");
	_auOPLPopup = new PopUpWidget(boss, prefix + "auOPLPopup");
	for (const OPL::Config::EmulatorEntry *e = OPL::Config::getAvailable(); e->name; ++e)
		_auOPLPopup->appendEntry(e->description, (uint32)e->id);

	_auSampleRatePopupDesc = new StaticTextWidget(boss, prefix + "auSampleRatePopupDesc", "Output rate:");
	_auSampleRatePopup = new PopUpWidget(boss, prefix + "auSampleRatePopup");
	for (const OutputRate &rate : kOutputRates)
		_auSampleRatePopup->appendEntry(rate.label, (uint32)rate.value);
	_audioSettingsOn = true;
}

void OptionsDialog::addMIDIControls(GuiObject *boss, const Common::String &prefix) {
	_mcFontButton = new ButtonWidget(boss, prefix + "mcFontButton", "SoundFont:", kChooseSoundFontCmd, 0);
	_mcFontPath = new StaticTextWidget(boss, prefix + "mcFontPath", "None");
	_mcFontClearButton = new ButtonWidget(boss, prefix + "mcFontClearButton", "C", kClearSoundFontCmd, 0);
	_mcMixedCheckbox = new CheckboxWidget(boss, prefix + "mcMixedCheckbox", "Mixed AdLib/MIDI mode", 0, 0);
	_mcMt32Checkbox =
	    new CheckboxWidget(boss, prefix + "mcMt32Checkbox", "True Roland MT-32 (disable GM emulation)", 0, 0);
	_mcGSCheckbox = new CheckboxWidget(boss, prefix + "mcGSCheckbox", "Enable Roland GS Mode", 0, 0);
	_mcMidiGainText = new StaticTextWidget(boss, prefix + "mcMidiGainText", "MIDI gain:");
	_mcMidiGainSlider = new SliderWidget(boss, prefix + "mcMidiGainSlider", kMidiGainChanged);
	_mcMidiGainSlider->setMinValue(0);
	// The slider works in hundredths, so its range 0 to 1000 reads as 0.00 to 10.00 in the label,
	// and a gain of 1.00 is stored as 100.
	_mcMidiGainSlider->setMaxValue(1000);
	_mcMidiGainLabel = new StaticTextWidget(boss, prefix + "mcMidiGainLabel", "1.00");
	_midiSettingsOn = true;
}

// Creates the volume sliders with their mute box. The "100%" in the labels is only a first text:
// showSetting and the slider commands replace it with the slider's plain number, from 0 to 256.
void OptionsDialog::addVolumeControls(GuiObject *boss, const Common::String &prefix) {
	_vcMusicText = new StaticTextWidget(boss, prefix + "vcMusicText", "Music volume:");
	_vcMusicSlider = new SliderWidget(boss, prefix + "vcMusicSlider", kMusicVolumeChanged);
	_vcMusicLabel = new StaticTextWidget(boss, prefix + "vcMusicLabel", "100%");
	_vcMuteCheckbox = new CheckboxWidget(boss, prefix + "vcMuteCheckbox", "Mute All", kMuteAllChanged, 0);
	_vcSfxText = new StaticTextWidget(boss, prefix + "vcSfxText", "SFX volume:");
	_vcSfxSlider = new SliderWidget(boss, prefix + "vcSfxSlider", kSfxVolumeChanged);
	_vcSfxLabel = new StaticTextWidget(boss, prefix + "vcSfxLabel", "100%");
	_vcSpeechText = new StaticTextWidget(boss, prefix + "vcSpeechText", "Speech volume:");
	_vcSpeechSlider = new SliderWidget(boss, prefix + "vcSpeechSlider", kSpeechVolumeChanged);
	_vcSpeechLabel = new StaticTextWidget(boss, prefix + "vcSpeechLabel", "100%");
	SliderWidget *sliders[] = {_vcMusicSlider, _vcSfxSlider, _vcSpeechSlider};
	for (SliderWidget *slider : sliders) {
		slider->setMinValue(0);
		slider->setMaxValue(256);
	}
	_vcMusicLabel->setFlags(kWidgetFlagRestoreBackground);
	_vcSfxLabel->setFlags(kWidgetFlagRestoreBackground);
	_vcSpeechLabel->setFlags(kWidgetFlagRestoreBackground);
	_volumeSettingsOn = true;
}

// The slider's maximum is up to the caller, because "talkspeed" is kept as 0 to 255 whatever the
// slider's range; showSetting and storeSetting convert between the two. The button gets its text
// when the setting is shown.
void OptionsDialog::addSubtitleControls(GuiObject *boss, const Common::String &prefix, int maxSliderVal) {
	_subToggleDesc = new StaticTextWidget(boss, prefix + "subToggleDesc", "Text and Speech:");
	_subToggleButton = new ButtonWidget(boss, prefix + "subToggleButton", "", kSubtitleToggle, 0);
	_subSubtitleSpeedDesc = new StaticTextWidget(boss, prefix + "subSubtitleSpeedDesc", "Subtitle speed:");
	_subSubtitleSpeedSlider =
	    new SliderWidget(boss, prefix + "subSubtitleSpeedSlider", kSubtitleSpeedChanged);
	_subSubtitleSpeedSlider->setMinValue(0);
	_subSubtitleSpeedSlider->setMaxValue(maxSliderVal);
	_subSubtitleSpeedLabel = new StaticTextWidget(boss, prefix + "subSubtitleSpeedLabel", "100%");
	_subSubtitleSpeedLabel->setFlags(kWidgetFlagRestoreBackground);
	_subtitleSettingsOn = true;
}

// Enables or disables the group, which must have been added, as the controls are used without a
// null check. The switch matters beyond the looks: when the dialog closes with OK, a group that is
// off has its keys removed from the domain instead of stored.
void OptionsDialog::setGraphicSettingsState(bool enabled) {
	_graphicSettingsOn = enabled;
	_grModePopupDesc->setEnabled(enabled);
	_grModePopup->setEnabled(enabled);
	_grRenderPopupDesc->setEnabled(enabled);
	_grRenderPopup->setEnabled(enabled);
	_grFullscreenCheckbox->setEnabled(enabled);
	_grAspectCheckbox->setEnabled(enabled);
}

// Works as for the graphics group: the audio controls must exist, and the switch decides between
// storing and removing their keys.
void OptionsDialog::setAudioSettingsState(bool enabled) {
	_audioSettingsOn = enabled;
	_auMidiPopupDesc->setEnabled(enabled);
	_auMidiPopup->setEnabled(enabled);
	_auOPLPopupDesc->setEnabled(enabled);
	_auOPLPopup->setEnabled(enabled);
	_auSampleRatePopupDesc->setEnabled(enabled);
	_auSampleRatePopup->setEnabled(enabled);
}

// A game marked as having no MIDI keeps the group off whatever the caller asks, so OK then removes
// the MIDI keys from its domain.
void OptionsDialog::setMIDISettingsState(bool enabled) {
	if (_guiOptionBits & Common::kGUIOptionNoMIDI)
		enabled = false;
	_midiSettingsOn = enabled;
	_mcFontButton->setEnabled(enabled);
	_mcFontPath->setEnabled(enabled);
	// Clearing makes sense only while a path is shown, so this button also depends on the label's
	// current text.
	_mcFontClearButton->setEnabled(enabled && !isUnsetPath(_mcFontPath->getLabel()));
	_mcMixedCheckbox->setEnabled(enabled);
	_mcMt32Checkbox->setEnabled(enabled);
	_mcGSCheckbox->setEnabled(enabled);
	_mcMidiGainText->setEnabled(enabled);
	_mcMidiGainSlider->setEnabled(enabled);
	_mcMidiGainLabel->setEnabled(enabled);
}

// The mute box follows the group's switch alone, so that muting can be undone; the sliders also
// need the box unchecked. Muting does not turn the switch off, so OK still stores the volumes
// along with "mute".
void OptionsDialog::setVolumeSettingsState(bool enabled) {
	_volumeSettingsOn = enabled;
	_vcMuteCheckbox->setEnabled(enabled);
	const bool unmuted = enabled && !_vcMuteCheckbox->getState();
	// Each slider also depends on whether the game has that kind of sound. A slider disabled for
	// this reason still belongs to the group, and its value is stored with the others.
	const bool music = unmuted && !(_guiOptionBits & Common::kGUIOptionNoMusic);
	const bool sfx = unmuted && !(_guiOptionBits & Common::kGUIOptionNoSFX);
	const bool speech = unmuted && !(_guiOptionBits & Common::kGUIOptionNoSpeech);
	_vcMusicText->setEnabled(music);
	_vcMusicSlider->setEnabled(music);
	_vcMusicLabel->setEnabled(music);
	_vcSfxText->setEnabled(sfx);
	_vcSfxSlider->setEnabled(sfx);
	_vcSfxLabel->setEnabled(sfx);
	_vcSpeechText->setEnabled(speech);
	_vcSpeechSlider->setEnabled(speech);
	_vcSpeechLabel->setEnabled(speech);
}

// The toggle is enabled only if the game has both speech and subtitles, since otherwise
// getSubtitleMode allows just one mode. The speed controls need only subtitles, so a game without
// speech can still set its speed.
void OptionsDialog::setSubtitleSettingsState(bool enabled) {
	_subtitleSettingsOn = enabled;
	const bool noSubs = (_guiOptionBits & Common::kGUIOptionNoSubtitles) != 0;
	const bool toggle = enabled && !noSubs && !(_guiOptionBits & Common::kGUIOptionNoSpeech);
	_subToggleDesc->setEnabled(toggle);
	_subToggleButton->setEnabled(toggle);
	const bool speed = enabled && !noSubs;
	_subSubtitleSpeedDesc->setEnabled(speed);
	_subSubtitleSpeedSlider->setEnabled(speed);
	_subSubtitleSpeedLabel->setEnabled(speed);
}

// Turns the two stored booleans into an index of _subModeDesc. The game's options come first:
// without subtitles the mode is 0, and this wins even if speech is missing too; without speech it
// is 2. Otherwise unmuted speech gives 1 with subtitles and 0 without, and muted speech gives 2,
// with a warning if subtitles are off as well.
int OptionsDialog::getSubtitleMode(bool subtitles, bool speechMute) const {
	if (_guiOptionBits & Common::kGUIOptionNoSubtitles)
		return 0;
	if (_guiOptionBits & Common::kGUIOptionNoSpeech)
		return 2;
	if (!speechMute)
		return subtitles ? 1 : 0;
	if (!subtitles)
		warning("Wrong configuration: Both subtitles and speech are off. Assuming subtitles only");
	return 2;
}

// Keeps labels and enabled states in step with the controls while the user works. Nothing is
// written to the configuration here; close reads the final values from the widgets.
void OptionsDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
		case kClearSoundFontCmd:
			// The label is the only place the chosen path is held, so setting it to "None" is what
			// makes storeSetting remove the key.
			_mcFontPath->setLabel("None");
			_mcFontClearButton->setEnabled(false);
			draw();
			break;
		case kMidiGainChanged:
			_mcMidiGainLabel->setLabel(gainText(_mcMidiGainSlider->getValue()));
			_mcMidiGainLabel->draw();
			break;
		case kMuteAllChanged:
			// Recomputes which sliders are enabled from the box's new state; their values stay,
			// ready for unmuting.
			setVolumeSettingsState(true);
			draw();
			break;
		case kMusicVolumeChanged:
			_vcMusicLabel->setValue(_vcMusicSlider->getValue());
			_vcMusicLabel->draw();
			break;
		case kSfxVolumeChanged:
			_vcSfxLabel->setValue(_vcSfxSlider->getValue());
			_vcSfxLabel->draw();
			break;
		case kSpeechVolumeChanged:
			_vcSpeechLabel->setValue(_vcSpeechSlider->getValue());
			_vcSpeechLabel->draw();
			break;
		case kOKCmd:
			// Must come before close, which stores the settings only when the result is positive.
			setResult(1);
			close();
			break;
		case kSubtitleSpeedChanged:
			_subSubtitleSpeedLabel->setValue(_subSubtitleSpeedSlider->getValue());
			_subSubtitleSpeedLabel->draw();
			break;
		case kSubtitleToggle: {
			// Steps through 0, 1, 2 and back to 0.
			_subtitleMode = (_subtitleMode + 1) % 3;
			const bool wide = g_system->getOverlayWidth() > 320;
			_subToggleButton->setLabel(wide ? _subModeDesc[_subtitleMode]
			                                : _lowresSubModeDesc[_subtitleMode]);
			_subToggleButton->draw();
			_subSubtitleSpeedDesc->draw();
			_subSubtitleSpeedSlider->draw();
			_subSubtitleSpeedLabel->draw();
			break;
		}
		default:
			Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

void OptionsDialog::reflowLayout() {
	// An id of -1 or a null tab widget means there is no graphics tab to rename. The title is
	// changed before the base class lays the dialog out, so the layout works with the new text.
	if (_graphicsTabId != -1 && _tabWidget)
		_tabWidget->setTabTitle(_graphicsTabId, g_system->getOverlayWidth() > 320 ? "Graphics" : "GFX");
	Dialog::reflowLayout();
}

// The one table that both opening and closing go through, so a control and its key cannot be
// paired differently in the two directions. A new setting needs a row here; a new form also needs
// a case in showSetting and in storeSetting. "subtitles" and "speech_mute" share one button and
// one mode.
Common::Array<OptionsDialog::SettingBinding> OptionsDialog::settingBindings() const {
	const SettingBinding rows[] = {
	    {"fullscreen", kFormCheckbox, _grFullscreenCheckbox, nullptr, _graphicSettingsOn},
	    {"aspect_ratio", kFormCheckbox, _grAspectCheckbox, nullptr, _graphicSettingsOn},
	    {"gfx_mode", kFormGraphicsMode, _grModePopup, nullptr, _graphicSettingsOn},
	    {"render_mode", kFormRenderMode, _grRenderPopup, nullptr, _graphicSettingsOn},
	    {"music_volume", kFormVolume, _vcMusicSlider, _vcMusicLabel, _volumeSettingsOn},
	    {"sfx_volume", kFormVolume, _vcSfxSlider, _vcSfxLabel, _volumeSettingsOn},
	    {"speech_volume", kFormVolume, _vcSpeechSlider, _vcSpeechLabel, _volumeSettingsOn},
	    {"mute", kFormCheckboxIfSet, _vcMuteCheckbox, nullptr, _volumeSettingsOn},
	    {"music_driver", kFormMusicDriver, _auMidiPopup, nullptr, _audioSettingsOn},
	    {"opl_driver", kFormOplDriver, _auOPLPopup, nullptr, _audioSettingsOn},
	    {"output_rate", kFormOutputRate, _auSampleRatePopup, nullptr, _audioSettingsOn},
	    {"multi_midi", kFormCheckbox, _mcMixedCheckbox, nullptr, _midiSettingsOn},
	    {"native_mt32", kFormCheckbox, _mcMt32Checkbox, nullptr, _midiSettingsOn},
	    {"enable_gs", kFormCheckbox, _mcGSCheckbox, nullptr, _midiSettingsOn},
	    {"midi_gain", kFormMidiGain, _mcMidiGainSlider, _mcMidiGainLabel, _midiSettingsOn},
	    {"soundfont", kFormSoundFont, _mcFontPath, nullptr, _midiSettingsOn},
	    {"subtitles", kFormSubtitles, _subToggleButton, nullptr, _subtitleSettingsOn},
	    {"speech_mute", kFormSpeechMute, _subToggleButton, nullptr, _subtitleSettingsOn},
	    {"talkspeed", kFormTalkSpeed, _subSubtitleSpeedSlider, _subSubtitleSpeedLabel, _subtitleSettingsOn},
	};
	Common::Array<SettingBinding> bindings;
	for (const SettingBinding &row : rows) {
		// A null control means the group was never added. Its keys are then neither shown, stored
		// nor removed, unlike those of a group that exists but is switched off.
		if (row.control)
			bindings.push_back(row);
	}
	return bindings;
}

// Reads one key into its control, casting the control by the setting's form. It is the counterpart
// of storeSetting, and the two must agree on how each form is scaled and named.
void OptionsDialog::showSetting(const SettingBinding &setting) {
	const char *const key = setting.key;
	switch (setting.form) {
		case kFormCheckbox:
			static_cast<CheckboxWidget *>(setting.control)->setState(conf().getBool(key, _domain));
			break;
		case kFormCheckboxIfSet:
			// Opening writes nothing: a missing key just shows unchecked.
			static_cast<CheckboxWidget *>(setting.control)
			    ->setState(domainHasKey(key, _domain) && conf().getBool(key, _domain));
			break;
		case kFormVolume: {
			SliderWidget *slider = static_cast<SliderWidget *>(setting.control);
			slider->setValue(conf().getInt(key, _domain));
			// The label takes the slider's own value rather than the stored one, so the two always
			// agree.
			setting.label->setValue(slider->getValue());
			break;
		}
		case kFormMidiGain: {
			SliderWidget *slider = static_cast<SliderWidget *>(setting.control);
			slider->setValue(conf().getInt(key, _domain));
			setting.label->setLabel(gainText(slider->getValue()));
			break;
		}
		case kFormTalkSpeed: {
			SliderWidget *slider = static_cast<SliderWidget *>(setting.control);
			// Adding 127, about half of 255, rounds to the nearest step. For a slider up to 100, a
			// stored 128 gives 12800 + 127 = 12927, and divided by 255 that is 50.
			const int value = (conf().getInt(key, _domain) * slider->getMaxValue() + 127) / 255;
			slider->setValue(value);
			setting.label->setValue(value);
			break;
		}
		case kFormGraphicsMode:
			showGraphicsMode(static_cast<PopUpWidget *>(setting.control), key, _domain);
			break;
		case kFormRenderMode:
			showRenderMode(static_cast<PopUpWidget *>(setting.control), key, _domain);
			break;
		case kFormMusicDriver:
			static_cast<PopUpWidget *>(setting.control)
			    ->setSelectedTag((uint32)MidiDriver::parseMusicDriver(domainGet(key, _domain)));
			break;
		case kFormOplDriver: {
			const int id = OPL::Config::parse(domainGet(key, _domain));
			// A negative id from the parser falls back to the entry with tag 0.
			static_cast<PopUpWidget *>(setting.control)->setSelectedTag((uint32)(id < 0 ? 0 : id));
			break;
		}
		case kFormOutputRate: {
			// A stored rate outside the table stays as it is, shown as an entry of its own.
			const int rate = conf().getInt(key, _domain);
			selectTagOrAppend(static_cast<PopUpWidget *>(setting.control), (uint32)rate,
			                  Common::String::printf("%d Hz", rate));
			break;
		}
		case kFormSoundFont: {
			const Common::String &path = domainGet(key, _domain);
			// The value found may come from a domain below, so the key's presence is checked too.
			// Otherwise an inherited path would appear as this domain's own, and OK would copy it
			// there.
			const bool set = !path.empty() && domainHasKey(key, _domain);
			static_cast<StaticTextWidget *>(setting.control)->setLabel(set ? path : Common::String("None"));
			_mcFontClearButton->setEnabled(set);
			break;
		}
		case kFormSubtitles:
			// Both keys are needed at once to find the mode, which is why the row for
			// "speech_mute" has nothing left to show.
			_subtitleMode =
			    getSubtitleMode(conf().getBool("subtitles", _domain), conf().getBool("speech_mute", _domain));
			_subToggleButton->setLabel(_subModeDesc[_subtitleMode]);
			break;
		case kFormSpeechMute:
			// Read with "subtitles".
			break;
	}
}

// Writes one control's value to its key, or removes the key when the choice stands for "use the
// default". Called from close only for groups that are switched on; flushing to disk is left to
// the caller.
void OptionsDialog::storeSetting(const SettingBinding &setting) {
	const char *const key = setting.key;
	switch (setting.form) {
		case kFormCheckbox:
		case kFormCheckboxIfSet:
			conf().setBool(key, static_cast<CheckboxWidget *>(setting.control)->getState(), _domain);
			break;
		case kFormVolume:
		case kFormMidiGain:
			conf().setInt(key, static_cast<SliderWidget *>(setting.control)->getValue(), _domain);
			break;
		case kFormTalkSpeed: {
			const SliderWidget *slider = static_cast<SliderWidget *>(setting.control);
			const int maxValue = slider->getMaxValue();
			// The reverse of the scaling in showSetting, rounded by adding half the divisor: 50 on
			// a slider up to 100 gives 12750 + 50 = 12800, and divided by 100 that is 128 again. A
			// maximum of 0 would divide by zero, so 0 is stored instead.
			conf().setInt(key, maxValue > 0 ? (slider->getValue() * 255 + maxValue / 2) / maxValue : 0,
			              _domain);
			break;
		}
		case kFormGraphicsMode: {
			// Read as signed so that the -1 of "<default>" and the separator can be told from real
			// mode ids; either one removes the key.
			const int tag = (int)static_cast<PopUpWidget *>(setting.control)->getSelectedTag();
			setNameOrRemove(
			    key, tag >= 0 ? nameOfTag(g_system->getSupportedGraphicsModes(), (uint32)tag) : nullptr,
			    _domain);
			break;
		}
		case kFormRenderMode: {
			// "<default>" stores the empty code; the separator stores nothing.
			const int tag = (int)static_cast<PopUpWidget *>(setting.control)->getSelectedTag();
			if (tag >= 0) {
				const char *code = Common::getRenderModeCode((Common::RenderMode)tag);
				domainSet(key, code ? code : "", _domain);
			}
			break;
		}
		case kFormMusicDriver:
			setNameOrRemove(key,
			                nameOfTag(MidiDriver::getAvailableMidiDrivers(),
			                          static_cast<PopUpWidget *>(setting.control)->getSelectedTag()),
			                _domain);
			break;
		case kFormOplDriver:
			setNameOrRemove(key,
			                nameOfTag(OPL::Config::getAvailable(),
			                          static_cast<PopUpWidget *>(setting.control)->getSelectedTag()),
			                _domain);
			break;
		case kFormOutputRate: {
			const int rate = (int)static_cast<PopUpWidget *>(setting.control)->getSelectedTag();
			// Tag 0 belongs to "<default>"; a literal 0 is not stored as a rate.
			if (rate == 0)
				conf().removeKey(key, _domain);
			else
				conf().setInt(key, rate, _domain);
			break;
		}
		case kFormSoundFont: {
			const Common::String &path = static_cast<StaticTextWidget *>(setting.control)->getLabel();
			if (isUnsetPath(path))
				conf().removeKey(key, _domain);
			else
				domainSet(key, path, _domain);
			break;
		}
		case kFormSubtitles:
			// With the "speech_mute" case this undoes getSubtitleMode: mode 0 stores false and
			// false, mode 1 true and false, mode 2 true and true. The pair of subtitles off and
			// speech muted, which getSubtitleMode warns about, is therefore never written.
			conf().setBool(key, _subtitleMode != 0, _domain);
			break;
		case kFormSpeechMute:
			conf().setBool(key, _subtitleMode == 2, _domain);
			break;
	}
}

void OptionsDialog::open() {
	Dialog::open();
	// Clears the result of an earlier OK; without this, reopening the same dialog and cancelling
	// would still store the settings.
	setResult(0);
	// Has to precede the loop, because showing the subtitle setting consults these bits.
	_guiOptionBits = guiOptionBitsOf(_domain);
	for (const SettingBinding &setting : settingBindings())
		showSetting(setting);
}

// Stores the settings only after a positive result, then closes. The bindings are fetched at this
// point, so they carry the switches as they stand now rather than as they were when the dialog
// opened.
void OptionsDialog::close() {
	if (getResult() > 0) {
		// A switched-off group leaves its settings to the domains below.
		for (const SettingBinding &setting : settingBindings()) {
			if (setting.groupOn)
				storeSetting(setting);
			else
				conf().removeKey(setting.key, _domain);
		}
		// Written once after the loop, so the file receives all the changes together.
		conf().flushToDisk();
	}
	Dialog::close();
}

} // End of namespace GUI
