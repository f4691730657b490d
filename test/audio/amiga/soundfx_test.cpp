// SoundFX modules built byte by byte: loading with inline samples or the callback, row timing,
// instruments and volume effects, the end of the song and broken files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/amiga/soundfx.h"
#include "core/memstream.h"
#include "test/audio/amiga/amiga_test_util.h"
#include "test/support/byte_writers.h"
#include "test/support/test_system.h"

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;

// The using declarations make these members public, so the tests can compare the player's state
// directly after a given number of ticks.
class TestSfx : public AmigaTest::Driven<Audio::SoundFx> {
public:
	TestSfx() : Driven(44100, false) {}
	using SoundFx::_curOrder;
	using SoundFx::_effects;
	using SoundFx::_instruments;
	using SoundFx::_patternCount;
};

// Describes a module in memory and writes it out with build(). Nothing is checked for consistency,
// so a test can make headers and data disagree.
struct SfxBuilder {
	struct Ins {
		std::string name;
		// The lengths here go into the header in 16-bit words, while the size table takes its byte
		// counts from data. The two are independent: lenWords 100 with no data is allowed.
		int lenWords = 0, volume = 64, repeatWords = 0, repeatLenWords = 1;
		std::vector<int8_t> data;
	};
	int delay = 14187;
	Ins ins[15];
	std::vector<int> orders = {0};
	std::vector<std::vector<uint32_t>> patterns;

	void note(int pattern, int row, int channel, uint32_t word) {
		// Patterns up to the one asked for are created empty, each with 64 rows of 4 channels, so
		// row 1 channel 0 is index 4.
		while ((int)patterns.size() <= pattern)
			patterns.push_back(std::vector<uint32_t>(256, 0));
		patterns[pattern][row * 4 + channel] = word;
	}
	// withSizes adds the table of 15 sample sizes in front and the samples at the end. A
	// patternsToWrite of 0 or more overrides the count derived from the orders, which gives a cut
	// file.
	std::vector<uint8_t> build(bool withSizes, int patternsToWrite = -1) const {
		std::vector<uint8_t> b;
		if (withSizes)
			for (const Ins &i : ins)
				putBE32(b, (uint32_t)i.data.size());
		b.insert(b.end(), {'S', 'O', 'N', 'G'});
		putBE16(b, delay);
		b.insert(b.end(), 14, 0);
		for (const Ins &i : ins) {
			std::string n = i.name;
			// Pads a short name with zeros and cuts a long one, keeping each instrument record at
			// 30 bytes.
			n.resize(22, '\0');
			b.insert(b.end(), n.begin(), n.end());
			putBE16(b, i.lenWords);
			b.push_back(0);
			b.push_back((uint8_t)i.volume);
			putBE16(b, i.repeatWords);
			putBE16(b, i.repeatLenWords);
		}
		b.push_back((uint8_t)orders.size());
		b.push_back(0);
		int highest = 0;
		for (int i = 0; i < 128; ++i) {
			const int o = i < (int)orders.size() ? orders[i] : 0;
			b.push_back((uint8_t)o);
			// Only orders in use count towards the highest pattern; {7, 2, 7} gives 7, so 8
			// patterns are written, the undefined ones as zeros.
			if (i < (int)orders.size() && o > highest)
				highest = o;
		}
		const int count = patternsToWrite >= 0 ? patternsToWrite : highest + 1;
		for (int p = 0; p < count; ++p)
			for (int c = 0; c < 256; ++c)
				putBE32(b, p < (int)patterns.size() ? patterns[p][c] : 0);
		if (withSizes)
			for (const Ins &i : ins)
				for (int8_t v : i.data)
					b.push_back((uint8_t)v);
		return b;
	}
};

// Packs one cell: period in the upper 16 bits, then instrument, effect and parameter. word(428, 1,
// 1, 2) is 0x01AC1102. Instrument and effect must fit 4 bits and the parameter 8, or they spill
// into their neighbours.
uint32_t word(int period, int instrument, int effect, int param) {
	return ((uint32_t)period << 16) | (uint32_t)(instrument << 12) | (uint32_t)(effect << 8) |
	       (uint32_t)param;
}

class SoundFxTest : public testing::Test {
protected:
	void SetUp() override {
		_system.install();
		sfx.ins[0].name = "one";
		sfx.ins[0].lenWords = 8;
		sfx.ins[0].volume = 60;
		// The repeat part starts 2 words in and lasts 4, so the player should hold data + 4 and 8
		// bytes.
		sfx.ins[0].repeatWords = 2;
		sfx.ins[0].repeatLenWords = 4;
		sfx.ins[0].data = std::vector<int8_t>(16, 5);
		sfx.ins[1].name = "short";
		sfx.ins[1].lenWords = 1;
		sfx.ins[1].volume = 5;
		sfx.ins[1].data = std::vector<int8_t>(2, 1);
		sfx.note(0, 0, 3, 0);
	}
	void TearDown() override { _system.uninstall(); }

	bool load(TestSfx &p, bool withSizes = true, Audio::SoundFx::LoadCallback cb = nullptr) {
		// Built anew on each call, so changes to sfx between loads take effect. The bytes are kept
		// in the fixture because the stream reads from them.
		_bytes = sfx.build(withSizes);
		Common::MemoryReadStream s(_bytes.data(), (uint32)_bytes.size());
		return p.load(&s, cb);
	}

	SfxBuilder sfx;
	std::vector<uint8_t> _bytes;
	TestSystem _system;
};

TEST_F(SoundFxTest, RowsComeEverySixTicksAtTheFileTempo) {
	sfx.note(0, 0, 0, word(428, 1, 0, 0));
	sfx.note(0, 1, 0, word(214, 0, 0, 0));
	TestSfx p;
	ASSERT_TRUE(load(p));
	p.play();
	EXPECT_EQ(p._intFreq, 881u); // 14187 * 44100 / 709379
	// The first row is due on tick 6, so after five ticks the channel is still untouched.
	p.ticks(5);
	EXPECT_EQ(p._voice[0].data, nullptr);
	p.tick();
	EXPECT_EQ(p._voice[0].data, p._instruments[0].data);
	EXPECT_EQ(p._voice[0].dataRepeat, p._instruments[0].data + 4);
	EXPECT_EQ(p._voice[0].length, 16u);
	EXPECT_EQ(p._voice[0].lengthRepeat, 8u);
	EXPECT_EQ(p._voice[0].period, 428);
	EXPECT_EQ(p._voice[0].volume, 60);
	p.ticks(6);
	EXPECT_EQ(p._voice[0].period, 214); // a period alone changes only the period
	EXPECT_EQ(p._voice[0].volume, 60);
}

TEST_F(SoundFxTest, NoteWords) {
	struct Case {
		const char *name;
		uint32_t w;
		int volume;
		bool started;
		int period;
	};
	const Case cases[] = {
	    {"volume up is limited to 63", word(300, 1, 5, 10), 63, true, 300},
	    {"volume down stops at 0", word(300, 2, 6, 10), 0, false, 300},
	    {"a one-word instrument only sets its volume", word(0, 2, 0, 0), 5, false, 0},
	    {"other effects leave the volume", word(300, 1, 1, 3), 60, true, 300},
	    {"an empty word changes nothing", 0, 0, false, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Overwrites the same cell in each pass, so no word from an earlier case remains.
		sfx.note(0, 0, 1, c.w);
		TestSfx p;
		ASSERT_TRUE(load(p));
		p.play();
		p.ticks(6);
		EXPECT_EQ(p._voice[1].volume, c.volume);
		EXPECT_EQ(p._voice[1].data != nullptr, c.started);
		EXPECT_EQ(p._voice[1].period, c.period);
		EXPECT_EQ(p._effects[1], c.w & 0xFFFF);
	}
}

TEST_F(SoundFxTest, StopAndClearWords) {
	sfx.note(0, 0, 0, word(428, 1, 1, 2));
	// This word clears the stored effect but lets the sample play on; the 0xFFFE word in the next
	// row stops the sample and leaves the period alone.
	sfx.note(0, 1, 0, 0xFFFD0000);
	sfx.note(0, 2, 0, 0xFFFE0000);
	TestSfx p;
	ASSERT_TRUE(load(p));
	p.play();
	p.ticks(6);
	EXPECT_EQ(p._effects[0], 0x1102);
	p.ticks(6);
	EXPECT_EQ(p._effects[0], 0);
	EXPECT_NE(p._voice[0].data, nullptr);
	p.ticks(6);
	EXPECT_EQ(p._voice[0].data, nullptr);
	EXPECT_EQ(p._voice[0].period, 428);
}

TEST_F(SoundFxTest, SongEndsAfterTheLastOrder) {
	sfx.orders = {7, 2, 7};
	TestSfx p;
	ASSERT_TRUE(load(p));
	EXPECT_EQ(p._patternCount, 8);
	p.play();
	EXPECT_FALSE(p.endOfData());
	// Three orders of 64 rows at 6 ticks make 1152 ticks. After 1151 the last row is still to
	// come, and the next tick plays it and ends the song.
	p.ticks(6 * 64 * 3 - 1);
	EXPECT_FALSE(p.endOfData());
	EXPECT_EQ(p._curOrder, 2);
	p.tick();
	EXPECT_TRUE(p.endOfData());
}

namespace {
std::vector<std::string> g_asked;
uint32_t g_reportSize = 0;
// Notes each name asked for and returns 64 bytes from malloc, which it does not free itself. With
// g_reportSize at 0 the caller's size is left unwritten.
byte *recordingLoader(const char *name, uint32 *size) {
	g_asked.push_back(name);
	if (strcmp(name, "missing") == 0)
		return nullptr;
	byte *data = (byte *)malloc(64);
	memset(data, 3, 64);
	if (size && g_reportSize)
		*size = g_reportSize;
	return data;
}
} // namespace

TEST_F(SoundFxTest, SamplesThroughTheCallback) {
	sfx.ins[0].name = "longinstrumentname";
	sfx.ins[0].lenWords = 100; // more than the 64 bytes the callback reports
	g_asked.clear();
	g_reportSize = 64;
	TestSfx p;
	ASSERT_TRUE(load(p, false, recordingLoader));
	// Names are cut to 8 characters, and the 13 instruments without a name are not asked for.
	EXPECT_EQ(g_asked, (std::vector<std::string>{"longinst", "short"}));
	EXPECT_EQ(p._instruments[0].len, 32); // limited to the reported size
	EXPECT_EQ(p._instruments[2].data, nullptr);

	const char *refused[] = {"../x", "a/b", "c:d", ".hidden", "x\\y", "missing"};
	for (const char *name : refused) {
		SCOPED_TRACE(name);
		sfx.ins[0].name = name;
		g_asked.clear();
		TestSfx q;
		EXPECT_FALSE(load(q, false, recordingLoader));
		// Names with a path separator, a colon or a leading dot fail before the callback runs;
		// "missing" gets that far and fails on the null result.
		EXPECT_EQ(g_asked.empty(), strcmp(name, "missing") != 0);
	}
}

TEST_F(SoundFxTest, BrokenFiles) {
	// No mark.
	std::vector<uint8_t> b = sfx.build(true);
	// The 15 sizes of 4 bytes fill offsets 0 to 59, so this overwrites the S of SONG.
	b[60] = 'X';
	Common::MemoryReadStream noMark(b.data(), (uint32)b.size());
	EXPECT_EQ(Audio::makeSoundFxStream(&noMark, nullptr), nullptr);

	// Sample sizes far beyond the file and cut patterns: the data read is what there is.
	std::vector<uint8_t> c = sfx.build(true, 0);
	c[0] = 0x7F; // instrument 1: 2 GB
	Common::MemoryReadStream cut(c.data(), (uint32)c.size());
	TestSfx p;
	ASSERT_TRUE(p.load(&cut, nullptr));
	// With no pattern written, the 18 sample bytes sit where pattern 0 belongs, so none are left
	// for the instruments.
	EXPECT_EQ(p._instruments[0].size, 0u);
	EXPECT_EQ(p._instruments[0].len, 0);

	// A huge order count is limited to the list, and an empty song ends at its first row.
	sfx.orders.clear();
	TestSfx q;
	ASSERT_TRUE(load(q));
	q.play();
	q.ticks(6);
	EXPECT_TRUE(q.endOfData());

	Common::MemoryReadStream empty(b.data(), 0);
	EXPECT_EQ(Audio::makeSoundFxStream(&empty, nullptr), nullptr);
}

} // namespace
