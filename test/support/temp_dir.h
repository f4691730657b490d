// A fresh directory under $TMPDIR (or /tmp) for tests that need real files, removed with everything in
// it when the object goes, and the small file operations the tests do in it.
#ifndef TEST_SUPPORT_TEMP_DIR_H
#define TEST_SUPPORT_TEMP_DIR_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

class TempDir {
public:
	TempDir() {
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrion-test-XXXXXX";
		const char *made = mkdtemp(&pattern[0]);
		EXPECT_NE(nullptr, made) << pattern;
		_root = made ? made : "";
	}
	~TempDir() {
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
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	// False when the directory could not be made.
	bool ok() const { return !_root.empty(); }
	const std::string &root() const { return _root; }
	// The path of rel inside the directory (the directory itself for "").
	std::string path(const std::string &rel) const { return rel.empty() ? _root : _root + "/" + rel; }

	// Makes the file (and the directories on its way) holding the contents; returns its path.
	std::string file(const std::string &rel, const std::string &contents = "") const {
		std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
		std::ofstream out(path(rel), std::ios::binary);
		out << contents;
		return path(rel);
	}
	// Makes the directory and those on its way; returns its path.
	std::string dir(const std::string &rel) const {
		std::filesystem::create_directories(path(rel));
		return path(rel);
	}
	// A symbolic link at rel pointing at target (taken as it is).
	void symlink(const std::string &target, const std::string &rel) const {
		ASSERT_EQ(0, ::symlink(target.c_str(), path(rel).c_str()));
	}
	void fifo(const std::string &rel) const { ASSERT_EQ(0, mkfifo(path(rel).c_str(), 0644)); }

	// The file's contents; empty when it cannot be read.
	std::string read(const std::string &rel) const {
		std::ifstream in(path(rel), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	std::string _root;
};

} // namespace TestSupport

#endif
