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

struct OutputRate {
	const char *label;
	int value;
};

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

bool isUnsetPath(const Common::String &label) {
	return label.empty() || label == "None";
}

} // namespace

const char *const OptionsDialog::_subModeDesc[3] = {"Speech Only", "Speech and Subtitles", "Subtitles Only"};
const char *const OptionsDialog::_lowresSubModeDesc[3] = {"Speech Only", "Speech & Subs", "Subtitles Only"};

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
	_guiOptionBits = domainHasKey("guioptions", _domain)
	                     ? Common::parseGameGUIOptions(domainGet("guioptions", _domain))
	                     : 0;
}

void OptionsDialog::addGraphicControls(GuiObject *boss, const Common::String &prefix) {
	_grModePopupDesc = new StaticTextWidget(boss, prefix + "grModePopupDesc", "Graphics mode:");
	_grModePopup = new PopUpWidget(boss, prefix + "grModePopup");
	_grModePopup->appendEntry("<default>", (uint32)-1);
	_grModePopup->appendEntry("", (uint32)-1);
	for (const OSystem::GraphicsModeInfo *gm = g_system->getSupportedGraphicsModes(); gm && gm->name; ++gm)
		_grModePopup->appendEntry(gm->description, (uint32)gm->id);

	_grRenderPopupDesc = new StaticTextWidget(boss, prefix + "grRenderPopupDesc", "Render mode:");
	_grRenderPopup = new PopUpWidget(boss, prefix + "grRenderPopup");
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
	_mcMidiGainSlider->setMaxValue(1000);
	_mcMidiGainLabel = new StaticTextWidget(boss, prefix + "mcMidiGainLabel", "1.00");
	_midiSettingsOn = true;
}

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

void OptionsDialog::setGraphicSettingsState(bool enabled) {
	_graphicSettingsOn = enabled;
	_grModePopupDesc->setEnabled(enabled);
	_grModePopup->setEnabled(enabled);
	_grRenderPopupDesc->setEnabled(enabled);
	_grRenderPopup->setEnabled(enabled);
	_grFullscreenCheckbox->setEnabled(enabled);
	_grAspectCheckbox->setEnabled(enabled);
}

void OptionsDialog::setAudioSettingsState(bool enabled) {
	_audioSettingsOn = enabled;
	_auMidiPopupDesc->setEnabled(enabled);
	_auMidiPopup->setEnabled(enabled);
	_auOPLPopupDesc->setEnabled(enabled);
	_auOPLPopup->setEnabled(enabled);
	_auSampleRatePopupDesc->setEnabled(enabled);
	_auSampleRatePopup->setEnabled(enabled);
}

void OptionsDialog::setMIDISettingsState(bool enabled) {
	if (_guiOptionBits & Common::kGUIOptionNoMIDI)
		enabled = false;
	_midiSettingsOn = enabled;
	_mcFontButton->setEnabled(enabled);
	_mcFontPath->setEnabled(enabled);
	_mcFontClearButton->setEnabled(enabled && !isUnsetPath(_mcFontPath->getLabel()));
	_mcMixedCheckbox->setEnabled(enabled);
	_mcMt32Checkbox->setEnabled(enabled);
	_mcGSCheckbox->setEnabled(enabled);
	_mcMidiGainText->setEnabled(enabled);
	_mcMidiGainSlider->setEnabled(enabled);
	_mcMidiGainLabel->setEnabled(enabled);
}

void OptionsDialog::setVolumeSettingsState(bool enabled) {
	_volumeSettingsOn = enabled;
	_vcMuteCheckbox->setEnabled(enabled);
	const bool unmuted = enabled && !_vcMuteCheckbox->getState();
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

void OptionsDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
		case kClearSoundFontCmd:
			_mcFontPath->setLabel("None");
			_mcFontClearButton->setEnabled(false);
			draw();
			break;
		case kMidiGainChanged:
			_mcMidiGainLabel->setLabel(Common::String::printf("%.2f", _mcMidiGainSlider->getValue() / 100.0));
			_mcMidiGainLabel->draw();
			break;
		case kMuteAllChanged:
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
			setResult(1);
			close();
			break;
		case kSubtitleSpeedChanged:
			_subSubtitleSpeedLabel->setValue(_subSubtitleSpeedSlider->getValue());
			_subSubtitleSpeedLabel->draw();
			break;
		case kSubtitleToggle: {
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
	if (_graphicsTabId != -1 && _tabWidget)
		_tabWidget->setTabTitle(_graphicsTabId, g_system->getOverlayWidth() > 320 ? "Graphics" : "GFX");
	Dialog::reflowLayout();
}

void OptionsDialog::open() {
	Dialog::open();
	setResult(0);
	_guiOptionBits = domainHasKey("guioptions", _domain)
	                     ? Common::parseGameGUIOptions(domainGet("guioptions", _domain))
	                     : 0;

	if (_grModePopup) {
		_grModePopup->setSelected(0);
		if (domainHasKey("gfx_mode", _domain)) {
			const Common::String &mode = domainGet("gfx_mode", _domain);
			int entry = 2;
			for (const OSystem::GraphicsModeInfo *gm = g_system->getSupportedGraphicsModes(); gm && gm->name;
			     ++gm, ++entry) {
				if (mode.equalsIgnoreCase(gm->name)) {
					_grModePopup->setSelected(entry);
					break;
				}
			}
		}
		_grRenderPopup->setSelected(0);
		if (domainHasKey("render_mode", _domain)) {
			const Common::RenderMode mode = Common::parseRenderMode(domainGet("render_mode", _domain));
			for (int row = 0; Common::g_renderModes[row].code; ++row) {
				if (Common::g_renderModes[row].id == mode) {
					_grRenderPopup->setSelected(row + 2);
					break;
				}
			}
		}
		_grFullscreenCheckbox->setState(conf().getBool("fullscreen", _domain));
		_grAspectCheckbox->setState(conf().getBool("aspect_ratio", _domain));
	}

	if (_auMidiPopup)
		_auMidiPopup->setSelectedTag(
		    (uint32)MidiDriver::parseMusicDriver(domainGet("music_driver", _domain)));

	if (_auOPLPopup) {
		int id = OPL::Config::parse(domainGet("opl_driver", _domain));
		_auOPLPopup->setSelectedTag((uint32)(id < 0 ? 0 : id));
	}

	if (_auSampleRatePopup) {
		// A stored rate outside the table stays as it is, shown as an entry of its own.
		const int rate = conf().getInt("output_rate", _domain);
		selectTagOrAppend(_auSampleRatePopup, (uint32)rate, Common::String::printf("%d Hz", rate));
	}

	if (_mcMidiGainSlider) {
		_mcMixedCheckbox->setState(conf().getBool("multi_midi", _domain));
		_mcMt32Checkbox->setState(conf().getBool("native_mt32", _domain));
		_mcGSCheckbox->setState(conf().getBool("enable_gs", _domain));
		const Common::String &soundFont = domainGet("soundfont", _domain);
		if (!soundFont.empty() && domainHasKey("soundfont", _domain)) {
			_mcFontPath->setLabel(soundFont);
			_mcFontClearButton->setEnabled(true);
		} else {
			_mcFontPath->setLabel("None");
			_mcFontClearButton->setEnabled(false);
		}
		_mcMidiGainSlider->setValue(conf().getInt("midi_gain", _domain));
		_mcMidiGainLabel->setLabel(Common::String::printf("%.2f", _mcMidiGainSlider->getValue() / 100.0));
	}

	if (_vcMusicSlider) {
		struct {
			SliderWidget *slider;
			StaticTextWidget *label;
			const char *key;
		} volumes[] = {{_vcMusicSlider, _vcMusicLabel, "music_volume"},
		               {_vcSfxSlider, _vcSfxLabel, "sfx_volume"},
		               {_vcSpeechSlider, _vcSpeechLabel, "speech_volume"}};
		for (auto &v : volumes) {
			v.slider->setValue(conf().getInt(v.key, _domain));
			v.label->setValue(v.slider->getValue());
		}
		// Opening writes nothing: a missing "mute" just shows unchecked.
		_vcMuteCheckbox->setState(domainHasKey("mute", _domain) && conf().getBool("mute", _domain));
	}

	if (_subToggleButton) {
		_subtitleMode =
		    getSubtitleMode(conf().getBool("subtitles", _domain), conf().getBool("speech_mute", _domain));
		_subToggleButton->setLabel(_subModeDesc[_subtitleMode]);
		const int maxValue = _subSubtitleSpeedSlider->getMaxValue();
		const int value = (conf().getInt("talkspeed", _domain) * maxValue + 127) / 255;
		_subSubtitleSpeedSlider->setValue(value);
		_subSubtitleSpeedLabel->setValue(value);
	}
}

void OptionsDialog::close() {
	if (getResult() > 0) {
		if (_grModePopup) {
			if (_graphicSettingsOn) {
				conf().setBool("fullscreen", _grFullscreenCheckbox->getState(), _domain);
				conf().setBool("aspect_ratio", _grAspectCheckbox->getState(), _domain);
				const int tag = (int)_grModePopup->getSelectedTag();
				const char *name = nullptr;
				for (const OSystem::GraphicsModeInfo *gm = g_system->getSupportedGraphicsModes();
				     tag >= 0 && gm && gm->name; ++gm) {
					if (gm->id == tag) {
						name = gm->name;
						break;
					}
				}
				if (name)
					domainSet("gfx_mode", name, _domain);
				else
					conf().removeKey("gfx_mode", _domain);
				const int renderTag = (int)_grRenderPopup->getSelectedTag();
				if (renderTag >= 0) {
					const char *code = Common::getRenderModeCode((Common::RenderMode)renderTag);
					domainSet("render_mode", code ? code : "", _domain);
				}
			} else {
				conf().removeKey("fullscreen", _domain);
				conf().removeKey("aspect_ratio", _domain);
				conf().removeKey("gfx_mode", _domain);
				conf().removeKey("render_mode", _domain);
			}
		}

		if (_vcMusicSlider) {
			if (_volumeSettingsOn) {
				conf().setInt("music_volume", _vcMusicSlider->getValue(), _domain);
				conf().setInt("sfx_volume", _vcSfxSlider->getValue(), _domain);
				conf().setInt("speech_volume", _vcSpeechSlider->getValue(), _domain);
				conf().setBool("mute", _vcMuteCheckbox->getState(), _domain);
			} else {
				conf().removeKey("music_volume", _domain);
				conf().removeKey("sfx_volume", _domain);
				conf().removeKey("speech_volume", _domain);
				conf().removeKey("mute", _domain);
			}
		}

		if (_auMidiPopup) {
			const char *name = nullptr;
			for (const MusicDriverEntry *md = MidiDriver::getAvailableMidiDrivers();
			     _audioSettingsOn && md->name; ++md) {
				if ((uint32)md->id == _auMidiPopup->getSelectedTag()) {
					name = md->name;
					break;
				}
			}
			if (name)
				domainSet("music_driver", name, _domain);
			else
				conf().removeKey("music_driver", _domain);
		}

		if (_auOPLPopup) {
			const char *name = nullptr;
			for (const OPL::Config::EmulatorEntry *e = OPL::Config::getAvailable();
			     _audioSettingsOn && e->name; ++e) {
				if ((uint32)e->id == _auOPLPopup->getSelectedTag()) {
					name = e->name;
					break;
				}
			}
			if (name)
				domainSet("opl_driver", name, _domain);
			else
				conf().removeKey("opl_driver", _domain);
		}

		if (_auSampleRatePopup) {
			const int rate = (int)_auSampleRatePopup->getSelectedTag();
			if (!_audioSettingsOn || rate == 0)
				conf().removeKey("output_rate", _domain);
			else
				conf().setInt("output_rate", rate, _domain);
		}

		if (_mcMidiGainSlider) {
			if (_midiSettingsOn) {
				conf().setBool("multi_midi", _mcMixedCheckbox->getState(), _domain);
				conf().setBool("native_mt32", _mcMt32Checkbox->getState(), _domain);
				conf().setBool("enable_gs", _mcGSCheckbox->getState(), _domain);
				conf().setInt("midi_gain", _mcMidiGainSlider->getValue(), _domain);
				const Common::String &soundFont = _mcFontPath->getLabel();
				if (isUnsetPath(soundFont))
					conf().removeKey("soundfont", _domain);
				else
					domainSet("soundfont", soundFont, _domain);
			} else {
				conf().removeKey("multi_midi", _domain);
				conf().removeKey("native_mt32", _domain);
				conf().removeKey("enable_gs", _domain);
				conf().removeKey("midi_gain", _domain);
				conf().removeKey("soundfont", _domain);
			}
		}

		if (_subToggleButton) {
			if (_subtitleSettingsOn) {
				conf().setBool("subtitles", _subtitleMode != 0, _domain);
				conf().setBool("speech_mute", _subtitleMode == 2, _domain);
				const int maxValue = _subSubtitleSpeedSlider->getMaxValue();
				const int speed =
				    maxValue > 0 ? (_subSubtitleSpeedSlider->getValue() * 255 + maxValue / 2) / maxValue : 0;
				conf().setInt("talkspeed", speed, _domain);
			} else {
				conf().removeKey("subtitles", _domain);
				conf().removeKey("talkspeed", _domain);
				conf().removeKey("speech_mute", _domain);
			}
		}

		conf().flushToDisk();
	}
	Dialog::close();
}

} // End of namespace GUI
