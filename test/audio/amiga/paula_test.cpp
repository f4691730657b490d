// The Paula model: the tick schedule, periods as rates, volume and stereo pans, repeat loops and DMA
// counts, checked sample by sample against values worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/amiga/paula.h"
#include "test/support/case_name.h"
#include "test/support/test_system.h"

namespace {

// A Paula whose tick is a counter plus an optional hook; it exposes the channels.
class TestPaula : public Audio::Paula {
public:
	TestPaula(bool stereo, int rate, uint interruptFreq) : Paula(stereo, rate, interruptFreq) {}
	void interrupt() override {
		++ticks;
		if (hook)
			hook(*this);
	}
	Channel &voice(int i) { return _voice[i]; }
	uint intFreq() const { return _intFreq; }

	int ticks = 0;
	std::function<void(TestPaula &)> hook;
};

// 709379 Hz is the PAL clock over 5, so period 5 steps one byte a frame, 10 half a byte, 20 a quarter.
const int kExactRate = 709379;

class PaulaTest : public testing::Test {
protected:
	void SetUp() override { _system.install(); }
	void TearDown() override { _system.uninstall(); }

	std::vector<int16> read(Audio::Paula &p, int n) {
		std::vector<int16> out(n, 12345);
		EXPECT_EQ(p.readBuffer(out.data(), n), n);
		return out;
	}

	TestSystem _system;
};

TEST_F(PaulaTest, StoppedStreamIsSilentAndDoesNotTick) {
	TestPaula p(false, 8000, 10);
	EXPECT_TRUE(p.endOfData());
	EXPECT_FALSE(p.isStereo());
	EXPECT_EQ(p.getRate(), 8000);
	EXPECT_EQ(read(p, 50), std::vector<int16>(50, 0));
	EXPECT_EQ(p.ticks, 0);

	p.startPaula();
	EXPECT_FALSE(p.endOfData());
	read(p, 50);
	EXPECT_EQ(p.ticks, 5); // the first tick comes before the first frame

	p.stopPlay();
	EXPECT_FALSE(p.endOfData());
	read(p, 50);
	EXPECT_EQ(p.ticks, 5);
	p.startPaula();
	read(p, 1);
	EXPECT_EQ(p.ticks, 6); // resumes where the countdown stood
	p.stopPaula();
	EXPECT_TRUE(p.endOfData());
	EXPECT_TRUE(p.endOfStream());
}

TEST_F(PaulaTest, ConstructionDefaults) {
	TestPaula p(true, 8000, 0);
	EXPECT_EQ(p.intFreq(), 8000u); // one tick a second
	const int pans[4] = {191, 63, 63, 191};
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(p.voice(i).panning, pans[i]);
		EXPECT_EQ(p.voice(i).data, nullptr);
		EXPECT_EQ(p.voice(i).period, 0);
	}
	p.startPaula();
	read(p, 2 * 8000);
	EXPECT_EQ(p.ticks, 1);
	read(p, 2);
	EXPECT_EQ(p.ticks, 2);
}

TEST_F(PaulaTest, PeriodGivesTheStep) {
	// At 22050 Hz period 428 steps 24630/65536 bytes a frame.
	static int8 data[1000] = {};
	TestPaula p(false, 22050, 100000);
	p.setChannelData(0, data, nullptr, sizeof(data), 0);
	p.setChannelPeriod(0, 428);
	p.startPaula();
	read(p, 100);
	const uint64_t total = 100ull * 24630;
	EXPECT_EQ(p.getChannelOffset(0).integer, (uint32)(total >> 16));
	EXPECT_EQ(p.getChannelOffset(0).fraction, (int32)(total & 0xFFFF));
}

TEST_F(PaulaTest, MonoSamplesAtExactSteps) {
	static const int8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	struct Case {
		int16 period;
		byte volume;
		std::vector<int16> expected;
	};
	const Case cases[] = {
	    {5, 64, {64, 128, 192, 256, 320, 384, 448, 512, 0, 0}},
	    {10, 10, {10, 10, 20, 20, 30, 30, 40, 40, 50, 50}},
	    {20, 1, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3}},
	    {5, 200, {64, 128, 192, 256, 320, 384, 448, 512, 0, 0}}, // volume capped at 64
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.period);
		TestPaula p(false, kExactRate, 100000);
		p.setChannelData(2, data, nullptr, 8, 0);
		p.setChannelPeriod(2, c.period);
		p.setChannelVolume(2, c.volume);
		p.startPaula();
		EXPECT_EQ(read(p, 10), c.expected);
		EXPECT_LE(p.voice(2).volume, 64);
	}
}

TEST_F(PaulaTest, FourChannelsAtFullScaleReachTheLimit) {
	static const int8 low[4] = {-128, -128, -128, -128};
	TestPaula p(false, kExactRate, 100000);
	for (int i = 0; i < 4; ++i) {
		p.setChannelData((byte)i, low, low, 4, 4);
		p.setChannelPeriod((byte)i, 5);
		p.setChannelVolume((byte)i, 64);
	}
	p.startPaula();
	EXPECT_EQ(read(p, 12), std::vector<int16>(12, -32768));
}

TEST_F(PaulaTest, StereoPans) {
	static const int8 data[2] = {100, -100};
	TestPaula p(true, kExactRate, 100000);
	p.setChannelData(0, data, nullptr, 2, 0);
	p.setChannelPeriod(0, 5);
	p.setChannelVolume(0, 32);
	p.setChannelData(1, data, nullptr, 2, 0);
	p.setChannelPeriod(1, 5);
	p.setChannelVolume(1, 64);
	p.startPaula();
	// s = sample * volume; channel 0: left 64/128, right 191/128; channel 1: left 192/128, right 63/128.
	const int s0a = 3200, s1a = 6400, s0b = -3200, s1b = -6400;
	const std::vector<int16> expected = {(int16)(((64 * s0a) >> 7) + ((192 * s1a) >> 7)),
	                                     (int16)(((191 * s0a) >> 7) + ((63 * s1a) >> 7)),
	                                     (int16)(((64 * s0b) >> 7) + ((192 * s1b) >> 7)),
	                                     (int16)(((191 * s0b) >> 7) + ((63 * s1b) >> 7)),
	                                     0,
	                                     0,
	                                     0};
	// An odd count mixes whole frames only; the last value stays 0.
	EXPECT_EQ(read(p, 7), expected);
	EXPECT_EQ(expected[0], 1600 + 9600);
	EXPECT_EQ(expected[3], -4775 - 3150);
}

TEST_F(PaulaTest, RepeatLoopsAndDmaCount) {
	static const int8 data[6] = {1, 2, 3, 4, 5, 6};
	TestPaula p(false, kExactRate, 100000);
	p.setChannelData(0, data, data + 3, 4, 3); // 1 2 3 4, then 4 5 6 looping
	p.setChannelPeriod(0, 5);
	p.setChannelVolume(0, 1);
	p.startPaula();
	EXPECT_EQ(read(p, 12), (std::vector<int16>{1, 2, 3, 4, 4, 5, 6, 4, 5, 6, 4, 5}));
	EXPECT_EQ(p.getChannelDmaCount(0), 3);
	EXPECT_EQ(p.voice(0).data, data + 3);
	EXPECT_EQ(p.voice(0).length, 3u);
}

// One channel at period 5 and volume 1 over the bytes 1 to 8, its repeat part given as an index: the
// samples it plays, with the given tick frequency, and its DMA count after them.
struct RepeatCase : TestSupport::NamedCase {
	uint interruptFreq;
	uint32 length, repeatStart, repeatLength;
	int32 offset;
	std::vector<int16> expected;
	int dmaCount;
};

class PaulaRepeatTest : public PaulaTest, public testing::WithParamInterface<RepeatCase> {};

TEST_P(PaulaRepeatTest, PlaysTheSamplesAndCountsTheDma) {
	static const int8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	const RepeatCase &c = GetParam();
	TestPaula p(false, kExactRate, c.interruptFreq);
	p.setChannelData(0, data, data + c.repeatStart, c.length, c.repeatLength, c.offset);
	p.setChannelPeriod(0, 5);
	p.setChannelVolume(0, 1);
	p.startPaula();
	EXPECT_EQ(read(p, (int)c.expected.size()), c.expected);
	EXPECT_EQ(p.getChannelDmaCount(0), c.dmaCount);
}

const RepeatCase kRepeatCases[] = {
    // Slice 1: the data, then silence; each later slice plays the two repeat bytes once.
    {{"ShortRepeatSilencesTheRestOfTheSlice"},
     6,
     3,
     0,
     2,
     0,
     {1, 2, 3, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
     3},
    {{"EmptyRepeatWithDataCountsEverySlice"}, 4, 2, 0, 0, 0, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
    // Offset 6 of 4 bytes: 2 into the repeat.
    {{"OffsetBeyondTheDataStartsTheRepeat"}, 100000, 4, 4, 4, 6, {7, 8, 5, 6}, 2},
};

INSTANTIATE_TEST_SUITE_P(PaulaTest, PaulaRepeatTest, testing::ValuesIn(kRepeatCases),
                         TestSupport::CaseName());

TEST_F(PaulaTest, SilentChannelsStayUntouched) {
	static const int8 data[4] = {1, 2, 3, 4};
	TestPaula p(false, kExactRate, 100000);
	p.setChannelData(0, data, data, 4, 4);
	p.setChannelPeriod(0, 0);
	p.setChannelVolume(0, 64);
	p.setChannelData(1, data, data, 4, 4);
	p.setChannelPeriod(1, -5);
	p.setChannelVolume(1, 64);
	p.setChannelData(2, data, data, 4, 4);
	p.disableChannel(2);
	p.setChannelPeriod(2, 5);
	p.startPaula();
	EXPECT_EQ(read(p, 8), std::vector<int16>(8, 0));
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(p.getChannelOffset((byte)i).integer, 0u);
		EXPECT_EQ(p.getChannelDmaCount((byte)i), 0);
	}
	p.enableChannel(2);
	EXPECT_EQ(p.voice(2).data, data);
	p.clearVoice(0);
	EXPECT_EQ(p.voice(0).data, nullptr);
	EXPECT_EQ(p.voice(0).panning, 191);
}

TEST_F(PaulaTest, TickLengthFromTimerValues) {
	TestPaula p(false, 44100, 0);
	p.setTimerBaseValue(Audio::Paula::kPalCiaClock);
	p.setInterruptFreqUnscaled(14187); // 14187 * 44100 / 709379 = 881.97
	EXPECT_EQ(p.intFreq(), 881u);
	p.setChannelSampleLen(0, 10);
	EXPECT_EQ(p.voice(0).lengthRepeat, 20u);
}

TEST_F(PaulaTest, TickLengthSetInsideTheTickStartsTheNextAtOnce) {
	TestPaula p(false, 1000, 10);
	p.hook = [](TestPaula &self) {
		if (self.ticks == 2)
			self.setInterruptFreq(20);
	};
	p.startPaula();
	read(p, 10); // tick 1 at frame 0
	EXPECT_EQ(p.ticks, 1);
	read(p, 1); // tick 2 at frame 10 resets the countdown: tick 3 follows before the frame
	EXPECT_EQ(p.ticks, 3);
	read(p, 19);
	EXPECT_EQ(p.ticks, 3);
	read(p, 1);
	EXPECT_EQ(p.ticks, 4);
}

TEST_F(PaulaTest, EndlesslyResetTicksDoNotHoldTheAudioThread) {
	// Each tick resets the length: the one that follows at once resets it again, so the next waits.
	struct Case {
		uint length;
		int frames, ticks;
	};
	const Case cases[] = {{10, 100, 20}, {10, 95, 20}, {1, 50, 100}, {0, 50, 100}}; // 0 frames is 1
	for (const Case &c : cases) {
		SCOPED_TRACE(c.length);
		TestPaula p(false, 1000, 10);
		p.hook = [&](TestPaula &self) { self.setInterruptFreq(c.length); };
		p.startPaula();
		read(p, c.frames);
		EXPECT_EQ(p.ticks, c.ticks);
	}
}

} // namespace
