// The in-game main menu and its options dialog.
#include "app/launcher/mainmenu.h"

#include "app/launcher/about.h"
#include "app/saveload.h"
#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/version.h"
#include "files/config-manager.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"
#include "host/engine.h"
#include "host/plugin-manager.h"

namespace {

// Shows the menu over a running game and carries out its commands through the engine and the event
// queue. Loading and saving first ask chooseSlot for a slot and then call the engine, while
// quitting and returning to the launcher only queue an event and close the menu. The sub-dialogs
// are created once with the menu and reused for each command. Button states are set from the
// engine's fixed features at construction, then refined in reflowLayout by what the engine can do
// at that moment. The options dialog adds its own controls and leaves nearly all command handling
// to its base class.
enum : uint32 {
	kPlayCmd = GUI::makeCommand('P', 'L', 'A', 'Y'),
	kLoadCmd = GUI::makeCommand('L', 'O', 'A', 'D'),
	kSaveCmd = GUI::makeCommand('S', 'A', 'V', 'E'),
	kOptionsCmd = GUI::makeCommand('O', 'P', 'T', 'N'),
	kAboutCmd = GUI::makeCommand('A', 'B', 'O', 'U'),
	kRTLCmd = GUI::makeCommand('R', 'T', 'L', ' '),
	kQuitCmd = GUI::makeCommand('Q', 'U', 'I', 'T'),
	kKeysCmd = GUI::makeCommand('K', 'E', 'Y', 'S'),
	kOKCmd = GUI::makeCommand('o', 'k', ' ', ' ')
};

// The theme asks for the logo and can show it.
bool themeShowsLogo() {
	GUI::GuiManager &gui = GUI::GuiManager::instance();
	return gui.xmlEval()->getVar("Globals.ShowGlobalMenuLogo", 0) == 1 && gui.theme()->supportsImages();
}

// No pointer to the title is kept; updateLogoOrTitle finds it again by its widget name, so the two
// names must match.
GUI::StaticTextWidget *makeTitle(GUI::Dialog *menu) {
	GUI::StaticTextWidget *title = new GUI::StaticTextWidget(menu, "GlobalMenu.Title", "Tavrion");
	title->setAlign(Graphics::kHAlignCentre);
	return title;
}

void setLogoImage(GUI::GraphicsWidget *logo) {
	logo->useThemeTransparency(true);
	logo->setGfx(GUI::GuiManager::instance().theme()->getImageSurface(GUI::ThemeEngine::kImageLogoSmall));
}

// The event is only queued here; whoever reads the event manager's queue acts on it.
void pushEvent(Common::EventType type) {
	Common::Event event;
	event.type = type;
	g_system->getEventManager()->pushEvent(event);
}

} // End of anonymous namespace

MainMenuDialog::MainMenuDialog(Engine *engine) : GUI::Dialog("GlobalMenu"), _engine(engine), _logo(nullptr) {
	_backgroundType = GUI::ThemeEngine::kDialogBgSpecial;

	if (themeShowsLogo()) {
		_logo = new GUI::GraphicsWidget(this, "GlobalMenu.Logo");
		setLogoImage(_logo);
	} else {
		makeTitle(this);
	}

	GUI::StaticTextWidget *version =
	    new GUI::StaticTextWidget(this, "GlobalMenu.Version", gTavrionVersionDate);
	version->setAlign(Graphics::kHAlignCentre);

	new GUI::ButtonWidget(this, "GlobalMenu.Resume", "Resume", kPlayCmd, 'P');
	_loadButton = new GUI::ButtonWidget(this, "GlobalMenu.Load", "Load", kLoadCmd, 'L');
	// A feature the engine lacks leaves the button disabled for good, as reflowLayout only touches
	// the buttons of supported features.
	_loadButton->setEnabled(_engine->hasFeature(Engine::kEngineFeatureLoadFromMenu));
	_saveButton = new GUI::ButtonWidget(this, "GlobalMenu.Save", "Save", kSaveCmd, 'S');
	_saveButton->setEnabled(_engine->hasFeature(Engine::kEngineFeatureSaveFromMenu));
	new GUI::ButtonWidget(this, "GlobalMenu.Options", "Options", kOptionsCmd, 'O');
	new GUI::ButtonWidget(this, "GlobalMenu.About", "About", kAboutCmd, 'A');
	_rtlButton = new GUI::ButtonWidget(this, "GlobalMenu.RTL", "Return to Launcher", kRTLCmd, 'R');
	_rtlButton->setEnabled(_engine->hasFeature(Engine::kEngineFeatureReturnToLauncher));
	new GUI::ButtonWidget(this, "GlobalMenu.Quit", "Quit", kQuitCmd, 'Q');

	_aboutDialog = new GUI::AboutDialog();
	_optionsDialog = new ConfigDialog(_engine->hasFeature(Engine::kEngineFeatureSubtitleOptions));
	_loadDialog = new GUI::SaveLoadChooser("Load game:", "Load");
	// Two choosers are kept, one for each mode, so the mode never has to be switched.
	_loadDialog->setSaveMode(false);
	_saveDialog = new GUI::SaveLoadChooser("Save game:", "Save");
	_saveDialog->setSaveMode(true);
}

// The menu owns its four sub-dialogs but not the engine, which it only borrows.
MainMenuDialog::~MainMenuDialog() {
	delete _aboutDialog;
	delete _optionsDialog;
	delete _loadDialog;
	delete _saveDialog;
}

// The game id finds the plug-in whose saves are to be listed, while the active domain's name tells
// which target's saves they are.
int MainMenuDialog::chooseSlot(GUI::SaveLoadChooser &chooser) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String gameId = conf.get("gameid");
	const EnginePlugin *plugin = 0;
	EngineManager::instance().findGame(gameId, &plugin);
	if (!plugin) {
		warning("No loaded engine plug-in knows the game '%s'", gameId.c_str());
		return -1;
	}
	return chooser.runModal(plugin, conf.getActiveDomainName());
}

void MainMenuDialog::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
		case kPlayCmd:
			close();
			break;
		case kLoadCmd: {
			const int slot = chooseSlot(*_loadDialog);
			// With -1 the chooser was cancelled or no plug-in was found, and the menu stays open
			// for another choice.
			if (slot >= 0) {
				const Common::Error err = _engine->loadGameState(slot);
				if (err != Common::kErrorNone)
					warning("Loading slot %d failed (error %d)", slot, (int)err);
				close();
			}
			break;
		}
		case kSaveCmd: {
			const int slot = chooseSlot(*_saveDialog);
			if (slot >= 0) {
				Common::String description = _saveDialog->getResultString();
				// An unnamed save is numbered from one although slots count from zero: slot 0
				// becomes "Save 1".
				if (description.empty())
					description = Common::String::printf("Save %d", slot + 1);
				const Common::Error err = _engine->saveGameState(slot, description.c_str());
				if (err != Common::kErrorNone)
					warning("Saving into slot %d failed (error %d)", slot, (int)err);
				close();
			}
			break;
		}
		case kOptionsCmd:
			_optionsDialog->runModal();
			break;
		case kAboutCmd:
			_aboutDialog->runModal();
			break;
		case kRTLCmd:
			pushEvent(Common::EVENT_RTL);
			close();
			break;
		case kQuitCmd:
			pushEvent(Common::EVENT_QUIT);
			close();
			break;
		default:
			GUI::Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

void MainMenuDialog::reflowLayout() {
	// Whether a game can be loaded or saved may change while it runs, so this is asked at each
	// layout. Engines without the feature are not asked.
	if (_engine->hasFeature(Engine::kEngineFeatureLoadFromMenu))
		_loadButton->setEnabled(_engine->canLoadGameStateCurrently());
	if (_engine->hasFeature(Engine::kEngineFeatureSaveFromMenu))
		_saveButton->setEnabled(_engine->canSaveGameStateCurrently());

	// Must come before the base class's layout, so that a logo or title created just now gets its
	// place.
	updateLogoOrTitle();
	GUI::Dialog::reflowLayout();
}

// Keeps exactly one of logo and title. The title is looked up first, because its presence decides
// whether one has to be deleted or created.
void MainMenuDialog::updateLogoOrTitle() {
	GUI::Widget *title = findWidget("GlobalMenu.Title");
	if (themeShowsLogo()) {
		if (!_logo)
			_logo = new GUI::GraphicsWidget(this, "GlobalMenu.Logo");
		setLogoImage(_logo);
		if (title) {
			// Removed before deletion, so the menu holds no pointer to a freed widget.
			removeWidget(title);
			delete title;
		}
	} else {
		if (!title)
			makeTitle(this);
		if (_logo) {
			removeWidget(_logo);
			delete _logo;
			// The null marks the logo as absent, so a later change of theme creates a new one.
			_logo = nullptr;
		}
	}
}

// Each group of controls is built first and then enabled. The subtitle group is made only for
// engines with the subtitle feature, so the dialog for other engines has volume controls alone.
ConfigDialog::ConfigDialog(bool subtitleControls) : GUI::OptionsDialog("", "VerdoConfig") {
	addVolumeControls(this, "VerdoConfig.");
	setVolumeSettingsState(true);

	if (subtitleControls) {
		addSubtitleControls(this, "VerdoConfig.", 255);
		setSubtitleSettingsState(true);
	}

	// The OK command is not handled in this class; it reaches the base class through
	// handleCommand.
	new GUI::ButtonWidget(this, "VerdoConfig.Ok", "OK", kOKCmd, 'O');
	new GUI::ButtonWidget(this, "VerdoConfig.Cancel", "Cancel", GUI::kCloseCommand, 'C');
}

ConfigDialog::~ConfigDialog() {}

void ConfigDialog::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd == kKeysCmd)
		return;
	GUI::OptionsDialog::handleCommand(sender, cmd, data);
}
