// The PC speaker: tone lengths and period lengths in samples, the four wave shapes at chosen positions,
// stop with and without delay, and the silence around tones.
#include <gtest/gtest.h>

#include <vector>

#include "audio/synth/pcspk.h"
#include "test/support/test_system.h"

namespace {

using Audio::PCSpeaker;

class PCSpeakerTest : public testing::Test {
protected:
	void SetUp() override { _system.install(); }
	void TearDown() override { _system.uninstall(); }

	static std::vector<int16> read(PCSpeaker &spk, int n) {
		// The filler is nonzero, so a sample that readBuffer failed to write cannot pass for
		// silence. The full count is expected back even when no tone is playing.
		std::vector<int16> out(n, 12345);
		EXPECT_EQ(n, spk.readBuffer(out.data(), n));
		return out;
	}
	// Gives a tone's length only for a square wave at nonzero volume, which never passes through
	// 0; the other shapes contain zeros of their own.
	static int countNonZeroPrefix(const std::vector<int16> &v) {
		int n = 0;
		while (n < (int)v.size() && v[n] != 0)
			++n;
		return n;
	}

	TestSystem _system;
};

TEST_F(PCSpeakerTest, NewSpeakerIsSilentAndNeverEnds) {
	PCSpeaker spk(22050);
	EXPECT_FALSE(spk.isPlaying());
	EXPECT_FALSE(spk.isStereo());
	EXPECT_EQ(22050, spk.getRate());
	EXPECT_FALSE(spk.endOfData());
	EXPECT_FALSE(spk.endOfStream());
	for (int16 s : read(spk, 300))
		EXPECT_EQ(0, s);
}

TEST_F(PCSpeakerTest, SquareToneHasItsLengthAndPeriod) {
	PCSpeaker spk(22050);
	spk.play(PCSpeaker::kWaveFormSquare, 440, 100); // P = 50, 2205 samples
	EXPECT_TRUE(spk.isPlaying());
	// Read across several calls, the last one longer than the tone.
	std::vector<int16> all;
	// The first two reads must carry the wave's position over. The third finds 205 samples of tone
	// left and has to fill the other 295 with silence.
	for (int chunk : {1000, 1000, 500}) {
		std::vector<int16> part = read(spk, chunk);
		all.insert(all.end(), part.begin(), part.end());
	}
	EXPECT_FALSE(spk.isPlaying());
	for (int i = 0; i < 2205; ++i) {
		// The position runs from 0 to P inclusive, so a cycle is P + 1 = 51 samples: 25 high, then
		// 26 low. The factor 255 is the volume of a speaker on which none was set.
		const int pos = i % 51;
		ASSERT_EQ(pos < 25 ? 127 * 255 : -128 * 255, all[i]) << "sample " << i;
	}
	for (int i = 2205; i < 2500; ++i)
		ASSERT_EQ(0, all[i]);
}

TEST_F(PCSpeakerTest, EndlessToneRunsUntilStopWithDelay) {
	PCSpeaker spk(22050);
	spk.setVolume(2);
	spk.play(PCSpeaker::kWaveFormSquare, 440, -1);
	std::vector<int16> out = read(spk, 51 * 200);
	EXPECT_TRUE(spk.isPlaying());
	for (int i = 0; i < (int)out.size(); ++i)
		ASSERT_EQ(i % 51 < 25 ? 254 : -256, out[i]);
	// The delay counts from this call, not from the start of the tone: 100 ms at 22050 Hz are 2205
	// more samples, after the 10200 already read.
	spk.stop(100);
	EXPECT_TRUE(spk.isPlaying());
	EXPECT_EQ(2205, countNonZeroPrefix(read(spk, 3000)));
	EXPECT_FALSE(spk.isPlaying());

	spk.play(PCSpeaker::kWaveFormSquare, 440, -1);
	spk.stop(0);
	EXPECT_FALSE(spk.isPlaying());
	EXPECT_EQ(0, countNonZeroPrefix(read(spk, 10)));
}

TEST_F(PCSpeakerTest, ZeroLengthPlaysNothingAndVolumeZeroStillPlays) {
	PCSpeaker spk(22050);
	// A saw starts at -128, so a zero in the first sample already shows that nothing was played.
	spk.play(PCSpeaker::kWaveFormSaw, 440, 0);
	EXPECT_FALSE(spk.isPlaying());
	EXPECT_EQ(0, countNonZeroPrefix(read(spk, 10)));

	// Playing depends on the samples left, not on loudness, so a muted tone still takes its full
	// time.
	spk.setVolume(0);
	spk.play(PCSpeaker::kWaveFormSquare, 440, 10);
	EXPECT_TRUE(spk.isPlaying());
	for (int16 s : read(spk, 219))
		EXPECT_EQ(0, s);
	EXPECT_TRUE(spk.isPlaying()); // 10 ms are 220 samples: one left
	read(spk, 1);
	EXPECT_FALSE(spk.isPlaying());
}

TEST_F(PCSpeakerTest, FrequencyAboveTheRateGivesAFlatWave) {
	PCSpeaker spk(8000);
	// The period is a whole number of samples, and 8000 / 9000 rounds down to 0. The square then
	// stays in its low half and the other shapes give 0. The 80 samples read are the whole 10 ms.
	spk.play(PCSpeaker::kWaveFormSquare, 9000, 10);
	for (int16 s : read(spk, 80))
		EXPECT_EQ(-128 * 255, s);
	for (PCSpeaker::WaveForm w :
	     {PCSpeaker::kWaveFormSine, PCSpeaker::kWaveFormSaw, PCSpeaker::kWaveFormTriangle}) {
		spk.play(w, 9000, 10);
		for (int16 s : read(spk, 80))
			EXPECT_EQ(0, s);
	}
	// A frequency of 0 has no period and sounds like one above the rate.
	spk.play(PCSpeaker::kWaveFormSaw, 0, 10);
	for (int16 s : read(spk, 80))
		EXPECT_EQ(0, s);
}

TEST_F(PCSpeakerTest, WaveGeneratorsAtChosenPositions) {
	// The expected values are the raw generator output, before the volume is applied.
	struct Case {
		PCSpeaker::WaveForm wave;
		uint32 x, p;
		int expected;
	};
	// Position x = p is included because playback reaches it. Examples: the sine at 5 of 40 is 128
	// * sin(45°) = 90.5, cut to 90; the saw at 63 of 64 is 63 * 256 / 64 - 128 = 124.
	const Case cases[] = {
	    {PCSpeaker::kWaveFormSquare, 0, 50, 127},     {PCSpeaker::kWaveFormSquare, 24, 50, 127},
	    {PCSpeaker::kWaveFormSquare, 25, 50, -128},   {PCSpeaker::kWaveFormSquare, 50, 50, -128},
	    {PCSpeaker::kWaveFormSine, 0, 40, 0},         {PCSpeaker::kWaveFormSine, 10, 40, 127}, // 128 clamped
	    {PCSpeaker::kWaveFormSine, 30, 40, -128},     {PCSpeaker::kWaveFormSine, 5, 40, 90},
	    {PCSpeaker::kWaveFormSine, 40, 40, 0},        {PCSpeaker::kWaveFormSaw, 0, 64, -128},
	    {PCSpeaker::kWaveFormSaw, 32, 64, 0},         {PCSpeaker::kWaveFormSaw, 63, 64, 124},
	    {PCSpeaker::kWaveFormSaw, 64, 64, -128},      {PCSpeaker::kWaveFormTriangle, 0, 64, -128},
	    {PCSpeaker::kWaveFormTriangle, 16, 64, 0},    {PCSpeaker::kWaveFormTriangle, 31, 64, 120},
	    {PCSpeaker::kWaveFormTriangle, 32, 64, -128}, // 65536 is a multiple of h: wraps
	    {PCSpeaker::kWaveFormTriangle, 33, 64, 120},  {PCSpeaker::kWaveFormTriangle, 48, 64, 0},
	    {PCSpeaker::kWaveFormTriangle, 1, 1, 0}, // no half period
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, PCSpeaker::generateWave[c.wave](c.x, c.p))
		    << c.wave << " x=" << c.x << " p=" << c.p;
}

TEST_F(PCSpeakerTest, OutputIsTheGeneratorTimesTheVolume) {
	PCSpeaker spk(22050);
	spk.setVolume(100);
	spk.play(PCSpeaker::kWaveFormTriangle, 441, 50); // P = 50, h = 25
	std::vector<int16> out = read(spk, 120);
	// 120 samples cover two cycles of 51 and the start of a third, so the wrap is checked twice.
	// The tone lasts about 1100 samples and cannot end within the read.
	for (int i = 0; i < 120; ++i)
		ASSERT_EQ(PCSpeaker::generateTriangle(i % 51, 50) * 100, out[i]) << i;
}

TEST_F(PCSpeakerTest, LongTonesDoNotOverflow) {
	PCSpeaker spk(44100);
	// Milliseconds times rate is 60000 * 44100 = 2 646 000 000, more than a signed 32-bit integer
	// holds, though the result after dividing by 1000 fits easily.
	spk.play(PCSpeaker::kWaveFormSquare, 440, 60 * 1000); // 2 646 000 samples
	std::vector<int16> buf(100000);
	int total = 0;
	// The cap ends the loop if the tone never stops.
	while (spk.isPlaying() && total < 3000000) {
		spk.readBuffer(buf.data(), (int)buf.size());
		total += (int)buf.size();
	}
	// The total counts whole buffers, including the silence in the last one: 26 buffers leave 46
	// 000 samples of tone, so the 27th finishes it.
	EXPECT_EQ(2700000, total);
}

} // namespace
