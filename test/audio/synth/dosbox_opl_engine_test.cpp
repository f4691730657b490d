// The DOSBox FM engine: tables and reset, what register writes compute, key sources and the envelope
// state machine, and the samples of simple patches (tone, level, decay, rhythm, four operators, panning).
#include "audio/synth/dosbox-opl-engine.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include "test/audio/synth/dosbox_opl_test_util.h"

namespace {

namespace E2 = OPL::DOSBox::OPL2;
namespace E3 = OPL::DOSBox::OPL3;
using DosboxOplTest::channelOf;
using DosboxOplTest::peak;
using DosboxOplTest::Reg;
using DosboxOplTest::risingCrossings;
using DosboxOplTest::setReg;
using DosboxOplTest::sinePatch;

void write2(const std::vector<Reg> &regs) {
	for (const Reg &r : regs)
		E2::adlib_write(r.reg, r.val);
}

void write3(const std::vector<Reg> &regs) {
	for (const Reg &r : regs)
		E3::adlib_write(r.reg, r.val);
}

std::vector<int16> render2(int frames) {
	std::vector<int16> out(frames);
	E2::adlib_getsample(out.data(), frames);
	return out;
}

// Left and right interleaved.
std::vector<int16> render3(int frames) {
	std::vector<int16> out(2 * frames);
	E3::adlib_getsample(out.data(), frames);
	return out;
}

// Tables and reset -----------------------------------------------------------------------------------

TEST(DosboxOplEngineTest, ResetLeavesEveryOperatorOffWithWaveformZero) {
	E2::adlib_init(44100);
	write2(sinePatch(0, 580, 4));
	render2(100);
	E2::adlib_init(44100);
	for (int i = 0; i < E2::kNumOperators; ++i) {
		const E2::operator_struct &o = E2::op[i];
		EXPECT_EQ(o.env_state, (uint32)E2::kEnvOff) << i;
		EXPECT_EQ(o.key_flags, 0u);
		EXPECT_EQ(o.wave_base, E2::wave_table + 1024);
		EXPECT_EQ(o.wave_mask, 1023u);
		EXPECT_EQ(o.phase, 0u);
		EXPECT_EQ(o.out, 0);
	}
	for (int r = 0; r < E2::kNumRegs; ++r)
		EXPECT_EQ(E2::adlibreg[r], 0) << r;
	E3::adlib_init(44100);
	for (int i = 0; i < E3::kNumOperators; ++i) {
		EXPECT_EQ(E3::op[i].env_state, (uint32)E3::kEnvOff);
		EXPECT_FALSE(E3::op[i].four_op_first);
		EXPECT_EQ(E3::op[i].pan_left, 1);
		EXPECT_EQ(E3::op[i].pan_right, 1);
	}
	EXPECT_EQ(E3::status, 0);
	EXPECT_EQ(E3::opl_index, 0u);
}

TEST(DosboxOplEngineTest, RateDependentValues) {
	const struct {
		uint32 rate, genStep, vibAdd, tremAdd;
	} cases[] = {
	    {49716, 65535, 16383, 66176},
	    {44100, 73881, 18470, 74603},
	    {22050, 147763, 36940, 149206},
	};
	for (const auto &c : cases) {
		E2::adlib_init(c.rate);
		EXPECT_EQ(E2::gen_step, c.genStep) << c.rate;
		EXPECT_EQ(E2::vibtab_add, c.vibAdd) << c.rate;
		EXPECT_EQ(E2::tremtab_add, c.tremAdd) << c.rate;
		EXPECT_EQ(E2::int_samplerate, (int32)c.rate);
		EXPECT_DOUBLE_EQ(E2::mult_factor[1], 49715.902777777777 / 1024 * 65536 / c.rate);
		EXPECT_DOUBLE_EQ(E2::mult_factor[0], E2::mult_factor[1] / 2);
		EXPECT_DOUBLE_EQ(E2::mult_factor[15], E2::mult_factor[1] * 15);
	}
}

TEST(DosboxOplEngineTest, WaveAndKeyScaleTables) {
	E2::adlib_init(44100);
	const int16 *w = E2::wave_table;
	EXPECT_EQ(w[1024], 0);
	EXPECT_EQ(w[1024 + 256], 16384);
	EXPECT_EQ(w[1024 + 768], -16384);
	EXPECT_EQ(w[1024 + 128], (int16)(16384 * sin(M_PI / 4)));
	EXPECT_EQ(w[128], w[1024 + 256]); // double speed
	for (int i = 512; i < 1024; ++i)
		ASSERT_EQ(w[i], 0) << i;
	for (int i = 2304; i < 3072; ++i)
		ASSERT_EQ(w[i], 0) << i;
	EXPECT_EQ(w[2048], w[128] - 16384);
	EXPECT_EQ(w[2176 + 127], w[383] + 16384);

	const uint8 block6[5] = {0, 16, 24, 29, 32};
	for (int i = 0; i < 16; ++i) {
		EXPECT_EQ(E2::ksl_table[0][i], 0);
		if (i < 5) {
			EXPECT_EQ(E2::ksl_table[6][i], block6[i]);
		}
		EXPECT_EQ(E2::ksl_table[1][i], i < 9 ? 0 : i - 7) << i;
	}
	EXPECT_EQ(E2::ksl_table[7][15], 56);
	EXPECT_EQ(E2::ksl_table[7][1], 24);
}

TEST(DosboxOplEngineTest, OscillatorTables) {
	E2::adlib_init(44100);
	const int32 vib[8] = {8, 4, 0, -4, -8, -4, 0, 4};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(E2::vibtab[i], vib[i]);
	EXPECT_EQ(E2::tremtab[13], 65536);
	EXPECT_EQ(E2::tremtab[14], 65536);
	EXPECT_EQ(E2::tremtab[40], 37640);
	EXPECT_EQ(E2::tremtab[0], (int32)(pow(2.0, -13 * 4.8 / 26.0 / 6.0) * 65536));
	int deepMin = 65536, shallowMin = 65536, shallowMax = 0;
	for (int i = 0; i < 53; ++i) {
		deepMin = std::min(deepMin, E2::tremtab[i]);
		shallowMin = std::min(shallowMin, E2::tremtab[53 + i]);
		shallowMax = std::max(shallowMax, E2::tremtab[53 + i]);
	}
	EXPECT_EQ(deepMin, 37640);
	EXPECT_EQ(shallowMin, 57052);
	EXPECT_EQ(shallowMax, 65536);
	// The shallow half quantises the triangle in steps of four: t = -3 gives q = 0.
	EXPECT_LT(E2::tremtab[10], 65536);
	EXPECT_EQ(E2::tremtab[53 + 10], 65536);
	EXPECT_EQ(E2::tremtab[53 + 3], (int32)(pow(2.0, -2 * 1.2 / 36.0) * 65536));
	EXPECT_EQ(E2::tremtab[53 + 0], (int32)(pow(2.0, -3 * 1.2 / 36.0) * 65536));
	for (int i = 0; i < E2::kBlockSize; ++i) {
		ASSERT_EQ(E2::vib_zero[i], 0);
		ASSERT_EQ(E2::trem_unity[i], 65536);
	}
}

// Register writes ------------------------------------------------------------------------------------

TEST(DosboxOplEngineTest, FrequencyVolumeAndRateOffset) {
	E2::adlib_init(49716);
	const struct {
		uint8 a0, b0, reg20, reg40, reg08;
		uint32 rateOffset;
		int32 fnumHigh;
		double attenuation; // in 0.75 dB units
	} cases[] = {
	    // F-number 0x244, block 4, no key scale rate: (8 + bit 9) >> 2.
	    {0x44, 0x12, 0x01, 0x00, 0x00, 2, 4, 0},
	    // Key scale rate: block 4 x 2 + bit 9 of the F-number (1).
	    {0x44, 0x12, 0x11, 0x00, 0x00, 9, 4, 0},
	    // Note select: bit 8 (0) is the split bit.
	    {0x44, 0x12, 0x11, 0x00, 0x40, 8, 4, 0},
	    // F-number 0x3FF, block 7, key scale rate: 14 + 1.
	    {0xFF, 0x1F, 0x11, 0x00, 0x00, 15, 7, 0},
	    // Total level 10 and key scale level 3 (x1.0) at block 7, top bits 15: 10 + 56.
	    {0xFF, 0x1F, 0x01, 0xCA, 0x00, 3, 7, 66},
	    // Key scale level 1 (x0.5) at block 4, top bits 9 (0x244 >> 6): 26 x 0.5.
	    {0x44, 0x12, 0x01, 0x40, 0x00, 2, 4, 13},
	    // Key scale level 2 (x0.25).
	    {0x44, 0x12, 0x01, 0x80, 0x00, 2, 4, 6.5},
	};
	for (const auto &c : cases) {
		E2::adlib_write(0x08, c.reg08);
		E2::adlib_write(0x23, c.reg20);
		E2::adlib_write(0x43, c.reg40);
		E2::adlib_write(0xA0, c.a0);
		E2::adlib_write(0xB0, c.b0);
		const E2::operator_struct &car = E2::op[9];
		uint32 fnum = ((c.b0 & 3) << 8) | c.a0, block = (c.b0 >> 2) & 7;
		SCOPED_TRACE(testing::Message()
		             << "b0 " << (int)c.b0 << " 20 " << (int)c.reg20 << " 40 " << (int)c.reg40);
		EXPECT_EQ(car.rate_offset, c.rateOffset);
		EXPECT_EQ(car.fnum_high, c.fnumHigh);
		EXPECT_EQ(car.phase_step, (uint32)((double)(fnum << block) * E2::mult_factor[c.reg20 & 15]));
		EXPECT_DOUBLE_EQ(car.volume, pow(2.0, -c.attenuation / 8 - 14));
	}
	// 440 Hz: F-number 580 at block 4 with multiplier 1 steps 1024 x 440 / rate waveform steps per sample.
	E2::adlib_init(44100);
	write2(sinePatch(0, 580, 4));
	EXPECT_NEAR(E2::op[9].phase_step / 65536.0 / 1024 * 44100, 440.0, 0.05);
	// The multiplier codes 10/11, 12/13 and 14/15 share their factors.
	E2::adlib_write(0x23, 0x0B);
	uint32 step11 = E2::op[9].phase_step;
	E2::adlib_write(0x23, 0x0A);
	EXPECT_EQ(E2::op[9].phase_step, step11);
	E2::adlib_write(0x23, 0x00);
	EXPECT_NEAR(E2::op[9].phase_step * 20.0, step11, 20);
}

TEST(DosboxOplEngineTest, EnvelopeRates) {
	E2::adlib_init(49716);
	E2::adlib_write(0xA0, 0x44);
	E2::adlib_write(0xB0, 0x12); // rate offset 2 without key scale rate
	const E2::operator_struct &o = E2::op[9];

	// Attack: tick masks, skip masks and the instant attack at rate 62 and above.
	const struct {
		uint8 reg60;
		int32 tickMask, skipMask;
		bool instant;
	} attacks[] = {
	    {0x00, 0, 0, false},    {0x10, 2047, 0xEE, false}, {0x40, 255, 0xEE, false},
	    {0xB0, 1, 0xEE, false}, {0xC0, 0, 0xFF, false},    {0xF0, 0, 0xFF, true},
	};
	for (const auto &a : attacks) {
		E2::adlib_write(0x63, a.reg60);
		SCOPED_TRACE((int)a.reg60);
		EXPECT_EQ(o.attack_tick_mask, a.tickMask);
		EXPECT_EQ(o.attack_skip_mask, a.skipMask);
		if (a.reg60 == 0) {
			EXPECT_EQ(o.attack_c1, 1.0);
			EXPECT_EQ(o.attack_c0, 0.0);
		} else if (a.instant) {
			EXPECT_EQ(o.attack_c0, 2.0);
			EXPECT_EQ(o.attack_c1, 0.0);
		} else {
			double f = pow(2.0, (a.reg60 >> 4) - 1) * (1 / 1.88416) / 49716;
			EXPECT_DOUBLE_EQ(o.attack_c0, 0.0377 * f);
			EXPECT_DOUBLE_EQ(o.attack_c1, 10.73 * f + 1);
			EXPECT_DOUBLE_EQ(o.attack_c2, -17.57 * f);
			EXPECT_DOUBLE_EQ(o.attack_c3, 7.42 * f);
		}
	}

	// Decay and release: 2^(-7.4493 / 26.17344 / rate x 2^rate) and 2^(12 - (rate x 4 + 2) / 4) - 1.
	for (uint8 rate = 0; rate < 16; ++rate) {
		E2::adlib_write(0x63, rate);
		E2::adlib_write(0x83, rate);
		double mult = rate ? pow(2.0, -7.4493 / 26.17344 / 49716 * pow(2.0, rate)) : 1.0;
		int32 mask = rate == 0 ? 0 : (rate <= 12 ? (1 << (12 - rate)) - 1 : 0);
		EXPECT_DOUBLE_EQ(o.decay_mult, mult) << (int)rate;
		EXPECT_DOUBLE_EQ(o.release_mult, mult) << (int)rate;
		EXPECT_EQ(o.decay_tick_mask, mask) << (int)rate;
		EXPECT_EQ(o.release_tick_mask, mask) << (int)rate;
	}

	// Sustain level and feedback.
	const double sustain[] = {1.0, pow(2.0, -0.5), 0.5, 0.125, 0.0};
	const uint8 levels[] = {0, 1, 2, 6, 15};
	for (int i = 0; i < 5; ++i) {
		E2::adlib_write(0x83, (uint8)(levels[i] << 4));
		EXPECT_DOUBLE_EQ(o.sustain_amp, sustain[i]) << (int)levels[i];
	}
	for (int fb = 0; fb < 8; ++fb) {
		E2::adlib_write(0xC0, (uint8)(fb << 1));
		EXPECT_EQ(E2::op[0].feedback_mult, fb ? 1 << (fb + 8) : 0);
	}
}

TEST(DosboxOplEngineTest, InstantAttackThresholdDiffersBetweenBuilds) {
	// Attack rate 15 with rate offset 0 (block 0): rate 60, instant only on the OPL3.
	E2::adlib_init(44100);
	E3::adlib_init(44100);
	for (const Reg &r : std::vector<Reg>{{0xA0, 0x44}, {0xB0, 0x01}, {0x63, 0xF0}}) {
		E2::adlib_write(r.reg, r.val);
		E3::adlib_write(r.reg, r.val);
	}
	EXPECT_EQ(E2::op[9].rate_offset, 0u);
	EXPECT_NE(E2::op[9].attack_c0, 2.0);
	EXPECT_EQ(E3::op[9].attack_c0, 2.0);
	// Rate offset 2 (block 4): 62 on both.
	E2::adlib_write(0xB0, 0x11);
	EXPECT_EQ(E2::op[9].attack_c0, 2.0);
}

TEST(DosboxOplEngineTest, InvalidOperatorOffsetsAreOnlyStored) {
	E2::adlib_init(44100);
	for (uint32 reg : {0x26u, 0x27u, 0x2Eu, 0x36u, 0x46u, 0x66u, 0x86u, 0xE7u, 0xF6u}) {
		E2::adlib_write(reg, 0xFF);
		EXPECT_EQ(E2::adlibreg[reg], 0xFF);
	}
	for (int i = 0; i < E2::kNumOperators; ++i) {
		EXPECT_EQ(E2::op[i].phase_step, 0u) << i;
		EXPECT_EQ(E2::op[i].volume, 0.0) << i;
		EXPECT_EQ(E2::op[i].attack_tick_mask, 0) << i;
	}
	// 0xA9 and 0xB9 are no channels.
	E2::adlib_write(0xB9, 0x3F);
	for (int i = 0; i < E2::kNumOperators; ++i)
		EXPECT_EQ(E2::op[i].key_flags, 0u);
	// The offsets of operators map as the register layout says.
	const struct {
		uint32 reg;
		int op;
	} map[] = {{0x20, 0}, {0x23, 9}, {0x28, 3}, {0x2B, 12}, {0x32, 8}, {0x35, 17}};
	for (const auto &m : map) {
		E2::adlib_write(m.reg, 0x40);
		EXPECT_TRUE(E2::op[m.op].vibrato_on) << m.reg;
	}
}

TEST(DosboxOplEngineTest, WaveformSelectNeedsTheEnableBitOnTheOpl2) {
	E2::adlib_init(44100);
	E2::adlib_write(0xE3, 0x02);
	EXPECT_EQ(E2::adlibreg[0xE3], 0x02);
	EXPECT_EQ(E2::wave_sel[3], 0);
	EXPECT_EQ(E2::op[9].wave_mask, 1023u);
	E2::adlib_write(0x01, 0x20);
	EXPECT_EQ(E2::op[9].wave_mask, 1023u); // not until the waveform is written again
	E2::adlib_write(0xE3, 0x07);
	EXPECT_EQ(E2::wave_sel[3], 3);
	EXPECT_EQ(E2::op[9].wave_mask, 511u);
	EXPECT_EQ(E2::op[9].wave_base, E2::wave_table + 768);

	// The OPL3 ignores register 0x01 and takes three bits in OPL3 mode only.
	E3::adlib_init(44100);
	E3::adlib_write(0xE3, 0x06);
	EXPECT_EQ(E3::wave_sel[3], 2);
	E3::adlib_write(0x105, 0x01);
	E3::adlib_write(0xE3, 0x06);
	EXPECT_EQ(E3::wave_sel[3], 6);
	EXPECT_EQ(E3::op[9].wave_mask, 512u);
	E3::adlib_write(0x1E3, 0x07); // second set: operator 27, selection 25
	EXPECT_EQ(E3::wave_sel[25], 7);
	EXPECT_EQ(E3::op[27].wave_base, E3::wave_table + 2048);
	// Leaving OPL3 mode recomputes nothing.
	E3::adlib_write(0x105, 0x00);
	EXPECT_EQ(E3::op[9].wave_mask, 512u);
}

TEST(DosboxOplEngineTest, Opl3IndexStatusAndFourOperatorFlags) {
	E3::adlib_init(44100);
	const struct {
		uint32 port;
		uint8 val;
		uint32 index;
	} before[] = {{0x388, 0x20, 0x20}, {0x38A, 0x20, 0x20}, {0x38A, 0x05, 0x105}, {0x389, 0x05, 0x105}};
	for (const auto &c : before) {
		E3::adlib_write_index(c.port, c.val);
		EXPECT_EQ(E3::opl_index, c.index) << c.port << " " << (int)c.val;
	}
	E3::adlib_write(0x105, 1);
	E3::adlib_write_index(0x38A, 0x20);
	EXPECT_EQ(E3::opl_index, 0x120u);
	E3::adlib_write_index(0x388, 0x20);
	EXPECT_EQ(E3::opl_index, 0x20u);
	EXPECT_EQ(E3::adlib_reg_read(0x388), 0u);
	EXPECT_EQ(E3::adlib_reg_read(0x389), 0u);
	E2::adlib_init(44100);
	E2::adlib_write_index(0x38A, 0x20);
	EXPECT_EQ(E2::opl_index, 0x20u);
	EXPECT_EQ(E2::adlib_reg_read(0x388), 6u);
	EXPECT_EQ(E2::adlib_reg_read(0x389), 0xFFu);

	E3::adlib_write(0x104, 0x09); // pairs 0/3 and 9/12
	EXPECT_TRUE(E3::op[0].four_op_first);
	EXPECT_TRUE(E3::op[3].four_op_second);
	EXPECT_FALSE(E3::op[1].four_op_first);
	EXPECT_TRUE(E3::op[18].four_op_first);
	EXPECT_TRUE(E3::op[21].four_op_second);
	EXPECT_EQ(E3::op[3].phase_step, 0u); // nothing recomputed
	// The second channel of a pair ignores its frequency and key writes in OPL3 mode.
	E3::adlib_write(0xA3, 0x44);
	E3::adlib_write(0xB3, 0x32);
	EXPECT_EQ(E3::op[3].key_flags, 0u);
	EXPECT_EQ(E3::op[3].phase_step, 0u);
	// The first channel's writes reach all four operators.
	E3::adlib_write(0xA0, 0x44);
	E3::adlib_write(0xB0, 0x32);
	for (int i : {0, 9, 3, 12}) {
		EXPECT_EQ(E3::op[i].key_flags, 1u) << i;
		EXPECT_EQ(E3::op[i].phase_step, E3::op[0].phase_step) << i;
	}
	// A pair's second operators take their multiplier with the first channel's frequency.
	E3::adlib_write(0x2B, 0x02); // operator 12 (offset 0x0B), multiplier 2
	EXPECT_EQ(E3::op[12].phase_step, (uint32)((double)(0x244 << 4) * E3::mult_factor[2]));
}

// Key sources and envelope states -------------------------------------------------------------------

TEST(DosboxOplEngineTest, KeySourcesKeepTheFirstOne) {
	E2::adlib_init(44100);
	E2::adlib_write(0xB7, 0x20); // channel 7: operators 7 and 16
	EXPECT_EQ(E2::op[7].key_flags, 1u);
	EXPECT_EQ(E2::op[16].env_state, (uint32)E2::kEnvAttack);
	E2::adlib_write(0xBD, 0x21); // hi-hat: operator 7 is already keyed
	EXPECT_EQ(E2::op[7].key_flags, 1u);
	E2::adlib_write(0xBD, 0x20); // rhythm key-off of a channel-keyed operator
	EXPECT_EQ(E2::op[7].key_flags, 1u);
	EXPECT_EQ(E2::op[7].env_state, (uint32)E2::kEnvAttack);
	E2::adlib_write(0xB7, 0x00);
	EXPECT_EQ(E2::op[7].key_flags, 0u);
	EXPECT_EQ(E2::op[7].env_state, (uint32)E2::kEnvRelease);

	// The reverse: keyed by the rhythm register, the channel bit changes nothing.
	E2::adlib_init(44100);
	E2::adlib_write(0xBD, 0x30);
	EXPECT_EQ(E2::op[6].key_flags, 2u);
	EXPECT_EQ(E2::op[15].key_flags, 2u);
	E2::adlib_write(0xB6, 0x20);
	EXPECT_EQ(E2::op[6].key_flags, 2u);
	E2::adlib_write(0xB6, 0x00);
	EXPECT_EQ(E2::op[6].env_state, (uint32)E2::kEnvAttack);
	E2::adlib_write(0xBD, 0x20);
	EXPECT_EQ(E2::op[6].env_state, (uint32)E2::kEnvRelease);
	EXPECT_EQ(E2::op[15].env_state, (uint32)E2::kEnvRelease);

	// Each drum keys its operators; without the rhythm bit nothing is keyed.
	const struct {
		uint8 bits;
		std::vector<int> ops;
	} drums[] = {{0x10, {6, 15}}, {0x08, {16}}, {0x04, {8}}, {0x02, {17}}, {0x01, {7}}};
	for (const auto &d : drums) {
		E2::adlib_init(44100);
		E2::adlib_write(0xBD, d.bits);
		for (int i = 0; i < E2::kNumOperators; ++i)
			EXPECT_EQ(E2::op[i].key_flags, 0u);
		E2::adlib_write(0xBD, (uint8)(0x20 | d.bits));
		for (int i = 0; i < E2::kNumOperators; ++i) {
			bool keyed = std::find(d.ops.begin(), d.ops.end(), i) != d.ops.end();
			EXPECT_EQ(E2::op[i].key_flags, keyed ? 2u : 0u) << (int)d.bits << " op " << i;
		}
	}
	// A key-on starts the waveform at its key-on phase; a key-off of an off operator stays off.
	E2::adlib_init(44100);
	E2::adlib_write(0x01, 0x20);
	E2::adlib_write(0xE3, 0x01);
	E2::adlib_write(0xB0, 0x20);
	EXPECT_EQ(E2::op[9].phase, 512u << 16);
	E2::adlib_write(0xB1, 0x00);
	EXPECT_EQ(E2::op[1].env_state, (uint32)E2::kEnvOff);
}

TEST(DosboxOplEngineTest, EnvelopeRunsThroughItsStates) {
	// One internal sample per output sample (just under): the envelope counts output samples.
	E2::adlib_init(49716);
	write2(sinePatch(0, 580, 4));
	const E2::operator_struct &car = E2::op[9];
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvAttack);
	render2(1); // gen_pos 65535: nothing consumed yet
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvAttack);
	render2(1); // the first tick ends the instant attack, then decay rate 0 meets sustain level 0
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvDecay);
	EXPECT_EQ(car.env_out, 1.0);
	render2(1);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvSustain);
	EXPECT_EQ(car.env_amp, 1.0);

	// The hold bit moves between the two sustain states.
	E2::adlib_write(0x23, 0x01);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvSustainNoHold);
	E2::adlib_write(0x23, 0x21);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvSustain);

	// Key-off: release rate 15 ends within a few hundred samples, the output becomes silent and
	// the modulator (which never rose) goes off as well.
	E2::adlib_write(0xB0, 0x12);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvRelease);
	std::vector<int16> out = render2(2000);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvOff);
	EXPECT_EQ(E2::op[0].env_state, (uint32)E2::kEnvOff);
	EXPECT_GT(peak(std::vector<int16>(out.begin(), out.begin() + 200)), 0);
	for (size_t i = 1000; i < out.size(); ++i)
		ASSERT_EQ(out[i], 0) << i;
	EXPECT_EQ(peak(render2(1000)), 0);
}

TEST(DosboxOplEngineTest, DecayReachesTheSustainLevelOnTime) {
	// Decay rate 4, rate offset 2: the amplitude falls by 2^(-7.4493 / 26.17344 / 49716 x 16) per
	// sample, reaching the sustain level 0.5 (level 2) after 10918 samples; decay ticks come every 256
	// internal samples, and the internal clock runs 1/65536 slower than the output.
	E2::adlib_init(49716);
	std::vector<Reg> patch = sinePatch(0, 580, 4);
	setReg(patch, 0x63, 0xF4);
	setReg(patch, 0x83, 0x2F);
	write2(patch);
	const E2::operator_struct &car = E2::op[9];
	render2(10900);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvDecay);
	EXPECT_GT(car.env_amp, 0.5);
	render2(400);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvSustain);
	EXPECT_EQ(car.env_amp, 0.5);

	// Without the hold bit the note keeps falling at the release rate while still keyed, but goes
	// off only after a key-off.
	E2::adlib_init(49716);
	setReg(patch, 0x23, 0x01);
	write2(patch);
	render2(11300);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvSustainNoHold);
	render2(5000);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvSustainNoHold);
	EXPECT_EQ(car.env_amp, 0.0);
	E2::adlib_write(0xB0, 0x12);
	render2(10);
	EXPECT_EQ(car.env_state, (uint32)E2::kEnvOff);
}

TEST(DosboxOplEngineTest, SustainLevelFifteenStaysInDecay) {
	E2::adlib_init(49716);
	std::vector<Reg> patch = sinePatch(0, 580, 4);
	setReg(patch, 0x63, 0xFC);
	setReg(patch, 0x83, 0xFF);
	write2(patch);
	render2(20000);
	EXPECT_EQ(E2::op[9].env_state, (uint32)E2::kEnvDecay);
	EXPECT_LT(E2::op[9].env_amp, 1e-6);
	EXPECT_GT(E2::op[9].env_amp, 0.0);
}

// Samples ----------------------------------------------------------------------------------------------

TEST(DosboxOplEngineTest, SilentAfterResetWhileTheOscillatorsRun) {
	E2::adlib_init(44100);
	std::vector<int16> out = render2(1000);
	EXPECT_EQ(peak(out), 0);
	EXPECT_EQ(E2::vibtab_pos, 1000u * E2::vibtab_add);
	EXPECT_EQ(E2::tremtab_pos, 1000u * E2::tremtab_add);
	E3::adlib_init(44100);
	EXPECT_EQ(peak(render3(1000)), 0);
	EXPECT_EQ(E3::tremtab_pos, 1000u * E3::tremtab_add);
	// Nothing for a count of 0 or less.
	int16 guard[4] = {7, 7, 7, 7};
	E2::adlib_getsample(guard, 0);
	E3::adlib_getsample(guard, -5);
	EXPECT_EQ(guard[0], 7);
}

TEST(DosboxOplEngineTest, SineCarrierHasItsFrequencyAndFullLevel) {
	const struct {
		int fnum, block;
		double hz;
	} tones[] = {{580, 4, 440.0}, {580, 5, 880.0}, {690, 3, 261.7}};
	for (const auto &t : tones) {
		E2::adlib_init(44100);
		write2(sinePatch(0, t.fnum, t.block));
		std::vector<int16> out = render2(44100);
		double expected = t.fnum * pow(2.0, t.block) * 49715.902777 / 1048576.0;
		EXPECT_NEAR(expected, t.hz, 0.5);
		EXPECT_NEAR(risingCrossings(out), expected, 1.5) << t.fnum << "/" << t.block;
		EXPECT_EQ(*std::max_element(out.begin() + 10, out.end()), 8192);
		EXPECT_EQ(*std::min_element(out.begin() + 10, out.end()), -8192);
	}
	// Total level 8 (6 dB) halves the level.
	E2::adlib_init(44100);
	write2(sinePatch(0, 580, 4));
	E2::adlib_write(0x43, 0x08);
	std::vector<int16> out = render2(4410);
	EXPECT_EQ(*std::max_element(out.begin() + 10, out.end()), 4096);
}

TEST(DosboxOplEngineTest, LoudChannelsClip) {
	E2::adlib_init(44100);
	for (int ch = 0; ch < 9; ++ch)
		write2(sinePatch(ch, 580, 4));
	std::vector<int16> out = render2(4410);
	EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
	EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
}

TEST(DosboxOplEngineTest, OneCallMatchesTwoCallsOverTheSameBlocks) {
	auto setUp = [] {
		E2::adlib_init(44100);
		std::vector<Reg> patch = DosboxOplTest::fmPatch(0, 580, 4);
		write2(patch);
		E2::adlib_write(0xBD, 0xC0);
	};
	setUp();
	std::vector<int16> one = render2(1000);
	setUp();
	std::vector<int16> a = render2(512), b = render2(488);
	a.insert(a.end(), b.begin(), b.end());
	EXPECT_EQ(one, a);
	EXPECT_GT(peak(one), 1000);
}

TEST(DosboxOplEngineTest, SwitchedOffModulatorKeepsModulating) {
	// A carrier whose modulator went off keeps being modulated by the modulator's last output.
	E2::adlib_init(44100);
	std::vector<Reg> patch = DosboxOplTest::fmPatch(0, 580, 4);
	write2(patch);
	render2(2000);
	E2::op[0].env_state = E2::kEnvOff; // the modulator stops where it is
	const int32 frozen = E2::op[0].out;
	render2(600);
	EXPECT_EQ(E2::op[0].out, frozen);
	EXPECT_NE(E2::op[9].out, 0);
}

TEST(DosboxOplEngineTest, RhythmSection) {
	// Bass drum on channel 6 as an FM pair; rhythm mode keys it and it sounds, channel 6 with it.
	E2::adlib_init(44100);
	std::vector<Reg> patch = sinePatch(6, 580, 3);
	for (Reg &r : patch) {
		if (r.reg == 0xB6)
			r.val &= 0x1F; // no key-on through the channel
	}
	write2(patch);
	EXPECT_EQ(peak(render2(4410)), 0);
	E2::adlib_write(0xBD, 0x30);
	std::vector<int16> bass = render2(44100);
	// The bass drum counts twice: a sine of 16384 at full level.
	EXPECT_EQ(*std::max_element(bass.begin() + 100, bass.end()), 16384);
	EXPECT_NEAR(risingCrossings(bass), 220.0, 1.5);
	// Connection bit set: the second operator alone.
	E2::adlib_write(0xC6, 0x01);
	bass = render2(4410);
	EXPECT_EQ(*std::max_element(bass.begin(), bass.end()), 16384);
	E2::adlib_write(0xBD, 0x20);
	render2(4410);
	EXPECT_EQ(peak(render2(1000)), 0);

	// Hi-hat, snare drum and cymbal: noise-driven, loud, and not a periodic tone.
	E2::adlib_init(44100);
	for (int o : {17, 20, 21}) { // offsets of operators 7, 16 and 17
		E2::adlib_write(0x20 + o, 0x21);
		E2::adlib_write(0x40 + o, 0x00);
		E2::adlib_write(0x60 + o, 0xF0);
		E2::adlib_write(0x80 + o, 0x0F);
	}
	E2::adlib_write(0xA7, 0x44);
	E2::adlib_write(0xB7, 0x12);
	E2::adlib_write(0xA8, 0x44);
	E2::adlib_write(0xB8, 0x12);
	E2::adlib_write(0xBD, 0x2B); // snare, cymbal, hi-hat
	std::vector<int16> noise = render2(4410);
	EXPECT_GT(peak(noise), 8000);
	int distinct = 0;
	for (size_t i = 1; i < noise.size(); ++i)
		distinct += noise[i] != noise[i - 1];
	EXPECT_GT(distinct, 1000);
}

TEST(DosboxOplEngineTest, Opl3PanningAndOpl2Mode) {
	// OPL2 mode: left equals right, and the second register set is silent.
	E3::adlib_init(44100);
	write3(sinePatch(0, 580, 4));
	std::vector<Reg> second = sinePatch(0, 580, 5);
	for (Reg &r : second)
		r.reg += 0x100;
	write3(second);
	std::vector<int16> out = render3(4410);
	EXPECT_EQ(channelOf(out, 0), channelOf(out, 1));
	EXPECT_NEAR(risingCrossings(channelOf(out, 0)) * 10, 440.0, 15);
	EXPECT_EQ(peak(channelOf(out, 0)), 8192);

	// OPL3 mode: the output enables of each channel place it.
	const struct {
		uint8 c0, c100;
		int leftHz, rightHz; // 0: silent
	} cases[] = {
	    {0x10, 0x20, 440, 880},
	    {0x20, 0x10, 880, 440},
	    {0x00, 0x30, 880, 880},
	    {0x00, 0x00, 0, 0},
	};
	for (const auto &c : cases) {
		E3::adlib_init(44100);
		E3::adlib_write(0x105, 1);
		write3(sinePatch(0, 580, 4));
		write3(second);
		E3::adlib_write(0xC0, c.c0);
		E3::adlib_write(0x1C0, c.c100);
		std::vector<int16> o = render3(44100);
		for (int side = 0; side < 2; ++side) {
			int hz = side ? c.rightHz : c.leftHz;
			std::vector<int16> v = channelOf(o, side);
			SCOPED_TRACE(testing::Message() << (int)c.c0 << "/" << (int)c.c100 << " side " << side);
			if (!hz) {
				EXPECT_EQ(peak(v), 0);
			} else {
				EXPECT_NEAR(risingCrossings(v), hz, 2);
				EXPECT_EQ(peak(v), 8192);
			}
		}
	}
}

TEST(DosboxOplEngineTest, FourOperatorChannels) {
	// Channels 0 and 3 paired; only D (operator 12) rises, as a sine carrier. Every connection that
	// ends in D gives D's tone at the first channel's frequency; the second channel's is ignored.
	const struct { uint8 c0, c3; } connections[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
	for (const auto &c : connections) {
		E3::adlib_init(44100);
		E3::adlib_write(0x105, 1);
		E3::adlib_write(0x104, 0x01);
		// Offsets: A 0x00, B 0x03, C 0x08, D 0x0B.
		for (uint32 o : {0x00u, 0x03u, 0x08u}) {
			E3::adlib_write(0x20 + o, 0x01);
			E3::adlib_write(0x40 + o, 0x3F);
			E3::adlib_write(0x60 + o, 0x00);
		}
		E3::adlib_write(0x2B, 0x21);
		E3::adlib_write(0x4B, 0x00);
		E3::adlib_write(0x6B, 0xF0);
		E3::adlib_write(0x8B, 0x0F);
		E3::adlib_write(0xC0, (uint8)(0x10 | c.c0)); // left only
		E3::adlib_write(0xC3, (uint8)(0x20 | c.c3));
		E3::adlib_write(0xA3, 0x44);
		E3::adlib_write(0xB3, 0x36); // ignored: would be 1760 Hz
		E3::adlib_write(0xA0, 0x44);
		E3::adlib_write(0xB0, 0x32);
		std::vector<int16> o = render3(44100);
		SCOPED_TRACE(testing::Message() << "c1 " << (int)c.c0 << " c2 " << (int)c.c3);
		EXPECT_NEAR(risingCrossings(channelOf(o, 0)), 440.0, 1.5);
		EXPECT_EQ(peak(channelOf(o, 0)), 8192);
		EXPECT_EQ(peak(channelOf(o, 1)), 0);
		EXPECT_EQ(o[o.size() - 2], (int16)(2 * E3::op[12].out));
	}
	// The pair's operators go off together on key-off and the channel falls silent.
	E3::adlib_write(0xB0, 0x12);
	render3(4410);
	EXPECT_EQ(peak(render3(1000)), 0);
	for (int i : {0, 9, 3, 12})
		EXPECT_EQ(E3::op[i].env_state, (uint32)E3::kEnvOff) << i;
}

TEST(DosboxOplEngineTest, ThirdAndFourthOperatorsTakeNoVibrato) {
	// Channels 0 and 3 paired, all four operators keyed with vibrato and deep vibrato on. Clearing the
	// vibrato bits of C and D changes nothing in any connection; clearing B's does.
	const struct { uint8 c1, c2; } connections[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
	const uint32 kB = 0x23, kC = 0x28, kD = 0x2B; // characteristic registers of operators 9, 3, 12
	for (const auto &c : connections) {
		SCOPED_TRACE(testing::Message() << "c1 " << (int)c.c1 << " c2 " << (int)c.c2);
		auto renderWith = [&](std::vector<uint32> noVibrato) {
			E3::adlib_init(44100);
			E3::adlib_write(0x105, 1);
			E3::adlib_write(0x104, 0x01);
			write3(DosboxOplTest::fmPatch(0, 580, 4));
			write3(DosboxOplTest::fmPatch(3, 0x2AE, 4));
			E3::adlib_write(0xC0, (uint8)(0x36 | c.c1));
			E3::adlib_write(0xC3, (uint8)(0x30 | c.c2));
			E3::adlib_write(0xBD, 0x40);
			for (uint32 reg : noVibrato)
				E3::adlib_write(reg, E3::adlibreg[reg] & ~0x40);
			return render3(4096);
		};
		const std::vector<int16> all = renderWith({});
		EXPECT_NE(peak(all), 0);
		EXPECT_EQ(renderWith({kC}), all);
		EXPECT_EQ(renderWith({kD}), all);
		EXPECT_EQ(renderWith({kC, kD}), all);
		EXPECT_NE(renderWith({kB}), all);
	}
}

TEST(DosboxOplEngineTest, GoldenRenders) {
	// FM with feedback, deep vibrato and tremolo, a second waveform; pins the rendered result.
	E2::adlib_init(44100);
	write2(DosboxOplTest::fmPatch(0, 580, 4));
	write2(DosboxOplTest::fmPatch(4, 0x2AE, 5));
	E2::adlib_write(0x01, 0x20);
	E2::adlib_write(0xEC, 0x01);
	E2::adlib_write(0xBD, 0xC0);
	std::vector<int16> mono = render2(8192);
	E2::adlib_write(0xB0, 0x12);
	std::vector<int16> tail = render2(8192);
	mono.insert(mono.end(), tail.begin(), tail.end());
	EXPECT_EQ(DosboxOplTest::fnv1a(mono), 2253999378u);

	E3::adlib_init(22050);
	E3::adlib_write(0x105, 1);
	E3::adlib_write(0x104, 0x02);
	write3(DosboxOplTest::fmPatch(1, 580, 4));
	write3(DosboxOplTest::fmPatch(4, 580, 4));
	std::vector<Reg> second = DosboxOplTest::fmPatch(2, 0x2AE, 3);
	for (Reg &r : second)
		r.reg += 0x100;
	write3(second);
	E3::adlib_write(0xC1, 0x31);
	E3::adlib_write(0xC4, 0x30);
	E3::adlib_write(0x1C2, 0x2C);
	// The same render as with operator C's vibrato bit cleared (0x29 = 0xA1): the third operator of
	// the four-operator channel 1 takes no vibrato.
	EXPECT_EQ(DosboxOplTest::fnv1a(render3(8192)), 4009749392u);
}

// One build of the engine as the random songs below drive it.
struct EngineBuild {
	const char *name;
	void (*init)(uint32 rate);
	void (*write)(uint32 reg, uint8 val);
	void (*render)(int16 *out, int frames);
	bool opl3;
};

const EngineBuild kOpl2Build = {"OPL2", E2::adlib_init, E2::adlib_write, E2::adlib_getsample, false};
const EngineBuild kOpl3Build = {"OPL3", E3::adlib_init, E3::adlib_write, E3::adlib_getsample, true};

// A register write drawn at random from every group the build has: operators (valid and invalid offsets),
// channels of both register sets, rhythm, waveform enable, note select, and the OPL3's mode and pairs.
// Values lean towards sound: mostly low total levels and audible attack rates.
Reg randomWrite(std::mt19937 &rng, bool opl3) {
	auto pick = [&](uint32 n) { return (uint32)(rng() % n); };
	const uint32 set = opl3 && pick(2) ? 0x100 : 0;
	uint8 val = (uint8)rng();
	switch (pick(12)) {
		case 0:
		case 1:
			return {set + 0x20 + pick(0x16), val};
		case 2:
			return {set + 0x40 + pick(0x16), (uint8)((val & 0xC0) | (pick(4) ? pick(24) : pick(64)))};
		case 3:
			return {set + 0x60 + pick(0x16), (uint8)(pick(5) ? val | 0x80 : val)};
		case 4:
			return {set + 0x80 + pick(0x16), val};
		case 5:
			return {set + 0xE0 + pick(0x16), val};
		case 6:
			return {set + 0xA0 + pick(9), val};
		case 7:
		case 8:
			return {set + 0xB0 + pick(9), (uint8)(val & 0x3F)};
		case 9:
			return {set + 0xC0 + pick(9), val};
		case 10:
			return {0xBD, (uint8)(pick(3) ? val & 0xDF : val)};
		default:
			switch (pick(opl3 ? 4 : 2)) {
				case 0:
					return {0x01, (uint8)(pick(2) ? 0x20 : 0)};
				case 1:
					return {0x08, (uint8)(pick(2) ? 0x40 : 0)};
				case 2:
					return {0x104, (uint8)pick(64)};
				default:
					return {0x105, (uint8)(pick(4) ? 1 : 0)};
			}
	}
}

// Renders a seeded random song of writes between renders of random length (some of several blocks) and
// returns the hash of all its values; soundingShare gets the share of values that are not 0.
uint32_t randomSongHash(const EngineBuild &build, uint32 rate, uint32 seed, double *soundingShare) {
	std::mt19937 rng(seed);
	build.init(rate);
	if (build.opl3)
		build.write(0x105, 1);
	srand(seed); // the percussion's noise
	uint32_t h = TestSupport::kFnvBasis;
	size_t values = 0, sounding = 0;
	for (int part = 0; part < 160; ++part) {
		for (uint32 w = rng() % 12; w > 0; --w) {
			const Reg r = randomWrite(rng, build.opl3);
			build.write(r.reg, r.val);
		}
		// One draw a statement: the order of draws within an expression is the compiler's.
		const uint32 longest = rng() % 8 ? 1200 : 3000;
		const int frames = 1 + (int)(rng() % longest);
		std::vector<int16> out(build.opl3 ? 2 * frames : frames);
		build.render(out.data(), frames);
		h = DosboxOplTest::fnv1a(out, h);
		values += out.size();
		for (int16 v : out)
			sounding += v != 0;
	}
	*soundingShare = (double)sounding / values;
	return h;
}

TEST(DosboxOplEngineTest, RandomSongsArePinned) {
	// Pins the rendering of every register group, connection, rhythm and OPL3 mode across output rates.
	const struct {
		const EngineBuild &build;
		uint32 rate, seed, hash;
	} cases[] = {
	    {kOpl2Build, 44100, 1, 3721939513u}, {kOpl2Build, 11025, 2, 3743382482u},
	    {kOpl3Build, 44100, 3, 2813918945u}, {kOpl3Build, 22050, 4, 1350830486u},
	    {kOpl3Build, 49716, 5, 4206575975u},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.build.name << " at " << c.rate << " seed " << c.seed);
		double sounding = 0;
		EXPECT_EQ(randomSongHash(c.build, c.rate, c.seed, &sounding), c.hash);
		EXPECT_GT(sounding, 0.5);
	}
}

} // namespace
