// VOC loader: files made by sox and ffmpeg decoded sample for sample against sox, the rate codes, the
// block chain (several sound blocks, the VTLK prefix, silence, repeat and extended blocks, refused
// formats and packings skipped by their length, short blocks, unknown types, a missing terminator), the
// fatal header, rate 0, and the looping form with its byte loop points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/decoders/voc.h"
#include "core/debug.h"
#include "test/audio/decoder_test_util.h"
#include "test/support/child_process.h"

using DecoderTest::readAll;

namespace {

std::vector<uint8_t> header(uint8_t byte19 = 0x1A) {
	const char *magic = "Creative Voice File";
	std::vector<uint8_t> v(magic, magic + 19);
	v.push_back(byte19);
	v.insert(v.end(), {0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11});
	return v;
}

// A block: type, 24-bit length (of body unless given), body.
std::vector<uint8_t> block(uint8_t type, const std::vector<uint8_t> &body, int length = -1) {
	const uint32 len = length >= 0 ? (uint32)length : (uint32)body.size();
	std::vector<uint8_t> v = {type, (uint8_t)len, (uint8_t)(len >> 8), (uint8_t)(len >> 16)};
	v.insert(v.end(), body.begin(), body.end());
	return v;
}

// A type 1 block: time constant, packing, samples.
std::vector<uint8_t> sound(uint8_t timeConstant, const std::vector<uint8_t> &samples, uint8_t packing = 0) {
	std::vector<uint8_t> body = {timeConstant, packing};
	body.insert(body.end(), samples.begin(), samples.end());
	return block(1, body);
}

// A type 9 block: rate, bits, channels, packing, reserved, samples.
std::vector<uint8_t> newSound(uint32 rate, uint8_t bits, uint8_t channels,
                              const std::vector<uint8_t> &samples, uint16 packing = 0) {
	std::vector<uint8_t> body = {(uint8_t)rate,
	                             (uint8_t)(rate >> 8),
	                             (uint8_t)(rate >> 16),
	                             (uint8_t)(rate >> 24),
	                             bits,
	                             channels,
	                             (uint8_t)packing,
	                             (uint8_t)(packing >> 8),
	                             0,
	                             0,
	                             0,
	                             0};
	body.insert(body.end(), samples.begin(), samples.end());
	return block(9, body);
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::vector<uint8_t> bytes(size_t n, uint8_t first) {
	std::vector<uint8_t> v(n);
	for (size_t i = 0; i < n; ++i)
		v[i] = (uint8_t)(first + i);
	return v;
}

struct Loaded {
	std::vector<uint8_t> data;
	bool null = true;
	int size = -1;
	int rate = -1;
};

Loaded load(const std::vector<uint8_t> &file) {
	Loaded r;
	Common::MemoryReadStream s(file.data(), (uint32)file.size());
	byte *p = Audio::loadVOCFromStream(s, r.size, r.rate);
	r.null = p == nullptr;
	if (p) {
		r.data.assign(p, p + r.size);
		free(p);
	}
	return r;
}

TEST(VocTest, RateCodes) {
	const struct {
		int code;
		int rate;
	} cases[] = {{0xA5, 11025}, {0xA6, 11025}, {0xD2, 22050},   {0xD3, 22050}, {0x9C, 10000},
	             {0x83, 8000},  {0x00, 3906},  {0xFF, 1000000}, {0xE9, 43478}};
	for (const auto &c : cases)
		EXPECT_EQ(Audio::getSampleRateFromVOCRate(c.code), c.rate) << c.code;
	// Codes from outside the byte range that give no rate.
	EXPECT_EQ(Audio::getSampleRateFromVOCRate(256), 0);
	EXPECT_EQ(Audio::getSampleRateFromVOCRate(1000), 0);
}

TEST(VocTest, BlockChains) {
	const std::vector<uint8_t> a = bytes(100, 0), b = bytes(50, 100), c = bytes(7, 200);
	struct Case {
		const char *name;
		std::vector<uint8_t> file;
		std::vector<uint8_t> data; // empty: null expected
		int rate;                  // -1: left untouched
	};
	const std::vector<Case> cases = {
	    // Two blocks join into one buffer; the second's time constant sets the rate of the whole sound.
	    {"two sound blocks", header() + sound(0xA5, a) + sound(0x9C, b) + block(0, {}), a + b, 10000},
	    {"VTLK prefix",
	     std::vector<uint8_t>{'V', 'T', 'L', 'K', 9, 9, 9, 9} + header() + sound(0xD2, a) + block(0, {}), a,
	     22050},
	    {"byte 19 not 0x1A", header(0x00) + sound(0xA5, c) + block(0, {}), c, 11025},
	    {"silence, repeat and extended blocks",
	     header() + block(3, {0x10, 0x00, 0xA5}) + block(6, {0xFF, 0xFF}) +
	         block(8, {0x00, 0xD3, 0x00, 0x00}) + sound(0x83, c) + block(7, {}) + block(0, {}),
	     c, 8000},
	    // Types 3, 6 and 8 consume their fields only, whatever their length says.
	    {"fields consumed, not lengths", header() + block(3, {0x10, 0x00, 0xA5}, 9) + sound(0xA5, c), c,
	     11025},
	    {"new sound data", header() + newSound(16000, 8, 1, b) + sound(0xA5, c), b + c, 11025},
	    {"new sound data sets the rate", header() + sound(0xA5, c) + newSound(12345, 8, 1, b), c + b, 12345},
	    // Refused blocks add nothing and are skipped by their length; the chain goes on after them.
	    {"16-bit new sound data", header() + newSound(11025, 16, 1, bytes(40, 1)) + sound(0xA5, c), c, 11025},
	    {"stereo new sound data", header() + sound(0xA5, c) + newSound(32000, 8, 2, bytes(40, 1)), c, 32000},
	    {"packed sound data", header() + sound(0xA5, bytes(30, 9), 1) + sound(0xD2, c), c, 22050},
	    {"packed new sound data", header() + newSound(8000, 8, 1, bytes(30, 9), 2) + sound(0xD2, c), c,
	     22050},
	    // An unknown block ends the chain with what was gathered.
	    {"unknown type after data", header() + sound(0xA5, c) + block(2, {1, 2, 3}) + sound(0xA5, a), c,
	     11025},
	    {"unknown type first", header() + block(5, {'h', 'i', 0}) + sound(0xA5, a), {}, -1},
	    // The byte reader gives 0 at the end: a chain without its terminator ends there.
	    {"no terminator", header() + sound(0xA5, c), c, 11025},
	    {"data cut short", header() + block(1, std::vector<uint8_t>{0xA5, 0} + c, 500), c, 11025},
	    {"samples missing", header() + block(1, {0xA5, 0}, 40), {}, 11025},
	    {"only silence", header() + block(3, {1, 0, 0xA5}) + block(0, {}), {}, -1},
	    {"empty sound block", header() + sound(0xA5, {}) + block(0, {}), {}, 11025},
	    // Blocks too short for their own fields end the chain.
	    {"short type 1", header() + sound(0xA5, c) + block(1, {0xA5}) + sound(0xA5, a), c, 11025},
	    {"short type 9", header() + sound(0xA5, c) + block(9, bytes(11, 0)) + sound(0xA5, a), c, 11025},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		const Loaded r = load(k.file);
		EXPECT_EQ(r.null, k.data.empty());
		EXPECT_EQ(r.size, (int)k.data.size());
		EXPECT_EQ(r.data, k.data);
		EXPECT_EQ(r.rate, k.rate);
	}
}

TEST(VocTest, Messages) {
	struct Case {
		std::vector<uint8_t> file;
		const char *err;
	};
	const std::vector<Case> cases = {
	    {{'C', 'r', 'e'}, "WARNING: loadVOCFromStream: Invalid header!\n"},
	    {std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0} + header(),
	     "WARNING: loadVOCFromStream: Invalid header!\n"},
	    {{'V', 'T', 'L', 'K', 0, 0, 0, 0, 'C'}, "WARNING: loadVOCFromStream: Invalid header!\n"},
	    {header() + newSound(11025, 16, 2, {}),
	     "WARNING: Unsupported VOC file format (16 bits per sample, 2 channels)!\n"},
	    {header() + sound(0xA5, {1, 2}, 3), "WARNING: VOC file packing 3 unsupported!\n"},
	    {header() + block(2, {1, 2, 3, 4}), "WARNING: Unhandled code 2 in VOC file (len 4)!\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.err);
		TestSupport::ChildResult r = TestSupport::runInChild([&c] { load(c.file); });
		EXPECT_EQ(r.exitStatus, 0);
		EXPECT_EQ(r.err, c.err);
	}

	// Byte 19 only gives a level-3 debug line.
	TestSupport::ChildResult r = TestSupport::runInChild([] {
		gDebugLevel = 3;
		load(header(0x00) + sound(0xA5, {1}));
	});
	EXPECT_NE(r.out.find("loadVOCFromStream: Partially invalid header\n"), std::string::npos) << r.out;
	EXPECT_EQ(r.err, "");
}

TEST(VocTest, HeaderThatIsNotCreativeVoiceIsFatal) {
	std::vector<uint8_t> afterCreative = header();
	afterCreative[9] = 'v';
	std::vector<uint8_t> afterVtlk = std::vector<uint8_t>{'V', 'T', 'L', 'K', 0, 0, 0, 0} + header();
	afterVtlk[8] = 'c';
	for (const std::vector<uint8_t> &file :
	     {afterCreative + sound(0xA5, {1}), afterVtlk + sound(0xA5, {1})}) {
		TestSupport::ChildResult r = TestSupport::runInChild([&file] { load(file); });
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(r.exitStatus, 1);
		EXPECT_NE(r.err.find("loadVOCFromStream: Invalid header!\n"), std::string::npos) << r.err;
	}
}

TEST(VocTest, StreamsFromTheGivenFlags) {
	const std::vector<uint8_t> file = header() + sound(0xA5, {0x00, 0x80, 0xFF, 0x01}) + block(0, {});
	Common::MemoryReadStream s(file.data(), (uint32)file.size());
	Audio::SeekableAudioStream *unsignedStream =
	    Audio::makeVOCStream(s, Audio::kRawUnsigned, DisposeAfterUse::YES);
	ASSERT_NE(unsignedStream, nullptr);
	EXPECT_EQ(unsignedStream->getRate(), 11025);
	EXPECT_FALSE(unsignedStream->isStereo());
	EXPECT_EQ(readAll(unsignedStream, 10), (std::vector<int16>{-32768, 0, 32512, -32512}));
	delete unsignedStream;

	// The stream stays the caller's even with YES; the same data as signed 16-bit stereo.
	s.seek(0);
	Audio::SeekableAudioStream *wide = Audio::makeVOCStream(
	    s, Audio::kRaw16Bits | Audio::kRawLittleEndian | Audio::kRawStereo, DisposeAfterUse::YES);
	ASSERT_NE(wide, nullptr);
	EXPECT_TRUE(wide->isStereo());
	EXPECT_EQ(readAll(wide, 10), (std::vector<int16>{(int16)0x8000, 0x01FF}));
	delete wide;

	// Nothing loaded, or a rate of 0: null.
	const std::vector<uint8_t> empty = header() + block(0, {});
	Common::MemoryReadStream e(empty.data(), (uint32)empty.size());
	EXPECT_EQ(Audio::makeVOCStream(e, 0), nullptr);
	TestSupport::ChildResult r = TestSupport::runInChild([] {
		const std::vector<uint8_t> zero = header() + newSound(0, 8, 1, {1, 2, 3});
		Common::MemoryReadStream z(zero.data(), (uint32)zero.size());
		if (Audio::makeVOCStream(z, 0) != nullptr)
			exit(2);
		z.seek(0);
		if (Audio::makeVOCStream(z, 0, 1, 2) != nullptr)
			exit(3);
	});
	EXPECT_EQ(r.exitStatus, 0);
	EXPECT_NE(r.err.find("WARNING: makeRawStream: invalid sample rate 0!\n"), std::string::npos) << r.err;
}

TEST(VocTest, LoopingForm) {
	std::vector<uint8_t> samples(300);
	for (size_t i = 0; i < samples.size(); ++i)
		samples[i] = (uint8_t)(i * 7);
	const std::vector<uint8_t> file = header() + sound(0xA5, samples) + block(0, {});
	std::vector<int16> plain;
	for (uint8_t b : samples)
		plain.push_back((int16)((b ^ 0x80) << 8));

	struct Case {
		const char *name;
		byte flags;
		uint loopStart, loopEnd;
		size_t windowStart, windowEnd; // in samples; equal: no loop
	};
	const Case cases[] = {
	    {"no loop", Audio::kRawUnsigned, 0, 0, 0, 0},
	    {"equal points", Audio::kRawUnsigned, 120, 120, 0, 0},
	    {"from 100 to the end", Audio::kRawUnsigned, 100, 0, 100, 300},
	    {"window", Audio::kRawUnsigned, 10, 250, 10, 250},
	    // With the 16-bit flag the byte loop points count two bytes per sample.
	    {"16-bit", Audio::kRaw16Bits | Audio::kRawLittleEndian, 100, 0, 50, 150},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::MemoryReadStream s(file.data(), (uint32)file.size());
		Audio::AudioStream *stream =
		    Audio::makeVOCStream(s, c.flags, c.loopStart, c.loopEnd, DisposeAfterUse::NO);
		ASSERT_NE(stream, nullptr);
		std::vector<int16> expected = plain;
		if (c.flags & Audio::kRaw16Bits) {
			expected.clear();
			for (size_t i = 0; i + 1 < samples.size(); i += 2)
				expected.push_back((int16)(samples[i] | (samples[i + 1] << 8)));
		}
		if (c.windowStart == c.windowEnd) {
			EXPECT_EQ(readAll(stream, 64), expected);
			EXPECT_TRUE(stream->endOfData());
		} else {
			// The first pass up to the window end, then the window again and again.
			std::vector<int16> want(expected.begin(), expected.begin() + c.windowEnd);
			for (int pass = 0; pass < 5; ++pass)
				want.insert(want.end(), expected.begin() + c.windowStart, expected.begin() + c.windowEnd);
			std::vector<int16> got(want.size());
			int n = 0;
			while (n < (int)got.size()) {
				const int r = stream->readBuffer(got.data() + n, std::min(37, (int)got.size() - n));
				ASSERT_GT(r, 0);
				n += r;
			}
			EXPECT_EQ(got, want);
			EXPECT_FALSE(stream->endOfData());
		}
		delete stream;
	}
}

class VocToolTest : public testing::Test {
protected:
	void SetUp() override {
		if (!DecoderTest::toolAvailable("sox --version"))
			GTEST_SKIP() << "sox is needed";
		ASSERT_TRUE(_dir.ok());
	}
	DecoderTest::TempDir _dir;
};

TEST_F(VocToolTest, MatchesSox) {
	struct Case {
		const char *name;
		std::string make; // %out is the VOC file
		int channels;
		int rate; // as the time constant gives it
		bool ffmpeg;
	};
	const Case cases[] = {
	    {"sox 11025", "sox -R -n -r 11025 -c 1 -b 8 -e unsigned '%out' synth 0.4 sine 500 whitenoise", 1,
	     11025, false},
	    {"sox 8000", "sox -R -n -r 8000 -c 1 -b 8 -e unsigned '%out' synth 0.4 whitenoise", 1, 8000, false},
	    {"sox 22050", "sox -R -n -r 22050 -c 1 -b 8 -e unsigned '%out' synth 0.4 square 300", 1, 22050,
	     false},
	    {"sox 44100", "sox -R -n -r 44100 -c 1 -b 8 -e unsigned '%out' synth 0.2 whitenoise", 1, 43478,
	     false},
	    // sox writes stereo 8-bit data as an extended block followed by a sound block.
	    {"sox stereo", "sox -R -n -r 11025 -c 2 -b 8 -e unsigned '%out' synth 0.3 sine 300 sine 700", 2,
	     11025, false},
	    // ffmpeg goes on with sound-continuation blocks (type 2), which end the chain: only the first
	    // block is played.
	    {"ffmpeg 11025",
	     "ffmpeg -nostdin -y -f lavfi -i 'anoisesrc=d=0.3:r=11025' -ac 1 -c:a pcm_u8 -f voc '%out'", 1, 11025,
	     true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.ffmpeg && !DecoderTest::toolAvailable("ffmpeg -version"))
			continue;
		const std::string voc = _dir.path("sound.voc"), ref = _dir.path("sound.raw");
		std::string cmd = c.make;
		cmd.replace(cmd.find("%out"), 4, voc);
		ASSERT_TRUE(DecoderTest::run(cmd)) << cmd;
		ASSERT_TRUE(DecoderTest::run("sox -D '" + voc + "' -t raw -e signed -b 16 -L '" + ref + "'"));
		std::vector<int16> expected = DecoderTest::readS16LE(ref);
		ASSERT_FALSE(expected.empty());

		const std::vector<uint8_t> file = TestSupport::readFileBytes(voc);
		if (c.ffmpeg) {
			// The first block: type 1 at offset 26, its length, time constant and packing, samples.
			ASSERT_GT(file.size(), 30u);
			ASSERT_EQ(file[26], 1);
			const size_t first = (size_t)(file[27] | (file[28] << 8) | (file[29] << 16)) - 2;
			ASSERT_LT(first, expected.size());
			ASSERT_EQ(file[26 + 4 + 2 + first], 2);
			expected.resize(first);
		}
		Common::MemoryReadStream s(file.data(), (uint32)file.size());
		Audio::SeekableAudioStream *stream =
		    Audio::makeVOCStream(s, Audio::kRawUnsigned | (c.channels == 2 ? Audio::kRawStereo : 0));
		ASSERT_NE(stream, nullptr);
		EXPECT_EQ(stream->getRate(), c.rate);
		EXPECT_EQ(readAll(stream, 500), expected);
		ASSERT_TRUE(stream->rewind());
		EXPECT_EQ(readAll(stream, 4096), expected);
		delete stream;
	}

	// sox writes 16-bit data as a new-format block, which is refused: nothing to play.
	const std::string voc16 = _dir.path("sound16.voc");
	ASSERT_TRUE(DecoderTest::run("sox -R -n -r 11025 -c 1 -b 16 '" + voc16 + "' synth 0.1 whitenoise"));
	const std::vector<uint8_t> file = TestSupport::readFileBytes(voc16);
	Common::MemoryReadStream s(file.data(), (uint32)file.size());
	EXPECT_EQ(Audio::makeVOCStream(s, Audio::kRaw16Bits | Audio::kRawLittleEndian), nullptr);
}

} // namespace
