// ADPCM decoders: pinned vectors for every variant, the Oki and plain IMA arithmetic cross-checked with
// ffmpeg's decoders, reads in odd chunk sizes, rewinding and looping, truncated data, decoders made at an
// offset, block alignments too small for a header, and the refusals and fatal errors of the factory.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/adpcm.h"
#include "audio/decoders/adpcm_intern.h"
#include "test/audio/decoder_test_util.h"
#include "test/support/child_process.h"
#include "test/support/test_streams.h"

using Audio::RewindableAudioStream;
using DecoderTest::memoryStream;
using DecoderTest::readAll;

namespace {

struct VectorCase {
	const char *name;
	Audio::typesADPCM type;
	int channels;
	uint32 blockAlign;
	std::vector<uint8_t> data;
	std::vector<int16> expected;
};

// Small hand-made streams and the samples the format rules give for them.
const std::vector<VectorCase> &vectorCases() {
	static const std::vector<VectorCase> cases = {
	    // Fresh state, 0x70: codes 7 and 0 (step index 8 after the first, 7 after the second).
	    {"ima mono", Audio::kImaADPCM, 1, 0, {0x70, 0x8F, 0x3C, 0xE1}, {13, 15, 14, -10, 14, -14, -64, -44}},
	    // Stereo: the high nibble is the left sample, the low nibble the right one.
	    {"ima stereo", Audio::kImaADPCM, 2, 0, {0x70, 0x8F, 0x3C, 0xE1}, {13, 0, 11, -13, 23, -31, 2, -24}},
	    // 12-bit values 30 and 34 for 0x70.
	    {"oki",
	     Audio::kOkiADPCM,
	     1,
	     0,
	     {0x70, 0x8F, 0x3C, 0xE1, 0x07},
	     {480, 544, 496, -336, 496, -480, -2192, -1488, -1280, 1616}},
	    // Two blocks of 8 bytes: header (sample 1000, index 20), then codes low nibble first; the header's
	    // sample is not output. The second header's index 95 is clipped to 88.
	    {"ms ima mono",
	     Audio::kMSImaADPCM,
	     1,
	     8,
	     {0xE8, 0x03, 0x14, 0x00, 0x12, 0x9F, 0x70, 0x88, 0x0C, 0xFE, 0x5F, 0x00, 0x01, 0x23, 0x45, 0x67},
	     {1031, 1047, 971, 938, 948, 1084, 1065, 1048, 11787, 15511, 32767, 32767, 32767, 32767, 32767,
	      32767}},
	    // Headers left (100, 10) and right (-100, 30), then 4 bytes per channel, interleaved on output.
	    {"ms ima stereo",
	     Audio::kMSImaADPCM,
	     2,
	     16,
	     {100, 0, 10, 0, 0x9C, 0xFF, 30, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
	     {111, -181, 117, -225, 135, -345, 151, -458, 178, -649, 220, -936, 215, -898, 291, -1421}},
	    // Predictor index 9 acts as 6; delta 256; sample 1 500, sample 2 400 come out first (2 then 1).
	    {"ms mono",
	     Audio::kMSADPCM,
	     1,
	     10,
	     {9, 0x00, 0x01, 0xF4, 0x01, 0x90, 0x01, 0x17, 0x8F, 0xF0},
	     {400, 500, 659, 2165, -1691, -6204, -9452, -8851}},
	    // Each header field for both channels before the next: predictors 1, 3; deltas 16, 300;
	    // sample 1 -1000, 2000; sample 2 -900, 1900.
	    {"ms stereo",
	     Audio::kMSADPCM,
	     2,
	     18,
	     {1, 3, 16, 0, 0x2C, 0x01, 0x18, 0xFC, 0xD0, 0x07, 0x7C, 0xFC, 0x6C, 0x07, 0x17, 0x8F, 0xF0, 0x0F},
	     {-900, 1900, -1000, 2000, -1084, 4075, -1296, 2837, -1556, 3146, -1816, 2489}},
	    // Packets of 4 bytes: header 0x1285 (predictor 0x1280, index 5), then 0xFF7F (predictor -256,
	    // index 127 clipped to 88).
	    {"apple mono",
	     Audio::kAppleADPCM,
	     1,
	     4,
	     {0x12, 0x85, 0x07, 0xF1, 0xFF, 0x7F, 0x12, 0x34},
	     {4758, 4761, 4769, 4730, 20223, 31395, 32767, 32767}},
	    // Packets alternate left, right, left, right.
	    {"apple stereo",
	     Audio::kAppleADPCM,
	     2,
	     4,
	     {0x00, 0x00, 0x07, 0x70, 0x01, 0x0A, 0x88, 0x19, 0x00, 0x00, 0x11, 0x22, 0xFF, 0x80, 0x33, 0x44},
	     {13, 254, 15, 252, 16, 246, 40, 251, 2, -122, 4, -116, 8, -109, 12, -99}},
	    // Header 0x00 (filter 0, scale 1): 0x01 gives 258. Then 0x81: filter 2, scale 0.5.
	    {"tinsel8",
	     Audio::kTinsel8ADPCM,
	     1,
	     3,
	     {0x00, 0x01, 0x10, 0xF0, 0x81, 0x08, 0xF8, 0x04},
	     {258, 4128, -4128, -9739, -15179, -18845}},
	    // Exponent -63 (bit 5 set, 0x3F) gives scale 2; exponent 1 gives 0.5.
	    {"tinsel8 scale 2", Audio::kTinsel8ADPCM, 1, 1, {0x3F, 0x01}, {516}},
	    {"tinsel8 scale 0.5", Audio::kTinsel8ADPCM, 1, 1, {0x01, 0x01}, {129}},
	    // Header 0x44: filter 1, scale 1/16; header 0xC3: filter 3, scale 1/8. High nibble first.
	    {"tinsel4",
	     Audio::kTinsel4ADPCM,
	     1,
	     2,
	     {0x44, 0x71, 0x9F, 0xC3, 0x7F, 0x80},
	     {2047, 2212, 26, -267, 3663, 5254, 216, -4183}},
	    // Three bytes hold four 6-bit codes; the fourth code of the last group is decoded too.
	    {"tinsel6",
	     Audio::kTinsel6ADPCM,
	     1,
	     3,
	     {0x00, 0xFC, 0x0F, 0xC1, 0x42, 0x7D, 0xF7, 0xDF},
	     {-1056, 0, -1056, 1056, 9182, 16800, 23942, 30637}},
	};
	return cases;
}

RewindableAudioStream *makeDecoder(const VectorCase &c, uint32 size, uint32 offset = 0,
                                   const std::vector<uint8_t> *data = nullptr) {
	return Audio::makeADPCMStream(memoryStream(data ? *data : c.data, offset), DisposeAfterUse::YES, size,
	                              c.type, 22050, c.channels, c.blockAlign);
}

TEST(ADPCMTest, PinnedVectorsInAnyChunkSize) {
	for (const VectorCase &c : vectorCases()) {
		// Apple splits a request evenly between the channels, so a stereo read needs two samples.
		for (int chunk : {1, 2, 3, 5, 7, 16, 17, 4096}) {
			if (c.type == Audio::kAppleADPCM && chunk < c.channels)
				continue;
			SCOPED_TRACE(testing::Message() << c.name << ", chunk " << chunk);
			RewindableAudioStream *s = makeDecoder(c, (uint32)c.data.size());
			ASSERT_NE(s, nullptr);
			EXPECT_EQ(s->isStereo(), c.channels == 2);
			EXPECT_EQ(s->getRate(), 22050);
			EXPECT_FALSE(s->endOfData());
			EXPECT_EQ(readAll(s, chunk), c.expected);
			EXPECT_TRUE(s->endOfData());
			EXPECT_TRUE(s->endOfStream());
			int16 extra[4];
			EXPECT_EQ(s->readBuffer(extra, 4), 0);
			delete s;
		}
	}
}

TEST(ADPCMTest, RewindRestartsWithFreshState) {
	for (const VectorCase &c : vectorCases()) {
		SCOPED_TRACE(c.name);
		RewindableAudioStream *s = makeDecoder(c, (uint32)c.data.size());
		// Part of the data, then a rewind: a held sample or half-read group must not leak over.
		int16 buf[3];
		s->readBuffer(buf, c.channels == 2 ? 2 : 3);
		EXPECT_TRUE(s->rewind());
		EXPECT_EQ(readAll(s, 5000), c.expected);
		// All of it, then a rewind.
		EXPECT_TRUE(s->rewind());
		EXPECT_FALSE(s->endOfData());
		EXPECT_EQ(readAll(s, 6), c.expected);
		delete s;
	}
}

TEST(ADPCMTest, LoopsThroughRewind) {
	for (const VectorCase &c : vectorCases()) {
		SCOPED_TRACE(c.name);
		Audio::AudioStream *looped = Audio::makeLoopingAudioStream(makeDecoder(c, (uint32)c.data.size()), 3);
		std::vector<int16> expected;
		for (int i = 0; i < 3; ++i)
			expected.insert(expected.end(), c.expected.begin(), c.expected.end());
		EXPECT_EQ(readAll(looped, 10), expected);
		EXPECT_TRUE(looped->endOfData());
		delete looped;
	}
}

TEST(ADPCMTest, DecodesFromTheSourcePositionAtCreation) {
	for (const VectorCase &c : vectorCases()) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> padded = {0xAA, 0x55, 0x12, 0x34, 0x56};
		padded.insert(padded.end(), c.data.begin(), c.data.end());
		padded.insert(padded.end(), {0x77, 0x88, 0x99}); // bytes after the data are not part of it
		RewindableAudioStream *s = makeDecoder(c, (uint32)c.data.size(), 5, &padded);
		EXPECT_EQ(readAll(s, 4), c.expected);
		EXPECT_TRUE(s->endOfData());
		s->rewind();
		EXPECT_EQ(readAll(s, 4096), c.expected);
		delete s;
	}
}

TEST(ADPCMTest, DataEndingEarlyYieldsWhatWasDecoded) {
	// Every cut of every vector gives a prefix of the full output and then ends; the size may also
	// promise more than the source holds.
	for (const VectorCase &c : vectorCases()) {
		if (c.type == Audio::kAppleADPCM && c.channels == 2)
			continue; // covered below: the channels run out at different times
		for (size_t cut = 0; cut <= c.data.size(); ++cut) {
			SCOPED_TRACE(testing::Message() << c.name << ", cut " << cut);
			const std::vector<uint8_t> head(c.data.begin(), c.data.begin() + cut);
			for (uint32 size : {(uint32)cut, (uint32)cut + 100, 0xFFFFFFFFu}) {
				RewindableAudioStream *s = makeDecoder(c, size, 0, &head);
				const std::vector<int16> got = readAll(s, 3);
				ASSERT_LE(got.size(), c.expected.size());
				EXPECT_TRUE(std::equal(got.begin(), got.end(), c.expected.begin()));
				EXPECT_TRUE(s->endOfData());
				delete s;
			}
		}
	}
}

TEST(ADPCMTest, CutsInsideABlockKeepWholeUnits) {
	struct Case {
		const char *name;
		size_t cut;
		size_t samples;
	};
	// A header that does not fit before the end is not read; the two-channel MS IMA layout decodes
	// whole 8-byte groups only.
	const Case cases[] = {
	    {"ms ima mono", 6, 4}, {"ms ima mono", 11, 8}, {"ms ima stereo", 15, 0}, {"ms mono", 8, 4},
	    {"ms mono", 6, 0},     {"ms stereo", 13, 0},   {"ms stereo", 15, 6},     {"tinsel6", 3, 2},
	    {"tinsel6", 4, 4},     {"tinsel8", 5, 3},      {"apple mono", 3, 2},     {"apple mono", 5, 4},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << k.name << ", cut " << k.cut);
		for (const VectorCase &c : vectorCases()) {
			if (strcmp(c.name, k.name) != 0)
				continue;
			RewindableAudioStream *s = makeDecoder(c, (uint32)k.cut);
			EXPECT_EQ(readAll(s, 100).size(), k.samples);
			EXPECT_TRUE(s->endOfData());
			delete s;
		}
	}
}

TEST(ADPCMTest, AppleStereoWithOnlyTheLeftPacketPlaysSilenceOnTheRight) {
	const VectorCase &c = vectorCases()[8];
	ASSERT_STREQ(c.name, "apple stereo");
	RewindableAudioStream *s = makeDecoder(c, 4);
	const std::vector<int16> got = readAll(s, 64);
	const std::vector<int16> expected = {13, 0, 15, 0, 16, 0, 40, 0};
	EXPECT_EQ(got, expected);
	EXPECT_TRUE(s->endOfData());
	delete s;
}

TEST(ADPCMTest, BlockAlignmentSmallerThanTheHeaderCannotStall) {
	const std::vector<uint8_t> data = TestSupport::countingBytes(1000);
	struct Case {
		Audio::typesADPCM type;
		int channels;
		uint32 blockAlign;
	};
	const Case cases[] = {
	    {Audio::kMSImaADPCM, 1, 1},  {Audio::kMSImaADPCM, 1, 4}, {Audio::kMSImaADPCM, 2, 3},
	    {Audio::kMSImaADPCM, 2, 10}, {Audio::kMSADPCM, 1, 3},    {Audio::kMSADPCM, 2, 13},
	    {Audio::kAppleADPCM, 1, 0},  {Audio::kAppleADPCM, 2, 1}, {Audio::kAppleADPCM, 2, 2},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << "type " << k.type << ", align " << k.blockAlign);
		RewindableAudioStream *s = Audio::makeADPCMStream(memoryStream(data), DisposeAfterUse::YES, 1000,
		                                                  k.type, 11025, k.channels, k.blockAlign);
		readAll(s, 64, 100000);
		EXPECT_TRUE(s->endOfData());
		delete s;
	}
}

TEST(ADPCMTest, SourcesDeliveringFewBytesPerReadGiveTheSameSamples) {
	// A pipe-like source hands out a few bytes per read without having ended.
	for (const VectorCase &c : vectorCases()) {
		for (uint32_t perRead : {1u, 3u}) {
			SCOPED_TRACE(testing::Message() << c.name << ", " << perRead << " bytes per read");
			RewindableAudioStream *s = Audio::makeADPCMStream(
			    new TestSupport::ScriptedReadStream(c.data, perRead), DisposeAfterUse::YES,
			    (uint32)c.data.size(), c.type, 22050, c.channels, c.blockAlign);
			EXPECT_EQ(readAll(s, 5), c.expected);
			EXPECT_TRUE(s->endOfData());
			delete s;
		}
	}
}

TEST(ADPCMTest, BlockLayoutsReadTheSourceInLargePieces) {
	// 64 KiB of blocks: the decoders read through a buffer, not byte by byte, and decode the same.
	std::vector<uint8_t> data = TestSupport::countingBytes(65536);
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = (uint8_t)(data[i] * 73 + (i >> 7));
	for (Audio::typesADPCM type : {Audio::kMSImaADPCM, Audio::kMSADPCM, Audio::kImaADPCM}) {
		for (int channels : {1, 2}) {
			SCOPED_TRACE(testing::Message() << "type " << type << ", " << channels << " channels");
			RewindableAudioStream *fromMemory = Audio::makeADPCMStream(
			    memoryStream(data), DisposeAfterUse::YES, (uint32)data.size(), type, 22050, channels, 1024);
			const std::vector<int16> expected = readAll(fromMemory, 2048, 1 << 20);
			delete fromMemory;

			TestSupport::ScriptedReadStream source(data);
			RewindableAudioStream *s = Audio::makeADPCMStream(
			    &source, DisposeAfterUse::NO, (uint32)data.size(), type, 22050, channels, 1024);
			EXPECT_EQ(readAll(s, 2048, 1 << 20), expected);
			EXPECT_TRUE(s->endOfData());
			EXPECT_LE(source.readRequests.size(), 20u);
			delete s;
		}
	}
}

TEST(ADPCMTest, FailingSourceEndsTheData) {
	// Reads that fail end the data where the source stopped; nothing is decoded from bytes that never came.
	const VectorCase &c = vectorCases()[0];
	TestSupport::ScriptedReadStream source(c.data);
	source.failReads(true);
	RewindableAudioStream *s = Audio::makeADPCMStream(&source, DisposeAfterUse::NO, (uint32)c.data.size(),
	                                                  c.type, 22050, c.channels, c.blockAlign);
	int16 buf[8];
	EXPECT_EQ(s->readBuffer(buf, 8), 0);
	EXPECT_TRUE(s->endOfData());
	// A rewind tries the source again.
	source.failReads(false);
	EXPECT_TRUE(s->rewind());
	EXPECT_EQ(readAll(s, 3), c.expected);
	delete s;
}

TEST(ADPCMTest, FactoryRefusesRateZeroAndOddChannelCounts) {
	struct Case {
		Audio::typesADPCM type;
		int rate;
		int channels;
	};
	const Case cases[] = {
	    {Audio::kImaADPCM, 0, 1},      {Audio::kMSADPCM, -5, 2},      {Audio::kOkiADPCM, 8000, 0},
	    {Audio::kMSImaADPCM, 8000, 3}, {Audio::kAppleADPCM, 8000, 0}, {Audio::kTinsel8ADPCM, 0, 1},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(testing::Message()
		             << "type " << k.type << ", rate " << k.rate << ", channels " << k.channels);
		bool deleted = false;
		TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream({1, 2, 3, 4});
		src->deletedFlag = &deleted;
		EXPECT_EQ(Audio::makeADPCMStream(src, DisposeAfterUse::YES, 4, k.type, k.rate, k.channels, 16),
		          nullptr);
		EXPECT_TRUE(deleted);
	}

	TestSupport::ChildResult r = TestSupport::runInChild([] {
		TestSupport::ScriptedReadStream src({1, 2});
		if (Audio::makeADPCMStream(&src, DisposeAfterUse::NO, 2, Audio::kImaADPCM, 0, 1, 0) != nullptr)
			exit(2);
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(r.exitStatus, 0);
	EXPECT_NE(r.err.find("WARNING: makeADPCMStream: invalid sample rate"), std::string::npos) << r.err;
}

TEST(ADPCMTest, FatalConfigurations) {
	struct Case {
		int type;
		int channels;
		uint32 blockAlign;
		const char *message;
	};
	const Case cases[] = {
	    {8, 1, 16, "Unsupported ADPCM encoding!"},
	    {-1, 1, 16, "Unsupported ADPCM encoding!"},
	    {Audio::kMSImaADPCM, 1, 0, "ADPCMStream(): blockAlign isn't specified for MS IMA ADPCM!"},
	    {Audio::kMSADPCM, 2, 0, "MS_ADPCMStream(): blockAlign isn't specified for MS ADPCM!"},
	    {Audio::kTinsel4ADPCM, 2, 0, "Tinsel_ADPCMStream(): blockAlign isn't specified!"},
	    {Audio::kTinsel6ADPCM, 2, 16, "Tinsel_ADPCMStream(): Tinsel ADPCM only supports mono!"},
	    {Audio::kTinsel8ADPCM, 3, 16, "Tinsel_ADPCMStream(): Tinsel ADPCM only supports mono!"},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.message);
		TestSupport::ChildResult r = TestSupport::runInChild([&k] {
			TestSupport::ScriptedReadStream src({1, 2, 3, 4});
			Audio::makeADPCMStream(&src, DisposeAfterUse::NO, 4, (Audio::typesADPCM)k.type, 22050, k.channels,
			                       k.blockAlign);
		});
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(r.exitStatus, 1);
		EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
	}
}

// Pseudo-random code bytes: every code value in every state.
std::vector<uint8_t> randomCodes(size_t n) {
	std::vector<uint8_t> v(n);
	uint32_t x = 0x2545F491;
	for (size_t i = 0; i < n; ++i) {
		x ^= x << 13;
		x ^= x >> 17;
		x ^= x << 5;
		v[i] = (uint8_t)(x >> 7);
	}
	// A long run of large codes drives the predictor into both clipping limits.
	for (size_t i = n / 2; i < n / 2 + 300 && i < n; ++i)
		v[i] = (i & 64) ? 0x77 : 0xFF;
	return v;
}

// Decodes bytes with one of ffmpeg's headerless ADPCM decoders, mono, from a zero state.
std::vector<int16> ffmpegDecode(DecoderTest::TempDir &dir, const char *decoder,
                                const std::vector<uint8_t> &bytes) {
	const std::string in = dir.path("codes.bin"), out = dir.path("codes.raw");
	TestSupport::writeFile(in, bytes);
	EXPECT_TRUE(DecoderTest::run("ffmpeg -nostdin -y -c:a " + std::string(decoder) +
	                             " -f u8 -ar 8000 -ac 1 -i '" + in + "' -f s16le '" + out + "'"));
	return DecoderTest::readS16LE(out);
}

// Oki and plain mono IMA have no headers and the same arithmetic as ffmpeg's Dialogic OKI and Westwood
// IMA decoders, which start from the same zero state: their decodes must agree sample for sample. The
// Westwood decoder takes the nibbles of a byte in the other order in some ffmpeg versions; a probe
// byte tells, and the codes are then handed to it nibble-swapped.
TEST(ADPCMTest, OkiAndPlainImaMatchFfmpeg) {
	if (!DecoderTest::toolAvailable("ffmpeg -version"))
		GTEST_SKIP() << "ffmpeg is not installed";
	DecoderTest::TempDir dir;
	ASSERT_TRUE(dir.ok());
	const std::vector<uint8_t> codes = randomCodes(20000);

	const std::vector<int16> probe = ffmpegDecode(dir, "adpcm_ima_ws", {0x70});
	ASSERT_EQ(probe.size(), 2u);
	const bool swapNibbles = probe[0] != 13;
	std::vector<uint8_t> swapped = codes;
	for (uint8_t &b : swapped)
		b = (uint8_t)((b << 4) | (b >> 4));

	struct Case {
		Audio::typesADPCM type;
		const char *decoder;
		const std::vector<uint8_t> &ffmpegInput;
	};
	const Case cases[] = {{Audio::kOkiADPCM, "adpcm_ima_oki", codes},
	                      {Audio::kImaADPCM, "adpcm_ima_ws", swapNibbles ? swapped : codes}};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.decoder);
		const std::vector<int16> expected = ffmpegDecode(dir, k.decoder, k.ffmpegInput);
		ASSERT_EQ(expected.size(), codes.size() * 2);
		RewindableAudioStream *s = Audio::makeADPCMStream(memoryStream(codes), DisposeAfterUse::YES,
		                                                  (uint32)codes.size(), k.type, 8000, 1, 0);
		const std::vector<int16> got = readAll(s, 999);
		ASSERT_EQ(got.size(), expected.size());
		for (size_t i = 0; i < got.size(); ++i)
			ASSERT_EQ(got[i], expected[i]) << "sample " << i;
		delete s;
	}
}

TEST(ADPCMTest, MSDeltaIsKeptAsSixteenBits) {
	// Delta 0x7FFF and code 8 (adaptation 768): 768 * 32767 >> 8 = 98301, kept as 16 bits: 32765.
	Audio::MS_ADPCMStream s(memoryStream(std::vector<uint8_t>()), DisposeAfterUse::YES, 0, 8000, 1, 16);
	Audio::MS_ADPCMStream::ADPCMChannelStatus st = {0, 0x7FFF, 256, 0, 0, 0};
	EXPECT_EQ(s.decodeMS(&st, 8), -32768);
	EXPECT_EQ(st.delta, 32765);
	EXPECT_EQ(st.sample1, -32768);
	// A delta that falls below 16 is raised to 16.
	st.delta = 16;
	s.decodeMS(&st, 0);
	EXPECT_EQ(st.delta, 16);
}

} // namespace
