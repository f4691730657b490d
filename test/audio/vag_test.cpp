// The VAG (SPU ADPCM) stream on small hand-made blocks: nibble scaling, the prediction filters and
// their rounding, samples held back across calls, end blocks, the end of the source and rewinding.
#include <gtest/gtest.h>

#include <vector>

#include "audio/decoders/vag.h"
#include "core/memstream.h"
#include "test/audio/codec_tools.h"
#include "test/support/capture_output.h"

namespace {

// One 16-byte block; data holds up to 14 bytes, the rest is zero.
std::vector<uint8_t> block(uint8_t filter, uint8_t shift, uint8_t flags, std::vector<uint8_t> data = {}) {
	std::vector<uint8_t> b = {(uint8_t)((filter << 4) | shift), flags};
	data.resize(14, 0);
	b.insert(b.end(), data.begin(), data.end());
	return b;
}

std::vector<uint8_t> cat(const std::vector<std::vector<uint8_t>> &blocks) {
	std::vector<uint8_t> all;
	for (const auto &b : blocks)
		all.insert(all.end(), b.begin(), b.end());
	return all;
}

// Owns the bytes the stream reads.
struct Vag {
	std::vector<uint8_t> bytes;
	Common::MemoryReadStream *source;
	Audio::RewindableAudioStream *stream;

	explicit Vag(std::vector<uint8_t> b, int rate = 11025) : bytes(std::move(b)) {
		source = new Common::MemoryReadStream(bytes.data(), (uint32)bytes.size());
		stream = Audio::makeVagStream(source, rate);
	}
	~Vag() { delete stream; }

	std::vector<int16_t> read(int n) {
		std::vector<int16_t> out(n);
		out.resize(stream->readBuffer(out.data(), n));
		return out;
	}
};

std::vector<int16_t> withTail(std::vector<int16_t> v, const std::vector<int16_t> &tail) {
	v.insert(v.end(), tail.begin(), tail.end());
	return v;
}

} // namespace

TEST(VagTest, NibblesAndShifts) {
	struct Case {
		const char *name;
		std::vector<uint8_t> blocks;
		std::vector<int16_t> first; // the first outputs
	};
	const Case cases[] = {
	    {"zero block", block(0, 0, 0), std::vector<int16_t>(28, 0)},
	    {"0x71, shift 0", block(0, 0, 0, {0x71}), {4096, 28672, 0}},
	    {"0x71, shift 12", block(0, 12, 0, {0x71}), {1, 7, 0}},
	    // The values -8 and -1 come out as (v + 0.5) truncated toward zero.
	    {"nibble 8, shift 12", block(0, 12, 0, {0x08}), {-7, 0}},
	    {"0xF9, shift 15", block(0, 15, 0, {0xF9}), {0, 0}},
	    // 27 zeros and a 7, then filter index 5 decodes like filter 0.
	    {"filter 5 acts as no prediction",
	     cat({block(0, 12, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70}), block(5, 12, 0, {0x01})}),
	     withTail(std::vector<int16_t>(27, 0), {7, 1, 0})},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vag v(c.blocks);
		const std::vector<int16_t> got = v.read((int)c.first.size());
		EXPECT_EQ(c.first, got);
	}
}

TEST(VagTest, FiltersAndRounding) {
	// The last value of a first block (filter 0) seeds the history of the second block.
	struct Case {
		const char *name;
		uint8_t seedShift, seedByte;  // byte 13 of block 1: its high nibble is value 27
		uint8_t filter, data0;        // block 2
		std::vector<int16_t> outputs; // block 2's first outputs
	};
	const Case cases[] = {
	    // history 1024: 960, 900, 843.75 -> 844, 791.015625 -> 791
	    {"filter 1 decays", 2, 0x10, 1, 0x00, {960, 900, 844, 791}},
	    // history -8: 6 - 7.5 = -1.5 -> -1
	    {"halves toward zero below 0", 12, 0x80, 1, 0x06, {-1}},
	    // history 8: -5 + 7.5 = 2.5 -> 3
	    {"halves up above 0", 9, 0x10, 1, 0x0B, {3}},
	    // history 1024 (h2 0): 1024 * 115/64 = 1840, then 1840 * 115/64 - 1024 * 52/64 = 2474.25 -> 2474
	    {"filter 2", 2, 0x10, 2, 0x00, {1840, 2474}},
	    // 1024 * 98/64 = 1568, then 1568 * 98/64 - 1024 * 55/64 = 1521 -> 1521
	    {"filter 3", 2, 0x10, 3, 0x00, {1568, 1521}},
	    // 1024 * 122/64 = 1952, then 1952 * 122/64 - 1024 * 60/64 = 2761 -> 2761
	    {"filter 4", 2, 0x10, 4, 0x00, {1952, 2761}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> seed(14, 0);
		seed[13] = c.seedByte;
		Vag v(cat({block(0, c.seedShift, 0, seed), block(c.filter, 12, 0, {c.data0})}));
		v.read(28);
		EXPECT_EQ(c.outputs, v.read((int)c.outputs.size()));
	}
}

TEST(VagTest, SamplesPendingAcrossCalls) {
	std::vector<uint8_t> data(14);
	for (int i = 0; i < 14; ++i)
		data[i] = (uint8_t)(0x10 * (i % 8) + (7 - i % 8));
	const std::vector<uint8_t> bytes =
	    cat({block(1, 8, 0, data), block(3, 6, 0, data), block(4, 10, 0, data), block(2, 4, 0, data)});
	Vag whole(bytes);
	const std::vector<int16_t> all = whole.read(112);
	ASSERT_EQ(112u, all.size());

	// Request patterns that split blocks anywhere; together they give the same samples.
	const std::vector<std::vector<int>> patterns = {
	    {10, 30, 5, 67}, {27, 1, 27, 1, 56}, {1, 111}, {28, 28, 56}};
	for (const auto &p : patterns) {
		Vag v(bytes);
		std::vector<int16_t> got;
		for (int n : p) {
			const std::vector<int16_t> part = v.read(n);
			EXPECT_EQ((size_t)n, part.size());
			got.insert(got.end(), part.begin(), part.end());
		}
		EXPECT_EQ(all, got);
	}

	// 10 then 30: 18 of the first block, 12 of the second, 16 left pending (the source has read two
	// blocks).
	Vag v(bytes);
	v.read(10);
	EXPECT_EQ(16, v.source->pos());
	v.read(30);
	EXPECT_EQ(32, v.source->pos());
	v.read(16);
	EXPECT_EQ(32, v.source->pos());
}

TEST(VagTest, EndBlocks) {
	// A first block with flags 7: nothing, only its two header bytes read.
	{
		Vag v(cat({block(0, 0, 7, {0x11}), block(0, 12, 0, {0x21})}));
		EXPECT_TRUE(v.read(10).empty());
		EXPECT_EQ(2, v.source->pos());
		EXPECT_FALSE(v.stream->endOfData());
		// The next call takes the byte after the flags as the next block's first byte.
		const std::vector<int16_t> next = v.read(2);
		EXPECT_EQ(2u, next.size());
		EXPECT_EQ(18, v.source->pos());
	}
	// A sound that ends with an end block after one block of data.
	{
		Vag v(cat({block(0, 12, 0, {0x21}), block(0, 0, 7)}));
		const std::vector<int16_t> got = v.read(100);
		ASSERT_EQ(28u, got.size());
		EXPECT_EQ(1, got[0]);
		EXPECT_EQ(2, got[1]);
		EXPECT_FALSE(v.stream->endOfData());
	}
}

TEST(VagTest, EndOfTheSource) {
	// Past the data the blocks read as zeros: silence, and the stream reports its end.
	Vag v(block(0, 12, 0, {0x21}));
	EXPECT_FALSE(v.stream->endOfData());
	const std::vector<int16_t> got = v.read(56);
	ASSERT_EQ(56u, got.size());
	EXPECT_TRUE(v.stream->endOfData());
	for (size_t i = 28; i < 56; ++i)
		EXPECT_EQ(0, got[i]);
}

TEST(VagTest, RewindReplaysTheFirstPass) {
	std::vector<uint8_t> data(14, 0x5C);
	Vag v(cat({block(4, 3, 0, data), block(2, 9, 0, data), block(3, 1, 0, data)}));
	const std::vector<int16_t> first = v.read(70);
	EXPECT_TRUE(v.stream->rewind());
	std::vector<int16_t> again = v.read(33);
	const std::vector<int16_t> rest = v.read(37);
	again.insert(again.end(), rest.begin(), rest.end());
	EXPECT_EQ(first, again);
}

TEST(VagTest, HostileFiltersNeverLeaveTheSampleRange) {
	// Switching between the most resonant filters with full-scale nibbles makes the values grow; the
	// outputs stay defined (they wrap to 16 bits) however far that goes.
	std::vector<std::vector<uint8_t>> blocks;
	for (int i = 0; i < 400; ++i)
		blocks.push_back(
		    block((uint8_t)(i % 2 ? 4 : 2), 0, 0, std::vector<uint8_t>(14, i % 3 ? 0x77 : 0x88)));
	Vag v(cat(blocks));
	EXPECT_EQ(400u * 28, v.read(400 * 28).size());
}

TEST(VagTest, Properties) {
	Vag v(block(0, 0, 0), 22050);
	ASSERT_NE(nullptr, v.stream);
	EXPECT_FALSE(v.stream->isStereo());
	EXPECT_EQ(22050, v.stream->getRate());

	std::string warnings = TestSupport::stderrOf(
	    [] { EXPECT_EQ(nullptr, Audio::makeVagStream(new Common::MemoryReadStream(nullptr, 0), 0)); });
	EXPECT_NE(std::string::npos, warnings.find("WARNING:"));
}
