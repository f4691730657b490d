// The engine plug-in of the tests that run the executable, loaded from "pluginspath": its meta-engine
// is table-driven (file names, sizes and MD5s of generated data files, games known by file name alone
// with ambiguous files for the detector test and the upgrade, an obsolete id, a file-name fallback),
// and its engine sets up a 320x200 screen, draws, plays a sound, polls events, opens the main menu
// and types into it, saves and loads a slot with a thumbnail, loads at start the slot chosen in the
// launcher, and ends as the target's "testengine_action" says. Everything it sees is printed as "ENGINE ..."
// lines for the tests to read.
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/mixer.h"
#include "core/debug-channels.h"
#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/tokenizer.h"
#include "files/config-manager.h"
#include "files/file.h"
#include "files/savefile.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "gui/debugger.h"
#include "host/advanced-detector.h"
#include "host/engine-graphics.h"
#include "host/engine.h"
#include "test/host/engine/testengine_files.h"
#include "test/host/plugin_entry_points.h"

namespace {

const PlainGameDescriptor s_games[] = {
    {"alpha", "Alpha Quest"},
    {"beta", "Beta Saga"},
    {"gamma", "Gamma Run"},
    {"tavtest", "Tavrion Test Quest"},
    {0, 0},
};

// A row that knows its one file by name alone, whatever it holds.
#define TEST_ENGINE_NAME_ROW(gameid, extra, file, language, platform, flags, guioptions)                     \
	{ gameid, extra, {{file, 0, 0, -1}}, language, platform, flags, guioptions }

const ADGameDescription s_rows[] = {
    {"tavtest",
     "",
     {{kTestEngineDat.name, 0, kTestEngineDat.md5, kTestEngineDat.size},
      {kTestEngineIdx.name, 0, kTestEngineIdx.md5, kTestEngineIdx.size}},
     Common::kLangEnglish,
     Common::kPlatformDOS,
     0,
     0x04 /* sndNoSpeech */},
    {"tavtest",
     "Demo",
     {{kTestEngineDemo.name, 0, kTestEngineDemo.md5, kTestEngineDemo.size}},
     Common::kLangGerman,
     Common::kPlatformAmiga,
     kGameFlagDemo,
     0},
    // "alpha.dat": Alpha Quest in English; "beta.dat": the German Amiga demo of Beta Saga; "twin.dat":
    // Alpha Quest in English and in French; "mixed.dat": Alpha Quest and Beta Saga.
    TEST_ENGINE_NAME_ROW("alpha", "", "alpha.dat", Common::kLangEnglish, Common::kPlatformDOS, 0, 0x04),
    TEST_ENGINE_NAME_ROW("beta", "Demo", "beta.dat", Common::kLangGerman, Common::kPlatformAmiga,
                         kGameFlagDemo, 0),
    TEST_ENGINE_NAME_ROW("alpha", "", "twin.dat", Common::kLangEnglish, Common::kPlatformDOS, 0, 0x04),
    TEST_ENGINE_NAME_ROW("alpha", "", "twin.dat", Common::kLangFrench, Common::kPlatformDOS, 0, 0x04),
    TEST_ENGINE_NAME_ROW("alpha", "", "mixed.dat", Common::kLangEnglish, Common::kPlatformDOS, 0, 0x04),
    TEST_ENGINE_NAME_ROW("beta", "Demo", "mixed.dat", Common::kLangGerman, Common::kPlatformAmiga,
                         kGameFlagDemo, 0),
    {0, 0, {}, Common::kLangUnknown, Common::kPlatformUnknown, 0, 0},
};

// What the file names alone recognise when the contents are unknown.
const ADGameDescription s_variant = {"tavtest", "Variant", {}, Common::kLangUnknown, Common::kPlatformUnknown,
                                     0,         0};

const ADFileNameFallback s_fallbacks[] = {
    {&s_variant, {kTestEngineDat.name, kTestEngineIdx.name}},
    {0, {}},
};

const ADObsoleteGameID s_obsolete[] = {
    {"oldtavtest", "tavtest", Common::kPlatformUnknown},
    {0, 0, Common::kPlatformUnknown},
};

const ADDetectionParams s_params = {s_rows,
                                    sizeof(ADGameDescription),
                                    TEST_ENGINE_MD5_BYTES,
                                    s_games,
                                    s_obsolete,
                                    0,
                                    s_fallbacks,
                                    kDetectReportFileNameMatch,
                                    0};

Common::String saveName(const Common::String &target, int slot) {
	return Common::String::printf("%s.s%02d", target.c_str(), slot);
}

// Reads a save's description and, when there is one, its thumbnail; false for a file that is no save.
bool readSaveHeader(Common::SeekableReadStream &in, Common::String &desc, Graphics::Surface *thumb) {
	if (in.readUint32BE() != TEST_ENGINE_SAVE_TAG)
		return false;
	const uint32 len = in.readUint32BE();
	if (len > 255)
		return false;
	char buf[256];
	if (in.read(buf, len) != len)
		return false;
	desc = Common::String(buf, buf + len);
	if (!Graphics::checkThumbnailHeader(in))
		return true;
	if (thumb)
		return Graphics::loadThumbnail(in, *thumb);
	return Graphics::skipThumbnailHeader(in);
}

// The test engine's debugger: the variable "score" and the command "status", which prints it to the
// console and to the test.
class TestDebugger : public GUI::Debugger {
public:
	explicit TestDebugger(int32 *score) : _score(score) {
		DVar_Register("score", score, GUI::kDebugVarInt, 0);
		DCmd_Register("status", new Common::Functor2Mem<int, const char **, bool, TestDebugger>(
		                            this, &TestDebugger::cmdStatus));
	}

	void postEnter() override {
		printf("ENGINE debugger closed leaving=%d score=%d\n", (int)_leaveRequested, *_score);
		fflush(stdout);
	}

private:
	int32 *_score;

	bool cmdStatus(int argc, const char **argv) {
		(void)argv;
		DebugPrintf("Test engine status: score %d\n", *_score);
		printf("ENGINE debugger status words=%d score=%d\n", argc, *_score);
		fflush(stdout);
		return true;
	}
};

class TestEngine : public Engine {
public:
	TestEngine(OSystem *syst, const ADGameDescription *desc)
	    : Engine(syst), _desc(desc), _pauses(0), _resumes(0) {
		Common::addDebugChannel(1, "script", "Script");
		Common::addDebugChannel(2, "sound", "Sound");
		Common::addDebugChannel(4, "graphics", "Graphics");
	}

	~TestEngine() override {
		delete _debugger;
		printf("ENGINE deleted\n");
		fflush(stdout);
	}

	Common::Error run() override {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		printf("ENGINE run target=%s gameid=%s extra=%s\n", _targetName.c_str(), conf.get("gameid").c_str(),
		       _desc->extra);
		printf("ENGINE path=%s\n", _gameDataDir.getPath().c_str());

		char *title = 0, *icon = 0;
		SDL_WM_GetCaption(&title, &icon);
		printf("ENGINE caption=%s\n", title ? title : "");
		printf("ENGINE channels script=%d sound=%d graphics=%d\n", Common::isDebugChannelEnabled("script"),
		       Common::isDebugChannelEnabled("sound"), Common::isDebugChannelEnabled("graphics"));
		printf("ENGINE music_volume=%s\n", conf.get("music_volume").c_str());

		// Every game has a data file named after its id.
		const Common::String dataFile = Common::String(_desc->gameid) + ".dat";
		Common::File data, extra;
		printf("ENGINE file %s %s\n", dataFile.c_str(), data.open(dataFile) ? "found" : "missing");
		printf("ENGINE file extra.dat %s\n", extra.open("extra.dat") ? "found" : "missing");
		fflush(stdout);

		setUpScreen();
		playSound();

		// A save chosen in the launcher before the start.
		const int slot = conf.getInt("save_slot");
		if (slot >= 0) {
			printf("ENGINE load on start slot %d\n", slot);
			fflush(stdout);
			if (loadGameState(slot) != Common::kErrorNone)
				warning("Test engine: could not load slot %d", slot);
		}

		Common::String actions = conf.get("testengine_action");
		if (actions.empty())
			actions = "quit";
		Common::StringTokenizer tokens(actions, ",");
		while (!tokens.empty()) {
			const Common::String action = tokens.nextToken();
			const Common::Error err = perform(action);
			if (err != Common::kErrorNone)
				return err;
		}

		// The game loop: until a quit or a return to the launcher, at most kFrames frames unless played
		// by hand. Ctrl+D asks for the debugger, whose console opens in the next frame.
		for (int frame = 0; !shouldQuit() && (_playedByHand || frame < kFrames); ++frame) {
			pollAll();
			if (_debugger)
				_debugger->onFrame();
			_system->delayMillis(10);
		}
		printf("ENGINE end shouldQuit=%d pauses=%d resumes=%d\n", (int)shouldQuit(), _pauses, _resumes);
		fflush(stdout);
		return Common::kErrorNone;
	}

	GUI::Debugger *getDebugger() override { return _debugger; }

	bool hasFeature(EngineFeature f) const override {
		return f == kEngineFeatureReturnToLauncher || f == kEngineFeatureLoadFromMenu ||
		       f == kEngineFeatureSaveFromMenu;
	}
	bool canLoadGameStateCurrently() override { return true; }
	bool canSaveGameStateCurrently() override { return true; }

	Common::Error saveGameState(int slot, const char *desc) override {
		Common::WriteStream *out = _saveFileMan->openForSaving(saveName(_targetName, slot));
		if (!out)
			return Common::kErrorUnknown;
		const uint32 len = (uint32)strlen(desc);
		out->writeUint32BE(TEST_ENGINE_SAVE_TAG);
		out->writeUint32BE(len);
		out->write(desc, len);
		const bool thumb = Graphics::saveThumbnail(*out);
		out->writeUint32BE(0x12345678);
		out->finalize();
		const bool ok = !out->err();
		delete out;
		printf("ENGINE saved slot %d thumbnail=%d ok=%d\n", slot, (int)thumb, (int)ok);
		fflush(stdout);
		return ok ? Common::kErrorNone : Common::kErrorUnknown;
	}

	Common::Error loadGameState(int slot) override {
		Common::SeekableReadStream *in = _saveFileMan->openForLoading(saveName(_targetName, slot));
		if (!in)
			return Common::kErrorUnknown;
		Common::String desc;
		Graphics::Surface thumb;
		const bool ok = readSaveHeader(*in, desc, &thumb);
		const uint32 state = in->readUint32BE();
		delete in;
		printf("ENGINE loaded slot %d ok=%d desc=%s thumbnail=%dx%dx%d state=%08x\n", slot, (int)ok,
		       desc.c_str(), thumb.width, thumb.height, thumb.bytesPerPixel, state);
		fflush(stdout);
		thumb.free();
		return ok ? Common::kErrorNone : Common::kErrorUnknown;
	}

protected:
	void pauseEngineIntern(bool pause) override {
		++(pause ? _pauses : _resumes);
		printf("ENGINE %s\n", pause ? "paused" : "resumed");
		fflush(stdout);
		Engine::pauseEngineIntern(pause);
	}

private:
	const ADGameDescription *_desc;
	int _pauses, _resumes;
	// Made at the first Ctrl+D.
	TestDebugger *_debugger = nullptr;
	int32 _score = 42;
	// Frames of the game loop when it is not played by hand (about two seconds).
	static const int kFrames = 200;
	bool _playedByHand = false;

	void setUpScreen() {
		initGraphics(320, 200, false);

		byte palette[256 * 4];
		for (int i = 0; i < 256; ++i) {
			palette[i * 4 + 0] = (byte)i;
			palette[i * 4 + 1] = (byte)(255 - i);
			palette[i * 4 + 2] = (byte)(i / 2);
			palette[i * 4 + 3] = 0;
		}
		_system->setPalette(palette, 0, 256);

		static byte pixels[320 * 200];
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				pixels[y * 320 + x] = (byte)(x + y);
		_system->copyRectToScreen(pixels, 320, 0, 0, 320, 200);
		_system->updateScreen();

		Graphics::Surface *screen = _system->lockScreen();
		const int corner = screen ? *(const byte *)screen->getBasePtr(100, 20) : -1;
		_system->unlockScreen();
		printf("ENGINE screen %dx%d mode=%d pixel=%d\n", _system->getWidth(), _system->getHeight(),
		       _system->getGraphicsMode(), corner);
		fflush(stdout);
	}

	// A tenth of a second of tone, looped until the engine ends (which stops every sound), so that it is
	// still playing when asked however long the audio thread had meanwhile.
	void playSound() {
		const uint32 size = 2205;
		byte *samples = (byte *)malloc(size);
		for (uint32 i = 0; i < size; ++i)
			samples[i] = (i / 25) % 2 ? 0xC0 : 0x40;
		Audio::SoundHandle handle;
		_mixer->playInputStream(Audio::Mixer::kSoundEffects, &handle,
		                        Audio::makeLoopingAudioStream(
		                            Audio::makeRawStream(samples, size, 22050, Audio::kRawUnsigned), 0));
		printf("ENGINE sound ready=%d playing=%d\n", (int)_mixer->isReady(),
		       (int)_mixer->isSoundHandleActive(handle));
		fflush(stdout);
	}

	void pollAll() {
		Common::Event event;
		while (_eventMan->pollEvent(event)) {
			printf("ENGINE event %d\n", (int)event.type);
			fflush(stdout);
			if (event.type == Common::EVENT_KEYDOWN && event.kbd.keycode == Common::KEYCODE_d &&
			    event.kbd.hasFlags(Common::KBD_CTRL)) {
				if (!_debugger)
					_debugger = new TestDebugger(&_score);
				_debugger->attach();
				printf("ENGINE debugger attached\n");
				fflush(stdout);
			}
		}
	}

	void push(Common::EventType type, Common::KeyCode key = Common::KEYCODE_INVALID, byte flags = 0,
	          uint16 ascii = 0) {
		Common::Event event;
		event.type = type;
		event.kbd.keycode = key;
		event.kbd.flags = flags;
		event.kbd.ascii = ascii;
		_eventMan->pushEvent(event);
	}

	Common::Error perform(const Common::String &action) {
		printf("ENGINE action %s\n", action.c_str());
		fflush(stdout);
		if (action == "quit") {
			quitGame();
		} else if (action == "rtl") {
			push(Common::EVENT_RTL);
		} else if (action == "error") {
			error("Test engine gives up");
		} else if (action == "fail") {
			return Common::kErrorUnknown;
		} else if (action == "savecycle") {
			if (saveGameState(1, "First save") != Common::kErrorNone ||
			    loadGameState(1) != Common::kErrorNone)
				warning("Test engine: the save cycle failed");
		} else if (action.hasPrefix("menu:")) {
			// The menu key, then the rest of the action typed into the menu.
			push(Common::EVENT_KEYDOWN, Common::KEYCODE_F5, Common::KBD_CTRL);
			for (uint i = 5; i < action.size(); ++i) {
				const char c = action[i];
				push(Common::EVENT_KEYDOWN, (Common::KeyCode)c, 0, (uint16)c);
				push(Common::EVENT_KEYUP, (Common::KeyCode)c, 0, (uint16)c);
			}
			pollAll();
		} else if (action == "play") {
			// Played by hand (a test driving the window, at its own pace): the game loop runs until a
			// quit or a return to the launcher.
			_playedByHand = true;
		} else if (action == "mute") {
			push(Common::EVENT_MUTE);
			pollAll();
			printf("ENGINE mute=%s volumes=%d,%d,%d\n", Common::ConfigManager::instance().get("mute").c_str(),
			       _mixer->getVolumeForSoundType(Audio::Mixer::kSoundMusic),
			       _mixer->getVolumeForSoundType(Audio::Mixer::kSoundEffects),
			       _mixer->getVolumeForSoundType(Audio::Mixer::kSoundSpeech));
		}
		fflush(stdout);
		return Common::kErrorNone;
	}
};

class TestMetaEngine : public AdvancedMetaEngine {
public:
	TestMetaEngine() : AdvancedMetaEngine(s_params) {}

	const char *getName() const override { return "Tavrion Test Engine"; }

	GameDescriptor findGame(const char *gameid) const override {
		if (!strcmp(gameid, TEST_ENGINE_QUIT_LAUNCHER_ID)) {
			Common::Event event;
			event.type = Common::EVENT_QUIT;
			g_system->getEventManager()->pushEvent(event);
			printf("ENGINE quit from the launcher\n");
			fflush(stdout);
			return GameDescriptor();
		}
		return AdvancedMetaEngine::findGame(gameid);
	}
	const char *getRightsNotice() const override { return "Tavrion test games (C) nobody"; }

	// The target's "testengine_action" "noengine" reports success without an engine; "nodata" reports
	// missing data as a detector does for a target without "path".
	Common::Error createInstance(OSystem *syst, Engine **engine) const override {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		const Common::String action = conf.get("testengine_action");
		if (action == "noengine") {
			*engine = 0;
			return Common::kErrorNone;
		}
		if (action == "nodata") {
			*engine = 0;
			conf.set("autoadded", "true");
			return Common::kErrorGameDataNotFound;
		}
		return AdvancedMetaEngine::createInstance(syst, engine);
	}

	bool createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override {
		*engine = new TestEngine(syst, desc);
		return true;
	}

	bool hasFeature(MetaEngineFeature f) const override {
		return f == kMetaFeatureListSaves || f == kMetaFeatureLoadOnStart || f == kMetaFeatureSaveMetaInfo ||
		       f == kMetaFeatureSaveThumbnail;
	}

	int getMaximumSaveSlot() const override { return 99; }

	SaveStateList listSaves(const char *target) const override {
		Common::SaveFileManager *saves = g_system->getSavefileManager();
		SaveStateList list;
		for (int slot = 0; slot <= getMaximumSaveSlot(); ++slot) {
			Common::SeekableReadStream *in = saves->openForLoading(saveName(target, slot));
			if (!in)
				continue;
			Common::String desc;
			if (readSaveHeader(*in, desc, 0))
				list.push_back(SaveStateDescriptor(slot, desc));
			delete in;
		}
		return list;
	}

	SaveStateDescriptor querySaveMetaInfos(const char *target, int slot) const override {
		Common::SeekableReadStream *in =
		    g_system->getSavefileManager()->openForLoading(saveName(target, slot));
		if (!in)
			return SaveStateDescriptor();
		Common::String desc;
		Graphics::Surface *thumb = new Graphics::Surface();
		const bool ok = readSaveHeader(*in, desc, thumb);
		delete in;
		if (!ok) {
			thumb->free();
			delete thumb;
			return SaveStateDescriptor();
		}
		SaveStateDescriptor d(slot, desc);
		d.setThumbnail(thumb);
		return d;
	}
};

} // End of anonymous namespace

TEST_ENGINE_PLUGIN_ENTRY_POINTS(TestMetaEngine)
