/*
 * Exercises file-system nodes and the stdio streams opened from them against a real temporary
 * tree, so the answers come from the operating system. Most tests build entries through the
 * fixture, make nodes from path strings and compare what the nodes report: normalised paths,
 * kinds, listings, identities and streams. A node examines its path when it is made, so tests
 * create entries before the node unless the delay is the point. A derived fixture adds links, a
 * FIFO and a socket for the listing tests. Expected warnings are captured from stderr and compared
 * word for word.
 */
#include "files/fs.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/algorithm.h"
#include "core/stream.h"
#include "files/abstract-fs.h"
#include "files/posix-fs.h"
#include "files/stdiostream.h"
#include "test/files/fs_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/scoped_env.h"

using FsTestSupport::FsTest;
using TestSupport::ScopedEnv;
using TestSupport::stderrOf;
using TestSupport::TempDir;

namespace {

// Directory order is up to the system, so listings are compared as sets. A set also swallows
// duplicates, so a caller that cares must compare the list's size as well.
std::set<std::string> namesOf(const Common::FSList &list) {
	std::set<std::string> names;
	for (uint i = 0; i < list.size(); ++i)
		names.insert(list[i].getName().c_str());
	return names;
}

// The rows are checked as text: none of these paths needs to exist. The display name is expected
// to equal the name in each row, and both are taken after trailing separators are dropped, so
// "~/games/" is named "games".
TEST_F(FsTest, PathsAreExpandedAndNormalised) {
	ScopedEnv home("HOME", "/home/u");
	struct Case {
		const char *given;
		const char *path;
		const char *name;
	} cases[] = {
	    {"~/games", "/home/u/games", "games"},
	    {"~/games/", "/home/u/games", "games"},
	    {"/a//b/./c/", "/a/b/c", "c"},
	    {"/", "/", ""},
	    {"//", "/", ""},
	    {"a/b/", "a/b", "b"},
	    {"./", "", ""},
	    {"~", "~", "~"},             // a lone tilde is a name
	    {"~user/x", "~user/x", "x"}, // no user look-up
	    {"a/../b", "a/../b", "b"},   // ".." is kept
	};
	for (const Case &c : cases) {
		Common::FSNode node{Common::String(c.given)};
		EXPECT_STREQ(c.path, node.getPath().c_str()) << c.given;
		EXPECT_STREQ(c.name, node.getName().c_str()) << c.given;
		EXPECT_STREQ(c.name, node.getDisplayName().c_str()) << c.given;
	}
}

TEST_F(FsTest, TildeNeedsAUsableHome) {
	{
		ScopedEnv home("HOME", nullptr);
		Common::FSNode node(Common::String("~/games"));
		// A tilde that can't be expanded leaves an invalid node with an empty path. That differs
		// from a node made from "", which stands for the current directory.
		EXPECT_STREQ("", node.getPath().c_str());
		EXPECT_FALSE(node.exists());
		EXPECT_FALSE(node.isDirectory());
	}
	{
		// One separator and 4095 letters make 4096 characters, the shortest value expected to be
		// refused.
		const std::string tooLong = "/" + std::string(4095, 'h');
		ScopedEnv home("HOME", tooLong.c_str());
		EXPECT_STREQ("", Common::FSNode(Common::String("~/games")).getPath().c_str());
	}
	{
		// One character less, 4095, is accepted. The limit applies to HOME alone: the expanded
		// path here is 4101 characters long and still comes back whole.
		const std::string longest = "/" + std::string(4094, 'h');
		ScopedEnv home("HOME", longest.c_str());
		EXPECT_EQ(longest + "/games", Common::FSNode(Common::String("~/games")).getPath().c_str());
	}
	{
		// Joining "/" and "/games" gives a doubled separator, which normalising must remove.
		ScopedEnv home("HOME", "/");
		EXPECT_STREQ("/games", Common::FSNode(Common::String("~/games")).getPath().c_str());
	}
	{
		// The expanded path is a real one.
		_tree.dir("games");
		ScopedEnv home("HOME", _tree.root().c_str());
		Common::FSNode node(Common::String("~/games"));
		EXPECT_TRUE(node.exists());
		EXPECT_TRUE(node.isDirectory());
		EXPECT_EQ(_tree.path("games"), node.getPath().c_str());
	}
}

TEST_F(FsTest, CurrentDirectoryAndEmptyPath) {
	_tree.file("here.txt");
	// The nodes below depend on the process's working directory. The fixture's TearDown changes
	// back to the old one.
	ASSERT_EQ(0, chdir(_tree.root().c_str()));
	char cwd[4096];
	// getcwd reports a path with symbolic links resolved, so the expected text is taken from it
	// and not from the tree's root, which might be reached through a link.
	ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));

	for (const char *p : {".", ""}) {
		Common::FSNode node{Common::String(p)};
		EXPECT_STREQ(cwd, node.getPath().c_str()) << "'" << p << "'";
		EXPECT_TRUE(node.isDirectory());
		EXPECT_TRUE(node.getChild("here.txt").exists());
	}
	// "./" normalises to the empty path, which names nothing.
	Common::FSNode dotSlash(Common::String("./"));
	EXPECT_FALSE(dotSlash.exists());
	EXPECT_FALSE(dotSlash.isDirectory());
	// A relative path stays relative.
	Common::FSNode relative(Common::String("here.txt"));
	EXPECT_STREQ("here.txt", relative.getPath().c_str());
	EXPECT_TRUE(relative.exists());
}

TEST_F(FsTest, ParentsAndChildren) {
	// Parents are worked out from the path text, so "/a" and "a/b" need not exist.
	EXPECT_STREQ("/", Common::FSNode(Common::String("/a")).getParent().getPath().c_str());
	EXPECT_STREQ("a", Common::FSNode(Common::String("a/b")).getParent().getPath().c_str());
	EXPECT_STREQ("/a/b", Common::FSNode(Common::String("/a/b/c")).getParent().getPath().c_str());
	// No parent: the node itself.
	for (const char *p : {"/", "a"}) {
		Common::FSNode node{Common::String(p)};
		EXPECT_STREQ(p, node.getParent().getPath().c_str());
	}

	Common::FSNode root(Common::String("/"));
	// The root's path already ends in a separator, so joining must not add another and give "//x".
	EXPECT_STREQ("/x", root.getChild("x").getPath().c_str());

	_tree.dir("d");
	_tree.file("f", "data");
	Common::FSNode dir(Common::String(_tree.path("d").c_str()));
	EXPECT_EQ(_tree.path("d/new"), dir.getChild("new").getPath().c_str());
	// A child name may hold several components and is normalised like a path: "x//y/" becomes
	// "x/y" below the directory.
	EXPECT_EQ(_tree.path("d/x/y"), dir.getChild("x//y/").getPath().c_str());
	EXPECT_FALSE(dir.getChild("new").exists());
	EXPECT_EQ(_tree.root(), dir.getParent().getPath().c_str());

	// The child of a file is invalid.
	Common::FSNode file(Common::String(_tree.path("f").c_str()));
	// An invalid node stays harmless to use: its path is empty, and asking it for a child gives
	// another node that does not exist.
	Common::FSNode bad = file.getChild("x");
	EXPECT_FALSE(bad.exists());
	EXPECT_STREQ("", bad.getPath().c_str());
	EXPECT_FALSE(bad.getChild("y").exists());
}

// This helper works on the raw text, unlike a node's name, which is taken from a normalised path.
// For "/usr/share/" it skips the final separator while searching backwards and returns "share/".
TEST(FsNodeStatic, LastPathComponentKeepsATrailingSeparator) {
	struct Case {
		const char *path, *last;
	} cases[] = {
	    {"", ""}, {"/usr/share/", "share/"}, {"/usr/share", "share"}, {"a", "a"}, {"/", "/"}, {"ab/", "ab/"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.last, AbstractFSNode::lastPathComponent(c.path, '/')) << c.path;
}

TEST_F(FsTest, DefaultNodeIsInertAndQuiet) {
	Common::FSNode node;
	Common::FSList list;
	// The list starts with one entry so that the size check at the end can tell whether the failed
	// listing cleared or extended it.
	list.push_back(Common::FSNode(Common::String("/")));
	// All calls run inside one capture, so a warning from a single one of them would make the text
	// non-empty.
	std::string err = stderrOf([&] {
		EXPECT_FALSE(node.exists());
		EXPECT_FALSE(node.isDirectory());
		EXPECT_FALSE(node.isReadable());
		EXPECT_FALSE(node.isWritable());
		EXPECT_FALSE(node.getChild("x").exists());
		EXPECT_FALSE(node.getChildren(list, Common::FSNode::kListModeAll, true));
		EXPECT_EQ(nullptr, node.createReadStream());
		EXPECT_EQ(nullptr, node.createWriteStream());
		EXPECT_STREQ("", node.getPath().c_str());
		EXPECT_STREQ("", node.getName().c_str());
		EXPECT_STREQ("", node.getParent().getPath().c_str());
	});
	EXPECT_EQ("", err);
	EXPECT_EQ(1u, list.size());

	// A null backend node is the same as none.
	EXPECT_FALSE(Common::FSNode((AbstractFSNode *)nullptr).exists());
}

TEST_F(FsTest, NoFactoryGivesInvalidNodes) {
	_sys.setFilesystemFactory(nullptr);
	EXPECT_FALSE(Common::FSNode(Common::String("/")).exists());
	// The first check had a system without a factory; this one has no system installed at all.
	_sys.uninstall();
	EXPECT_FALSE(Common::FSNode(Common::String("/")).exists());
	// TearDown uninstalls the system, so it is put back first.
	_sys.install();
}

TEST_F(FsTest, NodesShareTheBackendNode) {
	_tree.file("a.txt");
	Common::FSNode a(Common::String(_tree.path("a.txt").c_str()));
	Common::FSNode copy(a);
	Common::FSNode assigned;
	// Three nodes now refer to one backend node, and a fourth comes and goes in the block below.
	// If its destruction released the shared object, the checks after it would use freed memory.
	assigned = a;
	{ Common::FSNode inner(a); }
	EXPECT_TRUE(copy.exists());
	EXPECT_EQ(a.getPath(), assigned.getPath());
}

TEST_F(FsTest, FlagsAreFixedButExistenceIsAskedAfresh) {
	// The node is made while nothing is there. Its name comes from the path alone, so it is
	// already known.
	Common::FSNode node(Common::String(_tree.path("later").c_str()));
	EXPECT_FALSE(node.exists());
	EXPECT_STREQ("later", node.getName().c_str());
	_tree.dir("later");
	EXPECT_TRUE(node.exists());
	EXPECT_TRUE(node.isReadable());
	EXPECT_TRUE(node.isWritable());
	EXPECT_FALSE(node.isDirectory()); // examined when the node was made
	EXPECT_TRUE(Common::FSNode(Common::String(_tree.path("later").c_str())).isDirectory());
}

// A directory with every kind of entry a listing has to sort out.
class FsListingTest : public FsTest {
protected:
	// The base SetUp comes first because it installs the factory that the node at the end is made
	// with.
	void SetUp() override {
		FsTest::SetUp();
		_tree.file("b.txt", "b");
		_tree.file("C.txt", "c");
		_tree.dir("sub");
		_tree.file(".profile");
		_tree.dir(".hiddendir");
		// No expected listing contains this name, even with hidden entries asked for: names
		// starting with ".." are left out altogether.
		_tree.file("..weird");
		// A link is sorted by its target, so this one counts as a directory.
		_tree.symlink("sub", "linkdir");
		// With no target to examine, a dangling link is listed as a file.
		_tree.symlink("nowhere", "dangling");
		// The FIFO itself is left out of listings, as is the socket below, yet the link to the
		// FIFO is listed as a file.
		_tree.fifo("pipe");
		_tree.symlink("pipe", "linkfifo");
		makeSocket("sock");
		_dir = Common::FSNode(Common::String(_tree.root().c_str()));
	}
	// Binding a Unix socket creates its directory entry, and the entry stays after the descriptor
	// is closed.
	void makeSocket(const std::string &rel) {
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		ASSERT_GE(fd, 0);
		sockaddr_un addr = {};
		addr.sun_family = AF_UNIX;
		const std::string p = _tree.path(rel);
		// Strictly less, because the copy below also needs room for the terminating zero.
		ASSERT_LT(p.size(), sizeof(addr.sun_path));
		strcpy(addr.sun_path, p.c_str());
		ASSERT_EQ(0, bind(fd, (sockaddr *)&addr, sizeof(addr)));
		close(fd);
	}

	Common::FSNode _dir;
};

TEST_F(FsListingTest, ModesAndHiddenEntries) {
	typedef std::set<std::string> S;
	struct Case {
		Common::FSNode::ListMode mode;
		bool hidden;
		S names;
	} cases[] = {
	    {Common::FSNode::kListModeAll, false, S{"b.txt", "C.txt", "sub", "linkdir", "dangling", "linkfifo"}},
	    {Common::FSNode::kListModeAll, true,
	     S{"b.txt", "C.txt", "sub", "linkdir", "dangling", "linkfifo", ".profile", ".hiddendir"}},
	    {Common::FSNode::kListModeDirectories, false, S{"sub", "linkdir"}},
	    {Common::FSNode::kListModeDirectories, true, S{"sub", "linkdir", ".hiddendir"}},
	    {Common::FSNode::kListModeFiles, false, S{"b.txt", "C.txt", "dangling", "linkfifo"}},
	};
	for (const Case &c : cases) {
		Common::FSList list;
		ASSERT_TRUE(_dir.getChildren(list, c.mode, c.hidden));
		EXPECT_EQ(c.names, namesOf(list)) << "mode " << c.mode << " hidden " << c.hidden;
		// The set comparison above can't see an entry listed twice; the count can.
		EXPECT_EQ(c.names.size(), list.size());
	}
}

TEST_F(FsListingTest, ListedNodesCarryPathAndKind) {
	Common::FSList list;
	ASSERT_TRUE(_dir.getChildren(list, Common::FSNode::kListModeAll, false));
	for (uint i = 0; i < list.size(); ++i) {
		const std::string name = list[i].getName().c_str();
		EXPECT_EQ(_tree.path(name), list[i].getPath().c_str());
		EXPECT_EQ(name == "sub" || name == "linkdir", list[i].isDirectory()) << name;
	}
	// A listing replaces what the list held.
	Common::FSList again = list;
	ASSERT_TRUE(_dir.getChildren(again, Common::FSNode::kListModeDirectories, false));
	// The copied list held six entries; only "sub" and "linkdir" may remain, not eight entries in
	// all.
	EXPECT_EQ(2u, again.size());
	// Nodes listed under the root have no doubled separator.
	Common::FSList rootList;
	ASSERT_TRUE(
	    Common::FSNode(Common::String("/")).getChildren(rootList, Common::FSNode::kListModeAll, false));
	ASSERT_FALSE(rootList.empty());
	EXPECT_EQ('/', rootList[0].getPath()[0]);
	EXPECT_NE('/', rootList[0].getPath()[1]);
}

TEST_F(FsListingTest, ListingFailuresLeaveTheListAlone) {
	Common::FSList list;
	// The single entry is a marker: after each failure it must still be there, alone and
	// unchanged.
	list.push_back(_dir);
	const std::string missing = _tree.path("missing");
	for (const std::string &p : {_tree.path("b.txt"), missing, _tree.path("dangling"), _tree.path("pipe")}) {
		Common::FSNode node(Common::String(p.c_str()));
		EXPECT_FALSE(node.getChildren(list, Common::FSNode::kListModeAll, true)) << p;
		ASSERT_EQ(1u, list.size());
		EXPECT_EQ(_dir.getPath(), list[0].getPath());
	}
	// A directory that went away after its node was made.
	_tree.dir("gone");
	// The node recorded that it is a directory while that was true, so the refusal has to come
	// from the attempt to list.
	Common::FSNode gone(Common::String(_tree.path("gone").c_str()));
	rmdir(_tree.path("gone").c_str());
	EXPECT_FALSE(gone.getChildren(list, Common::FSNode::kListModeAll, false));
	EXPECT_EQ(1u, list.size());
}

TEST_F(FsListingTest, PathsOfADeepTreeKeepBuffersSizedForThem) {
	// A listed entry's path must not inherit the parent path's buffer: unsharing takes twice the shared
	// capacity, so capacities doubled with every level (a 32-bit address space ran out some twenty
	// levels down).
	std::string rel = "sub";
	for (int i = 0; i < 30; ++i)
		rel += "/d";
	_tree.dir(rel);
	Common::FSNode node = _dir.getChild("sub");
	for (int level = 1; level <= 30; ++level) {
		Common::FSList list;
		ASSERT_TRUE(node.getChildren(list, Common::FSNode::kListModeDirectories, false));
		ASSERT_EQ(1u, list.size());
		// Each level's node comes from the listing before it, so any surplus capacity handed down
		// would compound over the 30 levels.
		node = list[0];
		// A copy shares the node's buffer; appending to it takes twice that buffer's capacity, which
		// appending then fills until the text moves.
		Common::String path = node.getPath();
		const uint32 size = path.size();
		const char *before = path.c_str();
		path += 'x';
		// The append must move the text. If it did not, the buffer was not shared, and the loop
		// below would not measure what is meant.
		ASSERT_NE(before, path.c_str());
		before = path.c_str();
		while (path.c_str() == before)
			path += 'x';
		// The loop ends just after the buffer was full, so the length now shows its capacity. A
		// path of 100 characters may reach 528; capacities doubling per level would soon pass
		// that.
		ASSERT_LE(path.size(), 4 * (size + 32)) << "level " << level;
	}
}

TEST_F(FsListingTest, IdentitiesFollowLinksAndTellEntriesApart) {
	auto idOf = [](const Common::FSNode &node, bool &known) {
		// The sevens are a recognisable filler: if they are still there after a failed call, the
		// identity was not written to.
		Common::FSNodeIdentity id = {7, 7};
		known = node.getIdentity(id);
		return id;
	};
	auto node = [&](const std::string &rel) {
		return Common::FSNode(Common::String(_tree.path(rel).c_str()));
	};
	bool known = false;
	const Common::FSNodeIdentity sub = idOf(node("sub"), known);
	ASSERT_TRUE(known);
	// The link, a listed node and a path with a doubled separator all reach the same directory.
	EXPECT_TRUE(sub == idOf(node("linkdir"), known));
	EXPECT_TRUE(known);
	EXPECT_TRUE(sub == idOf(Common::FSNode(Common::String((_tree.root() + "//sub/").c_str())), known));
	Common::FSList list;
	ASSERT_TRUE(_dir.getChildren(list, Common::FSNode::kListModeDirectories, false));
	// The listing holds "sub" and "linkdir", and both must give the identity of the one directory.
	for (uint i = 0; i < list.size(); ++i)
		EXPECT_TRUE(sub == idOf(list[i], known)) << list[i].getName().c_str();
	EXPECT_FALSE(sub == idOf(_dir, known));
	EXPECT_FALSE(sub == idOf(node("b.txt"), known));

	// Nothing to examine: the identity is left as it was.
	for (const Common::FSNode &n : {node("dangling"), node("missing"), Common::FSNode()}) {
		const Common::FSNodeIdentity id = idOf(n, known);
		EXPECT_FALSE(known) << n.getPath().c_str();
		EXPECT_EQ(7u, id.device);
		EXPECT_EQ(7u, id.file);
	}
}

TEST_F(FsListingTest, UnreadableDirectory) {
	// The superuser may read a directory whatever its mode, so the refusals below would not
	// happen.
	if (geteuid() == 0)
		GTEST_SKIP() << "permissions do not stop the superuser";
	_tree.file("locked/inside");
	chmod(_tree.path("locked").c_str(), 0);
	Common::FSNode locked(Common::String(_tree.path("locked").c_str()));
	// Finding out the kind needs access to the parent directory only, so mode 0 does not hide it.
	EXPECT_TRUE(locked.isDirectory());
	EXPECT_FALSE(locked.isReadable());
	Common::FSList list;
	EXPECT_FALSE(locked.getChildren(list, Common::FSNode::kListModeAll, false));
}

TEST_F(FsListingTest, SpecialFilesNeverBlock) {
	// Opening a FIFO the usual way waits for a peer; run in a child with an alarm so a hang fails.
	const std::string root = _tree.root();
	TestSupport::ChildResult r = TestSupport::runInChild([&] {
		// If an open blocks, the alarm's signal ends the child, and the check that it exited
		// normally fails and names the signal.
		alarm(10);
		for (const char *name : {"pipe", "linkfifo", "sock", "sub", "dangling"}) {
			Common::FSNode node(Common::String((root + "/" + name).c_str()));
			// Reading is tried before writing, and the order matters for "dangling": writing
			// creates the target, after which a read would succeed. The digits printed are read,
			// then write, so the link gives "01".
			Common::SeekableReadStream *in = node.createReadStream();
			Common::WriteStream *out = node.createWriteStream();
			printf("%s:%d%d ", name, in != nullptr, out != nullptr);
			delete in;
			delete out;
		}
	});
	EXPECT_TRUE(r.exited) << "signal " << r.signal;
	EXPECT_EQ("pipe:00 linkfifo:00 sock:00 sub:00 dangling:01 ", r.out);
	// The dangling link was written through: it now names a new file.
	EXPECT_TRUE(Common::FSNode(Common::String(_tree.path("nowhere").c_str())).exists());
}

TEST_F(FsTest, StreamsOfNodesWarnAboutDirectoriesAndMissingFiles) {
	_tree.dir("d");
	Common::FSNode dir(Common::String(_tree.path("d").c_str()));
	Common::FSNode missing(Common::String(_tree.path("missing").c_str()));

	EXPECT_EQ("WARNING: FSNode::createReadStream: FSNode is a directory!\n",
	          stderrOf([&] { EXPECT_EQ(nullptr, dir.createReadStream()); }));
	EXPECT_EQ("WARNING: FSNode::createWriteStream: FSNode is a directory!\n",
	          stderrOf([&] { EXPECT_EQ(nullptr, dir.createWriteStream()); }));
	EXPECT_EQ("WARNING: FSNode::createReadStream: FSNode does not exist!\n",
	          stderrOf([&] { EXPECT_EQ(nullptr, missing.createReadStream()); }));
	// A missing directory on the way: no stream, no message.
	Common::FSNode deep(Common::String(_tree.path("no/such/file").c_str()));
	// A missing file alone is no error for writing, since it would be created. Here its directory
	// is missing, so the open itself fails.
	EXPECT_EQ("", stderrOf([&] { EXPECT_EQ(nullptr, deep.createWriteStream()); }));
}

TEST_F(FsTest, WriteStreamCreatesOrTruncates) {
	Common::FSNode node(Common::String(_tree.path("out.bin").c_str()));
	Common::WriteStream *w = node.createWriteStream();
	ASSERT_NE(nullptr, w);
	delete w;
	EXPECT_TRUE(node.exists());
	EXPECT_EQ("", _tree.read("out.bin"));

	_tree.file("old.txt", "a long old text");
	w = Common::FSNode(Common::String(_tree.path("old.txt").c_str())).createWriteStream();
	ASSERT_NE(nullptr, w);
	// Two bytes replace fifteen; had the file not been truncated, the rest of the old text would
	// follow "xy".
	EXPECT_EQ(2u, w->write("xy", 2));
	EXPECT_TRUE(w->flush());
	EXPECT_FALSE(w->err());
	delete w;
	EXPECT_EQ("xy", _tree.read("old.txt"));

	Common::SeekableReadStream *r =
	    Common::FSNode(Common::String(_tree.path("old.txt").c_str())).createReadStream();
	ASSERT_NE(nullptr, r);
	EXPECT_EQ(2, r->size());
	EXPECT_EQ('x', r->readByte());
	delete r;
}

TEST_F(FsTest, SortingPutsDirectoriesFirstIgnoringCase) {
	for (const char *f : {"b", "C", "a.txt"})
		_tree.file(f);
	for (const char *d : {"Z", "a", "m"})
		_tree.dir(d);
	Common::FSList list;
	ASSERT_TRUE(Common::FSNode(Common::String(_tree.root().c_str()))
	                .getChildren(list, Common::FSNode::kListModeAll, false));
	Common::sort(list.begin(), list.end());
	std::vector<std::string> order;
	for (uint i = 0; i < list.size(); ++i)
		order.push_back(list[i].getName().c_str());
	// In plain byte order "Z" would come before "a" and "C" before "b". The names are chosen so
	// that such a comparison, or one that mixed files with directories, gives another result.
	EXPECT_EQ((std::vector<std::string>{"a", "m", "Z", "a.txt", "b", "C"}), order);
}

TEST_F(FsTest, StdioStreamFlags) {
	_tree.file("five", "12345");
	// The second argument chooses the mode: false opens for reading, true for writing.
	StdioStream *s = StdioStream::makeFromPath(_tree.path("five").c_str(), false);
	ASSERT_NE(nullptr, s);
	char buf[8];
	EXPECT_EQ(2u, s->read(buf, 2));
	EXPECT_EQ(5, s->size());
	EXPECT_EQ(2, s->pos()); // size does not move the position
	EXPECT_EQ(3u, s->read(buf, 3));
	// The end flag is raised by a read that runs short, not by reaching the end: 2 + 3 bytes use
	// up the file and leave it clear, and the next read sets it.
	EXPECT_FALSE(s->eos()); // exactly the whole file
	EXPECT_EQ(0u, s->read(buf, 1));
	EXPECT_TRUE(s->eos());
	EXPECT_EQ(5, s->size());
	EXPECT_TRUE(s->eos()); // asking for the size keeps the flag
	EXPECT_TRUE(s->seek(-1, SEEK_END));
	EXPECT_FALSE(s->eos());
	EXPECT_EQ('5', s->readByte());
	EXPECT_TRUE(s->seek(0, SEEK_SET));
	EXPECT_TRUE(s->skip(3));
	EXPECT_EQ(3, s->pos());
	EXPECT_TRUE(s->seek(1, SEEK_CUR));
	EXPECT_EQ(4, s->pos());
	// A position before the start is refused, and the refusal does not count as a stream error.
	EXPECT_FALSE(s->seek(-10, SEEK_SET));
	EXPECT_FALSE(s->err());
	// Writing to a read handle fails and says so.
	EXPECT_EQ(0u, s->write("x", 1));
	s->flush();
	EXPECT_TRUE(s->err());
	s->clearErr();
	EXPECT_FALSE(s->err());
	delete s;

	EXPECT_EQ(nullptr, StdioStream::makeFromPath(_tree.path("absent").c_str(), false));
	EXPECT_EQ(nullptr, StdioStream::makeFromPath(_tree.root().c_str(), false));
	// Directories are refused in both modes, though on POSIX systems a directory can be opened for
	// reading.
	EXPECT_EQ(nullptr, StdioStream::makeFromPath(_tree.root().c_str(), true));
}

TEST_F(FsTest, StdioStreamReportsAFullDisk) {
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full";
	StdioStream *s = StdioStream::makeFromPath("/dev/full", true);
	ASSERT_NE(nullptr, s);
	// Four bytes fit in the buffer, so the failure appears only when flushing passes them to the
	// device, which reports a full disk for every write.
	s->write("data", 4); // buffered
	EXPECT_FALSE(s->flush());
	EXPECT_TRUE(s->err());
	// Capturing stderr keeps anything printed during destruction out of the test's output.
	stderrOf([&] { delete s; });
}

TEST_F(FsTest, ReadLineThroughANode) {
	// One line ends in CR LF, one in a bare LF and the last in nothing; all three must come back
	// without their line ends.
	_tree.file("lines.txt", "one\r\ntwo\nthree");
	Common::SeekableReadStream *s =
	    Common::FSNode(Common::String(_tree.path("lines.txt").c_str())).createReadStream();
	ASSERT_NE(nullptr, s);
	EXPECT_STREQ("one", s->readLine().c_str());
	EXPECT_STREQ("two", s->readLine().c_str());
	EXPECT_STREQ("three", s->readLine().c_str());
	delete s;
}

} // namespace
