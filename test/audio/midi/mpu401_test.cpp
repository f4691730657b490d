// The MPU-401 driver base: channel messages, channel allocation under the mask, the percussion channel,
// the timer procedure on the timer manager and close.
#include "audio/midi/mpu401.h"

#include <gtest/gtest.h>

#include <vector>

#include "backend/timer/default-timer.h"
#include "test/audio/midi/midi_test_util.h"
#include "test/support/test_system.h"

using MidiTest::Msg;
using MidiTest::RecordingMpuDriver;

namespace {

std::vector<int> allocateAll(MidiDriver &d) {
	std::vector<int> numbers;
	while (MidiChannel *ch = d.allocateChannel()) {
		numbers.push_back(ch->getNumber());
		if (numbers.size() > 16)
			break;
	}
	return numbers;
}

TEST(MidiDriverMPU401Test, FreshDriverHandsOutFifteenChannelsNeverNine) {
	RecordingMpuDriver d;
	EXPECT_EQ(allocateAll(d), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}));
	EXPECT_EQ(d.allocateChannel(), nullptr);

	// Releasing the percussion channel does not make it allocatable.
	d.getPercussionChannel()->release();
	MidiChannel *ch = d.getPercussionChannel();
	EXPECT_EQ(ch->getNumber(), 9);
	EXPECT_EQ(ch->device(), &d);
	EXPECT_EQ(d.allocateChannel(), nullptr);
}

TEST(MidiDriverMPU401Test, ReleaseMakesAChannelFreeAgain) {
	RecordingMpuDriver d;
	MidiChannel *c0 = d.allocateChannel();
	MidiChannel *c1 = d.allocateChannel();
	MidiChannel *c2 = d.allocateChannel();
	ASSERT_TRUE(c0 && c1 && c2);
	c1->release();
	EXPECT_EQ(d.allocateChannel(), c1);
	c2->release();
	c0->release();
	EXPECT_EQ(d.allocateChannel(), c0);
	EXPECT_EQ(d.allocateChannel(), c2);
	EXPECT_EQ(d.allocateChannel()->getNumber(), 3);
}

TEST(MidiDriverMPU401Test, ChannelMaskLimitsAllocation) {
	const struct {
		uint32 param;
		std::vector<int> channels;
	} cases[] = {
	    {0x0003, {0, 1}},
	    {0x10200, {}}, // bit 16 is cut off, bit 9 is never handed out
	    {0x8201, {0, 15}},
	    {0xFFFF0000, {}},
	    {0xFFFFFFFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
	};
	for (const auto &c : cases) {
		RecordingMpuDriver d;
		EXPECT_EQ(d.property(kMidiPropertyChannelMask, c.param), 1u);
		EXPECT_EQ(allocateAll(d), c.channels) << std::hex << c.param;
		// The percussion channel is there whatever the mask.
		EXPECT_EQ(d.getPercussionChannel()->getNumber(), 9);
	}
}

TEST(MidiDriverMPU401Test, OtherPropertiesChangeNothing) {
	RecordingMpuDriver d;
	EXPECT_EQ(d.property(kMidiPropertyAdLibCompat, 1), 0u);
	EXPECT_EQ(d.property(4, 0), 0u);
	EXPECT_EQ(d.property(-3, 0), 0u);
	EXPECT_EQ(allocateAll(d).size(), 15u);
	EXPECT_TRUE(d.words.empty());
	EXPECT_EQ(d.getBaseTempo(), 10000u);
}

TEST(MidiChannelMPU401Test, MessagesCarryTheChannelNumber) {
	RecordingMpuDriver d;
	MidiChannel *ch = nullptr;
	for (int i = 0; i < 4; ++i)
		ch = d.allocateChannel();
	ASSERT_EQ(ch->getNumber(), 3);

	ch->noteOn(60, 100);
	ch->noteOff(60);
	ch->programChange(42);
	ch->controlChange(7, 99);
	ch->pitchBend(0);
	ch->pitchBend(-8192);
	ch->pitchBend(8191);
	ch->pitchBend(100);
	ch->volume(80); // defaults through controlChange
	ch->sustain(true);
	ch->allNotesOff();
	ch->send(0x409F); // note on with another channel: its own number replaces it
	ch->send(0x7F2A1080);
	ch->release();
	ch->noteOn(1, 2); // a released channel still sends

	const std::vector<Msg> expected = {
	    {0x93, 60, 100}, {0x83, 60, 0},      {0xC3, 42, 0},      {0xB3, 7, 99}, {0xE3, 0x00, 0x40},
	    {0xE3, 0, 0},    {0xE3, 0x7F, 0x7F}, {0xE3, 0x64, 0x40}, {0xB3, 7, 80}, {0xB3, 64, 1},
	    {0xB3, 123, 0},  {0x93, 0x40, 0},    {0x83, 0x10, 0x2A}, {0x93, 1, 2}};
	EXPECT_EQ(d.messages(), expected);
	// The top byte of a word given to the channel goes through unchanged.
	EXPECT_EQ(d.words[12], 0x7F2A1083u);
}

TEST(MidiChannelMPU401Test, PitchBendFactorAndCustomInstrumentGoToTheDriver) {
	RecordingMpuDriver d;
	MidiChannel *perc = d.getPercussionChannel();
	perc->pitchBendFactor(12);
	const std::vector<Msg> expected = {{0xB9, 101, 0}, {0xB9, 100, 0},   {0xB9, 6, 12},
	                                   {0xB9, 38, 0},  {0xB9, 101, 127}, {0xB9, 100, 127}};
	EXPECT_EQ(d.messages(), expected);

	const byte instr[4] = {1, 2, 3, 4};
	perc->sysEx_customInstrument(0x41444C20, instr);
	EXPECT_EQ(d.customChannel, 9);
	EXPECT_EQ(d.customType, 0x41444C20u);
	EXPECT_EQ(d.customInstr, instr);
}

// The timer tick runs on the system's timer manager; a fake clock steps it.
class MPU401TimerTest : public ::testing::Test {
protected:
	void SetUp() override {
		_system.install();
		_system.useFakeClock(0);
		_timers = new DefaultTimerManager();
		_system.setTimerManager(_timers);
	}
	void TearDown() override {
		_system.setTimerManager(nullptr);
		delete _timers;
		_system.uninstall();
	}
	// Runs the timer manager after every millisecond of ms.
	void passMillis(uint32 ms) {
		for (uint32 t = 0; t < ms; ++t) {
			_system.advanceMillis(1);
			_timers->handler();
		}
	}
	TestSystem _system;
	DefaultTimerManager *_timers = nullptr;
};

// Each tick as (procedure and parameter, clock).
struct Tick {
	int what;
	uint32 clock;
};
std::vector<Tick> g_ticks;
void tickA(void *param) {
	g_ticks.push_back({*static_cast<int *>(param), g_system->getMillis()});
}
void tickB(void *param) {
	g_ticks.push_back({100 + *static_cast<int *>(param), g_system->getMillis()});
}
std::vector<int> tickIds() {
	std::vector<int> out;
	for (const Tick &t : g_ticks)
		out.push_back(t.what);
	return out;
}

TEST_F(MPU401TimerTest, ProcedureRunsEveryTenMillisecondsUntilRemoved) {
	g_ticks.clear();
	RecordingMpuDriver d;
	int one = 1, two = 2;
	d.setTimerCallback(&one, tickA);
	passMillis(35);
	ASSERT_EQ(tickIds(), (std::vector<int>{1, 1, 1}));
	EXPECT_EQ(g_ticks[1].clock - g_ticks[0].clock, 10u);
	EXPECT_EQ(g_ticks[2].clock - g_ticks[1].clock, 10u);

	// A second procedure while one is installed is ignored: the first keeps its parameter.
	d.setTimerCallback(&two, tickB);
	passMillis(20);
	EXPECT_EQ(tickIds(), (std::vector<int>{1, 1, 1, 1, 1}));

	// Null removes it; then another can be installed.
	d.setTimerCallback(nullptr, nullptr);
	passMillis(30);
	EXPECT_EQ(g_ticks.size(), 5u);
	d.setTimerCallback(&two, tickB);
	passMillis(15);
	EXPECT_EQ(tickIds(), (std::vector<int>{1, 1, 1, 1, 1, 102}));

	// close removes it and silences every channel.
	d.close();
	passMillis(30);
	EXPECT_EQ(g_ticks.size(), 6u);
	ASSERT_EQ(d.words.size(), 16u);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(d.messages()[i], (Msg{0xB0 | i, 123, 0})) << i;
}

TEST_F(MPU401TimerTest, CloseWithoutProcedureStillSendsAllNotesOff) {
	RecordingMpuDriver d;
	d.close();
	EXPECT_EQ(d.words.size(), 16u);
	d.close();
	EXPECT_EQ(d.words.size(), 32u);
	EXPECT_EQ(d.messages()[31], (Msg{0xBF, 123, 0}));
}

} // namespace
