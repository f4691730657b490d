#include "files/replacing-stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "test/files/fs_fixture.h"

namespace {

using FsTestSupport::TempTree;

std::string contentsOf(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeAll(const std::string &path, const std::string &text) {
	Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
	if (!out)
		return false;
	out->write(text.data(), (uint32)text.size());
	out->finalize();
	const bool ok = !out->err();
	delete out;
	return ok;
}

TEST(ReplacingWriteStreamTest, TheFileAppearsWhenCompleteAndNoTemporaryStays) {
	TempTree tree;
	const std::string path = tree.path("new.ini");
	Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
	ASSERT_NE(nullptr, out);
	out->write("abc", 3);
	EXPECT_NE(0, access(path.c_str(), F_OK)) << "nothing replaces the file before it is complete";
	delete out; // finalizes
	EXPECT_EQ("abc", contentsOf(path));
	EXPECT_NE(0, access((path + ".new").c_str(), F_OK));

	EXPECT_EQ(nullptr, Common::ReplacingWriteStream::make(tree.path("missing/dir.ini").c_str()));
}

TEST(ReplacingWriteStreamTest, ALinkStaysALinkAndTheReplacedFileKeepsItsPermissions) {
	TempTree tree;
	const std::string real = tree.path("real.ini");
	const std::string link = tree.path("link.ini");
	{ std::ofstream(real) << "old"; }
	ASSERT_EQ(0, chmod(real.c_str(), 0600));
	ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));

	ASSERT_TRUE(writeAll(link, "new"));
	struct stat st;
	ASSERT_EQ(0, lstat(link.c_str(), &st));
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ("new", contentsOf(real));
	ASSERT_EQ(0, stat(real.c_str(), &st));
	EXPECT_EQ(0600u, st.st_mode & 07777);
}

} // namespace
