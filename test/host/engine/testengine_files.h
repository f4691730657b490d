// The files of the test engine, shared by the plug-in and the tests that make them: the data files of
// its games (each a byte pattern of a given length, the detection table holding the MD5 of its first
// TEST_ENGINE_MD5_BYTES bytes) and the start of its save files.
#ifndef TEST_HOST_ENGINE_TESTENGINE_FILES_H
#define TEST_HOST_ENGINE_TESTENGINE_FILES_H

// Bytes of a file that the detection hashes.
#define TEST_ENGINE_MD5_BYTES 5000

// Byte i of a file is (i * mul + add) & 0xFF.
struct TestEngineFile {
	const char *name;
	int size;
	int mul, add;
	const char *md5; // of the first TEST_ENGINE_MD5_BYTES bytes
};

// The English DOS release of "tavtest" has tavtest.dat and tavtest.idx; the German Amiga demo has
// tavdemo.dat.
static const TestEngineFile kTestEngineDat = {"tavtest.dat", 6000, 31, 7, "737e8d6936eb9eea5a227f693aa115a1"};
static const TestEngineFile kTestEngineIdx = {"tavtest.idx", 1234, 13, 1, "5b36ef731263b7c24c7d652130b29160"};
static const TestEngineFile kTestEngineDemo = {"tavdemo.dat", 3000, 17, 3,
                                               "9492150b3e108ade7ff386c68649184e"};

// A save file starts with this tag and the description's length, both 32-bit big-endian, then the
// description; a thumbnail and the game's state may follow.
#define TEST_ENGINE_SAVE_TAG 0x54565356u // "TVSV"

// Asked for this game id (as the launcher does for a target without a description), the plug-in posts
// a quit event and prints "ENGINE quit from the launcher": a target of this id makes the launcher of a
// test run end at once.
#define TEST_ENGINE_QUIT_LAUNCHER_ID "quitlauncher"

#endif
