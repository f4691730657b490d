// The launcher's "Options" dialog: the shared sound and graphics controls on the application domain,
// plus the save, theme, extra and plug-ins paths, the GUI theme and renderer and the autosave period.
#ifndef APP_LAUNCHER_GLOBAL_OPTIONS_H
#define APP_LAUNCHER_GLOBAL_OPTIONS_H

#include "app/options.h"

namespace GUI {

class GlobalOptionsDialog : public OptionsDialog {
public:
	GlobalOptionsDialog();

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	// Loads the paths, the autosave period and the renderer besides the shared groups.
	void open() override;
	// On OK writes the paths, the autosave period and the renderer (reloading the theme when it
	// changed), then the shared groups.
	void close() override;

protected:
	StaticTextWidget *_savePath;
	StaticTextWidget *_themePath;
	StaticTextWidget *_extraPath;
	StaticTextWidget *_pluginsPath;
	StaticTextWidget *_curTheme;
	StaticTextWidget *_rendererPopupDesc;
	PopUpWidget *_rendererPopup;
	StaticTextWidget *_autosavePeriodPopupDesc;
	PopUpWidget *_autosavePeriodPopup;
};

} // End of namespace GUI

#endif
