#include "files/config-manager.h"

#include "core/memstream.h"
#include "files/posix-fs-factory.h"
#include "test/support/child_process.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::namesIn;
using TestSupport::readFile;
using TestSupport::writeFile;

using Common::ConfigManager;
using TestSupport::ChildResult;
using TestSupport::runInChild;

bool fileExists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// A stream that delivers its text, then fails every read from the given offset on (a device that goes
// away in the middle of the file).
class FailingReadStream : public Common::MemoryReadStream {
public:
	FailingReadStream(const std::string &text, uint32 failAt)
	    : Common::MemoryReadStream((const byte *)text.data(), (uint32)text.size()), _failAt(failAt) {}

	bool err() const override { return _err; }
	void clearErr() override {
		_err = false;
		MemoryReadStream::clearErr();
	}
	uint32 read(void *dataPtr, uint32 dataSize) override {
		if ((uint32)pos() + dataSize > _failAt) {
			_err = true;
			return 0;
		}
		return MemoryReadStream::read(dataPtr, dataSize);
	}

private:
	uint32 _failAt;
	bool _err = false;
};

// A write stream that takes the first `room` bytes and refuses the rest, like a full disk.
class FullDiskStream : public Common::WriteStream {
public:
	FullDiskStream(std::string *out, uint32 room) : _out(out), _room(room) {}
	uint32 write(const void *dataPtr, uint32 dataSize) override {
		const uint32 n = dataSize < _room ? dataSize : _room;
		_out->append((const char *)dataPtr, n);
		_room -= n;
		return n;
	}

private:
	std::string *_out;
	uint32 _room;
};

// The test system, whose default configuration file may be replaced by a full disk.
class ConfigTestSystem : public TestSystem {
public:
	Common::WriteStream *createConfigWriteStream() override {
		if (_fullDiskRoom >= 0)
			return new FullDiskStream(&fullDiskData, (uint32)_fullDiskRoom);
		return TestSystem::createConfigWriteStream();
	}
	void simulateFullDisk(int room) { _fullDiskRoom = room; }
	std::string fullDiskData;

private:
	int _fullDiskRoom = -1;
};

class ConfigManagerTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_FALSE(_system.configPath().empty());
		_system.setFilesystemFactory(&_factory);
		_system.install();
		ConfigManager::destroy();
		ASSERT_TRUE(_tree.ok());
	}
	void TearDown() override { ConfigManager::destroy(); }

	ConfigManager &config() { return ConfigManager::instance(); }

	// Replaces the configuration by the text, read as a configuration file.
	void load(const std::string &text) {
		Common::MemoryReadStream stream((const byte *)text.data(), (uint32)text.size());
		config().loadFromStream(stream);
	}

	// What flushToDisk writes to the system's default configuration file.
	std::string flushed() {
		remove(_system.configPath().c_str());
		config().flushToDisk();
		return readFile(_system.configPath());
	}

	// Loads the text, writes it back and checks that the written file reads back into the same file.
	std::string roundTrip(const std::string &text) {
		load(text);
		const std::string written = flushed();
		load(written);
		EXPECT_EQ(written, flushed()) << "the written file does not read back as itself";
		return written;
	}

	POSIXFilesystemFactory _factory;
	ConfigTestSystem _system;
	TestSupport::TempDir _tree; // scratch directory for explicit configuration files
	const std::string _dir = _tree.root();
};

// Key order. A domain is a hash map of 16 slots (it grows past 10 keys); its keys are written in slot
// order, and a key's slot is hashit_lower(key) & 15, or the next free slot of its probe walk
// idx = (5 * idx + perturb + 1) & 15, perturb starting at the hash and shifted right by 5 per step.
// The keys of this file land in these slots (hash in hex, slot):
//   [tavrion]  gfx_mode e5434155 5, fullscreen d8eff4a1 1, music_volume 6078d86e 14, savepath f8c21452 2
//   [monkey1]  gameid c304ffe3 3, description 396461c5 5, path 3674e0d9 9, language f1dccae6 6,
//              empty_value e494fdca 10
// so fullscreen, savepath, gfx_mode, music_volume and gameid, description, language, path follow,
// whatever order the file had.
TEST_F(ConfigManagerTest, HandWrittenFileRoundTrip) {
	const std::string handWritten = "# Tavrion configuration, edited by hand\r\n"
	                                "\n"
	                                "[tavrion]\n"
	                                "   gfx_mode   =   2x\n"
	                                "# full screen on the handheld\n"
	                                "fullscreen=true\r\n"
	                                "\tmusic_volume = 192 \t\n"
	                                "savepath=/home/u/saves = old\n"
	                                "\n"
	                                "#   the game\n"
	                                "#second line\n"
	                                "[monkey1] trailing words are ignored\n"
	                                "gameid = monkey\n"
	                                "description=The Secret of Monkey Island   \r"
	                                "path=/games/monkey\n"
	                                "   \t  \n"
	                                "language= en\n"
	                                "empty_value =\n"
	                                "\n"
	                                "[__TRANSIENT]\n"
	                                "nosave=1\n"
	                                "# a comment at the end belongs to nothing\n";

	const std::string written = roundTrip(handWritten);
	EXPECT_EQ("# Tavrion configuration, edited by hand\n"
	          "[tavrion]\n"
	          "# full screen on the handheld\n"
	          "fullscreen=true\n"
	          "savepath=/home/u/saves = old\n"
	          "gfx_mode=2x\n"
	          "music_volume=192\n"
	          "\n"
	          "#   the game\n"
	          "#second line\n"
	          "[monkey1]\n"
	          "gameid=monkey\n"
	          "description=The Secret of Monkey Island\n"
	          "language=en\n"
	          "path=/games/monkey\n"
	          "\n",
	          written);

	// What the hand-written file itself read into (it is loaded again, the round trip replaced it).
	load(handWritten);
	EXPECT_STREQ("192", config().get("music_volume").c_str());
	EXPECT_STREQ("/home/u/saves = old", config().get("savepath").c_str());
	EXPECT_STREQ("The Secret of Monkey Island", config().get("description", "monkey1").c_str());
	EXPECT_TRUE(config().hasKey("empty_value", "monkey1"));
	EXPECT_STREQ("1", config().get("nosave").c_str());
	EXPECT_TRUE(config().hasKey("nosave", ConfigManager::kTransientDomain));

	const ConfigManager::Domain *app = config().getDomain(ConfigManager::kApplicationDomain);
	ASSERT_NE(nullptr, app);
	EXPECT_STREQ("# Tavrion configuration, edited by hand\n", app->getDomainComment().c_str());
	EXPECT_STREQ("# full screen on the handheld\n", app->getKVComment("FullScreen").c_str());
	EXPECT_TRUE(app->hasKVComment("gfx_mode"));
	EXPECT_STREQ("", app->getKVComment("gfx_mode").c_str());
	EXPECT_STREQ("#   the game\n#second line\n", config().getDomain("monkey1")->getDomainComment().c_str());
}

TEST_F(ConfigManagerTest, CommentsStayWithWhatFollowsThem) {
	load("# a\n# b\n[tavrion]\nx = 1 ");
	const ConfigManager::Domain *app = config().getDomain("tavrion");
	EXPECT_STREQ("# a\n# b\n", app->getDomainComment().c_str());
	EXPECT_STREQ("1", app->get("x").c_str());
	EXPECT_TRUE(app->hasKVComment("x"));
	EXPECT_STREQ("", app->getKVComment("x").c_str());
	EXPECT_EQ("# a\n# b\n[tavrion]\nx=1\n\n", flushed());

	// A key's comment goes out above the key; a comment above a key with an empty value goes with it.
	EXPECT_EQ("[g]\n# about k\nk=v\n\n", roundTrip("[g]\n\n# about k\n\nk=v\n# about e\ne=\n"));

	// Domains read alike keep their comments apart once one of them changes.
	load("[a]\nk=1\n[b]\nk=2\n[c]\nk=3\n");
	config().getDomain("b")->setKVComment("k", "# only b\n");
	EXPECT_EQ("[a]\nk=1\n\n[b]\n# only b\nk=2\n\n[c]\nk=3\n\n", flushed());
}

// Domain order: the names of the file's headers and of addGameDomain, then "tavrion" when it was not
// among them, then the other game domains in the slot order of the map of game domains: loom
// (c8193563, slot 3) before sam (e0138b86, slot 6), although sam was made first.
TEST_F(ConfigManagerTest, DomainsWrittenInSaveOrderThenTheRest) {
	load("[zak]\nk=1\n[monkey]\nk=2\n");
	config().addGameDomain("indy");
	config().set("k", "3", "indy");
	config().setActiveDomain("sam");
	config().set("k", "4");
	config().setActiveDomain("loom");
	config().set("k", "6");
	config().set("k", "5", "tavrion");
	EXPECT_EQ("[zak]\nk=1\n\n[monkey]\nk=2\n\n[indy]\nk=3\n\n[tavrion]\nk=5\n\n[loom]\nk=6\n\n[sam]\nk=4\n\n",
	          flushed());

	// "tavrion" among the headers keeps its place.
	EXPECT_EQ("[b]\nk=1\n\n[tavrion]\nk=2\n\n[a]\nk=3\n\n",
	          roundTrip("[b]\nk=1\n[tavrion]\nk=2\n[a]\nk=3\n"));
}

// A name comes into the save order once, as it is written: a domain removed and added again keeps its
// place; the name in other letter case is one more name, under which the domain is written again.
TEST_F(ConfigManagerTest, SaveOrderHoldsEachTextOnce) {
	load("[zak]\nk=1\n[monkey]\nk=2\n");
	config().removeGameDomain("zak");
	config().addGameDomain("zak");
	config().set("k", "3", "zak");
	config().addGameDomain("MONKEY");
	config().addGameDomain("monkey");
	EXPECT_EQ("[zak]\nk=3\n\n[monkey]\nk=2\n\n[MONKEY]\nk=2\n\n", flushed());

	// Many headers, some of them twice, many names added (each once however often), and domains the save
	// order leaves out: those follow in the map's slot order.
	std::string file;
	std::vector<std::string> order;
	for (int i = 0; i < 600; ++i) {
		const std::string name = "g" + std::to_string(i * 7 % 400);
		file += "[" + name + "]\nk=" + name + "\n";
		order.push_back(name);
	}
	load(file);
	for (int i = 400; i < 620; ++i) {
		const std::string name = "g" + std::to_string(i);
		if (i < 600) {
			config().addGameDomain(name.c_str());
			config().addGameDomain(name.c_str());
			config().addGameDomain(("g" + std::to_string(i - 400)).c_str());
			order.push_back(name);
		} else {
			config().setActiveDomain(name.c_str());
		}
		config().set("k", name.c_str(), name.c_str());
	}
	const ConfigManager::DomainMap &games = config().getGameDomains();
	for (ConfigManager::DomainMap::const_iterator d = games.begin(); d != games.end(); ++d) {
		if (std::find(order.begin(), order.end(), d->_key.c_str()) == order.end())
			order.push_back(d->_key.c_str());
	}
	ASSERT_EQ(820u, order.size());
	std::string expected;
	for (const std::string &name : order)
		expected += "[" + name + "]\nk=" + name + "\n\n";
	EXPECT_EQ(expected, flushed());
}

TEST_F(ConfigManagerTest, DomainsThatAreNeverWritten) {
	load("[tavrion]\nv=1\n[__TRANSIENT]\nt=1\n[Tavrion]\ng=1\n");
	// "[Tavrion]" is a game domain of its own; "[__TRANSIENT]" filled the transient domain.
	EXPECT_FALSE(config().hasKey("g", "tavrion"));
	EXPECT_TRUE(config().hasKey("g", "Tavrion"));
	EXPECT_TRUE(config().hasKey("t", "__TRANSIENT"));

	config().set("cmdline", "1", ConfigManager::kTransientDomain);
	config().setActiveDomain("fromcmdline");
	config().set("id_came_from_command_line", "1");
	config().set("path", "/x");
	config().addGameDomain("nokeys");
	config().addGameDomain("blank");
	config().set("key", "", "blank");

	EXPECT_EQ("[tavrion]\nv=1\n\n[Tavrion]\ng=1\n\n[blank]\n\n", flushed());
}

TEST_F(ConfigManagerTest, RepeatedHeaderMergesAndIsWrittenTwice) {
	load("[g]\na=1\n[tavrion]\nv=1\n[G]\nb=2\na=3\n");
	EXPECT_STREQ("3", config().get("a", "g").c_str());
	EXPECT_STREQ("2", config().get("b", "G").c_str());
	EXPECT_EQ(1u, config().getGameDomains().size());
	EXPECT_EQ("[g]\na=3\nb=2\n\n[tavrion]\nv=1\n\n[G]\na=3\nb=2\n\n", flushed());
}

TEST_F(ConfigManagerTest, BrokenFilesAreFatal) {
	struct Case {
		const char *file;
		const char *message;
	} cases[] = {
	    {"[My Game]\n", "Config file buggy: Invalid character ' ' occurred in section name in line 1"},
	    {"[game\n", "Config file buggy: missing ] in line 1"},
	    {"[game.x]\n", "Config file buggy: Invalid character '.' occurred in section name in line 1"},
	    {"  key=value\n", "Config file buggy: Key/value pair found outside a domain in line 1"},
	    {"# c\n\n   \n[]\nk=v\n", "Config file buggy: Key/value pair found outside a domain in line 5"},
	    {"[g]\n  novalue  \n", "Config file buggy: Junk found in line line 2: 'novalue  '"},
	    {"[g]\nk=v\n  # text\n", "Config file buggy: Junk found in line line 3: '# text'"},
	    {"# one\r\n\r\n[g]\r\nk=v\r\nbad\r\n", "Config file buggy: Junk found in line line 5: 'bad'"},
	    {"[g]\rk=v\rbad", "Config file buggy: Junk found in line line 3: 'bad'"},
	};
	for (const Case &c : cases) {
		const std::string file = c.file;
		ChildResult r = runInChild([&] {
			load(file);
			printf("returned");
		});
		EXPECT_TRUE(r.exited) << file;
		EXPECT_EQ(1, r.exitStatus) << file;
		EXPECT_EQ(std::string(c.message) + "!\n", r.err) << file;
		EXPECT_EQ("", r.out) << file;

		// The checking form reports the same text and returns.
		Common::MemoryReadStream stream((const byte *)file.data(), (uint32)file.size());
		Common::String failure;
		EXPECT_FALSE(config().loadFromStream(stream, failure)) << file;
		EXPECT_STREQ(c.message, failure.c_str());
	}

	// Lines that look odd but are fine.
	Common::String failure;
	const std::string fine = "   \n[game]trailing\n[tavrion]\n=empty key\nv=a=b\n";
	Common::MemoryReadStream stream((const byte *)fine.data(), (uint32)fine.size());
	EXPECT_TRUE(config().loadFromStream(stream, failure)) << failure.c_str();
	EXPECT_TRUE(config().hasGameDomain("game"));
	EXPECT_STREQ("empty key", config().get("", "tavrion").c_str());
	EXPECT_STREQ("a=b", config().get("v").c_str());
}

TEST_F(ConfigManagerTest, LookUpOrder) {
	config().registerDefault("k", "default");
	EXPECT_STREQ("default", config().get("k").c_str());
	EXPECT_FALSE(config().hasKey("k"));
	EXPECT_STREQ("default", config().get("k", "tavrion").c_str());

	config().set("k", "app", "tavrion");
	config().addGameDomain("game");
	config().set("k", "game", "game");
	EXPECT_STREQ("app", config().get("k").c_str()); // no game active
	config().setActiveDomain("game");
	EXPECT_STREQ("game", config().get("K").c_str());
	config().set("k", "transient", "__TRANSIENT");
	EXPECT_STREQ("transient", config().get("k").c_str());
	EXPECT_STREQ("game", config().get("k", "game").c_str());
	EXPECT_TRUE(config().hasKey("k"));

	// The two-argument set clears the transient value and stores in the active game.
	config().set("k", "new");
	EXPECT_FALSE(config().hasKey("k", "__TRANSIENT"));
	EXPECT_STREQ("new", config().get("k").c_str());
	EXPECT_STREQ("new", config().get("k", "game").c_str());
	EXPECT_STREQ("app", config().get("k", "tavrion").c_str());

	// set() of a value found through get() of the transient domain, which set() erases.
	config().set("t", "a long transient value beyond the inline buffer", "__TRANSIENT");
	config().set("t", config().get("t"));
	EXPECT_STREQ("a long transient value beyond the inline buffer", config().get("t", "game").c_str());

	// The three-argument set leaves the transient domain alone.
	config().set("k", "transient2", "__TRANSIENT");
	config().set("k", "other", "game");
	EXPECT_STREQ("transient2", config().get("k").c_str());

	// Missing everywhere: the empty text; missing domains: false and null, not fatal.
	EXPECT_STREQ("", config().get("nothing").c_str());
	EXPECT_FALSE(config().hasKey("k", "nodomain"));
	EXPECT_EQ(nullptr, config().getDomain("nodomain"));
	EXPECT_EQ(nullptr, config().getDomain("__transient")); // a game-domain name: none exists

	config().registerDefault("b", true);
	config().registerDefault("i", -12);
	config().registerDefault("s", Common::String("text"));
	EXPECT_STREQ("true", config().get("b").c_str());
	EXPECT_STREQ("-12", config().get("i").c_str());
	EXPECT_STREQ("text", config().get("s").c_str());
	config().setBool("sb", false);
	config().setInt("si", 2147483647, "tavrion");
	EXPECT_STREQ("false", config().get("sb", "game").c_str());
	EXPECT_STREQ("2147483647", config().get("si", "tavrion").c_str());
}

TEST_F(ConfigManagerTest, TypedGetters) {
	struct IntCase {
		const char *text;
		int value;
	} ints[] = {
	    {"0x10", 16},
	    {"010", 8},
	    {" -5", -5},
	    {"12abc", 12},
	    {"", 0},
	    {"+7", 7},
	    {"0X1f", 31},
	    {"99999999999", 2147483647},
	    {"-99999999999", -2147483647 - 1},
	    {"0", 0},
	};
	for (const IntCase &c : ints) {
		config().set("n", c.text, "tavrion");
		EXPECT_EQ(c.value, config().getInt("n")) << "'" << c.text << "'";
		EXPECT_EQ(c.value, config().getInt("n", "tavrion")) << "'" << c.text << "'";
	}
	EXPECT_EQ(0, config().getInt("missing"));

	struct BoolCase {
		const char *text;
		bool value;
	} bools[] = {{"true", true}, {"yes", true}, {"1", true}, {"false", false}, {"no", false}, {"0", false}};
	for (const BoolCase &c : bools) {
		config().set("b", c.text, "tavrion");
		EXPECT_EQ(c.value, config().getBool("b")) << c.text;
	}
	config().registerDefault("registered", true);
	EXPECT_TRUE(config().getBool("registered"));

	struct FatalCase {
		const char *text;
		bool isBool;
		const char *message;
	} fatals[] = {
	    {"abc", false, "ConfigManager::getInt(n,): 'abc' is not a valid integer"},
	    {"  ", false, "ConfigManager::getInt(n,): '  ' is not a valid integer"},
	    {"TRUE", true, "ConfigManager::getBool(n,): 'TRUE' is not a valid bool"},
	    {"on", true, "ConfigManager::getBool(n,): 'on' is not a valid bool"},
	    {"", true, "ConfigManager::getBool(n,): '' is not a valid bool"},
	};
	for (const FatalCase &c : fatals) {
		ChildResult r = runInChild([&] {
			config().set("n", c.text, "tavrion");
			if (c.isBool)
				config().getBool("n");
			else
				config().getInt("n");
		});
		EXPECT_EQ(1, r.exitStatus) << c.text;
		EXPECT_EQ(std::string(c.message) + "!\n", r.err);
	}
	ChildResult r = runInChild([&] { config().getBool("absent", "tavrion"); });
	EXPECT_EQ("ConfigManager::getBool(absent,tavrion): '' is not a valid bool!\n", r.err);
}

TEST_F(ConfigManagerTest, MissingDomainsAreFatalWhereTheyMustExist) {
	struct Case {
		void (*call)(ConfigManager &);
		const char *message;
	} cases[] = {
	    {[](ConfigManager &c) { c.get("k", "nodomain"); },
	     "ConfigManager::get(k,nodomain) called on non-existent domain"},
	    {[](ConfigManager &c) { c.set("k", "v", "nodomain"); },
	     "ConfigManager::set(k,v,nodomain) called on non-existent domain"},
	    {[](ConfigManager &c) { c.removeKey("k", "nodomain"); },
	     "ConfigManager::removeKey(k, nodomain) called on non-existent domain"},
	};
	for (const Case &c : cases) {
		ChildResult r = runInChild([&] { c.call(config()); });
		EXPECT_EQ(1, r.exitStatus) << c.message;
		EXPECT_EQ(std::string(c.message) + "!\n", r.err);
	}
}

TEST_F(ConfigManagerTest, RemoveKey) {
	load("[tavrion]\nk=app\nsavepath=None\n[game]\nk=game\n");
	config().removeKey("k", "game");
	EXPECT_FALSE(config().hasKey("k", "game"));
	config().removeKey("k", "game"); // absent: nothing
	EXPECT_TRUE(config().hasKey("k", "tavrion"));

	// A "savepath" of "None" with no game active: the save-file manager asks to remove it from the
	// active domain, whose name is empty. The key goes from the domain that holds it, without a fatal
	// error, and the configuration can be written back.
	ASSERT_STREQ("", config().getActiveDomainName().c_str());
	config().set("savepath", "None", "__TRANSIENT");
	config().removeKey("savepath", config().getActiveDomainName());
	EXPECT_FALSE(config().hasKey("savepath", "__TRANSIENT"));
	EXPECT_STREQ("None", config().get("savepath").c_str());
	config().removeKey("savepath", config().getActiveDomainName());
	EXPECT_FALSE(config().hasKey("savepath"));
	config().removeKey("savepath", ""); // held nowhere: nothing
	EXPECT_EQ("[tavrion]\nk=app\n\n", flushed());

	// With a game active the key goes from the active domain, as asked.
	config().setActiveDomain("game");
	config().set("savepath", "None");
	config().removeKey("savepath", config().getActiveDomainName());
	EXPECT_FALSE(config().hasKey("savepath"));
}

TEST_F(ConfigManagerTest, SetRefusesWhatTheFileCannotHold) {
	config().addGameDomain("game");
	config().set("description", "Loom", "game");
	config().set("ok", "v", "tavrion");

	struct Case {
		const char *key;
		const char *value;
	} refused[] = {
	    {"description", "Loom\n[tavrion]\nsavepath=/tmp/evil"},
	    {"description", "Loom\r[evil]"},
	    {"path\n[evil]\nx", "1"},
	    {"[evil]", "1"},
	    {"  [evil]", "1"},
	    {"#hidden", "1"},
	    {"a=b", "c"},
	};
	for (const Case &c : refused) {
		testing::internal::CaptureStderr();
		config().set(c.key, c.value, "game");
		config().setActiveDomain("game");
		config().set(c.key, c.value);
		config().setActiveDomain("");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("WARNING: ConfigManager::set: ")) << c.key;
	}
	EXPECT_STREQ("Loom", config().get("description", "game").c_str());
	EXPECT_EQ(1u, config().getDomain("game")->size());

	// A value stored through the domain's own map operations is checked when writing.
	config().getDomain("game")->setVal("sneaky", "1\n[tavrion]\nsavepath=/tmp/evil");
	testing::internal::CaptureStderr();
	const std::string written = flushed();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("the key 'sneaky' of domain 'game' cannot be saved")) << err;
	EXPECT_EQ("[game]\ndescription=Loom\n\n[tavrion]\nok=v\n\n", written);
}

TEST_F(ConfigManagerTest, GameDomainNames) {
	struct Case {
		const char *name;
		bool accepted;
	} cases[] = {
	    {"monkey", true}, {"Monkey-2_cd", true},   {"", false},        {"My Game", false},
	    {"a]b", false},   {"x\n[tavrion]", false}, {"caf\xE9", false},
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		config().addGameDomain(c.name);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.accepted, config().getGameDomains().contains(c.name)) << c.name;
		EXPECT_EQ(c.accepted, err.empty()) << c.name;
	}
	EXPECT_TRUE(config().hasGameDomain("MONKEY"));
	EXPECT_FALSE(config().hasGameDomain("My Game"));

	// A domain made active under a name the file cannot hold is not saved.
	config().setActiveDomain("bad name");
	config().set("k", "v");
	EXPECT_TRUE(config().getGameDomains().contains("bad name"));
	testing::internal::CaptureStderr();
	EXPECT_EQ("", flushed());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("'bad name'"));
}

TEST_F(ConfigManagerTest, RenameGameDomain) {
	load("#about a\n[old]\n#about k\nk=v\n[other]\nx=1\n");
	config().renameGameDomain("old", "new");
	EXPECT_FALSE(config().hasGameDomain("old"));
	EXPECT_STREQ("v", config().get("k", "new").c_str());
	EXPECT_FALSE(config().getDomain("new")->hasKVComment("k"));
	// The old name stays in the save order and is skipped; the new one follows the listed domains.
	EXPECT_EQ("[other]\nx=1\n\n[new]\nk=v\n\n", flushed());

	// Keys of the new name's domain are replaced, others kept.
	config().set("x", "2", "new");
	config().set("y", "3", "other");
	config().renameGameDomain("other", "new");
	EXPECT_STREQ("1", config().get("x", "new").c_str());
	EXPECT_STREQ("3", config().get("y", "new").c_str());
	EXPECT_STREQ("v", config().get("k", "new").c_str());

	// Names equal but for case denote the one domain: it survives with its keys and comments.
	load("#about g\n[game]\nk=v\n");
	config().renameGameDomain("game", "GAME");
	config().renameGameDomain("game", "game");
	EXPECT_TRUE(config().hasGameDomain("game"));
	EXPECT_STREQ("v", config().get("k", "Game").c_str());
	EXPECT_EQ("#about g\n[game]\nk=v\n\n", flushed());

	// A new name the file cannot hold is refused.
	testing::internal::CaptureStderr();
	config().renameGameDomain("game", "new game");
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("not a valid domain name"));
	EXPECT_TRUE(config().hasGameDomain("game"));
	EXPECT_FALSE(config().getGameDomains().contains("new game"));

	// The active domain follows its rename.
	config().setActiveDomain("game");
	config().renameGameDomain("game", "renamed");
	EXPECT_STREQ("renamed", config().getActiveDomainName().c_str());
	EXPECT_EQ(config().getDomain("renamed"), config().getActiveDomain());
	EXPECT_STREQ("v", config().get("k").c_str());
}

TEST_F(ConfigManagerTest, ActiveDomainAcrossReloadAndRemoval) {
	load("[game]\nk=1\n");
	config().setActiveDomain("game");
	load("[game]\nk=2\n[other]\nk=3\n");
	EXPECT_EQ(config().getDomain("game"), config().getActiveDomain());
	EXPECT_STREQ("2", config().get("k").c_str());

	config().removeGameDomain("game");
	EXPECT_EQ(nullptr, config().getActiveDomain());
	EXPECT_STREQ("", config().getActiveDomainName().c_str());
	EXPECT_STREQ("", config().get("k").c_str());
	config().set("k", "4");
	EXPECT_STREQ("4", config().get("k", "tavrion").c_str());

	config().setActiveDomain("other");
	config().removeGameDomain(config().getActiveDomainName());
	EXPECT_EQ(nullptr, config().getActiveDomain());
	EXPECT_FALSE(config().hasGameDomain("other"));
	config().removeGameDomain("never-there");
}

TEST_F(ConfigManagerTest, DefaultFileIsWrittenRightAfterLoading) {
	// No file yet: the configuration stays empty and the file is made at once.
	ASSERT_FALSE(fileExists(_system.configPath()));
	config().loadDefaultConfigFile();
	EXPECT_TRUE(fileExists(_system.configPath()));
	EXPECT_EQ("", readFile(_system.configPath()));

	writeFile(_system.configPath(), "[tavrion]\n  a = 1\n\n\n[g]\nb=2\n");
	config().loadDefaultConfigFile();
	EXPECT_EQ("[tavrion]\na=1\n\n[g]\nb=2\n\n", readFile(_system.configPath()));

	// A system without a configuration file: nothing is read or written, the settings stay.
	_system.setConfigPath("");
	config().loadDefaultConfigFile();
	EXPECT_STREQ("1", config().get("a").c_str());
}

TEST_F(ConfigManagerTest, ExplicitFileIsReplacedWhole) {
	const std::string path = _dir + "/my.rc";
	ChildResult r = runInChild([&] { config().loadConfigFile(path.c_str()); });
	EXPECT_EQ("Creating configuration file: " + path + "\n", r.out);

	config().loadConfigFile(path.c_str());
	config().set("k", "v");
	config().flushToDisk();
	EXPECT_EQ("[tavrion]\nk=v\n\n", readFile(path));
	EXPECT_FALSE(fileExists(path + ".new"));

	writeFile(path, "# kept\n[g]\nx = 1\n");
	r = runInChild([&] {
		config().loadConfigFile(path.c_str());
		printf("%s", config().get("x", "g").c_str());
	});
	EXPECT_EQ("Using configuration file: " + path + "\n1", r.out);

	config().loadConfigFile(path.c_str());
	config().flushToDisk();
	EXPECT_EQ("# kept\n[g]\nx=1\n\n", readFile(path));
	// The default file of the system is not touched when an explicit one is used.
	EXPECT_FALSE(fileExists(_system.configPath()));
}

TEST_F(ConfigManagerTest, HomeRelativeExplicitFile) {
	const char *home = getenv("HOME");
	const std::string savedHome = home ? home : "";
	setenv("HOME", _dir.c_str(), 1);
	writeFile(_dir + "/home.rc", "[g]\nx=1\n");
	config().loadConfigFile("~/home.rc");
	config().set("y", "2", "g");
	config().flushToDisk();
	if (home)
		setenv("HOME", savedHome.c_str(), 1);
	else
		unsetenv("HOME");

	// y (slot 8) comes before x (slot 9).
	EXPECT_EQ("[g]\ny=2\nx=1\n\n", readFile(_dir + "/home.rc"));
	EXPECT_FALSE(fileExists(_dir + "/home.rc.new"));
}

TEST_F(ConfigManagerTest, FailedWriteKeepsTheOldFile) {
	const std::string oldText = "# precious\n[g]\nx=1\n";
	const std::string path = _dir + "/my.rc";
	writeFile(path, oldText);
	config().loadConfigFile(path.c_str());
	config().set("x", "2", "g");

	// The new file cannot be written completely (a file size limit, which the captured output stays
	// below, stands in for a full disk): the old file stays and the new one is removed.
	ChildResult r = runInChild([&] {
		signal(SIGXFSZ, SIG_IGN);
		const struct rlimit limit = {4096, 4096};
		setrlimit(RLIMIT_FSIZE, &limit);
		config().set("big", std::string(8192, 'b').c_str(), "g");
		config().flushToDisk();
	});
	EXPECT_NE(std::string::npos, r.err.find("WARNING: Unable to write configuration file: " + path + "!"))
	    << r.err;
	EXPECT_EQ(oldText, readFile(path));
	EXPECT_EQ(std::vector<std::string>{"my.rc"}, namesIn(_dir));
	EXPECT_STREQ("2", config().get("x", "g").c_str()); // the settings in memory stay

	// Something at the old fixed name of the new file is no obstacle.
	ASSERT_EQ(0, mkdir((path + ".new").c_str(), 0755));
	config().flushToDisk();
	EXPECT_EQ("# precious\n[g]\nx=2\n\n", readFile(path));
	rmdir((path + ".new").c_str());
	std::string err;

	// The file's directory does not exist.
	config().loadConfigFile((_dir + "/missing/dir/my.rc").c_str());
	testing::internal::CaptureStderr();
	config().flushToDisk();
	err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos,
	          err.find("Unable to write configuration file: " + _dir + "/missing/dir/my.rc"));

	// A full disk under the system's default file: reported, not taken as written.
	config().loadDefaultConfigFile();
	load("");
	config().set("k", "a value that does not fit");
	_system.simulateFullDisk(12);
	testing::internal::CaptureStderr();
	config().flushToDisk();
	err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("WARNING: Unable to write the configuration file completely!"))
	    << err;
	EXPECT_EQ("[tavrion]\nk=", _system.fullDiskData);
}

TEST_F(ConfigManagerTest, FileThatCouldNotBeReadIsNotWrittenBack) {
	const std::string text = "[tavrion]\na=1\n[g]\nb=2\nc=3\n";
	writeFile(_system.configPath(), text);

	// The device fails in the middle of the file: what was read is kept, the file is left alone.
	FailingReadStream failing(text, 16);
	testing::internal::CaptureStderr();
	config().loadFromStream(failing);
	config().flushToDisk();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("WARNING: Unable to read the configuration file beyond line"))
	    << err;
	EXPECT_NE(std::string::npos, err.find("not read completely")) << err;
	EXPECT_STREQ("1", config().get("a").c_str());
	EXPECT_EQ(text, readFile(_system.configPath()));

	// A file that exists but cannot be opened (here a directory) is not written over either.
	const std::string dirPath = _dir + "/rc-dir";
	ASSERT_EQ(0, mkdir(dirPath.c_str(), 0755));
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	config().loadConfigFile(dirPath.c_str());
	config().flushToDisk();
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_NE(std::string::npos,
	          testing::internal::GetCapturedStderr().find("Unable to read configuration file"));
	EXPECT_FALSE(fileExists(dirPath + ".new"));

	// A good load allows writing again.
	Common::MemoryReadStream good((const byte *)text.data(), (uint32)text.size());
	config().loadFromStream(good);
	remove(_system.configPath().c_str());
	config().loadDefaultConfigFile();
	EXPECT_TRUE(fileExists(_system.configPath()));
}

size_t countOf(const std::string &text, const std::string &what) {
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		++n;
	return n;
}

// A default file that exists but cannot be read (no permissions, or write-only, owned by the user) is
// left alone, as an unreadable explicit file is, until a good load. Permission bits do not stop root:
// then the child runs as "nobody", who owns the folder and the file.
TEST_F(ConfigManagerTest, UnreadableDefaultFileIsNotWrittenOver) {
	const std::string path = _system.configPath();
	const std::string folder = path.substr(0, path.rfind('/'));
	const std::string text = "[tavrion]\nprecious=1\n";
	ASSERT_TRUE(TestSupport::handToUnprivilegedUser(folder));
	for (mode_t mode : {0000, 0200}) {
		writeFile(path, text);
		ASSERT_EQ(0, chmod(path.c_str(), mode));
		ASSERT_TRUE(TestSupport::handToUnprivilegedUser(path));
		ChildResult r = runInChild([&] {
			if (!TestSupport::becomeUnprivilegedUser()) {
				printf("cannot leave root");
				return;
			}
			config().loadDefaultConfigFile();
			config().set("k", "v");
			config().flushToDisk();
		});
		EXPECT_EQ(0, r.exitStatus) << mode;
		EXPECT_EQ("", r.out) << mode;
		EXPECT_EQ(1u, countOf(r.err, "WARNING: Unable to read configuration file: " + path + "!")) << r.err;
		EXPECT_EQ(2u, countOf(r.err, "not read completely; it is not written over")) << r.err;

		struct stat st;
		ASSERT_EQ(0, stat(path.c_str(), &st));
		EXPECT_EQ(mode, st.st_mode & 07777);
		ASSERT_EQ(0, chmod(path.c_str(), 0600));
		EXPECT_EQ(text, readFile(path)) << mode;
		EXPECT_EQ(std::vector<std::string>{".tavrionrc"}, namesIn(folder));
	}

	// Readable again: the next start reads it and writes it back.
	config().loadDefaultConfigFile();
	EXPECT_STREQ("1", config().get("precious").c_str());
	config().set("k", "v");
	config().flushToDisk();
	EXPECT_EQ("[tavrion]\nprecious=1\nk=v\n\n", readFile(path));
}

// Lines are not C strings: a zero byte anywhere makes the file broken, reported with the line it
// stands in (shown as "\0"), instead of cutting the line short or reading nothing.
TEST_F(ConfigManagerTest, ZeroBytesMakeTheFileBroken) {
	using namespace std::string_literals;
	const std::string junk = "Config file buggy: Junk found in line line ";
	const struct Case {
		std::string file;
		std::string message;
	} cases[] = {
	    {"[tavrion]\ndescription=My\0Game\n"s, junk + "2: 'description=My\\0Game'"},
	    {"\0\0\0\0"s, junk + "1: '\\0\\0\\0\\0'"},
	    {"\0\0[tavrion]\nk=v\n"s, junk + "1: '\\0\\0[tavrion]'"},
	    {"# note\0\n[g]\nk=v\n"s, junk + "1: '# note\\0'"},
	    {"[g]\r\nk=v\r\n\t x=\0\r\n"s, junk + "3: 'x=\\0'"},
	    {"[ga\0me]\nk=v\n"s, junk + "1: '[ga\\0me]'"},
	    {"[g]\nk=v\n\0"s, junk + "3: '\\0'"},
	};
	for (const Case &c : cases) {
		ChildResult r = runInChild([&] { load(c.file); });
		EXPECT_EQ(1, r.exitStatus) << c.message;
		EXPECT_EQ(c.message + "!\n", r.err);

		Common::MemoryReadStream stream((const byte *)c.file.data(), (uint32)c.file.size());
		Common::String failure;
		EXPECT_FALSE(config().loadFromStream(stream, failure)) << c.message;
		EXPECT_EQ(c.message, failure.c_str());
	}

	// As the default file: the start ends with status 1 and the file stays as it was.
	for (const Case &c : {cases[0], cases[1]}) {
		writeFile(_system.configPath(), c.file);
		ChildResult r = runInChild([&] { config().loadDefaultConfigFile(); });
		EXPECT_EQ(1, r.exitStatus) << c.message;
		EXPECT_EQ(c.message + "!\n", r.err);
		EXPECT_EQ(c.file, readFile(_system.configPath()));
	}
}

// A configuration that cannot be saved (its folder is read-only) says so once, not at every save and
// not never.
TEST_F(ConfigManagerTest, AFileThatCannotBeWrittenIsReportedOnce) {
	const std::string folder = _dir + "/ro";
	const std::string path = folder + "/my.rc";
	ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
	writeFile(path, "[g]\nx=1\n");
	ASSERT_TRUE(TestSupport::handToUnprivilegedUser(_dir));
	ASSERT_TRUE(TestSupport::handToUnprivilegedUser(folder));
	ASSERT_TRUE(TestSupport::handToUnprivilegedUser(path));
	ASSERT_EQ(0, chmod(folder.c_str(), 0555));

	ChildResult r = runInChild([&] {
		if (!TestSupport::becomeUnprivilegedUser()) {
			printf("cannot leave root");
			return;
		}
		config().loadConfigFile(path.c_str());
		config().set("x", "2", "g");
		config().flushToDisk();
		config().flushToDisk();

		// The default file, not there yet, in the same folder.
		_system.setConfigPath(folder + "/.tavrionrc");
		config().loadDefaultConfigFile();
		config().flushToDisk();
	});
	chmod(folder.c_str(), 0755);
	EXPECT_EQ(0, r.exitStatus) << r.out;
	EXPECT_EQ(1u, countOf(r.err, "WARNING: Unable to write configuration file: " + path + "!")) << r.err;
	EXPECT_EQ(1u, countOf(r.err, "WARNING: Unable to write the configuration file!")) << r.err;
	EXPECT_EQ("[g]\nx=1\n", readFile(path));
	EXPECT_EQ(std::vector<std::string>{"my.rc"}, namesIn(folder));
}

} // namespace
