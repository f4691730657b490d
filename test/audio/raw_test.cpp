// Raw PCM streams: every sample layout cross-checked against sox conversions of the same data, memory
// and block streams (over a real file and over scripted sources), seeking, clamping and ownership.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/decoders/raw.h"
#include "core/memstream.h"
#include "test/audio/decoder_test_util.h"
#include "test/support/byte_writers.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_streams.h"

using Audio::SeekableAudioStream;
using Audio::Timestamp;

namespace {

using DecoderTest::readAll;
using TestSupport::readFileBytes;
using TestSupport::writeFile;

using TestSupport::TempDir;

using TestSupport::putLE16;

// A read stream over a file opened with stdio, for block streams over real files.
class StdioReadStream : public Common::SeekableReadStream {
public:
	// A failed open leaves _f null, and only the destructor checks for that, so call isOpen()
	// before any other method.
	explicit StdioReadStream(const std::string &path) : _f(fopen(path.c_str(), "rb")) {}
	~StdioReadStream() override {
		if (_f)
			fclose(_f);
	}
	bool isOpen() const { return _f != nullptr; }
	bool eos() const override { return _eos; }
	uint32 read(void *dataPtr, uint32 dataSize) override {
		// With an item size of 1, fread returns a count of bytes, so a short read reports exactly
		// what arrived.
		const size_t n = fread(dataPtr, 1, dataSize, _f);
		// The end is flagged only when a read comes up short: reading exactly the last byte leaves
		// eos() false until the next attempt.
		if (n < dataSize)
			_eos = true;
		return (uint32)n;
	}
	int32 pos() const override { return (int32)ftell(_f); }
	int32 size() const override {
		// The position is saved and put back, so asking for the size between two reads does not
		// move the stream.
		const long here = ftell(_f);
		fseek(_f, 0, SEEK_END);
		const long end = ftell(_f);
		fseek(_f, here, SEEK_SET);
		return (int32)end;
	}
	bool seek(int32 offset, int whence) override {
		// The end flag is cleared only after a successful seek; a refused one leaves it as it was.
		if (fseek(_f, offset, whence) != 0)
			return false;
		_eos = false;
		return true;
	}

private:
	FILE *_f;
	bool _eos = false;
};

// Every byte value, then pseudo-random bytes: covers both extremes of every layout.
std::vector<uint8_t> testBytes(size_t n) {
	// The generator starts from a fixed value, so equal sizes give equal bytes and a shorter
	// result is a prefix of a longer one. The ownership test relies on this when it compares a
	// buffer with a fresh testBytes(16).
	std::vector<uint8_t> v(n);
	uint32_t x = 12345;
	for (size_t i = 0; i < n; ++i) {
		x = x * 1103515245u + 12345u;
		// Below 512 each value appears twice in a row (bytes 510 and 511 are both 255). Read as
		// 16-bit samples these pairs look the same in either byte order, so it is the
		// pseudo-random part that tells big from little endian.
		v[i] = i < 512 ? (uint8_t)(i >> 1) : (uint8_t)(x >> 16);
	}
	return v;
}

// A malloc'ed copy, for buffers handed over with YES.
byte *mallocCopy(const std::vector<uint8_t> &data) {
	// malloc(0) may return null, and a null buffer has a meaning of its own for makeRawStream, so
	// at least one byte is requested.
	byte *p = (byte *)malloc(data.size() ? data.size() : 1);
	if (!data.empty())
		memcpy(p, data.data(), data.size());
	return p;
}

// flags leaves out the stereo bit, which the test adds itself; soxFormat holds the sox input
// options that describe the same bytes.
struct Layout {
	const char *name;
	byte flags;
	const char *soxFormat;
};

// Byte order means nothing for one-byte samples, so the two rows with an ignored flag must match
// the same sox format as the rows without it.
const Layout kLayouts[] = {
    {"s8", 0, "-e signed -b 8"},
    {"u8", Audio::kRawUnsigned, "-e unsigned -b 8"},
    {"s8 (LE flag ignored)", Audio::kRawLittleEndian, "-e signed -b 8"},
    {"u8 (LE flag ignored)", Audio::kRawUnsigned | Audio::kRawLittleEndian, "-e unsigned -b 8"},
    {"s16be", Audio::kRaw16Bits, "-e signed -b 16 -B"},
    {"s16le", Audio::kRaw16Bits | Audio::kRawLittleEndian, "-e signed -b 16 -L"},
    {"u16be", Audio::kRaw16Bits | Audio::kRawUnsigned, "-e unsigned -b 16 -B"},
    {"u16le", Audio::kRaw16Bits | Audio::kRawUnsigned | Audio::kRawLittleEndian, "-e unsigned -b 16 -L"},
};

// sox serves as the independent reference: it turns each layout into signed 16-bit little-endian
// samples, and the memory, whole-file and block streams must all give those same values. Without
// sox the test is skipped, not failed.
TEST(RawStreamTest, LayoutsMatchSox) {
	if (system("sox --version > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "sox is not installed";
	TempDir dir;
	ASSERT_TRUE(dir.ok());
	// 80000 divides by 4, the largest frame (16-bit stereo), so no layout ends in a partial sample
	// or frame: 80000 samples in 8 bits, 40000 in 16 bits.
	const std::vector<uint8_t> data = testBytes(80000);
	const std::string in = dir.path("in.raw");
	writeFile(in, data);

	for (const Layout &layout : kLayouts) {
		for (bool stereo : {false, true}) {
			SCOPED_TRACE(testing::Message() << layout.name << (stereo ? " stereo" : " mono"));
			const std::string out = dir.path("out.raw");
			const std::string channels = stereo ? "2" : "1";
			// -D turns off sox's dithering, which could otherwise add noise and spoil an exact
			// comparison.
			const std::string cmd = std::string("sox -D -t raw -r 8000 ") + layout.soxFormat + " -c " +
			                        channels + " '" + in + "' -t raw -e signed -b 16 -L -c " + channels +
			                        " '" + out + "'";
			ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
			const std::vector<uint8_t> converted = readFileBytes(out);
			std::vector<int16> expected;
			// The samples are put together byte by byte, so the expected values do not depend on
			// the byte order of the host.
			for (size_t i = 0; i + 1 < converted.size(); i += 2)
				expected.push_back((int16)(converted[i] | (converted[i + 1] << 8)));

			const byte flags = layout.flags | (stereo ? Audio::kRawStereo : 0);
			const int bytesPerSample = (flags & Audio::kRaw16Bits) ? 2 : 1;
			const int samples = (int)data.size() / bytesPerSample;
			ASSERT_EQ((int)expected.size(), samples);

			// From memory.
			SeekableAudioStream *mem = Audio::makeRawStream(mallocCopy(data), data.size(), 8000, flags);
			ASSERT_NE(mem, nullptr);
			EXPECT_EQ(mem->isStereo(), stereo);
			EXPECT_EQ(mem->getRate(), 8000);
			// Lengths count frames, not samples: 16-bit stereo has 40000 samples and so a length
			// of 20000 frames at 8000 Hz.
			EXPECT_EQ(mem->getLength(), Timestamp(0, samples / (stereo ? 2 : 1), 8000));
			EXPECT_EQ(readAll(mem, 1000), expected);
			EXPECT_TRUE(mem->endOfData());
			delete mem;

			// The whole file as one block.
			StdioReadStream *file = new StdioReadStream(in);
			// The raw stream takes over the file by default, so the test deletes only the raw
			// stream and opens a new file for the next one.
			ASSERT_TRUE(file->isOpen());
			SeekableAudioStream *whole = Audio::makeRawStream(file, 8000, flags);
			ASSERT_NE(whole, nullptr);
			EXPECT_EQ(whole->getLength(), Timestamp(0, samples / (stereo ? 2 : 1), 8000));
			EXPECT_EQ(readAll(whole, 5000), expected);
			delete whole;

			// Blocks of the file, out of file order and larger than one refill.
			const int32 cut = 24000; // samples, past one refill; even, so stereo frames stay whole
			Audio::RawStreamBlockList blocks;
			// A block's offset is in bytes but its length is in samples. In 16 bits this block
			// starts at byte 48000 and has 16000 samples; in 8 bits it starts at byte 24000 and
			// has 56000.
			blocks.push_back({cut * bytesPerSample, samples - cut});
			// An empty block between two full ones must be passed over without ending the stream.
			blocks.push_back({0, 0});
			blocks.push_back({0, cut});
			std::vector<int16> reordered(expected.begin() + cut, expected.end());
			reordered.insert(reordered.end(), expected.begin(), expected.begin() + cut);
			file = new StdioReadStream(in);
			SeekableAudioStream *blockStream = Audio::makeRawStream(file, blocks, 8000, flags);
			ASSERT_NE(blockStream, nullptr);
			EXPECT_EQ(readAll(blockStream, 777), reordered);
			EXPECT_TRUE(blockStream->endOfData());
			// Rewinding from the end must go back to the first block of the list, which is not the
			// start of the file.
			ASSERT_TRUE(blockStream->rewind());
			EXPECT_EQ(readAll(blockStream, 20000), reordered);
			delete blockStream;
		}
	}
}

// An 8-bit sample becomes the high byte of the result: 0x7F gives 0x7F00, which is 32512, so 32767
// is never reached from 8 bits. Unsigned data has its midpoint moved to zero: 0x80 gives 0, 0x00
// gives -32768 and 0xFF gives 32512.
TEST(RawStreamTest, SampleConversions) {
	struct Case {
		const char *what;
		byte flags;
		std::vector<uint8_t> bytes;
		std::vector<int16> samples;
	} cases[] = {
	    {"u8", Audio::kRawUnsigned, {0x80, 0x00, 0xFF}, {0, -32768, 32512}},
	    {"s8", 0, {0x80, 0x7F, 0x00, 0xFF}, {-32768, 32512, 0, -256}},
	    {"s8 with LE flag", Audio::kRawLittleEndian, {0x80, 0x7F, 0x00, 0xFF}, {-32768, 32512, 0, -256}},
	    {"u16le",
	     Audio::kRaw16Bits | Audio::kRawUnsigned | Audio::kRawLittleEndian,
	     {0x00, 0x80, 0xFF, 0xFF},
	     {0, 32767}},
	    {"u16be", Audio::kRaw16Bits | Audio::kRawUnsigned, {0x80, 0x00, 0x00, 0x00}, {0, -32768}},
	    {"s16be", Audio::kRaw16Bits, {0xFF, 0xFE, 0x7F, 0xFF}, {-2, 32767}},
	    {"s16le", Audio::kRaw16Bits | Audio::kRawLittleEndian, {0xFE, 0xFF, 0x00, 0x80}, {-2, -32768}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// With NO the stream reads straight from the case's vector, which therefore has to outlive
		// it.
		SeekableAudioStream *s =
		    Audio::makeRawStream(c.bytes.data(), c.bytes.size(), 22050, c.flags, DisposeAfterUse::NO);
		EXPECT_EQ(readAll(s, 16), c.samples);
		delete s;
	}
}

// A trailing partial sample is dropped, but a trailing partial frame is not: 7 bytes of 16-bit
// stereo hold 3 samples, and all 3 can be read although the length is 3 / 2 = 1 frame.
TEST(RawStreamTest, MemoryLengthsAndPartialSamples) {
	const std::vector<uint8_t> seven = testBytes(7);
	struct Case {
		const char *what;
		// How many bytes of the shared seven-byte buffer the stream is given.
		size_t size;
		byte flags;
		int rate;
		// What can be read, in single samples; frames below is what getLength() reports, halved
		// and rounded down for stereo.
		int samples;
		int frames;
	} cases[] = {
	    {"16-bit mono, 7 bytes", 7, Audio::kRaw16Bits, 8000, 3, 3},
	    {"16-bit stereo, 7 bytes", 7, Audio::kRaw16Bits | Audio::kRawStereo, 8000, 3, 1},
	    {"16-bit stereo, 4 bytes at 11025", 4, Audio::kRaw16Bits | Audio::kRawStereo, 11025, 2, 1},
	    {"8-bit stereo, 7 bytes", 7, Audio::kRawStereo, 8000, 7, 3},
	    {"empty", 0, Audio::kRaw16Bits, 8000, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		SeekableAudioStream *s =
		    Audio::makeRawStream(seven.data(), c.size, c.rate, c.flags, DisposeAfterUse::NO);
		EXPECT_EQ(s->getLength(), Timestamp(0, c.frames, c.rate));
		EXPECT_EQ((int)readAll(s, 2).size(), c.samples);
		EXPECT_TRUE(s->endOfData());
		delete s;
	}

	std::vector<uint8_t> eight = testBytes(8);
	SeekableAudioStream *s = Audio::makeRawStream(eight.data(), 8, 11025,
	                                              Audio::kRaw16Bits | Audio::kRawStereo, DisposeAfterUse::NO);
	EXPECT_EQ(s->getLength(), Timestamp(0, 2, 11025));
	delete s;

	// A null buffer is an empty stream.
	s = Audio::makeRawStream(nullptr, 100, 8000, 0, DisposeAfterUse::NO);
	int16 buf[4];
	// The size of 100 passed with the null pointer must not count: nothing is read.
	EXPECT_EQ(s->readBuffer(buf, 4), 0);
	EXPECT_TRUE(s->endOfData());
	delete s;
}

// Samples 0, 1, 2, ... as signed 16-bit little-endian bytes.
std::vector<uint8_t> rampBytes(int samples) {
	// Each sample's value is its own index, so a value read back tells the position it came from.
	// Beyond 32767 the values wrap, which is why the refill test compares with (int16)i.
	std::vector<uint8_t> v;
	for (int i = 0; i < samples; ++i)
		putLE16(v, i);
	return v;
}

const byte kS16LE = Audio::kRaw16Bits | Audio::kRawLittleEndian;

// A stream of samples 0..count-1 in the given form (memory or one block of a scripted source).
SeekableAudioStream *makeRamp(bool blockForm, int count, int rate, bool stereo,
                              TestSupport::ScriptedReadStream **sourceOut = nullptr) {
	// sourceOut is filled in block form only. The returned stream owns that source, so the pointer
	// may be used only until the stream is deleted.
	const byte flags = kS16LE | (stereo ? Audio::kRawStereo : 0);
	const std::vector<uint8_t> bytes = rampBytes(count);
	if (!blockForm)
		return Audio::makeRawStream(mallocCopy(bytes), bytes.size(), rate, flags);
	TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(bytes);
	if (sourceOut)
		*sourceOut = src;
	return Audio::makeRawStream(src, rate, flags);
}

TEST(RawStreamTest, Seeking) {
	for (bool blockForm : {false, true}) {
		SCOPED_TRACE(blockForm ? "block stream" : "memory stream");
		int16 buf[4];

		// 1000 samples at 1000 Hz mono: one sample per millisecond.
		SeekableAudioStream *s = makeRamp(blockForm, 1000, 1000, false);
		// A plain integer is a time in milliseconds; at 1000 Hz mono it equals the sample index.
		EXPECT_TRUE(s->seek(250u));
		ASSERT_EQ(s->readBuffer(buf, 2), 2);
		EXPECT_EQ(buf[0], 250);
		EXPECT_TRUE(s->seek(Timestamp(0, 999, 1000)));
		// Only sample 999 is left, so a request for 4 returns 1.
		ASSERT_EQ(s->readBuffer(buf, 4), 1);
		EXPECT_EQ(buf[0], 999);

		// Exactly the length: valid, and at the end.
		EXPECT_TRUE(s->seek(s->getLength()));
		EXPECT_TRUE(s->endOfData());
		EXPECT_EQ(s->readBuffer(buf, 4), 0);

		// One frame beyond: refused, at the end.
		EXPECT_TRUE(s->rewind());
		EXPECT_FALSE(s->endOfData());
		// A refused seek does not keep the old position: the stream goes from the start, where
		// rewind() put it, to the end.
		EXPECT_FALSE(s->seek(s->getLength().addFrames(1)));
		EXPECT_TRUE(s->endOfData());
		EXPECT_EQ(s->readBuffer(buf, 4), 0);

		// Before the start: refused, at the end.
		EXPECT_TRUE(s->rewind());
		EXPECT_FALSE(s->seek(Timestamp(0, 1000).addMsecs(-5)));
		EXPECT_TRUE(s->endOfData());

		// The refusals do no lasting harm: a rewind makes the stream play from sample 0 again.
		EXPECT_TRUE(s->rewind());
		ASSERT_EQ(s->readBuffer(buf, 1), 1);
		EXPECT_EQ(buf[0], 0);
		delete s;

		// Stereo at 1000 Hz: 1.5 frames (sample 3) starts at the even sample below it.
		s = makeRamp(blockForm, 1000, 1000, true);
		// Frame 3 at a rate of 2000 is 1.5 ms. Starting at sample 3 would swap left and right from
		// there on, so the position is rounded down to a whole frame.
		EXPECT_TRUE(s->seek(Timestamp(0, 3, 2000)));
		ASSERT_EQ(s->readBuffer(buf, 2), 2);
		EXPECT_EQ(buf[0], 2);
		EXPECT_EQ(buf[1], 3);
		// 11 ms at 11025 Hz stereo is sample 242.
		delete s;
		s = makeRamp(blockForm, 1000, 11025, true);
		// 11 ms x 11025 Hz is 121.275 frames; rounded down to 121 and doubled for stereo, that is
		// sample 242.
		EXPECT_TRUE(s->seek(11u));
		ASSERT_EQ(s->readBuffer(buf, 1), 1);
		EXPECT_EQ(buf[0], 242);
		delete s;
	}
}

TEST(RawStreamTest, TwoBlocks) {
	// Source: 10 samples 100.., a gap, 20 samples 200.. (signed 16-bit little-endian).
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 10; ++i)
		putLE16(bytes, 100 + i);
	// The gap fills bytes 20 to 25, so the second block starts at byte 26. A -1 in the output
	// would mean that the stream had read outside its blocks.
	for (int i = 0; i < 3; ++i)
		putLE16(bytes, -1);
	for (int i = 0; i < 20; ++i)
		putLE16(bytes, 200 + i);

	TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(bytes);
	Audio::RawStreamBlock array[] = {{0, 10}, {26, 20}};
	SeekableAudioStream *s = Audio::makeRawDiskStream_OLD(src, array, 2, 8000, kS16LE);
	ASSERT_NE(s, nullptr);
	array[1].length = 0; // the stream keeps its own copy
	EXPECT_EQ(s->getLength(), Timestamp(0, 30, 8000));

	// The source is parked at an odd place that no block uses, so the check after the read shows
	// that the stream puts the position back.
	src->seek(5, SEEK_SET);
	int16 buf[40];
	// One read crosses the block boundary: 10 samples from the first block and 15 from the second.
	ASSERT_EQ(s->readBuffer(buf, 25), 25);
	EXPECT_EQ(src->pos(), 5); // the source's position survives the read
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(buf[i], 100 + i);
	for (int i = 0; i < 15; ++i)
		EXPECT_EQ(buf[10 + i], 200 + i);
	// 5 of the 30 samples are left, 215 to 219.
	ASSERT_EQ(s->readBuffer(buf, 40), 5);
	EXPECT_EQ(buf[4], 219);
	EXPECT_TRUE(s->endOfData());

	// Sample 12 is the second block's sample 2.
	src->seeks.clear();
	EXPECT_TRUE(s->seek(Timestamp(0, 12, 8000)));
	ASSERT_EQ(s->readBuffer(buf, 1), 1);
	EXPECT_EQ(buf[0], 202);
	ASSERT_GE(src->seeks.size(), 1u);
	// The first block holds samples 0 to 9, so sample 12 lies 2 samples, or 4 bytes, into the
	// second: byte 30. The first logged seek must go directly there.
	EXPECT_EQ(src->seeks[0].first, 26 + 2 * 2);

	// The end of the data is a valid position; beyond is not.
	EXPECT_TRUE(s->seek(Timestamp(0, 30, 8000)));
	EXPECT_TRUE(s->endOfData());
	EXPECT_FALSE(s->seek(Timestamp(0, 31, 8000)));
	EXPECT_TRUE(s->endOfData());
	delete s;
}

// The load buffer holds 16384 samples, or 32768 bytes. 40000 samples therefore take three
// requests, for 16384, 16384 and 7232 samples, and none may ask for more than one buffer.
TEST(RawStreamTest, RefillsInPiecesAndRestoresThePosition) {
	const int count = 40000; // more than two load buffers
	TestSupport::ScriptedReadStream *src = nullptr;
	SeekableAudioStream *s = makeRamp(true, count, 22050, false, &src);
	std::vector<int16> all = readAll(s, 30000);
	ASSERT_EQ((int)all.size(), count);
	for (int i = 0; i < count; ++i)
		ASSERT_EQ(all[i], (int16)i) << i;
	for (uint32_t request : src->readRequests)
		EXPECT_LE(request, 16384u * 2);
	EXPECT_EQ(src->readRequests.size(), 3u);
	// The source was never moved by the test, so it must be back at 0 after all three refills.
	EXPECT_EQ(src->pos(), 0);
	delete s;
}

// 11 bytes of 16-bit data give 5 samples; the odd byte counts neither in the length nor in what is
// read.
TEST(RawStreamTest, WholeStreamFormCountsWholeSamples) {
	SeekableAudioStream *s =
	    Audio::makeRawStream(new TestSupport::ScriptedReadStream(testBytes(11)), 8000, Audio::kRaw16Bits);
	EXPECT_EQ(readAll(s, 3).size(), 5u);
	EXPECT_EQ(s->getLength(), Timestamp(0, 5, 8000));
	delete s;
}

// Each block is cut to the whole samples between its offset and the end of the 40 source bytes:
// {20, 100} keeps (40 - 20) / 2 = 10. A block with a negative offset or length is dropped
// entirely, not shifted or shortened, and the blocks after it still play.
TEST(RawStreamTest, BlocksAreClampedToTheSource) {
	// 20 samples in the source; the blocks promise more.
	struct Case {
		const char *what;
		std::vector<Audio::RawStreamBlock> blocks;
		// In the odd-offset case, byte 35 is the zero high byte of sample 17 and byte 36 the low
		// byte of sample 18. Together they read as 18 << 8; a second sample fits, and the last
		// byte is left over.
		std::vector<int> expected; // sample values
	} cases[] = {
	    {"length past the end", {{20, 100}}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
	    {"offset past the end", {{40, 5}, {0, 2}}, {0, 1}},
	    {"only a partial sample left", {{39, 5}}, {}},
	    {"negative offset", {{-2, 5}, {38, 1}}, {19}},
	    {"negative length", {{0, -5}, {2, 2}}, {1, 2}},
	    {"odd offset: whole samples up to the end", {{35, 10}}, {18 << 8, 19 << 8}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Audio::RawStreamBlockList blocks;
		for (const Audio::RawStreamBlock &b : c.blocks)
			blocks.push_back(b);
		SeekableAudioStream *s =
		    Audio::makeRawStream(new TestSupport::ScriptedReadStream(rampBytes(20)), blocks, 8000, kS16LE);
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(s->getLength(), Timestamp(0, (uint32)c.expected.size(), 8000));
		const std::vector<int16> got = readAll(s, 7);
		EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.expected);
		EXPECT_TRUE(s->endOfData());
		delete s;
	}
}

// The length is fixed when the stream is made, so failing reads shorten nothing: 200 bytes still
// give 100 or 200 samples, all 0. For unsigned layouts, zero bytes would not do as filler, since
// they decode to -32768.
TEST(RawStreamTest, ShortSourceReadsPlaySilence) {
	for (byte flags : {(byte)kS16LE, (byte)(Audio::kRaw16Bits | Audio::kRawUnsigned),
	                   (byte)Audio::kRawUnsigned, (byte)0}) {
		SCOPED_TRACE(testing::Message() << "flags " << (int)flags);
		TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(testBytes(200));
		SeekableAudioStream *s = Audio::makeRawStream(src, 8000, flags);
		src->failReads(true);
		const std::vector<int16> got = readAll(s, 64);
		EXPECT_EQ(got.size(), (flags & Audio::kRaw16Bits) ? 100u : 200u);
		for (int16 v : got)
			EXPECT_EQ(v, 0);
		delete s;
	}
}

// Refusal still honours the disposal flag: with YES the source is deleted although no stream is
// returned, with NO it stays with the caller. This holds for the list form and the array form
// alike.
TEST(RawStreamTest, EmptyBlockListIsRefused) {
	for (DisposeAfterUse::Flag flag : {DisposeAfterUse::NO, DisposeAfterUse::YES}) {
		// The flag outlives the source, so the test can learn of the deletion without touching an
		// object that may be gone.
		bool deleted = false;
		TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(testBytes(10));
		src->deletedFlag = &deleted;
		testing::internal::CaptureStderr();
		EXPECT_EQ(Audio::makeRawStream(src, Audio::RawStreamBlockList(), 8000, 0, flag), nullptr);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "WARNING: Empty block list passed to makeRawStream!\n");
		EXPECT_EQ(deleted, flag == DisposeAfterUse::YES);
		if (!deleted)
			delete src;

		// By now the first source has been deleted in both passes, by the call or by the test, and
		// has set the flag, so it must be cleared for the second.
		deleted = false;
		src = new TestSupport::ScriptedReadStream(testBytes(10));
		src->deletedFlag = &deleted;
		testing::internal::CaptureStderr();
		EXPECT_EQ(Audio::makeRawDiskStream_OLD(src, nullptr, 0, 8000, 0, flag), nullptr);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("Empty block list"), std::string::npos);
		EXPECT_EQ(deleted, flag == DisposeAfterUse::YES);
		if (!deleted)
			delete src;
	}
}

TEST(RawStreamTest, RateZeroIsRefused) {
	// An owned buffer or source is released (the sanitizer build would report a leak otherwise).
	testing::internal::CaptureStderr();
	EXPECT_EQ(Audio::makeRawStream(mallocCopy(testBytes(8)), 8, 0, 0), nullptr);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: "), std::string::npos);

	bool deleted = false;
	TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(testBytes(10));
	src->deletedFlag = &deleted;
	testing::internal::CaptureStderr();
	EXPECT_EQ(Audio::makeRawStream(src, 0, Audio::kRaw16Bits), nullptr);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: "), std::string::npos);
	EXPECT_TRUE(deleted);

	testing::internal::CaptureStderr();
	// A negative rate is refused like zero. The temporary vector lives until the end of the full
	// expression, and NO leaves its memory to it.
	EXPECT_EQ(Audio::makeRawStream(testBytes(4).data(), 4, -5, 0, DisposeAfterUse::NO), nullptr);
	testing::internal::GetCapturedStderr();
}

TEST(RawStreamTest, Ownership) {
	bool deleted = false;
	// The source is a local object, so it may only be lent with NO; a stream that deleted it would
	// free memory that is not on the heap.
	TestSupport::ScriptedReadStream source(testBytes(10));
	source.deletedFlag = &deleted;
	delete Audio::makeRawStream(&source, 8000, 0, DisposeAfterUse::NO);
	EXPECT_FALSE(deleted);
	// Creating and deleting a stream without reading must leave a lent source where it was.
	EXPECT_EQ(source.pos(), 0);
	source.deletedFlag = nullptr;

	TestSupport::ScriptedReadStream *owned = new TestSupport::ScriptedReadStream(testBytes(10));
	owned->deletedFlag = &deleted;
	delete Audio::makeRawStream(owned, 8000, 0, DisposeAfterUse::YES);
	EXPECT_TRUE(deleted);

	// A buffer kept with NO stays usable after the stream is gone.
	std::vector<uint8_t> kept = testBytes(16);
	delete Audio::makeRawStream(kept.data(), kept.size(), 8000, 0, DisposeAfterUse::NO);
	EXPECT_EQ(kept, testBytes(16));
}

} // namespace
