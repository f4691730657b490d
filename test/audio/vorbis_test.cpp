// The Ogg Vorbis stream against files made by oggenc and decoded by oggdec: samples within a few LSB
// (Tremor is an integer decoder) and lengths exactly, channels and rates, requests across refills, the
// end, seeking and rewinding, failed seeks of the source, and data that is no Ogg Vorbis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/vorbis.h"
#include "core/memstream.h"
#include "test/audio/codec_tools.h"
#include "test/support/capture_output.h"
#include "test/support/test_streams.h"

using TestSupport::stderrOf;

namespace {

// The stream over a copy of the file, through a source that can refuse seeks.
struct Ogg {
	TestSupport::ScriptedReadStream *source;
	Audio::SeekableAudioStream *stream;
	bool deleted = false;
	std::string warnings;

	explicit Ogg(const std::vector<uint8_t> &b) {
		source = new TestSupport::ScriptedReadStream(b);
		source->deletedFlag = &deleted;
		warnings = stderrOf([&] { stream = Audio::makeVorbisStream(source, DisposeAfterUse::YES); });
	}
	~Ogg() { delete stream; }
};

class VorbisTest : public testing::Test {
protected:
	struct Fixture {
		std::vector<uint8_t> ogg;
		std::vector<int16_t> pcm; // as oggdec decodes it
	};

	static void SetUpTestSuite() {
		_dir = new CodecTest::TempDir();
		if (!CodecTest::haveTool("sox") || !CodecTest::haveTool("oggenc") || !CodecTest::haveTool("oggdec"))
			return;
		make("s", "-r 44100 -c 2", "synth 3 sine 220-880 sine 330 remix 1,2v0.3 2,1v0.3 gain -4");
		make("m", "-r 22050 -c 1", "synth 2.5 pluck 440 gain -6");
		make("three", "-r 16000 -c 3", "synth 0.5 sine 300 sine 400 sine 500 gain -6");
	}
	static void TearDownTestSuite() {
		delete _dir;
		_dir = nullptr;
	}
	void SetUp() override { REQUIRE_TOOLS("sox", "oggenc", "oggdec"); }

	static void make(const std::string &name, const std::string &format, const std::string &synth) {
		const std::string wav = _dir->path(name + ".wav"), ogg = _dir->path(name + ".ogg"),
		                  raw = _dir->path(name + ".raw");
		CodecTest::run("sox -n " + format + " -b 16 " + wav + " " + synth);
		CodecTest::run("oggenc -Q -q 4 -o " + ogg + " " + wav);
		CodecTest::run("oggdec -Q -R -o " + raw + " " + ogg);
	}

	static Fixture fixture(const std::string &name) {
		Fixture f;
		f.ogg = TestSupport::readFileBytes(_dir->path(name + ".ogg"));
		f.pcm = CodecTest::s16le(TestSupport::readFileBytes(_dir->path(name + ".raw")));
		return f;
	}

	static CodecTest::TempDir *_dir;
};

CodecTest::TempDir *VorbisTest::_dir = nullptr;

const int kTolerance = 4; // LSB between Tremor and the floating-point decoder

} // namespace

TEST_F(VorbisTest, DecodesLikeOggdec) {
	struct Case {
		const char *name;
		bool stereo;
		int rate;
		uint32_t lengthMs;
	};
	const Case cases[] = {{"s", true, 44100, 3000}, {"m", false, 22050, 2500}, {"three", true, 16000, 500}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Fixture f = fixture(c.name);
		ASSERT_FALSE(f.ogg.empty());
		ASSERT_FALSE(f.pcm.empty());
		Ogg o(f.ogg);
		ASSERT_NE(nullptr, o.stream) << o.warnings;
		EXPECT_EQ(c.stereo, o.stream->isStereo());
		EXPECT_EQ(c.rate, o.stream->getRate());
		EXPECT_EQ(Audio::Timestamp(c.lengthMs, (uint32)c.rate), o.stream->getLength());

		const std::vector<int16_t> got = CodecTest::drain(*o.stream, 3001);
		ASSERT_EQ(f.pcm.size(), got.size());
		EXPECT_LE(CodecTest::maxDiff(got.data(), f.pcm.data(), got.size()), kTolerance);
		EXPECT_TRUE(o.stream->endOfData());
	}
}

TEST_F(VorbisTest, RequestsAcrossRefillsAndTheEnd) {
	const Fixture f = fixture("s");
	Ogg o(f.ogg);
	ASSERT_NE(nullptr, o.stream);
	// One request larger than the buffer of 4096 samples is served whole.
	std::vector<int16_t> buf(10000);
	ASSERT_EQ(10000, o.stream->readBuffer(buf.data(), 10000));
	EXPECT_LE(CodecTest::maxDiff(buf.data(), f.pcm.data(), 10000), kTolerance);

	// Up to the end: the last samples, then 0, and the stream has ended.
	const size_t left = f.pcm.size() - 10000;
	std::vector<int16_t> rest(left + 500);
	EXPECT_EQ((int)left, o.stream->readBuffer(rest.data(), (int)rest.size()));
	EXPECT_LE(CodecTest::maxDiff(rest.data(), f.pcm.data() + 10000, left), kTolerance);
	EXPECT_TRUE(o.stream->endOfData());
	EXPECT_EQ(0, o.stream->readBuffer(rest.data(), 10));
}

TEST_F(VorbisTest, SeekAndRewind) {
	const Fixture f = fixture("s");
	Ogg o(f.ogg);
	ASSERT_NE(nullptr, o.stream);
	const std::vector<int16_t> first = CodecTest::drain(*o.stream, 4096);

	// Rewinding after the end replays the file from its first sample.
	EXPECT_TRUE(o.stream->rewind());
	EXPECT_TRUE(first == CodecTest::drain(*o.stream, 1234));

	struct Case {
		uint32_t ms;
		size_t frame;
	};
	const Case cases[] = {{1000, 44100}, {0, 0}, {2500, 110250}, {1, 44}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ms);
		ASSERT_TRUE(o.stream->seek(c.ms));
		const std::vector<int16_t> got = CodecTest::drain(*o.stream, 5000);
		ASSERT_EQ(f.pcm.size() - c.frame * 2, got.size());
		EXPECT_LE(CodecTest::maxDiff(got.data(), f.pcm.data() + c.frame * 2, got.size()), kTolerance);
	}
}

TEST_F(VorbisTest, FailedSeeksOfTheSourceAreFailures) {
	const Fixture f = fixture("s");
	Ogg o(f.ogg);
	ASSERT_NE(nullptr, o.stream);
	std::vector<int16_t> buf(2000);
	o.stream->readBuffer(buf.data(), 2000);

	// The source can no longer seek: Tremor must hear of it, and the seek fails at the end.
	o.source->refuseSeeks(true);
	bool ok = true;
	const std::string warnings = stderrOf([&] { ok = o.stream->seek(1500u); });
	EXPECT_FALSE(ok);
	EXPECT_NE(std::string::npos, warnings.find("WARNING: Error seeking in Vorbis stream (")) << warnings;
	EXPECT_TRUE(o.stream->endOfData());

	EXPECT_EQ(0, o.stream->readBuffer(buf.data(), 2000));

	// A source that cannot seek at all does not open as seekable; a seek then fails cleanly.
	TestSupport::ScriptedReadStream *noSeek = new TestSupport::ScriptedReadStream(f.ogg);
	noSeek->refuseSeeks(true);
	Audio::SeekableAudioStream *s = nullptr;
	stderrOf([&] { s = Audio::makeVorbisStream(noSeek, DisposeAfterUse::YES); });
	if (s) {
		stderrOf([&] { EXPECT_FALSE(s->seek(1000u)); });
		delete s;
	}
}

TEST_F(VorbisTest, DataThatIsNoVorbisGivesNull) {
	std::vector<uint8_t> text;
	for (int i = 0; i < 3000; ++i)
		text.push_back((uint8_t)("plain text, no pages here. "[i % 27]));
	std::vector<uint8_t> truncated = fixture("m").ogg;
	truncated.resize(60);
	for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>(), text, truncated}) {
		Ogg o(bytes);
		EXPECT_EQ(nullptr, o.stream);
		EXPECT_TRUE(o.deleted); // handed over with YES
		EXPECT_NE(std::string::npos, o.warnings.find("WARNING: Could not create Vorbis stream ("))
		    << o.warnings;
	}

	// With NO the source stays the caller's.
	TestSupport::ScriptedReadStream kept(text);
	bool deleted = false;
	kept.deletedFlag = &deleted;
	stderrOf([&] { EXPECT_EQ(nullptr, Audio::makeVorbisStream(&kept, DisposeAfterUse::NO)); });
	EXPECT_FALSE(deleted);
	kept.deletedFlag = nullptr;
}
