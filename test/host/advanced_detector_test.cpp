// The table-driven detector against game directories made at run time: rows matched by file name, size
// and MD5 of the first bytes (checksums taken with md5sum), scoring and kept matches, the report of an
// unknown release, the file-name fallback, obsolete ids, preferred target names, and engine creation
// for a configured target.
#include "test/host/host_fixture.h"

#include <stddef.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <vector>

#include "core/debug.h"
#include "files/config-manager.h"
#include "host/advanced-detector.h"
#include "host/engine.h"
#include "test/host/engine/testengine_files.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/file_io.h"
#include "test/support/tool_run.h"

using HostTest::TempDir;
using TestSupport::stderrOf;
using TestSupport::stdoutOf;

namespace {

// Chosen between the sizes of the test files: a 300-byte file has bytes 100 to 299 outside the
// checksum, while a 50-byte file is hashed whole.
const uint32 kMD5Bytes = 100;

// The bytes of a file of the test engine's kind: byte i is (i * mul + add) & 0xFF.
std::string pattern(int size, int mul, int add) {
	// The mask wraps the values at 256, so sizes above that still give defined bytes. With mul 7
	// and add 1 the file starts 1, 8, 15, byte 36 is 253 and byte 37 is 260 & 0xFF = 4.
	std::string s(size, '\0');
	for (int i = 0; i < size; ++i)
		s[i] = (char)((i * mul + add) & 0xFF);
	return s;
}

// The MD5 of the first n bytes of the file (the whole file for 0), by md5sum.
std::string md5sumOf(const std::string &path, uint32 n = kMD5Bytes) {
	// The path goes to the shell in single quotes, so spaces are fine but a quote character in it
	// would end the argument. The first 32 characters of the output are the hex digits; the file
	// name or dash printed after them is cut off.
	const std::string cmd =
	    n ? "head -c " + std::to_string(n) + " '" + path + "' | md5sum" : "md5sum '" + path + "'";
	return TestSupport::runTool(cmd).substr(0, 32);
}

// A short form of a file entry for initializer lists. The pointers need to last only for the call,
// since Tables::add copies both texts.
struct FileRow {
	const char *name;
	const char *md5; // null: any content
	int32 size;      // -1: any size
};

// Detection tables built at run time; the texts they point to live as long as the object.
class Tables {
public:
	// The returned pointer leads to the row in _rows and stays valid while more rows are added,
	// because a deque does not move its elements on push_back. It is not the address the detector
	// sees; inTable() gives that one. The caller must not pass more files than
	// ADGameDescription::files has room for, as the loop does not check.
	const ADGameDescription *add(const char *gameid, const char *extra, std::initializer_list<FileRow> files,
	                             Common::Language lang = Common::kLangEnglish,
	                             Common::Platform platform = Common::kPlatformDOS, uint32 flags = 0,
	                             uint32 gui = 0) {
		// Zeroing the row first leaves the entries after the last file with a null name, which
		// marks the end of the file list.
		ADGameDescription row = {};
		row.gameid = keep(gameid);
		row.extra = keep(extra);
		int i = 0;
		for (const FileRow &f : files) {
			row.files[i].fileName = keep(f.name);
			row.files[i].md5 = f.md5 ? keep(f.md5) : nullptr;
			row.files[i].fileSize = f.size;
			++i;
		}
		row.language = lang;
		row.platform = platform;
		row.flags = flags;
		row.guiOptions = gui;
		_rows.push_back(row);
		return &_rows.back();
	}

	// Ties a row to the names that must be present for it to be recognised. The record keeps the
	// pointer to the row in _rows, not to its copy in _table, so a row reported through it is
	// equal to the table's row but has another address.
	void fallback(const ADGameDescription *row, std::initializer_list<const char *> names) {
		ADFileNameFallback f = {};
		f.description = row;
		int i = 0;
		for (const char *n : names)
			f.fileNames[i++] = keep(n);
		_fallbacks.push_back(f);
	}

	// With the default platform an upgrade leaves the target's platform setting alone; a given
	// platform is written into the target.
	void obsolete(const char *from, const char *to, Common::Platform platform = Common::kPlatformUnknown) {
		_obsolete.push_back({keep(from), keep(to), platform});
	}

	// The parameters over the tables as they are now (nothing may be added afterwards).
	const ADDetectionParams &params(uint32 flags = 0, const char *singleid = nullptr, uint32 gui = 0) {
		// The detector walks its tables by address, so the rows are copied from the deques into
		// vectors, which are contiguous, and a blank record is appended to each as the end mark.
		// The vectors are rebuilt on each call, so the same object can be asked again with other
		// flags.
		_table.assign(_rows.begin(), _rows.end());
		_table.push_back(ADGameDescription());
		_fallbackTable.assign(_fallbacks.begin(), _fallbacks.end());
		_fallbackTable.push_back(ADFileNameFallback());
		_obsoleteTable.assign(_obsolete.begin(), _obsolete.end());
		_obsoleteTable.push_back({nullptr, nullptr, Common::kPlatformUnknown});
		// An empty fallback or obsolete list is passed as null, meaning no table, and not as a
		// table holding just its end mark. The one _params member is overwritten on each call, so
		// a reference from an earlier call shows the newer values.
		_params = {_table.data(),
		           sizeof(ADGameDescription),
		           kMD5Bytes,
		           kGames,
		           _obsolete.empty() ? nullptr : _obsoleteTable.data(),
		           singleid,
		           _fallbacks.empty() ? nullptr : _fallbackTable.data(),
		           flags,
		           gui};
		return _params;
	}

	// The row in the final table that was added as row (params() copies them).
	const ADGameDescription *inTable(const ADGameDescription *row) const {
		// Finds the row by address, not by content, and relies on params() having copied the rows
		// in the same order. Call it after params(), otherwise _table is still empty and the index
		// is out of range.
		for (size_t i = 0; i < _rows.size(); ++i)
			if (&_rows[i] == row)
				return &_table[i];
		return nullptr;
	}

	static const PlainGameDescriptor kGames[];

private:
	// Copies a text and returns a pointer that lasts as long as the object. Null stays null
	// because a null md5 has its own meaning, any content.
	const char *keep(const char *s) {
		if (!s)
			return nullptr;
		_texts.push_back(s);
		return _texts.back().c_str();
	}

	// A deque and not a vector: a growing vector would move its strings, and short strings keep
	// their characters inside the object, so the pointers handed out by keep() would dangle.
	std::deque<std::string> _texts;
	std::deque<ADGameDescription> _rows;
	std::deque<ADFileNameFallback> _fallbacks;
	std::deque<ADObsoleteGameID> _obsolete;
	// The contiguous, terminated copies that params() makes; the detector reads these three
	// vectors and not the deques above.
	std::vector<ADGameDescription> _table;
	std::vector<ADFileNameFallback> _fallbackTable;
	std::vector<ADObsoleteGameID> _obsoleteTable;
	ADDetectionParams _params = {};
};

// The repeated id with two titles shows which lookup was used: detected games are expected to
// carry "The Quest, Again", while findGame() is expected to return the first entry, "The Quest".
const PlainGameDescriptor Tables::kGames[] = {
    {"quest", "The Quest"},
    {"saga", "The Saga"},
    {"quest", "The Quest, Again"}, // a repeated id: the last title wins
    {0, 0},
};

// An engine that does nothing when run and just keeps the row it was made from, so a test can
// check through the Engine pointer which row was chosen.
class CountingEngine : public Engine {
public:
	explicit CountingEngine(OSystem *syst, const ADGameDescription *desc) : Engine(syst), desc(desc) {}
	Common::Error run() override { return Common::kErrorNone; }
	const ADGameDescription *desc;
};

// The meta-engine under test: its factory records the row, and its own fallback may name a row.
class TestAdvancedMetaEngine : public AdvancedMetaEngine {
public:
	explicit TestAdvancedMetaEngine(const ADDetectionParams &p) : AdvancedMetaEngine(p) {}
	const char *getName() const override { return "Detector Test"; }
	const char *getRightsNotice() const override { return ""; }

	// The row is recorded before the factory may refuse, so created names the chosen row even on
	// failure. When refusing, *engine is left as it was; a test that checks for null must
	// therefore clear its pointer first.
	bool createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override {
		created = desc;
		if (!factoryWorks)
			return false;
		*engine = new CountingEngine(syst, desc);
		return true;
	}
	using AdvancedMetaEngine::createInstance;

	// Counts its calls and notes how many directory entries it was given, then answers with
	// whatever row the test has set, null meaning that nothing was recognised.
	const ADGameDescription *fallbackDetect(const Common::FSList &fslist) const override {
		++fallbackCalls;
		fallbackSawFiles = fslist.size();
		return ownFallback;
	}

	// These are mutable because the overrides that fill them in are const.
	mutable const ADGameDescription *created = nullptr;
	mutable int fallbackCalls = 0;
	mutable size_t fallbackSawFiles = 0;
	// A row set here should come from Tables::inTable() where a test compares addresses later.
	const ADGameDescription *ownFallback = nullptr;
	bool factoryWorks = true;
};

// Adds game directories, detection runs and configured targets to the host fixture, which supplies
// _system and the working directory _cwd.
class AdvancedDetectorTest : public HostTest::HostFixture {
protected:
	TempDir games;

	// Makes the directory with the files; returns its path.
	std::string gameDir(const std::string &name,
	                    std::initializer_list<std::pair<std::string, std::string>> files) {
		// The directory is made even when the list of files is empty; the files are then named
		// relative to the root of games.
		const std::string dir = games.dir(name);
		for (const auto &f : files)
			games.file(name + "/" + f.first, f.second);
		return dir;
	}

	// Lists directories as well as files, which the case of a directory bearing a data file's name
	// depends on. A directory that cannot be listed fails the test here instead of looking like
	// one without games.
	Common::FSList entries(const std::string &dir) {
		Common::FSList list;
		EXPECT_TRUE(Common::FSNode(dir.c_str()).getChildren(list, Common::FSNode::kListModeAll));
		return list;
	}

	// Turns the ids into standard strings, in the order found, so that whole lists can be compared
	// and are printed readably on a mismatch.
	static std::vector<std::string> ids(const GameList &list) {
		std::vector<std::string> out;
		for (uint i = 0; i < list.size(); ++i)
			out.push_back(list[i].gameid().c_str());
		return out;
	}

	// The game list detected in the directory, and what was printed on standard output meanwhile.
	GameList detect(const ADDetectionParams &p, const std::string &dir, std::string *out = nullptr,
	                TestAdvancedMetaEngine **meta = nullptr) {
		// The meta-engine is kept after the return so that a caller can read its counters through
		// meta. That pointer is valid until the next call of detect(), which deletes the object.
		static TestAdvancedMetaEngine *last = nullptr;
		delete last;
		last = new TestAdvancedMetaEngine(p);
		if (meta)
			*meta = last;
		GameList found;
		// The directory is listed before the capture starts, so the captured text comes from
		// detectGames() alone.
		const Common::FSList list = entries(dir);
		const std::string printed = stdoutOf([&] { found = last->detectGames(list); });
		if (out)
			*out = printed;
		return found;
	}

	Common::ConfigManager &conf() { return Common::ConfigManager::instance(); }

	// Makes the target active with the settings.
	void target(const char *name, std::initializer_list<std::pair<const char *, std::string>> keys) {
		// The order matters: set() without a domain name writes to the active target, so the
		// target must exist and be active before its keys are stored.
		conf().addGameDomain(name);
		conf().setActiveDomain(name);
		for (const auto &k : keys)
			conf().set(k.first, k.second.c_str());
	}
};

// The three sizes lie on both sides of the 100 hashed bytes: 300 and 120 are longer, 50 is
// shorter. Rows in the tests below repeat these sizes as plain numbers, so changing a length here
// means changing them too.
const std::string kA = pattern(300, 7, 1);
const std::string kB = pattern(50, 3, 9);
const std::string kC = pattern(120, 11, 5);

TEST_F(AdvancedDetectorTest, TheTestEngineTableHoldsTheChecksumsOfItsGeneratedFiles) {
	// Generates each file from the size, factor and offset in the table and has md5sum hash it, so
	// the checksum kept beside those numbers is compared with an independent tool and not with the
	// detector's own code.
	for (const TestEngineFile *f : {&kTestEngineDat, &kTestEngineIdx, &kTestEngineDemo}) {
		const std::string path = games.file(f->name, pattern(f->size, f->mul, f->add));
		EXPECT_EQ(f->md5, md5sumOf(path, TEST_ENGINE_MD5_BYTES)) << f->name;
	}
}

TEST_F(AdvancedDetectorTest, RowsMatchByNameSizeAndChecksumOfTheFirstBytes) {
	const std::string dirA = games.path("probe");
	games.file("probe/a.dat", kA);
	games.file("probe/b.dat", kB);
	const std::string md5A = md5sumOf(games.path("probe/a.dat"));
	const std::string md5B = md5sumOf(games.path("probe/b.dat"));
	// Stops the test if md5sum gave no proper output; otherwise the cases below would fail against
	// a useless checksum and point at the detector.
	ASSERT_EQ(32u, md5A.size());

	// The found and report columns are separate because a refusal has two forms. A named file that
	// is present but measures differently makes a report; a named file that is absent, or is a
	// directory, makes none. The longer a.dat has the same first 100 bytes and is refused by its
	// size, 301 against 300, while the file changed from byte 200 on keeps size and checksum and
	// still matches.
	struct Case {
		const char *what;
		std::vector<std::pair<std::string, std::string>> files; // name -> contents; "" name: a directory
		bool found;
		bool report;
	} cases[] = {
	    {"exact", {{"a.dat", kA}, {"b.dat", kB}}, true, false},
	    {"other files around", {{"a.dat", kA}, {"b.dat", kB}, {"readme.txt", "x"}}, true, false},
	    {"capitals and a trailing dot", {{"A.DAT.", kA}, {"B.Dat", kB}}, true, false},
	    {"bytes changed past the hashed part",
	     {{"a.dat", kA.substr(0, 200) + std::string(100, 'z')}, {"b.dat", kB}},
	     true,
	     false},
	    {"one byte longer", {{"a.dat", kA + "!"}, {"b.dat", kB}}, false, true},
	    {"one hashed byte changed", {{"a.dat", "X" + kA.substr(1)}, {"b.dat", kB}}, false, true},
	    {"second file differs in size", {{"a.dat", kA}, {"b.dat", kB + "!"}}, false, true},
	    {"a file missing", {{"a.dat", kA}}, false, false},
	    {"a directory of the file's name", {{"a.dat", kA}, {"", "b.dat"}}, false, false},
	};

	Tables t;
	t.add("quest", "", {{"a.dat", md5A.c_str(), 300}, {"b.dat", md5B.c_str(), 50}});
	const ADDetectionParams &p = t.params();

	int n = 0;
	for (const Case &c : cases) {
		const std::string name = "case" + std::to_string(n++);
		const std::string dir = games.dir(name);
		for (const auto &f : c.files) {
			// An empty name in the case table means that the second text is a directory to create,
			// not the contents of a file.
			if (f.first.empty())
				games.dir(name + "/" + f.second);
			else
				games.file(name + "/" + f.first, f.second);
		}
		std::string out;
		const GameList found = detect(p, dir, &out);
		EXPECT_EQ(c.found ? std::vector<std::string>{"quest"} : std::vector<std::string>{}, ids(found))
		    << c.what;
		EXPECT_EQ(c.report, out.find("seems to be unknown") != std::string::npos) << c.what << "\n" << out;
	}
}

TEST_F(AdvancedDetectorTest, TheUnknownGameReportListsTheMeasuredFiles) {
	const std::string dir =
	    gameDir("unknown", {{"a.dat", "changed"}, {"readme.txt", "not named by any row"}});
	Tables t;
	// The size is left open, so the checksum alone has to refuse the file. As the name is known to
	// a row, a.dat enters the report, while readme.txt does not.
	t.add("quest", "", {{"a.dat", "00000000000000000000000000000000", -1}});
	std::string out;
	EXPECT_TRUE(detect(t.params(), dir, &out).empty());
	// The file holds the 7 bytes of "changed", fewer than the 100 asked for, so the checksum
	// covers all of it and the report must give the size 7.
	const std::string md5 = md5sumOf(games.path("unknown/a.dat"));
	const std::string parent = Common::FSNode((dir + "/a.dat").c_str()).getParent().getPath().c_str();
	EXPECT_EQ("The game in '" + parent +
	              "' seems to be unknown.\n"
	              "Please, report the following data to the Tavrion team along with name\n"
	              "of the game you tried to add and its version/language/etc.:\n"
	              "  \"a.dat\", \"" +
	              md5 +
	              "\", 7\n"
	              "\n",
	          out);
	// The expected text was built with the same getParent() call that may form the printed path,
	// so the path is also compared with the directory itself; a trailing slash, for example, would
	// show up here.
	EXPECT_EQ(dir, parent);
}

TEST_F(AdvancedDetectorTest, AFileThatCannotBeOpenedOnlyMatchesRowsAcceptingAnything) {
	// A dangling link lists as a file that cannot be opened.
	const std::string dir = gameDir("locked", {{"b.dat", kB}});
	ASSERT_EQ(0, symlink((dir + "/nowhere").c_str(), (dir + "/a.dat").c_str()));
	Tables t;
	t.add("quest", "sized", {{"a.dat", nullptr, 300}});
	// This row guards against treating a file that cannot be opened as an empty one: the checksum
	// of no bytes must not match it, even with the size left open.
	t.add("quest", "hashed", {{"a.dat", "d41d8cd98f00b204e9800998ecf8427e", -1}}); // MD5 of nothing
	t.add("quest", "any", {{"a.dat", nullptr, -1}});
	std::string out;
	// The rows share one game id, so the extra text has to be stored in the result to tell which
	// of them matched.
	GameList found = detect(t.params(kDetectUseExtra), dir, &out);
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ("any", std::string(found[0].getVal("extra").c_str()));

	// Alone, the refused rows make the report, with size -1 and no checksum.
	Tables u;
	u.add("quest", "sized", {{"a.dat", nullptr, 300}});
	found = detect(u.params(), dir, &out);
	EXPECT_TRUE(found.empty());
	EXPECT_NE(std::string::npos, out.find("  \"a.dat\", \"\", -1\n")) << out;
}

TEST_F(AdvancedDetectorTest, TheRowsNamingMostFilesWinUnlessAnEarlierOneIsKept) {
	const std::string dir = gameDir("three", {{"a.dat", kA}, {"b.dat", kB}, {"c.dat", kC}});

	// The score of a row is the number of files it names. A two-file row is dropped for a
	// three-file row in either order, unless it carries kGameFlagKeepMatch and is reached first;
	// coming after the three-file row it is already below the best score, and the flag does not
	// help it.
	struct Case {
		const char *what;
		bool twoFirst;   // the two-file row comes before the three-file row
		uint32 twoFlags; // flags of the two-file row
		std::vector<std::string> expected;
	} cases[] = {
	    {"two then three", true, 0, {"three"}},
	    {"three then two", false, 0, {"three"}},
	    {"kept two then three", true, kGameFlagKeepMatch, {"two", "three"}},
	    {"three then kept two", false, kGameFlagKeepMatch, {"three"}},
	};
	for (const Case &c : cases) {
		Tables t;
		// The two rows are added through lambdas so that their order in the table can be swapped
		// by the case.
		auto addTwo = [&] {
			t.add("quest", "two", {{"a.dat", nullptr, -1}, {"b.dat", nullptr, -1}}, Common::kLangEnglish,
			      Common::kPlatformDOS, c.twoFlags);
		};
		auto addThree = [&] {
			// The sizes are those of kA and kC, and all three files are present, so this row
			// passes in each case and the outcome depends on order and flag alone.
			t.add("quest", "three",
			      {{"a.dat", nullptr, 300}, {"b.dat", nullptr, -1}, {"c.dat", nullptr, 120}});
		};
		if (c.twoFirst) {
			addTwo();
			addThree();
		} else {
			addThree();
			addTwo();
		}
		const GameList found = detect(t.params(kDetectUseExtra), dir);
		std::vector<std::string> extras;
		for (uint i = 0; i < found.size(); ++i)
			extras.push_back(found[i].getVal("extra").c_str());
		EXPECT_EQ(c.expected, extras) << c.what;
	}
}

TEST_F(AdvancedDetectorTest, EqualScoresAreAllReturnedAndTheTargetsIdPicksAmongThem) {
	const std::string dir = gameDir("tie", {{"a.dat", kA}});
	Tables t;
	// These three rows name one file each and so tie. They differ in id or in the case of the id,
	// and the middle one also in its size, which lets the checks below tell it apart from the
	// others.
	t.add("saga", "", {{"a.dat", nullptr, -1}});
	t.add("quest", "", {{"a.dat", nullptr, 300}});
	t.add("Quest", "", {{"a.dat", nullptr, -1}});
	// A row naming no files is a candidate only while no row with files passes.
	t.add("quest", "empty", {});
	const ADDetectionParams &p = t.params();

	// Tied rows come back in table order, and the row without files is absent because rows with
	// files have matched.
	EXPECT_EQ((std::vector<std::string>{"saga", "quest", "Quest"}), ids(detect(p, dir)));

	target("mytarget", {{"gameid", "quest"}, {"path", dir}});
	TestAdvancedMetaEngine meta(p);
	Engine *engine = nullptr;
	// Three candidates are left here, and the target's id picks the second: "saga" is another game
	// and "Quest" differs in its first letter.
	EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine));
	ASSERT_NE(nullptr, engine);
	EXPECT_EQ(std::string("quest"), meta.created->gameid) << "letter case counts when picking by id";
	EXPECT_EQ(300, meta.created->files[0].fileSize);
	delete engine;

	// Without any file, only the row naming no files is left.
	const std::string empty = gameDir("empty", {{"other.dat", "x"}});
	const GameList found = detect(p, empty);
	ASSERT_EQ(1u, found.size());
	// The title is the last one listed for the id, followed in brackets by the extra text, the
	// platform and the language.
	EXPECT_EQ("The Quest, Again (empty/DOS/English)", std::string(found[0].description().c_str()));
}

TEST_F(AdvancedDetectorTest, EachNamedFileIsMeasuredOnce) {
	const std::string dir = gameDir("once", {{"a.dat", kA}, {"unnamed.dat", kB}});
	Tables t;
	t.add("quest", "1", {{"a.dat", nullptr, 1}});
	t.add("quest", "2", {{"a.dat", nullptr, 2}});
	// The capitals differ from the rows above, yet this must count as the same file and not cause
	// a second measurement.
	t.add("quest", "3", {{"A.DAT", nullptr, 300}});
	// The test reads the detector's debug output, so the level must be high enough for the lines
	// about opened files and skipped rows to be printed.
	gDebugLevel = 3;
	std::string out;
	detect(t.params(), dir, &out);
	// One plus sign is expected for each file opened, so three rows naming a.dat must give one
	// sign. Any other debug text containing a plus sign would break this count.
	EXPECT_EQ(1u, std::count(out.begin(), out.end(), '+')) << out;
	EXPECT_NE(std::string::npos,
	          out.find("+ a.dat\n> 'a.dat': '" + md5sumOf(games.path("once/a.dat")) + "'\n"))
	    << out;
	EXPECT_EQ(std::string::npos, out.find("unnamed")) << "a file no row names is not opened";
	EXPECT_NE(std::string::npos, out.find("Size Mismatch. Skipping")) << out;
	// The final 2 agrees with the position of the matching row counted from 0: the rows with sizes
	// 1 and 2 are skipped, and the third, with size 300, is found.
	EXPECT_NE(std::string::npos, out.find("Found game: quest (3 DOS/English) (2)")) << out;
}

TEST_F(AdvancedDetectorTest, TheWholeFileIsHashedWhenTheByteCountIsZero) {
	const std::string dir = gameDir("whole", {{"a.dat", kA}});
	Tables t;
	const std::string whole = md5sumOf(games.path("whole/a.dat"), 0);
	t.add("quest", "", {{"a.dat", whole.c_str(), -1}});
	// A copy, so that the byte count can be changed here; the table pointers in it still lead into
	// t, which must stay alive.
	ADDetectionParams p = t.params();
	p.md5ByteCount = 0;
	EXPECT_EQ(std::vector<std::string>{"quest"}, ids(detect(p, dir)));
	// The same table now fails: the row holds the checksum of 300 bytes, and the detector again
	// hashes the first 100.
	p.md5ByteCount = kMD5Bytes;
	EXPECT_TRUE(detect(p, dir).empty());
}

// A plug-in may put its own data after each description. The detector must then step by the record
// size it is given; with the size of the bare description, the second row would be read from the
// middle of the first record.
TEST_F(AdvancedDetectorTest, RowsMayBeEmbeddedInLargerRecords) {
	struct OwnRecord {
		ADGameDescription desc;
		int ownData[5];
	};
	// The third record stays zeroed and ends the table.
	static OwnRecord records[3] = {};
	records[0].desc.gameid = "saga";
	records[0].desc.extra = "";
	// Names a file that is not in the directory, so the match has to come from the second record,
	// which proves that the step to it was right.
	records[0].desc.files[0] = {"b.dat", 0, nullptr, -1};
	records[0].desc.language = Common::kLangUnknown;
	records[0].desc.platform = Common::kPlatformUnknown;
	records[1].desc = records[0].desc;
	records[1].desc.gameid = "quest";
	records[1].desc.files[0] = {"a.dat", 0, nullptr, -1};
	const ADDetectionParams p = {
	    &records[0].desc, sizeof(OwnRecord),          kMD5Bytes, Tables::kGames, nullptr, nullptr,
	    nullptr,          kDetectKeepPreferredTarget, 0};
	EXPECT_EQ(std::vector<std::string>{"quest"}, ids(detect(p, gameDir("embedded", {{"a.dat", kA}}))));
}

TEST_F(AdvancedDetectorTest, DetectedGamesCarryTitleSuffixesPreferredTargetsAndOptions) {
	const std::string dir = gameDir("desc", {{"a.dat", kA}});
	// The preferred target is the row's id followed by demo, cd, the platform and the language,
	// where they apply; DOS and English add nothing. Thus a German Amiga demo gives
	// "quest-demo-amiga-de", and English DOS gives plain "quest". A single id replaces the
	// reported game id, but the title and the preferred target still come from the row's own id,
	// as in "quest-de".
	struct Case {
		const char *what;
		const char *extra;
		Common::Language lang;
		Common::Platform platform;
		uint32 rowFlags;
		uint32 paramFlags;
		const char *singleid;
		const char *description;
		const char *preferred; // null: no "preferredtarget"
	} cases[] = {
	    {"English DOS", "", Common::kLangEnglish, Common::kPlatformDOS, 0, 0, nullptr,
	     "The Quest, Again (DOS/English)", "quest"},
	    {"German Amiga demo", "Demo", Common::kLangGerman, Common::kPlatformAmiga, kGameFlagDemo, 0, nullptr,
	     "The Quest, Again (Demo/Amiga/German)", "quest-demo-amiga-de"},
	    {"no language suffix", "Demo", Common::kLangGerman, Common::kPlatformAmiga,
	     kGameFlagDemo | kGameFlagNoLanguageSuffix, 0, nullptr, "The Quest, Again (Demo/Amiga/German)",
	     "quest-demo-amiga"},
	    {"French Mac CD demo", "CD", Common::kLangFrench, Common::kPlatformMacintosh,
	     kGameFlagCD | kGameFlagDemo, 0, nullptr, "The Quest, Again (CD/Macintosh/French)",
	     "quest-demo-cd-mac-fr"},
	    {"any language and platform", "", Common::kLangUnknown, Common::kPlatformUnknown, 0, 0, nullptr,
	     "The Quest, Again", "quest"},
	    {"extra is the title", "Special Title", Common::kLangUnknown, Common::kPlatformUnknown,
	     kGameFlagExtraIsTitle, 0, nullptr, "Special Title", "quest"},
	    {"keep preferred target", "", Common::kLangGerman, Common::kPlatformAmiga, 0,
	     kDetectKeepPreferredTarget, nullptr, "The Quest, Again (Amiga/German)", nullptr},
	    {"single id", "", Common::kLangGerman, Common::kPlatformDOS, 0, 0, "saga",
	     "The Quest, Again (DOS/German)", "quest-de"},
	};
	for (const Case &c : cases) {
		Tables t;
		// The row's options 0x01 here and the 0x20 in the parameters below are merged to 0x21, so
		// both must appear in the stored "guioptions" text.
		t.add("quest", c.extra, {{"a.dat", nullptr, -1}}, c.lang, c.platform, c.rowFlags, 0x01);
		const GameList found = detect(t.params(c.paramFlags, c.singleid, 0x20), dir);
		ASSERT_EQ(1u, found.size()) << c.what;
		const GameDescriptor &gd = found[0];
		EXPECT_EQ(c.singleid ? c.singleid : "quest", std::string(gd.gameid().c_str())) << c.what;
		EXPECT_EQ(c.description, std::string(gd.description().c_str())) << c.what;
		EXPECT_EQ(c.preferred != nullptr, gd.contains("preferredtarget")) << c.what;
		if (c.preferred) {
			EXPECT_EQ(c.preferred, std::string(gd.getVal("preferredtarget").c_str())) << c.what;
		}
		EXPECT_EQ("sndNoSubs launchNoLoad", std::string(gd.getVal("guioptions").c_str())) << c.what;
		// Even the rows with an extra text do not store it under its own key, because
		// kDetectUseExtra is not set in these cases.
		EXPECT_FALSE(gd.contains("extra")) << c.what;
	}

	// With kDetectUseExtra the row's extra text is stored; options 0 leave no "guioptions".
	Tables t;
	t.add("quest", "Floppy", {{"a.dat", nullptr, -1}});
	const GameList found = detect(t.params(kDetectUseExtra), dir);
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ("Floppy", std::string(found[0].getVal("extra").c_str()));
	EXPECT_FALSE(found[0].contains("guioptions"));
}

TEST_F(AdvancedDetectorTest, FileNamesAloneRecogniseAReleaseWhenNoRowMatches) {
	const std::string dir = gameDir("fallback", {{"a.dat", "modified"}, {"b.dat", kB}});
	// Rows naming no files would be candidates themselves; the reported rows name a file that is absent.
	Tables u;
	// Names files that are both present, but the checksum refuses a.dat. This near miss triggers
	// the report of an unknown release and leaves the decision to the file names.
	u.add("quest", "", {{"a.dat", "00000000000000000000000000000000", -1}, {"b.dat", nullptr, -1}});
	const ADGameDescription *uone =
	    u.add("saga", "one file", {{"zzz", nullptr, -1}}, Common::kLangUnknown, Common::kPlatformUnknown);
	const ADGameDescription *utwo =
	    u.add("quest", "two files", {{"zzz", nullptr, -1}}, Common::kLangUnknown, Common::kPlatformUnknown);
	const ADGameDescription *utie = u.add("saga", "two files too", {{"zzz", nullptr, -1}},
	                                      Common::kLangUnknown, Common::kPlatformUnknown);
	const ADGameDescription *uthree =
	    u.add("saga", "three files", {{"zzz", nullptr, -1}}, Common::kLangUnknown, Common::kPlatformUnknown);
	// Of these four entries the last names the most files, but c.dat is absent, so it is out. Two
	// entries with two files remain and the earlier one wins over both its equal and the entry
	// with one file. The capitals in B.DAT must not matter.
	u.fallback(uone, {"a.dat"});
	u.fallback(utwo, {"a.dat", "B.DAT"});
	u.fallback(utie, {"b.dat", "a.dat"});
	u.fallback(uthree, {"a.dat", "b.dat", "c.dat"});

	std::string out;
	TestAdvancedMetaEngine *meta = nullptr;
	// Both flags serve the checks: the extra text shows which row was taken, and the report flag
	// asks for the notice that is compared below.
	GameList found = detect(u.params(kDetectUseExtra | kDetectReportFileNameMatch), dir, &out, &meta);
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ("quest", std::string(found[0].gameid().c_str()));
	EXPECT_EQ("two files", std::string(found[0].getVal("extra").c_str()))
	    << "the most files, the earlier on a tie";
	EXPECT_EQ(0, meta->fallbackCalls) << "the plug-in's own fallback only runs when nothing matched";

	// The unknown release is reported first, then the notice of the file-name match.
	const size_t report = out.find("seems to be unknown");
	const std::string notice = "Your game version has been detected using filename matching as a\n"
	                           "variant of quest.\n"
	                           "If this is an original and unmodified version, please report any\n"
	                           "information previously printed by Tavrion to the team.\n";
	ASSERT_NE(std::string::npos, report) << out;
	EXPECT_NE(std::string::npos, out.find(notice, report)) << out;
	// The notice must be the last thing printed, so nothing may follow its final line.
	EXPECT_EQ(out.size(), out.find(notice) + notice.size());

	// Without the report flag the match is silent.
	found = detect(u.params(kDetectUseExtra), dir, &out);
	EXPECT_EQ(1u, found.size());
	EXPECT_EQ(std::string::npos, out.find("filename matching")) << out;
}

TEST_F(AdvancedDetectorTest, ThePlugInsOwnFallbackRunsWhenTheTablesFindNothing) {
	const std::string dir = gameDir("own", {{"x.dat", "x"}, {"y.dat", "y"}});
	Tables t;
	t.add("quest", "", {{"a.dat", nullptr, -1}});
	// The row names a file that is absent, so the table search cannot find it and the result can
	// come only from fallbackDetect().
	const ADGameDescription *own =
	    t.add("saga", "own", {{"zzz", nullptr, -1}}, Common::kLangGerman, Common::kPlatformAmiga);
	const ADDetectionParams &p = t.params();

	TestAdvancedMetaEngine meta(p);
	// The address of the copy in the final table is used, because the engine's row is compared
	// with it by pointer at the end.
	meta.ownFallback = t.inTable(own);
	const GameList found = meta.detectGames(entries(dir));
	EXPECT_EQ(1, meta.fallbackCalls);
	// The fallback is given the whole directory listing, including files that no row names.
	EXPECT_EQ(2u, meta.fallbackSawFiles);
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ("saga", std::string(found[0].gameid().c_str()));
	EXPECT_EQ("saga-amiga-de", std::string(found[0].getVal("preferredtarget").c_str()));

	// createInstance accepts the plug-in's row only for the target's own id.
	target("t1", {{"gameid", "quest"}, {"path", dir}});
	Engine *engine = nullptr;
	EXPECT_EQ(Common::kErrorGameDataNotFound, meta.createInstance(&_system, &engine));
	EXPECT_EQ(nullptr, engine);
	// Changes the active target, t1, so the same directory and the same fallback row now succeed
	// because the ids agree.
	conf().set("gameid", "saga");
	EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine));
	ASSERT_NE(nullptr, engine);
	// The cast is valid because the factory above creates nothing but CountingEngine objects.
	EXPECT_EQ(t.inTable(own), static_cast<CountingEngine *>(engine)->desc);
	delete engine;
}

TEST_F(AdvancedDetectorTest, TheTargetsLanguagePlatformAndExtraNarrowTheRows) {
	const std::string dir = gameDir("lang", {{"a.dat", kA}});
	Tables t;
	t.add("quest", "en", {{"a.dat", nullptr, -1}}, Common::kLangEnglish, Common::kPlatformDOS);
	t.add("quest", "de-amiga", {{"a.dat", nullptr, -1}}, Common::kLangGerman, Common::kPlatformAmiga);
	t.add("quest", "any", {{"a.dat", nullptr, -1}}, Common::kLangUnknown, Common::kPlatformUnknown);
	const ADDetectionParams &p = t.params(kDetectUseExtra);

	// The rows tie on files, so settings first remove rows and then the earliest one left is
	// taken. Unknown language or platform in a row accepts any setting: French leaves just the
	// third row, and so does Amiga with English, since the first row is for DOS and the second is
	// German. The platform "pc" leaves the first and third rows, and the first is chosen.
	struct Case {
		std::vector<std::pair<const char *, std::string>> keys;
		const char *chosen; // extra of the chosen row; null: none
	} cases[] = {
	    {{}, "en"},
	    {{{"language", "de"}}, "de-amiga"},
	    {{{"language", "fr"}}, "any"},
	    {{{"platform", "amiga"}, {"language", "en"}}, "any"},
	    {{{"platform", "pc"}}, "en"},
	    {{{"extra", "any"}}, "any"},
	    {{{"extra", "none such"}}, nullptr},
	    {{{"language", "xx"}}, "en"}, // an unknown code reads as any language
	};
	int n = 0;
	for (const Case &c : cases) {
		// A new target for each case keeps the settings of one case from narrowing the next.
		const std::string name = "t" + std::to_string(n++);
		target(name.c_str(), {{"gameid", "quest"}, {"path", dir}});
		for (const auto &k : c.keys)
			conf().set(k.first, k.second.c_str());
		TestAdvancedMetaEngine meta(p);
		Engine *engine = nullptr;
		const Common::Error err = meta.createInstance(&_system, &engine);
		if (c.chosen) {
			EXPECT_EQ(Common::kErrorNone, err) << name;
			ASSERT_NE(nullptr, engine) << name;
			EXPECT_EQ(std::string(c.chosen), meta.created->extra) << name;
		} else {
			EXPECT_EQ(Common::kErrorGameDataNotFound, err) << name;
			EXPECT_EQ(nullptr, engine) << name;
		}
		// Deleting null does nothing, so the case without a match needs no branch of its own.
		delete engine;
	}
}

TEST_F(AdvancedDetectorTest, CreateInstanceStoresTheGuiOptionsAndFailsWithoutDataOrFactory) {
	const std::string cfg = _cwd.path("tavrion.ini");
	// Gives the configuration a file in the test's own directory, so that settings saved during
	// the test go there.
	conf().loadConfigFile(cfg.c_str());
	const std::string dir = gameDir("create", {{"a.dat", kA}});
	Tables t;
	// The row's 0x04 and the 0x10 passed to params() make 0x14; the stored text must hold the
	// names for both.
	t.add("quest", "", {{"a.dat", nullptr, 300}}, Common::kLangEnglish, Common::kPlatformDOS, 0, 0x04);
	const ADDetectionParams &p = t.params(0, nullptr, 0x10);

	target("quest1", {{"gameid", "quest"}, {"path", dir}});
	TestAdvancedMetaEngine meta(p);
	Engine *engine = nullptr;
	// At this level the line naming the game about to run is printed; the level is lowered again
	// right after the capture.
	gDebugLevel = 2;
	std::string out =
	    stdoutOf([&] { EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine)); });
	EXPECT_NE(std::string::npos, out.find("Running The Quest, Again (DOS/English)\n")) << out;
	gDebugLevel = -1;
	ASSERT_NE(nullptr, engine);
	delete engine;
	EXPECT_EQ("sndNoSpeech sndNoMIDI", std::string(conf().get("guioptions").c_str()));

	// The factory failing.
	meta.factoryWorks = false;
	// The pointer still holds the address of the deleted engine, and a failing factory does not
	// touch it, so without this reset the null check below would fail.
	engine = nullptr;
	EXPECT_EQ(Common::kErrorGameDataNotFound, meta.createInstance(&_system, &engine));
	EXPECT_EQ(nullptr, engine);
	meta.factoryWorks = true;

	// A path that is no directory.
	for (const std::string &bad : {games.path("missing"), games.path("create/a.dat")}) {
		target("broken", {{"gameid", "quest"}, {"path", bad}});
		const std::string err = stderrOf(
		    [&] { EXPECT_EQ(Common::kErrorGameDataNotFound, meta.createInstance(&_system, &engine)); });
		EXPECT_EQ("WARNING: Game data path does not exist or is not a directory (" + bad + ")!\n", err);
	}

	// No match at all.
	const std::string other = gameDir("nomatch", {{"b.dat", kB}});
	target("nomatch", {{"gameid", "quest"}, {"path", other}});
	EXPECT_EQ(Common::kErrorGameDataNotFound, meta.createInstance(&_system, &engine));
	EXPECT_EQ(nullptr, engine);
}

TEST_F(AdvancedDetectorTest, ATargetWithoutPathUsesTheWorkingDirectoryAndIsMarkedAutoAdded) {
	// The file must lie in the working directory itself, as the target below gets no "path" key.
	_cwd.file("a.dat", kA);
	Tables t;
	t.add("quest", "", {{"a.dat", nullptr, 300}});
	TestAdvancedMetaEngine meta(t.params());
	target("nopath", {{"gameid", "quest"}});
	Engine *engine = nullptr;
	const std::string err =
	    stderrOf([&] { EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine)); });
	// The warning has to come first, but other text may follow it, so the position is checked and
	// not the whole output.
	EXPECT_EQ(
	    0u,
	    err.find("WARNING: No path was provided. Assuming the data files are in the current directory!\n"))
	    << err;
	EXPECT_EQ("true", std::string(conf().get("autoadded", "nopath").c_str()));
	ASSERT_NE(nullptr, engine);
	delete engine;
}

TEST_F(AdvancedDetectorTest, ObsoleteIdsAreFoundAndTargetsUpgraded) {
	Tables t;
	// The two rows differ in platform, so an upgraded target with a platform setting can still
	// match: the first row serves "amiga" and the second "pc".
	t.add("quest", "", {{"a.dat", nullptr, -1}}, Common::kLangEnglish, Common::kPlatformAmiga);
	t.add("quest", "dos", {{"a.dat", nullptr, -1}}, Common::kLangEnglish, Common::kPlatformDOS);
	t.obsolete("oldquest", "quest", Common::kPlatformAmiga);
	// The new id is missing from the game list, so findGame() has no title to show and the
	// description stays the bare "Obsolete game ID".
	t.obsolete("lostgame", "notinlist");
	t.obsolete("samequest", "quest");
	const ADDetectionParams &p = t.params();
	TestAdvancedMetaEngine meta(p);

	// Ids are compared without regard to case, but the id returned differs: a listed game comes
	// back in the list's spelling, an obsolete one as the caller typed it. An unknown id gives an
	// empty descriptor.
	struct Case {
		const char *id;
		const char *gameid;
		const char *description;
	} cases[] = {
	    {"quest", "quest", "The Quest"}, // the first row of a repeated id
	    {"QUEST", "quest", "The Quest"},
	    {"OldQuest", "OldQuest", "Obsolete game ID (The Quest)"},
	    {"lostgame", "lostgame", "Obsolete game ID"},
	    {"nothing", "", ""},
	};
	for (const Case &c : cases) {
		const GameDescriptor gd = meta.findGame(c.id);
		EXPECT_EQ(c.gameid, std::string(gd.gameid().c_str())) << c.id;
		EXPECT_EQ(c.description, std::string(gd.description().c_str())) << c.id;
		EXPECT_FALSE(gd.contains("language")) << c.id;
	}
	// Without an obsolete table the old id is simply unknown.
	EXPECT_EQ(
	    "", std::string(AdvancedDetector::findGameID("oldquest", Tables::kGames, nullptr).gameid().c_str()));

	// A configured target is rewritten and the file written.
	const std::string cfg = _cwd.path("tavrion.ini");
	conf().loadConfigFile(cfg.c_str());
	const std::string dir = gameDir("obsolete", {{"a.dat", kA}});
	target("mine", {{"gameid", "oldquest"}, {"path", dir}});
	Engine *engine = nullptr;
	std::string err =
	    stderrOf([&] { EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine)); });
	// The upgrade warning must be followed directly by the one about sound, which shows that no
	// message about a skipped save came between them.
	EXPECT_EQ(0u, err.find("WARNING: Target upgraded from oldquest to quest!\nWARNING: Sound")) << err;
	delete engine;
	EXPECT_EQ("quest", std::string(conf().get("gameid").c_str()));
	// The target had no platform setting; the value comes from the obsolete entry for "oldquest".
	EXPECT_EQ("amiga", std::string(conf().get("platform").c_str()));
	const std::string written = TestSupport::readFile(cfg);
	EXPECT_NE(std::string::npos, written.find("[mine]")) << written;
	EXPECT_NE(std::string::npos, written.find("gameid=quest")) << written;
	EXPECT_NE(std::string::npos, written.find("platform=amiga")) << written;

	// A target of this run only is rewritten but not saved; -1 keeps the platform.
	std::filesystem::remove(cfg);
	target("adhoc", {{"gameid", "samequest"}, {"path", dir}, {"platform", "pc"}});
	// This key marks the target as belonging to the current run; it is put straight into the
	// target's domain.
	conf().getActiveDomain()->setVal("id_came_from_command_line", "1");
	err = stderrOf([&] { EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine)); });
	EXPECT_EQ(0u, err.find("WARNING: Target upgraded from samequest to quest!\n"
	                       "WARNING: Target came from command line. Skipping save!\n"
	                       "WARNING: Sound"))
	    << err;
	delete engine;
	EXPECT_EQ("quest", std::string(conf().get("gameid").c_str()));
	EXPECT_EQ("pc", std::string(conf().get("platform").c_str()));
	EXPECT_FALSE(std::filesystem::exists(cfg));
}

TEST_F(AdvancedDetectorTest, SupportedGamesAndTheSingleId) {
	Tables t;
	t.add("quest", "", {{"a.dat", nullptr, -1}});
	{
		TestAdvancedMetaEngine meta(t.params());
		// The game list is returned entry by entry, so the repeated id appears twice.
		EXPECT_EQ((std::vector<std::string>{"quest", "saga", "quest"}), ids(meta.getSupportedGames()));
	}
	{
		// The capitals test that the single id is looked up without regard to case; the descriptor
		// then carries the list's spelling, "saga".
		TestAdvancedMetaEngine meta(t.params(0, "SAGA"));
		const GameList games = meta.getSupportedGames();
		ASSERT_EQ(1u, games.size());
		EXPECT_EQ("saga", std::string(games[0].gameid().c_str()));
		EXPECT_EQ("The Saga", std::string(games[0].description().c_str()));
		// Two keys, the id and the description, and nothing else.
		EXPECT_EQ(2u, games[0].size());
	}

	// With a single id, createInstance takes the first candidate whatever its id.
	const std::string dir = gameDir("single", {{"a.dat", kA}});
	target("s", {{"gameid", "saga"}, {"path", dir}});
	// The row's id is "quest" and the target's is "saga", so matching by id would find nothing;
	// success here shows that the ids are not compared.
	TestAdvancedMetaEngine meta(t.params(0, "saga"));
	Engine *engine = nullptr;
	EXPECT_EQ(Common::kErrorNone, meta.createInstance(&_system, &engine));
	delete engine;

	// An unlisted single id ends the process with status 1, so the call is made in a child, whose
	// exit status and error output are then checked.
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		TestAdvancedMetaEngine bad(t.params(0, "missing"));
		bad.getSupportedGames();
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos,
	          r.err.find("Engine missing doesn't have its singleid specified in ids list!\n"))
	    << r.err;
}

TEST_F(AdvancedDetectorTest, AnEmptyDirectoryFindsNothingAndReportsNothing) {
	Tables t;
	// A row without files can be a candidate in a directory that has other files, as in the test
	// of equal scores. With no entries at all it must not be returned.
	t.add("quest", "", {});
	TestAdvancedMetaEngine meta(t.params());
	std::string out = stdoutOf([&] { EXPECT_TRUE(meta.detectGames(Common::FSList()).empty()); });
	EXPECT_EQ("", out);
	// The plug-in's own fallback is still asked once, even though there is nothing to look at.
	EXPECT_EQ(1, meta.fallbackCalls);
}

} // End of anonymous namespace
