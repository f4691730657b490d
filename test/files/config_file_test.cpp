/*
 * Exercises ConfigFile from parsing to storage: text is loaded through memory streams, then
 * checked by look-ups, by a textual picture of its sections and by saving it again. The helpers
 * loadText, saveText and describe carry most in-memory cases, and kSample is the shared input
 * whose normalised form the expectations spell out. Structural errors end the process, so those
 * cases run in a child. The disk tests share a fixture that installs a test system and puts a
 * temporary directory into the global search set; save-file tests also lend the system a manager
 * and take it back before they return.
 */
#include "files/config-file.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/default-saves.h"
#include "files/posix-fs-factory.h"
#include "test/support/child_process.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using Common::ConfigFile;
using Common::String;
using TestSupport::captureStderr;
using TestSupport::readFile;

// Collects what is written; can be told to fail from a given byte on or when finalized.
class RecordingWriteStream : public Common::WriteStream {
public:
	std::string data;
	size_t failAfter = std::string::npos; // bytes accepted before writes start failing
	bool failOnFinalize = false;
	bool finalized = false;
	// Points outside the stream, because the code under test deletes the stream and the result has
	// to be read afterwards.
	int *ended = nullptr; // set by the destructor: 1 deleted unfinalized, 2 deleted after finalize

	~RecordingWriteStream() override {
		if (ended)
			*ended = finalized ? 2 : 1;
	}
	bool err() const override { return _err; }
	void clearErr() override { _err = false; }
	uint32 write(const void *ptr, uint32 size) override {
		// All or nothing: a piece that would carry the total past the limit is refused whole and
		// leaves data as it was. With failAfter 3 and nothing stored yet, a 4-byte piece stores
		// nothing. The default npos is the largest size_t, so by default no write is refused.
		if (data.size() + size > failAfter) {
			_err = true;
			return 0;
		}
		data.append((const char *)ptr, size);
		return size;
	}
	void finalize() override {
		// Set before the failure is raised, so a stream whose finalize fails still counts as
		// finalized and reports 2 when deleted.
		finalized = true;
		if (failOnFinalize)
			_err = true;
	}

private:
	bool _err = false;
};

// Adds to what the file already holds, so a test that wants only this text must pass a fresh or
// cleared ConfigFile. The length is passed explicitly; the text need not end at a zero byte.
bool loadText(ConfigFile &file, const std::string &text) {
	Common::MemoryReadStream stream((const byte *)text.data(), (uint32)text.size());
	return file.loadFromStream(stream);
}

// A failed save is recorded as a test failure but does not stop the caller, which then compares
// whatever had been written.
std::string saveText(ConfigFile &file) {
	RecordingWriteStream out;
	EXPECT_TRUE(file.saveToStream(out));
	return out.data;
}

// A compact picture of the whole file: sections, entries and comments in order.
std::string describe(const ConfigFile &file, const std::vector<std::string> &sectionNames) {
	// Each line reads {section comment}[name] followed by {comment}key=(value) per entry; the
	// parentheses make blanks left at the end of a value visible. Sections come in the order of
	// sectionNames, not of the file, and a repeated name shows the first match again.
	std::string d;
	for (const std::string &name : sectionNames) {
		const ConfigFile::Section *s = file.getSection(name.c_str());
		if (!s) {
			d += "<missing " + name + ">";
			continue;
		}
		d += "{" + std::string(s->comment.c_str()) + "}[" + s->name.c_str() + "]";
		for (ConfigFile::SectionKeyList::const_iterator i = s->keys.begin(); i != s->keys.end(); ++i)
			d +=
			    " {" + std::string(i->comment.c_str()) + "}" + i->key.c_str() + "=(" + i->value.c_str() + ")";
		d += "\n";
	}
	return d;
}

// Mixes the three line endings (LF, CR LF and a lone CR after "dup=second"), comments starting
// with "#", ";" and "(", blank lines between entries, a repeated key, a value holding "=", an
// empty value, and a last comment with nothing after it to belong to.
const char *const kSample = "# file comment\n"
                            "; second line\r\n"
                            "(third line\n"
                            "\n"
                            "[Main]\n"
                            "key = some value \n"
                            "\t  indented=1\n"
                            "# about a\n"
                            "a=b=c\n"
                            "empty=\n"
                            "dup=first\n"
                            "\n"
                            "dup=second\r"
                            "[data.old]\r\n"
                            "   \n"
                            "Volume=7\n"
                            "# dropped: nothing follows\n";

TEST(ConfigFileTest, ReadsSectionsEntriesAndComments) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));
	// Comment lines are gathered until a header or an entry takes them, with their line ends
	// turned into "\n". Blanks around keys and values go, so "key = some value " gives (some
	// value). An entry splits at its first "=": "a=b=c" is the key a with the value b=c.
	EXPECT_EQ(
	    "{# file comment\n; second line\n(third line\n}[Main]"
	    " {}key=(some value) {}indented=(1) {# about a\n}a=(b=c) {}empty=() {}dup=(first) {}dup=(second)\n"
	    "{}[data.old] {}Volume=(7)\n",
	    describe(file, {"Main", "data.old"}));
}

TEST(ConfigFileTest, WritesBackWhatItRead) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));
	const std::string written = saveText(file);
	EXPECT_EQ("# file comment\n; second line\n(third line\n[Main]\n"
	          "key=some value\nindented=1\n# about a\na=b=c\nempty=\ndup=first\ndup=second\n"
	          "[data.old]\nVolume=7\n",
	          written);

	// The first save drops blank lines, outer blanks and the trailing comment. Reading that form
	// again must lose nothing more, so both the picture and the second save have to match.
	ConfigFile again;
	ASSERT_TRUE(loadText(again, written));
	EXPECT_EQ(describe(file, {"Main", "data.old"}), describe(again, {"Main", "data.old"}));
	EXPECT_EQ(written, saveText(again));
}

TEST(ConfigFileTest, LookUpsIgnoreCaseAndFindTheFirstMatch) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));
	String value = "untouched";
	EXPECT_TRUE(file.hasSection("MAIN"));
	EXPECT_TRUE(file.hasKey("VOLUME", "Data.Old"));
	EXPECT_TRUE(file.getKey("volume", "DATA.OLD", value));
	EXPECT_EQ("7", value);
	EXPECT_TRUE(file.getKey("DUP", "main", value));
	EXPECT_EQ("first", value);

	// A failed getKey must leave the output argument alone, whether the key or the whole section
	// is missing; the marker text would show a write.
	value = "untouched";
	EXPECT_FALSE(file.getKey("missing", "Main", value));
	EXPECT_FALSE(file.getKey("key", "missing", value));
	EXPECT_EQ("untouched", value);
	EXPECT_FALSE(file.hasKey("key", "missing"));
	EXPECT_TRUE(file.getKeys("missing").empty());
	// Repeated keys count separately: key, indented, a, empty and dup twice make six.
	EXPECT_EQ(6u, file.getKeys("main").size());

	const ConfigFile::Section *s = file.getSection("main");
	ASSERT_NE(nullptr, s);
	ASSERT_NE(nullptr, s->getKey("Dup"));
	EXPECT_EQ("first", s->getKey("Dup")->value);
	EXPECT_EQ(nullptr, s->getKey("nope"));
}

TEST(ConfigFileTest, ChangesKeysAndSections) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));

	// setKey changes the first of two entries; removeKey removes the first.
	file.setKey("DUP", "main", "changed");
	file.setKey("new", "main", "n");
	file.removeKey("a", "main");
	// The first dup is now the one holding "changed", so removing it uncovers the later "second",
	// which the expected text shows.
	file.removeKey("dup", "main");
	file.removeKey("whatever", "missing");
	// A missing section is appended at the end.
	file.setKey("x", "Extra", "1");
	file.renameSection("missing", "other");
	file.renameSection("DATA.old", "data.new");
	EXPECT_FALSE(file.hasSection("data.old"));
	// The section comment stays in front of [Main]; substr skips it by its exact length so that
	// only headers and entries are compared.
	EXPECT_EQ("[Main]\nkey=some value\nindented=1\nempty=\ndup=second\nnew=n\n"
	          "[data.new]\nVolume=7\n[Extra]\nx=1\n",
	          saveText(file).substr(strlen("# file comment\n; second line\n(third line\n")));

	// A rename onto an existing name keeps both sections; look-ups find the first.
	file.renameSection("extra", "main");
	String v;
	EXPECT_TRUE(file.getKey("key", "MAIN", v));
	// Two sections now answer to this name, the original with key and the renamed one with x. Only
	// the first is removed, after which the same look-up reaches the second.
	file.removeSection("main");
	EXPECT_TRUE(file.getKey("x", "main", v));
	EXPECT_EQ("1", v);
	file.removeSection("nothing");

	file.clear();
	EXPECT_FALSE(file.hasSection("data.new"));
	EXPECT_EQ("", saveText(file));
}

// Loading the same text twice leaves two sections of the same name, neither merged nor replaced,
// and both are written out.
TEST(ConfigFileTest, LoadingAppends) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, "[s]\nk=1\n"));
	ASSERT_TRUE(loadText(file, "[s]\nk=1\n"));
	EXPECT_EQ("[s]\nk=1\n[s]\nk=1\n", saveText(file));
	// A header "[]" ends the current section without starting a named one.
	ConfigFile empty;
	ASSERT_TRUE(loadText(empty, "[a]\nk=1\n[]\n"));
	EXPECT_EQ("[a]\nk=1\n", saveText(empty));
}

TEST(ConfigFileTest, IsValidName) {
	struct Case {
		const char *name;
		bool valid;
	};
	// Letters, digits, "-", "_" and "." pass, and so does the empty name. The \xe9 case holds
	// bytes outside ASCII, which are negative where char is signed.
	const Case cases[] = {{"", true},     {"data.old", true}, {"A-z_0.9", true},    {"a b", false},
	                      {"a=b", false}, {"a]", false},      {"\xe9t\xe9", false}, {"tab\t", false}};
	for (const Case &c : cases)
		EXPECT_EQ(c.valid, ConfigFile::isValidName(c.name)) << c.name;
}

struct FatalCase {
	const char *text;
	const char *message;
};

TEST(ConfigFileTest, BrokenStructureIsFatal) {
	const FatalCase cases[] = {
	    {"[a b]\n", "ConfigFile::loadFromStream: Invalid character ' ' occured in section name in line 1"},
	    {"\n# c\n[abc\n", "ConfigFile::loadFromStream: missing ] in line 3"},
	    {"key=value\n", "ConfigFile::loadFromStream: Key/value pair found outside a section in line 1"},
	    {"[]\nkey=value\n", "ConfigFile::loadFromStream: Key/value pair found outside a section in line 2"},
	    {"[s]\r\nk=1\r\n  ; not a comment\r\n",
	     "Config file buggy: Junk found in line line 3: '; not a comment'"},
	    {"[s]\n  [t]\n", "Config file buggy: Junk found in line line 2: '[t]'"},
	};
	for (const FatalCase &c : cases) {
		TestSupport::ChildResult r = TestSupport::runInChild([&] {
			ConfigFile file;
			loadText(file, c.text);
		});
		EXPECT_TRUE(r.exited) << c.text;
		EXPECT_EQ(1, r.exitStatus) << c.text;
		EXPECT_EQ(std::string(c.message) + "!\n", r.err) << c.text;
	}
}

TEST(ConfigFileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, "[s]\nk=1\n"));
	// Every refused change is measured against this text, so a change that is applied in part,
	// such as a new section made for a bad key, would show as a difference.
	const std::string before = saveText(file);

	struct Change {
		const char *key;
		const char *section;
		const char *value;
	};
	// Written out unchecked, the value "1\n[evil]\nx=y" would read back as a shortened value, a
	// new section and an entry in it. A lone "\r" is refused too, since the reader takes it as a
	// line end.
	const Change changes[] = {
	    {"k", "s", "1\n[evil]\nx=y"}, {"k", "s", "1\r2"},        {"a=b", "s", "1"},     {"a\nb", "s", "1"},
	    {"k", "new\nsection", "1"},   {"k", "new=section", "1"}, {"bad\r", "new", "1"}, {"k", "new", "x\ny"},
	};
	for (const Change &c : changes) {
		const std::string err = captureStderr([&] { file.setKey(c.key, c.section, c.value); });
		EXPECT_EQ(0u, err.find("WARNING: ")) << c.key << "|" << c.section;
		EXPECT_EQ(before, saveText(file)) << c.key << "|" << c.section;
	}
	ConfigFile::Section *s = file.getSection("s");
	ASSERT_NE(nullptr, s);
	// A section obtained from the file can be changed directly, without passing through
	// ConfigFile::setKey, so its own setKey must make the same check.
	EXPECT_NE("", captureStderr([&] { s->setKey("k", "a\nb"); }));
	EXPECT_NE("", captureStderr([&] { file.renameSection("s", "x\n[y]"); }));
	EXPECT_NE("", captureStderr([&] { file.renameSection("s", "x=y"); }));
	EXPECT_EQ(before, saveText(file));

	// Blanks, "=" and line breaks in values are harmless where they do not start a line.
	file.setKey("k", "s", "a = b");
	EXPECT_EQ("[s]\nk=a = b\n", saveText(file));
}

TEST(ConfigFileTest, SaveToStreamReportsWriteFailures) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, "[s]\nk=1\nlonger=some text\n"));
	RecordingWriteStream full;
	// The text is 25 bytes long: 4 for the header, 4 for k=1 and 17 for the last line. A limit of
	// 8 has room for the first two lines at most, so the save fails however it divides its writes.
	full.failAfter = 8;
	EXPECT_FALSE(file.saveToStream(full));
}

TEST(ConfigFileTest, LoadFromStreamReportsReadErrors) {
	// A stream that fails after a first piece of data and then also reports its end, as a decoder
	// hitting broken data may: the error still makes the load a failure.
	class FailingStream : public Common::MemoryReadStream {
	public:
		FailingStream(const char *text) : MemoryReadStream((const byte *)text, (uint32)strlen(text)) {}
		bool err() const override { return _failed; }
		bool eos() const override { return _failed || MemoryReadStream::eos(); }
		uint32 read(void *ptr, uint32 size) override {
			// Only the starting position counts: a read that begins before offset 6 is served even
			// if it runs past it. Offset 6 lies just after "[s]\nk=", so a reader taking one byte
			// at a time breaks off in the middle of an entry.
			if (pos() >= 6) {
				_failed = true;
				return 0;
			}
			return MemoryReadStream::read(ptr, size);
		}

	private:
		bool _failed = false;
	};
	FailingStream stream("[s]\nk=1\nj=2\n");
	ConfigFile file;
	EXPECT_FALSE(file.loadFromStream(stream));
}

// Files on disk, through the search set and through a save-file manager.
class ConfigFileDiskTest : public ::testing::Test {
protected:
	void SetUp() override {
		_system.setFilesystemFactory(&_factory);
		_system.install();
		ASSERT_TRUE(_tree.ok());
		Common::SearchManager::instance().addDirectory("ini-test", _dir.c_str(), 10);
	}
	// The search set and the configuration are global instances and would carry over into the next
	// test; they are destroyed while the system is still installed.
	void TearDown() override {
		Common::SearchManager::destroy();
		Common::ConfigManager::destroy();
		_system.uninstall();
	}

	TestSystem _system;
	POSIXFilesystemFactory _factory;
	TestSupport::TempDir _tree;
	// Must stay below _tree: members are initialised in the order they are declared, and this one
	// reads the root of the finished directory.
	const std::string _dir = _tree.root();
};

TEST_F(ConfigFileDiskTest, FilesRoundTripThroughTheSearchSet) {
	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));
	ASSERT_TRUE(file.saveToFile((_dir + "/game.ini").c_str()));
	EXPECT_EQ(saveText(file), readFile(_dir + "/game.ini"));

	ConfigFile back;
	// Saving took a full path, while loading takes the bare name, which is found through the
	// directory that SetUp added to the search set.
	ASSERT_TRUE(back.loadFromFile("game.ini"));
	EXPECT_EQ(saveText(file), saveText(back));

	EXPECT_FALSE(back.loadFromFile("missing.ini"));
	EXPECT_FALSE(file.saveToFile((_dir + "/no/such/dir/game.ini").c_str()));
}

TEST_F(ConfigFileDiskTest, SaveToFileReportsAFullDisk) {
	struct stat st;
	// On Linux this device opens normally and fails writes with "no space left"; systems without
	// it skip the test.
	if (stat("/dev/full", &st) != 0)
		GTEST_SKIP() << "no /dev/full";
	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));
	// The dump file also warns about the lost data; only the result matters here.
	captureStderr([&] { EXPECT_FALSE(file.saveToFile("/dev/full")); });
}

TEST_F(ConfigFileDiskTest, SaveFilesAreCompressedAndReadBack) {
	DefaultSaveFileManager saves(_dir.c_str());
	_system.setSavefileManager(&saves);

	ConfigFile file;
	ASSERT_TRUE(loadText(file, kSample));
	ASSERT_TRUE(file.saveToSaveFile("slot.ini"));

	// The save is gzip data: cross-check with the gzip tool.
	const std::string cmd = "gzip -dc '" + _dir + "/slot.ini' > '" + _dir + "/slot.plain' 2>/dev/null";
	// The contents are compared only if the command succeeds. The check below, that the stored
	// bytes differ from the plain text, does not depend on the tool.
	if (system(cmd.c_str()) == 0) {
		EXPECT_EQ(saveText(file), readFile(_dir + "/slot.plain"));
	}
	EXPECT_NE(saveText(file), readFile(_dir + "/slot.ini"));

	ConfigFile back;
	ASSERT_TRUE(back.loadFromSaveFile("slot.ini"));
	EXPECT_EQ(saveText(file), saveText(back));

	// A plain file loads too.
	TestSupport::writeFile(_dir + "/plain.ini", "[p]\nq=r\n");
	ConfigFile plain;
	ASSERT_TRUE(plain.loadFromSaveFile("plain.ini"));
	EXPECT_EQ("[p]\nq=r\n", saveText(plain));

	EXPECT_FALSE(plain.loadFromSaveFile("missing.ini"));
	// The manager is a local variable, so the system has to drop its address before the test
	// returns.
	_system.setSavefileManager(nullptr);
}

// A save-file manager that hands out recording streams, to watch how ConfigFile ends its save.
class RecordingSaveFileManager : public Common::SaveFileManager {
public:
	// Handed out as is and then deleted by the save, so it must be set to a new stream before each
	// further save. While it is null, opening fails.
	RecordingWriteStream *next = nullptr;
	Common::WriteStream *openForSaving(const String &) override { return next; }
	Common::SeekableReadStream *openForLoading(const String &) override { return nullptr; }
	bool removeSavefile(const String &) override { return false; }
	Common::Array<String> listSavefiles(const String &) override { return Common::Array<String>(); }
};

TEST_F(ConfigFileDiskTest, SaveToSaveFileFinalizesAndReportsFailure) {
	RecordingSaveFileManager saves;
	_system.setSavefileManager(&saves);
	ConfigFile file;
	ASSERT_TRUE(loadText(file, "[s]\nk=1\n"));

	// No stream has been set yet, so this is the case of a save that cannot be opened.
	EXPECT_FALSE(file.saveToSaveFile("none"));

	int ended = 0;
	RecordingWriteStream *ok = new RecordingWriteStream;
	ok->ended = &ended;
	saves.next = ok;
	EXPECT_TRUE(file.saveToSaveFile("ok"));
	// 2 means that the stream was finalized and then deleted; 0 would mean it was never deleted, 1
	// that it was deleted without finalize.
	EXPECT_EQ(2, ended);

	// The compressed data is only complete at finalize, whose failure must count.
	ended = 0;
	RecordingWriteStream *late = new RecordingWriteStream;
	late->failOnFinalize = true;
	late->ended = &ended;
	saves.next = late;
	EXPECT_FALSE(file.saveToSaveFile("late"));
	EXPECT_EQ(2, ended);

	// Reset so that the 2 left by the previous stream cannot pass for this one's.
	ended = 0;
	RecordingWriteStream *broken = new RecordingWriteStream;
	// The text is 8 bytes, so this stream fails during the writes and not at finalize. It must
	// still be finalized and deleted, and the earlier error must still make the save return false.
	broken->failAfter = 3;
	broken->ended = &ended;
	saves.next = broken;
	EXPECT_FALSE(file.saveToSaveFile("broken"));
	EXPECT_EQ(2, ended);

	// Without a manager there is nothing to open a file with; saving and loading must both report
	// failure.
	_system.setSavefileManager(nullptr);
	EXPECT_FALSE(file.saveToSaveFile("no manager"));
	EXPECT_FALSE(file.loadFromSaveFile("no manager"));
}

} // namespace
