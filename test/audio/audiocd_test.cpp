// The CD audio manager with track files in a temporary game directory, played through a real mixer
// pulled as the audio thread would, and with the CD drive of a recording system interface: which file
// is taken, the windows and loop counts that play, the requests that do nothing, the drive's calls,
// the status, and the stream-file look-up by base name.
#include <gtest/gtest.h>

#include <limits.h>

#include <string>
#include <vector>

#include "audio/audiocd.h"
#include "audio/audiostream.h"
#include "audio/decoders/mp3.h"
#include "audio/decoders/vorbis.h"
#include "audio/mixer_intern.h"
#include "core/debug.h"
#include "core/memstream.h"
#include "files/archive.h"
#include "files/posix-fs-factory.h"
#include "test/audio/codec_tools.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

using Audio::AudioCDManager;

namespace {

const int kRate = 22050;

// Records what reaches the CD drive.
class CDSystem : public TestSystem {
public:
	struct PlayCall {
		int track, loops, start, duration;
	};
	std::vector<PlayCall> plays;
	int stops = 0, polls = 0, updates = 0;
	bool drivePlaying = false;

	bool pollCD() override {
		++polls;
		return drivePlaying;
	}
	void playCD(int track, int loops, int start, int duration) override {
		plays.push_back({track, loops, start, duration});
	}
	void stopCD() override { ++stops; }
	void updateCD() override { ++updates; }
	int driveCalls() const { return (int)plays.size() + stops + polls + updates; }
};

class AudioCDTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		_dir = new CodecTest::TempDir();
		if (!CodecTest::haveTool("sox") || !CodecTest::haveTool("oggenc") || !CodecTest::haveTool("lame"))
			return;
		// Every second of a track sounds different, so a window shows where it was taken.
		const std::string steps =
		    "synth 1 sine 300 : synth 1 sine 500 : synth 1 square 200 : synth 1 sine 900";
		ogg("track2", steps);
		ogg("track5", "synth 1 sine 300 : synth 1 square 200");
		ogg("track1", "synth 1 sine 400");
		mp3("track1", "-r 16000", "synth 1 sine 400");
		mp3("track03", "-r 22050", "synth 1 sine 700 gain -3");
		TestSupport::writeFile(_dir->path("track7.ogg"), std::vector<uint8_t>(3000, 0x42));
		mp3("track7", "-r 22050", "synth 1 sine 700");
		ogg("track-2147483648", "synth 1 sine 350");
	}
	static void TearDownTestSuite() {
		delete _dir;
		_dir = nullptr;
	}
	static void ogg(const std::string &name, const std::string &synth) {
		const std::string wav = _dir->path(name + "_src.wav");
		CodecTest::run("sox -n -r 22050 -c 1 -b 16 " + wav + " " + synth + " gain -6");
		CodecTest::run("oggenc -Q -q 5 -o " + _dir->path(name + ".ogg") + " " + wav);
		remove(wav.c_str());
	}
	static void mp3(const std::string &name, const std::string &format, const std::string &synth) {
		const std::string wav = _dir->path(name + "_src.wav");
		CodecTest::run("sox -n " + format + " -c 1 -b 16 " + wav + " " + synth);
		CodecTest::run("lame --quiet -b 64 " + wav + " " + _dir->path(name + ".mp3"));
		remove(wav.c_str());
	}

	void SetUp() override {
		REQUIRE_TOOLS("sox", "oggenc", "lame");
		_sys.setFilesystemFactory(&_factory);
		_sys.install();
		_sys.useFakeClock(0);
		_mixer = new Audio::MixerImpl(&_sys);
		_mixer->setOutputRate(kRate);
		_mixer->setReady(true);
		_sys.setMixer(_mixer);
		Common::SearchManager::instance().addDirectory("tracks", _dir->root().c_str(), 0, 1, false);
	}
	void TearDown() override {
		AudioCDManager::destroy();
		Common::SearchManager::destroy();
		delete _mixer;
		_sys.setMixer(nullptr);
		_sys.uninstall();
	}

	// The left channel of ms milliseconds of the mixer's output.
	std::vector<int16_t> mix(int ms) {
		const uint frames = (uint)(kRate * ms / 1000);
		std::vector<int16_t> out(frames * 2);
		_mixer->mixCallback((byte *)out.data(), frames * 4);
		std::vector<int16_t> left(frames);
		for (uint i = 0; i < frames; ++i)
			left[i] = out[2 * i];
		return left;
	}

	// Samples [fromMs, fromMs + ms) of a track file as our decoders give them.
	static std::vector<int16_t> decoded(const std::string &file, int fromMs, int ms) {
		std::vector<uint8_t> *bytes = new std::vector<uint8_t>(TestSupport::readFileBytes(_dir->path(file)));
		Common::SeekableReadStream *in = new Common::MemoryReadStream(bytes->data(), (uint32)bytes->size());
		Audio::SeekableAudioStream *s = file.size() > 4 && file.compare(file.size() - 4, 4, ".mp3") == 0
		                                    ? Audio::makeMP3Stream(in, DisposeAfterUse::YES)
		                                    : Audio::makeVorbisStream(in, DisposeAfterUse::YES);
		std::vector<int16_t> out;
		if (s) {
			s->seek((uint32)fromMs);
			out.resize((size_t)(kRate * ms / 1000));
			out.resize((size_t)s->readBuffer(out.data(), (int)out.size()));
			delete s;
		}
		delete bytes;
		return out;
	}

	// The mixer scales by 255/256 and the music volume; allow for that and its rounding.
	static void expectClose(const std::vector<int16_t> &expected, const int16_t *got, size_t n) {
		ASSERT_LE(n, expected.size());
		int worst = 0;
		for (size_t i = 0; i < n; ++i) {
			const int d = abs(expected[i] - got[i]) - abs(expected[i]) / 64;
			worst = std::max(worst, d);
		}
		EXPECT_LE(worst, 2);
	}

	static bool silent(const std::vector<int16_t> &v) {
		for (int16_t s : v)
			if (s != 0)
				return false;
		return true;
	}

	AudioCDManager &cd() { return AudioCDManager::instance(); }

	static CodecTest::TempDir *_dir;
	CDSystem _sys;
	POSIXFilesystemFactory _factory;
	Audio::MixerImpl *_mixer = nullptr;
};

CodecTest::TempDir *AudioCDTest::_dir = nullptr;

} // namespace

TEST_F(AudioCDTest, OpenStreamFileTriesOggThenMp3) {
	// Both present: the Ogg Vorbis file (22050 Hz, the MP3 has 16000 Hz).
	Audio::SeekableAudioStream *s = Audio::SeekableAudioStream::openStreamFile("track1");
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(22050, s->getRate());
	delete s;

	// Only an MP3.
	s = Audio::SeekableAudioStream::openStreamFile("track03");
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(Audio::Timestamp(1000, 22050).msecs() / 100, s->getLength().msecs() / 100);
	delete s;

	// An Ogg file that does not decode is not followed by the MP3 of the same name.
	const int32 oldLevel = gDebugLevel;
	gDebugLevel = 1;
	std::string out = TestSupport::stdoutOf(
	    [&] { TestSupport::stderrOf([&] { s = Audio::SeekableAudioStream::openStreamFile("track7"); }); });
	EXPECT_EQ(nullptr, s);
	EXPECT_NE(std::string::npos,
	          out.find("SeekableAudioStream::openStreamFile: Could not open compressed AudioFile track7"))
	    << out;

	out = TestSupport::stdoutOf([&] { s = Audio::SeekableAudioStream::openStreamFile("nothing"); });
	gDebugLevel = oldLevel;
	EXPECT_EQ(nullptr, s);
	EXPECT_NE(std::string::npos,
	          out.find("SeekableAudioStream::openStreamFile: Could not open compressed AudioFile nothing"));
}

TEST_F(AudioCDTest, WindowLoopsForeverAsMusic) {
	// Track 2 from 2 s for 1 s, forever.
	cd().play(2, -1, 150, 75);
	EXPECT_TRUE(cd().isPlaying());
	EXPECT_TRUE(_mixer->hasActiveChannelOfType(Audio::Mixer::kSoundMusic));
	const std::vector<int16_t> window = decoded("track2.ogg", 2000, 1000);
	ASSERT_EQ((size_t)kRate, window.size());
	for (int pass = 0; pass < 3; ++pass) {
		SCOPED_TRACE(pass);
		const std::vector<int16_t> got = mix(1000);
		expectClose(window, got.data(), got.size());
	}
	cd().updateCD();
	EXPECT_TRUE(cd().isPlaying());
	EXPECT_EQ(0, _sys.driveCalls());

	const AudioCDManager::Status st = cd().getStatus();
	EXPECT_TRUE(st.playing);
	EXPECT_EQ(2, st.track);
	EXPECT_EQ(150, st.start);
	EXPECT_EQ(75, st.duration);
	EXPECT_EQ(-1, st.numLoops);

	cd().stop();
	EXPECT_FALSE(cd().isPlaying());
	EXPECT_FALSE(_mixer->hasActiveChannelOfType(Audio::Mixer::kSoundMusic));
	EXPECT_EQ(0, _sys.stops);
}

TEST_F(AudioCDTest, StartFrameWithoutLoopsPlaysOnceToTheEnd) {
	cd().play(5, 0, 75, 0);
	const std::vector<int16_t> tail = decoded("track5.ogg", 1000, 1000);
	const std::vector<int16_t> got = mix(900);
	expectClose(tail, got.data(), got.size());
	EXPECT_TRUE(cd().isPlaying());
	// The mixer lets the channel go at the pass after the stream's end.
	mix(300);
	EXPECT_TRUE(silent(mix(100)));
	EXPECT_FALSE(cd().isPlaying());

	// The end is noticed by updateCD; from then on the queries go to the drive.
	EXPECT_EQ(0, _sys.driveCalls());
	cd().updateCD();
	EXPECT_EQ(0, _sys.updates);
	const AudioCDManager::Status st = cd().getStatus();
	EXPECT_EQ(1, _sys.polls);
	EXPECT_FALSE(st.playing);
	EXPECT_EQ(5, st.track);
	EXPECT_EQ(75, st.start);
	EXPECT_EQ(0, st.duration);
	EXPECT_EQ(0, st.numLoops);
	cd().updateCD();
	EXPECT_EQ(1, _sys.updates);
}

TEST_F(AudioCDTest, NoLoopsAndNoStartIsNoRequest) {
	cd().play(2, -1, 0, 0);
	mix(100);
	cd().play(5, 0, 0, 0);
	EXPECT_TRUE(cd().isPlaying());
	EXPECT_EQ(2, cd().getStatus().track);
	EXPECT_EQ(0, _sys.driveCalls());
	// Track 2 goes on where it was.
	const std::vector<int16_t> next = decoded("track2.ogg", 100, 100);
	const std::vector<int16_t> got = mix(100);
	expectClose(next, got.data(), got.size());
}

TEST_F(AudioCDTest, SecondNameAndWholeFileOnce) {
	// Only track03.mp3: found under the second name, played whole, once.
	cd().play(3, 1, 0, 0);
	EXPECT_TRUE(cd().isPlaying());
	const std::vector<int16_t> whole = decoded("track03.mp3", 0, 500);
	const std::vector<int16_t> got = mix(500);
	expectClose(whole, got.data(), got.size());
	mix(700);
	mix(10);
	EXPECT_FALSE(cd().isPlaying());
	EXPECT_TRUE(_sys.plays.empty());
}

TEST_F(AudioCDTest, ANewTrackStopsThePreviousOne) {
	cd().play(2, -1, 0, 0);
	mix(200);
	cd().play(5, 1, 75, 0);
	// Only track 5 from 1 s sounds, not the sum of both.
	const std::vector<int16_t> expected = decoded("track5.ogg", 1000, 300);
	const std::vector<int16_t> got = mix(300);
	expectClose(expected, got.data(), got.size());
	mix(800);
	mix(10);
	EXPECT_FALSE(cd().isPlaying());
	EXPECT_FALSE(_mixer->hasActiveChannelOfType(Audio::Mixer::kSoundMusic));
}

TEST_F(AudioCDTest, WithoutAFileTheDrivePlays) {
	_sys.drivePlaying = true;
	cd().play(9, 2, 30, 60);
	ASSERT_EQ(1u, _sys.plays.size());
	EXPECT_EQ(9, _sys.plays[0].track);
	EXPECT_EQ(2, _sys.plays[0].loops);
	EXPECT_EQ(30, _sys.plays[0].start);
	EXPECT_EQ(60, _sys.plays[0].duration);
	EXPECT_TRUE(cd().isPlaying());
	EXPECT_EQ(1, _sys.polls);
	cd().updateCD();
	EXPECT_EQ(1, _sys.updates);
	cd().stop();
	EXPECT_EQ(1, _sys.stops);

	// A file found later takes over from the drive.
	cd().play(5, 1, 0, 0);
	EXPECT_EQ(1u, _sys.plays.size());
	cd().stop();
	EXPECT_EQ(1, _sys.stops);
}

TEST_F(AudioCDTest, EmulationOnlyLeavesTheDriveAlone) {
	cd().play(9, 1, 0, 0, true);
	EXPECT_TRUE(_sys.plays.empty());
	EXPECT_TRUE(silent(mix(50)));
	EXPECT_FALSE(cd().isPlaying());
	EXPECT_EQ(1, _sys.polls);
}

TEST_F(AudioCDTest, TrackNamesAreNotCutShort) {
	// "track-2147483648" does not fit a 16-byte buffer with its terminator.
	cd().play(INT_MIN, 1, 0, 0);
	EXPECT_TRUE(_sys.plays.empty());
	EXPECT_TRUE(cd().isPlaying());
}

TEST_F(AudioCDTest, StartsBeyondTheEndAndAMixerNotReady) {
	// A start past the end of the file: refused by the looping stream and the mixer; nothing plays and
	// the next updateCD returns to the drive.
	TestSupport::stderrOf([&] { cd().play(5, 1, 75 * 10, 0); });
	EXPECT_FALSE(cd().isPlaying());
	EXPECT_TRUE(_sys.plays.empty());
	cd().updateCD();
	EXPECT_EQ(0, _sys.updates);
	cd().updateCD();
	EXPECT_EQ(1, _sys.updates);

	_mixer->setReady(false);
	cd().play(5, 1, 0, 0);
	EXPECT_FALSE(cd().isPlaying());
	EXPECT_TRUE(_sys.plays.empty());
}
