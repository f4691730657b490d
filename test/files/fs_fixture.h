// A real directory tree in a fresh temporary directory, and a test system that hands out the POSIX
// file-system factory, for the tests of nodes, directory archives, the search set and files.
#ifndef TEST_FILES_FS_FIXTURE_H
#define TEST_FILES_FS_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/debug.h"
#include "files/archive.h"
#include "files/posix-fs-factory.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace FsTestSupport {

// A test system with the POSIX factory installed as g_system, and a temporary tree. The search manager
// is destroyed after each test, the working directory and the debug level put back.
class FsTest : public ::testing::Test {
protected:
	void SetUp() override {
		_sys.setFilesystemFactory(&_factory);
		_sys.install();
		char buf[4096];
		ASSERT_NE(nullptr, getcwd(buf, sizeof(buf)));
		_oldCwd = buf;
		_oldDebugLevel = gDebugLevel;
	}
	void TearDown() override {
		Common::SearchManager::destroy();
		gDebugLevel = _oldDebugLevel;
		EXPECT_EQ(0, chdir(_oldCwd.c_str()));
		_sys.uninstall();
	}

	TestSystem _sys;
	POSIXFilesystemFactory _factory;
	TestSupport::TempDir _tree;
	std::string _oldCwd;
	int32 _oldDebugLevel = -1;
};

} // namespace FsTestSupport

#endif
