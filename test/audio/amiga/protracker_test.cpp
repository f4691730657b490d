// Protracker modules built byte by byte: the period table, loading (patterns, samples, common samples,
// broken files) and the player's state after ticks for every command.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <utility>
#include <vector>

#include "audio/amiga/module.h"
#include "audio/amiga/protracker.h"
#include "core/memstream.h"
#include "test/audio/amiga/amiga_test_util.h"
#include "test/audio/amiga/mod_builder.h"
#include "test/support/test_system.h"

namespace {

using Modules::Module;
using TestSupport::ModBuilder;

// Opens the player's protected sequencer state (position, row, tick, speed, tempo, tracks) to the
// tests, which step it tick by tick and then compare that state with the Paula voices. It runs in
// mono at 44100 Hz, so one output sample is one frame and frame counts can index a buffer
// directly.
class TestPt : public AmigaTest::Driven<Modules::ProtrackerStream> {
public:
	TestPt(Common::SeekableReadStream *s, int offset = 0) : Driven(s, offset, 44100, false) {}
	using ProtrackerStream::_bpm;
	using ProtrackerStream::_module;
	using ProtrackerStream::_pos;
	using ProtrackerStream::_row;
	using ProtrackerStream::_speed;
	using ProtrackerStream::_tick;
	using ProtrackerStream::_track;
};

// Holds the module under construction and the player made from it. A test edits mod first and then
// calls play(), which serialises it; later edits have no effect until play() runs again. Sample 1
// is a one-shot ramp at volume 40, sample 2 a looped constant at volume 20 with finetune 1, so a
// voice shows by its data, volume and period which sample it took.
class ProtrackerTest : public testing::Test {
protected:
	void SetUp() override {
		_system.install();
		// The ramp runs from -128 at byte 0 to 127 at byte 255, so the first and last bytes
		// identify themselves and neither is silent.
		std::vector<int8_t> ramp(256);
		for (int i = 0; i < 256; ++i)
			ramp[i] = (int8_t)(i - 128);
		mod.samples[0].name = "one";
		mod.samples[0].data = ramp;
		mod.samples[0].volume = 40;
		mod.samples[1].name = "two";
		mod.samples[1].data = std::vector<int8_t>(64, 50);
		mod.samples[1].volume = 20;
		mod.samples[1].finetune = 1;
		// Repeat fields are in words: 8 and 8 give a loop from byte 16 that is 16 bytes long.
		mod.samples[1].repeatStartWords = 8;
		mod.samples[1].repeatLengthWords = 8;
		// The arguments of cell() are pattern, row, channel, sample, period and effect; sample
		// numbers count from 1 here but index samples[] from 0.
		mod.cell(0, 63, 3, 0, 0, 0);
	}
	void TearDown() override {
		// The player goes first, so that its destructor still runs with the test system installed.
		delete _player;
		_system.uninstall();
	}

	// Serialises mod and starts a fresh player on it. A second call deletes the previous player,
	// so a reference from an earlier call must not be used afterwards.
	TestPt &play(int offset = 0) {
		_bytes = mod.build();
		_stream.reset(new Common::MemoryReadStream(_bytes.data(), (uint32)_bytes.size()));
		delete _player;
		_player = new TestPt(_stream.get(), offset);
		EXPECT_TRUE(_player->loaded());
		return *_player;
	}

	ModBuilder mod;
	// The bytes are a member because the stream is built on a pointer into them; they have to
	// outlive it.
	std::vector<uint8_t> _bytes;
	std::unique_ptr<Common::MemoryReadStream> _stream;
	// Owned here: replaced by play() and deleted in TearDown().
	TestPt *_player = nullptr;
	TestSystem _system;
};

TEST(ProtrackerPeriods, KnownValuesOfTheTable) {
	struct Case {
		int finetune, note, period;
	};
	// Finetunes 8 to 15 stand for -8 to -1. Finetune 8 is therefore a whole semitone down, which
	// is why its note 13 has the same period, 856, as note 12 at finetune 0.
	const Case cases[] = {{0, 12, 856},  {0, 24, 428},  {0, 47, 113}, {0, 0, 1712}, {0, 59, 56},
	                      {1, 12, 850},  {1, 47, 113},  {2, 12, 844}, {7, 24, 407}, {7, 47, 108},
	                      {8, 12, 907},  {8, 13, 856},  {8, 0, 1814}, {9, 17, 675}, {12, 22, 494},
	                      {15, 37, 203}, {15, 12, 862}, {15, 48, 108}};
	for (const Case &c : cases)
		EXPECT_EQ(Module::noteToPeriod((byte)c.note, (byte)c.finetune), c.period)
		    << "finetune " << c.finetune << " note " << c.note;
	// The first periods fall through finetunes 0 to 7, jump up to 1814 at 8 (the lowest tuning)
	// and fall again towards 1724 at 15.
	const int firsts[16] = {1712, 1700, 1688, 1676, 1664, 1652, 1640, 1628,
	                        1814, 1800, 1788, 1774, 1762, 1750, 1736, 1724};
	for (int f = 0; f < 16; ++f)
		EXPECT_EQ(Module::periods[f][0], firsts[f]);
	// Limits: finetune above 15 is 15, note above 59 is 59.
	EXPECT_EQ(Module::noteToPeriod(80, 40), Module::periods[15][59]);
}

TEST(ProtrackerPeriods, RowsFollowTheFinetuneDefinition) {
	// A finetune step is an eighth of a semitone: every entry lies within rounding of
	// 856 * 2^-(8 * note + finetune) / 96, and the octaves outside are doubled and halved.
	for (int f = 0; f < 16; ++f) {
		// Turns the row index into the signed finetune: 8 becomes -8 and 15 becomes -1.
		const int ft = f < 8 ? f : f - 16;
		for (int n = 0; n < 36; ++n) {
			// An octave is 96 steps, 12 semitones of 8. With n = 12 and ft = 0 the exponent is -1,
			// giving 428.
			const double ideal = 856.0 * pow(2.0, -(8.0 * n + ft) / 96.0);
			EXPECT_NEAR(Module::periods[f][n + 12], ideal, 1.5) << "finetune " << ft << " note " << n;
		}
		// The lowest octave is exactly double the one above it, while the highest is halved in
		// integers: 113 / 2 is 56, the last entry at finetune 0.
		for (int n = 0; n < 12; ++n) {
			EXPECT_EQ(Module::periods[f][n], 2 * Module::periods[f][n + 12]);
			EXPECT_EQ(Module::periods[f][n + 48], Module::periods[f][n + 36] / 2);
		}
		// Periods must fall strictly along a row, or a period could not be mapped back to a single
		// note.
		for (int n = 1; n < 60; ++n)
			EXPECT_LT(Module::periods[f][n], Module::periods[f][n - 1]);
	}
}

TEST(ProtrackerPeriods, PeriodToNote) {
	// Periods between two entries go to the nearer one: 845 is closer to 856 (note 12), 830 to the
	// entry near 808 (note 13), and 832, about halfway, also gives 13. Values outside the table
	// end at its limits: 2000 gives note 0, and 0 gives note 59.
	const std::pair<int, int> cases[] = {{856, 12}, {1712, 0}, {56, 59},  {830, 13}, {845, 12},
	                                     {832, 13}, {0, 59},   {2000, 0}, {428, 24}};
	for (const auto &c : cases)
		EXPECT_EQ(Module::periodToNote((int16)c.first, 0), c.second) << c.first;
	EXPECT_EQ(Module::periodToNote(850, 1), 12);
}

TEST_F(ProtrackerTest, LoadsHeadersPatternsAndSamples) {
	// The third order lies beyond the song length of 2, yet it still raises the pattern count to
	// 200 + 1.
	mod.orders = {0, 1, 200};
	mod.songLength = 2;
	mod.cell(1, 5, 2, 2, 428, 0xC20);
	mod.samples[4].name = "empty";
	TestPt &p = play();
	const Module &m = p._module;
	EXPECT_STREQ(m.songName, "test");
	EXPECT_EQ(m.patternCount, 201); // every order entry counts
	EXPECT_EQ(m.songLength, 2);
	EXPECT_EQ(m.restart, 127);
	const Modules::Note &n = m.note(1, 5, 2);
	EXPECT_EQ(n.sample, 2);
	EXPECT_EQ(n.period, 428);
	// The file stores only the period; the note number is derived from it on loading.
	EXPECT_EQ(n.note, 24);
	EXPECT_EQ(n.effect, 0xC20);
	EXPECT_EQ(m.samples[0].length, 256u);
	EXPECT_EQ(m.samples[0].data[0], -128);
	EXPECT_EQ(m.samples[0].data[255], 127);
	EXPECT_EQ(m.samples[1].repeatStart, 16u);
	EXPECT_EQ(m.samples[1].finetune, 1);
	EXPECT_EQ(m.samples[4].data, nullptr);
	EXPECT_EQ(m.samples[4].length, 0u);
}

TEST_F(ProtrackerTest, SignaturesAndRefusal) {
	const uint32_t sigs[] = {0x4D2E4B2E, 0x4D214B21, 0x464C5434};
	for (uint32_t sig : sigs) {
		mod.signature = sig;
		std::vector<uint8_t> b = mod.build();
		Common::MemoryReadStream s(b.data(), (uint32)b.size());
		Audio::AudioStream *a = Audio::makeProtrackerStream(&s, 0, 22050, true);
		ASSERT_NE(a, nullptr);
		EXPECT_FALSE(a->endOfData());
		EXPECT_TRUE(a->isStereo());
		EXPECT_EQ(a->getRate(), 22050);
		delete a;
	}
	// Only the signature differs from the files accepted above, so the refusal must come from it.
	mod.signature = 0x36434E48; // "6CHN"
	std::vector<uint8_t> b = mod.build();
	Common::MemoryReadStream s(b.data(), (uint32)b.size());
	EXPECT_EQ(Audio::makeProtrackerStream(&s), nullptr);
	// Shorter than a header.
	Common::MemoryReadStream shortStream(b.data(), 500);
	EXPECT_EQ(Audio::makeProtrackerStream(&shortStream), nullptr);
}

TEST_F(ProtrackerTest, BrokenSampleFieldsAreClampedToTheData) {
	// The start, byte 200, is within the sample and stays; the length of 1000 bytes is cut to the
	// 56 that remain.
	mod.samples[0].repeatStartWords = 100;  // 200 bytes of 256
	mod.samples[0].repeatLengthWords = 500; // far past the end
	// 131070 bytes are 65535 words, the largest length the field can hold, and no longer fit in 16
	// bits once doubled.
	mod.samples[2].data = std::vector<int8_t>(131070, 3);
	mod.samples[2].lengthWords = 65535; // 131070 bytes: kept in 32 bits
	mod.samples[3].lengthWords = 30000; // no data at all left after this
	TestPt &p = play();
	const Module &m = p._module;
	EXPECT_EQ(m.samples[0].repeatStart, 200u);
	EXPECT_EQ(m.samples[0].repeatLength, 56u);
	EXPECT_EQ(m.samples[2].length, 131070u);
	EXPECT_EQ(m.samples[3].length, 0u);
	EXPECT_EQ(m.samples[3].data, nullptr);

	// The file cut in the middle of the first sample: it ends where the data ends.
	std::vector<uint8_t> b = mod.build();
	// The header takes 1084 bytes and the single pattern 1024: 64 rows of 4 channels with 4 bytes
	// a cell.
	const size_t dataStart = 1084 + 1024;
	Common::MemoryReadStream cut(b.data(), (uint32)(dataStart + 100));
	Module m2;
	ASSERT_TRUE(m2.load(cut, 0));
	EXPECT_EQ(m2.samples[0].length, 100u);
	// The repeat start of 200 now lies past the 100 bytes that are left, so it moves to the end
	// and leaves a loop of length 0.
	EXPECT_EQ(m2.samples[0].repeatStart, 100u);
	EXPECT_EQ(m2.samples[0].repeatLength, 0u);
	EXPECT_EQ(m2.samples[1].length, 0u);

	// Cut inside the patterns: the cells read as empty.
	Common::MemoryReadStream cutPatterns(b.data(), 1084 + 10);
	Module m3;
	ASSERT_TRUE(m3.load(cutPatterns, 0));
	// Ten bytes cover only the first cells of row 0, so the last cell of the pattern is far beyond
	// the data. Loading still succeeds.
	EXPECT_EQ(m3.note(0, 63, 3).period, 0);
}

// Two modules lie back to back and the second is loaded by its offset. Its first sample has a name
// but no data, and takes the data of the sample with the same name, ignoring case, in the module
// at the start of the file.
TEST_F(ProtrackerTest, CommonSamplesByName) {
	ModBuilder first = mod;
	first.samples[0].name = "Piano";
	first.samples[0].data = std::vector<int8_t>(32, 7);
	std::vector<uint8_t> a = first.build();
	ModBuilder second = mod;
	second.samples[0].name = "PIANO";
	second.samples[0].data.clear();
	// The header still declares 4 bytes, so the length of 32 expected below can only come from the
	// other module.
	second.samples[0].lengthWords = 2;
	second.samples[1].name = "other";
	second.samples[1].data = std::vector<int8_t>(8, 9);
	std::vector<uint8_t> b = second.build();
	std::vector<uint8_t> both = a;
	both.insert(both.end(), b.begin(), b.end());
	Common::MemoryReadStream s(both.data(), (uint32)both.size());
	Module m;
	ASSERT_TRUE(m.load(s, (int)a.size()));
	EXPECT_EQ(m.samples[0].length, 32u); // the common sample's length and data
	EXPECT_EQ(m.samples[0].data[31], 7);
	EXPECT_EQ(m.patternCount, 1);
}

// One command on channel 0 of row 0 (after a note with sample 1 at period 428), the ticks to run, and
// what the track or channel shows then.
struct EffectCase {
	const char *name;
	int sample, period, effect;
	// 1 runs just the row's first tick, 6 the whole row at the default speed, and 7 also the first
	// tick of the next row.
	int ticks;
	std::function<void(TestPt &)> check;
};

TEST_F(ProtrackerTest, CommandsOfOneRow) {
	// Slides act on the five ticks after the first: portamento 4 gives 428 - 5 * 4 = 408, volume
	// slide 2 gives 40 - 5 * 2 = 30. Fine commands act once, whether 1 or 6 ticks run. Vibrato 4F
	// moves 4 steps a tick and is at step 16, the peak, on the fifth: 15 * 255 / 128 is 29 after
	// truncation.
	const EffectCase cases[] = {
	    {"note starts its sample", 1, 428, 0x000, 1,
	     [](TestPt &p) {
		     EXPECT_EQ(p._voice[0].data, p._module.samples[0].data);
		     EXPECT_EQ(p._voice[0].period, 428);
		     EXPECT_EQ(p._voice[0].volume, 40);
		     EXPECT_EQ(p._voice[0].offset.integer, 0u);
		     EXPECT_EQ(p._voice[0].dataRepeat, nullptr); // repeat of one word: none
		     EXPECT_EQ(p._track[0].sample, 0);
	     }},
	    {"finetune of the sample picks its row", 2, 428, 0x000, 1,
	     [](TestPt &p) {
		     // Period 428 is read as note 24 and looked up again in the row of finetune 1, giving
		     // 425.
		     EXPECT_EQ(p._voice[0].period, 425);
		     EXPECT_EQ(p._voice[0].dataRepeat, p._module.samples[1].data + 16);
		     EXPECT_EQ(p._voice[0].lengthRepeat, 16u);
	     }},
	    {"portamento up", 1, 428, 0x104, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 408); }},
	    {"portamento down", 1, 428, 0x204, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 448); }},
	    {"vibrato at +255", 1, 428, 0x44F, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 428 + 29); }},
	    {"vibrato at -255", 1, 428, 0x4CF, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 428 - 29); }},
	    {"vibrato is gone on the next row", 1, 428, 0x44F, 7,
	     [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 428); }},
	    {"volume slide down", 1, 428, 0xA02, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 30); }},
	    {"volume slide up", 1, 428, 0xA30, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 55); }},
	    {"volume slide stops at 0", 1, 428, 0xA0F, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 0); }},
	    {"volume slide stops at 64", 1, 428, 0xAF0, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 64); }},
	    {"set volume", 1, 428, 0xC20, 1, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 32); }},
	    {"set volume above 64", 1, 428, 0xC7F, 1,
	     [](TestPt &p) {
		     EXPECT_EQ(p._track[0].volume, 127);
		     EXPECT_EQ(p._voice[0].volume, 127); // Paula caps it when mixing
	     }},
	    {"fine portamento up", 1, 428, 0xE13, 1, [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 425); }},
	    {"fine portamento down", 1, 428, 0xE23, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].period, 431); }},
	    {"fine volume up", 1, 428, 0xEA5, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 45); }},
	    {"fine volume up stops at 64", 1, 428, 0xEAF, 1,
	     [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 55); }},
	    {"fine volume down", 1, 428, 0xEB5, 1, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 35); }},
	    {"sample offset", 1, 428, 0x901, 1, [](TestPt &p) { EXPECT_EQ(p._voice[0].offset.integer, 256u); }},
	    {"set speed", 1, 428, 0xF03, 3,
	     [](TestPt &p) {
		     EXPECT_EQ(p._speed, 3);
		     // Three ticks already finish the row, so a new speed applies to the row that sets it.
		     EXPECT_EQ(p._row, 1);
	     }},
	    {"speed 0 keeps the speed", 1, 428, 0xF00, 6, [](TestPt &p) { EXPECT_EQ(p._row, 1); }},
	    {"set tempo", 1, 428, 0xF96, 1,
	     [](TestPt &p) {
		     EXPECT_EQ(p._bpm, 150);
		     EXPECT_EQ(p._intFreq, 735u); // 44100 / (150 * 0.4)
	     }},
	    {"set finetune", 1, 428, 0xE51, 1,
	     [](TestPt &p) {
		     EXPECT_EQ(p._voice[0].period, 425);
		     // The command changes the module's sample itself, not just this note; the next case
		     // is unaffected because play() loads a new module.
		     EXPECT_EQ(p._module.samples[0].finetune, 1);
	     }},
	    {"note delay holds the sample", 1, 428, 0xED3, 2,
	     [](TestPt &p) {
		     EXPECT_EQ(p._voice[0].data, nullptr);
		     EXPECT_EQ(p._voice[0].volume, 0);
	     }},
	    {"note delay starts it on its tick", 1, 428, 0xED3, 4,
	     [](TestPt &p) {
		     // The fourth call runs tick 3, the tick named by the command.
		     EXPECT_EQ(p._voice[0].data, p._module.samples[0].data);
		     EXPECT_EQ(p._voice[0].volume, 40);
	     }},
	    {"pattern delay", 1, 428, 0xEE2, 17,
	     [](TestPt &p) {
		     // A delay of 2 plays the row's ticks three times, 18 in all: after 17 the row is
		     // still 0, and one more tick ends it.
		     EXPECT_EQ(p._row, 0);
		     p.tick();
		     EXPECT_EQ(p._row, 1);
	     }},
	    {"sample above 31 plays nothing", 40, 428, 0x000, 1,
	     [](TestPt &p) { EXPECT_EQ(p._voice[0].data, nullptr); }},
	    {"tremolo is reported only", 1, 428, 0x712, 6, [](TestPt &p) { EXPECT_EQ(p._voice[0].volume, 40); }},
	};
	for (const EffectCase &c : cases) {
		SCOPED_TRACE(c.name);
		mod.cell(0, 0, 0, c.sample, c.period, c.effect);
		TestPt &p = play();
		p.ticks(c.ticks);
		c.check(p);
	}
}

TEST_F(ProtrackerTest, ArpeggioCyclesThroughItsNotes) {
	// The digits 3 and 7 are semitones above note 24: note 27 has period 360 and note 31 has 285.
	mod.cell(0, 0, 0, 1, 428, 0x037);
	TestPt &p = play();
	std::vector<int> periods;
	for (int i = 0; i < 7; ++i) {
		p.tick();
		periods.push_back(p._voice[0].period);
	}
	// Ticks 0 to 5 of the row, then the next row's first tick sets the base note again.
	EXPECT_EQ(periods, (std::vector<int>{428, 428, 285, 428, 360, 285, 428}));
}

TEST_F(ProtrackerTest, TonePortamentoSlidesToItsTarget) {
	mod.cell(0, 0, 0, 1, 428, 0);
	mod.cell(0, 1, 0, 0, 404, 0x305);
	// A parameter of 0 keeps the speed of 5 from the row before.
	mod.cell(0, 2, 0, 0, 0, 0x300);
	TestPt &p = play();
	// Six ticks of row 0 and the first of row 1, where the slide has not moved yet.
	p.ticks(7);
	EXPECT_EQ(p._voice[0].period, 428); // the period only became the target
	p.ticks(3);
	// Three steps of 5: 428 - 15 = 413.
	EXPECT_EQ(p._voice[0].period, 413);
	p.ticks(2);
	// The steps give 408 and then 403, which would pass the target, so the period stops at 404.
	EXPECT_EQ(p._voice[0].period, 404);
	p.ticks(6);
	EXPECT_EQ(p._voice[0].period, 404); // the speed stays, the target is reached
}

TEST_F(ProtrackerTest, NotesWithoutSampleOrPeriod) {
	mod.cell(0, 0, 0, 1, 428, 0);
	mod.cell(0, 1, 0, 0, 214, 0);
	mod.cell(0, 2, 0, 2, 0, 0);
	TestPt &p = play();
	p.tick();
	// Ticks alone mix no audio, so the position stays where the test puts it. That makes the
	// offset a marker: it survives unless a command restarts the sample.
	p.setChannelOffset(0, Audio::Paula::Offset(10));
	// The remaining five ticks of row 0 plus the first of row 1, when the new cell is read.
	p.ticks(6);
	EXPECT_EQ(p._voice[0].period, 214);                     // a new period,
	EXPECT_EQ(p._voice[0].data, p._module.samples[0].data); // the same data
	EXPECT_EQ(p._voice[0].offset.integer, 10u);             // from where it was
	p.setChannelOffset(0, Audio::Paula::Offset(12));
	p.ticks(6);
	EXPECT_EQ(p._voice[0].data, p._module.samples[1].data); // a sample alone restarts that data
	EXPECT_EQ(p._voice[0].offset.integer, 12u);             // at the current position
	EXPECT_EQ(p._voice[0].volume, 20);
}

TEST_F(ProtrackerTest, RetriggerRestartsTheSample) {
	mod.cell(0, 0, 0, 1, 428, 0xE93);
	TestPt &p = play();
	p.ticks(2);
	// An arbitrary position that only a restart would set back to 0.
	p.setChannelOffset(0, Audio::Paula::Offset(50));
	p.tick(); // tick 2
	EXPECT_EQ(p._voice[0].offset.integer, 50u);
	p.tick(); // tick 3
	EXPECT_EQ(p._voice[0].offset.integer, 0u);
	EXPECT_EQ(p._voice[0].data, p._module.samples[0].data);
}

// The (position, row) of every row as it starts, for n ticks.
std::vector<std::pair<int, int>> rowStarts(TestPt &p, int n) {
	std::vector<std::pair<int, int>> rows;
	for (int i = 0; i < n; ++i) {
		// Has to be read before tick() advances the counter.
		const bool first = p._tick == 0;
		p.tick();
		// At speed 1 the same tick also ends the row: _tick is back at 0 and _row has moved on,
		// hence the - 1. The position needs no such correction, because a jump or break takes
		// effect only when the next tick begins.
		if (first)
			rows.push_back({p._pos, p._tick == 0 ? p._row - 1 : p._row});
	}
	return rows;
}

TEST_F(ProtrackerTest, JumpAndBreakOnOneRow) {
	mod.orders = {0, 1, 2, 3};
	mod.songLength = 4;
	mod.cell(0, 0, 0, 0, 0, 0xB02);
	mod.cell(0, 0, 1, 0, 0, 0xD05);
	mod.cell(3, 0, 0, 0, 0, 0);
	TestPt &p = play();
	// 18 ticks are three rows of six. The jump is taken first and plays row 0 of position 2; the
	// break follows after that row and leads to row 5 of position 3.
	const auto rows = rowStarts(p, 18);
	EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {3, 5}}));
}

TEST_F(ProtrackerTest, BreakPastTheLastRowGoesOnePositionFurther) {
	mod.orders = {0, 1, 2};
	mod.songLength = 3;
	// Row 70 does not exist in a pattern of 64, so position 1 is skipped and play goes on at row 0
	// of position 2.
	mod.cell(0, 0, 0, 0, 0, 0xD70);
	mod.cell(2, 0, 0, 0, 0, 0);
	TestPt &p = play();
	EXPECT_EQ(rowStarts(p, 12), (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));
}

TEST_F(ProtrackerTest, PatternLoopPlaysItsRowsThreeTimes) {
	// E60 marks row 8 as the loop start and E62 on row 15 goes back to it twice, which makes three
	// passes.
	mod.cell(0, 8, 0, 0, 0, 0xE60);
	mod.cell(0, 15, 0, 0, 0, 0xE62);
	// Speed 1 makes a row one tick long, so the tick count below is also a row count: 8 before the
	// loop, 24 in it and 2 after.
	mod.cell(0, 0, 1, 0, 0, 0xF01);
	TestPt &p = play();
	const auto rows = rowStarts(p, 8 + 3 * 8 + 2);
	std::vector<std::pair<int, int>> expected;
	for (int r = 0; r < 8; ++r)
		expected.push_back({0, r});
	for (int pass = 0; pass < 3; ++pass)
		for (int r = 8; r < 16; ++r)
			expected.push_back({0, r});
	expected.push_back({0, 16});
	expected.push_back({0, 17});
	EXPECT_EQ(rows, expected);
}

TEST_F(ProtrackerTest, SongLoopsAndBoundsItsPositions) {
	struct Case {
		int songLength;
		int jump; // -1: none
		std::vector<std::pair<int, int>> expected;
	};
	const Case cases[] = {
	    {2, -1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}}},        // the song wraps to its start
	    {0, -1, {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}}},        // length 0 plays position 0
	    {2, 3, {{0, 0}, {0, 1}, {3, 0}, {3, 1}, {3, 0}}},         // a jump past the song's length plays there
	    {2, 127, {{0, 0}, {0, 1}, {127, 0}, {127, 1}, {127, 0}}}, // the last order entry
	    {2, 200, {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}}},       // a jump past the order list starts again
	    {200, -1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},      // the order list has 128 entries
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.songLength);
		ModBuilder m = mod;
		m.orders = {0, 1};
		m.songLength = c.songLength;
		m.cell(0, 0, 0, 0, 0, 0xF01);
		// Row 1 ends pattern 0 early, by the jump or by a break to the next position, so a few
		// ticks show several positions. Positions 3 and 127 play pattern 0 too, so its jump is met
		// again and the position repeats.
		m.cell(0, 1, 0, 0, 0, c.jump >= 0 ? 0xB00 | c.jump : 0xD00);
		m.cell(1, 0, 0, 0, 0, 0);
		m.cell(1, 1, 0, 0, 0, 0xD00);
		mod = m;
		TestPt &p = play();
		EXPECT_EQ(rowStarts(p, 5), c.expected);
		// At one tick a row this is enough for two passes through 128 full patterns, so a position
		// running past the order list would show up.
		p.ticks(128 * 64 * 2);
		EXPECT_LT(p._pos, 128);
	}
}

TEST_F(ProtrackerTest, TicksFollowTheTempo) {
	// 125 bpm at 44100 Hz: 882 frames a tick; 6 ticks a row.
	mod.cell(0, 0, 0, 1, 428, 0);
	// This note must not sound yet: the buffer covers exactly row 0, and row 1 is read on the tick
	// after it.
	mod.cell(0, 1, 0, 2, 428, 0);
	TestPt &p = play();
	std::vector<int16> buf(882 * 6);
	p.readBuffer(buf.data(), (int)buf.size());
	EXPECT_EQ(p._row, 1);
	EXPECT_EQ(p._tick, 0);
	EXPECT_NE(buf[0], 0);
	// The one-shot sample (256 bytes at 0.188 bytes a frame) ended after 1363 frames.
	EXPECT_EQ(p._voice[0].data, nullptr);
	EXPECT_EQ(p.getChannelDmaCount(0), 1);
	// Frame 1362 is at byte 255 (1362 * 0.188 is just under 256), whose value of 127 is audible;
	// the next frame is past the end and silent.
	EXPECT_NE(buf[1362], 0);
	EXPECT_EQ(buf[1363], 0);
}

} // namespace
