// The global options dialog.
#include "app/launcher/global-options.h"

#include "app/launcher/themebrowser.h"
#include "core/system.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/browser.h"
#include "gui/gui-manager.h"
#include "gui/message.h"
#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/widget.h"

namespace GUI {

// kChooseSoundFontCmd is for the inherited SoundFont controls, as no button created in this dialog
// sends it, and kOKCmd is passed on to OptionsDialog; both must keep the values used there.
enum : uint32 {
	kChooseSaveDirCmd = makeCommand('c', 'h', 'o', 's'),
	kChooseThemeDirCmd = makeCommand('c', 'h', 't', 'h'),
	kChooseExtraDirCmd = makeCommand('c', 'h', 'e', 'x'),
	kChoosePluginsDirCmd = makeCommand('c', 'h', 'p', 'l'),
	kChooseSoundFontCmd = makeCommand('c', 'h', 's', 'f'),
	kChooseThemeCmd = makeCommand('c', 'h', 't', 'f'),
	kOKCmd = makeCommand('o', 'k', ' ', ' ')
};

namespace {

struct AutosavePeriod {
	const char *label;
	int seconds;
};

// The seconds serve both as the tag of the pop-up entry and as the stored "autosave_period":
// "every 5 mins" writes 300 and "Never" writes 0.
const AutosavePeriod kAutosavePeriods[] = {{"Never", 0},
                                           {"every 5 mins", 300},
                                           {"every 10 mins", 600},
                                           {"every 15 mins", 900},
                                           {"every 30 mins", 1800}};

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// open() writes "None" into the label of a path that is not configured, so the word must be the
// same there and here.
bool isUnsetPath(const Common::String &label) {
	return label.empty() || label == "None";
}

// Runs a browser; true with the choice when the user made one.
bool browse(const char *title, bool dirBrowser, Common::FSNode &choice) {
	BrowserDialog browser(title, dirBrowser);
	// A cancel returns before the choice is assigned, so it means something only after true.
	if (browser.runModal() < 1)
		return false;
	choice = browser.getResult();
	return true;
}

} // namespace

GlobalOptionsDialog::GlobalOptionsDialog()
    : OptionsDialog(Common::ConfigManager::kApplicationDomain, "GlobalOptions") {
	TabWidget *tab = new TabWidget(this, "GlobalOptions.TabWidget");

	_graphicsTabId = tab->addTab(g_system->getOverlayWidth() > 320 ? "Graphics" : "GFX");
	addGraphicControls(tab, "GlobalOptions_Graphics.");

	tab->addTab("Audio");
	addAudioControls(tab, "GlobalOptions_Audio.");
	addSubtitleControls(tab, "GlobalOptions_Audio.", 255);

	tab->addTab("Volume");
	addVolumeControls(tab, "GlobalOptions_Volume.");

	tab->addTab("MIDI");
	addMIDIControls(tab, "GlobalOptions_MIDI.");

	tab->addTab("Paths");
	new ButtonWidget(tab, "GlobalOptions_Paths.SaveButton", "Save Path: ", kChooseSaveDirCmd, 0);
	_savePath = new StaticTextWidget(tab, "GlobalOptions_Paths.SavePath", "/foo/bar");
	new ButtonWidget(tab, "GlobalOptions_Paths.ThemeButton", "Theme Path:", kChooseThemeDirCmd, 0);
	_themePath = new StaticTextWidget(tab, "GlobalOptions_Paths.ThemePath", "None");
	new ButtonWidget(tab, "GlobalOptions_Paths.ExtraButton", "Extra Path:", kChooseExtraDirCmd, 0);
	_extraPath = new StaticTextWidget(tab, "GlobalOptions_Paths.ExtraPath", "None");
	new ButtonWidget(tab, "GlobalOptions_Paths.PluginsButton", "Plugins Path:", kChoosePluginsDirCmd, 0);
	_pluginsPath = new StaticTextWidget(tab, "GlobalOptions_Paths.PluginsPath", "None");

	tab->addTab("Misc");
	new ButtonWidget(tab, "GlobalOptions_Misc.ThemeButton", "Theme:", kChooseThemeCmd, 0);
	_curTheme = new StaticTextWidget(tab, "GlobalOptions_Misc.CurTheme",
	                                 GuiManager::instance().theme()->getThemeName());
	_rendererPopupDesc = new StaticTextWidget(tab, "GlobalOptions_Misc.RendererPopupDesc", "GUI Renderer:");
	_rendererPopup = new PopUpWidget(tab, "GlobalOptions_Misc.RendererPopup");
	// Starts at 1, so entry 0 of the mode table is not offered. Rows and table indexes differ by
	// one as a result, which does no harm because open() and close() use the mode in the tag, not
	// the row.
	for (uint i = 1; i < ThemeEngine::_rendererModesSize; ++i)
		_rendererPopup->appendEntry(ThemeEngine::_rendererModes[i].name, ThemeEngine::_rendererModes[i].mode);
	_autosavePeriodPopupDesc =
	    new StaticTextWidget(tab, "GlobalOptions_Misc.AutosavePeriodPopupDesc", "Autosave:");
	_autosavePeriodPopup = new PopUpWidget(tab, "GlobalOptions_Misc.AutosavePeriodPopup");
	for (const AutosavePeriod &period : kAutosavePeriods)
		_autosavePeriodPopup->appendEntry(period.label, (uint32)period.seconds);

	// Done after the last widget, since widgets are placed on the tab added most recently.
	tab->setActiveTab(0);
	_tabWidget = tab;

	new ButtonWidget(this, "GlobalOptions.Cancel", "Cancel", kCloseCommand, 0);
	new ButtonWidget(this, "GlobalOptions.Ok", "OK", kOKCmd, 0);
}

void GlobalOptionsDialog::open() {
	OptionsDialog::open();

	const char *const domain = Common::ConfigManager::kApplicationDomain;
	struct {
		StaticTextWidget *label;
		const char *key;
	} paths[] = {{_savePath, "savepath"},
	             {_themePath, "themepath"},
	             {_extraPath, "extrapath"},
	             {_pluginsPath, "pluginspath"}};
	// A label gets the path only if the application domain holds the key and the value is not
	// empty; otherwise it shows "None", which close() recognises as unset.
	for (auto &p : paths) {
		const Common::String &value = conf().get(p.key, domain);
		p.label->setLabel(value.empty() || !conf().hasKey(p.key, domain) ? Common::String("None") : value);
	}

	// A stored period outside the table stays as it is, shown as an entry of its own.
	const int period = conf().getInt("autosave_period");
	// A stored 600 selects "every 10 mins". A stored 420 matches no entry, so "every 420 secs" is
	// added with 420 as its tag, and pressing OK writes the same 420 back instead of changing it
	// to a listed period.
	selectTagOrAppend(_autosavePeriodPopup, (uint32)period, Common::String::printf("every %d secs", period));

	ThemeEngine::GraphicsMode mode = ThemeEngine::findMode(conf().get("gui_renderer"));
	// When no usable mode comes from the configured name, the default one is selected, so that the
	// pop-up shows a renderer the theme engine can run.
	if (mode == ThemeEngine::kRendererDisabled)
		mode = ThemeEngine::_defaultRendererMode;
	_rendererPopup->setSelectedTag((uint32)mode);
}

void GlobalOptionsDialog::close() {
	// Cancel leaves the paths, the autosave period and the renderer as they were.
	if (getResult() > 0) {
		const char *const domain = Common::ConfigManager::kApplicationDomain;
		// An unset save path leaves the stored one in place, whereas an unset theme, extra or
		// plugins path removes its key below.
		if (!isUnsetPath(_savePath->getLabel()))
			conf().set("savepath", _savePath->getLabel(), domain);
		struct {
			StaticTextWidget *label;
			const char *key;
		} paths[] = {{_themePath, "themepath"}, {_extraPath, "extrapath"}, {_pluginsPath, "pluginspath"}};
		for (auto &p : paths) {
			// Removing the key, not storing "None", keeps the display word out of the
			// configuration; the next open() finds no key and shows "None" again.
			if (isUnsetPath(p.label->getLabel()))
				conf().removeKey(p.key, domain);
			else
				conf().set(p.key, p.label->getLabel(), domain);
		}

		conf().setInt("autosave_period", (int)_autosavePeriodPopup->getSelectedTag(), domain);

		const ThemeEngine::GraphicsMode mode = (ThemeEngine::GraphicsMode)_rendererPopup->getSelectedTag();
		const Common::String name = ThemeEngine::findModeConfigName(mode);
		// Loading a theme is costly and redraws everything, so it happens only if the chosen
		// renderer differs from the configured one. Upper and lower case do not count as a
		// difference.
		if (!conf().get("gui_renderer").equalsIgnoreCase(name)) {
			GuiManager &gui = GuiManager::instance();
			// Kept as a copy because loadNewTheme() may replace the theme object the id is read
			// from.
			const Common::String themeId = gui.theme()->getThemeId();
			gui.loadNewTheme(themeId, mode);
			conf().set("gui_renderer", name, domain);
		}
	}
	// Called for OK and Cancel alike, after the fields of this dialog have been dealt with.
	OptionsDialog::close();
}

void GlobalOptionsDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	Common::FSNode choice;
	switch (cmd) {
		case kChooseSaveDirCmd:
			if (browse("Select directory for savegames", true, choice)) {
				// Saved games have to be written there, so this is the only directory tested for
				// it. If the test fails, a message appears and the label keeps its earlier path.
				if (choice.isWritable()) {
					_savePath->setLabel(choice.getPath());
					draw();
				} else {
					MessageDialog error(
					    "The chosen directory cannot be written to. Please select another one.", "OK");
					error.runModal();
				}
			}
			break;
		case kChooseThemeDirCmd:
			if (browse("Select directory for GUI themes", true, choice)) {
				// Only the label changes here; close() stores the path after OK. The extra and
				// plugins directories below work the same way.
				_themePath->setLabel(choice.getPath());
				draw();
			}
			break;
		case kChooseExtraDirCmd:
			if (browse("Select directory for extra files", true, choice)) {
				_extraPath->setLabel(choice.getPath());
				draw();
			}
			break;
		case kChoosePluginsDirCmd:
			if (browse("Select directory for plugins", true, choice)) {
				_pluginsPath->setLabel(choice.getPath());
				draw();
			}
			break;
		case kChooseSoundFontCmd:
			if (browse("Select SoundFont", false, choice)) {
				_mcFontPath->setLabel(choice.getPath());
				// The clear button follows the label, so it can be pressed only when there is a
				// path to clear.
				_mcFontClearButton->setEnabled(!isUnsetPath(_mcFontPath->getLabel()));
				draw();
			}
			break;
		case kChooseThemeCmd: {
			ThemeBrowser browser;
			if (browser.runModal() > 0) {
				const Common::String id = browser.getSelected();
				// Unlike the paths, a theme takes effect at once without waiting for OK. Its name
				// and id are recorded only if loading worked, so a theme that fails to load does
				// not end up in the configuration.
				if (GuiManager::instance().loadNewTheme(id, ThemeEngine::kRendererDisabled)) {
					_curTheme->setLabel(GuiManager::instance().theme()->getThemeName());
					conf().set("gui_theme", id);
				}
			}
			// Redraws after a cancel as well, because the theme browser was shown over this
			// dialog.
			draw();
			break;
		}
		default:
			OptionsDialog::handleCommand(sender, cmd, data);
			break;
	}
}

} // End of namespace GUI
