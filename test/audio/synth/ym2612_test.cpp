// The YM2612-style FM engine: its lookup tables and their sharing, voice frequencies and pitch bends,
// operator envelope rates, and rendered notes checked for pitch, exact peak and silence.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "audio/synth/ym2612.h"
#include "test/audio/signal_measures.h"
#include "test/support/sample_hash.h"

namespace {

// Instrument block of 33 bytes; the parameter bytes of operator n sit at group offset kSlot[n].
struct Instrument {
	static const int kSlot[4];
	byte data[33];

	Instrument() {
		memset(data, 0, sizeof(data));
		for (int op = 0; op < 4; ++op) {
			set(op, 8, 0x01);  // multiple 1
			set(op, 12, 127);  // silent
			set(op, 16, 31);   // fastest attack
			set(op, 28, 0x0F); // sustain level 0, release 15
		}
	}
	void set(int op, int group, byte v) { data[group + kSlot[op]] = v; }
	void algorithm(int alg, int feedback = 0) { data[32] = (byte)(alg | (feedback << 3)); }
};
const int Instrument::kSlot[4] = {0, 2, 1, 3};

class Ym2612Test : public testing::Test {
protected:
	void SetUp() override { YM2612Tables::acquire(); }
	void TearDown() override { YM2612Tables::release(); }

	static std::vector<int32> render(Voice2612 &v, int frames, int block = 512) {
		std::vector<int32> out(frames, 0);
		for (int at = 0; at < frames; at += block)
			v.nextTick(out.data() + at, std::min(block, frames - at));
		return out;
	}
};

TEST_F(Ym2612Test, LookupTables) {
	const struct {
		const int32 *table;
		int index, value;
	} cases[] = {{YM2612Tables::sineTable, 1, 201},
	             {YM2612Tables::sineTable, 512, 65535},
	             {YM2612Tables::sineTable, 1536, -65535},
	             {YM2612Tables::sineTable, 2047, -201},
	             {YM2612Tables::powerTable, 0, 32768},
	             {YM2612Tables::powerTable, 128, 38967},
	             {YM2612Tables::powerTable, 256, 46340},
	             {YM2612Tables::powerTable, 384, 55108},
	             {YM2612Tables::powerTable, 511, 65447},
	             {YM2612Tables::powerTable, 512, 65536},
	             {YM2612Tables::powerTable, 1024, 131072},
	             {YM2612Tables::noteFrequencyTable, 0, 2092},
	             {YM2612Tables::noteFrequencyTable, 12, 4184},
	             {YM2612Tables::noteFrequencyTable, 69, 112666},
	             {YM2612Tables::noteFrequencyTable, 119, 2022800},
	             {YM2612Tables::keyScaleTable, 0, 0},
	             {YM2612Tables::keyScaleTable, 1, -1},
	             {YM2612Tables::keyScaleTable, 2, 1},
	             {YM2612Tables::keyScaleTable, 100, 15},
	             {YM2612Tables::keyScaleTable, 1000, 23},
	             {YM2612Tables::keyScaleTable, 8191, 30},
	             {YM2612Tables::attackCurve, 0, 32767},
	             {YM2612Tables::attackCurve, 1, 31679},
	             {YM2612Tables::attackCurve, 511, 935},
	             {YM2612Tables::attackCurve, 1023, 27}};
	for (const auto &c : cases)
		EXPECT_EQ(c.value, c.table[c.index]) << c.index;
}

TEST_F(Ym2612Test, TablesAreSharedUntilTheLastUserLetsGo) {
	const int32 *sine = YM2612Tables::sineTable;
	YM2612Tables::acquire(); // a second driver
	EXPECT_EQ(sine, YM2612Tables::sineTable);
	YM2612Tables::release(); // ... destroyed: the first one's tables stay
	ASSERT_NE(nullptr, YM2612Tables::sineTable);
	EXPECT_EQ(65535, YM2612Tables::sineTable[512]);
	EXPECT_EQ(1, YM2612Tables::users());
}

TEST_F(Ym2612Test, VoiceFrequencies) {
	Voice2612 v;
	v._rate = 22050;
	v.noteOn(69, 100);
	EXPECT_EQ(115363218, v.frequency()); // 440.08 Hz
	v.noteOn(60, 100);
	EXPECT_EQ(68556800, v.frequency()); // 261.52 Hz
	v.pitchBend(8191);
	EXPECT_GT(v.frequency(), 68556800 * 2 - 68556800 / 100);
	EXPECT_LT(v.frequency(), 68556800 * 2);
	v.pitchBend(0);
	EXPECT_EQ(68556800, v.frequency());
	// Beyond the table: notes clamp to 119; bends past either end keep the frequency in range.
	v.noteOn(127, 100);
	const int top = v.frequency();
	v.noteOn(119, 100);
	EXPECT_EQ(top, v.frequency());
	v.pitchBend(8191);
	EXPECT_GT(v.frequency(), top);
	v.noteOn(0, 100);
	const int bottom = v.frequency();
	v.pitchBend(-8192);
	EXPECT_GT(v.frequency(), 0);
	EXPECT_LT(v.frequency(), bottom);
}

TEST_F(Ym2612Test, EnvelopeRatesAt22050) {
	const struct {
		int group, mask, rate, step;
		int (Operator2612::*get)() const;
	} cases[] = {
	    {16, 31, 31, 190, &Operator2612::attackStep},    {16, 31, 25, 23, &Operator2612::attackStep},
	    {16, 31, 20, 3, &Operator2612::attackStep},      {16, 31, 15, 0, &Operator2612::attackStep},
	    {20, 31, 31, 42268, &Operator2612::decayStep},   {20, 31, 20, 1110, &Operator2612::decayStep},
	    {20, 31, 10, 34, &Operator2612::decayStep},      {20, 31, 1, 1, &Operator2612::decayStep},
	    {20, 31, 0, 0, &Operator2612::decayStep},        {24, 31, 20, 1110, &Operator2612::sustainStep},
	    {28, 15, 15, 42268, &Operator2612::releaseStep}, {28, 15, 10, 1570, &Operator2612::releaseStep},
	    {28, 15, 5, 49, &Operator2612::releaseStep},     {28, 15, 0, 0, &Operator2612::releaseStep}};
	for (const auto &c : cases) {
		Instrument ins;
		ins.set(0, 12, 0);
		ins.set(0, c.group, (byte)c.rate);
		Voice2612 v;
		v._rate = 22050;
		v.setInstrument(ins.data);
		v.noteOn(69, 127);
		EXPECT_EQ(c.step, (v.op(0)->*c.get)()) << "group " << c.group << " rate " << c.rate;
	}
}

TEST_F(Ym2612Test, AttenuationFollowsVelocityAndChannelVolume) {
	Instrument ins;
	ins.algorithm(4); // carriers 1 and 3
	ins.set(1, 12, 20);
	ins.set(3, 12, 5);
	Voice2612 v;
	v._rate = 22050;
	v.setInstrument(ins.data);
	v.noteOn(60, 127);
	EXPECT_EQ(20 * 32768, v.op(1)->attenuation());
	EXPECT_EQ(5 * 32768, v.op(3)->attenuation());
	EXPECT_EQ(127 * 32768, v.op(0)->attenuation()); // modulators take velocity 127
	v.noteOn(60, 100);
	EXPECT_EQ(20 * 32768 + 27 * 8192, v.op(1)->attenuation());
	v.setControlParameter(7, 0);
	EXPECT_GE(v.op(3)->attenuation(), 0x3F8000);
	v.setControlParameter(7, 200); // beyond MIDI data: taken as 127
	v.noteOn(60, 255);
	EXPECT_EQ(5 * 32768, v.op(3)->attenuation());
}

// One sine carrier (operator 0 in algorithm 7) at full level with instant attack and no decay.
Instrument pureSine() {
	Instrument ins;
	ins.algorithm(7);
	ins.set(0, 12, 0);
	ins.set(0, 16, 31);
	ins.set(0, 20, 0);
	return ins;
}

TEST_F(Ym2612Test, NoteHasItsPitchAndExactPeak) {
	Instrument ins = pureSine();
	Voice2612 v;
	v._rate = 22050;
	v.setInstrument(ins.data);
	v.noteOn(69, 127);
	std::vector<int32> out = render(v, 22050);
	// Phase step 115363218 / 22050 = 5231, i.e. 5231 × 22050 / 2^18 = 440.0 cycles a second.
	EXPECT_EQ(5231, v.op(0)->phaseStep());
	EXPECT_NEAR(440, AudioTest::risingCrossings(out), 1);
	// Full level: (65535 >> 4) × (65447 >> 3) / 1024 at the top, -4096 × 8180 / 1024 at the bottom.
	EXPECT_EQ(32712, *std::max_element(out.begin(), out.end()));
	EXPECT_EQ(-32720, *std::min_element(out.begin(), out.end()));
	// Sustain level 0 ends the decay at once; sustain rate 0 then holds the level.
	EXPECT_EQ(Operator2612::kStateSustain, v.op(0)->state());
}

TEST_F(Ym2612Test, SilenceAfterVolumeZeroAndWithoutNotes) {
	Instrument ins = pureSine();
	Voice2612 v;
	v._rate = 22050;
	v.setInstrument(ins.data);
	for (int32 s : render(v, 1000))
		ASSERT_EQ(0, s); // no note yet
	v.noteOn(69, 127);
	render(v, 1000);
	v.setControlParameter(7, 0);
	for (int32 s : render(v, 2000))
		ASSERT_EQ(0, s);
	v.setControlParameter(7, 127);
	v.noteOn(69, 0); // velocity 0: silent until the next note-on
	for (int32 s : render(v, 1000))
		ASSERT_EQ(0, s);
}

TEST_F(Ym2612Test, ReleaseEndsTheNote) {
	Instrument ins = pureSine();
	Voice2612 v;
	v._rate = 22050;
	v.setInstrument(ins.data);
	v.noteOn(69, 127);
	render(v, 500);
	EXPECT_FALSE(v.noteOff(70));
	EXPECT_EQ(Operator2612::kStateSustain, v.op(0)->state());
	EXPECT_TRUE(v.noteOff(69)); // release 15: 42268 a sample reaches 0x3F8000 in 100 samples
	render(v, 200);
	EXPECT_EQ(Operator2612::kStateOff, v.op(0)->state());
	for (int32 s : render(v, 100))
		ASSERT_EQ(0, s);
	// Release rate 0 keeps a released note sounding.
	ins.set(0, 28, 0x00);
	Voice2612 held;
	held._rate = 22050;
	held.setInstrument(ins.data);
	held.noteOn(69, 127);
	render(held, 100);
	held.setControlParameter(123, 0);
	std::vector<int32> out = render(held, 2000);
	EXPECT_EQ(32712, *std::max_element(out.begin(), out.end()));
}

TEST_F(Ym2612Test, AlgorithmSevenSumsItsOperators) {
	Instrument both = pureSine();
	both.set(2, 12, 0);
	both.set(2, 8, 0x02); // operator 2 an octave up
	Instrument one = pureSine(), two = pureSine();
	two.set(0, 12, 127);
	two.set(2, 12, 0);
	two.set(2, 8, 0x02);
	Voice2612 a, b, c;
	for (Voice2612 *v : {&a, &b, &c})
		v->_rate = 22050;
	a.setInstrument(both.data);
	b.setInstrument(one.data);
	c.setInstrument(two.data);
	for (Voice2612 *v : {&a, &b, &c})
		v->noteOn(57, 127);
	std::vector<int32> sa = render(a, 3000), sb = render(b, 3000), sc = render(c, 3000);
	for (int i = 0; i < 3000; ++i)
		ASSERT_EQ(sa[i], sb[i] + sc[i]) << i;
}

TEST_F(Ym2612Test, OnlyOperatorThreeReachesTheOutputInSerialAlgorithms) {
	for (int alg = 0; alg < 4; ++alg) {
		Instrument ins;
		ins.algorithm(alg);
		ins.set(0, 12, 0); // a loud modulator, but the carrier is silent
		Voice2612 v;
		v._rate = 22050;
		v.setInstrument(ins.data);
		v.noteOn(60, 127);
		for (int32 s : render(v, 500))
			ASSERT_EQ(0, s) << "algorithm " << alg;
	}
}

TEST_F(Ym2612Test, FeedbackChangesOnlyOperatorZero) {
	Instrument plain = pureSine(), fed = pureSine();
	fed.algorithm(7, 7);
	Voice2612 a, b;
	a._rate = b._rate = 22050;
	a.setInstrument(plain.data);
	b.setInstrument(fed.data);
	EXPECT_EQ(7, b.op(0)->feedback());
	EXPECT_EQ(0, b.op(1)->feedback());
	// Levels outside the instrument's 0-7 are clamped into it.
	Operator2612 op(&a);
	op.feedbackLevel(9);
	EXPECT_EQ(7, op.feedback());
	op.feedbackLevel(-1);
	EXPECT_EQ(0, op.feedback());
	a.noteOn(60, 127);
	b.noteOn(60, 127);
	std::vector<int32> sa = render(a, 500), sb = render(b, 500);
	EXPECT_NE(sa, sb);
}

// A random instrument block that mostly sounds: low total levels and audible attack rates, the other
// bytes (multiples, detunes, key scales, rates, levels, algorithm, feedback) as they come.
void randomInstrument(std::mt19937 &rng, byte *data) {
	for (int i = 0; i < 33; ++i)
		data[i] = (byte)rng();
	for (int op = 0; op < 4; ++op) {
		data[12 + Instrument::kSlot[op]] = (byte)(rng() % 40);
		data[16 + Instrument::kSlot[op]] =
		    (byte)((data[16 + Instrument::kSlot[op]] & 0xC0) | (8 + rng() % 24));
	}
}

// Four voices play a seeded random song of instruments, notes, releases, bends and controllers between
// renders of random length; returns the hash of the summed output and the share of values that sound.
uint32_t randomSongHash(uint16 rate, uint32 seed, double *soundingShare) {
	std::mt19937 rng(seed);
	Voice2612 voices[4];
	byte instrument[33];
	for (Voice2612 &v : voices) {
		v._rate = rate;
		randomInstrument(rng, instrument);
		v.setInstrument(instrument);
	}
	uint32_t h = TestSupport::kFnvBasis;
	size_t values = 0, sounding = 0;
	for (int part = 0; part < 200; ++part) {
		for (uint32 e = rng() % 4; e > 0; --e) {
			Voice2612 &v = voices[rng() % 4];
			switch (rng() % 8) {
				case 0:
				case 1:
				case 2: {
					const int note = 12 + rng() % 100;
					v.noteOn(note, 1 + rng() % 127);
					break;
				}
				case 3:
					v.noteOff(v.note());
					break;
				case 4:
					v.pitchBend((int)(rng() % 16384) - 8192);
					break;
				case 5:
					v.setControlParameter(7, 64 + rng() % 64);
					break;
				case 6:
					v.setControlParameter(123, 0);
					break;
				default:
					randomInstrument(rng, instrument);
					v.setInstrument(instrument);
					break;
			}
		}
		// One draw a statement: the order of draws within an expression is the compiler's.
		const uint32 longest = rng() % 8 ? 1000 : 4000;
		const int frames = 1 + (int)(rng() % longest);
		std::vector<int32> out(frames, 0);
		for (Voice2612 &v : voices)
			v.nextTick(out.data(), frames);
		h = TestSupport::fnv1a(out, h);
		values += out.size();
		for (int32 s : out)
			sounding += s != 0;
	}
	*soundingShare = (double)sounding / values;
	return h;
}

TEST_F(Ym2612Test, RandomSongsArePinned) {
	// Pins the rendering of every algorithm, envelope segment and feedback level across output rates.
	const struct {
		uint16 rate;
		uint32 seed, hash;
	} cases[] = {{44100, 1, 450208291u}, {22050, 2, 1303252068u}, {8000, 3, 2868684449u}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rate << " seed " << c.seed);
		double sounding = 0;
		EXPECT_EQ(randomSongHash(c.rate, c.seed, &sounding), c.hash);
		EXPECT_GT(sounding, 0.5);
	}
}

} // namespace
