// The save-file managers on a real save directory in a temporary tree: saving and loading (checked
// against the gzip tool), listing, removing, renaming, the save-path checks with their exact codes and
// texts, the default save paths, and names that try to leave the save directory.
#include <gtest/gtest.h>

#include <errno.h>
#include <grp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/config-manager.h"
#include "files/default-saves.h"
#include "files/posix-saves.h"
#include "test/files/fs_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/file_io.h"

namespace {

// Drives DefaultSaveFileManager and POSIXSaveFileManager through the common save-manager interface
// and compares what lands on disk with what the managers report. The SaveTest fixture points the
// "savepath" setting at a "saves" directory, and the managers look that setting up when they work,
// so changing it redirects a manager that already exists. The helpers save and load own the
// streams they open and fold stream errors into one result. A second manager, kept in memory, runs
// the inherited renameSavefile against failures set through its fields. Many checks read getError
// after a call, so clearing or replacing the error state between calls matters.
typedef std::vector<uint8_t> Bytes;
using TestSupport::stderrOf;

// Fills the buffer so that blocks differ from one another. The product alone repeats every 256
// bytes, but the shifted index changes it: index 0 gives 0, while index 256 gives 0 ^ 8 = 8. A
// block lost or repeated in copying therefore tends to show up in the comparison.
Bytes sample(size_t size) {
	Bytes b(size);
	for (size_t i = 0; i < size; ++i)
		b[i] = (uint8_t)((i * 7) ^ (i >> 5));
	return b;
}

// The size is passed along, so a NUL inside the string is kept instead of ending the copy.
std::string str(const Common::String &s) {
	return std::string(s.c_str(), s.size());
}

// Listing order is not part of the contract being tested, so names are compared as a set; a name
// listed twice counts once.
std::set<std::string> asSet(const Common::Array<Common::String> &list) {
	std::set<std::string> out;
	for (uint i = 0; i < list.size(); ++i)
		out.insert(str(list[i]));
	return out;
}

// Writes the data as one save; true when the stream reported no failure after finalize.
bool save(Common::SaveFileManager &m, const std::string &name, const Bytes &data) {
	// The caller owns the returned stream. Passing c_str() cuts a name at its first NUL, so the
	// test with such a name calls the manager directly.
	Common::WriteStream *out = m.openForSaving(name.c_str());
	if (!out)
		return false;
	const bool written = out->write(data.data(), (uint32)data.size()) == data.size();
	// Compressed and buffered bytes may not reach the file until here, so err() is read after
	// finalize; asking earlier could report success for a save that never got written out.
	out->finalize();
	const bool ok = written && !out->err();
	delete out;
	return ok;
}

// The whole save through openForLoading; "missing" when it cannot be opened.
bool load(Common::SaveFileManager &m, const std::string &name, Bytes &data) {
	Common::SeekableReadStream *in = m.openForLoading(name.c_str());
	if (!in)
		return false;
	// Cleared once the stream is open, so a save that cannot be opened leaves the caller's
	// previous bytes untouched.
	data.clear();
	uint8_t buf[1000];
	uint32 n;
	// A return of 0 ends the loop both at the end of the data and on a failure; err() afterwards
	// tells the two apart.
	while ((n = in->read(buf, sizeof(buf))) > 0)
		data.insert(data.end(), buf, buf + n);
	const bool ok = !in->err();
	delete in;
	return ok;
}

bool exists(const std::string &path) {
	struct stat st;
	// lstat does not follow a symbolic link, so a link whose target is missing still counts as
	// existing.
	return lstat(path.c_str(), &st) == 0;
}

// A fresh configuration manager per test; HOME and the umask restored afterwards.
class SaveTest : public FsTestSupport::FsTest {
protected:
	// The base set-up runs first because the tree is used below. Destroying the configuration
	// makes the next instance() call start without settings from an earlier test.
	void SetUp() override {
		FsTest::SetUp();
		Common::ConfigManager::destroy();
		const char *home = getenv("HOME");
		// Kept apart from the text because an unset HOME and an empty one must be restored
		// differently.
		_hadHome = home != nullptr;
		if (home)
			_oldHome = home;
		// Fixes the mode of created directories whatever umask the test run started with: 0777 &
		// ~022 is 0755, and 0755 itself passes unchanged.
		_oldMask = umask(022);
		_tree.dir("saves");
		setSavePath(_tree.path("saves"));
	}
	// Undoes SetUp in reverse, with the base class last. HOME and the umask belong to the whole
	// process, so leaving them changed would reach later tests.
	void TearDown() override {
		Common::ConfigManager::destroy();
		if (_hadHome)
			setenv("HOME", _oldHome.c_str(), 1);
		else
			unsetenv("HOME");
		umask(_oldMask);
		FsTest::TearDown();
	}

	Common::ConfigManager &config() { return Common::ConfigManager::instance(); }
	void setSavePath(const std::string &path) { config().set("savepath", path.c_str()); }
	std::string savePath(const std::string &name) const { return _tree.path("saves/" + name); }

	bool _hadHome = false;
	std::string _oldHome;
	mode_t _oldMask = 022;
};

} // namespace

TEST_F(SaveTest, SavesAreGzipThatLoadsBack) {
	DefaultSaveFileManager m;
	const Bytes data = sample(100000);
	ASSERT_TRUE(save(m, "game.001", data));
	EXPECT_EQ(Common::kErrorNone, m.getError());

	const std::string onDisk = _tree.read("saves/game.001");
	// Guards the two index accesses below; they check the two gzip magic bytes.
	ASSERT_GE(onDisk.size(), 2u);
	EXPECT_EQ('\x1f', onDisk[0]);
	EXPECT_EQ('\x8b', onDisk[1]);
	// An independent reader unpacks the save, so a writer and loader that share the same mistake
	// cannot pass. The quotes protect the paths from the shell, and a non-zero status from gzip
	// fails the assertion.
	const std::string cmd = "gzip -dc '" + savePath("game.001") + "' > '" + _tree.path("unpacked") + "'";
	ASSERT_EQ(0, system(cmd.c_str()));
	const std::string unpacked = _tree.read("unpacked");
	EXPECT_EQ(std::string(data.begin(), data.end()), unpacked);

	Common::SeekableReadStream *in = m.openForLoading("game.001");
	ASSERT_NE(nullptr, in);
	EXPECT_EQ((int32)data.size(), in->size()); // the uncompressed size
	delete in;
	Bytes back;
	ASSERT_TRUE(load(m, "game.001", back));
	EXPECT_EQ(data, back);
}

TEST_F(SaveTest, PlainAndZlibFilesLoadToo) {
	DefaultSaveFileManager m;
	_tree.file("saves/plain.sav", "plain save text\n");
	Bytes back;
	ASSERT_TRUE(load(m, "plain.sav", back));
	EXPECT_EQ("plain save text\n", std::string(back.begin(), back.end()));

	// The same name saved again replaces it with a compressed save.
	ASSERT_TRUE(save(m, "plain.sav", Bytes{'n', 'e', 'w'}));
	// The new save is shorter than the old text, 3 bytes against 16, so leftovers of the old
	// contents would show here.
	ASSERT_TRUE(load(m, "plain.sav", back));
	EXPECT_EQ("new", std::string(back.begin(), back.end()));
}

TEST_F(SaveTest, MissingSavesAndUnwritableNames) {
	DefaultSaveFileManager m;
	// A save that is not there gives a null stream but no error code; callers can thus tell it
	// from an unusable save path, which does set one.
	EXPECT_EQ(nullptr, m.openForLoading("nothing.sav"));
	EXPECT_EQ(Common::kErrorNone, m.getError());

	// A sub-directory of that name can be neither written nor read as a save.
	_tree.dir("saves/subdir");
	// Wrapped so that warnings printed during the failed opens stay out of the test output.
	stderrOf([&] {
		EXPECT_EQ(nullptr, m.openForSaving("subdir"));
		EXPECT_EQ(nullptr, m.openForLoading("subdir"));
	});
	EXPECT_EQ(Common::kErrorNone, m.getError());
}

TEST_F(SaveTest, WriteFailureIsReportedToTheCaller) {
	// /dev/full takes bytes into stdio's buffer and refuses them when they are written out.
	_tree.symlink("/dev/full", "saves/full.sav");
	DefaultSaveFileManager m;
	// Opening succeeds because the device accepts being opened; the failure can come only once
	// bytes are pushed out.
	Common::WriteStream *out = m.openForSaving("full.sav");
	ASSERT_NE(nullptr, out);
	const Bytes data = sample(1000);
	// The result is ignored on purpose: 1000 bytes may simply sit in a buffer, so success here
	// proves nothing. The verdict is err() after finalize.
	out->write(data.data(), (uint32)data.size());
	out->finalize();
	EXPECT_TRUE(out->err());
	stderrOf([&] { delete out; });
}

TEST_F(SaveTest, ListsByPatternIgnoringCase) {
	for (const char *name : {"game.001", "GAME.002", "other.001", "game.txt"})
		_tree.file(std::string("saves/") + name, "x");
	// The directory name matches "game.*" and the file in it matches "game.00?", yet neither may
	// be listed: listing covers plain files directly in the save directory.
	_tree.dir("saves/game.dir");
	_tree.file("saves/game.dir/game.003", "x");
	DefaultSaveFileManager m;

	struct Case {
		const char *pattern;
		std::set<std::string> expected;
	};
	const Case cases[] = {
	    {"game.*", {"game.001", "GAME.002", "game.txt"}},
	    {"game.00?", {"game.001", "GAME.002"}},
	    {"*.001", {"game.001", "other.001"}},
	    {"GAME.001", {"game.001"}},
	    {"*", {"game.001", "GAME.002", "other.001", "game.txt"}},
	    {"nothing*", {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pattern);
		// Matching ignores case but the result keeps the spelling on disk, so the pattern
		// "GAME.001" returns "game.001".
		EXPECT_EQ(c.expected, asSet(m.listSavefiles(c.pattern)));
		EXPECT_EQ(Common::kErrorNone, m.getError());
	}
}

TEST_F(SaveTest, RemovesAndReportsMissingSaves) {
	DefaultSaveFileManager m;
	ASSERT_TRUE(save(m, "a.sav", sample(10)));
	EXPECT_TRUE(m.removeSavefile("a.sav"));
	EXPECT_FALSE(exists(savePath("a.sav")));

	EXPECT_FALSE(m.removeSavefile("a.sav"));
	EXPECT_EQ(Common::kErrorPathMissing, m.getError());
	EXPECT_EQ("removeSavefile: 'a.sav' does not exist or path is invalid", str(m.getErrorDesc()));

	// Popping returns the text and resets the state, so the code read next is kErrorNone and the
	// description is empty.
	EXPECT_EQ("removeSavefile: 'a.sav' does not exist or path is invalid", str(m.popErrorDesc()));
	EXPECT_EQ(Common::kErrorNone, m.getError());
	EXPECT_EQ("", str(m.getErrorDesc()));

	// The next operation starts with a clean error state.
	EXPECT_FALSE(m.removeSavefile("a.sav"));
	// The failed removal just above was not cleared by hand, so the saving itself has to reset the
	// error.
	EXPECT_TRUE(save(m, "b.sav", sample(10)));
	EXPECT_EQ(Common::kErrorNone, m.getError());
}

TEST_F(SaveTest, RenameMovesReplacesAndNeverLosesTheSave) {
	DefaultSaveFileManager m;
	// The sizes differ widely so that replacing the 70000-byte save by the 33-byte one reveals a
	// tail left behind.
	const Bytes first = sample(70000), second = sample(33);

	ASSERT_TRUE(save(m, "one.sav", first));
	EXPECT_TRUE(m.renameSavefile("one.sav", "two.sav"));
	EXPECT_FALSE(exists(savePath("one.sav")));
	Bytes back;
	ASSERT_TRUE(load(m, "two.sav", back));
	EXPECT_EQ(first, back);

	// Onto an existing save: replaced.
	ASSERT_TRUE(save(m, "three.sav", second));
	EXPECT_TRUE(m.renameSavefile("three.sav", "two.sav"));
	ASSERT_TRUE(load(m, "two.sav", back));
	EXPECT_EQ(second, back);

	// A plain file is copied into a compressed save.
	_tree.file("saves/plain.sav", "plain");
	EXPECT_TRUE(m.renameSavefile("plain.sav", "packed.sav"));
	// The first gzip byte proves the contents went through the compressing writer; moving the file
	// in the directory would have kept the plain 'p'.
	EXPECT_EQ('\x1f', _tree.read("saves/packed.sav")[0]);
	ASSERT_TRUE(load(m, "packed.sav", back));
	EXPECT_EQ("plain", std::string(back.begin(), back.end()));

	// A missing save: nothing happens and nothing is created.
	EXPECT_FALSE(m.renameSavefile("missing.sav", "new.sav"));
	EXPECT_FALSE(exists(savePath("new.sav")));

	// Onto itself: refused, the save is intact.
	EXPECT_FALSE(m.renameSavefile("two.sav", "two.sav"));
	ASSERT_TRUE(load(m, "two.sav", back));
	EXPECT_EQ(second, back);

	// A target that cannot be created, or cannot be written out: the old save stays.
	_tree.dir("saves/adir");
	_tree.symlink("/dev/full", "saves/full.sav");
	// The two targets fail at different stages: the directory cannot be opened for writing, while
	// the link opens and fails when the bytes are written out. In both cases the old save may be
	// removed only after the copy has succeeded.
	for (const char *target : {"adir", "full.sav"}) {
		SCOPED_TRACE(target);
		stderrOf([&] { EXPECT_FALSE(m.renameSavefile("two.sav", target)); });
		ASSERT_TRUE(load(m, "two.sav", back));
		EXPECT_EQ(second, back);
	}
}

TEST_F(SaveTest, NamesCannotLeaveTheSaveDirectory) {
	_tree.file("victim", "keep me");
	_tree.file("saves/inside.sav", "x");
	DefaultSaveFileManager m;

	// The explicit length 3 is needed; without it the string would end at the NUL and become the
	// valid name "a".
	const std::string nul("a\0b", 3);
	const std::string names[] = {"../victim", "../escape", "a/b", "/tmp/abs",  ".",
	                             "..",        "",          nul,   "saves/../x"};
	for (const std::string &name : names) {
		SCOPED_TRACE(name);
		// Built from pointer and length so that the NUL reaches the manager and the check sees the
		// full name.
		const Common::String n(name.data(), (uint32)name.size());
		// The text holds the name up to a NUL byte.
		const std::string text = "Invalid savefile name: '" + std::string(name.c_str()) + "'";

		stderrOf([&] { EXPECT_EQ(nullptr, m.openForSaving(n)); });
		EXPECT_EQ(Common::kErrorUnknown, m.getError());
		EXPECT_EQ(text, str(m.getErrorDesc()));

		// Cleared before the next operation, so the code read afterwards must come from that
		// operation and not from the one before.
		m.clearError();
		EXPECT_EQ(nullptr, m.openForLoading(n));
		EXPECT_EQ(Common::kErrorUnknown, m.getError());

		m.clearError();
		EXPECT_FALSE(m.removeSavefile(n));
		EXPECT_EQ(Common::kErrorUnknown, m.getError());

		// The bad name is tried as target and as source. The source "inside.sav" is valid, so a
		// target check that came too late could cost that save, which is verified after the loop.
		EXPECT_FALSE(m.renameSavefile("inside.sav", n));
		EXPECT_FALSE(m.renameSavefile(n, "copy.sav"));
	}
	EXPECT_EQ("keep me", _tree.read("victim"));
	EXPECT_FALSE(exists(_tree.path("escape")));
	EXPECT_FALSE(exists(_tree.path("x")));
	EXPECT_FALSE(exists(savePath("copy.sav")));
	// A name cut at its NUL would have created "a" here.
	EXPECT_FALSE(exists(savePath("a")));
	EXPECT_TRUE(exists(savePath("inside.sav")));
	// Removing "." or ".." must not have taken the directory itself.
	EXPECT_TRUE(exists(_tree.path("saves")));
}

TEST_F(SaveTest, DefaultManagerRefusesAMissingOrFileSavePath) {
	_tree.file("plainfile", "x");
	struct Case {
		std::string path;
		Common::Error code;
		std::string text;
	};
	// Expected codes tell the two faults apart here; the POSIX manager reports kErrorPathMissing
	// for a plain file as well.
	const Case cases[] = {
	    {_tree.path("missing"), Common::kErrorPathMissing,
	     "The savepath '" + _tree.path("missing") + "' does not exist"},
	    {_tree.path("plainfile"), Common::kErrorNotADirectory,
	     "The savepath '" + _tree.path("plainfile") + "' is not a directory"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		setSavePath(c.path);
		DefaultSaveFileManager m;
		EXPECT_EQ(nullptr, m.openForSaving("a.sav"));
		EXPECT_EQ(c.code, m.getError());
		EXPECT_EQ(c.text, str(m.getErrorDesc()));
		m.clearError();
		EXPECT_EQ(nullptr, m.openForLoading("a.sav"));
		EXPECT_EQ(c.code, m.getError());
		m.clearError();
		EXPECT_FALSE(m.removeSavefile("a.sav"));
		EXPECT_EQ(c.code, m.getError());
		m.clearError();
		// An empty list alone could also mean an empty directory; the error code checked next
		// makes the difference.
		EXPECT_TRUE(m.listSavefiles("*").empty());
		EXPECT_EQ(c.code, m.getError());
	}
	// The default manager does not create a missing directory.
	EXPECT_FALSE(exists(_tree.path("missing")));
}

TEST_F(SaveTest, PosixCheckCreatesOrNamesTheFault) {
	_tree.file("plainfile", "x");
	// The links point at each other, so resolving a path through either one never ends and the
	// system gives up.
	_tree.symlink(_tree.path("loop2"), "loop1");
	_tree.symlink(_tree.path("loop1"), "loop2");
	// 300 characters exceed the 255 that common Linux file systems allow for one path component.
	const std::string longName(300, 'n');

	struct Case {
		std::string path;
		Common::Error code;
		std::string text;  // appended path included
		bool mkdirWarning; // the failed mkdir is reported on standard error
	};
	// Only "no/such" gets as far as mkdir: looking it up says it does not exist, and creating it
	// then fails because the parent "no" is absent. The other paths fail at the lookup, or turn
	// out to be a plain file, so nothing is printed for them.
	const Case cases[] = {
	    {_tree.path("plainfile"), Common::kErrorPathMissing,
	     "The given savepath is not a directory: " + _tree.path("plainfile"), false},
	    {_tree.path("no/such"), Common::kErrorPathMissing,
	     "A component of the path does not exist, or the path is an empty string: " + _tree.path("no/such"),
	     true},
	    {_tree.path("plainfile/sub"), Common::kErrorPathMissing,
	     "A component of the path prefix is not a directory: " + _tree.path("plainfile/sub"), false},
	    {_tree.path(longName), Common::kErrorUnknown, "The path name is too long: " + _tree.path(longName),
	     false},
	    {_tree.path("loop1/x"), Common::kErrorUnknown,
	     "Too many symbolic links encountered while traversing the path: " + _tree.path("loop1/x"), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		setSavePath(c.path);
		POSIXSaveFileManager m;
		// Listing is enough to trigger the path check. The captured output is compared too, so an
		// unexpected message fails a row without a warning.
		std::string err = stderrOf([&] { EXPECT_TRUE(m.listSavefiles("*").empty()); });
		EXPECT_EQ(c.code, m.getError());
		EXPECT_EQ(c.text, str(m.getErrorDesc()));
		if (c.mkdirWarning) {
			EXPECT_NE(std::string::npos, err.find("WARNING: mkdir for '" + c.path + "' failed!")) << err;
			EXPECT_NE(std::string::npos, err.find("mkdir: No such file or directory")) << err;
		} else {
			EXPECT_EQ("", err);
		}
		err = stderrOf([&] { EXPECT_EQ(nullptr, m.openForSaving("a.sav")); });
		EXPECT_EQ(c.code, m.getError());
	}

	// A missing last component is created with mode 0755, and saving works at once.
	setSavePath(_tree.path("fresh"));
	POSIXSaveFileManager m;
	ASSERT_TRUE(save(m, "a.sav", sample(5)));
	EXPECT_EQ(Common::kErrorNone, m.getError());
	struct stat st;
	ASSERT_EQ(0, stat(_tree.path("fresh").c_str(), &st));
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	// The mask drops the file type and keeps the permission bits along with set-id and sticky, so
	// none of those may be set either.
	EXPECT_EQ(0755u, st.st_mode & 07777);
	EXPECT_TRUE(exists(_tree.path("fresh/a.sav")));
}

// Permission failures need a user that the file system refuses: as root the child gives up its rights
// first. Each line the child prints is "<code>|<text>".
TEST_F(SaveTest, PermissionDenied) {
	_tree.dir("locked");
	_tree.file("locked/keep.sav", "x");
	_tree.dir("sealed/inner");
	// Mode 0555 still allows reading and entering the directory but not changing its entries, so
	// removing keep.sav is refused although the file is found. Mode 0 below refuses even the
	// lookup of "inner".
	ASSERT_EQ(0, chmod(_tree.path("locked").c_str(), 0555));
	ASSERT_EQ(0, chmod(_tree.path("sealed").c_str(), 0));
	// After changing its user the child no longer owns the tree, so others need search permission
	// on its root to reach the directories under test.
	ASSERT_EQ(0, chmod(_tree.root().c_str(), 0755));
	const std::string locked = _tree.path("locked"), sealed = _tree.path("sealed/inner"),
	                  lockedNew = _tree.path("locked/new");

	TestSupport::ChildResult r = TestSupport::runInChild([&] {
		// The order matters: changing groups needs root rights, so the user is given up last. Root
		// would bypass the permission bits, hence status 3 if a step fails, which the parent's
		// exit check catches.
		if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
			_exit(3);
		auto report = [](Common::SaveFileManager &m) {
			printf("%d|%s\n", (int)m.getError(), m.getErrorDesc().c_str());
		};
		Common::ConfigManager::instance().set("savepath", locked.c_str());
		DefaultSaveFileManager d;
		d.removeSavefile("keep.sav");
		report(d);
		Common::ConfigManager::instance().set("savepath", sealed.c_str());
		POSIXSaveFileManager p;
		p.listSavefiles("*");
		report(p);
		// The directory is missing, so the lookup succeeds in saying so and the refusal comes from
		// mkdir inside the read-only parent. That is where the message expected on standard error
		// comes from.
		Common::ConfigManager::instance().set("savepath", lockedNew.c_str());
		p.listSavefiles("*");
		report(p);
	});
	ASSERT_TRUE(r.exited);
	ASSERT_EQ(0, r.exitStatus) << r.err;
	// Removing names just the save, while the path checks append the full path. The third line
	// must show the new path although p still held the error of the second.
	EXPECT_EQ("6|Search or write permission denied: keep.sav\n"
	          "6|Search or write permission denied: " +
	              sealed +
	              "\n"
	              "6|Search or write permission denied: " +
	              lockedNew + "\n",
	          r.out);
	EXPECT_NE(std::string::npos, r.err.find("mkdir: Permission denied")) << r.err;
	EXPECT_TRUE(exists(_tree.path("locked/keep.sav")));
}

TEST_F(SaveTest, DefaultSavePaths) {
	config().removeKey("savepath", "");
	_tree.dir("home");

	struct Case {
		const char *name;
		bool setHome;
		std::string home;
		std::string expected; // getSavePath of a POSIX manager
	};
	// Together with its slash this is 255 characters, the longest HOME accepted; one more, as in
	// h256, yields no default path at all.
	const std::string h255 = "/" + std::string(254, 'h');
	const std::string h256 = "/" + std::string(255, 'h');
	const Case cases[] = {
	    {"home", true, _tree.path("home"), _tree.path("home") + "/.tavrion"},
	    {"unset", false, "", ""},
	    {"empty", true, "", ""},
	    {"255 characters", true, h255, h255 + "/.tavrion"},
	    {"256 characters", true, h256, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Starts the case without a save path left over from the previous one. The long homes need
		// not exist, since only the path text is read.
		Common::ConfigManager::destroy();
		if (c.setHome)
			setenv("HOME", c.home.c_str(), 1);
		else
			unsetenv("HOME");
		POSIXSaveFileManager m;
		EXPECT_EQ(c.expected, str(m.getSavePath()));
	}

	// The home directory's save directory is made on first use.
	Common::ConfigManager::destroy();
	setenv("HOME", _tree.path("home").c_str(), 1);
	{
		POSIXSaveFileManager m;
		// Only "home" exists beforehand, so this save also has to create ".tavrion" in it.
		ASSERT_TRUE(save(m, "g.1", sample(3)));
		EXPECT_TRUE(exists(_tree.path("home/.tavrion/g.1")));
	}

	// A home that does not exist: its ".tavrion" cannot be made.
	Common::ConfigManager::destroy();
	setenv("HOME", _tree.path("nohome").c_str(), 1);
	{
		POSIXSaveFileManager m;
		// Just the last component can be created: ".tavrion" would need "nohome" first, so the
		// mkdir fails and the open returns null.
		stderrOf([&] { EXPECT_EQ(nullptr, m.openForSaving("g.1")); });
		EXPECT_EQ(Common::kErrorPathMissing, m.getError());
		EXPECT_EQ("A component of the path does not exist, or the path is an empty string: " +
		              _tree.path("nohome") + "/.tavrion",
		          str(m.getErrorDesc()));
	}

	// Without any save path the working directory takes the saves.
	Common::ConfigManager::destroy();
	unsetenv("HOME");
	// With HOME unset the save path is empty, and names then resolve against the working
	// directory.
	ASSERT_EQ(0, chdir(_tree.path("home").c_str()));
	{
		POSIXSaveFileManager m;
		ASSERT_TRUE(save(m, "here.sav", sample(3)));
		EXPECT_TRUE(exists(_tree.path("home/here.sav")));
	}

	// The default manager's own default.
	Common::ConfigManager::destroy();
	// The constructor argument acts as a fallback; the configured path set below takes precedence,
	// even for this manager that already exists.
	DefaultSaveFileManager d(_tree.path("saves").c_str());
	EXPECT_EQ(_tree.path("saves"), str(d.getSavePath()));
	setSavePath(_tree.path("home"));
	EXPECT_EQ(_tree.path("home"), str(d.getSavePath())); // read anew every time
}

TEST_F(SaveTest, SavePathNoneIsDroppedFromTheConfiguration) {
	// Drops the path that SetUp configured, so the constructor's path is what getSavePath falls
	// back to.
	Common::ConfigManager::destroy();
	DefaultSaveFileManager m(_tree.path("saves").c_str());

	// In the active game's domain: removed there, and the file written without it.
	config().setActiveDomain("game");
	// A second setting in the same domain, so the written file still has a [game] section to look
	// for once "savepath" is gone.
	config().set("music_volume", "100", "game");
	config().set("savepath", "None", "game");
	// This call does more than read: finding "None", it removes the key and has the configuration
	// file written, which the checks below rely on.
	EXPECT_EQ(_tree.path("saves"), str(m.getSavePath()));
	EXPECT_FALSE(config().hasKey("savepath", "game"));
	const std::string file = TestSupport::readFile(_sys.configPath());
	ASSERT_FALSE(file.empty());
	EXPECT_NE(std::string::npos, file.find("[game]"));
	EXPECT_EQ(std::string::npos, file.find("savepath"));

	// With no game active, from the domain that holds it; no fatal error.
	config().setActiveDomain("");
	// With no active domain the key must be dropped from wherever it is found, here tried in two
	// domains.
	for (const char *domain :
	     {Common::ConfigManager::kApplicationDomain, Common::ConfigManager::kTransientDomain}) {
		SCOPED_TRACE(domain);
		config().set("savepath", "None", domain);
		EXPECT_EQ(_tree.path("saves"), str(m.getSavePath()));
		EXPECT_FALSE(config().hasKey("savepath", domain));
		ASSERT_TRUE(save(m, "none.sav", sample(3)));
		EXPECT_TRUE(exists(savePath("none.sav")));
	}
}

namespace {

// A manager over saves kept in memory, to drive the copying rename with failures the disk rarely
// gives: a read error part-way through the old save, or a new save that cannot take all its bytes.
class MemorySaveFileManager : public Common::SaveFileManager {
public:
	std::map<std::string, Bytes> saves;
	// The default sets a threshold no request goes beyond, so reads do not fail.
	uint32 failReadsAfter = UINT32_MAX; // a loaded stream fails once this many bytes were read
	size_t writeLimit = SIZE_MAX;       // a saving stream takes at most this many bytes
	bool failFinalize = false;

	// Appends straight into the map entry. References to std::map elements survive inserting or
	// erasing other entries, but the stream must not be used once its own entry is erased.
	class Out : public Common::WriteStream {
	public:
		Out(Bytes &target, size_t limit, bool failFinalize)
		    : _target(target), _limit(limit), _failFinalize(failFinalize) {}
		bool err() const override { return _err; }
		uint32 write(const void *p, uint32 n) override {
			// Taking the smaller value first keeps the unsigned subtraction from wrapping. With a
			// limit of 30000 and 28000 bytes stored, 2000 remain; a write of 5000 takes 2000 and
			// sets the lasting error.
			const size_t room = _limit - std::min(_limit, _target.size());
			const uint32 taken = (uint32)std::min<size_t>(room, n);
			_target.insert(_target.end(), (const uint8_t *)p, (const uint8_t *)p + taken);
			if (taken < n)
				_err = true;
			return taken;
		}
		void finalize() override {
			if (_failFinalize)
				_err = true;
		}

	private:
		Bytes &_target;
		size_t _limit;
		bool _failFinalize;
		bool _err = false;
	};

	class In : public Common::MemoryReadStream {
	public:
		In(const Bytes &b, uint32 failAfter)
		    : MemoryReadStream(b.data(), (uint32)b.size()), _failAfter(failAfter) {}
		bool err() const override { return _err; }
		uint32 read(void *p, uint32 n) override {
			// A request that crosses the threshold is shortened and marks the error at once. With
			// a threshold of 50000, reading 4000 at position 49000 gives 1000 bytes; at 50000 it
			// gives none.
			if ((uint32)pos() + n > _failAfter) {
				_err = true;
				n = _failAfter - std::min<uint32>(_failAfter, (uint32)pos());
			}
			return MemoryReadStream::read(p, n);
		}

	private:
		uint32 _failAfter;
		bool _err = false;
	};

	Common::WriteStream *openForSaving(const Common::String &name) override {
		// Indexing creates the entry when it is missing, and clearing empties an existing one, as
		// opening a file for writing does. A failed copy therefore leaves "new" in the map unless
		// the rename removes it.
		Bytes &target = saves[str(name)];
		target.clear();
		return new Out(target, writeLimit, failFinalize);
	}
	Common::SeekableReadStream *openForLoading(const Common::String &name) override {
		auto it = saves.find(str(name));
		return it == saves.end() ? nullptr : new In(it->second, failReadsAfter);
	}
	bool removeSavefile(const Common::String &name) override { return saves.erase(str(name)) > 0; }
	Common::Array<Common::String> listSavefiles(const Common::String &) override { return {}; }
};

} // namespace

TEST(RenameSavefile, CopiesInPiecesAndKeepsTheOldSaveOnFailure) {
	const Bytes big = sample(100000);
	{
		MemorySaveFileManager m;
		m.saves["old"] = big;
		EXPECT_TRUE(m.renameSavefile("old", "new"));
		// Checked with count because indexing a missing name would create it.
		EXPECT_EQ(0u, m.saves.count("old"));
		EXPECT_EQ(big, m.saves["new"]);
	}
	struct Case {
		const char *name;
		uint32 failReadsAfter;
		size_t writeLimit;
		bool failFinalize;
	};
	// The rows stop the copy half-way through reading, before the first byte, when the target is
	// full, and after the last byte. In "failed close" every write succeeds, so only an error
	// check after finalize can save the old entry.
	const Case cases[] = {
	    {"read error", 50000, SIZE_MAX, false},
	    {"read error at once", 0, SIZE_MAX, false},
	    {"disk full", UINT32_MAX, 30000, false},
	    {"failed close", UINT32_MAX, SIZE_MAX, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MemorySaveFileManager m;
		m.saves["old"] = big;
		m.failReadsAfter = c.failReadsAfter;
		m.writeLimit = c.writeLimit;
		m.failFinalize = c.failFinalize;
		EXPECT_FALSE(m.renameSavefile("old", "new"));
		// Had the old save been removed, indexing would give an empty entry, which still differs
		// from the 100000 bytes expected.
		EXPECT_EQ(big, m.saves["old"]);
		EXPECT_EQ(0u, m.saves.count("new")); // no half copy left behind
	}
}
