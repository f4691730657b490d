// The GP2X Wiz backend's start-up and shut-down: the working-directory layout (saves, engine data,
// plug-ins), the hardware volume at start, and the handheld's configuration defaults.
#include "backend/re2dodu/re2dodu.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "backend/re2dodu/volume.h"
#include "core/textconsole.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/default-saves.h"
#include "files/fs.h"
#include "files/fsdirectory.h"

int GP2X_BUTTON_STATE_L = 0;

namespace {

// Room for the working directory's path.
const size_t kPathBufferSize = 4096;

// The directories under the working directory that join the search set, with their names there.
struct SysDirectory {
	const char *subPath; // appended to the working directory
	const char *name;
};

const SysDirectory kSysDirectories[] = {
    {"", "__RE2DODU_WORKDIR__"},
    {"/engine-data", "__RE2DODU_ENGDATA__"},
    {"/plugins", "__RE2DODU_PLUGINS__"},
};

} // End of anonymous namespace

OSystem_RE2DODU::OSystem_RE2DODU() {
	memset(_buttonHeld, 0, sizeof(_buttonHeld));
}

OSystem_RE2DODU::~OSystem_RE2DODU() {}

void OSystem_RE2DODU::initBackend() {
	char workDir[kPathBufferSize];
	if (!getcwd(workDir, sizeof(workDir)))
		error("Could not obtain current working directory.");
	printf("Current working directory: %s\n", workDir);

	const Common::String savePath = Common::String(workDir) + "/saves";
	printf("Current save directory: %s\n", savePath.c_str());

	struct stat sb;
	if (stat(savePath.c_str(), &sb) == -1 && errno == ENOENT) {
		// The message keeps its own "!", so the warning line ends in "failed!!".
		if (mkdir(savePath.c_str(), 0755) != 0)
			warning("mkdir for '%s' failed!", savePath.c_str());
	}

	// Registers the save path as the default of "savepath"; the SDL start-up then makes none.
	delete _savefileManager;
	_savefileManager = new DefaultSaveFileManager(savePath);

	WIZ_HW::deviceInit();
	WIZ_HW::mixerMoveVolume(WIZ_HW::kVolumeNoChange);

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("music_volume", 192);
	conf.registerDefault("sfx_volume", 192);
	conf.registerDefault("speech_volume", 192);
	conf.registerDefault("autosave_period", 240);
	conf.registerDefault("aspect_ratio", true);

	// The buttons arrive on joystick 0, which must therefore always be opened.
	conf.setInt("joystick_num", 0);

	printf("Passing to OSystem::SDL initBackend.\n");
	OSystem_SDL::initBackend();

	// The SDL start-up records its own default mode (scaled by 2), which the handheld does not have;
	// until the first game screen picks one, the mode is the plain one.
	startInPlainMode();
}

void OSystem_RE2DODU::addSysArchivesToSearchSet(Common::SearchSet &s, int priority) {
	char workDir[kPathBufferSize];
	if (!getcwd(workDir, sizeof(workDir)))
		error("Error: Could not obtain current working directory.");

	for (size_t i = 0; i < sizeof(kSysDirectories) / sizeof(kSysDirectories[0]); ++i) {
		const Common::String path = Common::String(workDir) + kSysDirectories[i].subPath;
		Common::FSNode node(path);
		if (node.exists() && node.isDirectory())
			s.add(kSysDirectories[i].name, new Common::FSDirectory(path, 1, false), priority, true);
	}
}

void OSystem_RE2DODU::quit() {
	WIZ_HW::deviceDeinit();
	OSystem_SDL::quit();
}

bool OSystem_RE2DODU::remapKey(SDL_Event &, Common::Event &) {
	return false;
}
