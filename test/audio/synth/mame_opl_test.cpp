// The MAME OPL emulator: known register sequences rendered to pitch and exact output extremes, the
// envelope phases, rhythm keying, timers and status, the shared tables' lifetime, the wrapper, and the
// same register stream through both emulators.
#include "audio/synth/mame-opl.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/synth/dosbox-opl.h"
#include "audio/synth/mame-opl-intern.h"
#include "test/audio/signal_measures.h"
#include "test/audio/synth/dosbox_opl_test_util.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace {

namespace M = OPL::MAME;
using AudioTest::rms;
using DosboxOplTest::Reg;

class MameOplTest : public ::testing::Test {
protected:
	void SetUp() override {
		_system.install();
		_chip = M::makeAdLibOPL(kRate);
		ASSERT_NE(_chip, nullptr);
	}
	void TearDown() override {
		M::OPLDestroy(_chip);
		_system.uninstall();
	}

	void write(const std::vector<Reg> &regs) {
		for (const Reg &r : regs)
			M::OPLWriteReg(_chip, r.reg, r.val);
	}
	std::vector<int16> render(int n) {
		std::vector<int16> out(n, 0x5555);
		M::YM3812UpdateOne(_chip, out.data(), n);
		return out;
	}
	M::fm_opl_slot &slot(int ch, int op) { return _chip->channels[ch].slots[op]; }

	static const int kRate = 22050;
	TestSystem _system;
	M::FM_OPL *_chip = nullptr;
};

TEST_F(MameOplTest, TablesFollowTheDecibelScale) {
	EXPECT_EQ(M::g_levelTable[0], (1 << 26) - 1);
	EXPECT_EQ(M::g_levelTable[2 * 4096], -((1 << 26) - 1));
	// 256 steps are 6 dB.
	EXPECT_EQ(M::g_levelTable[256], (int)(((1 << 26) - 1) / pow(10.0, 6.0 / 20)));
	for (int t : {4095, 4096, 8191})
		EXPECT_EQ(M::g_levelTable[t], 0) << t;
	// Sine: the peak is at attenuation 0, the zero crossings point at silence.
	EXPECT_EQ(M::g_waveTable[512], 0);
	EXPECT_EQ(M::g_waveTable[1536], 2 * 4096);
	EXPECT_EQ(M::g_waveTable[0], 4095);
	EXPECT_EQ(M::g_waveTable[2048 + 1536], 4096); // half sine: silent second half
	EXPECT_EQ(M::g_waveTable[4096 + 1536], 0);    // absolute sine
	EXPECT_EQ(M::g_waveTable[6144 + 600], 4096);  // quarter sine: silent second quarter
	EXPECT_EQ(M::g_envCurve[4095], 0);
	EXPECT_EQ(M::g_envCurve[4096], 0);
	EXPECT_EQ(M::g_envCurve[8191], 4095);
	EXPECT_EQ(M::g_envCurve[8192], 4095);
	EXPECT_EQ(M::g_amTable[128], (int)(1 / (96.0 / 4096))); // full 1 dB at the tremolo's peak
	EXPECT_EQ(M::EG_OFF, 0x20000000);
	EXPECT_EQ(M::EG_DST, 0x10000000);
}

TEST_F(MameOplTest, ResetChipIsSilentAndZeroLengthChangesNothing) {
	for (int n = 0; n < 18; ++n)
		EXPECT_EQ(_chip->channels[n / 2].slots[n & 1].egCounter, M::EG_OFF) << n;
	for (int16 s : render(2048))
		ASSERT_EQ(s, 0);
	const uint32 am = _chip->amCounter, vib = _chip->vibCounter;
	int16 guard = 0x1234;
	M::YM3812UpdateOne(_chip, &guard, 0);
	EXPECT_EQ(guard, 0x1234);
	EXPECT_EQ(_chip->amCounter, am);
	EXPECT_EQ(_chip->vibCounter, vib);
}

TEST_F(MameOplTest, SinePitchMatchesTheFNumber) {
	const struct { int fnum, block; } cases[] = {{0x241, 4}, {0x2AE, 3}, {0x1C8, 5}, {0x300, 2}};
	for (const auto &c : cases) {
		write(DosboxOplTest::sinePatch(0, c.fnum, c.block));
		render(256);
		const std::vector<int16> v = render(kRate);
		const double hz = c.fnum * (3579545.0 / 72) / (1 << (20 - c.block));
		EXPECT_NEAR(DosboxOplTest::risingCrossings(v), hz, 2.0) << c.fnum << " " << c.block;
		M::OPLWriteReg(_chip, 0xB0, 0);
		render(kRate / 2);
	}
}

TEST_F(MameOplTest, OneCarrierAtFullLevelReachesExactlyAQuarterOfFullScale) {
	write(DosboxOplTest::sinePatch(0, 0x241, 4));
	const std::vector<int16> v = render(kRate);
	const auto lowAndHigh = std::minmax_element(v.begin(), v.end());
	EXPECT_EQ(*lowAndHigh.second, 8191);
	EXPECT_EQ(*lowAndHigh.first, -8192);
}

TEST_F(MameOplTest, SumsBeyondTheLimitsClamp) {
	// Nine additive channels with both operators at full level, all in phase.
	for (int ch = 0; ch < 9; ++ch) {
		std::vector<Reg> regs = DosboxOplTest::sinePatch(ch, 0x100, 2);
		regs[0].val = 0x21; // the modulator as loud as the carrier
		regs[1].val = 0x00;
		regs[2].val = 0xF0;
		regs[8].val = 0x01; // additive
		write(regs);
	}
	const std::vector<int16> v = render(kRate / 4);
	const auto lowAndHigh = std::minmax_element(v.begin(), v.end());
	EXPECT_EQ(*lowAndHigh.second, 32767);
	EXPECT_EQ(*lowAndHigh.first, -32768);
}

TEST_F(MameOplTest, EnvelopePhases) {
	// Attack rate 15: full level on the first sample, decay from the second.
	write(DosboxOplTest::sinePatch(0, 0x241, 4));
	M::fm_opl_slot &c = slot(0, 1);
	EXPECT_EQ(c.egMode, 2);
	render(1);
	EXPECT_EQ(c.egMode, 2);
	EXPECT_EQ(c.egCounter, M::EG_AED - 1);
	render(1);
	EXPECT_EQ(c.egMode, 1);
	// Sustaining: held at the sustain level until key off.
	render(kRate);
	EXPECT_EQ(c.egMode, 1);
	EXPECT_EQ(c.egStep, 0);
	EXPECT_EQ(c.egCounter, c.sustainLevel);

	// Key on again while on: no restart. A new F-number re-tunes without restart.
	const int counter = c.egCounter;
	M::OPLWriteReg(_chip, 0xB0, 0x30 | 0x02);
	M::OPLWriteReg(_chip, 0xA0, 0x80);
	EXPECT_EQ(c.egCounter, counter);
	EXPECT_EQ(_chip->channels[0].blockFnum, (4u << 10) | 0x280);

	// Not sustaining: release follows decay at once.
	M::OPLWriteReg(_chip, 0x23, 0x01);
	M::OPLWriteReg(_chip, 0x83, 0x0F);
	M::OPLWriteReg(_chip, 0xB0, 0);
	M::OPLWriteReg(_chip, 0xB0, 0x32);
	render(2);
	EXPECT_EQ(c.egMode, 1);
	render(kRate / 2);
	EXPECT_EQ(c.egMode, 0);
	EXPECT_EQ(c.egCounter, M::EG_OFF);
}

TEST_F(MameOplTest, OperatorRegisters) {
	M::OPLWriteReg(_chip, 0xA0, 0xFF);
	M::OPLWriteReg(_chip, 0xB0, 0x1F); // block 7, top F-number bits
	M::OPLWriteReg(_chip, 0x40, 0xC0);
	EXPECT_EQ(slot(0, 0).kslShift, 0);
	EXPECT_EQ(slot(0, 0).tll, slot(0, 0).tl + (int)_chip->channels[0].kslBase);
	EXPECT_GT(_chip->channels[0].kslBase, 0u);
	M::OPLWriteReg(_chip, 0x40, 0x3F);
	EXPECT_EQ(slot(0, 0).tl, 2016);
	EXPECT_EQ(slot(0, 0).tll, 2016);
	// Offsets 6, 7 and 22 and up have no operator.
	M::OPLWriteReg(_chip, 0x46, 0x3F);
	M::OPLWriteReg(_chip, 0x56, 0x3F);
	EXPECT_EQ(slot(4, 0).tl, 0);

	// Waveforms only with register 0x01 bit 5; clearing it forces sine again.
	M::OPLWriteReg(_chip, 0xE0, 2);
	EXPECT_EQ(slot(0, 0).wave, M::g_waveTable);
	M::OPLWriteReg(_chip, 0x01, 0x20);
	M::OPLWriteReg(_chip, 0xE0, 2);
	EXPECT_EQ(slot(0, 0).wave, M::g_waveTable + 2 * 2048);
	M::OPLWriteReg(_chip, 0x01, 0x00);
	EXPECT_EQ(slot(0, 0).wave, M::g_waveTable);

	// Feedback and connection.
	M::OPLWriteReg(_chip, 0xC3, 0x0F);
	EXPECT_EQ(_chip->channels[3].feedbackShift, 2);
	EXPECT_EQ(_chip->channels[3].connection, 1);
	M::OPLWriteReg(_chip, 0xC9, 0x0F); // no channel 9
}

TEST_F(MameOplTest, SilentModulatorWithFeedbackKeepsItsHistoryAtZero) {
	std::vector<Reg> regs = DosboxOplTest::sinePatch(0, 0x241, 4);
	regs[8].val = 0x0E; // feedback 7, FM
	write(regs);
	render(1000);
	EXPECT_EQ(_chip->channels[0].modHistory[0], 0);
	EXPECT_EQ(_chip->channels[0].modHistory[1], 0);
}

TEST_F(MameOplTest, RhythmKeying) {
	M::OPLWriteReg(_chip, 0xBD, 0x30);
	EXPECT_EQ(slot(6, 0).egMode, 2);
	EXPECT_EQ(slot(6, 1).egMode, 2);
	EXPECT_EQ(slot(7, 1).egMode, 0);
	M::OPLWriteReg(_chip, 0xBD, 0x20);
	EXPECT_EQ(slot(6, 1).egMode, 0);
	M::OPLWriteReg(_chip, 0xBD, 0x2F); // snare, tom, cymbal, hi-hat
	for (auto so : {std::make_pair(7, 1), std::make_pair(8, 0), std::make_pair(8, 1), std::make_pair(7, 0)})
		EXPECT_EQ(slot(so.first, so.second).egMode, 2);
	M::OPLWriteReg(_chip, 0xBD, 0x00); // rhythm off: the drums stay as they are
	EXPECT_EQ(slot(7, 1).egMode, 2);
	EXPECT_EQ(_chip->rhythm, 0);

	// Depth bits take effect from the next call.
	M::OPLWriteReg(_chip, 0xBD, 0xC0);
	render(1);
	EXPECT_EQ(M::ams_table, M::g_amTable + 512);
	EXPECT_EQ(M::vib_table, M::g_vibTable + 512);
}

TEST_F(MameOplTest, RhythmModeComputesChannelSixAsTheBassDrum) {
	// Melodic: one carrier at full level. Rhythm mode: the bass drum path, twice as loud.
	write(DosboxOplTest::sinePatch(6, 0x241, 4));
	std::vector<int16> v = render(2000);
	EXPECT_EQ(*std::max_element(v.begin(), v.end()), 8191);
	M::OPLWriteReg(_chip, 0xBD, 0x20);
	v = render(2000);
	EXPECT_EQ(*std::max_element(v.begin(), v.end()), 16383);
}

int g_irqLine = -1;
std::vector<std::pair<int, double>> g_timerCalls;

TEST_F(MameOplTest, TimersAndStatus) {
	g_irqLine = -1;
	g_timerCalls.clear();
	M::OPLSetIRQHandler(
	    _chip, [](int, int irq) { g_irqLine = irq; }, 0);
	M::OPLSetTimerHandler(
	    _chip,
	    [](int c, double s) {
		    g_timerCalls.push_back({c, s});
	    },
	    10);
	M::OPLWriteReg(_chip, 0x02, 0xFF);
	M::OPLWriteReg(_chip, 0x04, 0x01);
	ASSERT_EQ(g_timerCalls.size(), 1u);
	EXPECT_EQ(g_timerCalls[0].first, 10);
	EXPECT_NEAR(g_timerCalls[0].second, 4 * 72 / 3579545.0, 1e-12);
	EXPECT_EQ(M::OPLTimerOver(_chip, 0), 1);
	EXPECT_EQ(g_irqLine, 1);
	EXPECT_EQ(M::OPLRead(_chip, 0x388), 0xC0);
	EXPECT_EQ(g_timerCalls.size(), 2u); // reloaded
	M::OPLWriteReg(_chip, 0x04, 0x80);  // flags cleared, timers left alone
	EXPECT_EQ(g_irqLine, 0);
	EXPECT_EQ(M::OPLRead(_chip, 0x388), 0x00);
	EXPECT_EQ(_chip->timerRunning[0], 1);
	M::OPLWriteReg(_chip, 0x04, 0x40); // timer 1 masked: its flag raises no IRQ
	M::OPLTimerOver(_chip, 0);
	EXPECT_EQ(M::OPLRead(_chip, 0x388), 0x00);

	// The port protocol.
	EXPECT_EQ(M::OPLWrite(_chip, 0x388, 0x40), 0);
	M::OPLWrite(_chip, 0x389, 0x3F);
	EXPECT_EQ(slot(0, 0).tl, 2016);
	M::OPLWrite(_chip, 0x388, 0x05);
	std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(M::OPLRead(_chip, 0x389), 0); });
	EXPECT_EQ(err, "WARNING: OPL:read unmapped KEYBOARD port!\n");
}

TEST(MameOplTablesTest, ChipsShareOneSetOfTables) {
	TestSystem system;
	system.install();
	EXPECT_EQ(M::g_levelTable, nullptr);
	M::FM_OPL *a = M::makeAdLibOPL(44100);
	const int *tables = M::g_levelTable;
	M::FM_OPL *b = M::makeAdLibOPL(22050);
	EXPECT_EQ(M::g_levelTable, tables);
	M::OPLDestroy(a);
	EXPECT_EQ(M::g_levelTable, tables);
	M::OPLDestroy(b);
	EXPECT_EQ(M::g_levelTable, nullptr);
	{
		M::OPL never; // never initialised: touches nothing
	}
	EXPECT_EQ(M::g_levelTable, nullptr);
	{
		M::OPL opl;
		ASSERT_TRUE(opl.init(22050));
		ASSERT_TRUE(opl.init(44100)); // replaces the chip
		EXPECT_NE(M::g_levelTable, nullptr);
		EXPECT_FALSE(opl.isStereo());
	}
	EXPECT_EQ(M::g_levelTable, nullptr);
	system.uninstall();
}

// A chip made where a destroyed one was renders at its own rate, not the old chip's.
TEST(MameOplTablesTest, ANewChipAtAnOldAddressIsNotTakenForIt) {
	TestSystem system;
	system.install();
	M::FM_OPL *holder = M::makeAdLibOPL(44100); // keeps the tables alive
	for (int rate : {11025, 44100, 22050}) {
		M::FM_OPL *chip = M::makeAdLibOPL(rate);
		for (const Reg &r : DosboxOplTest::sinePatch(0, 0x241, 4))
			M::OPLWriteReg(chip, r.reg, r.val);
		// Tremolo runs at its own rate: the counter after one second is the same at every rate.
		std::vector<int16> v(rate);
		M::YM3812UpdateOne(chip, v.data(), rate);
		EXPECT_NEAR((double)chip->amCounter, (double)(uint32)(chip->amIncrement * (uint32)rate), 1.0) << rate;
		EXPECT_NEAR(DosboxOplTest::risingCrossings(v), 0x241 * (3579545.0 / 72) / (1 << 16), 2.0) << rate;
		M::OPLDestroy(chip);
	}
	M::OPLDestroy(holder);
	system.uninstall();
}

// The same register stream through both emulators: the same pitch, a level of the same order.
TEST(MameOplTablesTest, BothEmulatorsPlayTheSameStreamAlike) {
	TestSystem system;
	system.install();
	M::OPL mame;
	OPL::DOSBox::OPL dosbox(OPL::Config::kOpl2);
	ASSERT_TRUE(mame.init(44100));
	ASSERT_TRUE(dosbox.init(44100));
	for (::OPL::OPL *chip : {(::OPL::OPL *)&mame, (::OPL::OPL *)&dosbox}) {
		chip->writeReg(0x01, 0x20);
		for (const Reg &r : DosboxOplTest::fmPatch(2, 0x2AE, 4)) {
			chip->write(0x388, r.reg);
			chip->write(0x389, r.val);
		}
	}
	std::vector<int16> a(44100), b(44100);
	mame.readBuffer(a.data(), 44100);
	dosbox.readBuffer(b.data(), 44100);
	EXPECT_GT(rms(a), 500);
	EXPECT_NEAR(rms(a) / rms(b), 1.0, 0.5);
	std::vector<int16> sa(a.begin(), a.end()), sb(b.begin(), b.end());
	// The fundamental: 0x2AE at block 4 is about 523 Hz.
	EXPECT_NEAR(DosboxOplTest::risingCrossings(sa), DosboxOplTest::risingCrossings(sb), 30);
	system.uninstall();
}

} // namespace
