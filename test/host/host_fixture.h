// Shared set-up of the plug-in tests: a test system with the POSIX file-system factory, a fresh
// configuration and plug-in manager per test, temporary directories, and where the test plug-ins were
// built.
#ifndef TEST_HOST_HOST_FIXTURE_H
#define TEST_HOST_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/debug.h"
#include "files/config-manager.h"
#include "files/posix-fs-factory.h"
#include "host/plugin-manager.h"
#include "host/posix-plugins.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

// How many objects of the test engine plug-ins are alive (defined by this executable, which exports
// it; the plug-ins count their meta-engines in it).
extern "C" int g_testEngineObjectsAlive;

namespace HostTest {

inline std::string goodPlugin(const std::string &name) {
	return std::string(TAVRION_TEST_PLUGIN_DIR) + "/" + name + ".plugin";
}

inline std::string brokenPlugin(const std::string &name) {
	return std::string(TAVRION_TEST_BROKEN_PLUGIN_DIR) + "/" + name + ".plugin";
}

// Whether the dynamic loader still has the library mapped (asks without loading it).
inline bool isLibraryMapped(const std::string &path) {
	void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
	if (!h)
		return false;
	dlclose(h);
	return true;
}

using TestSupport::TempDir;

// Runs the test in an empty working directory (the scan looks at "." and "plugins"), with a test
// system and a fresh configuration and plug-in manager.
class HostFixture : public ::testing::Test {
protected:
	void SetUp() override {
		_system.setFilesystemFactory(&_factory);
		_system.install();
		Common::ConfigManager::destroy();
		PluginManager::destroy();
		_savedDebugLevel = gDebugLevel;
		ASSERT_NE(nullptr, getcwd(_savedCwd, sizeof(_savedCwd)));
		ASSERT_EQ(0, chdir(_cwd.root().c_str()));
	}
	void TearDown() override {
		PluginManager::destroy();
		Common::ConfigManager::destroy();
		gDebugLevel = _savedDebugLevel;
		EXPECT_EQ(0, chdir(_savedCwd));
		EXPECT_EQ(0, g_testEngineObjectsAlive);
		_system.uninstall();
	}

	TestSystem _system;
	POSIXFilesystemFactory _factory;
	TempDir _cwd;
	int _savedDebugLevel = -1;
	char _savedCwd[4096];
};

} // End of namespace HostTest

#endif
