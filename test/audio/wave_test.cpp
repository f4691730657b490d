// WAVE loader: PCM files made by sox decoded sample for sample against sox; IMA ADPCM and MS ADPCM
// files made by sox and ffmpeg against ffmpeg's decode; header parsing (format chunk sizes, skipped
// chunks, refusals and their messages, chunk walks that cannot loop, clamped sizes); ownership, rate 0,
// rewinding and looping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/decoders/wave.h"
#include "core/debug.h"
#include "test/audio/decoder_test_util.h"
#include "test/support/byte_writers.h"
#include "test/support/child_process.h"
#include "test/support/test_streams.h"

using DecoderTest::memoryStream;
using DecoderTest::readAll;

namespace {

using TestSupport::putLE16;
using TestSupport::putLE32;
using TestSupport::putTag;

struct Format {
	uint16 tag;
	uint16 channels;
	uint32 rate;
	uint32 avgBytesPerSec;
	uint16 blockAlign;
	uint16 bits;
};

const Format kPcm16Stereo = {1, 2, 22050, 88200, 4, 16};

// A WAVE file: RIFF header (length from the content unless given), a format chunk with extra bytes
// after its 16 fixed ones, then the chunks already laid out in body.
std::vector<uint8_t> wave(const Format &f, const std::vector<uint8_t> &body, size_t fmtExtra = 0,
                          int64_t riffLength = -1) {
	std::vector<uint8_t> v;
	putTag(v, "RIFF");
	putLE32(v, riffLength >= 0 ? (uint32)riffLength : (uint32)(4 + 8 + 16 + fmtExtra + body.size()));
	putTag(v, "WAVE");
	putTag(v, "fmt ");
	putLE32(v, (uint32)(16 + fmtExtra));
	putLE16(v, f.tag);
	putLE16(v, f.channels);
	putLE32(v, f.rate);
	putLE32(v, f.avgBytesPerSec);
	putLE16(v, f.blockAlign);
	putLE16(v, f.bits);
	v.insert(v.end(), fmtExtra, 0xEE);
	v.insert(v.end(), body.begin(), body.end());
	return v;
}

std::vector<uint8_t> chunk(const char *id, const std::vector<uint8_t> &data, int64_t length = -1) {
	return TestSupport::chunk(TestSupport::Endian::kLittle, id, data, false, length);
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

struct Info {
	bool ok = false;
	int size = -1, rate = -1;
	byte flags = 0xFF;
	uint16 tag = 0xFFFF;
	int blockAlign = -1;
	int32 pos = -1;
};

Info load(const std::vector<uint8_t> &file) {
	Info info;
	Common::MemoryReadStream s(file.data(), (uint32)file.size());
	info.ok = Audio::loadWAVFromStream(s, info.size, info.rate, info.flags, &info.tag, &info.blockAlign);
	info.pos = s.pos();
	return info;
}

TEST(WaveTest, HeaderLayouts) {
	const std::vector<uint8_t> samples = TestSupport::countingBytes(40);
	const byte stereo16 = Audio::kRaw16Bits | Audio::kRawLittleEndian | Audio::kRawStereo;
	struct Case {
		const char *name;
		std::vector<uint8_t> file;
		byte flags;
		int rate;
		int size;
		int32 pos;
	};
	const Case cases[] = {
	    {"plain 44-byte header", wave(kPcm16Stereo, chunk("data", samples)), stereo16, 22050, 40, 44},
	    // The 2-byte extra count of an 18-byte format chunk is skipped: the next header is at 38.
	    {"format chunk of 18", wave(kPcm16Stereo, chunk("data", samples), 2), stereo16, 22050, 40, 46},
	    {"LIST before data",
	     wave(kPcm16Stereo, chunk("LIST", {'I', 'N', 'F', 'O', 1, 2}) + chunk("data", samples)), stereo16,
	     22050, 40, 58},
	    {"fact before data", wave(kPcm16Stereo, chunk("fact", {0x10, 0, 0, 0}) + chunk("data", samples)),
	     stereo16, 22050, 40, 56},
	    // No pad byte after an odd length: the data header follows the 3 bytes directly.
	    {"odd chunk", wave(kPcm16Stereo, chunk("junk", {1, 2, 3}) + chunk("data", samples)), stereo16, 22050,
	     40, 55},
	    {"8-bit mono", wave({1, 1, 8000, 8000, 1, 8}, chunk("data", samples)), Audio::kRawUnsigned, 8000, 40,
	     44},
	    {"16-bit mono", wave({1, 1, 44100, 88200, 2, 16}, chunk("data", samples)),
	     Audio::kRaw16Bits | Audio::kRawLittleEndian, 44100, 40, 44},
	    {"4-bit IMA stereo", wave({17, 2, 11025, 11100, 2048, 4}, chunk("data", samples)),
	     Audio::kRaw16Bits | Audio::kRawStereo, 11025, 40, 44},
	    {"8-bit MS ADPCM", wave({2, 1, 11025, 11100, 256, 8}, chunk("data", samples)), Audio::kRawUnsigned,
	     11025, 40, 44},
	    // A data length beyond the stream is cut to what the stream holds.
	    {"data longer than the file", wave(kPcm16Stereo, chunk("data", samples, 1000)), stereo16, 22050, 40,
	     44},
	    {"data length near 4 GiB", wave(kPcm16Stereo, chunk("data", samples, 0xFFFFFFF0)), stereo16, 22050,
	     40, 44},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Info info = load(c.file);
		ASSERT_TRUE(info.ok);
		EXPECT_EQ(info.flags, c.flags);
		EXPECT_EQ(info.rate, c.rate);
		EXPECT_EQ(info.size, c.size);
		EXPECT_EQ(info.pos, c.pos);
	}

	// The parse starts where the stream stands, and the RIFF length counts from there.
	std::vector<uint8_t> shifted(7, 0x42);
	shifted = shifted + wave(kPcm16Stereo, chunk("fact", {0, 0, 0, 0}) + chunk("data", samples));
	Common::MemoryReadStream s(shifted.data(), (uint32)shifted.size());
	s.seek(7);
	int size, rate;
	byte flags;
	ASSERT_TRUE(Audio::loadWAVFromStream(s, size, rate, flags));
	EXPECT_EQ(s.pos(), 7 + 56);
	EXPECT_EQ(size, 40);
}

TEST(WaveTest, Refusals) {
	const std::vector<uint8_t> data = chunk("data", {1, 2, 3, 4});
	std::vector<uint8_t> noRiff = wave(kPcm16Stereo, data);
	noRiff[0] = 'X';
	std::vector<uint8_t> noWave = wave(kPcm16Stereo, data);
	noWave[8] = 'w';
	std::vector<uint8_t> noFmt = wave(kPcm16Stereo, data);
	noFmt[12] = 'F';
	std::vector<uint8_t> shortFmt = wave(kPcm16Stereo, data);
	shortFmt[16] = 15;

	struct Case {
		const char *name;
		std::vector<uint8_t> file;
		const char *message;
		int tag;        // the format tag stored through the pointer, -1: not reached
		int blockAlign; // likewise
	};
	const Case cases[] = {
	    {"empty", {}, "getWavInfo: No 'RIFF' header", -1, -1},
	    {"no RIFF", noRiff, "getWavInfo: No 'RIFF' header", -1, -1},
	    {"no WAVE", noWave, "getWavInfo: No 'WAVE' header", -1, -1},
	    {"no fmt", noFmt, "getWavInfo: No 'fmt' header", -1, -1},
	    {"short fmt", shortFmt, "getWavInfo: 'fmt' header is too short", -1, -1},
	    {"float", wave({3, 2, 44100, 352800, 8, 32}, data),
	     "getWavInfo: only PCM, MS ADPCM or IMA ADPCM data is supported (type 3)", 3, 8},
	    {"4-bit PCM", wave({1, 1, 8000, 4000, 1, 4}, data), "getWavInfo: unsupported bitsPerSample 4", 1, 1},
	    {"24-bit PCM", wave({1, 1, 8000, 24000, 3, 24}, data), "getWavInfo: unsupported bitsPerSample 24", 1,
	     3},
	    {"three channels", wave({1, 3, 8000, 48000, 6, 16}, data),
	     "getWavInfo: unsupported number of channels 3", 1, 6},
	    {"no channels", wave({1, 0, 8000, 0, 0, 16}, data), "getWavInfo: unsupported number of channels 0", 1,
	     0},
	    {"no data chunk", wave(kPcm16Stereo, chunk("LIST", {1, 2, 3, 4})),
	     "getWavInfo: Can't find 'data' chunk", 1, 4},
	    // The RIFF length ends the search before the data chunk.
	    {"RIFF too short", wave(kPcm16Stereo, chunk("fact", {1, 2, 3, 4}) + data, 0, 30),
	     "getWavInfo: Can't find 'data' chunk", 1, 4},
	    // Lengths that would jump past the end, or backwards if taken as signed, end the walk.
	    {"huge chunk", wave(kPcm16Stereo, chunk("junk", {}, 0xFFFFFFF8) + data),
	     "getWavInfo: Can't find 'data' chunk", 1, 4},
	    {"negative chunk", wave(kPcm16Stereo, chunk("junk", {}, 0x80000000) + data),
	     "getWavInfo: Can't find 'data' chunk", 1, 4},
	    {"minus eight", wave(kPcm16Stereo, chunk("junk", {}, 0xFFFFFFF8) + data, 0, 0xFFFFFFFF),
	     "getWavInfo: Can't find 'data' chunk", 1, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestSupport::ChildResult r = TestSupport::runInChild([&c] {
			Info info;
			Common::MemoryReadStream s(c.file.data(), (uint32)c.file.size());
			uint16 tag = 0xFFFF;
			int blockAlign = -1;
			if (Audio::loadWAVFromStream(s, info.size, info.rate, info.flags, &tag, &blockAlign))
				exit(2);
			if (tag != (uint16)c.tag || blockAlign != c.blockAlign)
				exit(3);
		});
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(r.exitStatus, 0);
		EXPECT_EQ(r.err, std::string("WARNING: ") + c.message + "!\n");
	}

	// A format chunk length beyond the stream is a missing data chunk too.
	std::vector<uint8_t> hugeFmt = wave(kPcm16Stereo, data);
	hugeFmt[16] = 0xF0;
	hugeFmt[19] = 0x7F;
	EXPECT_FALSE(load(hugeFmt).ok);
}

TEST(WaveTest, InconsistentBlockAlignIsOnlyReportedForNonMSADPCM) {
	struct Case {
		Format format;
		const char *expected;
	};
	const Case cases[] = {
	    {{1, 2, 22050, 88200, 4, 16}, ""},
	    {{1, 2, 22050, 88200, 3, 16},
	     "getWavInfo: blockAlign is invalid\ngetWavInfo: avgBytesPerSec is invalid\n"},
	    {{1, 2, 22050, 12345, 4, 16}, "getWavInfo: avgBytesPerSec is invalid\n"},
	    {{2, 2, 22050, 12345, 1024, 4}, ""},
	    {{17, 1, 22050, 22050 * 256, 256, 4}, "getWavInfo: blockAlign is invalid\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		const std::vector<uint8_t> file = wave(c.format, chunk("data", {0, 0, 0, 0}));
		TestSupport::ChildResult r = TestSupport::runInChild([&file] {
			gDebugLevel = 0;
			Common::MemoryReadStream s(file.data(), (uint32)file.size());
			int size, rate;
			byte flags;
			if (!Audio::loadWAVFromStream(s, size, rate, flags))
				exit(2);
		});
		EXPECT_EQ(r.exitStatus, 0);
		EXPECT_EQ(r.out, c.expected);
	}
}

TEST(WaveTest, MakeWAVStreamOwnership) {
	// A refused file is deleted with YES and left alone with NO.
	std::vector<uint8_t> bad = wave(kPcm16Stereo, chunk("data", {1, 2, 3, 4}));
	bad[0] = 'r';
	bool deleted = false;
	TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(bad);
	src->deletedFlag = &deleted;
	EXPECT_EQ(Audio::makeWAVStream(src, DisposeAfterUse::YES), nullptr);
	EXPECT_TRUE(deleted);

	deleted = false;
	src = new TestSupport::ScriptedReadStream(bad);
	src->deletedFlag = &deleted;
	EXPECT_EQ(Audio::makeWAVStream(src, DisposeAfterUse::NO), nullptr);
	EXPECT_FALSE(deleted);
	delete src;

	EXPECT_EQ(Audio::makeWAVStream(nullptr, DisposeAfterUse::YES), nullptr);

	// PCM: the samples are read out and the stream is deleted right away with YES.
	const std::vector<uint8_t> good =
	    wave({1, 1, 8000, 16000, 2, 16}, chunk("data", {0x01, 0x02, 0xFF, 0x7F}));
	deleted = false;
	src = new TestSupport::ScriptedReadStream(good);
	src->deletedFlag = &deleted;
	Audio::RewindableAudioStream *s = Audio::makeWAVStream(src, DisposeAfterUse::YES);
	ASSERT_NE(s, nullptr);
	EXPECT_TRUE(deleted);
	EXPECT_EQ(readAll(s, 10), (std::vector<int16>{0x0201, 0x7FFF}));
	delete s;

	// With NO the caller's stream stands after the data.
	TestSupport::ScriptedReadStream kept(good);
	s = Audio::makeWAVStream(&kept, DisposeAfterUse::NO);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(kept.pos(), (int32)good.size());
	delete s;
}

TEST(WaveTest, RateZeroIsRefused) {
	for (uint16 tag : {1, 2, 17}) {
		SCOPED_TRACE(tag);
		const std::vector<uint8_t> file =
		    wave({tag, 1, 0, 0, (uint16)(tag == 1 ? 2 : 256), (uint16)(tag == 1 ? 16 : 4)},
		         chunk("data", {1, 2, 3, 4}));
		TestSupport::ChildResult r = TestSupport::runInChild([&file] {
			bool deleted = false;
			TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(file);
			src->deletedFlag = &deleted;
			if (Audio::makeWAVStream(src, DisposeAfterUse::YES) != nullptr || !deleted)
				exit(2);
		});
		EXPECT_EQ(r.exitStatus, 0);
		EXPECT_EQ(r.err, "WARNING: makeWAVStream: invalid sample rate 0!\n");
	}
}

TEST(WaveTest, ShortDataPlaysOnlyWhatIsThere) {
	// The data chunk promises 1000 bytes; 6 are there.
	const std::vector<uint8_t> file =
	    wave({1, 1, 8000, 16000, 2, 16}, chunk("data", {0x10, 0x00, 0x20, 0x00, 0x30, 0x00}, 1000));
	Audio::RewindableAudioStream *s = Audio::makeWAVStream(memoryStream(file), DisposeAfterUse::YES);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(readAll(s, 100), (std::vector<int16>{0x10, 0x20, 0x30}));
	delete s;
}

class WaveToolTest : public testing::Test {
protected:
	void SetUp() override {
		if (!DecoderTest::toolAvailable("sox --version") || !DecoderTest::toolAvailable("ffmpeg -version"))
			GTEST_SKIP() << "sox and ffmpeg are needed";
		ASSERT_TRUE(_dir.ok());
	}

	// A test signal: tones, noise, and a loud square part that drives the predictors to the limits.
	std::string source(int channels, int rate) {
		const std::string path =
		    _dir.path("src" + std::to_string(channels) + "_" + std::to_string(rate) + ".wav");
		const std::string tone = _dir.path("tone.wav"), noise = _dir.path("noise.wav"),
		                  loud = _dir.path("loud.wav");
		const std::string c = " -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 ";
		EXPECT_TRUE(DecoderTest::run("sox -R -n" + c + "'" + tone + "' synth 0.3 sine 440 sine 1230"));
		EXPECT_TRUE(DecoderTest::run("sox -R -n" + c + "'" + noise + "' synth 0.2 whitenoise vol 0.5"));
		EXPECT_TRUE(DecoderTest::run("sox -R -n" + c + "'" + loud + "' synth 0.1 square 200"));
		EXPECT_TRUE(DecoderTest::run("sox '" + tone + "' '" + noise + "' '" + loud + "' '" + path + "'"));
		return path;
	}

	std::vector<int16> decodeWithFfmpeg(const std::string &file) {
		const std::string out = file + ".ref.raw";
		EXPECT_TRUE(
		    DecoderTest::run("ffmpeg -nostdin -y -i '" + file + "' -f s16le -c:a pcm_s16le '" + out + "'"));
		return DecoderTest::readS16LE(out);
	}

	std::vector<int16> decodeWithSox(const std::string &file) {
		const std::string out = file + ".ref.raw";
		EXPECT_TRUE(DecoderTest::run("sox -D '" + file + "' -t raw -e signed -b 16 -L '" + out + "'"));
		return DecoderTest::readS16LE(out);
	}

	DecoderTest::TempDir _dir;
};

TEST_F(WaveToolTest, PcmMatchesSox) {
	struct Case {
		int bits;
		int channels;
		int rate;
		byte flags;
	};
	const Case cases[] = {
	    {8, 1, 11025, Audio::kRawUnsigned},
	    {8, 2, 22050, Audio::kRawUnsigned | Audio::kRawStereo},
	    {16, 1, 8000, Audio::kRaw16Bits | Audio::kRawLittleEndian},
	    {16, 2, 44100, Audio::kRaw16Bits | Audio::kRawLittleEndian | Audio::kRawStereo},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
		const std::string file =
		    _dir.path("pcm" + std::to_string(c.bits) + "_" + std::to_string(c.channels) + ".wav");
		ASSERT_TRUE(DecoderTest::run("sox -D '" + source(c.channels, c.rate) + "' -b " +
		                             std::to_string(c.bits) +
		                             (c.bits == 8 ? " -e unsigned '" : " -e signed '") + file + "'"));
		const std::vector<int16> expected = decodeWithSox(file);
		const std::vector<uint8_t> bytes = TestSupport::readFileBytes(file);
		ASSERT_FALSE(expected.empty());

		const Info info = load(bytes);
		ASSERT_TRUE(info.ok);
		EXPECT_EQ(info.flags, c.flags);
		EXPECT_EQ(info.rate, c.rate);
		EXPECT_EQ(info.tag, 1);
		EXPECT_EQ(info.size, (int)expected.size() * c.bits / 8);

		Audio::RewindableAudioStream *s = Audio::makeWAVStream(memoryStream(bytes), DisposeAfterUse::YES);
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(s->getRate(), c.rate);
		EXPECT_EQ(s->isStereo(), c.channels == 2);
		EXPECT_EQ(readAll(s, 1001), expected);
		ASSERT_TRUE(s->rewind());
		EXPECT_EQ(readAll(s, 4096), expected);
		delete s;
	}
}

TEST_F(WaveToolTest, AdpcmMatchesFfmpeg) {
	struct Case {
		const char *name;
		const char *encode; // %in and %out stand for the source and the encoded file
		bool ima;
	};
	const Case cases[] = {
	    {"sox ima", "sox -D '%in' -e ima-adpcm '%out'", true},
	    {"sox ms", "sox -D '%in' -e ms-adpcm '%out'", false},
	    {"ffmpeg ima", "ffmpeg -nostdin -y -i '%in' -c:a adpcm_ima_wav '%out'", true},
	    {"ffmpeg ms", "ffmpeg -nostdin -y -i '%in' -c:a adpcm_ms '%out'", false},
	    {"ffmpeg ima 1024", "ffmpeg -nostdin -y -i '%in' -c:a adpcm_ima_wav -block_size 1024 '%out'", true},
	};
	for (int channels : {1, 2}) {
		const std::string in = source(channels, 22050);
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << c.name << ", " << channels << " channels");
			const std::string out = _dir.path(std::string(c.name) + std::to_string(channels) + ".wav");
			std::string cmd = c.encode;
			cmd.replace(cmd.find("%in"), 3, in);
			cmd.replace(cmd.find("%out"), 4, out);
			ASSERT_TRUE(DecoderTest::run(cmd)) << cmd;
			const std::vector<uint8_t> bytes = TestSupport::readFileBytes(out);
			const Info info = load(bytes);
			ASSERT_TRUE(info.ok);
			EXPECT_EQ(info.tag, c.ima ? 17 : 2);
			EXPECT_EQ(info.flags, Audio::kRaw16Bits | (channels == 2 ? Audio::kRawStereo : 0));
			ASSERT_GT(info.blockAlign, 0);

			std::vector<int16> expected = decodeWithFfmpeg(out);
			ASSERT_FALSE(expected.empty());
			if (c.ima) {
				// ffmpeg also outputs each block header's seed sample, which this layout only uses to seed
				// the predictor: drop the first frame of every block from the reference.
				const size_t perBlock = (size_t)(info.blockAlign - 4 * channels) * 2 + channels;
				std::vector<int16> kept;
				for (size_t i = 0; i < expected.size(); ++i) {
					if (i % perBlock >= (size_t)channels)
						kept.push_back(expected[i]);
				}
				expected = kept;
			}

			Audio::RewindableAudioStream *s = Audio::makeWAVStream(memoryStream(bytes), DisposeAfterUse::YES);
			ASSERT_NE(s, nullptr);
			EXPECT_EQ(s->getRate(), 22050);
			EXPECT_EQ(s->isStereo(), channels == 2);
			const std::vector<int16> got = readAll(s, 777);
			ASSERT_EQ(got.size(), expected.size());
			for (size_t i = 0; i < got.size(); ++i)
				ASSERT_EQ(got[i], expected[i]) << "sample " << i;
			EXPECT_TRUE(s->endOfData());

			// Played twice through a loop.
			Audio::AudioStream *looped = Audio::makeLoopingAudioStream(s, 2);
			ASSERT_TRUE(s->rewind());
			std::vector<int16> twice = expected;
			twice.insert(twice.end(), expected.begin(), expected.end());
			EXPECT_EQ(readAll(looped, 4096), twice);
			delete looped;
		}
	}
}

} // namespace
