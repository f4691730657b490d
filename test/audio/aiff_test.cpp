// The AIFF loader: files written by sox decode to exactly the samples sox reads back from them, the
// chunk walk in its orders and lengths (also hostile ones that once made it loop), the refusals with
// their warnings, sizes clamped to the data present, and the extended-float rate reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/decoders/aiff.h"
#include "audio/decoders/raw.h"
#include "core/memstream.h"
#include "test/audio/codec_tools.h"
#include "test/support/byte_writers.h"
#include "test/support/capture_output.h"

using TestSupport::stderrOf;

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;
using TestSupport::putTag;

// A chunk with its header; the length field may lie.
std::vector<uint8_t> chunk(const char *id, const std::vector<uint8_t> &body, int64_t length = -1) {
	// The false leaves an odd body without a pad byte, which the position sum in
	// ChunkOrderAndOddLengths counts on: a 3-byte NAME body takes 11 bytes with its header.
	return TestSupport::chunk(TestSupport::Endian::kBig, id, body, false, length);
}

// 80-bit extended bytes of an integer rate.
std::vector<uint8_t> extended(uint32_t rate) {
	std::vector<uint8_t> e(10, 0);
	// Zero has no set bit for the loop below to bring to the top, so it would never end; ten zero
	// bytes stand for rate 0.
	if (rate == 0)
		return e;
	int exp = 31;
	// The format stores the leading one bit explicitly, so the rate is shifted until bit 31 is
	// set. For 22050 (0x5622) that takes 17 shifts: exp ends at 14, the biased exponent is 16397
	// (0x400D) and the mantissa starts 0xAC44.
	while (!(rate & 0x80000000u)) {
		rate <<= 1;
		--exp;
	}
	const uint16_t biased = (uint16_t)(16383 + exp);
	e[0] = (uint8_t)(biased >> 8);
	e[1] = (uint8_t)biased;
	// A 32-bit rate fills only the upper half of the 64-bit mantissa; the last four bytes stay
	// zero.
	for (int i = 0; i < 4; ++i)
		e[2 + i] = (uint8_t)(rate >> (24 - 8 * i));
	return e;
}

// The fields go in unchecked, so the refusal tests can ask for 3 channels or 12 bits. The body is
// 18 bytes: 2 + 4 + 2 + 10.
std::vector<uint8_t> comm(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate) {
	std::vector<uint8_t> b;
	putBE16(b, channels);
	putBE32(b, frames);
	putBE16(b, bits);
	std::vector<uint8_t> e = extended(rate);
	b.insert(b.end(), e.begin(), e.end());
	return chunk("COMM", b);
}

// Two 32-bit fields come before the samples, so these start 16 bytes into the chunk, header
// included. A nonzero offset is only written to its field; no filler bytes are added for it.
std::vector<uint8_t> ssnd(const std::vector<uint8_t> &samples, uint32_t offset = 0, uint32_t blockSize = 0) {
	std::vector<uint8_t> b;
	putBE32(b, offset);
	putBE32(b, blockSize);
	b.insert(b.end(), samples.begin(), samples.end());
	return chunk("SSND", b);
}

std::vector<uint8_t> form(const std::vector<std::vector<uint8_t>> &chunks, const char *type = "AIFF") {
	return TestSupport::group(TestSupport::Endian::kBig, "FORM", type, chunks);
}

// The starting values differ from what the tests expect of a good load, so a field the loader
// leaves untouched fails its comparison. Flags need this most, as 0 is the right answer for 8-bit
// mono.
struct Loaded {
	bool ok = false;
	int size = -1, rate = -1;
	byte flags = 0xFF;
	int32 pos = -1;
	std::string warnings;
};

Loaded load(const std::vector<uint8_t> &file, uint32_t at = 0) {
	Loaded r;
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	in.seek((int32)at);
	r.warnings = stderrOf([&] { r.ok = Audio::loadAIFFFromStream(in, r.size, r.rate, r.flags); });
	// After a successful load the stream stands at the first sample byte, and the tests compare
	// this position.
	r.pos = in.pos();
	return r;
}

// An empty result can mean a refused file or one without samples; made tells the two apart. Both
// pointers are optional.
std::vector<int16_t> decode(const std::vector<uint8_t> &file, std::string *warnings = nullptr,
                            bool *made = nullptr) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Audio::SeekableAudioStream *s = nullptr;
	const std::string w = stderrOf([&] { s = Audio::makeAIFFStream(in); });
	if (warnings)
		*warnings = w;
	if (made)
		*made = s != nullptr;
	std::vector<int16_t> out;
	if (s)
		out = CodecTest::drain(*s, 777);
	// The audio stream goes before the memory stream it was made from. After a refusal s is null
	// and the delete does nothing.
	delete s;
	return out;
}

// Includes the extremes of a signed byte, 0x7F and 0x80, and -1 as 0xFF, so a mix-up of signed and
// unsigned shows in the decoded values.
const std::vector<uint8_t> kPcm8 = {0x01, 0x7F, 0x80, 0xFF, 0x00, 0x10};

} // namespace

TEST(AiffTest, SoxFilesDecodeToWhatSoxReadsBack) {
	REQUIRE_TOOLS("sox");
	struct Case {
		int channels, bits, rate;
	};
	const Case cases[] = {{1, 8, 8000}, {2, 8, 11025}, {1, 16, 22050}, {2, 16, 44100}};
	CodecTest::TempDir dir;
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit " +
		             std::to_string(c.rate));
		const std::string aiff = dir.path("t.aiff"), raw = dir.path("t.raw");
		ASSERT_TRUE(CodecTest::run("sox -n -r " + std::to_string(c.rate) + " -c " +
		                           std::to_string(c.channels) + " -b " + std::to_string(c.bits) + " " + aiff +
		                           " synth 0.3 sine 440 sine 660 gain -3"));
		// The reference is 16-bit even for the 8-bit files, because the decoder's output is
		// compared as 16-bit samples too.
		ASSERT_TRUE(CodecTest::run("sox " + aiff + " -t raw -e signed -b 16 -L " + raw));
		const std::vector<uint8_t> file = TestSupport::readFileBytes(aiff);
		const std::vector<int16_t> expected = CodecTest::s16le(TestSupport::readFileBytes(raw));
		const int frames = (int)expected.size() / c.channels;

		Loaded info = load(file);
		ASSERT_TRUE(info.ok) << info.warnings;
		// The size is in bytes, over all channels: 0.3 s at 44100 Hz is 13230 frames, and in
		// 16-bit stereo 52920 bytes.
		EXPECT_EQ(frames * c.channels * c.bits / 8, info.size);
		EXPECT_EQ(c.rate, info.rate);
		// An exact comparison: any further flag set by the loader fails as well.
		EXPECT_EQ((c.bits == 16 ? Audio::kRaw16Bits : 0) | (c.channels == 2 ? Audio::kRawStereo : 0),
		          info.flags);
		EXPECT_EQ((int32)file.size() - info.size, info.pos); // the samples are the file's tail

		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		Audio::SeekableAudioStream *s = Audio::makeAIFFStream(in);
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(c.channels == 2, s->isStereo());
		EXPECT_EQ(c.rate, s->getRate());
		// The length counts frames, not single samples, so a stereo stream is not twice as long.
		EXPECT_EQ(Audio::Timestamp(0, (uint32)frames, (uint32)c.rate), s->getLength());
		const std::vector<int16_t> got = CodecTest::drain(*s, 999);
		EXPECT_EQ(expected, got);
		delete s;
	}
}

TEST(AiffTest, ChunkOrderAndOddLengths) {
	// "COMM" after "SSND", an odd chunk before them without a pad byte, the file not at offset 0.
	std::vector<uint8_t> file = form(
	    {chunk("NAME", {'a', 'b', 'c'}), ssnd(kPcm8), comm(1, 6, 8, 22050), chunk("JUNK", {1, 2, 3, 4, 5})});
	file.insert(file.begin(), {9, 9, 9, 9, 9});
	Loaded info = load(file, 5);
	ASSERT_TRUE(info.ok) << info.warnings;
	EXPECT_EQ(6, info.size);
	EXPECT_EQ(22050, info.rate);
	EXPECT_EQ(0, info.flags);
	// 5 bytes in front, 12 of FORM header and type, 11 of NAME, 16 up to the samples in SSND. The
	// loader has to come back here after reading the COMM that follows.
	EXPECT_EQ(5 + 12 + 11 + 16, info.pos);

	// 2 channels, 1000 frames, 16 bits: 4000 bytes, stereo 16-bit flags.
	std::vector<uint8_t> stereo = form({comm(2, 1000, 16, 44100), ssnd(std::vector<uint8_t>(4000, 0x11))});
	info = load(stereo);
	ASSERT_TRUE(info.ok);
	EXPECT_EQ(4000, info.size);
	EXPECT_EQ(Audio::kRaw16Bits | Audio::kRawStereo, info.flags);
}

TEST(AiffTest, EightBitSamplesAreSignedBigEndianData) {
	const std::vector<int16_t> got = decode(form({comm(1, 6, 8, 8000), ssnd(kPcm8)}));
	// Each byte becomes the high byte of a 16-bit sample: 0x80 is -128 * 256 = -32768, 0xFF is
	// -256.
	const std::vector<int16_t> expected = {0x0100, 0x7F00, -32768, -256, 0, 0x1000};
	EXPECT_EQ(expected, got);
}

TEST(AiffTest, RefusalsWarn) {
	struct Case {
		const char *name;
		std::vector<uint8_t> file;
		const char *warning;
	};
	std::vector<uint8_t> notForm = form({comm(1, 6, 8, 8000), ssnd(kPcm8)});
	notForm[0] = 'R';
	const Case cases[] = {
	    {"no FORM", notForm, "loadAIFFFromStream: No 'FORM' header"},
	    {"no AIFF", form({comm(1, 6, 8, 8000), ssnd(kPcm8)}, "AIFC"), "loadAIFFFromStream: No 'AIFF' header"},
	    {"no COMM", form({ssnd(kPcm8)}), "loadAIFFFromStream: Cound not find 'COMM' chunk"},
	    {"ends before SSND", form({comm(1, 6, 8, 8000), chunk("JUNK", {1, 2})}),
	     "loadAIFFFromStream: Cound not find 'SSND' chunk"},
	    {"3 channels", form({comm(3, 2, 8, 8000), ssnd(kPcm8)}),
	     "loadAIFFFromStream: Only 1 or 2 channels are supported, not 3"},
	    {"0 channels", form({comm(0, 2, 8, 8000), ssnd(kPcm8)}),
	     "loadAIFFFromStream: Only 1 or 2 channels are supported, not 0"},
	    {"12 bits", form({comm(1, 2, 12, 8000), ssnd(kPcm8)}),
	     "loadAIFFFromStream: Only 8 or 16 bits per sample are supported, not 12"},
	    {"data offset 4", form({comm(1, 2, 8, 8000), ssnd(kPcm8, 4)}),
	     "loadAIFFFromStream: Block-aligned data is not supported"},
	    {"block size 8", form({comm(1, 2, 8, 8000), ssnd(kPcm8, 0, 8)}),
	     "loadAIFFFromStream: Block-aligned data is not supported"},
	    {"empty", {}, "loadAIFFFromStream: No 'FORM' header"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Loaded info = load(c.file);
		EXPECT_FALSE(info.ok);
		// The table holds the bare message; the prefix and the exclamation mark are added here. A
		// change to the loader's wording has to be repeated in the table.
		EXPECT_NE(std::string::npos, info.warnings.find(std::string("WARNING: ") + c.warning + "!"))
		    << info.warnings;
		// Starts as true, so the check passes only if decode() stored a null result.
		bool made = true;
		decode(c.file, nullptr, &made);
		EXPECT_FALSE(made);
	}
}

TEST(AiffTest, HostileChunkLengthsEndTheWalk) {
	// Lengths that point backwards in 32-bit arithmetic, at the header itself, past the end, or leave a
	// zero-length chunk at the very end: the walk must end and report the missing chunk.
	const std::vector<std::vector<uint8_t>> files = {
	    form({comm(1, 6, 8, 8000), chunk("JUNK", {}, 0xFFFFFFF8u)}),
	    form({comm(1, 6, 8, 8000), chunk("JUNK", {}, 0xFFFFFFFFu)}),
	    form({comm(1, 6, 8, 8000), chunk("JUNK", {1, 2, 3}, 0x7FFFFFFFu)}),
	    form({comm(1, 6, 8, 8000), chunk("JUNK", {})}),
	    form({chunk("COMM", {0, 1}, 0xFFFFFFF0u)}),
	};
	// In 32 bits, 0xFFFFFFF8 added to the position after the 8-byte chunk header leads back to
	// that same header, and 0xFFFFFFF0 to 8 bytes before it.
	for (size_t i = 0; i < files.size(); ++i) {
		SCOPED_TRACE(i);
		Loaded info = load(files[i]);
		EXPECT_FALSE(info.ok);
		EXPECT_NE(std::string::npos, info.warnings.find("Cound not find")) << info.warnings;
	}
}

TEST(AiffTest, SizesAreClampedToTheData) {
	// The header promises 1000 frames, the file holds 6 bytes of samples: only those play.
	std::string warnings;
	const std::vector<int16_t> got = decode(form({comm(1, 1000, 8, 8000), ssnd(kPcm8)}), &warnings);
	EXPECT_EQ(6u, got.size());
	Loaded info = load(form({comm(2, 1000, 16, 8000), ssnd(kPcm8)}));
	ASSERT_TRUE(info.ok);
	// 4000 bytes are promised and 6 are there. The size is cut to those 6, not rounded down to
	// whole 4-byte frames.
	EXPECT_EQ(6, info.size);

	// A size that does not fit 32 bits is refused.
	bool made = true;
	// 0xFFFFFFFF frames of 4 bytes make 17179869180 bytes. This is refused, not clamped like the
	// sizes above.
	decode(form({comm(2, 0xFFFFFFFFu, 16, 8000), ssnd(kPcm8)}), &warnings, &made);
	EXPECT_FALSE(made);
	EXPECT_NE(std::string::npos, warnings.find("WARNING:")) << warnings;
}

TEST(AiffTest, RateZeroIsRefused) {
	std::string warnings;
	bool made = true;
	// Only the prefix of the warning is checked, so its wording may change freely.
	decode(form({comm(1, 6, 8, 0), ssnd(kPcm8)}), &warnings, &made);
	EXPECT_FALSE(made);
	EXPECT_NE(std::string::npos, warnings.find("WARNING:")) << warnings;
}

TEST(AiffTest, ReadExtended) {
	struct Case {
		std::vector<uint8_t> bytes;
		int expected;
	};
	// The expected value is the top 16 mantissa bits shifted right by 15 minus the exponent. For
	// 8000, 0x400B is exponent 12, and 0xFA00 (64000) shifted by 3 gives 8000.
	const Case cases[] = {
	    {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
	    {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
	    {{0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 8000},
	    {{0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}, 22051}, // 22050.5 rounds up
	    {{0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 11025},
	    {{0x3F, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, 1}, // the shift count wraps modulo 256
	    {{0x40, 0x0D, 0xAC, 0x44, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 22050}, // the low mantissa is ignored
	};
	for (const Case &c : cases) {
		Common::MemoryReadStream in(c.bytes.data(), (uint32)c.bytes.size());
		EXPECT_EQ(c.expected, Audio::readExtended(in));
		// All ten bytes are consumed, even those that don't affect the result, so whatever is read
		// next starts in the right place.
		EXPECT_EQ(10, in.pos());
	}
}
