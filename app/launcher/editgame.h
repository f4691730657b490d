// The dialog that edits one target: its name, description, language, platform and paths, and for each
// group of options whether the game overrides the global settings. Also the edit field that only takes
// the characters a target name may hold.
#ifndef APP_LAUNCHER_EDITGAME_H
#define APP_LAUNCHER_EDITGAME_H

#include "app/options.h"
#include "gui/editable.h"

namespace GUI {

// An edit field that accepts only ASCII letters, digits, "-" and "_".
class DomainEditTextWidget : public EditTextWidget {
public:
	DomainEditTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text);

protected:
	bool tryInsertChar(byte c, int pos) override;
};

class EditGameDialog : public OptionsDialog {
public:
	// The suggested description is used when the domain has none.
	EditGameDialog(const Common::String &domain, const Common::String &desc);
	~EditGameDialog() override {}

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	// Loads the options, the paths, the override boxes, the language and the platform.
	void open() override;
	// On OK writes the description, language, paths and platform, then the option groups.
	void close() override;

protected:
	EditTextWidget *_descriptionWidget;
	DomainEditTextWidget *_domainWidget;
	StaticTextWidget *_gamePathWidget;
	StaticTextWidget *_extraPathWidget;
	StaticTextWidget *_savePathWidget;
	StaticTextWidget *_langPopUpDesc;
	PopUpWidget *_langPopUp;
	StaticTextWidget *_platformPopUpDesc;
	PopUpWidget *_platformPopUp;
	CheckboxWidget *_globalGraphicsOverride;
	CheckboxWidget *_globalAudioOverride;
	CheckboxWidget *_globalMIDIOverride;
	CheckboxWidget *_globalVolumeOverride;
};

} // End of namespace GUI

#endif
