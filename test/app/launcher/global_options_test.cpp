// The global options dialog on the application domain: the paths, the autosave period and the
// renderer read and written, the graphics tab's title, and open-and-cancel leaving the configuration
// file as it was, on overlays of 320x240, 320x200 and 640x480.
#include <gtest/gtest.h>

#include <string>

#include "app/launcher/global-options.h"
#include "files/config-manager.h"
#include "gui/popup.h"
#include "gui/tab.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "test/gui/gui_fixture.h"
#include "test/support/file_io.h"

namespace {

using GuiTest::conf;
using GuiTest::Overlay;
using GuiTest::runGuiOnEveryOverlay;
using SdlTest::TestableSDL;
using TestSupport::readFile;

const uint32 kOK = GUI::makeCommand('o', 'k', ' ', ' ');
const char *const kApp = Common::ConfigManager::kApplicationDomain;

std::string get(const char *key) {
	return GuiTest::configValue(key, kApp);
}

// The dialog with its path labels and pop-ups in reach.
class Global : public GUI::GlobalOptionsDialog {
public:
	std::string themePath() const { return _themePath->getLabel().c_str(); }
	std::string extraPath() const { return _extraPath->getLabel().c_str(); }
	std::string savePath() const { return _savePath->getLabel().c_str(); }
	GUI::PopUpWidget *period() { return _autosavePeriodPopup; }
	GUI::PopUpWidget *renderer() { return _rendererPopup; }
	GUI::TabWidget *tabs() { return _tabWidget; }
};

// The configuration read from a file in the working directory, with a few settings of the user's.
std::string setup(TestableSDL &sys, const Overlay &o) {
	EXPECT_EQ(0, SdlTest::setupScreen(sys, o.w, o.h, 0, o.aspect));
	Base::registerDefaults();
	const std::string file = GuiTest::loadWorkingDirConfig();
	conf().set("autosave_period", "240", kApp);
	conf().set("output_rate", "32000", kApp);
	conf().set("themepath", "", kApp);
	conf().set("extrapath", "/data/extra", kApp);
	conf().set("gui_renderer", "normal_16bpp", kApp);
	conf().addGameDomain("monkey");
	conf().set("description", "Some Game", "monkey");
	conf().flushToDisk();
	return file;
}

TEST(GuiGlobalOptions, OpenAndCancelLeaveTheFileUnchanged) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		const std::string file = setup(sys, o);
		const std::string before = readFile(file);
		ASSERT_FALSE(before.empty());
		Global dialog;
		GUI::TabWidget *tabs = dynamic_cast<GUI::TabWidget *>(dialog.findWidget("GlobalOptions.TabWidget"));
		ASSERT_NE(nullptr, tabs);
		EXPECT_EQ(o.wide ? "Graphics" : "GFX", std::string(tabs->getTabTitle(0).c_str()));
		dialog.open();
		dialog.reflowLayout();
		EXPECT_EQ(o.wide ? "Graphics" : "GFX", std::string(tabs->getTabTitle(0).c_str()));
		EXPECT_EQ("None", dialog.themePath());
		EXPECT_EQ("/data/extra", dialog.extraPath());
		EXPECT_EQ("None", dialog.savePath());
		dialog.handleCommand(nullptr, GUI::kCloseCommand, 0);
		conf().flushToDisk();
		EXPECT_EQ(before, readFile(file));
	});
}

TEST(GuiGlobalOptions, OkWritesPathsPeriodAndKeepsValuesOutsideTheTables) {
	runGuiOnEveryOverlay([&](TestableSDL &sys, const Overlay &o) {
		const std::string file = setup(sys, o);
		GUI::ThemeEngine *themeBefore = GUI::GuiManager::instance().theme();
		{
			Global dialog;
			dialog.open();
			GUI::PopUpWidget *period = dialog.period();
			EXPECT_EQ(240u, period->getSelectedTag());
			GUI::PopUpWidget *renderer = dialog.renderer();
			EXPECT_EQ((uint32)GUI::ThemeEngine::findMode("normal_16bpp"), renderer->getSelectedTag());
			dialog.handleCommand(nullptr, kOK, 0);
		}
		// The renderer already configured: the theme is not reloaded.
		EXPECT_EQ(themeBefore, GUI::GuiManager::instance().theme());
		EXPECT_EQ("240", get("autosave_period"));
		EXPECT_EQ("32000", get("output_rate"));
		EXPECT_EQ("<none>", get("themepath"));
		EXPECT_EQ("/data/extra", get("extrapath"));
		EXPECT_EQ("<none>", get("savepath"));
		EXPECT_EQ("normal_16bpp", get("gui_renderer"));
		EXPECT_EQ("false", get("mute"));
		EXPECT_EQ("Some Game", std::string(conf().get("description", "monkey").c_str()));
		// OK saved the file.
		const std::string text = readFile(file);
		EXPECT_NE(std::string::npos, text.find("autosave_period=240"));
		EXPECT_EQ(std::string::npos, text.find("themepath"));

		// A period from the table and another renderer are written as chosen.
		Global dialog;
		dialog.open();
		dialog.period()->setSelected(3);
		dialog.renderer()->setSelectedTag(GUI::ThemeEngine::kRendererAntialiased16);
		dialog.handleCommand(nullptr, kOK, 0);
		EXPECT_EQ("900", get("autosave_period"));
		EXPECT_EQ("aa_16bpp", get("gui_renderer"));
	});
}

} // namespace
