/*
 * Tests the lookup of files through archives: SearchSet with its order, ownership and patterns,
 * FSDirectory with its cached view of a directory tree, and the global SearchManager, which fills
 * itself from the system and the working directory. FakeArchive writes what it is asked into a
 * shared log and counts destroyed objects, which makes search order and ownership visible. The
 * directory tests work on real files made through _tree. Warnings are part of the checked
 * behaviour, so stderrOf captures them for comparison.
 */
#include "files/archive.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "files/fs.h"
#include "files/fsdirectory.h"
#include "test/files/fake_archive.h"
#include "test/files/fs_fixture.h"
#include "test/support/capture_output.h"

using FsTestSupport::drain;
using FsTestSupport::FakeArchive;
using FsTestSupport::FsTest;
using TestSupport::stderrOf;

namespace {

// Entries have the form "name:operation", such as "high:has", in the order in which the archives
// were asked.
typedef std::vector<std::string> Log;

// A set forgets order and duplicates, so the tests also compare the count that the listing call
// returned.
std::set<std::string> namesOf(const Common::ArchiveMemberList &list) {
	std::set<std::string> names;
	for (Common::ArchiveMemberList::const_iterator it = list.begin(); it != list.end(); ++it)
		names.insert((*it)->getName().c_str());
	return names;
}

// The order in which the set asks its archives: every archive is asked about a name none has.
Log searchOrder(Common::SearchSet &set, Log &log) {
	log.clear();
	set.hasFile("nothing-has-this");
	Log order;
	for (const std::string &entry : log)
		order.push_back(entry.substr(0, entry.find(':')));
	return order;
}

TEST(SearchSetTest, HigherPriorityFirstEqualOnesInInsertionOrder) {
	// Declared before the set so that it outlives the archives, which hold a pointer to it and are
	// deleted by the set.
	Log log;
	Common::SearchSet set;
	set.add("zero-a", new FakeArchive("zero-a", {}, &log), 0);
	set.add("five", new FakeArchive("five", {}, &log), 5);
	set.add("zero-b", new FakeArchive("zero-b", {}, &log), 0);
	set.add("minus", new FakeArchive("minus", {}, &log), -1);
	EXPECT_EQ((Log{"five", "zero-a", "zero-b", "minus"}), searchOrder(set, log));

	struct Step {
		const char *name;
		int priority;
		Log order;
	} steps[] = {
	    {"zero-a", 0, {"five", "zero-a", "zero-b", "minus"}}, // unchanged priority: stays put
	    {"zero-a", 1, {"five", "zero-a", "zero-b", "minus"}},
	    {"zero-a", 0, {"five", "zero-b", "zero-a", "minus"}}, // back at 0: behind the one already there
	    {"minus", 9, {"minus", "five", "zero-b", "zero-a"}},
	    {"five", -3, {"minus", "zero-b", "zero-a", "five"}},
	};
	// The steps build on one another: each starts from the order that the one before it left, so
	// they cannot be rearranged freely.
	for (const Step &s : steps) {
		set.setPriority(s.name, s.priority);
		EXPECT_EQ(s.order, searchOrder(set, log)) << s.name << " -> " << s.priority;
	}
	EXPECT_EQ("WARNING: SearchSet::setPriority: archive 'absent' is not present!\n",
	          stderrOf([&] { set.setPriority("absent", 3); }));
}

TEST(SearchSetTest, LookupsAskArchivesInOrder) {
	Log log;
	Common::SearchSet set;
	set.add("low", new FakeArchive("low", {{"a", "low a"}, {"b", "low b"}}, &log), 0);
	set.add("high", new FakeArchive("high", {{"a", "high a"}}, &log), 1);

	EXPECT_TRUE(set.hasFile("b"));
	EXPECT_FALSE(set.hasFile("c"));
	EXPECT_EQ("high a", drain(set.createReadStreamForMember("a")));
	EXPECT_EQ("low b", drain(set.createReadStreamForMember("b")));
	EXPECT_EQ("<null>", drain(set.createReadStreamForMember("c")));

	log.clear();
	Common::ArchiveMemberPtr m = set.getMember("b");
	ASSERT_TRUE((bool)m);
	EXPECT_STREQ("b", m->getName().c_str());
	EXPECT_EQ("low b", drain(m->createReadStream()));
	// getMember asks hasFile and takes the member from the first archive that has it.
	EXPECT_EQ((Log{"high:has", "low:has", "low:get", "low:open"}), log);
	EXPECT_FALSE((bool)set.getMember("c"));

	// An empty name asks nobody.
	log.clear();
	EXPECT_FALSE(set.hasFile(""));
	EXPECT_FALSE((bool)set.getMember(""));
	EXPECT_EQ(nullptr, set.createReadStreamForMember(""));
	EXPECT_TRUE(log.empty());

	Common::ArchiveMemberList list;
	// Members are not merged by name: "a" counts once for each archive, so low gives 2 and high
	// gives 1. The pattern "A" below then matches both of the "a" members.
	EXPECT_EQ(3, set.listMembers(list));
	EXPECT_EQ(3u, list.size());
	Common::ArchiveMemberList matching;
	EXPECT_EQ(2, set.listMatchingMembers(matching, "A"));
}

TEST(SearchSetTest, AddRemoveClearOwnership) {
	// Counts destroyed archives. It goes to 1 with the refused "dup", 2 with "owned", 4 with
	// "OWNED" and "again", and 5 with "last". borrowed and kept live on the stack and add nothing
	// until the test returns.
	int deaths = 0;
	// On the heap so that the set can be destroyed, and the effect counted, before the test ends.
	Common::SearchSet *set = new Common::SearchSet;
	FakeArchive borrowed("borrowed", {{"x", "borrowed"}}, nullptr, &deaths);
	set->add("owned", new FakeArchive("owned", {{"x", "owned"}}, nullptr, &deaths), 0, true);
	set->add("borrowed", &borrowed, 0, false);

	// A taken name keeps the first archive; an auto-free newcomer is deleted at once.
	std::string err =
	    stderrOf([&] { set->add("owned", new FakeArchive("dup", {}, nullptr, &deaths), 7, true); });
	EXPECT_EQ("WARNING: SearchSet::add: archive 'owned' already present!\n", err);
	EXPECT_EQ(1, deaths);
	FakeArchive kept("kept", {}, nullptr, &deaths);
	// Refused like the newcomer above, but without auto-free it still belongs to the caller.
	// Deleting it would be an error, as it lives on the stack.
	stderrOf([&] { set->add("borrowed", &kept, 0, false); });
	EXPECT_EQ(1, deaths);
	// Both archives hold "x" at priority 0, so the one added first answers. Once "owned" is
	// removed, "borrowed" takes its place.
	EXPECT_EQ("owned", drain(set->createReadStreamForMember("x")));

	// Names differ by case: a different archive.
	set->add("OWNED", new FakeArchive("upper", {}, nullptr, &deaths), 0, true);
	EXPECT_TRUE(set->hasArchive("OWNED"));
	EXPECT_TRUE(set->hasArchive("owned"));
	EXPECT_FALSE(set->hasArchive("Owned"));

	// A null archive must leave no entry behind, or later lookups would call through it.
	set->add("null", nullptr, 0, true);
	EXPECT_FALSE(set->hasArchive("null"));

	set->remove("owned");
	EXPECT_EQ(2, deaths);
	EXPECT_FALSE(set->hasArchive("owned"));
	EXPECT_EQ("borrowed", drain(set->createReadStreamForMember("x")));
	set->remove("absent");
	set->remove("borrowed");
	EXPECT_EQ(2, deaths); // borrowed archives are not deleted

	// Priority and auto-free are left out here. By default the set owns the archive, as the count
	// after clear() shows.
	set->add("again", new FakeArchive("again", {}, nullptr, &deaths));
	set->clear();
	EXPECT_EQ(4, deaths); // "OWNED" and "again"
	EXPECT_FALSE(set->hasArchive("again"));

	set->add("last", new FakeArchive("last", {}, nullptr, &deaths));
	delete set;
	EXPECT_EQ(5, deaths);
}

TEST(ArchiveTest, DefaultMatchingIgnoresCaseAndKeepsWildcardsInsideComponents) {
	FakeArchive arc("arc",
	                {{"Game.SAV", ""}, {"other.txt", ""}, {"dir/inner.sav", ""}, {"a1", ""}, {"ab", ""}});
	struct Case {
		const char *pattern;
		std::set<std::string> names;
	} cases[] = {
	    {"*.sav", {"Game.SAV"}},
	    {"*/*.SAV", {"dir/inner.sav"}},
	    {"dir*", {"dir/inner.sav"}}, // a trailing * runs on
	    {"a?", {"a1", "ab"}},
	    {"*", {"Game.SAV", "other.txt", "dir/inner.sav", "a1", "ab"}},
	    {"none", {}},
	};
	for (const Case &c : cases) {
		Common::ArchiveMemberList list;
		EXPECT_EQ((int)c.names.size(), arc.listMatchingMembers(list, c.pattern)) << c.pattern;
		EXPECT_EQ(c.names, namesOf(list)) << c.pattern;
	}
}

// A system whose backend adds a directory archive of its own, as the real backend does.
class SysArchiveSystem : public TestSystem {
public:
	void addSysArchivesToSearchSet(Common::SearchSet &s, int priority) override {
		// One entry for each call, so the vector shows how often the manager was filled as well as
		// the priority it passed.
		priorities.push_back(priority);
		if (!sysDir.empty())
			s.addDirectory("sysdata", sysDir.c_str(), priority, 4, false);
	}
	// Has to be set before the manager is first made; a later change takes effect at the next
	// clear(). While empty, no system archive is added.
	std::string sysDir;
	std::vector<int> priorities;
};

class SearchManagerTest : public FsTest {
protected:
	void SetUp() override {
		FsTest::SetUp();
		// The fixture's own system gives way to the one with a system directory. That one needs
		// the filesystem factory as well, because directories are opened through it.
		_sys.uninstall();
		_sysArch.setFilesystemFactory(&_factory);
		_sysArch.install();
	}
	void TearDown() override {
		// Goes first, while the system is still installed. Otherwise the instance would carry this
		// test's archives into the next one. The two systems are then changed back in the reverse
		// order of SetUp.
		Common::SearchManager::destroy();
		_sysArch.uninstall();
		_sys.install();
		FsTest::TearDown();
	}
	SysArchiveSystem _sysArch;
};

TEST_F(SearchManagerTest, ClearRefillsSystemAndWorkingDirectories) {
	_tree.file("cwd/same.dat", "cwd");
	_tree.file("cwd/cwd-only.dat", "cwd only");
	_tree.file("sys/same.dat", "sys");
	_tree.file("game/same.dat", "game");
	// Comes before the first instance(), which is when "." is looked up.
	ASSERT_EQ(0, chdir(_tree.path("cwd").c_str()));
	_sysArch.sysDir = _tree.path("sys");

	Common::SearchManager &sm = Common::SearchManager::instance();
	EXPECT_EQ((std::vector<int>{-1}), _sysArch.priorities);
	EXPECT_TRUE(sm.hasArchive("."));
	EXPECT_TRUE(sm.hasArchive("sysdata"));
	// same.dat exists in three places, and its contents tell which archive answered: the system
	// directory goes before ".", and the game directory added below at priority 0 goes before
	// both.
	EXPECT_EQ("sys", drain(sm.createReadStreamForMember("same.dat")));
	EXPECT_EQ("cwd only", drain(sm.createReadStreamForMember("CWD-ONLY.DAT")));

	sm.addDirectory(_tree.path("game").c_str(), _tree.path("game").c_str(), 0, 4, false);
	EXPECT_EQ("game", drain(sm.createReadStreamForMember("same.dat")));

	// On the manager this drops what was added by hand and then fills in the system's archives and
	// "." again, whereas a plain SearchSet is empty afterwards.
	sm.clear();
	EXPECT_EQ((std::vector<int>{-1, -1}), _sysArch.priorities);
	EXPECT_FALSE(sm.hasArchive(_tree.path("game").c_str()));
	EXPECT_EQ("sys", drain(sm.createReadStreamForMember("same.dat")));
	sm.remove("sysdata");
	// With "sysdata" gone, "." is the last archive left that has the file.
	EXPECT_EQ("cwd", drain(sm.createReadStreamForMember("same.dat")));
}

TEST_F(SearchManagerTest, WithoutSystemOnlyTheWorkingDirectory) {
	_tree.file("w.dat", "w");
	ASSERT_EQ(0, chdir(_tree.root().c_str()));
	_sysArch.uninstall();
	{
		// No system object: no factory either, so not even "." can be made.
		Common::SearchManager &sm = Common::SearchManager::instance();
		EXPECT_FALSE(sm.hasArchive("."));
		// The instance made without a system has no "." and would not get one by itself, so it has
		// to go before instance() can build a filled one.
		Common::SearchManager::destroy();
	}
	_sysArch.install();
	EXPECT_TRUE(Common::SearchManager::instance().hasFile("W.DAT"));
}

TEST_F(FsTest, AddDirectoryNeedsAnExistingDirectory) {
	_tree.file("plain");
	_tree.dir("d");
	Common::SearchSet set;
	std::string err = stderrOf([&] {
		set.addDirectory("missing", _tree.path("missing").c_str());
		set.addDirectory("plain", _tree.path("plain").c_str());
		// A default-made node stands for no path at all. It is passed over silently, like the
		// missing path and the plain file.
		set.addDirectory("invalid", Common::FSNode());
		set.addDirectory("d", _tree.path("d").c_str());
	});
	EXPECT_EQ("", err);
	EXPECT_FALSE(set.hasArchive("missing"));
	EXPECT_FALSE(set.hasArchive("plain"));
	EXPECT_FALSE(set.hasArchive("invalid"));
	EXPECT_TRUE(set.hasArchive("d"));
}

class FSDirectoryTest : public FsTest {
protected:
	// Without an argument this is the root of the test's tree.
	Common::FSNode node(const std::string &rel = "") {
		return Common::FSNode(Common::String(_tree.path(rel).c_str()));
	}
};

// The depth counts levels with the top one included: 0 sees nothing, 1 the files at the top, 2
// those in sub as well, 3 those in sub/deeper too. Flat mode leaves the path out of the key, so
// sub/file.dat is found as "file.dat" and no longer under its path.
TEST_F(FSDirectoryTest, DepthAndFlatMode) {
	_tree.file("top.dat", "top");
	_tree.file("sub/file.dat", "sub file");
	_tree.file("sub/deeper/x.dat", "x");
	struct Case {
		int depth;
		bool flat;
		std::set<std::string> found; // among the names below
	} cases[] = {
	    {0, false, {}},
	    {1, false, {"top.dat", "TOP.DAT"}},
	    {2, false, {"top.dat", "TOP.DAT", "sub/file.dat", "SUB/FILE.DAT"}},
	    {3, false, {"top.dat", "TOP.DAT", "sub/file.dat", "SUB/FILE.DAT", "sub/deeper/x.dat"}},
	    {2, true, {"top.dat", "TOP.DAT", "file.dat"}},
	    {3, true, {"top.dat", "TOP.DAT", "file.dat", "x.dat"}},
	};
	// "sub" and "sub/" appear in no row's set: a directory is never found as a file, whatever the
	// depth or mode.
	const char *names[] = {"top.dat",          "TOP.DAT", "sub/file.dat", "SUB/FILE.DAT", "file.dat",
	                       "sub/deeper/x.dat", "x.dat",   "sub",          "sub/"};
	for (const Case &c : cases) {
		Common::FSDirectory dir(node(), c.depth, c.flat);
		for (const char *n : names) {
			const bool expected = c.found.count(n) != 0;
			EXPECT_EQ(expected, dir.hasFile(n)) << n << " depth " << c.depth << " flat " << c.flat;
			Common::SeekableReadStream *s = dir.createReadStreamForMember(n);
			// Lookup and opening must agree for each name, found or not.
			EXPECT_EQ(expected, s != nullptr) << n;
			delete s;
		}
	}
	Common::FSDirectory dir(node(), 2, false);
	EXPECT_EQ("sub file", drain(dir.createReadStreamForMember("Sub/File.Dat")));
	Common::ArchiveMemberList list;
	EXPECT_EQ(2, dir.listMembers(list));
	// Members keep the bare file name as the disk has it.
	EXPECT_EQ((std::set<std::string>{"top.dat", "file.dat"}), namesOf(list));
}

TEST_F(FSDirectoryTest, CaseClashesKeepTheFirstListed) {
	// Needs a file system that tells names apart by case; on another one the second file would
	// replace the first and there would be no clash.
	_tree.file("Data.bin", "one");
	_tree.file("DATA.BIN", "two");
	Common::FSDirectory dir(node(), 1, false);
	std::string err = stderrOf([&] { EXPECT_TRUE(dir.hasFile("data.bin")); });
	// Whichever readdir gave first is kept; the warning names the other.
	const std::string kept = drain(dir.createReadStreamForMember("data.bin"));
	const std::string ignored = kept == "one" ? "DATA.BIN" : "Data.bin";
	EXPECT_EQ("WARNING: FSDirectory::cacheDirectory: name clash when building cache, ignoring file '" +
	              ignored + "'!\n",
	          err);
	// The cache is built once: no second warning.
	EXPECT_EQ("", stderrOf([&] { dir.hasFile("DATA.bin"); }));
}

TEST_F(FSDirectoryTest, FlatModeClashes) {
	_tree.file("file.dat", "top");
	_tree.file("sub/file.dat", "sub");
	_tree.file("sub/inner/only.dat", "only");
	_tree.file("other/inner/second.dat", "second");
	// Two clashes arise here: file.dat at the top and in sub share a key, and so do the
	// directories sub/inner and other/inner, since flat mode keeps only their bare names.
	Common::FSDirectory flat(node(), 3, true);
	std::string err = stderrOf([&] { EXPECT_TRUE(flat.hasFile("only.dat")); });
	EXPECT_NE(std::string::npos, err.find("ignoring file 'file.dat'")) << err;
	EXPECT_NE(std::string::npos, err.find("name clash when building subDirCache with subdirectory 'inner'"))
	    << err;
	EXPECT_TRUE(flat.hasFile("second.dat")); // the clashing directory's files are still cached

	// Two directories equal but for case in one place: the second is ignored when not flat.
	_tree.file("case/Music/a.dat", "a");
	_tree.file("case/MUSIC/b.dat", "b");
	Common::FSDirectory tree(node("case"), 2, false);
	err = stderrOf([&] { tree.hasFile("x"); });
	EXPECT_NE(std::string::npos, err.find("ignoring sub-directory '")) << err;
	// Which directory is kept depends on the order of the listing, so the test asks only that
	// exactly one of the two files is found.
	EXPECT_NE(tree.hasFile("music/a.dat"), tree.hasFile("music/b.dat"));
}

TEST_F(FSDirectoryTest, PrefixAndMatching) {
	_tree.file("game.sav", "g");
	_tree.file("GAME2.SAV", "g2");
	_tree.file("notes.txt", "n");
	_tree.file("sub/inner.sav", "i");

	// The prefix becomes part of every key, joined with a '/' when it does not end in one. "data"
	// and "data/" thus behave alike, and the bare file name is no longer found.
	Common::FSDirectory prefixed("data", node(), 1, false);
	EXPECT_TRUE(prefixed.hasFile("data/game.sav"));
	EXPECT_TRUE(prefixed.hasFile("DATA/GAME.SAV"));
	EXPECT_FALSE(prefixed.hasFile("game.sav"));
	Common::FSDirectory slashed("data/", node(), 1, false);
	EXPECT_TRUE(slashed.hasFile("data/game.sav"));

	Common::FSDirectory dir(node(), 2, false);
	// '?' stands for exactly one character, so "game?.sav" finds GAME2.SAV but not game.sav.
	struct Case {
		const char *pattern;
		std::set<std::string> names;
	} cases[] = {
	    // The pattern is lower-cased and its inner '*' does not cross '/'; names stay as on disk.
	    {"*.SAV", {"game.sav", "GAME2.SAV"}},
	    {"SUB/INNER.SAV", {"inner.sav"}},
	    {"sub/*", {"inner.sav"}}, // the whole key, path included, is matched
	    {"*", {"game.sav", "GAME2.SAV", "notes.txt", "inner.sav"}}, // a last '*' runs across '/'
	    {"game?.sav", {"GAME2.SAV"}},
	};
	for (const Case &c : cases) {
		Common::ArchiveMemberList list;
		EXPECT_EQ((int)c.names.size(), dir.listMatchingMembers(list, c.pattern)) << c.pattern;
		EXPECT_EQ(c.names, namesOf(list)) << c.pattern;
	}
	Common::ArchiveMemberList list;
	// The pattern is matched against the key with its prefix, here "data/notes.txt".
	EXPECT_EQ(1, prefixed.listMatchingMembers(list, "DATA/NOTES.*"));
}

TEST_F(FSDirectoryTest, CachedFilesThatVanish) {
	_tree.file("gone.dat", "g");
	_tree.file("dir/x", "x");
	Common::FSDirectory dir(node(), 1, false);
	// The first query builds the cache. The files removed and added further down change the disk
	// without changing what was cached.
	ASSERT_TRUE(dir.hasFile("gone.dat"));
	Common::ArchiveMemberPtr member = dir.getMember("GONE.DAT");
	ASSERT_TRUE((bool)member);
	EXPECT_STREQ("gone.dat", member->getName().c_str());
	EXPECT_EQ("g", drain(member->createReadStream()));

	// The name stays in the cache, so a lookup still finds the entry and then learns that the file
	// is gone. hasFile simply says no, whereas getMember and createReadStreamForMember also warn.
	remove(_tree.path("gone.dat").c_str());
	EXPECT_FALSE(dir.hasFile("gone.dat"));
	EXPECT_EQ("WARNING: FSDirectory::getMember: FSNode does not exist!\n",
	          stderrOf([&] { EXPECT_FALSE((bool)dir.getMember("gone.dat")); }));
	EXPECT_EQ("WARNING: FSNode::createReadStream: FSNode does not exist!\n"
	          "WARNING: FSDirectory::createReadStreamForMember: Can't create stream for file 'gone.dat'!\n",
	          stderrOf([&] { EXPECT_EQ(nullptr, dir.createReadStreamForMember("gone.dat")); }));
	// Not cached: silent. Directories are not members.
	EXPECT_EQ("", stderrOf([&] {
		          EXPECT_EQ(nullptr, dir.createReadStreamForMember("never.dat"));
		          EXPECT_EQ(nullptr, dir.createReadStreamForMember("dir"));
		          EXPECT_FALSE(dir.hasFile("dir"));
		          EXPECT_FALSE(dir.hasFile(""));
	          }));
	// Files that appear later are not seen.
	_tree.file("new.dat");
	EXPECT_FALSE(dir.hasFile("new.dat"));
}

TEST_F(FSDirectoryTest, NotADirectory) {
	_tree.file("plain", "p");
	// A missing path, a plain file and a node without a path must all act as an empty directory:
	// no members, no subdirectory and no warning.
	for (const Common::FSNode &n : {node("missing"), node("plain"), Common::FSNode()}) {
		Common::FSDirectory dir(n, 4, false);
		Common::ArchiveMemberList list;
		EXPECT_EQ("", stderrOf([&] {
			          EXPECT_FALSE(dir.hasFile("plain"));
			          EXPECT_FALSE((bool)dir.getMember("plain"));
			          EXPECT_EQ(nullptr, dir.createReadStreamForMember("plain"));
			          EXPECT_EQ(0, dir.listMembers(list));
			          EXPECT_EQ(0, dir.listMatchingMembers(list, "*"));
			          EXPECT_EQ(nullptr, dir.getSubDirectory("x"));
		          }));
	}
	// Made from a path.
	Common::FSDirectory byPath(_tree.root().c_str(), 1, false);
	EXPECT_TRUE(byPath.hasFile("PLAIN"));
	EXPECT_EQ(_tree.root(), byPath.getFSNode().getPath().c_str());
}

TEST_F(FSDirectoryTest, SubDirectories) {
	_tree.file("Sub/Inner/f.dat", "f");
	Common::FSDirectory dir(node(), 3, false);
	Common::FSDirectory *sub = dir.getSubDirectory("sub");
	ASSERT_NE(nullptr, sub);
	// The lookup ignores case, but the node keeps the spelling on disk.
	EXPECT_EQ(_tree.path("Sub"), sub->getFSNode().getPath().c_str());
	// The short form of getSubDirectory makes a directory of depth 1 by default, though its parent
	// has depth 3.
	EXPECT_FALSE(sub->hasFile("inner/f.dat")); // depth 1
	// The caller owns what getSubDirectory returns.
	delete sub;
	// Here the prefix replaces the path walked to get there: Sub/Inner/f.dat on disk becomes
	// "pre/f.dat".
	Common::FSDirectory *inner = dir.getSubDirectory("pre", "SUB/INNER", 1, false);
	ASSERT_NE(nullptr, inner);
	EXPECT_TRUE(inner->hasFile("pre/f.dat"));
	delete inner;
	EXPECT_EQ(nullptr, dir.getSubDirectory("absent"));
	EXPECT_EQ(nullptr, dir.getSubDirectory(""));
}

TEST_F(FSDirectoryTest, OddTreesTerminate) {
	_tree.file("real.dat", "r");
	// Each link leads back to its own directory, so nothing but the depth limit ends the walk.
	_tree.symlink(".", "loop");
	_tree.symlink(".", "loop2");
	_tree.symlink("nowhere", "dangling");
	_tree.fifo("pipe");
	Common::FSDirectory dir(node(), 4, false);
	// real.dat itself is at level 1 and each link adds one, so three links reach level 4, the last
	// one cached. The path with four links below would need level 5.
	EXPECT_TRUE(dir.hasFile("loop/loop2/loop/real.dat"));
	EXPECT_FALSE(dir.hasFile("loop/loop/loop/loop/real.dat"));
	EXPECT_FALSE(dir.hasFile("pipe"));
	EXPECT_FALSE(dir.hasFile("dangling")); // listed as a file, but it does not exist
	Common::FSDirectory flat(node(), 4, true);
	// The links bring the same files up again under the same flat keys. The resulting warnings are
	// swallowed unchecked; what counts is that the walk ends and the file is found.
	stderrOf([&] { EXPECT_TRUE(flat.hasFile("real.dat")); });
}

TEST_F(FsTest, SubDirectoriesMatching) {
	for (const char *d : {"music", "Music2", "speech", "a/b1", "a/b2", "a/c", "ax/b3", "x/music"})
		_tree.dir(d);
	_tree.file("musicfile");
	Common::FSNode root(Common::String(_tree.root().c_str()));

	Common::SearchSet set;
	EXPECT_EQ("", stderrOf([&] { set.addSubDirectoriesMatching(root, "music*", true, 3); }));
	EXPECT_TRUE(set.hasArchive("music"));
	EXPECT_TRUE(set.hasArchive("Music2"));
	EXPECT_FALSE(set.hasArchive("musicfile"));
	EXPECT_FALSE(set.hasArchive("speech"));

	Common::SearchSet caseSensitive;
	caseSensitive.addSubDirectoriesMatching(root, "music*", false);
	EXPECT_TRUE(caseSensitive.hasArchive("music"));
	EXPECT_FALSE(caseSensitive.hasArchive("Music2"));

	Common::SearchSet nested;
	// The pattern is worked off one level per '/': "a*" picks a and ax, then "b*" picks b1 and b2
	// in the first and b3 in the second. Archives are named by their last component, and a
	// directory passed on the way, such as a, is not added.
	nested.addSubDirectoriesMatching(root, "a*/b*", false);
	for (const char *n : {"b1", "b2", "b3"})
		EXPECT_TRUE(nested.hasArchive(n)) << n;
	EXPECT_FALSE(nested.hasArchive("c"));
	EXPECT_FALSE(nested.hasArchive("a"));

	// A pattern ending in "/" stops at its first level.
	Common::SearchSet trailing;
	trailing.addSubDirectoriesMatching(root, "a/", false);
	EXPECT_TRUE(trailing.hasArchive("a"));

	// The same bare name met twice is already present.
	Common::SearchSet twice;
	std::string err = stderrOf([&] { twice.addSubDirectoriesMatching(root, "*/music", false); });
	EXPECT_EQ("", err);
	EXPECT_TRUE(twice.hasArchive("music"));
	// This is another directory than x/music above, but the bare name is the same, so the set
	// keeps the first and warns.
	EXPECT_EQ("WARNING: SearchSet::add: archive 'music' already present!\n",
	          stderrOf([&] { twice.addSubDirectoriesMatching(root, "music", false); }));

	// Nothing to list: nothing happens.
	Common::SearchSet none;
	// A plain file and, below, a node without a path have no subdirectories to offer.
	none.addSubDirectoriesMatching(Common::FSNode(Common::String(_tree.path("musicfile").c_str())), "*",
	                               true);
	none.addSubDirectoriesMatching(Common::FSNode(), "*", true);
	EXPECT_FALSE(none.hasFile("x"));
}

TEST_F(FsTest, SubDirectoriesMatchingReportsCaseClashes) {
	_tree.file("Music/a.dat", "a");
	_tree.file("MUSIC/b.dat", "b");
	_tree.dir("music");
	Common::FSNode root(Common::String(_tree.root().c_str()));
	Common::SearchSet set;
	std::string err = stderrOf([&] { set.addSubDirectoriesMatching(root, "music", true); });
	// Three spellings: the first is named once, together with the second; the third on its own.
	size_t count = 0;
	// The first search demands the full text with the pattern and directory; the later ones look
	// only for its beginning, each starting one character past the last hit so as not to find it
	// again.
	for (size_t at = err.find("WARNING: Clash in case for match of pattern \"music\" found in directory \"" +
	                          _tree.root() + "\": \"");
	     at != std::string::npos; at = err.find("WARNING: Clash in case", at + 1))
		++count;
	// The second spelling met brings two warnings and the third one more, so 2 + 1 = 3.
	EXPECT_EQ(3u, count) << err;
	for (const char *n : {"Music", "MUSIC", "music"})
		EXPECT_TRUE(set.hasArchive(n)) << n;
	// A clash is reported but not refused: all three directories are in the set, so files from
	// both Music and MUSIC can be reached.
	EXPECT_EQ("a", drain(set.createReadStreamForMember("a.dat")));
	EXPECT_EQ("b", drain(set.createReadStreamForMember("B.DAT")));

	// With case respected only MUSIC matches, so there is no clash to report, just the name that
	// is already taken.
	std::string again = stderrOf([&] { set.addSubDirectoriesMatching(root, "MUSIC", false); });
	EXPECT_EQ("WARNING: SearchSet::add: archive 'MUSIC' already present!\n", again);
}

} // namespace
