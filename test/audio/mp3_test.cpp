// The MP3 stream against files made by lame and a plain libmad decode written here: identical samples
// for stereo, mono and tagged files whatever the request sizes, the length from the header scan, the
// frame where playback resumes after seeks backwards and forwards, the end, and data that is no MP3.
#include <gtest/gtest.h>

#include <mad.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/mp3.h"
#include "core/memstream.h"
#include "test/audio/codec_tools.h"

namespace {

int16_t toInt16(mad_fixed_t sample) {
	int64_t s = (int64_t)sample + (1 << 12);
	if (s >= (1 << 28))
		s = (1 << 28) - 1;
	else if (s < -(1 << 28))
		s = -(1 << 28);
	return (int16_t)(s >> 13);
}

// What plain libmad makes of the whole file in one buffer (with the guard bytes behind it).
struct Reference {
	std::vector<int16_t> pcm;
	size_t frames = 0;  // decoded frames
	size_t headers = 0; // frame headers found by a header-only pass
	long lengthMs = 0;  // sum of the header durations, whole milliseconds
	int channels = 0, rate = 0;
	std::vector<mad_timer_t> frameEnds; // end time of each header, from the header pass
};

// Decodes from frame skip on, after passing the frames before it by their headers alone.
std::vector<int16_t> plainDecode(const std::vector<uint8_t> &file, size_t skip, size_t *frames = nullptr,
                                 int *channels = nullptr, int *rate = nullptr) {
	std::vector<uint8_t> buf(file);
	buf.resize(file.size() + MAD_BUFFER_GUARD, 0);
	mad_stream stream;
	mad_frame frame;
	mad_synth synth;
	mad_stream_init(&stream);
	mad_frame_init(&frame);
	mad_synth_init(&synth);
	mad_stream_buffer(&stream, buf.data(), buf.size());
	std::vector<int16_t> pcm;
	size_t decoded = 0;
	for (size_t i = 0; i < skip;) {
		if (mad_header_decode(&frame.header, &stream) == 0) {
			++i;
			continue;
		}
		if (!MAD_RECOVERABLE(stream.error))
			break;
	}
	frame.header.flags &= ~MAD_FLAG_INCOMPLETE; // the next frame decode reads its own header
	for (;;) {
		if (mad_frame_decode(&frame, &stream) != 0) {
			if (MAD_RECOVERABLE(stream.error))
				continue;
			break;
		}
		mad_synth_frame(&synth, &frame);
		++decoded;
		if (channels)
			*channels = synth.pcm.channels;
		if (rate)
			*rate = (int)synth.pcm.samplerate;
		for (unsigned i = 0; i < synth.pcm.length; ++i)
			for (unsigned c = 0; c < synth.pcm.channels; ++c)
				pcm.push_back(toInt16(synth.pcm.samples[c][i]));
	}
	mad_frame_finish(&frame);
	mad_stream_finish(&stream);
	if (frames)
		*frames = decoded;
	return pcm;
}

Reference reference(const std::vector<uint8_t> &file) {
	Reference r;
	r.pcm = plainDecode(file, 0, &r.frames, &r.channels, &r.rate);

	std::vector<uint8_t> buf(file);
	buf.resize(file.size() + MAD_BUFFER_GUARD, 0);
	mad_stream stream;
	mad_header header;
	mad_stream_init(&stream);
	mad_header_init(&header);
	mad_stream_buffer(&stream, buf.data(), buf.size());
	mad_timer_t total = mad_timer_zero;
	for (;;) {
		if (mad_header_decode(&header, &stream) != 0) {
			if (MAD_RECOVERABLE(stream.error))
				continue;
			break;
		}
		++r.headers;
		mad_timer_add(&total, header.duration);
		r.frameEnds.push_back(total);
	}
	mad_stream_finish(&stream);
	r.lengthMs = mad_timer_count(total, MAD_UNITS_MILLISECONDS);
	return r;
}

// The stream over a copy of the file.
struct Mp3 {
	std::vector<uint8_t> bytes;
	Audio::SeekableAudioStream *stream;

	explicit Mp3(const std::vector<uint8_t> &b) : bytes(b) {
		stream = Audio::makeMP3Stream(new Common::MemoryReadStream(bytes.data(), (uint32)bytes.size()),
		                              DisposeAfterUse::YES);
	}
	~Mp3() { delete stream; }
};

// Makes the MP3 files once for the whole suite.
class Mp3Test : public testing::Test {
protected:
	static void SetUpTestSuite() {
		_dir = new CodecTest::TempDir();
		if (!CodecTest::haveTool("sox") || !CodecTest::haveTool("lame"))
			return;
		const std::string wavS = _dir->path("s.wav"), wavM = _dir->path("m.wav");
		CodecTest::run("sox -n -r 44100 -c 2 -b 16 " + wavS +
		               " synth 3 sine 220-880 sine 330 remix 1,2v0.3 2,1v0.3 gain -4");
		CodecTest::run("sox -n -r 22050 -c 1 -b 16 " + wavM + " synth 2 pluck 440 gain -6");
		CodecTest::run("lame --quiet -b 128 " + wavS + " " + _dir->path("s.mp3"));
		CodecTest::run("lame --quiet --nores -b 160 " + wavS + " " + _dir->path("nores.mp3"));
		CodecTest::run("lame --quiet -m m -b 64 " + wavM + " " + _dir->path("m.mp3"));
		CodecTest::run("lame --quiet -b 96 --add-id3v2 --tt \"Title of the test piece\" " + wavM + " " +
		               _dir->path("tag.mp3"));
	}
	static void TearDownTestSuite() {
		delete _dir;
		_dir = nullptr;
	}
	void SetUp() override { REQUIRE_TOOLS("sox", "lame"); }

	static std::vector<uint8_t> file(const char *name) {
		return TestSupport::readFileBytes(_dir->path(name));
	}

	static CodecTest::TempDir *_dir;
};

CodecTest::TempDir *Mp3Test::_dir = nullptr;

} // namespace

TEST_F(Mp3Test, DecodesLikePlainLibmad) {
	struct Case {
		const char *name;
		bool stereo;
		int rate;
	};
	const Case cases[] = {{"s.mp3", true, 44100}, {"m.mp3", false, 22050}, {"tag.mp3", false, 22050}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<uint8_t> bytes = file(c.name);
		ASSERT_FALSE(bytes.empty());
		const Reference ref = reference(bytes);
		ASSERT_GT(ref.frames, 10u);
		EXPECT_EQ(ref.headers, ref.frames);

		// Request sizes that split frames and (for stereo) sample pairs anywhere.
		for (int chunk : {4096, 777, 1}) {
			Mp3 m(bytes);
			ASSERT_NE(nullptr, m.stream);
			EXPECT_EQ(c.stereo, m.stream->isStereo());
			EXPECT_EQ(c.rate, m.stream->getRate());
			EXPECT_EQ(Audio::Timestamp((uint32)ref.lengthMs, (uint32)c.rate), m.stream->getLength());
			const std::vector<int16_t> got = CodecTest::drain(*m.stream, chunk);
			EXPECT_EQ(ref.pcm.size(), got.size()) << "chunk " << chunk;
			EXPECT_TRUE(ref.pcm == got) << "chunk " << chunk;
			EXPECT_TRUE(m.stream->endOfData());
			int16 buf[4];
			EXPECT_EQ(0, m.stream->readBuffer(buf, 4));
		}
	}
}

TEST_F(Mp3Test, LengthCountsEveryFrame) {
	const std::vector<uint8_t> bytes = file("s.mp3");
	const Reference ref = reference(bytes);
	Mp3 m(bytes);
	ASSERT_NE(nullptr, m.stream);
	// N frames of 1152 samples at 44100 Hz, down to whole milliseconds.
	EXPECT_EQ((int)(ref.headers * 1152 * 1000 / 44100), m.stream->getLength().msecs());
	EXPECT_EQ(44100u, m.stream->getLength().framerate());
	EXPECT_EQ(ref.frames * 1152 * 2, ref.pcm.size());
}

// After a seek, output resumes at the start of the frame that holds the time, with exactly the samples
// of a decode of the whole file from there on. A normal lame file takes frame data from the frames
// before (the bit reservoir), which a decode starting at the frame itself lacks.
TEST_F(Mp3Test, SeekBackwardsResumesAtTheFrameOfTheTimeAsAWholeDecodeHasIt) {
	for (const char *name : {"s.mp3", "nores.mp3"}) {
		SCOPED_TRACE(name);
		const std::vector<uint8_t> bytes = file(name);
		const Reference ref = reference(bytes);
		Mp3 m(bytes);
		ASSERT_NE(nullptr, m.stream);
		// Play past the point first, so that the seek has to start over.
		std::vector<int16_t> scratch(44100 * 2 * 3 / 2);
		ASSERT_EQ((int)scratch.size(), m.stream->readBuffer(scratch.data(), (int)scratch.size()));

		struct Case {
			uint32_t ms;
			size_t frame; // the frame that holds the time
		};
		// Frames last 1152 / 44100 s = 26.12 ms.
		const Case cases[] = {{1000, 38}, {60, 2}, {0, 0}, {27, 1}, {26, 0}, {130, 4}, {1200, 45}};
		for (const Case &c : cases) {
			SCOPED_TRACE(c.ms);
			ASSERT_TRUE(m.stream->seek(c.ms));
			const std::vector<int16_t> got = CodecTest::drain(*m.stream, 3000);
			ASSERT_EQ((ref.frames - c.frame) * 1152 * 2, got.size());
			EXPECT_TRUE(std::equal(got.begin(), got.end(), ref.pcm.begin() + c.frame * 1152 * 2));
		}
		// The reservoir matters for this file: libmad after passing the frames by their headers alone
		// decodes the frame sought differently.
		if (std::string(name) == "s.mp3") {
			const std::vector<int16_t> late = plainDecode(bytes, 38);
			EXPECT_FALSE(std::equal(late.begin(), late.begin() + 1152 * 2, ref.pcm.begin() + 38 * 1152 * 2));
		}
	}
}

TEST_F(Mp3Test, SeekForwardWhilePlaying) {
	for (const char *name : {"s.mp3", "nores.mp3"}) {
		SCOPED_TRACE(name);
		const std::vector<uint8_t> bytes = file(name);
		const Reference ref = reference(bytes);
		Mp3 m(bytes);
		ASSERT_NE(nullptr, m.stream);
		std::vector<int16_t> scratch(44100 * 2 * 3 / 2 + 3); // 1.5 s and an odd sample
		m.stream->readBuffer(scratch.data(), (int)scratch.size());

		// 2.5 s lies in frame 95 (2481.6 ms to 2507.8 ms); 2.51 s in the next one, right after the
		// frame just decoded.
		ASSERT_TRUE(m.stream->seek(2500));
		std::vector<int16_t> got(1152 * 2);
		ASSERT_EQ((int)got.size(), m.stream->readBuffer(got.data(), (int)got.size()));
		EXPECT_TRUE(std::equal(got.begin(), got.end(), ref.pcm.begin() + 95 * 1152 * 2));
		ASSERT_TRUE(m.stream->seek(2510));
		got = CodecTest::drain(*m.stream, 1000);
		ASSERT_EQ((ref.frames - 96) * 1152 * 2, got.size());
		EXPECT_TRUE(std::equal(got.begin(), got.end(), ref.pcm.begin() + 96 * 1152 * 2));
	}
}

TEST_F(Mp3Test, EndRewindAndSeeksOutside) {
	const std::vector<uint8_t> bytes = file("s.mp3");
	Mp3 m(bytes);
	ASSERT_NE(nullptr, m.stream);
	const std::vector<int16_t> first = CodecTest::drain(*m.stream, 5000);

	// Rewinding an ended stream plays it again from its first sample.
	EXPECT_TRUE(m.stream->rewind());
	EXPECT_FALSE(m.stream->endOfData());
	EXPECT_TRUE(first == CodecTest::drain(*m.stream, 3333));

	// Seeking to exactly the length ends the stream and succeeds.
	EXPECT_TRUE(m.stream->seek(0u));
	EXPECT_TRUE(m.stream->seek(m.stream->getLength()));
	EXPECT_TRUE(m.stream->endOfData());
	int16 buf[8];
	EXPECT_EQ(0, m.stream->readBuffer(buf, 8));

	// A time beyond the length is refused and changes nothing.
	EXPECT_TRUE(m.stream->seek(0u));
	std::vector<int16_t> head(1000);
	ASSERT_EQ(1000, m.stream->readBuffer(head.data(), 1000));
	EXPECT_FALSE(m.stream->seek(m.stream->getLength().addFrames(1)));
	std::vector<int16_t> next(1000);
	ASSERT_EQ(1000, m.stream->readBuffer(next.data(), 1000));
	EXPECT_TRUE(std::equal(next.begin(), next.end(), first.begin() + 1000));
}

TEST_F(Mp3Test, DataThatIsNoMp3GivesNull) {
	std::vector<std::vector<uint8_t>> inputs;
	inputs.push_back({});
	inputs.push_back(std::vector<uint8_t>(5000, 0));
	std::vector<uint8_t> text;
	for (int i = 0; i < 3000; ++i)
		text.push_back((uint8_t)("plain text, no frames here. "[i % 28]));
	inputs.push_back(text);
	for (size_t i = 0; i < inputs.size(); ++i) {
		SCOPED_TRACE(i);
		Mp3 m(inputs[i]);
		EXPECT_EQ(nullptr, m.stream);
	}
}
