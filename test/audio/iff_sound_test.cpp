// The 8SVX loader: files written by sox play the samples sox reads back from them, the voice header,
// plain and looped playback, chunk order, bodies that are short, compressed or of an unknown coding,
// and the refusal of a rate of 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/decoders/iff_sound.h"
#include "core/memstream.h"
#include "test/audio/codec_tools.h"
#include "test/support/byte_writers.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"

using TestSupport::stderrOf;

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;
using TestSupport::putTag;

// A chunk with its header (and pad byte); the length field may lie.
std::vector<uint8_t> chunk(const char *id, const std::vector<uint8_t> &body, int64_t length = -1) {
	return TestSupport::chunk(TestSupport::Endian::kBig, id, body, true, length);
}

std::vector<uint8_t> vhdr(uint32_t oneShot, uint32_t repeat, uint16_t rate, uint8_t compression = 0) {
	std::vector<uint8_t> b;
	putBE32(b, oneShot);
	putBE32(b, repeat);
	putBE32(b, 32);
	putBE16(b, rate);
	b.push_back(1);
	b.push_back(compression);
	putBE32(b, 0x10000);
	return chunk("VHDR", b);
}

std::vector<uint8_t> form(const std::vector<std::vector<uint8_t>> &chunks, int64_t formSize = -1) {
	return TestSupport::group(TestSupport::Endian::kBig, "FORM", "8SVX", chunks, formSize);
}

// A body of n distinct signed samples.
std::vector<uint8_t> ramp(size_t n) {
	std::vector<uint8_t> b(n);
	for (size_t i = 0; i < n; ++i)
		b[i] = (uint8_t)(i * 7 + 3);
	return b;
}

struct Made {
	Audio::AudioStream *stream = nullptr;
	std::string warnings;
	~Made() { delete stream; }
};

void make(Made &m, const std::vector<uint8_t> &file, bool loop) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	m.warnings = stderrOf([&] { m.stream = Audio::make8SVXStream(in, loop); });
}

std::vector<int16_t> expectedFrom(const std::vector<uint8_t> &body, size_t from, size_t n) {
	std::vector<int16_t> out;
	for (size_t i = from; i < from + n; ++i)
		out.push_back((int16_t)((int8_t)body[i] * 256));
	return out;
}

} // namespace

TEST(IffSoundTest, SoxFileDecodesToWhatSoxReadsBack) {
	REQUIRE_TOOLS("sox");
	CodecTest::TempDir dir;
	const std::string svx = dir.path("t.8svx"), raw = dir.path("t.raw");
	ASSERT_TRUE(
	    CodecTest::run("sox -n -r 11025 -c 1 -b 8 -e signed " + svx + " synth 0.4 sine 300 sine 500"));
	ASSERT_TRUE(CodecTest::run("sox " + svx + " -t raw -e signed -b 16 -L " + raw));
	const std::vector<uint8_t> file = TestSupport::readFileBytes(svx);
	const std::vector<int16_t> expected = CodecTest::s16le(TestSupport::readFileBytes(raw));

	Made m;
	make(m, file, false);
	ASSERT_NE(nullptr, m.stream) << m.warnings;
	EXPECT_FALSE(m.stream->isStereo());
	EXPECT_EQ(11025, m.stream->getRate());
	EXPECT_EQ(expected, CodecTest::drain(*m.stream, 512));
	EXPECT_TRUE(m.stream->endOfData());
}

TEST(IffSoundTest, VoiceHeaderFields) {
	const std::vector<uint8_t> bytes = {0, 0,    3,    0xE8, 0, 0, 1, 0xF4, 0, 0,
	                                    0, 0x20, 0x56, 0x22, 2, 0, 0, 1,    0, 0};
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	Audio::Voice8Header h;
	EXPECT_EQ(0u, h.samplesPerSec);
	h.load(in);
	EXPECT_EQ(1000u, h.oneShotHiSamples);
	EXPECT_EQ(500u, h.repeatHiSamples);
	EXPECT_EQ(32u, h.samplesPerHiCycle);
	EXPECT_EQ(22050u, h.samplesPerSec);
	EXPECT_EQ(2u, h.ctOctave);
	EXPECT_EQ(0u, h.sCompression);
	EXPECT_EQ(0x10000u, h.volume);
	EXPECT_EQ(20, in.pos());
}

TEST(IffSoundTest, PlainAndLoopedPlayback) {
	const std::vector<uint8_t> body = ramp(2000);
	struct Case {
		const char *name;
		uint32_t oneShot, repeat;
		bool loop;
		size_t loopEnd; // 0: plays once
	};
	const Case cases[] = {
	    {"no loop", 1000, 500, false, 0},
	    {"loop of 0 + 0 plays once", 0, 0, true, 0},
	    {"loop 1000 + 500", 1000, 500, true, 1500},
	    {"loop end beyond the data loops all of it", 1500, 1500, true, 2000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Made m;
		make(m, form({chunk("NAME", {'s', 'n', 'd'}), vhdr(c.oneShot, c.repeat, 8000), chunk("BODY", body)}),
		     c.loop);
		ASSERT_NE(nullptr, m.stream) << m.warnings;
		EXPECT_EQ(8000, m.stream->getRate());
		EXPECT_FALSE(m.stream->isStereo());
		if (c.loopEnd == 0) {
			EXPECT_EQ(expectedFrom(body, 0, body.size()), CodecTest::drain(*m.stream, 300));
			EXPECT_TRUE(m.stream->endOfData());
			continue;
		}
		std::vector<int16_t> expected;
		for (int pass = 0; pass < 3; ++pass) {
			const std::vector<int16_t> one = expectedFrom(body, 0, c.loopEnd);
			expected.insert(expected.end(), one.begin(), one.end());
		}
		EXPECT_EQ(expected, CodecTest::drain(*m.stream, 700, expected.size()));
		EXPECT_FALSE(m.stream->endOfData());
	}
}

TEST(IffSoundTest, BodyEndsTheWalk) {
	// Chunks after the body are never looked at, even a broken one.
	const std::vector<uint8_t> body = ramp(10);
	Made m;
	make(m, form({vhdr(0, 0, 4000), chunk("BODY", body), chunk("VHDR", {1, 2}, 0x7FFFFFF0)}), false);
	ASSERT_NE(nullptr, m.stream) << m.warnings;
	EXPECT_EQ(4000, m.stream->getRate());
	EXPECT_EQ(expectedFrom(body, 0, 10), CodecTest::drain(*m.stream));
	EXPECT_EQ(std::string(), m.warnings);
}

TEST(IffSoundTest, RateZeroIsRefused) {
	// A body before any header leaves the rate at 0; so does a header that says 0, or no header at all.
	const std::vector<std::vector<uint8_t>> files = {
	    form({chunk("BODY", ramp(10)), vhdr(0, 0, 8000)}),
	    form({vhdr(0, 0, 0), chunk("BODY", ramp(10))}),
	    form({chunk("NAME", {'x'})}),
	};
	for (size_t i = 0; i < files.size(); ++i) {
		SCOPED_TRACE(i);
		Made m;
		make(m, files[i], true);
		EXPECT_EQ(nullptr, m.stream);
		EXPECT_NE(std::string::npos, m.warnings.find("WARNING:")) << m.warnings;
	}
}

TEST(IffSoundTest, NoBodyGivesAnEmptyStream) {
	Made m;
	make(m, form({vhdr(100, 100, 8000)}), true);
	ASSERT_NE(nullptr, m.stream) << m.warnings;
	int16 buf[16];
	EXPECT_EQ(0, m.stream->readBuffer(buf, 16));
	EXPECT_TRUE(m.stream->endOfData());
}

TEST(IffSoundTest, ShortBodyPlaysOnlyWhatTheFileHolds) {
	// The body claims 1 MB (and the form agrees), the file holds 300 bytes of it.
	const std::vector<uint8_t> body = ramp(300);
	std::vector<uint8_t> file = form({vhdr(0, 0, 8000), chunk("BODY", body, 1 << 20)}, (1 << 20) + 100);
	Made m;
	make(m, file, false);
	ASSERT_NE(nullptr, m.stream) << m.warnings;
	EXPECT_EQ(expectedFrom(body, 0, body.size()), CodecTest::drain(*m.stream));

	// A body size of nearly 4 GB allocates nothing of that size.
	Made huge;
	make(huge, form({vhdr(0, 0, 8000), chunk("BODY", body, 0xFFFFFFF0u)}, 0xFFFFFFFEu), true);
	ASSERT_NE(nullptr, huge.stream) << huge.warnings;
	EXPECT_EQ(expectedFrom(body, 0, body.size()), CodecTest::drain(*huge.stream));
}

TEST(IffSoundTest, UnknownCodingPlaysSilence) {
	Made m;
	make(m, form({vhdr(0, 0, 8000, 5), chunk("BODY", ramp(64))}), false);
	ASSERT_NE(nullptr, m.stream) << m.warnings;
	EXPECT_EQ(std::vector<int16_t>(64, 0), CodecTest::drain(*m.stream));
}

// Input that is not a FORM, and a chunk running past the form, end the program in the IFF parser.
TEST(IffSoundTest, BrokenContainersAreFatal) {
	// The form size leaves the last 2 bytes of the NAME chunk out.
	const std::vector<uint8_t> overread =
	    form({vhdr(0, 0, 8000), chunk("NAME", {'x', 'y'})}, 4 + 28 + 10 - 2);
	const struct {
		std::vector<uint8_t> file;
		const char *message;
	} cases[] = {
	    {{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'},
	     "IFFParser input is not a FORM type IFF file!\n"},
	    {overread, "Chunk overread!\n"},
	};
	for (const auto &c : cases) {
		TestSupport::ChildResult r = TestSupport::runInChild([&] {
			Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
			delete Audio::make8SVXStream(in, false);
		});
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(1, r.exitStatus);
		EXPECT_EQ(c.message, r.err);
	}
}

TEST(IffSoundTest, CompressedBodyIsFatal) {
	const std::vector<uint8_t> file = form({vhdr(0, 0, 8000, 1), chunk("BODY", ramp(64))});
	TestSupport::ChildResult r = TestSupport::runInChild([&] {
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		delete Audio::make8SVXStream(in, false);
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("compressed IFF audio is not supported!")) << r.err;
}
