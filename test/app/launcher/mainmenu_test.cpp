// The in-game main menu over a fake engine and engine plug-in: which buttons are enabled for which
// features and at which moment, each command (resume, load, save with a typed or a made-up
// description, options, about, return to the launcher, quit), the logo or title from the theme; and
// its options dialog reading and writing the running game's settings on every overlay.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/launcher/mainmenu.h"
#include "app/saveload.h"
#include "core/events.h"
#include "files/config-manager.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "host/engine.h"
#include "host/metaengine.h"
#include "host/plugin-manager.h"
#include "test/gui/gui_fixture.h"
#include "test/support/file_io.h"
#include "test/support/stub_meta_engine.h"

namespace {

using GuiTest::conf;
using GuiTest::configValue;
using GuiTest::Overlay;
using GuiTest::pushKeyStroke;
using GuiTest::runGui;
using GuiTest::runGuiOnEveryOverlay;
using SdlTest::TestableSDL;

const uint32 kPlay = GUI::makeCommand('P', 'L', 'A', 'Y');
const uint32 kLoad = GUI::makeCommand('L', 'O', 'A', 'D');
const uint32 kSave = GUI::makeCommand('S', 'A', 'V', 'E');
const uint32 kOptions = GUI::makeCommand('O', 'P', 'T', 'N');
const uint32 kAbout = GUI::makeCommand('A', 'B', 'O', 'U');
const uint32 kRTL = GUI::makeCommand('R', 'T', 'L', ' ');
const uint32 kQuit = GUI::makeCommand('Q', 'U', 'I', 'T');
const uint32 kKeys = GUI::makeCommand('K', 'E', 'Y', 'S');
const uint32 kOK = GUI::makeCommand('o', 'k', ' ', ' ');

// An engine whose features and answers the test sets; it records the loads and saves asked of it.
class FakeEngine : public Engine {
public:
	explicit FakeEngine(std::vector<EngineFeature> features)
	    : Engine(g_system), _features(std::move(features)) {}

	Common::Error run() override { return Common::kErrorNone; }
	bool hasFeature(EngineFeature f) const override {
		for (EngineFeature g : _features)
			if (f == g)
				return true;
		return false;
	}
	bool canLoadGameStateCurrently() override { return canLoad; }
	bool canSaveGameStateCurrently() override { return canSave; }
	Common::Error loadGameState(int slot) override {
		loads.push_back(slot);
		return result;
	}
	Common::Error saveGameState(int slot, const char *desc) override {
		saves.emplace_back(slot, desc);
		return result;
	}

	bool canLoad = true, canSave = true;
	Common::Error result = Common::kErrorNone; // of every load and save
	std::vector<int> loads;
	std::vector<std::pair<int, std::string>> saves;

private:
	std::vector<EngineFeature> _features;
};

const std::vector<Engine::EngineFeature> kAllFeatures = {
    Engine::kEngineFeatureSubtitleOptions, Engine::kEngineFeatureReturnToLauncher,
    Engine::kEngineFeatureLoadFromMenu, Engine::kEngineFeatureSaveFromMenu};

// The plug-in of the game "fakegame", with saves in slots 2 and 5 of at most 8.
class FakeMeta : public TestSupport::StubMetaEngine {
public:
	FakeMeta() : StubMetaEngine("Fake Engine") {}
	const char *getRightsNotice() const override { return "Fake games"; }
	GameDescriptor findGame(const char *gameid) const override {
		return Common::String(gameid) == "fakegame" ? GameDescriptor("fakegame", "Fake Game")
		                                            : GameDescriptor();
	}
	SaveStateList listSaves(const char *target) const override {
		listedFor = target;
		SaveStateList list;
		list.push_back(SaveStateDescriptor(2, "Two"));
		list.push_back(SaveStateDescriptor(5, "Five"));
		return list;
	}
	int getMaximumSaveSlot() const override { return 7; }
	bool hasFeature(MetaEngineFeature f) const override { return f == kMetaFeatureListSaves; }

	mutable std::string listedFor;
};

typedef GuiTest::EnginePlugin<FakeMeta> FakePlugin;

// The menu running the test's steps on its tickles, with its parts in reach.
class Menu : public GuiTest::TickleSteps<MainMenuDialog> {
public:
	explicit Menu(Engine *engine) : TickleSteps(engine) {}
	bool enabled(const char *name) { return findWidget(Common::String("GlobalMenu.") + name)->isEnabled(); }
	bool hasWidget(const char *name) { return findWidget(Common::String("GlobalMenu.") + name) != nullptr; }
	GUI::GraphicsWidget *logo() const { return _logo; }
	GUI::SaveLoadChooser *saveChooser() const { return _saveDialog; }
	ConfigDialog *options() const { return _optionsDialog; }
};

// The running game "mygame" of "fakegame" with the fake plug-in loaded.
void setupGame() {
	Base::registerDefaults();
	conf().addGameDomain("mygame");
	conf().set("gameid", "fakegame", "mygame");
	conf().setActiveDomain("mygame");
	PluginManager::instance().tryLoadPlugin(new FakePlugin(new FakeMeta));
}

// Runs the menu, opens the chooser of the command (Load or Save) and cancels it with Escape; whether the
// menu was on top again after. Resume then closes the menu.
bool staysOpenWhenTheChooserIsCancelled(Menu &menu, uint32 cmd) {
	bool open = false;
	menu.steps.push_back([&] {
		GuiTest::pushEscape();
		menu.handleCommand(nullptr, cmd, 0);
		open = GUI::GuiManager::instance().getTopDialog() == &menu;
		menu.handleCommand(nullptr, kPlay, 0);
	});
	menu.runModal();
	return open;
}

// What the menu asked of the event manager: "rtl", "quit" or nothing, once its queue is drained.
std::string requests() {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
	}
	return events->shouldQuit() ? "quit" : events->shouldRTL() ? "rtl" : "";
}

TEST(GuiMainMenu, ButtonsFollowTheEngineFeaturesAndWhatItCanDoNow) {
	struct Case {
		std::vector<Engine::EngineFeature> features;
		bool canLoad, canSave;
		bool load, save, rtl; // enabled after laying out
	};
	const Case cases[] = {
	    {{}, true, true, false, false, false}, // without the features the answers do not matter
	    {kAllFeatures, true, true, true, true, true},
	    {kAllFeatures, false, true, false, true, true},
	    {kAllFeatures, true, false, true, false, true},
	    {{Engine::kEngineFeatureLoadFromMenu}, true, true, true, false, false},
	    {{Engine::kEngineFeatureReturnToLauncher}, true, true, false, false, true},
	};
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		ASSERT_EQ(0, SdlTest::setupScreen(sys, o.w, o.h, 0, o.aspect));
		setupGame();
		for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
			SCOPED_TRACE(i);
			const Case &c = cases[i];
			FakeEngine engine(c.features);
			engine.canLoad = c.canLoad;
			engine.canSave = c.canSave;
			Menu menu(&engine);
			EXPECT_EQ(c.rtl, menu.enabled("RTL"));
			menu.reflowLayout();
			EXPECT_EQ(c.load, menu.enabled("Load"));
			EXPECT_EQ(c.save, menu.enabled("Save"));
			EXPECT_EQ(c.rtl, menu.enabled("RTL"));
			EXPECT_TRUE(menu.enabled("Resume") && menu.enabled("Options") && menu.enabled("About") &&
			            menu.enabled("Quit"));
			// The subtitle controls are there for the engines that have them.
			EXPECT_EQ(!c.features.empty() && c.features[0] == Engine::kEngineFeatureSubtitleOptions,
			          menu.options()->findWidget("VerdoConfig.subToggleButton") != nullptr);
		}

		// The next opening sees what the engine can do then.
		FakeEngine engine(kAllFeatures);
		engine.canLoad = false;
		Menu menu(&engine);
		menu.steps.push_back([&] { menu.handleCommand(nullptr, kPlay, 0); });
		menu.runModal();
		EXPECT_FALSE(menu.enabled("Load"));
		engine.canLoad = true;
		menu.steps.push_back([&] { menu.handleCommand(nullptr, kPlay, 0); });
		menu.runModal();
		EXPECT_TRUE(menu.enabled("Load"));
		EXPECT_TRUE(menu.hasWidget("Title") && menu.hasWidget("Version"));
		EXPECT_EQ(nullptr, menu.logo());
	});
}

TEST(GuiMainMenu, ResumeReturnToLauncherAndQuit) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);
		GUI::GuiManager &gui = GUI::GuiManager::instance();

		// Quitting is the last case: the event manager keeps a quit request.
		struct Case {
			uint32 cmd;
			int key; // pressed instead of sending the command when not 0
			const char *request;
		} cases[] = {
		    {kPlay, 0, ""}, {0, 'p', ""}, {kRTL, 0, "rtl"}, {0, 'r', "rtl"}, {kQuit, 0, "quit"},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(c.key ? std::string(1, (char)c.key) : std::to_string(c.cmd));
			menu.steps.push_back([&] {
				if (c.key)
					pushKeyStroke(c.key, c.key);
				else
					menu.handleCommand(nullptr, c.cmd, 0);
			});
			menu.runModal();
			EXPECT_FALSE(gui.isActive());
			EXPECT_EQ(c.request, requests());
			g_system->getEventManager()->resetRTL();
		}
		EXPECT_TRUE(engine.loads.empty() && engine.saves.empty());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMainMenu, TheQuitKeyQuits) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);
		menu.steps.push_back([&] { pushKeyStroke('q', 'q'); });
		menu.runModal();
		EXPECT_EQ("quit", requests());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMainMenu, ADisabledReturnToLauncherKeyDoesNothing) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine({});
		Menu menu(&engine);
		menu.steps.push_back([&] {
			pushKeyStroke('r', 'r');
			menu.steps.push_back([&] {
				// Still open a pass later; Resume closes it.
				EXPECT_EQ(&menu, GUI::GuiManager::instance().getTopDialog());
				menu.handleCommand(nullptr, kPlay, 0);
			});
		});
		menu.runModal();
		EXPECT_EQ("", requests());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMainMenu, LoadRunsTheChooserOnTheRunningTargetAndLoadsTheChosenSlot) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);

		// Cancelled: nothing is loaded and the menu stays open.
		EXPECT_TRUE(staysOpenWhenTheChooserIsCancelled(menu, kLoad));
		EXPECT_TRUE(engine.loads.empty());

		// The third row (slot 2, "Two") chosen with the keys: the slot is loaded and the menu closes.
		menu.steps.push_back([&] {
			pushKeyStroke(SDLK_DOWN, 0);
			pushKeyStroke(SDLK_DOWN, 0);
			pushKeyStroke(SDLK_DOWN, 0);
			pushKeyStroke(SDLK_RETURN, 13);
			menu.handleCommand(nullptr, kLoad, 0);
		});
		menu.runModal();
		EXPECT_EQ(std::vector<int>{2}, engine.loads);
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
		EXPECT_TRUE(engine.saves.empty());
		const FakeMeta &meta = static_cast<const FakeMeta &>(**EngineManager::instance().getPlugins()[0]);
		EXPECT_EQ("mygame", meta.listedFor);
		EXPECT_EQ("mygame", std::string(conf().getActiveDomainName().c_str()));
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMainMenu, SaveUsesTheTypedDescriptionOrNamesTheSlot) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);

		// The first row, a description typed in.
		menu.steps.push_back([&] {
			pushKeyStroke(SDLK_DOWN, 0);
			for (char ch : std::string("My save"))
				pushKeyStroke(ch == ' ' ? (int)SDLK_SPACE : ch, ch);
			pushKeyStroke(SDLK_RETURN, 13);
			menu.handleCommand(nullptr, kSave, 0);
		});
		menu.runModal();
		// The last row (slot 7) with an empty description becomes "Save 8".
		menu.steps.push_back([&] {
			pushKeyStroke(SDLK_END, 0);
			pushKeyStroke(SDLK_RETURN, 13);
			menu.handleCommand(nullptr, kSave, 0);
		});
		menu.runModal();
		// Cancelled: nothing saved, the menu stays.
		EXPECT_TRUE(staysOpenWhenTheChooserIsCancelled(menu, kSave));
		// A save the engine fails is warned about; the menu closes as after any save.
		engine.result = Common::kErrorPermissionDenied;
		menu.steps.push_back([&] {
			pushKeyStroke(SDLK_DOWN, 0);
			pushKeyStroke(SDLK_RETURN, 13);
			menu.handleCommand(nullptr, kSave, 0);
		});
		menu.runModal();
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
		const std::vector<std::pair<int, std::string>> expected = {
		    {0, "My save"}, {7, "Save 8"}, {0, "Save 1"}};
		EXPECT_EQ(expected, engine.saves);
		EXPECT_TRUE(engine.loads.empty());
	});
	EXPECT_CHILD_OK(r);
	EXPECT_NE(std::string::npos, r.err.find("WARNING: Saving into slot 0 failed (error 6)!")) << r.err;
}

TEST(GuiMainMenu, WithoutAPluginForTheGameNoChooserOpens) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		conf().set("gameid", "unknowngame", "mygame");
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);
		int dialogsDuringLoad = 0;
		menu.steps.push_back([&] {
			menu.handleCommand(nullptr, kLoad, 0);
			menu.handleCommand(nullptr, kSave, 0);
			dialogsDuringLoad = GUI::GuiManager::instance().getDialogCount();
			menu.handleCommand(nullptr, kPlay, 0);
		});
		menu.runModal();
		EXPECT_EQ(1, dialogsDuringLoad);
		EXPECT_TRUE(engine.loads.empty() && engine.saves.empty());
	});
	EXPECT_CHILD_OK(r);
	EXPECT_NE(std::string::npos, r.err.find("No loaded engine plug-in knows the game 'unknowngame'"))
	    << r.err;
}

TEST(GuiMainMenu, OptionsAndAboutOpenOverTheMenu) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);
		menu.steps.push_back([&] {
			// Options: its "Cancel" key; about: any character key.
			pushKeyStroke('c', 'c');
			menu.handleCommand(nullptr, kOptions, 0);
			EXPECT_EQ(&menu, GUI::GuiManager::instance().getTopDialog());
			pushKeyStroke('x', 'x');
			menu.handleCommand(nullptr, kAbout, 0);
			EXPECT_EQ(&menu, GUI::GuiManager::instance().getTopDialog());
			menu.handleCommand(nullptr, kPlay, 0);
		});
		menu.runModal();
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMainMenu, AThemeWithALogoReplacesTheTitle) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		FakeEngine engine(kAllFeatures);
		Menu menu(&engine);
		EXPECT_TRUE(menu.hasWidget("Title"));
		EXPECT_EQ(nullptr, menu.logo());

		// A theme directory: the built-in look asking for the logo, with a place for it.
		std::string xml = GUI::kBuiltinThemeXML;
		const std::string off = "<def var = 'ShowGlobalMenuLogo' value = '0'/>";
		for (size_t at; (at = xml.find(off)) != std::string::npos;)
			xml.replace(at, off.size(), "<def var = 'ShowGlobalMenuLogo' value = '1'/>");
		const std::string title = "<widget name = 'Title' width = '160' height = '4'/>";
		for (size_t at = 0; (at = xml.find(title, at)) != std::string::npos; at += title.size() * 2)
			xml.insert(at, "<widget name = 'Logo' width = '160' height = '4'/>");
		const std::string dir = GuiTest::inWorkingDir("logotheme");
		ASSERT_TRUE(std::filesystem::create_directory(dir));
		TestSupport::writeFile(dir + "/THEMERC", "[TAVRION_QLX0.8:Logo]\n");
		TestSupport::writeFile(dir + "/look.qlx", xml);
		const Common::String logoTheme = dir.c_str();
		GUI::GuiManager &gui = GUI::GuiManager::instance();
		ASSERT_TRUE(gui.loadNewTheme(logoTheme, gui.theme()->getGraphicsMode()));

		menu.reflowLayout();
		EXPECT_NE(nullptr, menu.logo());
		EXPECT_FALSE(menu.hasWidget("Title"));
		menu.reflowLayout();
		EXPECT_FALSE(menu.hasWidget("Title"));

		// Back to the built-in theme: the title again, no logo.
		ASSERT_TRUE(gui.loadNewTheme("builtin", gui.theme()->getGraphicsMode()));
		menu.reflowLayout();
		EXPECT_EQ(nullptr, menu.logo());
		EXPECT_TRUE(menu.hasWidget("Title"));
		// And a menu made under the logo theme starts with the logo.
		ASSERT_TRUE(gui.loadNewTheme(logoTheme, gui.theme()->getGraphicsMode()));
		Menu second(&engine);
		EXPECT_NE(nullptr, second.logo());
		EXPECT_FALSE(second.hasWidget("Title"));
	});
	EXPECT_CHILD_OK(r);
}

// The options dialog of the menu ----------------------------------------------------------------------

class Config : public ConfigDialog {
public:
	explicit Config(bool subtitles) : ConfigDialog(subtitles) {}
	GUI::SliderWidget *music() { return _vcMusicSlider; }
	GUI::SliderWidget *speed() { return _subSubtitleSpeedSlider; }
	GUI::CheckboxWidget *mute() { return _vcMuteCheckbox; }
};

TEST(GuiConfigDialog, ReadsAndWritesTheRunningGamesSettings) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		ASSERT_EQ(0, SdlTest::setupScreen(sys, o.w, o.h, 0, o.aspect));
		setupGame();
		conf().set("music_volume", "100", "mygame");
		conf().set("sfx_volume", "50", Common::ConfigManager::kApplicationDomain);
		conf().set("talkspeed", "255", "mygame");
		conf().getDomain(Common::ConfigManager::kTransientDomain)->setVal("music_volume", "20");
		{
			Config dialog(true);
			dialog.open();
			EXPECT_EQ(20, dialog.music()->getValue()) << "the settings as the game sees them";
			EXPECT_EQ(255, dialog.speed()->getValue());
			EXPECT_FALSE(dialog.mute()->getState());
			// "KEYS" does nothing: the dialog stays open.
			dialog.handleCommand(nullptr, kKeys, 0);
			EXPECT_EQ(&dialog, GUI::GuiManager::instance().getTopDialog());
			// Cancel writes nothing.
			dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
			EXPECT_FALSE(GUI::GuiManager::instance().isActive());
		}
		EXPECT_EQ("100", configValue("music_volume", "mygame"));
		EXPECT_EQ("<none>", configValue("mute", "mygame"));
		{
			Config dialog(true);
			dialog.open();
			dialog.music()->setValue(64);
			dialog.mute()->setState(true);
			dialog.handleCommand(nullptr, kOK, 0);
		}
		EXPECT_EQ("64", configValue("music_volume", "mygame"));
		EXPECT_EQ("50", configValue("sfx_volume", "mygame")); // the value shown is stored in the game
		EXPECT_EQ("true", configValue("mute", "mygame"));
		EXPECT_EQ("255", configValue("talkspeed", "mygame"));
		EXPECT_EQ("<none>", configValue("music_volume", Common::ConfigManager::kTransientDomain));
		EXPECT_EQ("<none>", configValue("music_volume", Common::ConfigManager::kApplicationDomain));
		EXPECT_EQ("50", configValue("sfx_volume", Common::ConfigManager::kApplicationDomain));
	});
}

TEST(GuiConfigDialog, WithoutSubtitleControlsTheirSettingsAreLeftAlone) {
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		setupGame();
		conf().set("subtitles", "true", "mygame");
		conf().set("talkspeed", "10", "mygame");
		Config dialog(false);
		EXPECT_EQ(nullptr, dialog.speed());
		EXPECT_EQ(nullptr, dialog.findWidget("VerdoConfig.subToggleButton"));
		dialog.open();
		// Its "OK" key stores and closes.
		dialog.handleKeyDown(Common::KeyState(Common::KEYCODE_o));
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
		EXPECT_EQ("192", configValue("music_volume", "mygame"));
		EXPECT_EQ("true", configValue("subtitles", "mygame"));
		EXPECT_EQ("10", configValue("talkspeed", "mygame"));
	});
	EXPECT_CHILD_OK(r);
}

} // End of anonymous namespace
