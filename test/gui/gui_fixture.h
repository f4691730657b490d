// What the GUI tests share: the real SDL backend on its dummy drivers with a 320x240 overlay and the
// GUI manager on the built-in theme, input pushed as SDL events, dialogs that run a test's steps on
// their tickles and one that records the commands it receives, a plug-in holding a test's engine, and
// reading back the configuration.
#ifndef TEST_GUI_GUI_FIXTURE_H
#define TEST_GUI_GUI_FIXTURE_H

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/config-manager.h"
#include "gui/dialog.h"
#include "gui/gui-manager.h"
#include "gui/list.h"
#include "gui/theme/theme-engine.h"
#include "gui/widget.h"
#include "host/commandline.h"
#include "host/plugins.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/gui/tickle_steps.h"
#include "test/support/child_process.h"

namespace GuiTest {

// A dialog that keeps every command it receives (and acts on them as a dialog does).
class RecordingDialog : public TickleSteps<GUI::Dialog> {
public:
	RecordingDialog(int x, int y, int w, int h) : TickleSteps(x, y, w, h) {}
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override {
		commands.push_back(cmd);
		datas.push_back(data);
		GUI::Dialog::handleCommand(sender, cmd, data);
	}
	std::vector<uint32> commands;
	std::vector<uint32> datas;
};

// Runs body in a child against the SDL backend on the test's clock, with the GUI manager made on a
// 320x240 overlay; the manager is destroyed after the body. The clock moves only by the GUI loop's
// pauses (10 ms a pass) and what the body adds, so that a test sees the same times on any machine.
inline TestSupport::ChildResult runGui(const std::function<void(SdlTest::TestableSDL &)> &body,
                                       const SdlTest::ChildEnv &env = SdlTest::ChildEnv()) {
	SdlTest::ChildEnv clocked = env;
	clocked.fakeClock = true;
	return SdlTest::runBackend(
	    [&](SdlTest::TestableSDL &sys, const std::string &) {
		    ASSERT_EQ(0, SdlTest::setupScreen(sys, 320, 200, 0, true));
		    sys.getEventManager()->init();
		    GUI::GuiManager::instance();
		    body(sys);
		    GUI::GuiManager::destroy();
	    },
	    clocked);
}

// Runs body in a GUI child (as runGui) with a recording dialog of that place and size to put widgets in;
// the test fails when a check in the child failed.
inline void runInDialog(int x, int y, int w, int h,
                        const std::function<void(SdlTest::TestableSDL &, RecordingDialog &)> &body) {
	const TestSupport::ChildResult r = runGui([&](SdlTest::TestableSDL &sys) {
		RecordingDialog dialog(x, y, w, h);
		body(sys, dialog);
	});
	EXPECT_CHILD_OK(r);
}

// A key press and release with its character.
inline void pushKeyStroke(int sym, int unicode, int mod = 0) {
	SdlTest::pushKey(true, sym, mod, unicode);
	SdlTest::pushKey(false, sym, mod, 0);
}

// A left click at the overlay point.
inline void pushClick(int x, int y) {
	SdlTest::pushMouseMotion(x, y);
	SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, x, y);
	SdlTest::pushMouseButton(false, SDL_BUTTON_LEFT, x, y);
}

inline void pushEscape() {
	pushKeyStroke(SDLK_ESCAPE, 27);
}

// A left click on the middle of the dialog's widget of that name.
inline void clickWidget(GUI::Dialog &dialog, const char *name) {
	GUI::Widget *w = dialog.findWidget(name);
	ASSERT_NE(nullptr, w) << name;
	pushClick(w->getAbsX() + w->getWidth() / 2, w->getAbsY() + w->getHeight() / 2);
}

// The overlays the dialogs are laid out for: a 320x200 game with aspect correction (a 320x240 overlay),
// one without, and a 640x480 game (a wide screen).
struct Overlay {
	const char *name;
	int w, h;
	bool aspect;
	bool wide;
};
const Overlay kOverlays[] = {{"320x200 aspect-corrected", 320, 200, true, false},
                             {"320x200", 320, 200, false, false},
                             {"640x480", 640, 480, false, true}};

// Runs body in a GUI child (as runGui) once for each of kOverlays, each run traced by the overlay's
// name; body sets the screen up for it.
inline void runGuiOnEveryOverlay(const std::function<void(SdlTest::TestableSDL &, const Overlay &)> &body) {
	for (const Overlay &o : kOverlays) {
		SCOPED_TRACE(o.name);
		const TestSupport::ChildResult r = runGui([&](SdlTest::TestableSDL &sys) { body(sys, o); });
		EXPECT_CHILD_OK(r);
	}
}

// The path of rel in the working directory (the child's own temporary folder).
inline std::string inWorkingDir(const std::string &rel) {
	char cwd[4096];
	return std::string(getcwd(cwd, sizeof(cwd))) + "/" + rel;
}

// Loads the configuration file "tavrion.ini" of the working directory and returns its path.
inline std::string loadWorkingDirConfig() {
	const std::string file = inWorkingDir("tavrion.ini");
	Common::ConfigManager::instance().loadConfigFile(file.c_str());
	return file;
}

// A theme directory of that name in the working directory: the built-in theme with one more document
// holding the layouts given (the content of its "layout_info"). Its path, for GuiManager::loadNewTheme.
inline std::string writeTheme(const std::string &dir, const std::string &layouts) {
	const std::string path = inWorkingDir(dir);
	EXPECT_EQ(0, mkdir(path.c_str(), 0755));
	std::ofstream(path + "/THEMERC") << "[TAVRION_QLX0.8:" << dir << "]\n";
	std::ofstream(path + "/look.qlx") << GUI::kBuiltinThemeXML;
	std::ofstream(path + "/more.qlx")
	    << "<?xml version = '1.0'?><layout_info>" << layouts << "</layout_info>";
	return path;
}

// The launcher's start on the overlay: the screen, the GUI laid out for it, the defaults and the
// working directory's configuration, whose path it returns.
inline std::string startLauncher(SdlTest::TestableSDL &sys, const Overlay &o) {
	EXPECT_EQ(0, SdlTest::setupScreen(sys, o.w, o.h, 0, o.aspect));
	GUI::GuiManager::instance().checkScreenChange();
	Base::registerDefaults();
	return loadWorkingDirConfig();
}

inline Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// The key's value in the domain, "<none>" where it is not set.
inline std::string configValue(const char *key, const std::string &domain) {
	return conf().hasKey(key, domain.c_str()) ? conf().get(key, domain.c_str()).c_str() : "<none>";
}

// The names of the game domains.
inline std::set<std::string> gameDomains() {
	std::set<std::string> names;
	Common::ConfigManager::DomainMap &domains = conf().getGameDomains();
	for (Common::ConfigManager::DomainMap::iterator i = domains.begin(); i != domains.end(); ++i)
		names.insert(i->_key.c_str());
	return names;
}

// The rows the list shows now.
inline std::vector<std::string> shown(GUI::ListWidget *list) {
	std::vector<std::string> out;
	for (uint i = 0; i < list->getShownList().size(); ++i)
		out.push_back(list->getShownList()[i].c_str());
	return out;
}

// An engine plug-in that owns the test's engine from the start.
template <class Meta> class EnginePlugin : public Plugin {
public:
	explicit EnginePlugin(Meta *meta) {
		_pluginObject = meta;
		_type = kPluginTypeEngine;
	}
	~EnginePlugin() override { delete _pluginObject; }
	bool loadPlugin() override { return true; }
	void unloadPlugin() override {}
	Meta &meta() { return *static_cast<Meta *>(_pluginObject); }
};

} // namespace GuiTest

#endif
