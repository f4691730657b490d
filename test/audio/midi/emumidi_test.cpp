// The emulated MIDI driver base: the 250 Hz tick between sample slices for any request size.
#include "audio/midi/emumidi.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/mixer_intern.h"
#include "test/support/test_system.h"

namespace {

// Records where each tick falls (in frames rendered so far) and fills frames with a running count.
class TickDriver : public MidiDriver_Emulated {
public:
	TickDriver(Audio::Mixer *mixer, int rate, bool stereo)
	    : MidiDriver_Emulated(mixer), _rate(rate), _stereo(stereo) {}

	int open() override { return MidiDriver_Emulated::open(); }
	void close() override {}
	void send(uint32) override {}
	MidiChannel *allocateChannel() override { return nullptr; }
	MidiChannel *getPercussionChannel() override { return nullptr; }
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }

	std::vector<long> callbackAt, timerAt;
	long frames = 0;

protected:
	void generateSamples(int16 *buf, int n) override {
		for (int i = 0; i < n * (_stereo ? 2 : 1); ++i)
			buf[i] = (int16)(frames + i / (_stereo ? 2 : 1));
		frames += n;
	}
	void onTimer() override { timerAt.push_back(frames); }

private:
	int _rate;
	bool _stereo;
};

void recordCallback(void *data) {
	TickDriver *d = (TickDriver *)data;
	d->callbackAt.push_back(d->frames);
}

TEST(EmulatedDriverTest, TickLengthsAtTheOutputRate) {
	TickDriver d(nullptr, 22050, false);
	EXPECT_EQ(d.getBaseTempo(), 4000u);
	EXPECT_FALSE(d.endOfData());
	EXPECT_FALSE(d.endOfStream());
	d.open();
	d.setTimerCallback(&d, recordCallback);
	std::vector<int16> buf(22050);
	EXPECT_EQ(d.readBuffer(buf.data(), 22050), 22050);
	// The first tick runs before any sound; then 88.2 frames a tick, truncated to 1/65536.
	ASSERT_GE(d.timerAt.size(), 8u);
	EXPECT_EQ(d.timerAt[0], 0);
	const long lengths[] = {88, 88, 88, 88, 88, 89, 88};
	for (int i = 0; i < 7; ++i)
		EXPECT_EQ(d.timerAt[i + 1] - d.timerAt[i], lengths[i]) << i;
	EXPECT_EQ(d.callbackAt, d.timerAt); // the engine's procedure runs just before onTimer
	EXPECT_EQ(d.timerAt.size(), 251u);  // 22050 frames: ticks at 0 .. 250 ticks later
	for (int i = 0; i < 22050; ++i)
		ASSERT_EQ(buf[i], (int16)i);
}

TEST(EmulatedDriverTest, TickCountsDoNotDependOnTheChunking) {
	for (bool stereo : {false, true}) {
		TickDriver whole(nullptr, 44100, stereo);
		whole.open();
		const int c = stereo ? 2 : 1;
		std::vector<int16> buf(44100 * c);
		whole.readBuffer(buf.data(), 44100 * c);
		for (int chunk : {1, 7, 176, 177, 1000, 4096}) {
			TickDriver d(nullptr, 44100, stereo);
			d.open();
			std::vector<int16> out(44100 * c);
			int done = 0;
			while (done < 44100) {
				const int n = std::min(chunk, 44100 - done);
				d.readBuffer(out.data() + done * c, n * c);
				done += n;
			}
			EXPECT_EQ(d.timerAt, whole.timerAt) << chunk << " " << stereo;
			EXPECT_EQ(out, buf) << chunk;
		}
	}
}

TEST(EmulatedDriverTest, ZeroSamplesRunADueTickOnly) {
	TickDriver d(nullptr, 22050, false);
	d.open();
	int16 guard = 77;
	EXPECT_EQ(d.readBuffer(&guard, 0), 0);
	EXPECT_EQ(d.timerAt.size(), 1u);
	EXPECT_EQ(guard, 77);
	d.readBuffer(&guard, 0);
	EXPECT_EQ(d.timerAt.size(), 1u); // the next one is 88 frames away
	// Switching the procedure off keeps onTimer.
	d.setTimerCallback(&d, nullptr);
	std::vector<int16> buf(200);
	d.readBuffer(buf.data(), 200);
	EXPECT_EQ(d.timerAt.size(), 3u);
	EXPECT_TRUE(d.callbackAt.empty());
}

TEST(EmulatedDriverTest, ANeverOpenedDriverRendersWithoutTicks) {
	TickDriver d(nullptr, 22050, false);
	std::vector<int16> buf(100);
	EXPECT_EQ(d.readBuffer(buf.data(), 100), 100);
	EXPECT_EQ(d.frames, 100);
	EXPECT_TRUE(d.timerAt.empty());
}

} // namespace
