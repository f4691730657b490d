// The engine base class over a test system with a recording mixer and the real default event manager:
// pause nesting, the sound settings and the mute toggle, the auto-save decision, quitting, the output
// and error hooks while an engine runs and after it is gone, and the event manager reaching the engine.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/engine-menu.h"
#include "audio/mixer.h"
#include "audio/timestamp.h"
#include "backend/events/default-events.h"
#include "backend/events/event-seams.h"
#include "backend/vkeybd/virtual-keyboard.h"
#include "core/debug.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/posix-fs-factory.h"
#include "gui/dialog.h"
#include "gui/gui-manager.h"
#include "host/commandline.h"
#include "host/engine-gui.h"
#include "host/engine.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/event_makers.h"
#include "test/support/test_system.h"

namespace {

using TestSupport::stderrOf;
using TestSupport::stdoutOf;

// Records the calls the engine makes: "pause 1", "pause 0", "stop", "volume T V".
class RecordingMixer : public Audio::Mixer {
public:
	bool ready = true;
	std::vector<std::string> log;
	int volumes[4] = {0, 0, 0, 0};

	bool isReady() const override { return ready; }
	void playInputStream(SoundType, Audio::SoundHandle *, Audio::AudioStream *, int, uint8, int8,
	                     DisposeAfterUse::Flag, bool, bool) override {}
	void stopAll() override { log.push_back("stop"); }
	void stopID(int) override {}
	void stopHandle(Audio::SoundHandle) override {}
	void pauseAll(bool paused) override { log.push_back(paused ? "pause 1" : "pause 0"); }
	void pauseID(int, bool) override {}
	void pauseHandle(Audio::SoundHandle, bool) override {}
	bool isSoundIDActive(int) override { return false; }
	int getSoundID(Audio::SoundHandle) override { return 0; }
	bool isSoundHandleActive(Audio::SoundHandle) override { return false; }
	void setChannelVolume(Audio::SoundHandle, uint8) override {}
	void setChannelBalance(Audio::SoundHandle, int8) override {}
	uint32 getSoundElapsedTime(Audio::SoundHandle) override { return 0; }
	Audio::Timestamp getElapsedTime(Audio::SoundHandle) override { return Audio::Timestamp(0, 22050); }
	bool hasActiveChannelOfType(SoundType) override { return false; }
	void setVolumeForSoundType(SoundType type, int volume) override {
		log.push_back("volume " + std::to_string((int)type) + " " + std::to_string(volume));
		if (type >= 0 && type < 4)
			volumes[type] = volume;
	}
	int getVolumeForSoundType(SoundType type) const override {
		return type >= 0 && type < 4 ? volumes[type] : 0;
	}
	uint getOutputRate() const override { return 22050; }
};

class NoEvents : public Common::EventSource {
public:
	bool pollEvent(Common::Event &) override { return false; }
};

// An engine whose run does nothing; it can rewrite messages and counts its pauses.
class PlainEngine : public Engine {
public:
	explicit PlainEngine(OSystem *syst, const char *prefix = 0) : Engine(syst), _prefix(prefix) {}

	Common::Error run() override { return Common::kErrorNone; }

	void errorString(const char *in, char *out, int size) override {
		if (!_prefix) {
			Engine::errorString(in, out, size);
			return;
		}
		snprintf(out, size, "%s%s", _prefix, in);
	}

	// The protected state, for the checks.
	const Common::String &target() const { return _targetName; }
	const Common::FSNode &gameDir() const { return _gameDataDir; }
	bool services(OSystem *syst) const {
		return _system == syst && _mixer == syst->getMixer() && _eventMan == syst->getEventManager() &&
		       _timer == syst->getTimerManager() && _saveFileMan == syst->getSavefileManager();
	}

	std::vector<bool> pausedAtIntern; // isPaused() at each pauseEngineIntern call

protected:
	void pauseEngineIntern(bool pause) override {
		pausedAtIntern.push_back(isPaused());
		Engine::pauseEngineIntern(pause);
	}

private:
	const char *_prefix;
};

// A dialog that ends itself with result 7 on the first pass of the loop.
class SelfClosingDialog : public GUI::Dialog {
public:
	explicit SelfClosingDialog(Engine &engine) : GUI::Dialog(10, 10, 100, 50), _engine(engine) {}
	void handleTickle() override {
		pausedWhileOpen = _engine.isPaused();
		setResult(7);
		close();
	}
	bool pausedWhileOpen = false;

private:
	Engine &_engine;
};

class EngineTest : public ::testing::Test {
protected:
	TestSystem system;
	RecordingMixer mixer;
	POSIXFilesystemFactory fs;
	NoEvents backend;
	DefaultEventManager *events = nullptr;

	void SetUp() override {
		system.install();
		system.useFakeClock(1000);
		system.setMixer(&mixer);
		system.setFilesystemFactory(&fs);
		Common::ConfigManager::destroy();
		Base::registerDefaults();
		Common::setVirtualKeyboardFactory(nullptr);
		events = new DefaultEventManager(&backend);
		system.setEventManager(events);
		// The engine runs with the application's main menu, as in the program.
		installEngineMainMenu();
		_savedDebugLevel = gDebugLevel;
	}
	void TearDown() override {
		EXPECT_EQ(nullptr, g_engine);
		EngineGUI::setMainMenuSeam(nullptr);
		delete events;
		system.setEventManager(nullptr);
		Common::setVirtualKeyboardFactory(Common::makeVirtualKeyboard);
		Common::setDebugOutputFormatter(nullptr);
		Common::setErrorOutputFormatter(nullptr);
		Common::setErrorHandler(nullptr);
		gDebugLevel = _savedDebugLevel;
		Common::ConfigManager::destroy();
		system.uninstall();
	}

	Common::ConfigManager &conf() { return Common::ConfigManager::instance(); }

	// A key press with its character.
	void pushKey(Common::KeyCode code, uint16 ascii) {
		Common::Event ev = TestSupport::keyEvent(Common::EVENT_KEYDOWN, code, ascii);
		events->pushEvent(ev);
		ev.type = Common::EVENT_KEYUP;
		events->pushEvent(ev);
	}

	void drain() {
		Common::Event ev;
		while (events->pollEvent(ev)) {
		}
	}

	int _savedDebugLevel = -1;
};

TEST_F(EngineTest, ConstructionTakesTheTargetAndServicesAndBecomesTheRunningEngine) {
	conf().setActiveDomain("mygame");
	conf().set("path", "/tmp");

	std::string err;
	PlainEngine *engine = nullptr;
	err = stderrOf([&] { engine = new PlainEngine(&system); });
	EXPECT_EQ("", err) << "a ready mixer is not warned about";
	EXPECT_EQ(engine, g_engine);
	// The event manager's view of the running engine answers for it.
	ASSERT_NE(nullptr, Common::getRunningEngine());
	Common::getRunningEngine()->pauseEngine(true);
	EXPECT_TRUE(engine->isPaused());
	EXPECT_TRUE(Common::getRunningEngine()->isPaused());
	Common::getRunningEngine()->pauseEngine(false);
	mixer.log.clear();
	EXPECT_TRUE(engine->services(&system));
	EXPECT_EQ("mygame", std::string(engine->target().c_str()));
	EXPECT_EQ("/tmp", std::string(engine->gameDir().getPath().c_str()));
	EXPECT_FALSE(engine->isPaused());

	delete engine;
	EXPECT_EQ(nullptr, g_engine);
	EXPECT_EQ(nullptr, Common::getRunningEngine());
	EXPECT_EQ(std::vector<std::string>{"stop"}, mixer.log) << "deleting the engine stops every sound";
}

TEST_F(EngineTest, AMixerThatIsNotReadyIsOnlyWarnedAbout) {
	mixer.ready = false;
	PlainEngine *engine = nullptr;
	const std::string err = stderrOf([&] { engine = new PlainEngine(&system); });
	EXPECT_EQ("WARNING: Sound initialization failed. This may cause severe problems in some games.!\n", err);
	delete engine;
}

TEST_F(EngineTest, PausesNestAndOnlyTheOutermostReachesTheMixer) {
	PlainEngine engine(&system);
	mixer.log.clear();

	engine.pauseEngine(true);
	engine.pauseEngine(true);
	EXPECT_EQ(std::vector<std::string>{"pause 1"}, mixer.log);
	engine.pauseEngine(false);
	EXPECT_TRUE(engine.isPaused());
	EXPECT_EQ(std::vector<std::string>{"pause 1"}, mixer.log) << "the inner resume leaves the mixer paused";
	engine.pauseEngine(false);
	EXPECT_FALSE(engine.isPaused());
	EXPECT_EQ((std::vector<std::string>{"pause 1", "pause 0"}), mixer.log);
	EXPECT_EQ((std::vector<bool>{true, false}), engine.pausedAtIntern);

	// A resume without a pause changes nothing: the engine does not read as paused afterwards, and
	// the next pause still reaches the mixer.
	engine.pauseEngine(false);
	EXPECT_FALSE(engine.isPaused());
	engine.pauseEngine(true);
	EXPECT_EQ((std::vector<std::string>{"pause 1", "pause 0", "pause 1"}), mixer.log);
	engine.pauseEngine(false);
}

TEST_F(EngineTest, RunDialogAndTheMainMenuPauseAroundTheDialog) {
	system.setOverlaySize(320, 240);
	{
		PlainEngine engine(&system);
		mixer.log.clear();

		// The dialog runs in the GUI's modal loop with the engine paused around it, and its result comes
		// back.
		SelfClosingDialog dialog(engine);
		EXPECT_EQ(7, engine.runDialog(dialog));
		EXPECT_TRUE(dialog.pausedWhileOpen);
		EXPECT_EQ((std::vector<std::string>{"pause 1", "pause 0"}), mixer.log);
		EXPECT_FALSE(engine.isPaused());
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());

		// The menu closes on its "Resume" key; the sound settings follow.
		mixer.log.clear();
		conf().set("music_volume", "10");
		pushKey(Common::KEYCODE_p, 'p');
		engine.openMainMenuDialog();
		EXPECT_EQ(
		    (std::vector<std::string>{"pause 1", "pause 0", "volume 1 10", "volume 2 192", "volume 3 192"}),
		    mixer.log)
		    << "the menu's volume changes take effect once it closes";
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
	}
	GUI::GuiManager::destroy();
	Common::SearchManager::destroy();
}

TEST_F(EngineTest, WithoutTheApplicationsMenuOpeningTheMainMenuDoesNothing) {
	EngineGUI::setMainMenuSeam(nullptr);
	PlainEngine engine(&system);
	mixer.log.clear();
	pushKey(Common::KEYCODE_p, 'p');
	engine.openMainMenuDialog();
	EXPECT_TRUE(mixer.log.empty()) << "neither a pause nor the sound settings";
	EXPECT_FALSE(engine.isPaused());
	Common::Event ev;
	ASSERT_TRUE(events->pollEvent(ev)) << "no dialog took the pending key";
	EXPECT_EQ(Common::KEYCODE_p, ev.kbd.keycode);
	drain();
}

TEST_F(EngineTest, SyncSoundSettingsAppliesTheVolumesOrZeroWhenMuted) {
	PlainEngine engine(&system);
	struct Case {
		const char *music, *sfx, *speech;
		const char *mute; // null: key absent
		const char *expected;
	} cases[] = {
	    {nullptr, nullptr, nullptr, nullptr, "192 192 192"}, // registered defaults
	    {"10", "20", "30", nullptr, "10 20 30"},
	    {"10", "20", "30", "false", "10 20 30"},
	    {"10", "20", "30", "true", "0 0 0"},
	    {"0x20", "010", "7abc", nullptr, "32 8 7"}, // read as the configuration reads integers
	};
	for (const Case &c : cases) {
		Common::ConfigManager::destroy();
		Base::registerDefaults();
		if (c.music) {
			conf().set("music_volume", c.music);
			conf().set("sfx_volume", c.sfx);
			conf().set("speech_volume", c.speech);
		}
		if (c.mute)
			conf().set("mute", c.mute);
		mixer.log.clear();
		engine.syncSoundSettings();
		ASSERT_EQ(3u, mixer.log.size());
		EXPECT_EQ(0u, mixer.log[0].find("volume 1 "));
		EXPECT_EQ(0u, mixer.log[1].find("volume 2 "));
		EXPECT_EQ(0u, mixer.log[2].find("volume 3 "));
		const std::string got = std::to_string(mixer.volumes[1]) + " " + std::to_string(mixer.volumes[2]) +
		                        " " + std::to_string(mixer.volumes[3]);
		EXPECT_EQ(c.expected, got) << (c.mute ? c.mute : "no mute key");
	}

	// Only a stored "mute" mutes: a registered default of true is not consulted.
	Common::ConfigManager::destroy();
	Base::registerDefaults();
	conf().registerDefault("mute", true);
	engine.syncSoundSettings();
	EXPECT_EQ(192, mixer.volumes[1]);
}

TEST_F(EngineTest, FlipMuteTogglesTheStoredValueAndTheVolumes) {
	conf().setActiveDomain("mygame");
	conf().set("music_volume", "100", Common::ConfigManager::kApplicationDomain);
	PlainEngine engine(&system);

	// A transient "mute" is dropped: the new value goes to the game's domain.
	conf().set("mute", "false", Common::ConfigManager::kTransientDomain);
	engine.flipMute();
	EXPECT_FALSE(conf().hasKey("mute", Common::ConfigManager::kTransientDomain));
	EXPECT_EQ("true", std::string(conf().get("mute", "mygame").c_str()));
	EXPECT_EQ(0, mixer.volumes[1]);
	EXPECT_EQ(0, mixer.volumes[2]);
	EXPECT_EQ(0, mixer.volumes[3]);

	engine.flipMute();
	EXPECT_EQ("false", std::string(conf().get("mute", "mygame").c_str()));
	EXPECT_EQ(100, mixer.volumes[1]);
	EXPECT_EQ(192, mixer.volumes[2]);
	EXPECT_EQ(192, mixer.volumes[3]);

	// With no game active the value is the application's.
	conf().setActiveDomain("");
	conf().removeKey("mute", "mygame");
	engine.flipMute();
	EXPECT_EQ("true", std::string(conf().get("mute", Common::ConfigManager::kApplicationDomain).c_str()));
}

TEST_F(EngineTest, AutoSaveIsDueOnlyAfterMoreThanThePeriod) {
	PlainEngine engine(&system);
	struct Case {
		const char *period; // null: the registered default (300)
		uint32 now;
		int lastSave;
		bool due;
	} cases[] = {
	    {nullptr, 301000, 1000, false}, // exactly 300 s
	    {nullptr, 301001, 1000, true},  // one millisecond more
	    {"0", 4000000000u, 0, false},   // period 0: never
	    {"240", 241000, 1000, false},
	    {"240", 241001, 1000, true},
	    {"1", 500, 2000, false},                         // a save "in the future": negative elapsed time
	    {"1", 1500, (int)0xFFFFFC18u /* -1000 */, true}, // the clock wrapped since the save
	    {"3000000", 2000000000, 0, false},               // no overflow of period x 1000
	};
	for (const Case &c : cases) {
		if (c.period)
			conf().set("autosave_period", c.period);
		else
			conf().removeKey("autosave_period", Common::ConfigManager::kApplicationDomain);
		system.useFakeClock(c.now);
		EXPECT_EQ(c.due, engine.shouldPerformAutoSave(c.lastSave))
		    << "period " << (c.period ? c.period : "default") << " now " << c.now << " last " << c.lastSave;
	}
}

TEST_F(EngineTest, ErrorStringCopiesAtMostTheBufferAndTerminates) {
	PlainEngine engine(&system);
	struct Case {
		const char *src;
		int size;
		const char *expected; // null: buffer untouched
	} cases[] = {
	    {"0123456789", 8, "0123456"}, {"abc", 8, "abc"},    {"abcdefg", 8, "abcdefg"}, {"abc", 1, ""},
	    {"abc", 0, nullptr},          {"abc", -5, nullptr},
	};
	for (const Case &c : cases) {
		char buf[16];
		memset(buf, 'x', sizeof(buf));
		engine.errorString(c.src, buf, c.size);
		if (c.expected) {
			EXPECT_STREQ(c.expected, buf) << c.src << " size " << c.size;
			EXPECT_EQ('x', buf[c.size]) << "nothing written past the buffer";
		} else {
			EXPECT_EQ('x', buf[0]) << "size " << c.size;
		}
	}
}

TEST_F(EngineTest, OutputGoesThroughTheRunningEngineAndIsCopiedUnchangedOnceItIsGone) {
	gDebugLevel = 1;
	PlainEngine *engine = new PlainEngine(&system, "[game] ");
	EXPECT_EQ("[game] hello 7\n", stdoutOf([] { debug(1, "hello %d", 7); }));

	char buf[8];
	engineOutputFormatter(buf, "0123456789", sizeof(buf));
	EXPECT_STREQ("[game] ", buf) << "the engine's formatter gets the buffer's length";

	delete engine;
	EXPECT_EQ(nullptr, g_engine);
	EXPECT_EQ("hello 7\n", stdoutOf([] { debug(1, "hello %d", 7); }));
	engineOutputFormatter(buf, "0123456789", sizeof(buf));
	EXPECT_STREQ("0123456", buf);

	// The error handler has no engine to ask, and one without a debugger does nothing either.
	engineErrorHandler("boom!\n");
	PlainEngine plain(&system);
	EXPECT_EQ(nullptr, plain.getDebugger());
	engineErrorHandler("boom!\n");
}

TEST_F(EngineTest, AFatalErrorIsRewrittenByTheEngineAndEndsWithStatusOne) {
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		new PlainEngine(&system, "Engine says: ");
		error("the data file is %s", "broken");
	});
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Engine says: the data file is broken!\n")) << r.err;
}

TEST_F(EngineTest, QuitGameAndShouldQuitGoThroughTheEventManager) {
	EXPECT_FALSE(Engine::shouldQuit());
	Engine::quitGame();
	EXPECT_FALSE(Engine::shouldQuit()) << "the request is seen once the event is polled";
	drain();
	EXPECT_TRUE(Engine::shouldQuit());
}

TEST_F(EngineTest, AReturnToTheLauncherAlsoEndsTheGame) {
	Common::Event rtl;
	rtl.type = Common::EVENT_RTL;
	events->pushEvent(rtl);
	drain();
	EXPECT_TRUE(Engine::shouldQuit());
	events->resetRTL();
	EXPECT_FALSE(Engine::shouldQuit());
}

TEST_F(EngineTest, TheEventManagerReachesTheRunningEngine) {
	system.setOverlaySize(320, 240);
	{
		PlainEngine engine(&system);
		mixer.log.clear();

		// Ctrl+F5 opens the main menu (the engine paused around it, the sound settings applied after); its
		// "Resume" key closes it.
		Common::Event key;
		key.type = Common::EVENT_KEYDOWN;
		key.kbd.keycode = Common::KEYCODE_F5;
		key.kbd.flags = Common::KBD_CTRL;
		events->pushEvent(key);
		pushKey(Common::KEYCODE_p, 'p');
		drain();
		EXPECT_EQ(
		    (std::vector<std::string>{"pause 1", "pause 0", "volume 1 192", "volume 2 192", "volume 3 192"}),
		    mixer.log);

		// While the engine is paused, the key opens no menu.
		mixer.log.clear();
		engine.pauseEngine(true);
		events->pushEvent(key);
		drain();
		EXPECT_EQ(std::vector<std::string>{"pause 1"}, mixer.log);
		engine.pauseEngine(false);

		// The mute event toggles the engine's muting.
		Common::Event mute;
		mute.type = Common::EVENT_MUTE;
		events->pushEvent(mute);
		drain();
		EXPECT_EQ("true", std::string(conf().get("mute").c_str()));
		EXPECT_EQ(0, mixer.volumes[1]);
	}
	GUI::GuiManager::destroy();
	Common::SearchManager::destroy();
}

} // End of anonymous namespace
