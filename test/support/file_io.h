// Whole files read and written by the tests that make fixtures on disk or check what a program wrote,
// and the names a folder holds.
#ifndef TEST_SUPPORT_FILE_IO_H
#define TEST_SUPPORT_FILE_IO_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

// The file's bytes as a string; empty when it cannot be read.
inline std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> readFileBytes(const std::string &path) {
	const std::string bytes = readFile(path);
	return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Replaces the file by the bytes given; the test fails when that is not possible (false then).
inline bool writeFile(const std::string &path, const std::string &data) {
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(data.data(), (std::streamsize)data.size());
	out.close();
	EXPECT_FALSE(out.fail()) << "cannot write " << path;
	return !out.fail();
}
inline bool writeFile(const std::string &path, const std::vector<uint8_t> &data) {
	return writeFile(path, std::string(data.begin(), data.end()));
}

// The names of the entries in the folder, sorted.
inline std::vector<std::string> namesIn(const std::string &dir) {
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(dir))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// The first line where the two texts differ, counted from 1; 0 when they are equal.
inline int firstDifferentLine(const std::string &a, const std::string &b) {
	if (a == b)
		return 0;
	int line = 1;
	for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
		line += a[i] == '\n';
	return line;
}

} // namespace TestSupport

#endif
