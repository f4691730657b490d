// The base class of every game engine a plug-in creates: it ties the engine to the backend's services,
// records the target and its game directory, counts pause requests, owns the in-game main menu, applies
// the sound settings, answers what the engine can do, and installs the hooks that route fatal errors and
// debug output through the running engine. g_engine names the engine now running.
#ifndef HOST_ENGINE_H
#define HOST_ENGINE_H

#include "core/error.h"
#include "core/str.h"
#include "core/types.h"
#include "files/fs.h"
// The screen set-up every engine calls (initGraphics) comes with the base class.
#include "host/engine-graphics.h"

class OSystem;
class MainMenuDialog;

namespace Audio {
class Mixer;
} // End of namespace Audio

namespace Common {
class EventManager;
class SaveFileManager;
class TimerManager;
} // End of namespace Common

namespace GUI {
class Debugger;
class Dialog;
} // End of namespace GUI

// Engines are built separately in plug-ins: the order of the fields and of the virtual operations is
// an interface to them and must never change.
class Engine {
public:
	// What the engine offers the in-game menu and the run loop.
	enum EngineFeature : int {
		kEngineFeatureSubtitleOptions = 0,  // the in-game options show the subtitle controls
		kEngineFeatureReturnToLauncher = 1, // the in-game menu's "Return to Launcher" is enabled
		kEngineFeatureLoadFromMenu = 2,     // the in-game menu can load (loadGameState)
		kEngineFeatureSaveFromMenu = 3      // the in-game menu can save (saveGameState)
	};

	// The backend and its services, obtained at construction.
	OSystem *_system;
	Audio::Mixer *_mixer;

protected:
	Common::TimerManager *_timer;
	Common::EventManager *_eventMan;
	Common::SaveFileManager *_saveFileMan;

	// Made on first use of openMainMenuDialog; owned.
	MainMenuDialog *_mainMenuDialog;

	// The active configuration domain at construction.
	const Common::String _targetName;
	// The node of the "path" setting at construction.
	const Common::FSNode _gameDataDir;

private:
	// Nesting depth of pauseEngine(true); 0 while running.
	int _pauseLevel;

public:
	// Takes the backend's services, becomes g_engine and installs the output and error hooks; warns
	// when the mixer is not ready.
	explicit Engine(OSystem *syst);

	// Runs the dialog modally with the engine paused; the dialog's result.
	virtual int runDialog(GUI::Dialog &dialog);

	// Stops every sound, deletes the main menu and clears g_engine (the hooks stay installed).
	virtual ~Engine();

	// The game loop; returns when the game ends, a quit or return to the launcher is requested, or
	// start-up fails.
	virtual Common::Error run() = 0;

	// Rewrites an error or debug message; by default copies at most buf_output_size - 1 characters
	// and terminates the buffer (nothing for a size below 1).
	virtual void errorString(const char *buf_input, char *buf_output, int buf_output_size);

	// The engine's debugger, or null.
	virtual GUI::Debugger *getDebugger() { return 0; }

	// Whether the engine offers the feature; none by default.
	virtual bool hasFeature(EngineFeature f) const;

	// Applies "music_volume", "sfx_volume" and "speech_volume" to the mixer, or 0 to all three while
	// "mute" is set.
	virtual void syncSoundSettings();

	// Toggles "mute" (true when it is missing) and applies the sound settings again.
	virtual void flipMute();

	// Loads the save of the slot; nothing by default.
	virtual Common::Error loadGameState(int slot);
	// Whether a load is possible now; false by default.
	virtual bool canLoadGameStateCurrently();
	// Saves into the slot; nothing by default.
	virtual Common::Error saveGameState(int slot, const char *desc);
	// Whether a save is possible now; false by default.
	virtual bool canSaveGameStateCurrently();

protected:
	// Pauses (true) or resumes (false) the engine's activity; by default every mixer channel.
	virtual void pauseEngineIntern(bool pause);

public:
	// Raises (true) or lowers (false) the pause level by one; only the outermost pause and resume reach
	// pauseEngineIntern. A resume without a pause is ignored.
	void pauseEngine(bool pause);
	// True while the pause level is not 0.
	bool isPaused() const { return _pauseLevel != 0; }

	// Runs the in-game main menu (made on first use) through runDialog, then syncSoundSettings so that
	// volume changes made there take effect. Nothing happens while the application has installed no
	// maker of menus (EngineGUI::setMainMenuSeam).
	void openMainMenuDialog();

	// Asks the event manager to quit.
	static void quitGame();
	// True once the event manager has a quit or return-to-launcher request.
	static bool shouldQuit();

	// True when "autosave_period" (seconds) is not 0 and more than that has passed since lastSaveTime
	// (backend milliseconds).
	bool shouldPerformAutoSave(int lastSaveTime);

	// Nothing to check on this platform.
	void checkCD() {}
};

// The engine now running; null when none runs.
extern Engine *g_engine;

// The output formatter that the engine installs for debug and error messages: the running engine's
// errorString, else a plain bounded copy.
void engineOutputFormatter(char *dst, const char *src, uint32 dstSize);
// The error handler that the engine installs: gives the running engine's debugger, when it has one that
// is not attached, the message and one frame before the program ends.
void engineErrorHandler(const char *msg);

#endif
