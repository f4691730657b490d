// The engine base class: construction and tear-down around g_engine, pausing, the sound settings, the
// in-game menu, quitting, the auto-save decision and the hooks for error and debug output.
#include "host/engine.h"

#include <limits.h>
#include <string.h>

#include "audio/mixer.h"
#include "backend/events/event-seams.h"
#include "core/debug.h"
#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/config-manager.h"
#include "host/engine-gui.h"

// Keeps the running engine reachable through g_engine, which the constructor sets and the
// destructor clears. The event manager's requests and the output and error hooks come in through a
// static object and free functions that look g_engine up on every call, so they can stay installed
// when no engine exists. Dialogs pass through runDialog, which encloses them in a nested pause
// count. Volume and mute changes end in syncSoundSettings, which reads the configuration afresh.
Engine *g_engine = 0;

namespace {

// Copies at most size - 1 characters of src and terminates dst; nothing for a size below 1.
void copyBounded(char *dst, const char *src, int size) {
	if (!dst || size <= 0)
		return;
	if (!src)
		src = "";
	// strncpy writes no terminator when src fills the count, so the last byte is set separately:
	// with size 4, "hello" becomes "hel" and dst[3] is 0.
	strncpy(dst, src, (size_t)size - 1);
	dst[size - 1] = 0;
}

// What the default event manager asks of the running engine, answered by g_engine; installed while an
// engine exists.
class RunningEngine : public Common::EngineSeam {
public:
	bool isPaused() override { return g_engine && g_engine->isPaused(); }
	void pauseEngine(bool pause) override {
		if (g_engine)
			g_engine->pauseEngine(pause);
	}
	void openMainMenuDialog() override {
		if (g_engine)
			g_engine->openMainMenuDialog();
	}
	void flipMute() override {
		if (g_engine)
			g_engine->flipMute();
	}
};

RunningEngine s_runningEngine;

} // End of anonymous namespace

void engineOutputFormatter(char *dst, const char *src, uint32 dstSize) {
	// errorString takes an int; without the clamp a larger size could turn negative, and
	// copyBounded would then leave dst unwritten.
	const int size = dstSize > (uint32)INT_MAX ? INT_MAX : (int)dstSize;
	if (g_engine)
		g_engine->errorString(src, dst, size);
	else
		copyBounded(dst, src, size);
}

void engineErrorHandler(const char *msg) {
	if (!g_engine)
		return;
	GUI::Debugger *debugger = g_engine->getDebugger();
	// A debugger that is already attached is left alone, so an error raised during its session
	// does not open a console again.
	if (debugger && !EngineGUI::isDebuggerAttached(*debugger)) {
		// Attaching has to come first, since the frame opens the console only when attaching asked
		// for it.
		EngineGUI::attachDebugger(*debugger, msg);
		EngineGUI::runDebuggerFrame(*debugger);
	}
}

Engine::Engine(OSystem *syst)
    : _system(syst), _mixer(syst ? syst->getMixer() : 0), _timer(syst ? syst->getTimerManager() : 0),
      _eventMan(syst ? syst->getEventManager() : 0), _saveFileMan(syst ? syst->getSavefileManager() : 0),
      _mainMenuDialog(0), _targetName(Common::ConfigManager::instance().getActiveDomainName()),
      _gameDataDir(Common::ConfigManager::instance().get("path")), _pauseLevel(0) {
	// The derived part is not built yet: until its constructor starts, virtual calls through
	// g_engine reach this class's own versions.
	g_engine = this;
	Common::setRunningEngine(&s_runningEngine);

	Common::setDebugOutputFormatter(&engineOutputFormatter);
	Common::setErrorOutputFormatter(&engineOutputFormatter);
	Common::setErrorHandler(&engineErrorHandler);

	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed. This may cause severe problems in some games.");
}

Engine::~Engine() {
	// The mixer belongs to the backend and outlives the engine, so whatever still plays has to be
	// stopped here.
	if (_mixer)
		_mixer->stopAll();

	EngineGUI::deleteMainMenuDialog(_mainMenuDialog);
	_mainMenuDialog = 0;

	// From here the installed hooks find null: the formatter does a plain copy and the error
	// handler returns at once.
	g_engine = 0;
	Common::setRunningEngine(nullptr);
}

int Engine::runDialog(GUI::Dialog &dialog) {
	// If the engine is already paused, the level only goes from 1 to 2 and back, so closing the
	// dialog does not resume it.
	pauseEngine(true);
	const int result = EngineGUI::runDialogModal(dialog);
	pauseEngine(false);
	return result;
}

void Engine::errorString(const char *buf_input, char *buf_output, int buf_output_size) {
	copyBounded(buf_output, buf_input, buf_output_size);
}

bool Engine::hasFeature(EngineFeature f) const {
	(void)f;
	return false;
}

void Engine::syncSoundSettings() {
	const Common::ConfigManager &conf = Common::ConfigManager::instance();
	const int musicVolume = conf.getInt("music_volume");
	const int sfxVolume = conf.getInt("sfx_volume");
	const int speechVolume = conf.getInt("speech_volume");

	bool mute = false;
	if (conf.hasKey("mute"))
		mute = conf.getBool("mute");

	if (!_mixer)
		return;
	// Muting changes only what the mixer gets. A configured volume of 192 stays stored and returns
	// when "mute" is cleared.
	_mixer->setVolumeForSoundType(Audio::Mixer::kSoundMusic, mute ? 0 : musicVolume);
	_mixer->setVolumeForSoundType(Audio::Mixer::kSoundEffects, mute ? 0 : sfxVolume);
	_mixer->setVolumeForSoundType(Audio::Mixer::kSoundSpeech, mute ? 0 : speechVolume);
}

void Engine::flipMute() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	bool mute = true;
	if (conf.hasKey("mute"))
		mute = !conf.getBool("mute");
	conf.setBool("mute", mute);
	syncSoundSettings();
}

Common::Error Engine::loadGameState(int slot) {
	(void)slot;
	return Common::kErrorNone;
}

bool Engine::canLoadGameStateCurrently() {
	return false;
}

Common::Error Engine::saveGameState(int slot, const char *desc) {
	(void)slot;
	(void)desc;
	return Common::kErrorNone;
}

bool Engine::canSaveGameStateCurrently() {
	return false;
}

void Engine::pauseEngineIntern(bool pause) {
	if (_mixer)
		_mixer->pauseAll(pause);
}

void Engine::pauseEngine(bool pause) {
	if (pause) {
		// Two pauses and two resumes take the level through 1, 2, 1, 0; pauseEngineIntern runs at
		// the first and last step only.
		if (++_pauseLevel == 1)
			pauseEngineIntern(true);
		return;
	}

	// A resume that no pause preceded would leave the level below 0, which reads as paused.
	if (_pauseLevel <= 0)
		return;
	if (--_pauseLevel == 0)
		pauseEngineIntern(false);
}

void Engine::openMainMenuDialog() {
	// The menu is kept for later openings until the destructor deletes it. Without a maker the
	// pointer stays null and the next call tries again.
	if (!_mainMenuDialog)
		_mainMenuDialog = EngineGUI::createMainMenuDialog(this);
	if (!_mainMenuDialog)
		return;

	runDialog(EngineGUI::mainMenuAsDialog(*_mainMenuDialog));
	syncSoundSettings();
}

void Engine::quitGame() {
	Common::EventManager *events = g_system ? g_system->getEventManager() : 0;
	if (!events)
		return;
	// This only queues an event; the game loop has to poll shouldQuit and return by itself.
	Common::Event event;
	event.type = Common::EVENT_QUIT;
	events->pushEvent(event);
}

bool Engine::shouldQuit() {
	Common::EventManager *events = g_system ? g_system->getEventManager() : 0;
	return events && (events->shouldQuit() || events->shouldRTL());
}

bool Engine::shouldPerformAutoSave(int lastSaveTime) {
	// Unsigned subtraction survives a wrap of the millisecond counter: a save at 4294967000 and a
	// clock now at 704 give 1000 ms.
	const int32 elapsed = (int32)(_system->getMillis() - (uint32)lastSaveTime);
	const int period = Common::ConfigManager::instance().getInt("autosave_period");
	// The product is formed in 64 bits because a period above 2147483 seconds would overflow an
	// int. With 300, 300000 ms is not yet enough but 300001 is.
	return period != 0 && (int64)period * 1000 < (int64)elapsed;
}
