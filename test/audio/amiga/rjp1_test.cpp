// RJP1 songs built byte by byte: sequences and patterns, event timing, the volume envelope, a sound
// effect pattern, sequences that never reach a note, and broken files.
#include <gtest/gtest.h>

#include <vector>

#include "audio/amiga/rjp1.h"
#include "core/memstream.h"
#include "test/audio/amiga/amiga_test_util.h"
#include "test/support/byte_writers.h"
#include "test/support/test_system.h"

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;

class TestRjp1 : public AmigaTest::Driven<Audio::Rjp1> {
public:
	TestRjp1() : Driven(44100, false) {}
	using Rjp1::_activeChannels;
	using Rjp1::_channels;
	using Rjp1::_instrumentData;
};

typedef std::vector<uint8_t> Bytes;

struct Rjp1Builder {
	Bytes blocks[7];

	Rjp1Builder() {
		// Instrument 1 (record 0 is never used): wave at 0, 16 bytes one-shot, 16 bytes loop, envelope 0.
		Bytes &ins = blocks[0];
		ins.resize(32, 0);
		putBE32(ins, 0);
		putBE32(ins, 0);
		putBE32(ins, 0);
		putBE16(ins, 0);  // envelope
		putBE16(ins, 64); // volume scale
		putBE16(ins, 0);  // sample start
		putBE16(ins, 8);  // sample end (words)
		putBE16(ins, 0);  // repeat start
		putBE16(ins, 8);  // repeat length
		ins.resize(64, 0);
		// Envelope 0: from 0 to 60 in 3 ticks, decay to 30 in 2, release in 2.
		blocks[1] = {0, 60, 3, 30, 2, 2};
		// Sub-songs: 1 plays sequence 1 on channel 0; 2 plays sequence 2 (which never reaches a note).
		blocks[2] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
		putBE32(blocks[3], 0);
		putBE32(blocks[3], 0);
		putBE32(blocks[3], 3);
		blocks[5] = {1, 0, 0, 3, 0, 2};
		// Patterns 1 (song), 2 (effect) and 3 (nothing but its end).
		const Bytes p1 = {0x84, 1, 0x83, 4, 0x00, 0x02, 0x48, 0x81, 0x80};
		const Bytes p2 = {0x84, 1, 0x83, 1, 0x85, 0x04, 0x80};
		putBE32(blocks[4], 0);
		putBE32(blocks[4], 0);
		putBE32(blocks[4], (uint32_t)p1.size());
		putBE32(blocks[4], (uint32_t)(p1.size() + p2.size()));
		blocks[6] = p1;
		blocks[6].insert(blocks[6].end(), p2.begin(), p2.end());
		blocks[6].push_back(0x80);
	}

	// The song file; firstBlockSize, when given, is declared for block 0 instead of its real size.
	Bytes song(int64_t firstBlockSize = -1) const {
		Bytes b = {'R', 'J', 'P', '1', 'S', 'M', 'O', 'D'};
		for (const Bytes &blk : blocks) {
			const bool declared = &blk == &blocks[0] && firstBlockSize >= 0;
			putBE32(b, declared ? (uint32_t)firstBlockSize : (uint32_t)blk.size());
			b.insert(b.end(), blk.begin(), blk.end());
		}
		return b;
	}
	static Bytes instruments() {
		Bytes b = {'R', 'J', 'P', '1'};
		for (int i = 0; i < 64; ++i)
			b.push_back((uint8_t)(i * 3));
		return b;
	}
};

class Rjp1Test : public testing::Test {
protected:
	void SetUp() override { _system.install(); }
	void TearDown() override { _system.uninstall(); }

	bool load(TestRjp1 &p) {
		_song = builder.song();
		_ins = Rjp1Builder::instruments();
		Common::MemoryReadStream s(_song.data(), (uint32)_song.size());
		Common::MemoryReadStream i(_ins.data(), (uint32)_ins.size());
		return p.load(&s, &i);
	}

	Rjp1Builder builder;
	Bytes _song, _ins;
	TestSystem _system;
};

TEST_F(Rjp1Test, NotesEnvelopeAndEventTiming) {
	TestRjp1 p;
	ASSERT_TRUE(load(p));
	p.startSong(1);
	EXPECT_FALSE(p.endOfData());
	std::vector<int> volumes, periods;
	for (int t = 1; t <= 8; ++t) {
		p.tick();
		volumes.push_back(p._voice[0].volume);
		periods.push_back(p._voice[0].period);
		if (t == 1) {
			EXPECT_EQ(p._voice[0].data, nullptr); // the sample starts on the next tick
		}
		if (t == 2) {
			EXPECT_EQ(p._voice[0].data, (const int8 *)p._instrumentData);
		}
	}
	// Attack 0, 20, 40; its end keeps 40; decay 60, 45; its end keeps 45; sustain 30.
	EXPECT_EQ(volumes, (std::vector<int>{0, 20, 40, 40, 60, 45, 45, 30}));
	EXPECT_EQ(periods, std::vector<int>(8, 453));
	EXPECT_EQ(p._voice[0].length, 16u);
	EXPECT_EQ(p._voice[0].lengthRepeat, 16u);

	// Speed 6, duration 4: the next note comes 24 ticks after the first.
	p.ticks(16);
	EXPECT_EQ(p._voice[0].period, 453);
	p.tick();
	EXPECT_EQ(p._voice[0].period, 480);

	// A note index of 36 sets nothing up, then the release, then the end of the sequence.
	p.ticks(24);
	EXPECT_EQ(p._voice[0].period, 480);
	EXPECT_TRUE(p._channels[0].active);
	p.ticks(24);
	EXPECT_EQ(p._channels[0].envelopeMode, -1);
	p.ticks(24);
	EXPECT_FALSE(p._channels[0].active);
	EXPECT_EQ(p._activeChannels, 0);
	EXPECT_EQ(p._voice[0].data, nullptr);
	EXPECT_FALSE(p.endOfData()); // a song's stream goes on, silent
}

TEST_F(Rjp1Test, SequenceWithoutNotesStopsItsChannel) {
	TestRjp1 p;
	ASSERT_TRUE(load(p));
	p.startSong(2);
	EXPECT_TRUE(p._channels[0].active);
	p.tick();
	EXPECT_FALSE(p._channels[0].active);
	std::vector<int16> buf(2048);
	EXPECT_EQ(p.readBuffer(buf.data(), 2048), 2048);
}

TEST_F(Rjp1Test, EffectPatternEndsTheStream) {
	_song = builder.song();
	_ins = Rjp1Builder::instruments();
	Common::MemoryReadStream s(_song.data(), (uint32)_song.size());
	Common::MemoryReadStream i(_ins.data(), (uint32)_ins.size());
	Audio::AudioStream *a = Audio::makeRjp1Stream(&s, &i, -2, 1000, false);
	ASSERT_NE(a, nullptr);
	std::vector<int16> buf(20);
	for (int t = 0; t < 6; ++t) {
		EXPECT_FALSE(a->endOfData());
		a->readBuffer(buf.data(), 20); // one tick a call
	}
	a->readBuffer(buf.data(), 20);
	EXPECT_TRUE(a->endOfData());
	delete a;

	TestRjp1 missing;
	ASSERT_TRUE(load(missing));
	missing.startPattern(3, 9);
	EXPECT_TRUE(missing.endOfData());

	TestRjp1 p;
	ASSERT_TRUE(load(p));
	p.startPattern(3, 2);
	p.tick();
	EXPECT_EQ(p._voice[3].period, 508); // command 5 read no argument
	EXPECT_EQ(p._activeChannels, 8);
}

TEST_F(Rjp1Test, InvalidSubsongPlaysTheFirst) {
	for (int num : {0, 3, 99}) {
		TestRjp1 p;
		ASSERT_TRUE(load(p));
		p.startSong(num);
		EXPECT_TRUE(p._channels[0].active) << num;
	}
}

TEST_F(Rjp1Test, BrokenFiles) {
	struct Case {
		const char *name;
		Bytes song, ins;
		bool loads;
	};
	Bytes badSig = builder.song();
	badSig[4] = 'X';
	const Bytes hugeBlock = builder.song(0x7F000040);
	Bytes cut = builder.song();
	cut.resize(cut.size() - 3);
	Bytes badIns = Rjp1Builder::instruments();
	badIns[0] = 'X';
	const Case cases[] = {
	    {"song signature", badSig, Rjp1Builder::instruments(), false},
	    {"block beyond the file", hugeBlock, Rjp1Builder::instruments(), false},
	    {"cut song", cut, Rjp1Builder::instruments(), false},
	    {"instruments signature", builder.song(), badIns, false},
	    {"empty instruments", builder.song(), Bytes{'R', 'J', 'P', '1'}, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::MemoryReadStream s(c.song.data(), (uint32)c.song.size());
		Common::MemoryReadStream i(c.ins.data(), (uint32)c.ins.size());
		Audio::AudioStream *a = Audio::makeRjp1Stream(&s, &i, 1, 8000, true);
		EXPECT_EQ(a != nullptr, c.loads);
		if (a) {
			std::vector<int16> buf(4000);
			for (int k = 0; k < 20; ++k)
				a->readBuffer(buf.data(), 4000);
			delete a;
		}
	}

	// Offsets past their blocks: instrument wave beyond the data, envelope beyond block 1.
	builder.blocks[0][32 + 3] = 200;
	builder.blocks[0][32 + 13] = 100;
	TestRjp1 p;
	ASSERT_TRUE(load(p));
	p.startSong(1);
	p.ticks(100);
	EXPECT_EQ(p._voice[0].data, nullptr);
}

} // namespace
