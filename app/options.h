// The base of the dialogs that edit the sound and graphics settings of one configuration domain: the
// derived dialog adds control groups with a boss and a layout prefix; the base loads them from the
// domain on open and writes them back (removing the keys of switched-off groups) on OK.
#ifndef APP_OPTIONS_H
#define APP_OPTIONS_H

#include "core/array.h"
#include "core/str.h"
#include "gui/dialog.h"

namespace GUI {

class ButtonWidget;
class CheckboxWidget;
class GuiObject;
class PopUpWidget;
class SliderWidget;
class StaticTextWidget;
class TabWidget;

class OptionsDialog : public Dialog {
public:
	OptionsDialog(const Common::String &domain, const Common::String &name);
	OptionsDialog(const Common::String &domain, int x, int y, int w, int h);

	const Common::String &getDomain() const { return _domain; }

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	// Retitles the graphics tab for the overlay width, then lays the dialog out.
	void reflowLayout() override;
	// Loads every added group from the domain; writes nothing.
	void open() override;
	// With a non-zero result writes the groups into the domain and saves the configuration.
	void close() override;

	// The subtitle mode for the settings: 0 speech only, 1 both, 2 subtitles only.
	int getSubtitleMode(bool subtitles, bool speechMute) const;

	static const char *const _subModeDesc[3];
	static const char *const _lowresSubModeDesc[3];

protected:
	void init();

	void addGraphicControls(GuiObject *boss, const Common::String &prefix);
	void addAudioControls(GuiObject *boss, const Common::String &prefix);
	void addMIDIControls(GuiObject *boss, const Common::String &prefix);
	void addVolumeControls(GuiObject *boss, const Common::String &prefix);
	void addSubtitleControls(GuiObject *boss, const Common::String &prefix, int maxSliderVal);

	void setGraphicSettingsState(bool enabled);
	void setAudioSettingsState(bool enabled);
	void setMIDISettingsState(bool enabled);
	void setVolumeSettingsState(bool enabled);
	void setSubtitleSettingsState(bool enabled);

	Common::String _domain;

	ButtonWidget *_mcFontButton;
	StaticTextWidget *_mcFontPath;
	ButtonWidget *_mcFontClearButton;

	TabWidget *_tabWidget;
	int32 _graphicsTabId;

	bool _graphicSettingsOn;
	StaticTextWidget *_grModePopupDesc;
	PopUpWidget *_grModePopup;
	CheckboxWidget *_grFullscreenCheckbox;
	CheckboxWidget *_grAspectCheckbox;
	StaticTextWidget *_grRenderPopupDesc;
	PopUpWidget *_grRenderPopup;

	bool _audioSettingsOn;
	StaticTextWidget *_auMidiPopupDesc;
	PopUpWidget *_auMidiPopup;
	StaticTextWidget *_auOPLPopupDesc;
	PopUpWidget *_auOPLPopup;
	StaticTextWidget *_auSampleRatePopupDesc;
	PopUpWidget *_auSampleRatePopup;

	bool _midiSettingsOn;
	CheckboxWidget *_mcMixedCheckbox;
	CheckboxWidget *_mcMt32Checkbox;
	CheckboxWidget *_mcGSCheckbox;
	StaticTextWidget *_mcMidiGainText;
	SliderWidget *_mcMidiGainSlider;
	StaticTextWidget *_mcMidiGainLabel;

	bool _subtitleSettingsOn;
	StaticTextWidget *_subToggleDesc;
	ButtonWidget *_subToggleButton;
	int32 _subtitleMode;
	StaticTextWidget *_subSubtitleSpeedDesc;
	SliderWidget *_subSubtitleSpeedSlider;
	StaticTextWidget *_subSubtitleSpeedLabel;

	bool _volumeSettingsOn;
	StaticTextWidget *_vcMusicText;
	SliderWidget *_vcMusicSlider;
	StaticTextWidget *_vcMusicLabel;
	StaticTextWidget *_vcSfxText;
	SliderWidget *_vcSfxSlider;
	StaticTextWidget *_vcSfxLabel;
	StaticTextWidget *_vcSpeechText;
	SliderWidget *_vcSpeechSlider;
	StaticTextWidget *_vcSpeechLabel;
	CheckboxWidget *_vcMuteCheckbox;

	uint32 _guiOptionBits;

private:
	// One setting of the domain, the control that shows it and how.
	struct SettingBinding;

	// The settings of the groups added, in the order close writes them.
	Common::Array<SettingBinding> settingBindings() const;
	// Shows the domain's value of the setting in its control.
	void showSetting(const SettingBinding &setting);
	// Writes the control's value of the setting into the domain.
	void storeSetting(const SettingBinding &setting);
};

// Selects the entry whose tag is value; when none has it, appends an entry with the label and the
// value as tag and selects it, so a stored value outside the table is shown and kept.
void selectTagOrAppend(PopUpWidget *popUp, uint32 value, const Common::String &label);

} // End of namespace GUI

#endif
