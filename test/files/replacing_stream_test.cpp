#include "files/replacing-stream.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"

namespace {

using TestSupport::namesIn;
using TestSupport::readFile;

using TestSupport::ChildResult;
using TestSupport::runInChild;
using TestSupport::TempDir;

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

// The temporary files of the file name in the folder.
std::vector<std::string> temporariesIn(const std::string &dir, const std::string &name) {
	std::vector<std::string> found;
	for (const std::string &n : namesIn(dir)) {
		if (n.compare(0, name.size() + 5, name + ".new-") == 0)
			found.push_back(n);
	}
	return found;
}

TEST(ReplacingWriteStreamTest, TheFileAppearsWhenCompleteAndNoTemporaryStays) {
	TempDir tree;
	const std::string path = tree.path("new.ini");
	Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
	ASSERT_NE(nullptr, out);
	out->write("abc", 3);
	EXPECT_NE(0, access(path.c_str(), F_OK)) << "nothing replaces the file before it is complete";
	delete out; // finalizes
	EXPECT_EQ("abc", readFile(path));
	EXPECT_NE(0, access((path + ".new").c_str(), F_OK));

	EXPECT_EQ(nullptr, Common::ReplacingWriteStream::make(tree.path("missing/dir.ini").c_str()));
}

TEST(ReplacingWriteStreamTest, ALinkStaysALinkAndTheReplacedFileKeepsItsPermissions) {
	TempDir tree;
	const std::string real = tree.path("real.ini");
	const std::string link = tree.path("link.ini");
	{ std::ofstream(real) << "old"; }
	ASSERT_EQ(0, chmod(real.c_str(), 0600));
	ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));

	ASSERT_TRUE(writeAll(link, "new"));
	struct stat st;
	ASSERT_EQ(0, lstat(link.c_str(), &st));
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ("new", readFile(real));
	ASSERT_EQ(0, stat(real.c_str(), &st));
	EXPECT_EQ(0600u, st.st_mode & 07777);
}

// The new file: a regular file made under a fresh name, with the old file's permissions from the
// start; a link planted where an older version put its new file ("<file>.new") does not redirect the
// write.
TEST(ReplacingWriteStreamTest, TheNewFileIsMadeExclusivelyUnderAFreshName) {
	TempDir tree;
	const std::string path = tree.path("tavrionrc");
	const std::string victim = tree.path("victim");
	{ std::ofstream(path) << "old"; }
	{ std::ofstream(victim) << "victim"; }
	ASSERT_EQ(0, chmod(path.c_str(), 0644));
	ASSERT_EQ(0, symlink(victim.c_str(), (path + ".new").c_str()));

	Common::ReplacingWriteStream *first = Common::ReplacingWriteStream::make(path.c_str());
	Common::ReplacingWriteStream *second = Common::ReplacingWriteStream::make(path.c_str());
	ASSERT_NE(nullptr, first);
	ASSERT_NE(nullptr, second);
	const std::vector<std::string> temps = temporariesIn(tree.root(), "tavrionrc");
	ASSERT_EQ(2u, temps.size());
	struct stat st;
	ASSERT_EQ(0, lstat(tree.path(temps[0]).c_str(), &st));
	EXPECT_TRUE(S_ISREG(st.st_mode));
	EXPECT_EQ(0644u, st.st_mode & 07777);

	first->write("first", 5);
	second->write("second", 6);
	delete first;
	EXPECT_EQ("first", readFile(path));
	delete second; // the last to finish wins
	EXPECT_EQ("second", readFile(path));
	EXPECT_EQ("victim", readFile(victim));
	ASSERT_EQ(0, lstat((path + ".new").c_str(), &st));
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_TRUE(temporariesIn(tree.root(), "tavrionrc").empty());
	ASSERT_EQ(0, stat(path.c_str(), &st));
	EXPECT_EQ(0644u, st.st_mode & 07777);
}

// Owner and group of the replaced file stay where the writer may keep them (root may; another user
// keeps his own, which a file he owns has anyway).
TEST(ReplacingWriteStreamTest, TheReplacedFileKeepsItsOwnerAndGroup) {
	TempDir tree;
	const std::string path = tree.path("owned.ini");
	{ std::ofstream(path) << "old"; }
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	ASSERT_TRUE(TestSupport::handToUnprivilegedUser(path));
	const TestSupport::TestUser owner = TestSupport::unprivilegedUser();

	ASSERT_TRUE(writeAll(path, "new"));
	struct stat st;
	ASSERT_EQ(0, stat(path.c_str(), &st));
	EXPECT_EQ(owner.uid, st.st_uid);
	EXPECT_EQ(owner.gid, st.st_gid);
	EXPECT_EQ(0640u, st.st_mode & 07777);
	EXPECT_EQ("new", readFile(path));
}

// Only a regular file (or none) is replaced. A character device such as /dev/null, also behind a
// link, takes the text in place and stays a device; a FIFO, a directory or a block device is refused
// with a warning and left as it is.
TEST(ReplacingWriteStreamTest, WhatIsNotARegularFileIsNeverReplaced) {
	TempDir tree;
	// As root a broken write would replace the system's /dev/null: use a node of our own then.
	std::string device = "/dev/null";
	if (geteuid() == 0) {
		device = tree.path("null");
		ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)));
	}
	const std::string link = tree.path("rc-link");
	ASSERT_EQ(0, symlink(device.c_str(), link.c_str()));
	for (const std::string &path : {link, device}) {
		ASSERT_TRUE(writeAll(path, "[tavrion]\nk=v\n")) << path;
		struct stat st;
		ASSERT_EQ(0, stat(device.c_str(), &st));
		EXPECT_TRUE(S_ISCHR(st.st_mode)) << path;
		ASSERT_EQ(0, lstat(link.c_str(), &st));
		EXPECT_TRUE(S_ISLNK(st.st_mode));
	}

	const std::string fifo = tree.path("fifo");
	const std::string dir = tree.path("dir");
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
	ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
	std::vector<std::string> refused = {fifo, dir};
	if (geteuid() == 0) {
		refused.push_back(tree.path("block"));
		ASSERT_EQ(0, mknod(refused.back().c_str(), S_IFBLK | 0600, makedev(7, 200)));
	}
	for (const std::string &path : refused) {
		const std::string err = TestSupport::captureStderr(
		    [&] { EXPECT_EQ(nullptr, Common::ReplacingWriteStream::make(path.c_str())) << path; });
		EXPECT_EQ("WARNING: ReplacingWriteStream::make: '" + path +
		              "' is not a regular file; it is not "
		              "written over!\n",
		          err);
		struct stat st;
		ASSERT_EQ(0, lstat(path.c_str(), &st));
		EXPECT_FALSE(S_ISREG(st.st_mode)) << path;
	}
	EXPECT_TRUE(temporariesIn(tree.root(), "fifo").empty());
	EXPECT_TRUE(temporariesIn(tree.root(), "dir").empty());
}

// Every failure removes the new file and keeps the old one: a write that does not fit (a file size
// limit stands in for a full disk) and a move that is refused.
TEST(ReplacingWriteStreamTest, AFailedWriteOrMoveRemovesTheNewFile) {
	TempDir tree;
	const std::string path = tree.path("keep.ini");
	{ std::ofstream(path) << "old"; }

	ChildResult r = runInChild([&] {
		signal(SIGXFSZ, SIG_IGN);
		const struct rlimit limit = {4096, 4096};
		setrlimit(RLIMIT_FSIZE, &limit);
		const std::string big(10000, 'x');
		printf("%d", writeAll(path, big) ? 1 : 0);
	});
	EXPECT_EQ("0", r.out) << r.err;
	EXPECT_EQ("old", readFile(path));
	EXPECT_EQ(std::vector<std::string>{"keep.ini"}, namesIn(tree.root()));

	// The final name turns into a folder holding something while the new file is written.
	Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
	ASSERT_NE(nullptr, out);
	out->write("new", 3);
	ASSERT_EQ(0, remove(path.c_str()));
	ASSERT_EQ(0, mkdir(path.c_str(), 0755));
	{ std::ofstream(path + "/inside") << "x"; }
	out->finalize();
	EXPECT_TRUE(out->err());
	delete out;
	EXPECT_EQ(std::vector<std::string>{"keep.ini"}, namesIn(tree.root()));
}

// A writer that died in the middle (killed) leaves its new file; the next successful write removes
// it. The new file of a writer that is still at work stays, and its write completes.
TEST(ReplacingWriteStreamTest, TemporariesOfDeadWritersAreRemoved) {
	TempDir tree;
	const std::string path = tree.path("rc");
	for (int i = 0; i < 3; ++i) {
		ChildResult dead = runInChild([&] {
			Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
			out->write("half", 4);
			out->flush();
			_exit(0); // no finalize: as if killed
		});
		EXPECT_TRUE(dead.exited);
	}
	ASSERT_EQ(3u, temporariesIn(tree.root(), "rc").size());

	int toChild[2], fromChild[2];
	ASSERT_EQ(0, pipe(toChild));
	ASSERT_EQ(0, pipe(fromChild));
	const pid_t busy = fork();
	ASSERT_GE(busy, 0);
	if (busy == 0) {
		Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
		out->write("busy", 4);
		char c = 1;
		(void)!write(fromChild[1], &c, 1);
		(void)!read(toChild[0], &c, 1);
		out->finalize();
		_exit(out->err() ? 1 : 0);
	}
	char c;
	ASSERT_EQ(1, read(fromChild[0], &c, 1));
	ASSERT_EQ(4u, temporariesIn(tree.root(), "rc").size());

	ASSERT_TRUE(writeAll(path, "mine"));
	EXPECT_EQ("mine", readFile(path));
	EXPECT_EQ(1u, temporariesIn(tree.root(), "rc").size()) << "the busy writer's file stays";

	ASSERT_EQ(1, write(toChild[1], &c, 1));
	int status = -1;
	ASSERT_EQ(busy, waitpid(busy, &status, 0));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ("busy", readFile(path));
	EXPECT_TRUE(temporariesIn(tree.root(), "rc").empty());
	for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
		close(fd);
}

// Instances that write the file at the same time never leave a mixed file: whenever it is read, it
// is the complete text of one of them.
TEST(ReplacingWriteStreamTest, WritersAtTheSameTimeNeverMixTheirFiles) {
	TempDir tree;
	const std::string path = tree.path("shared.rc");
	const int kWriters = 4;
	const int kRounds = 40;
	std::vector<std::string> texts;
	for (int w = 0; w < kWriters; ++w)
		texts.push_back("[tavrion]\nwriter=" + std::to_string(w) + "\n" +
		                std::string(60000, (char)('a' + w)) + "\nend\n");
	ASSERT_TRUE(writeAll(path, texts[0]));

	std::vector<pid_t> writers;
	for (int w = 0; w < kWriters; ++w) {
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			bool ok = true;
			for (int round = 0; round < kRounds; ++round) {
				// In pieces, as the configuration is written, so that the writers interleave.
				Common::ReplacingWriteStream *out = Common::ReplacingWriteStream::make(path.c_str());
				ok = ok && out;
				for (size_t at = 0; out && at < texts[w].size(); at += 1000)
					out->write(texts[w].data() + at, (uint32)std::min<size_t>(1000, texts[w].size() - at));
				if (out) {
					out->finalize();
					ok = ok && !out->err();
				}
				delete out;
			}
			_exit(ok ? 0 : 1);
		}
		writers.push_back(pid);
	}

	int mixed = 0, reads = 0, failed = 0;
	while (!writers.empty()) {
		const std::string now = readFile(path);
		++reads;
		if (std::find(texts.begin(), texts.end(), now) == texts.end())
			++mixed;
		for (size_t i = 0; i < writers.size();) {
			int status = -1;
			if (waitpid(writers[i], &status, WNOHANG) == writers[i]) {
				failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
				writers.erase(writers.begin() + i);
			} else {
				++i;
			}
		}
	}
	EXPECT_EQ(0, failed);
	EXPECT_EQ(0, mixed) << "of " << reads << " reads";
	EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), readFile(path)));
	EXPECT_TRUE(temporariesIn(tree.root(), "shared.rc").empty());
}

} // namespace
