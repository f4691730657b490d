// Infogrames songs and instruments built byte by byte: the sample table, the first notes, beats and
// durations, envelopes, instrument numbers, repeats and broken files.
#include <gtest/gtest.h>

#include <vector>

#include "audio/amiga/infogrames.h"
#include "core/memstream.h"
#include "test/audio/amiga/amiga_test_util.h"
#include "test/support/byte_writers.h"
#include "test/support/test_system.h"

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;

typedef std::vector<uint8_t> Bytes;

class TestInfogrames : public AmigaTest::Driven<Audio::Infogrames> {
public:
	explicit TestInfogrames(Instruments &ins) : Driven(ins, false, 44100, 882) {}
	using Infogrames::_chn;
	using Paula::_voice;
};

// Two samples: 0 at position 48 (16 bytes, loop 16) and 1 at 64 (16 bytes, loop 8 from 72); the third
// table entry points before its own end and closes the table.
Bytes instrumentsFile() {
	Bytes b;
	putBE32(b, 80);
	const uint32_t entries[2][4] = {{48, 48, 8, 8}, {64, 72, 8, 4}};
	for (const auto &e : entries) {
		putBE32(b, e[0]);
		putBE32(b, e[1]);
		putBE32(b, 0);
		putBE16(b, (int)e[2]);
		putBE16(b, (int)e[3]);
	}
	putBE32(b, 0);
	putBE32(b, 0);
	b.resize(52, 0);
	for (int i = 0; i < 32; ++i)
		b.push_back((uint8_t)(i + 1));
	return b;
}

// The sub-song header at 2; channel 0 plays block 0 (envelope 0, duration 2 beats, instrument 1, notes
// 24 and 36, a bad instrument, note 12); the others end at once.
Bytes songFile(int speed, const Bytes &block0 = {0xC0, 0x80, 0xA1, 24, 36, 0xA9, 12, 0xFF}) {
	Bytes b;
	putBE16(b, 2);
	const int S = 2;
	Bytes s;
	putBE16(s, speed);
	// The header's 16 bytes are followed by the command block table (one entry), the lists and block 0.
	const int lists = 18, block = 22;
	const int envelopes = block + (int)block0.size();
	const int slides = envelopes + 13;
	putBE16(s, envelopes);
	putBE16(s, slides);
	putBE16(s, lists);
	putBE16(s, lists + 2);
	putBE16(s, lists + 2);
	putBE16(s, lists + 2);
	putBE16(s, 0);
	putBE16(s, block);
	s.insert(s.end(), {0, 0xFF, 0xFF, 0xFF});
	s.insert(s.end(), block0.begin(), block0.end());
	// Envelope 0: +40 at once, then +1 per tick for 2 steps, then finished.
	s.insert(s.end(), {0x00, 1, 40, 1, 2, 1, 1, 0, 0, 1, 0, 0, 1});
	// Period slide 0.
	s.insert(s.end(), {0x00, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
	(void)S;
	b.insert(b.end(), s.begin(), s.end());
	return b;
}

class InfogramesTest : public testing::Test {
protected:
	void SetUp() override {
		_system.install();
		Bytes i = instrumentsFile();
		Common::MemoryReadStream s(i.data(), (uint32)i.size());
		ASSERT_TRUE(ins.load(s));
	}
	void TearDown() override { _system.uninstall(); }

	bool load(TestInfogrames &p, const Bytes &song) {
		_song = song;
		Common::MemoryReadStream s(_song.data(), (uint32)_song.size());
		return p.load(s);
	}

	Audio::Infogrames::Instruments ins;
	Bytes _song;
	TestSystem _system;
};

TEST_F(InfogramesTest, InstrumentTable) {
	EXPECT_EQ(ins.getCount(), 2);
	TestInfogrames p(ins);
	ASSERT_TRUE(load(p, songFile(1)));
	p.tick();
	EXPECT_EQ(p._voice[0].data[0], 17); // sample 1 starts 16 bytes into the block
	EXPECT_EQ(p._voice[0].length, 16u);
	EXPECT_EQ(p._voice[0].dataRepeat[0], 25);
	EXPECT_EQ(p._voice[0].lengthRepeat, 8u);

	// A table whose end lies past the file keeps the samples inside the data that is there.
	Bytes cut = instrumentsFile();
	cut.resize(60);
	Common::MemoryReadStream s(cut.data(), (uint32)cut.size());
	Audio::Infogrames::Instruments small;
	ASSERT_TRUE(small.load(s));
	EXPECT_EQ(small.getCount(), 2);
	Bytes none = {0, 0, 0, 80};
	Common::MemoryReadStream n(none.data(), 4);
	EXPECT_FALSE(small.load(n));
}

TEST_F(InfogramesTest, FirstInterruptSoundsTheFirstNote) {
	TestInfogrames p(ins);
	ASSERT_TRUE(load(p, songFile(1)));
	EXPECT_FALSE(p.endOfData());
	std::vector<int> periods, volumes;
	for (int i = 0; i < 6; ++i) {
		p.tick();
		periods.push_back(p._voice[0].period);
		volumes.push_back(p._voice[0].volume);
	}
	// Speed 1: every interrupt is a beat; a duration of 2 beats.
	EXPECT_EQ(periods, (std::vector<int>{6844, 6844, 3419, 3419, 13672, 13672}));
	EXPECT_EQ(volumes, (std::vector<int>{40, 41, 40, 41, 40, 41})); // each note restarts the envelope
	for (int c = 1; c < 4; ++c) {
		EXPECT_EQ(p._voice[c].period, 0); // finished channels are silent
		EXPECT_EQ(p._voice[c].volume, 0);
	}
}

TEST_F(InfogramesTest, EnvelopeSteps) {
	TestInfogrames p(ins);
	ASSERT_TRUE(load(p, songFile(1, {0xC0, 0x84, 24, 0xFF})));
	std::vector<int> volumes;
	for (int i = 0; i < 6; ++i) {
		p.tick();
		volumes.push_back(p._voice[0].volume);
	}
	// 40 at once; segment 2 adds 1 per tick for 2 steps; segments 3 and 4 add 0.
	EXPECT_EQ(volumes, (std::vector<int>{40, 41, 42, 42, 42, 42}));
}

TEST_F(InfogramesTest, SpeedZeroMakesABeatEvery256Interrupts) {
	TestInfogrames p(ins);
	ASSERT_TRUE(load(p, songFile(0)));
	p.tick();
	EXPECT_EQ(p._voice[0].period, 6844);
	p.ticks(2 * 256 - 2); // beats at interrupts 256 and 512
	EXPECT_EQ(p._voice[0].period, 6844);
	p.tick();
	EXPECT_EQ(p._voice[0].period, 3419);
}

TEST_F(InfogramesTest, RepeatsThenEnds) {
	TestInfogrames p(ins);
	ASSERT_TRUE(load(p, songFile(1, {0x80, 24, 0xFF})));
	p.setRepeat(2);
	int starts = 0;
	for (int i = 0; i < 100 && !p.endOfData(); ++i) {
		p.tick();
		if (p._voice[0].period == 6844 && p._chn[0].ticks == 2)
			++starts;
	}
	EXPECT_EQ(starts, 3);
	EXPECT_TRUE(p.endOfData());
}

TEST_F(InfogramesTest, BrokenSongs) {
	TestInfogrames p(ins);
	Bytes small(19, 0);
	EXPECT_FALSE(load(p, small));
	EXPECT_TRUE(p.endOfData());
	Bytes badHeader = songFile(1);
	badHeader[0] = 0x7F;
	EXPECT_FALSE(load(p, badHeader));
	Bytes badLists = songFile(1);
	badLists[2 + 6] = 0x7F;
	EXPECT_FALSE(load(p, badLists));

	// Blocks, commands and tables pointing past the data; out-of-range durations and notes.
	const Bytes blocks[] = {
	    {0x8F, 0xE0, 0x7F, 0x7F, 0xFF},
	    {0xDF, 0xE1, 0xFF, 50, 0xFF},
	    {0xE2, 0x80, 0xE4, 0x90, 0xFF},
	    {0xE0},
	};
	for (const Bytes &b : blocks) {
		TestInfogrames q(ins);
		ASSERT_TRUE(load(q, songFile(1, b)));
		std::vector<int16> buf(4096);
		for (int k = 0; k < 20; ++k)
			q.readBuffer(buf.data(), 4096);
	}
	Bytes badBlock = songFile(1);
	badBlock[2 + 16] = 0x7F; // block 0 far outside
	TestInfogrames r(ins);
	ASSERT_TRUE(load(r, badBlock));
	r.ticks(10);
	EXPECT_EQ(r._voice[0].period, 0);
}

} // namespace
