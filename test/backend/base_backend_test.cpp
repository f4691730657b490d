// The base backend's own operations: filling the screen through the lock, the on-screen message
// through the message dialogs, the configuration file in the working directory, and the one event
// manager that every backend hands out.
#include "backend/base-backend.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/events/event-seams.h"
#include "core/stream.h"
#include "files/posix-fs-factory.h"
#include "graphics/surface.h"
#include "test/support/stub_system.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

// A backend with everything the base leaves abstract made trivial; it records the screen lock and
// serves its own events.
class TestBackend : public TestSupport::StubPlatform<BaseBackend> {
public:
	Graphics::Surface *lockResult = nullptr;
	int locks = 0, unlocks = 0;
	std::deque<Common::Event> pending;
	POSIXFilesystemFactory factory;

	Graphics::Surface *lockScreen() override {
		++locks;
		return lockResult;
	}
	void unlockScreen() override { ++unlocks; }
	FilesystemFactory *getFilesystemFactory() override { return &factory; }

	bool pollEvent(Common::Event &event) override {
		if (pending.empty())
			return false;
		event = pending.front();
		pending.pop_front();
		return true;
	}
};

TEST(BaseBackendTest, FillScreenSetsEveryByteToTheLowByteAndAlwaysUnlocks) {
	TestBackend backend;
	Graphics::Surface screen;
	screen.create(7, 5, 1);
	screen.pitch = 7; // rows without padding: height * pitch is the whole buffer
	backend.lockResult = &screen;
	backend.fillScreen(0x12345678);
	EXPECT_EQ(backend.locks, 1);
	EXPECT_EQ(backend.unlocks, 1);
	const byte *p = (const byte *)screen.pixels;
	for (int i = 0; i < 7 * 5; ++i)
		ASSERT_EQ(p[i], 0x78) << i;
	screen.free();

	// No surface, or a surface without pixels: nothing is written, the lock is still released.
	backend.lockResult = nullptr;
	backend.fillScreen(1);
	Graphics::Surface empty;
	backend.lockResult = &empty;
	backend.fillScreen(2);
	EXPECT_EQ(backend.locks, 3);
	EXPECT_EQ(backend.unlocks, 3);
}

class RecordingDialogs : public Common::MessageDialogSeam {
public:
	std::vector<std::string> texts;
	std::vector<uint32> durations;
	int runMessageDialog(const Common::String &, const char *, const char *) override { return 0; }
	void runTimedMessageDialog(const Common::String &text, uint32 duration) override {
		texts.push_back(text.c_str());
		durations.push_back(duration);
	}
};

TEST(BaseBackendTest, OnScreenMessageRunsATimedDialogOfOneAndAHalfSeconds) {
	TestBackend backend;
	backend.displayMessageOnOSD("ignored: no dialogs yet");

	RecordingDialogs dialogs;
	Common::setMessageDialogs(&dialogs);
	backend.displayMessageOnOSD("Graphics mode: 2x");
	Common::setMessageDialogs(nullptr);
	EXPECT_EQ(dialogs.texts, std::vector<std::string>({"Graphics mode: 2x"}));
	EXPECT_EQ(dialogs.durations, std::vector<uint32>({1500}));
}

// Runs the test body in a fresh working directory and returns to the old one afterwards.
class BaseBackendConfigTest : public ::testing::Test {
protected:
	TestSystem system;
	TestBackend backend;
	TestSupport::TempDir tree;
	const std::string dir = tree.root();
	std::string oldDir;

	void SetUp() override {
		system.setFilesystemFactory(&backend.factory);
		system.install();
		char buf[4096];
		ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
		oldDir = buf;
		ASSERT_EQ(chdir(dir.c_str()), 0);
	}
	void TearDown() override {
		EXPECT_EQ(chdir(oldDir.c_str()), 0);
		system.uninstall();
	}
};

TEST_F(BaseBackendConfigTest, ConfigurationFileIsDotTavrionrcInTheWorkingDirectory) {
	EXPECT_EQ(backend.createConfigReadStream(), nullptr); // not there yet

	Common::WriteStream *out = backend.createConfigWriteStream();
	ASSERT_NE(out, nullptr);
	const char text[] = "[tavrion]\nconfirm_exit=true\n";
	EXPECT_EQ(out->write(text, sizeof(text) - 1), sizeof(text) - 1);
	out->finalize();
	delete out;
	EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/.tavrionrc"));

	Common::SeekableReadStream *in = backend.createConfigReadStream();
	ASSERT_NE(in, nullptr);
	std::string back(in->size(), '\0');
	EXPECT_EQ(in->read(&back[0], back.size()), back.size());
	EXPECT_EQ(back, text);
	delete in;

	// A directory of that name opens neither way.
	std::filesystem::remove(dir + "/.tavrionrc");
	std::filesystem::create_directory(dir + "/.tavrionrc");
	EXPECT_EQ(backend.createConfigReadStream(), nullptr);
	EXPECT_EQ(backend.createConfigWriteStream(), nullptr);
}

TEST(BaseBackendTest, EveryBackendHandsOutTheOneEventManagerPollingTheFirst) {
	TestSystem system;
	system.install();
	system.useFakeClock(0);
	// The manager outlives every test and keeps polling the backend that made it.
	static TestBackend *first = new TestBackend();
	TestBackend second;

	Common::EventManager *manager = first->getEventManager();
	ASSERT_NE(manager, nullptr);
	EXPECT_EQ(first->getEventManager(), manager);
	EXPECT_EQ(second.getEventManager(), manager);

	Common::Event move;
	move.type = Common::EVENT_MOUSEMOVE;
	move.mouse.x = 31;
	first->pending.push_back(move);
	second.pending.push_back(move);
	Common::Event e;
	ASSERT_TRUE(manager->pollEvent(e));
	EXPECT_EQ(e.mouse.x, 31);
	EXPECT_FALSE(manager->pollEvent(e));
	EXPECT_EQ(second.pending.size(), 1u); // the second backend is no source of it
	system.uninstall();
}

} // namespace
