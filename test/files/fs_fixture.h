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
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace FsTestSupport {

class TempTree {
public:
	TempTree() {
		char tmpl[] = "/tmp/tavrion-fs-XXXXXX";
		const char *made = mkdtemp(tmpl);
		EXPECT_NE(nullptr, made);
		_root = made ? made : "";
	}
	~TempTree() {
		if (_root.empty())
			return;
		std::error_code ec;
		// Unreadable directories made by a test must be opened up again before they can be removed.
		for (auto it = std::filesystem::recursive_directory_iterator(
		         _root, std::filesystem::directory_options::skip_permission_denied, ec);
		     it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
			if (it->is_directory(ec) && !it->is_symlink(ec))
				chmod(it->path().c_str(), 0755);
		}
		chmod(_root.c_str(), 0755);
		std::filesystem::remove_all(_root, ec);
	}

	const std::string &root() const { return _root; }
	std::string path(const std::string &rel) const { return rel.empty() ? _root : _root + "/" + rel; }

	// Makes the file (and the directories on its way) holding the contents.
	void file(const std::string &rel, const std::string &contents = "") const {
		std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
		std::ofstream out(path(rel), std::ios::binary);
		out << contents;
	}
	void dir(const std::string &rel) const { std::filesystem::create_directories(path(rel)); }
	// A symbolic link at rel pointing at target (taken as it is).
	void symlink(const std::string &target, const std::string &rel) const {
		ASSERT_EQ(0, ::symlink(target.c_str(), path(rel).c_str()));
	}
	void fifo(const std::string &rel) const { ASSERT_EQ(0, mkfifo(path(rel).c_str(), 0644)); }

	std::string read(const std::string &rel) const {
		std::ifstream in(path(rel), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	std::string _root;
};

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
	TempTree _tree;
	std::string _oldCwd;
	int32 _oldDebugLevel = -1;
};

using TestSupport::stderrOf;
using TestSupport::stdoutOf;

} // namespace FsTestSupport

#endif
