// The DOSBox OPL emulator: port mapping of the OPL2, dual OPL2 and OPL3, the timers and the status
// byte, rendering through readBuffer, and the warning when two emulators share an engine.
#include "audio/synth/dosbox-opl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/synth/dosbox-opl-engine.h"
#include "test/audio/synth/dosbox_opl_test_util.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace {

using DosboxOplTest::channelOf;
using DosboxOplTest::peak;
using DosboxOplTest::Reg;
using DosboxOplTest::risingCrossings;
using OPL::Config;
using Emulator = OPL::DOSBox::OPL;
namespace E2 = OPL::DOSBox::OPL2;
namespace E3 = OPL::DOSBox::OPL3;

class DosboxOplWrapperTest : public ::testing::Test {
protected:
	void SetUp() override {
		_system.install();
		_system.useFakeClock(1000);
	}
	void TearDown() override { _system.uninstall(); }

	// Writes the registers through an address port and the data port after it.
	static void writePorts(Emulator &opl, int addressPort, const std::vector<Reg> &regs) {
		for (const Reg &r : regs) {
			opl.write(addressPort, (int)r.reg);
			opl.write(addressPort + 1, r.val);
		}
	}

	TestSystem _system;
};

TEST_F(DosboxOplWrapperTest, StatusAfterInitAndStereoByKind) {
	const struct {
		Config::OplType type;
		bool stereo;
		byte even, odd, evenChip1;
	} cases[] = {
	    {Config::kOpl2, false, 0x06, 0x00, 0x06},
	    {Config::kDualOpl2, true, 0x06, 0xFF, 0x06},
	    {Config::kOpl3, true, 0x00, 0x00, 0x00},
	};
	for (const auto &c : cases) {
		Emulator opl(c.type);
		EXPECT_EQ(opl.isStereo(), c.stereo);
		ASSERT_TRUE(opl.init(44100));
		EXPECT_EQ(opl.read(0x388), c.even) << c.type;
		EXPECT_EQ(opl.read(0x389), c.odd) << c.type;
		EXPECT_EQ(opl.read(0x22A), c.evenChip1) << c.type;
		EXPECT_EQ(opl.read(0x22B), c.odd) << c.type;
	}
}

TEST_F(DosboxOplWrapperTest, UnknownKindMakesNoEngine) {
	Emulator opl((Config::OplType)3);
	EXPECT_FALSE(opl.init(44100));
	EXPECT_TRUE(opl.isStereo());
	EXPECT_EQ(opl.read(0x388), 0);
	EXPECT_EQ(opl.read(0x389), 0);
	opl.write(0x388, 0xB0);
	opl.write(0x389, 0x20);
	opl.writeReg(0xB0, 0x20);
	int16 buf[4] = {5, 5, 5, 5};
	opl.readBuffer(buf, 4);
	EXPECT_EQ(buf[0], 5);
	// Nor does a rate that is not positive.
	Emulator opl2(Config::kOpl2);
	EXPECT_FALSE(opl2.init(0));
	EXPECT_FALSE(opl2.init(-8000));
	opl2.readBuffer(buf, 4);
	EXPECT_EQ(buf[0], 5);
	// Before init nothing is written or rendered.
	Emulator fresh(Config::kOpl3);
	fresh.write(0x388, 0x20);
	fresh.readBuffer(buf, 4);
	EXPECT_EQ(buf[0], 5);
}

TEST_F(DosboxOplWrapperTest, Timer1OverflowsAfterItsCountsAndResets) {
	Emulator opl(Config::kOpl2);
	ASSERT_TRUE(opl.init(44100));
	opl.writeReg(0x02, 0xFF); // one count of 80 microseconds
	opl.writeReg(0x04, 0x21); // start timer 1, mask timer 2
	EXPECT_EQ(opl.read(0x388), 0x06);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xC6);
	EXPECT_EQ(opl.read(0x388), 0xC6); // the flag stays set
	opl.writeReg(0x04, 0x60);
	opl.writeReg(0x04, 0x80);
	EXPECT_EQ(opl.read(0x388), 0x06);
	// Timer registers never reach the engine.
	for (int r = 2; r <= 4; ++r)
		EXPECT_EQ(E2::adlibreg[r], 0) << r;
}

TEST_F(DosboxOplWrapperTest, Timer2PeriodAndTheResetGrid) {
	Emulator opl(Config::kOpl2);
	ASSERT_TRUE(opl.init(44100));
	// Preset 0: 256 counts of 320 microseconds = 81.92 ms.
	opl.write(0x388, 0x03);
	opl.write(0x389, 0x00);
	opl.write(0x388, 0x04);
	opl.write(0x389, 0x42); // mask timer 1, start timer 2
	_system.advanceMillis(81);
	EXPECT_EQ(opl.read(0x388), 0x06);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xA6);
	// At 90 ms the flags are reset; the next overflow stays on the grid: 163.84 ms.
	_system.advanceMillis(8);
	opl.writeReg(0x04, 0x80);
	EXPECT_EQ(opl.read(0x388), 0x06);
	_system.advanceMillis(73); // 163 ms
	EXPECT_EQ(opl.read(0x388), 0x06);
	_system.advanceMillis(1); // 164 ms
	EXPECT_EQ(opl.read(0x388), 0xA6);

	// Timer 1 at preset 0: 20.48 ms; reset at 50 ms moves the due time to 61.44 ms.
	ASSERT_TRUE(opl.init(44100));
	opl.writeReg(0x02, 0x00);
	opl.writeReg(0x04, 0x01);
	_system.advanceMillis(50);
	EXPECT_EQ(opl.read(0x388), 0xC6);
	opl.writeReg(0x04, 0x80);
	_system.advanceMillis(11);
	EXPECT_EQ(opl.read(0x388), 0x06);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xC6);
}

TEST_F(DosboxOplWrapperTest, RunningTimerKeepsItsPeriodAndMaskedTimersStayQuiet) {
	Emulator opl(Config::kOpl2);
	ASSERT_TRUE(opl.init(44100));
	opl.writeReg(0x02, 0x00); // 20.48 ms
	opl.writeReg(0x04, 0x01);
	opl.writeReg(0x02, 0xFF); // a new preset while it runs
	opl.writeReg(0x04, 0x01);
	_system.advanceMillis(20);
	EXPECT_EQ(opl.read(0x388), 0x06);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xC6);
	// After a stop the new preset counts: one count.
	opl.writeReg(0x04, 0x00);
	opl.writeReg(0x04, 0x80);
	opl.writeReg(0x04, 0x01);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xC6);

	// A masked timer runs but never sets its flag; both timers at once give 0xE0.
	ASSERT_TRUE(opl.init(44100));
	opl.writeReg(0x02, 0xFF);
	opl.writeReg(0x03, 0xFF);
	opl.writeReg(0x04, 0x43);
	_system.advanceMillis(5);
	EXPECT_EQ(opl.read(0x388), 0xA6);
	opl.writeReg(0x04, 0x03);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xE6);
	// Masking clears the flag.
	opl.writeReg(0x04, 0x23);
	EXPECT_EQ(opl.read(0x388), 0xC6);
}

TEST_F(DosboxOplWrapperTest, Opl3PortsAndRegisterSets) {
	Emulator opl(Config::kOpl3);
	ASSERT_TRUE(opl.init(44100));
	// writeReg always addresses the first set: 0x105 becomes 0x05.
	opl.writeReg(0x105, 1);
	EXPECT_EQ(E3::adlibreg[0x05], 1);
	EXPECT_EQ(E3::adlibreg[0x105], 0);
	// The second set through 0x38A/0x38B: register 5 always, others once OPL3 mode is on. Register 0x104
	// is the four-operator register there, not a timer.
	const struct {
		int reg, val, landsIn;
	} steps[] = {{0x20, 0x11, 0x20}, {0x05, 0x01, 0x105}, {0x20, 0x22, 0x120}, {0x04, 0x01, 0x104}};
	for (const auto &step : steps) {
		opl.write(0x38A, step.reg);
		opl.write(0x38B, step.val);
		EXPECT_EQ(E3::adlibreg[step.landsIn], step.val) << std::hex << step.reg << " = " << step.val;
	}
	EXPECT_TRUE(E3::op[0].four_op_first);
	EXPECT_EQ(opl.read(0x388), 0x00);
	// The timers of the first set work, without the OPL2's extra bits.
	opl.writeReg(0x02, 0xFF);
	opl.writeReg(0x04, 0x01);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x388), 0xC0);
	EXPECT_EQ(opl.read(0x38A), 0xC0);
	EXPECT_EQ(E3::adlibreg[0x04], 0);
}

TEST_F(DosboxOplWrapperTest, Opl2RendersMonoAndResetSilences) {
	Emulator opl(Config::kOpl2);
	ASSERT_TRUE(opl.init(44100));
	writePorts(opl, 0x388, DosboxOplTest::sinePatch(0, 580, 4));
	std::vector<int16> out(44100);
	opl.readBuffer(out.data(), (int)out.size());
	EXPECT_NEAR(risingCrossings(out), 440, 1.5);
	EXPECT_EQ(peak(out), 8192);
	// The address latch keeps its low byte across writeReg.
	opl.write(0x388, 0x43);
	opl.writeReg(0xA1, 0x12);
	opl.write(0x389, 0x08);
	EXPECT_EQ(E2::adlibreg[0x43], 0x08);
	EXPECT_EQ(E2::adlibreg[0xA1], 0x12);
	opl.reset();
	EXPECT_EQ(E2::adlibreg[0x43], 0);
	opl.readBuffer(out.data(), 1000);
	EXPECT_EQ(peak(std::vector<int16>(out.begin(), out.begin() + 1000)), 0);
}

TEST_F(DosboxOplWrapperTest, DualOpl2PutsEachChipOnItsSide) {
	Emulator opl(Config::kDualOpl2);
	ASSERT_TRUE(opl.init(44100));
	EXPECT_EQ(E3::adlibreg[0x105], 1);
	writePorts(opl, 0x220, DosboxOplTest::sinePatch(0, 580, 4)); // chip 0: 440 Hz
	writePorts(opl, 0x222, DosboxOplTest::sinePatch(1, 580, 5)); // chip 1: 880 Hz
	std::vector<int16> out(2 * 44100);
	opl.readBuffer(out.data(), (int)out.size());
	EXPECT_NEAR(risingCrossings(channelOf(out, 0)), 440, 1.5);
	EXPECT_NEAR(risingCrossings(channelOf(out, 1)), 880, 1.5);
	EXPECT_EQ(peak(channelOf(out, 0)), 8192);
	EXPECT_EQ(peak(channelOf(out, 1)), 8192);
	// The channel registers carry the chip's side, whatever is written.
	EXPECT_EQ(E3::adlibreg[0xC0], 0x50);
	EXPECT_EQ(E3::adlibreg[0x1C1], 0xA0);
	opl.write(0x220, 0xC0);
	opl.write(0x221, 0x3F);
	EXPECT_EQ(E3::adlibreg[0xC0], 0x5F);

	// Both chips at once through base+8/9.
	ASSERT_TRUE(opl.init(44100));
	writePorts(opl, 0x228, DosboxOplTest::sinePatch(2, 580, 4));
	opl.readBuffer(out.data(), (int)out.size());
	EXPECT_EQ(channelOf(out, 0), channelOf(out, 1));
	EXPECT_NEAR(risingCrossings(channelOf(out, 0)), 440, 1.5);
}

TEST_F(DosboxOplWrapperTest, DualOpl2Filters) {
	Emulator opl(Config::kDualOpl2);
	ASSERT_TRUE(opl.init(44100));
	// Register 5 is never written, so OPL3 mode stays on.
	opl.write(0x228, 0x05);
	opl.write(0x229, 0x00);
	EXPECT_EQ(E3::adlibreg[0x05], 0);
	EXPECT_EQ(E3::adlibreg[0x105], 1);
	// Waveforms: 0xE0-0xE8 keep two bits, 0xE9-0xF5 pass three.
	const struct {
		uint32 reg;
		uint8 stored;
	} waves[] = {{0xE0, 3}, {0xE8, 3}, {0xE9, 7}, {0xF5, 7}};
	for (const auto &w : waves) {
		opl.write(0x222, (int)w.reg);
		opl.write(0x223, 0x07);
		EXPECT_EQ(E3::adlibreg[0x100 + w.reg], w.stored) << w.reg;
	}
	// Each chip has its own timers and status.
	opl.write(0x222, 0x02);
	opl.write(0x223, 0xFF);
	opl.write(0x222, 0x04);
	opl.write(0x223, 0x01);
	_system.advanceMillis(1);
	EXPECT_EQ(opl.read(0x220), 0x06);
	EXPECT_EQ(opl.read(0x222), 0xC6);
	EXPECT_EQ(E3::adlibreg[0x104], 0);
	// writeReg writes both chips and leaves both latch bytes at chip 0's previous one.
	opl.write(0x220, 0x40);
	opl.write(0x222, 0x43);
	opl.writeReg(0xA0, 0x55);
	EXPECT_EQ(E3::adlibreg[0xA0], 0x55);
	EXPECT_EQ(E3::adlibreg[0x1A0], 0x55);
	opl.write(0x223, 0x3F);
	EXPECT_EQ(E3::adlibreg[0x140], 0x3F);
	EXPECT_EQ(E3::adlibreg[0x143], 0);
}

TEST_F(DosboxOplWrapperTest, OddLengthOnAStereoChipLeavesTheLastValue) {
	Emulator opl(Config::kOpl3);
	ASSERT_TRUE(opl.init(44100));
	writePorts(opl, 0x388, DosboxOplTest::sinePatch(0, 580, 4));
	std::vector<int16> out(101, 12345);
	opl.readBuffer(out.data(), 101);
	EXPECT_EQ(out[100], 12345);
	EXPECT_NE(peak(std::vector<int16>(out.begin(), out.begin() + 100)), 0);
	opl.readBuffer(out.data(), -3);
	opl.readBuffer(out.data(), 1);
	EXPECT_EQ(out[100], 12345);
}

TEST_F(DosboxOplWrapperTest, EmulatorsOfOneEngineKindShareItsChipWithoutWarning) {
	Emulator a(Config::kOpl3);
	Emulator b(Config::kDualOpl2);
	Emulator c(Config::kOpl2);
	Emulator d(Config::kOpl2);
	EXPECT_EQ(TestSupport::stderrOf([&] {
		          ASSERT_TRUE(a.init(44100));
		          ASSERT_TRUE(c.init(44100));
		          ASSERT_TRUE(b.init(22050));
		          ASSERT_TRUE(d.init(44100));
		          a.reset();
	          }),
	          "");
	// d's init reset the chip that c drives too; a write through one is seen through the other.
	c.writeReg(0xA0, 0x44);
	EXPECT_EQ(E2::adlibreg[0xA0], 0x44);
	ASSERT_TRUE(d.init(44100));
	EXPECT_EQ(E2::adlibreg[0xA0], 0);
}

} // namespace
