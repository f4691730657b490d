// Process entry of the host: makes the backend the system object, gives the plug-in manager its file
// provider, runs the portable start and lets the backend end the process.
#include "app/tavrion-main.h"
#include "backend/re2dodu/re2dodu.h"
#include "core/system.h"
#include "host/plugin-manager.h"
#include "host/posix-plugins.h"

int main(int argc, char *argv[]) {
	// The handheld's backend; on a desktop it runs the same way without the handheld's devices.
	g_system = new OSystem_RE2DODU();

	// The manager's constructor registers the built-in music plug-ins first.
	PluginManager::instance().addPluginProvider(new POSIXPluginProvider());

	const int res = tavrion_main(argc, argv);

	// Ends the process (status 0, or 1 after a fatal error).
	g_system->quit();
	return res;
}
