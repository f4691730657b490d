// The SDL backend's core through real SDL (dummy and disk drivers): audio output sizes and the mixer's
// samples reaching the audio device, the 10 ms timer, recursive mutexes, features, the caption, the
// configuration file's place and its safe rewrite, and the exit status of the shut-down, also when a
// fatal error happens on the audio or timer thread.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/mixer.h"
#include "core/stream.h"
#include "core/timer.h"
#include "test/backend/sdl/sdl_test_support.h"
#include "test/support/file_io.h"
#include "test/support/wait.h"

using namespace SdlTest;

namespace {

// Each case closes the mixer, changes the configuration key and sets the mixer up again, all in
// one child process. The parent judges the outcome through the result of runBackend.
TEST(SdlCore, OutputRateGivesTheBufferOfAnEighthOfASecond) {
	struct Case {
		const char *rate; // null: no key
		int expectedRate;
		int samples;
	};
	// The buffer is the largest power of two not above an eighth of the rate: 11025 / 8 = 1378
	// gives 1024, and 48000 / 8 = 6000 gives 4096. A missing, zero or negative rate falls back to
	// 22050, where 2756 gives 2048.
	const Case cases[] = {{nullptr, 22050, 2048}, {"0", 22050, 2048},     {"-5", 22050, 2048},
	                      {"8000", 8000, 512},    {"11025", 11025, 1024}, {"44100", 44100, 4096},
	                      {"48000", 48000, 4096}};
	auto r = runBackend([&](TestableSDL &sys, const std::string &) {
		for (const Case &c : cases) {
			SCOPED_TRACE(c.rate ? c.rate : "absent");
			sys.closeMixer();
			if (c.rate)
				Common::ConfigManager::instance().set("output_rate", c.rate);
			else
				Common::ConfigManager::instance().removeKey("output_rate",
				                                            Common::ConfigManager::kApplicationDomain);
			sys.setupMixer();
			EXPECT_EQ(c.expectedRate, sys.outputRate());
			EXPECT_EQ(c.samples, sys.obtainedSpec().samples);
			EXPECT_EQ(2, sys.obtainedSpec().channels);
			ASSERT_NE(nullptr, sys.getMixer());
			EXPECT_TRUE(sys.getMixer()->isReady());
			EXPECT_EQ((uint)c.expectedRate, sys.getMixer()->getOutputRate());
		}
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlCore, WithoutAnAudioDeviceTheMixerStaysNotReady) {
	ChildEnv env;
	// SDL has no driver of this name, so opening the device fails. The mixer object must exist all
	// the same, because callers use it without a null check; it just reports that it is not ready.
	env.audioDriver = "nonesuch";
	auto r = runBackend(
	    [](TestableSDL &sys, const std::string &) {
		    ASSERT_NE(nullptr, sys.getMixer());
		    EXPECT_FALSE(sys.getMixer()->isReady());
		    EXPECT_EQ(0, sys.outputRate());
	    },
	    env);
	EXPECT_CHILD_OK(r);
	EXPECT_NE(std::string::npos, r.err.find("WARNING: Could not open audio device: ")) << r.err;
}

// A stereo stream of a known pattern at the output rate.
class PatternStream : public Audio::AudioStream {
public:
	// Counts single values, not frames: a stereo frame holds two, so 6000 frames are 12000 values.
	explicit PatternStream(int frames) : _left(frames * 2), _pos(0) {}
	// Returns fewer values than asked for at the end, and 0 after it. The position runs on between
	// calls, so the pattern does not depend on how the mixer divides its reads.
	int readBuffer(int16 *buffer, const int numSamples) override {
		int n = 0;
		for (; n < numSamples && _left > 0; ++n, --_left, ++_pos)
			buffer[n] = sample(_pos);
		return n;
	}
	bool isStereo() const override { return true; }
	// Must equal the device's rate: with a rate conversion in between, the value-by-value
	// comparison of the recorded sound would no longer hold.
	int getRate() const override { return 22050; }
	bool endOfData() const override { return _left <= 0; }
	// Never 0, so the pattern can be told from silence: even positions get 1 added, which turns
	// the 0 at i = 10000 into 1, and at odd positions the remainder is odd and cannot be 10000.
	// The first value is 0 - 10000 + 1 = -9999.
	static int16 sample(int i) { return (int16)(((i * 37) % 20000) - 10000 + (i & 1 ? 0 : 1)); }

private:
	int _left;
	int _pos;
};

TEST(SdlCore, MixedSoundReachesTheAudioDevice) {
	TempDir out;
	const std::string file = out.root() + "/audio.raw";
	ChildEnv env;
	// SDL's disk driver writes the raw samples to a file instead of playing them, which lets the
	// parent compare them.
	env.audioDriver = "disk";
	env.diskAudioFile = file;
	const int frames = 6000;
	auto r = runBackend(
	    [&](TestableSDL &sys, const std::string &) {
		    ASSERT_TRUE(sys.getMixer()->isReady());
		    Audio::SoundHandle handle;
		    sys.getMixer()->playInputStream(Audio::Mixer::kSoundEffects, &handle, new PatternStream(frames));
		    // The audio thread plays it in real time.
		    EXPECT_TRUE(TestSupport::waitUntil([&] { return !sys.getMixer()->isSoundHandleActive(handle); }));
		    sys.quit();
	    },
	    env);
	EXPECT_CHILD_OK(r);

	// Read only after the child has ended, when nothing more is written to the file.
	const std::string bytes = TestSupport::readFile(file);
	std::vector<int16> samples(bytes.size() / 2);
	memcpy(samples.data(), bytes.data(), samples.size() * 2);
	size_t first = 0;
	// The device may run before the stream starts, so the file can begin with silence of unknown
	// length.
	while (first < samples.size() && samples[first] == 0)
		++first;
	// Also stops a file of nothing but silence, where first equals the size, before the loop below
	// would index past the end.
	ASSERT_LE(first + frames * 2, samples.size()) << "only " << samples.size() << " samples written";
	// At full volume the mixer adds floor(value / 256) to each value (its unity gain is 257/256).
	for (int i = 0; i < frames * 2; ++i) {
		const int v = PatternStream::sample(i);
		// Integer division rounds towards zero, so negative values need the + 255 to get the
		// floor: for -9999, (9999 + 255) / 256 = 40, and the expected value is -10039.
		const int expected = v + (v >= 0 ? v / 256 : -((-v + 255) / 256));
		ASSERT_EQ(expected, samples[first + i]) << "sample " << i;
	}
	// Once the stream has ended only silence may follow, with no repeated or left-over samples.
	for (size_t i = first + frames * 2; i < samples.size(); ++i)
		ASSERT_EQ(0, samples[i]);
}

// Called on the timer thread while the test reads the counter, hence the atomic.
void countTicks(void *refCon) {
	++*(std::atomic<int> *)refCon;
}

TEST(SdlCore, TimerManagerRunsOnTheTenMillisecondTimer) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_NE(nullptr, sys.getTimerManager());
		// Static, so that the waiting lambda can read it without a capture and it outlives the
		// callback's use of it.
		static std::atomic<int> ticks{0};
		// The interval is in microseconds: 10000 is 10 ms, so five ticks need about 50 ms.
		ASSERT_TRUE(sys.getTimerManager()->installTimerProc(countTicks, 10000, &ticks));
		EXPECT_TRUE(TestSupport::waitUntil([] { return ticks >= 5; })) << ticks.load();
		sys.getTimerManager()->removeTimerProc(countTicks);
	});
	EXPECT_CHILD_OK(r);
}

// Blocks for as long as another thread still holds the mutex. The 7 tells the waiting test that
// the thread got through both calls.
int holdMutex(void *data) {
	TestableSDL *sys = (TestableSDL *)((void **)data)[0];
	OSystem::MutexRef m = (OSystem::MutexRef)((void **)data)[1];
	sys->lockMutex(m);
	sys->unlockMutex(m);
	return 7;
}

TEST(SdlCore, MutexesAreRecursiveAndShared) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		OSystem::MutexRef m = sys.createMutex();
		ASSERT_NE(nullptr, m);
		sys.lockMutex(m);
		// With a mutex that is not recursive the thread would block itself here.
		sys.lockMutex(m);
		sys.unlockMutex(m);
		// Each lock needs its own unlock; after the first one the mutex is still held, and the
		// second thread could not take it.
		sys.unlockMutex(m);
		// Lives on this stack, which is enough because SDL_WaitThread returns before the array
		// goes out of scope. The order must match the indexes in holdMutex.
		void *data[2] = {&sys, m};
		SDL_Thread *t = SDL_CreateThread(holdMutex, data);
		int status = 0;
		SDL_WaitThread(t, &status);
		EXPECT_EQ(7, status);
		sys.deleteMutex(m);
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlCore, FeaturesTimeAndCaption) {
	auto r = runBackend([](TestableSDL &sys, const std::string &) {
		// The two lists together cover the feature numbers 0 to 7, each once.
		for (int f : {0, 1, 3, 4, 6})
			EXPECT_TRUE(sys.hasFeature((OSystem::Feature)f)) << f;
		for (int f : {2, 5, 7})
			EXPECT_FALSE(sys.hasFeature((OSystem::Feature)f)) << f;
		// Setting this feature is accepted but leaves the state that is read back unchanged.
		sys.setFeatureState(OSystem::kFeatureCursorHasPalette, true);
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureCursorHasPalette));
		sys.setFeatureState(OSystem::kFeatureAutoComputeDirtyRects, true);
		EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureAutoComputeDirtyRects));
		sys.setFeatureState(OSystem::kFeatureAutoComputeDirtyRects, false);
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureAutoComputeDirtyRects));
		EXPECT_FALSE(sys.getFeatureState(OSystem::kFeatureIconifyWindow));
		EXPECT_EQ(nullptr, sys.getHardwareKeySet());
		EXPECT_NE(nullptr, sys.getSavefileManager());
		EXPECT_NE(nullptr, sys.getFilesystemFactory());
		EXPECT_EQ(1, sys.getDefaultGraphicsMode());
		EXPECT_EQ(1, sys.getGraphicsMode());

		const uint32 before = sys.getMillis();
		sys.delayMillis(20);
		// Only a lower bound, as the system may wake the thread late. The unsigned difference
		// stays right even if the counter wraps.
		EXPECT_GE(sys.getMillis() - before, 20u);

		TimeDate td;
		sys.getTimeAndDate(td);
		const time_t now = time(nullptr);
		struct tm t;
		// Only the date is compared, since the seconds can move on between the two readings of the
		// clock.
		localtime_r(&now, &t);
		EXPECT_EQ(t.tm_year, td.tm_year);
		EXPECT_EQ(t.tm_mon, td.tm_mon);
		EXPECT_EQ(t.tm_mday, td.tm_mday);

		// The caption goes in as Latin-1 and reaches SDL as UTF-8: E9 becomes C3 A9. The space
		// matters in the literals, as a hex escape would otherwise take the A as another digit.
		sys.setWindowCaption("Caf\xE9 A");
		char *title = nullptr, *icon = nullptr;
		SDL_WM_GetCaption(&title, &icon);
		ASSERT_NE(nullptr, title);
		EXPECT_STREQ("Caf\xC3\xA9 A", title);
		EXPECT_STREQ("Caf\xC3\xA9 A", icon);
	});
	EXPECT_CHILD_OK(r);
}

// Runs in the test process itself, not in a child, so HOME has to be put back for the tests that
// follow.
TEST(SdlCore, ConfigurationPathFollowsHome) {
	const char *saved = getenv("HOME");
	// Copied because setenv and unsetenv can invalidate the pointer from getenv; afterwards the
	// pointer only tells whether HOME was set.
	const std::string savedHome = saved ? saved : "";
	struct Case {
		std::string home; // "-": unset
		std::string expected;
	};
	const std::string longHome = "/" + std::string(299, 'h');
	const std::string edge = "/" + std::string(254, 'e');  // 255 characters: used
	const std::string edge2 = "/" + std::string(255, 'e'); // 256 characters: not used
	const Case cases[] = {{"/home/x", "/home/x/.tavrionrc"},
	                      {"-", ".tavrionrc"},
	                      {longHome, ".tavrionrc"},
	                      {edge, edge + "/.tavrionrc"},
	                      {edge2, ".tavrionrc"}};
	for (const Case &c : cases) {
		if (c.home == "-")
			unsetenv("HOME");
		else
			setenv("HOME", c.home.c_str(), 1);
		// An unset or too long HOME gives the bare file name, relative to the current directory,
		// rather than a cut path.
		EXPECT_EQ(c.expected, std::string(OSystem_SDL::defaultConfigPath().c_str())) << c.home.size();
	}
	if (saved)
		setenv("HOME", savedHome.c_str(), 1);
	else
		unsetenv("HOME");
}

TEST(SdlCore, ConfigurationFileIsReplacedOnlyWhenComplete) {
	auto r = runBackend([](TestableSDL &sys, const std::string &home) {
		// Without a file there is no stream, and callers get null.
		EXPECT_EQ(nullptr, sys.createConfigReadStream());
		Common::WriteStream *w = sys.createConfigWriteStream();
		ASSERT_NE(nullptr, w);
		w->writeString("[tavrion]\nkey=1\n");
		// Nothing replaced before the stream is finished.
		EXPECT_FALSE(std::ifstream(home + "/.tavrionrc").good());
		w->finalize();
		EXPECT_FALSE(w->err());
		delete w;
		// No .new file may remain beside the configuration file once the stream is finished.
		EXPECT_FALSE(std::ifstream(home + "/.tavrionrc.new").good());
		Common::SeekableReadStream *rs = sys.createConfigReadStream();
		ASSERT_NE(nullptr, rs);
		char buf[64] = {0};
		// The read asks for 64 bytes and gets the 16 there are, 10 for the section line and 6 for
		// the key. The zeroed buffer ends the string.
		EXPECT_EQ(16u, rs->read(buf, sizeof(buf)));
		EXPECT_STREQ("[tavrion]\nkey=1\n", buf);
		delete rs;

		// Deleting an unfinished stream finishes it too.
		w = sys.createConfigWriteStream();
		w->writeString("x=2\n");
		delete w;
		// The earlier section and key are gone: the file is replaced, not appended to.
		EXPECT_EQ("x=2\n", TestSupport::readFile(home + "/.tavrionrc"));

		// The configuration manager's default file goes through the same streams.
		Common::ConfigManager::instance().set("music_volume", "99");
		Common::ConfigManager::instance().flushToDisk();
		const std::string written = TestSupport::readFile(home + "/.tavrionrc");
		EXPECT_NE(std::string::npos, written.find("music_volume=99")) << written;
	});
	EXPECT_CHILD_OK(r);
}

TEST(SdlCore, QuitEndsWithStatusZeroAndErrorWithOne) {
	auto normal = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		sys.quit();
		// Reached only if quit returns; it must end the process itself.
		ADD_FAILURE() << "quit returned";
	});
	EXPECT_TRUE(normal.exited);
	EXPECT_EQ(0, normal.exitStatus) << normal.out << normal.err;

	auto failed = runBackend([](TestableSDL &sys, const std::string &) {
		ASSERT_EQ(0, setupScreen(sys, 320, 200, 1));
		error("Something broke");
	});
	EXPECT_TRUE(failed.exited);
	EXPECT_EQ(1, failed.exitStatus);
	// The exclamation mark is added by error, not part of the message passed in.
	EXPECT_NE(std::string::npos, failed.err.find("Something broke!")) << failed.err;
}

void failOnTimerThread(void *) {
	error("Failure on the timer thread");
}

// A stream whose first read is fatal: the error happens on the audio thread inside the mixer's lock.
class FailingStream : public Audio::AudioStream {
public:
	// Needs no return value because error does not return.
	int readBuffer(int16 *, const int) override { error("Failure on the audio thread"); }
	bool isStereo() const override { return true; }
	int getRate() const override { return 22050; }
	bool endOfData() const override { return false; }
};

// The shut-down starts on the very thread that failed, so waiting for that thread, or for a lock
// it holds, would never end. Each case needs its own child, as the error ends the process.
TEST(SdlCore, FatalErrorsOnTheTimerOrAudioThreadExitWithOneWithoutHanging) {
	auto timer = runBackend([](TestableSDL &sys, const std::string &) {
		sys.getTimerManager()->installTimerProc(failOnTimerThread, 10000, nullptr);
		// The condition never holds, so this waits until its time limit unless the process ends
		// first; getting past it is the failure.
		TestSupport::waitUntil([] { return false; }); // the error ends the process meanwhile
		ADD_FAILURE() << "still running";
	});
	EXPECT_TRUE(timer.exited);
	EXPECT_EQ(1, timer.exitStatus);
	EXPECT_NE(std::string::npos, timer.err.find("Failure on the timer thread!")) << timer.err;

	auto audio = runBackend([](TestableSDL &sys, const std::string &) {
		Audio::SoundHandle handle;
		sys.getMixer()->playInputStream(Audio::Mixer::kSoundPlain, &handle, new FailingStream());
		TestSupport::waitUntil([] { return false; });
		ADD_FAILURE() << "still running";
	});
	EXPECT_TRUE(audio.exited);
	EXPECT_EQ(1, audio.exitStatus);
	EXPECT_NE(std::string::npos, audio.err.find("Failure on the audio thread!")) << audio.err;
}

} // namespace
