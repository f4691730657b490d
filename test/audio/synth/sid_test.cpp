// The SID emulator: register reads and the fading bus, oscillator and envelope values after given
// numbers of cycles, hard sync, sample production, sampling parameters, the filter's cutoff curve,
// routing and output, the output stage and the combined-waveform tables.
#include <gtest/gtest.h>

#include <vector>

#include "audio/synth/sid.h"

namespace {

using Resid::EnvelopeGenerator;
using Resid::SID;
using Resid::WaveformGenerator;

// Voice 3 (voice[2]) registers, the ones the chip lets a program read back.
const uint32 kV3 = 0x0E;

TEST(SidTest, ReadsAfterConstructionAndTheFadingBus) {
	SID sid;
	EXPECT_EQ(0u, sid.read(0x1B));
	EXPECT_EQ(0u, sid.read(0x1C));
	EXPECT_EQ(0, sid.output());
	EXPECT_EQ(0u, sid.read(0x00));
	EXPECT_EQ(0u, sid.read(0x19));

	sid.write(0x00, 0x12);
	EXPECT_EQ(0x12u, sid.read(0x00));
	EXPECT_EQ(0x12u, sid.read(0x18)); // every write-only register reads the bus
	EXPECT_EQ(0u, sid.read(0x19));    // potentiometers read 0
	EXPECT_EQ(0u, sid.read(0x1A));
	sid.clock(0x1FFF);
	EXPECT_EQ(0x12u, sid.read(0x00));
	sid.clock(1);
	EXPECT_EQ(0u, sid.read(0x00));

	sid.write(0x1F, 0x55); // above the register map: only the bus sees it
	EXPECT_EQ(0x55u, sid.read(0x1F));
}

TEST(SidTest, OscillatorValuesAfterCycles) {
	SID sid;
	sid.write(kV3 + 0, 0x00);
	sid.write(kV3 + 1, 0x10); // freq 0x1000
	sid.write(kV3 + 4, 0x20); // sawtooth
	sid.clock(100);           // accumulator 0x064000
	EXPECT_EQ(0x064000u, sid.voice[2].wave.accumulator);
	EXPECT_EQ(0x06u, sid.read(0x1B));
	sid.write(kV3 + 4, 0x10); // triangle: 0x064000 >> 11 = 0x0C8
	EXPECT_EQ(0x0Cu, sid.read(0x1B));
	sid.clock(2900); // 3000 × 0x1000 = 0xBB8000, MSB set: falling half
	EXPECT_EQ(0xBB8000u, sid.voice[2].wave.accumulator);
	EXPECT_EQ(0x88u, sid.read(0x1B)); // (~0xBB8000 >> 11) & 0xFFF = 0x88F
	sid.write(kV3 + 2, 0x00);
	sid.write(kV3 + 3, 0x08); // pulse width 0x800
	sid.write(kV3 + 4, 0x40); // pulse: 0xBB8 >= 0x800
	EXPECT_EQ(0xFFu, sid.read(0x1B));
	sid.clock(0x1000000 / 0x1000 - 3000 + 10); // wrapped to 0x00A000
	EXPECT_EQ(0x00A000u, sid.voice[2].wave.accumulator);
	EXPECT_EQ(0x00u, sid.read(0x1B));
}

TEST(SidTest, TestBitHoldsTheOscillatorAndReloadsTheNoise) {
	SID sid;
	sid.write(kV3 + 1, 0x40);
	sid.write(kV3 + 4, 0x20);
	sid.clock(1000);
	EXPECT_NE(0u, sid.voice[2].wave.accumulator);
	sid.write(kV3 + 4, 0x48); // pulse with test
	EXPECT_EQ(0u, sid.voice[2].wave.accumulator);
	EXPECT_EQ(0u, sid.voice[2].wave.noise_register);
	sid.clock(5000);
	EXPECT_EQ(0u, sid.voice[2].wave.accumulator);
	EXPECT_EQ(0xFFFu, sid.voice[2].wave.output());
	sid.write(kV3 + 4, 0x80); // noise, test cleared
	EXPECT_EQ(0x7FFFF8u, sid.voice[2].wave.noise_register);
	// 0x7FFFF8: bits 22 20 16 13 11 7 4 set, bit 2 clear -> output 0xFE0
	EXPECT_EQ(0xFEu, sid.read(0x1B));
}

TEST(SidTest, NoiseShiftsOncePerRiseOfBit19) {
	WaveformGenerator w;
	w.writeFREQ_HI(0x10); // 0x1000 per cycle: bit 19 rises every 256 cycles
	w.clock(127);         // 0x07F000: bit 19 not yet set
	EXPECT_EQ(0x7FFFF8u, w.noise_register);
	w.clock(1);                             // 0x080000: first rise
	EXPECT_EQ(0x7FFFF0u, w.noise_register); // bit 22 ^ bit 17 = 0 shifted in
	w.clock(256);
	EXPECT_EQ(0x7FFFE0u, w.noise_register);
	w.clock(128); // bit 19 falls: no shift
	EXPECT_EQ(0x7FFFE0u, w.noise_register);
}

TEST(SidTest, HardSyncResetsTheDestinationAtTheSourcesMsb) {
	SID sid;
	sid.write(0x0F, 0x80); // voice 3 freq 0x8000: MSB rises after 256 cycles
	sid.write(0x01, 0x01); // voice 1 freq 0x100
	sid.write(0x04, 0x22); // voice 1 sawtooth with sync (synchronised by voice 3)
	sid.clock(255);
	EXPECT_EQ(0xFF00u, sid.voice[0].wave.accumulator);
	sid.clock(1);
	EXPECT_EQ(0u, sid.voice[0].wave.accumulator);
	sid.clock(10);
	EXPECT_EQ(0xA00u, sid.voice[0].wave.accumulator);
	// One long block is cut at the MSB change and gives the same result.
	SID whole;
	whole.write(0x0F, 0x80);
	whole.write(0x01, 0x01);
	whole.write(0x04, 0x22);
	whole.clock(266);
	EXPECT_EQ(0xA00u, whole.voice[0].wave.accumulator);
}

TEST(SidTest, EnvelopeAttackDecayAndRelease) {
	SID sid;
	sid.write(kV3 + 5, 0x00); // attack 0, decay 0
	sid.write(kV3 + 6, 0xF0); // sustain 15, release 0
	sid.write(kV3 + 4, 0x01); // gate on
	sid.clock(900);
	EXPECT_EQ(100u, sid.read(0x1C));
	sid.clock(2294 - 900);
	EXPECT_EQ(0xFEu, sid.read(0x1C));
	sid.clock(1);
	EXPECT_EQ(0xFFu, sid.read(0x1C));
	EXPECT_EQ(EnvelopeGenerator::DECAY_SUSTAIN, sid.voice[2].envelope.state);
	sid.clock(10000); // sustain 15 equals the counter: decay never starts
	EXPECT_EQ(0xFFu, sid.read(0x1C));

	SID rel;
	rel.write(kV3 + 6, 0xF0);
	rel.write(kV3 + 4, 0x01);
	rel.clock(2295);
	ASSERT_EQ(0xFFu, rel.read(0x1C));
	rel.write(kV3 + 4, 0x00); // gate off
	// 162 steps of 1 period, 39 of 2, 28 of 4, 12 of 8, 8 of 16, 6 of 30: 756 periods of 9 cycles.
	rel.clock(162 * 9);
	EXPECT_EQ(0x5Du, rel.read(0x1C));
	rel.clock(6803 - 162 * 9);
	EXPECT_EQ(1u, rel.read(0x1C));
	rel.clock(1);
	EXPECT_EQ(0u, rel.read(0x1C));
	EXPECT_TRUE(rel.voice[2].envelope.hold_zero);
	rel.clock(200000);
	EXPECT_EQ(0u, rel.read(0x1C));
}

TEST(SidTest, EnvelopeSustainLevels) {
	SID sid;
	sid.write(kV3 + 6, 0x80); // sustain 8 = 0x88
	sid.write(kV3 + 4, 0x01);
	sid.clock(2295 + 119 * 9);
	EXPECT_EQ(0x88u, sid.read(0x1C));
	sid.clock(50000);
	EXPECT_EQ(0x88u, sid.read(0x1C));
	// A sustain level above the counter is never reached: the counter falls to 0 and stays.
	sid.write(kV3 + 6, 0xC0);
	sid.clock(2000000);
	EXPECT_EQ(0u, sid.read(0x1C));
	EXPECT_TRUE(sid.voice[2].envelope.hold_zero);
}

TEST(SidTest, SilentVoiceOutputsItsDcLevel) {
	SID sid;
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(522240, sid.voice[i].output());
	sid.write(kV3 + 6, 0xF0);
	sid.write(kV3 + 4, 0x21);
	sid.write(kV3 + 1, 0x10);
	sid.clock(2295 + 2048 * 16); // full envelope held at sustain 15
	const int saw = (int)(sid.voice[2].wave.accumulator >> 12);
	EXPECT_EQ((saw - 0x380) * 255 + 522240, sid.voice[2].output());
}

TEST(SidTest, SampleProduction) {
	SID sid;
	EXPECT_EQ(1464154, sid.cycles_per_sample);
	std::vector<int16> buf(300, 777);
	int delta = 10000;
	EXPECT_EQ(100, sid.clock(delta, buf.data(), 100, 1));
	EXPECT_GE(delta, 10000 - 2235);
	EXPECT_LE(delta, 10000 - 2233);
	int zero = 0;
	EXPECT_EQ(0, sid.clock(zero, buf.data(), 100, 1));

	// Interleaved, all cycles consumed: 1000 cycles give 44 or 45 samples.
	SID other;
	std::fill(buf.begin(), buf.end(), 777);
	delta = 1000;
	const int n = other.clock(delta, buf.data(), 100, 2);
	EXPECT_EQ(0, delta);
	EXPECT_TRUE(n == 44 || n == 45) << n;
	EXPECT_EQ(777, buf[1]);
	EXPECT_EQ(777, buf[2 * n]);
}

TEST(SidTest, SamplingParameters) {
	SID sid;
	EXPECT_EQ(104858, sid.extfilt.w0lp); // 19845 Hz at 44.1 kHz, limited
	EXPECT_TRUE(sid.set_sampling_parameters(985248, 22050, -1, 0.97));
	EXPECT_EQ((int)(9922.5 * 6.588397316661141), sid.extfilt.w0lp);
	EXPECT_EQ((int)(985248.0 / 22050 * 65536 + 0.5), sid.cycles_per_sample);
	EXPECT_FALSE(sid.set_sampling_parameters(985248, 22050, 15000, 0.97));
	EXPECT_FALSE(sid.set_sampling_parameters(985248, 44100, -1, 0.85));
	EXPECT_FALSE(sid.set_sampling_parameters(985248, 0, -1, 0.97));
	EXPECT_FALSE(sid.set_sampling_parameters(985248, 1, -1, 0.97));
	EXPECT_EQ((int)(985248.0 / 22050 * 65536 + 0.5), sid.cycles_per_sample); // unchanged
}

TEST(SidTest, ResetSilencesButKeepsSampling) {
	SID sid;
	sid.set_sampling_parameters(985248, 22050);
	sid.write(kV3 + 1, 0x10);
	sid.write(kV3 + 4, 0x21);
	sid.write(0x18, 0x0F);
	sid.clock(5000);
	sid.reset();
	EXPECT_EQ(0u, sid.read(0x1C));
	EXPECT_EQ(0u, sid.voice[2].wave.accumulator);
	EXPECT_EQ(0u, sid.filter.vol);
	EXPECT_EQ(EnvelopeGenerator::RELEASE, sid.voice[2].envelope.state);
	EXPECT_EQ((int)(985248.0 / 22050 * 65536 + 0.5), sid.cycles_per_sample);
}

TEST(SidFilterTest, CutoffCurveAndCoefficients) {
	Resid::Filter f;
	const struct {
		int fc, hz;
	} curve[] = {{0, 220},      {128, 230},    {512, 420},   {768, 1600},  {1000, 5187},
	             {1022, 5955},  {1023, 6000},  {1024, 4600}, {1025, 4626}, {1100, 6232},
	             {1536, 14500}, {2000, 17912}, {2047, 17999}};
	for (const auto &c : curve)
		EXPECT_EQ(c.hz, f.f0_6581[c.fc]) << c.fc;
	EXPECT_EQ(1449, f.w0);
	EXPECT_EQ(1448, f.inv_Q_1024);
	f.writeFC_HI(512 >> 3);
	EXPECT_EQ(2767, f.w0);
	f.writeFC_HI(943 >> 3);
	f.writeFC_LO(943 & 7);
	EXPECT_LT(f.w0_ceil_dt, 26353);
	f.writeFC_LO(944 & 7);
	f.writeFC_HI(944 >> 3);
	EXPECT_EQ(26353, f.w0_ceil_dt);
	f.writeFC_HI(0xFF);
	f.writeFC_LO(7);
	EXPECT_EQ(2047u, f.fc);
	f.writeRES_FILT(0xF8);
	EXPECT_EQ(599, f.inv_Q_1024);
	EXPECT_EQ(8u, f.filt);
}

TEST(SidFilterTest, DisabledRoutingAndVolume) {
	Resid::Filter f;
	f.writeMODE_VOL(0x0F);
	f.enable_filter(false);
	f.clock(10, 522240, 600000, 700000);
	EXPECT_EQ((4080 + 4687 + 5468 - 454) * 15, f.output());
	EXPECT_EQ(0, f.Vhp);
	f.writeMODE_VOL(0x8F); // voice 3 off, not routed
	f.clock(10, 522240, 600000, 700000);
	EXPECT_EQ((4080 + 4687 - 454) * 15, f.output());

	f.enable_filter(true);
	f.writeMODE_VOL(0x0F); // no filter output selected
	f.writeRES_FILT(0x08); // only the external input, which is ignored: like 0
	f.clock(100, 522240, 522240, 522240);
	EXPECT_EQ((3 * 4080 - 454) * 15, f.output());
	f.writeRES_FILT(0x01); // voice 1 through the filter, no mode: only the others are heard
	f.clock(100, 522240, 522240, 522240);
	EXPECT_EQ((2 * 4080 - 454) * 15, f.output());
	f.writeMODE_VOL(0x10); // low-pass selected, volume 0
	f.clock(100, 522240, 522240, 522240);
	EXPECT_EQ(0, f.output());
}

TEST(SidFilterTest, LowPassSettlesToItsInput) {
	Resid::Filter f;
	f.writeFC_HI(0xFF);
	f.writeRES_FILT(0x01);
	f.writeMODE_VOL(0x1F);
	for (int i = 0; i < 2000; ++i)
		f.clock(8, 522240, 0, 0);
	// Vhp = Vbp/Q - Vlp - Vi settles at 0 with Vbp 0: Vlp = -Vi.
	EXPECT_NEAR(-4080, f.Vlp, 16);
	EXPECT_NEAR(0, f.Vbp, 16);
}

TEST(SidFilterTest, ExternalFilter) {
	Resid::ExternalFilter e;
	EXPECT_EQ(104858, e.w0lp); // 15915.6 Hz gives just the limit
	e.set_sampling_parameter(10000);
	EXPECT_EQ(65883, e.w0lp);
	e.set_sampling_parameter(20000);
	EXPECT_EQ(104858, e.w0lp);
	EXPECT_EQ(105, e.w0hp);
	e.enable_filter(false);
	e.clock(5, 300000);
	EXPECT_EQ(300000 - 280065, e.output());
	EXPECT_EQ(0, e.Vlp);
	e.enable_filter(true);
	e.clock(8, 100000); // one step: Vo lags the state by one step
	EXPECT_EQ(0, e.output());
	EXPECT_EQ((((104858 * 8) >> 8) * 100000) >> 12, e.Vlp);
}

struct TableFacts {
	const uint32 *table;
	int range, nonZero;
};

int countNonZero(const uint32 *t, int from, int to) {
	int n = 0;
	for (int i = from; i < to; ++i)
		n += t[i] != 0;
	return n;
}

TEST(SidWaveTablesTest, KnownEntriesAndCounts) {
	const uint32 *st = WaveformGenerator::wave6581__ST;
	const uint32 *pt = WaveformGenerator::wave6581_P_T;
	const uint32 *ps = WaveformGenerator::wave6581_PS_;
	const uint32 *pst = WaveformGenerator::wave6581_PST;
	for (int i = 0; i < 4096; ++i) {
		ASSERT_LE(st[i], 255u);
		ASSERT_LE(pt[i], 255u);
		ASSERT_LE(ps[i], 255u);
		ASSERT_LE(pst[i], 255u);
		ASSERT_EQ(st[i], st[i & 2047]) << i;
	}
	EXPECT_EQ(108, countNonZero(st, 0, 2048));
	EXPECT_EQ(317, countNonZero(ps, 0, 4096));
	EXPECT_EQ(439, countNonZero(pt, 0, 2048));
	EXPECT_EQ(16, countNonZero(pst, 0, 4096));

	const struct {
		const uint32 *t;
		int from, to;
		uint32 v;
	} runs[] = {
	    {st, 126, 127, 3},      {st, 191, 191, 1},      {st, 252, 255, 7},      {st, 319, 319, 1},
	    {st, 382, 383, 3},      {st, 447, 447, 1},      {st, 504, 507, 14},     {st, 508, 511, 15},
	    {st, 4092, 4095, 127},  {ps, 255, 255, 7},      {ps, 383, 383, 3},      {ps, 447, 447, 3},
	    {ps, 510, 510, 2},      {ps, 511, 511, 31},     {ps, 639, 639, 3},      {ps, 703, 703, 1},
	    {ps, 767, 767, 47},     {ps, 895, 895, 55},     {ps, 959, 959, 59},     {ps, 4092, 4095, 127},
	    {pt, 509, 509, 32},     {pt, 510, 510, 56},     {pt, 511, 511, 63},     {pt, 2040, 2040, 254},
	    {pt, 2041, 2047, 255},  {pst, 1023, 1023, 63},  {pst, 2031, 2031, 32},  {pst, 2039, 2039, 48},
	    {pst, 2043, 2044, 120}, {pst, 2045, 2045, 126}, {pst, 2046, 2047, 127}, {pst, 4091, 4092, 120}};
	for (const auto &r : runs)
		for (int i = r.from; i <= r.to; ++i)
			EXPECT_EQ(r.v, r.t[i]) << i;
	// The first entries listed are the first non-zero ones.
	EXPECT_EQ(0, countNonZero(st, 0, 126));
	EXPECT_EQ(2, countNonZero(st, 128, 253)); // 191 and 252
	EXPECT_EQ(0, countNonZero(ps, 0, 255));
	EXPECT_EQ(10, countNonZero(ps, 0, 960));
	EXPECT_EQ(3, countNonZero(pt, 0, 512));
}

} // namespace
