#include "files/file.h"

#include <string>

#include "files/fs.h"
#include "test/files/fake_archive.h"
#include "test/files/fs_fixture.h"
#include "test/support/capture_output.h"

using FsTestSupport::drain;
using FsTestSupport::FakeArchive;
using FsTestSupport::FsTest;
using TestSupport::stderrOf;
using TestSupport::stdoutOf;

namespace {

// Files opened through the search manager, with the temporary tree added as the game directory.
class FileTest : public FsTest {
protected:
	void SetUp() override {
		FsTest::SetUp();
		_tree.dir("game");
		// The working directory is searched too; keep it empty.
		_tree.dir("cwd");
		ASSERT_EQ(0, chdir(_tree.path("cwd").c_str()));
		Common::SearchManager::instance().addDirectory("game", _tree.path("game").c_str(), 0, 4, false);
	}
	std::string contents(Common::File &f) {
		std::string out;
		char buf[64];
		uint32 n;
		while ((n = f.read(buf, sizeof(buf))) > 0)
			out.append(buf, n);
		return out;
	}
};

TEST_F(FileTest, TrailingDotIsTriedAndHiddenFromTheName) {
	_tree.file("game/intro.dat.", "intro");

	gDebugLevel = 3;
	Common::File f;
	std::string out = stdoutOf([&] { EXPECT_TRUE(f.open("intro.dat")); });
	EXPECT_EQ("Opening hashed: intro.dat.\n", out);
	EXPECT_STREQ("intro.dat", f.getName());
	EXPECT_EQ("intro", contents(f));
	EXPECT_TRUE(Common::File::exists("intro.dat"));
	EXPECT_TRUE(Common::File::exists("INTRO.DAT."));
	EXPECT_FALSE(Common::File::exists("intro"));
}

TEST_F(FileTest, OpenByNameIgnoresCaseAndForwardsTheStream) {
	_tree.file("game/sub/data.bin", "0123456789");

	gDebugLevel = 3;
	Common::File f;
	EXPECT_FALSE(f.isOpen());
	EXPECT_EQ("Opening hashed: SUB/DATA.BIN\n", stdoutOf([&] { EXPECT_TRUE(f.open("SUB/DATA.BIN")); }));
	EXPECT_TRUE(f.isOpen());
	EXPECT_STREQ("SUB/DATA.BIN", f.getName());
	EXPECT_EQ(10, f.size());
	EXPECT_TRUE(f.seek(-3, SEEK_END));
	EXPECT_EQ(7, f.pos());
	char buf[8];
	EXPECT_EQ(3u, f.read(buf, 8));
	EXPECT_TRUE(f.eos());
	EXPECT_FALSE(f.err());
	f.clearErr();
	EXPECT_FALSE(f.eos());
	EXPECT_TRUE(f.seek(2));
	EXPECT_EQ(0x3332u, f.readUint16LE());

	f.close();
	EXPECT_FALSE(f.isOpen());
	EXPECT_STREQ("SUB/DATA.BIN", f.getName()); // the name stays
	f.close();                                 // twice is harmless
	// A closed file delivers nothing and says it is at the end, so read loops stop.
	EXPECT_EQ(0u, f.read(buf, 8));
	EXPECT_TRUE(f.eos());
	EXPECT_FALSE(f.err());
	EXPECT_EQ(0, f.size());
	EXPECT_EQ(0, f.pos());
	EXPECT_FALSE(f.seek(0));
}

TEST_F(FileTest, MissingMembers) {
	gDebugLevel = 2;
	Common::File f;
	std::string out = stdoutOf([&] { EXPECT_FALSE(f.open("absent.dat")); });
	EXPECT_EQ("File::open: opening 'absent.dat' failed\n", out);
	EXPECT_FALSE(f.isOpen());
	EXPECT_FALSE(Common::File::exists("absent.dat"));
	EXPECT_EQ("File::open: opening '' failed\n", stdoutOf([&] { EXPECT_FALSE(f.open("")); }));
	// Below level 2 nothing is printed.
	gDebugLevel = 1;
	EXPECT_EQ("", stdoutOf([&] { EXPECT_FALSE(f.open("absent.dat")); }));
	EXPECT_EQ("", stderrOf([&] { EXPECT_FALSE(f.open(nullptr, "null")); }));
	EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, OpenFromAnArchive) {
	FakeArchive arc("arc", {{"a.txt", "from a"}, {"dotted.", "dotted"}});
	Common::File f;
	ASSERT_TRUE(f.open("a.txt", arc));
	EXPECT_EQ("from a", contents(f));
	// Reopening closes the first stream.
	ASSERT_TRUE(f.open("dotted", arc));
	EXPECT_STREQ("dotted", f.getName());
	EXPECT_EQ("dotted", contents(f));
	EXPECT_FALSE(f.open("A.TXT", arc)); // this archive compares exactly
	EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, OpenANode) {
	_tree.file("game/n.txt", "node");
	_tree.dir("game/d");
	Common::File f;
	const std::string path = _tree.path("game/n.txt");
	ASSERT_TRUE(f.open(Common::FSNode(Common::String(path.c_str()))));
	EXPECT_STREQ(path.c_str(), f.getName());
	EXPECT_EQ("node", contents(f));

	EXPECT_EQ("WARNING: File::open: '" + _tree.path("game/d") + "' is a directory!\n", stderrOf([&] {
		          EXPECT_FALSE(f.open(Common::FSNode(Common::String(_tree.path("game/d").c_str()))));
	          }));
	EXPECT_FALSE(f.isOpen());
	EXPECT_EQ("WARNING: File::open: '" + _tree.path("none") + "' does not exist!\n", stderrOf([&] {
		          EXPECT_FALSE(f.open(Common::FSNode(Common::String(_tree.path("none").c_str()))));
	          }));
	EXPECT_EQ("WARNING: File::open: '' does not exist!\n",
	          stderrOf([&] { EXPECT_FALSE(f.open(Common::FSNode())); }));
}

TEST_F(FileTest, OpenAStream) {
	FakeArchive arc("arc", {{"s", "stream"}});
	Common::File f;
	EXPECT_TRUE(f.open(arc.createReadStreamForMember("s"), "given"));
	EXPECT_STREQ("given", f.getName());
	EXPECT_EQ("stream", contents(f));
	// A null stream closes what was open and fails.
	EXPECT_FALSE(f.open(nullptr, "null"));
	EXPECT_FALSE(f.isOpen());
}

TEST_F(FsTest, DumpFileWritesAndCloses) {
	const std::string path = _tree.path("out.txt");
	{
		Common::DumpFile d;
		EXPECT_FALSE(d.isOpen());
		ASSERT_TRUE(d.open(path.c_str()));
		EXPECT_TRUE(d.isOpen());
		EXPECT_EQ(5u, d.write("hello", 5));
		d.writeUint16BE(0x2021);
		EXPECT_FALSE(d.err());
	} // the destructor closes and so writes out the file
	EXPECT_EQ("hello !", _tree.read("out.txt"));

	Common::DumpFile d;
	ASSERT_TRUE(d.open(Common::FSNode(Common::String(path.c_str()))));
	EXPECT_EQ("", _tree.read("out.txt")); // truncated
	d.writeString("again");
	EXPECT_TRUE(d.flush());
	EXPECT_EQ("again", _tree.read("out.txt"));
	d.finalize();
	EXPECT_FALSE(d.err());
	d.close();
	d.close();
	EXPECT_FALSE(d.err());

	// What was written reads back through a File.
	Common::File f;
	ASSERT_TRUE(f.open(Common::FSNode(Common::String(path.c_str()))));
	char buf[8] = {};
	EXPECT_EQ(5u, f.read(buf, 8));
	EXPECT_STREQ("again", buf);
}

TEST_F(FsTest, DumpFileOpenFailures) {
	_tree.dir("d");
	gDebugLevel = 2;
	Common::DumpFile d;
	std::string out = stdoutOf([&] { EXPECT_FALSE(d.open(_tree.path("missing/dir/file.txt").c_str())); });
	EXPECT_EQ("File file.txt not found\n", out);
	EXPECT_FALSE(d.isOpen());
	EXPECT_EQ("WARNING: DumpFile::open: FSNode is a directory!\n",
	          stderrOf([&] { EXPECT_FALSE(d.open(_tree.path("d").c_str())); }));
	EXPECT_EQ("File  not found\n", stdoutOf([&] { EXPECT_FALSE(d.open(Common::FSNode())); }));

	// Bytes written to a file that did not open are lost, and that shows.
	EXPECT_FALSE(d.err());
	EXPECT_EQ(0u, d.write("x", 1));
	EXPECT_TRUE(d.err());
	EXPECT_FALSE(d.flush());
	d.clearErr();
	EXPECT_FALSE(d.err());
}

TEST_F(FsTest, DumpFileReportsWriteAndCloseFailures) {
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full";
	Common::DumpFile d;
	ASSERT_TRUE(d.open("/dev/full"));
	d.write("settings", 8); // sits in the buffer for now
	EXPECT_FALSE(d.flush());
	EXPECT_TRUE(d.err());

	// A failure that only shows when the file is closed is kept and reported.
	stderrOf([&] { ASSERT_TRUE(d.open("/dev/full")); });
	EXPECT_FALSE(d.err()); // a new file starts clean
	EXPECT_EQ(8u, d.write("settings", 8));
	std::string err = stderrOf([&] { d.close(); });
	EXPECT_NE(std::string::npos,
	          err.find("WARNING: DumpFile::close: the file could not be written out completely!\n"))
	    << err;
	EXPECT_TRUE(d.err());
	EXPECT_FALSE(d.flush());
	d.clearErr();
	EXPECT_FALSE(d.err());

	// The destructor closes too, and warns.
	err = stderrOf([] {
		Common::DumpFile scoped;
		scoped.open("/dev/full");
		scoped.write("x", 1);
	});
	EXPECT_NE(std::string::npos, err.find("DumpFile::close")) << err;
}

} // namespace
