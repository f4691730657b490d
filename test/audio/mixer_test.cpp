// The mixer, driven through mixCallback as the audio thread would: handles and slot reuse, ids,
// ownership of refused streams, pausing, elapsed time, type and channel volumes with balance, the end
// of a sound, streams that stall, and stopping sounds from another thread while a pass runs.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/audiostream.h"
#include "audio/mixer_intern.h"
#include "audio/queuingstream.h"
#include "core/util.h"
#include "test/audio/slow_stream.h"
#include "test/support/child_process.h"
#include "test/support/test_system.h"

using Audio::Mixer;
using Audio::MixerImpl;
using Audio::SoundHandle;

namespace {

// A constant signal of a given length (negative: endless). Reports its deletion, can cap what one read
// delivers, and can stall (deliver nothing without having ended).
class TestStream : public Audio::AudioStream {
public:
	TestStream(int16 value, int frames = -1, int rate = 22050, bool stereo = false)
	    : _value(value), _left(frames < 0 ? -1 : frames * (stereo ? 2 : 1)), _rate(rate), _stereo(stereo) {
		if (live)
			++*live;
	}
	~TestStream() override {
		if (deleted)
			*deleted = true;
		if (live)
			--*live;
	}
	int readBuffer(int16 *buffer, const int numSamples) override {
		++reads;
		if (stalled)
			return 0;
		int n = numSamples < maxPerRead ? numSamples : maxPerRead;
		if (_left >= 0 && n > _left)
			n = _left;
		for (int i = 0; i < n; ++i)
			buffer[i] = _value;
		if (_left >= 0)
			_left -= n;
		return n;
	}
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return !stalled && _left == 0; }

	bool *deleted = nullptr;
	static std::atomic<int> *live; // counts streams alive, when set
	bool stalled = false;
	int maxPerRead = 1 << 30;
	int reads = 0;

private:
	int16 _value;
	int _left; // samples; -1 endless
	int _rate;
	bool _stereo;
};

std::atomic<int> *TestStream::live = nullptr;

class MixerTest : public testing::Test {
protected:
	void SetUp() override {
		_system.install();
		_system.useFakeClock(1000);
		_baseMutexes = _system.liveMutexCount();
		_mixer = new MixerImpl(&_system);
		_mixer->setOutputRate(22050);
		_mixer->setReady(true);
	}
	void TearDown() override {
		delete _mixer;
		EXPECT_EQ(_system.liveMutexCount(), _baseMutexes);
		_system.uninstall();
	}

	// One pass of frames stereo frames.
	std::vector<int16> mix(int frames) {
		std::vector<int16> out(2 * frames, 0x5555);
		_mixer->mixCallback((byte *)out.data(), (uint)frames * 4);
		return out;
	}

	// Plays an endless constant mono stream at the output rate.
	SoundHandle play(int16 value, int id = -1, Mixer::SoundType type = Mixer::kSoundEffects,
	                 bool permanent = false) {
		SoundHandle h;
		_mixer->playInputStream(type, &h, new TestStream(value), id, 255, 0, DisposeAfterUse::YES, permanent);
		return h;
	}

	TestSystem _system;
	MixerImpl *_mixer = nullptr;
	int _baseMutexes = 0;
};

TEST_F(MixerTest, HandlesEncodeSlotAndCounter) {
	SoundHandle none;
	EXPECT_EQ(none.value(), -1);
	EXPECT_FALSE(_mixer->isSoundHandleActive(none));

	const SoundHandle first = play(1);
	const SoundHandle second = play(2);
	EXPECT_EQ(first.value(), 0);   // slot 0, seed 0
	EXPECT_EQ(second.value(), 17); // slot 1, seed 1
	_mixer->stopHandle(first);
	const SoundHandle third = play(3);
	EXPECT_EQ(third.value(), 32); // slot 0 again, seed 2
	EXPECT_FALSE(_mixer->isSoundHandleActive(first));
	EXPECT_TRUE(_mixer->isSoundHandleActive(second));
	EXPECT_TRUE(_mixer->isSoundHandleActive(third));

	// A stale handle is ignored by every operation.
	_mixer->stopHandle(first);
	_mixer->pauseHandle(first, true);
	_mixer->setChannelVolume(first, 0);
	EXPECT_TRUE(_mixer->isSoundHandleActive(third));
	const std::vector<int16> out = mix(1);
	EXPECT_EQ(out[0], 2 + 3); // neither sound was paused or silenced through the stale handle
}

TEST_F(MixerTest, OneSoundPerId) {
	SoundHandle h;
	_mixer->playInputStream(Mixer::kSoundSpeech, &h, new TestStream(1), 7);
	const SoundHandle playing = h;
	EXPECT_EQ(_mixer->getSoundID(h), 7);

	bool deleted = false;
	TestStream *again = new TestStream(2);
	again->deleted = &deleted;
	_mixer->playInputStream(Mixer::kSoundSpeech, &h, again, 7);
	EXPECT_TRUE(deleted);
	EXPECT_EQ(h.value(), playing.value());

	// With NO the refused stream stays the caller's.
	bool kept = false;
	TestStream mine(3);
	mine.deleted = &kept;
	_mixer->playInputStream(Mixer::kSoundSpeech, &h, &mine, 7, 255, 0, DisposeAfterUse::NO);
	EXPECT_FALSE(kept);
	mine.deleted = nullptr;

	EXPECT_TRUE(_mixer->isSoundIDActive(7));
	EXPECT_FALSE(_mixer->isSoundIDActive(8));
	EXPECT_EQ(_mixer->getSoundID(SoundHandle()), 0);
}

TEST_F(MixerTest, RefusedStreams) {
	struct Case {
		const char *name;
		int rate;
		int type;
		bool ready;
		bool warns;
	};
	const Case cases[] = {
	    {"not ready", 22050, Mixer::kSoundMusic, false, false},
	    {"rate 0", 0, Mixer::kSoundMusic, true, true},
	    {"negative rate", -5, Mixer::kSoundMusic, true, true},
	    {"type 4", 22050, 4, true, true},
	    {"type -1", 22050, -1, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_mixer->setReady(c.ready);
		SoundHandle h = play(9);
		const int before = h.value();
		bool deleted = false;
		TestStream *s = new TestStream(1, -1, c.rate);
		s->deleted = &deleted;
		testing::internal::CaptureStderr();
		_mixer->playInputStream((Mixer::SoundType)c.type, &h, s);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(deleted);
		EXPECT_EQ(h.value(), before);
		EXPECT_EQ(err.empty(), !c.warns) << err;
		_mixer->setReady(true);
		_mixer->stopAll();
	}

	testing::internal::CaptureStderr();
	SoundHandle h;
	_mixer->playInputStream(Mixer::kSoundMusic, &h, nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: input stream is 0!\n");
	EXPECT_EQ(h.value(), -1);
}

TEST_F(MixerTest, ReadyAndOutputRateBeforeTheDeviceOpens) {
	MixerImpl fresh(&_system);
	EXPECT_FALSE(fresh.isReady());
	EXPECT_EQ(fresh.getOutputRate(), 0u);
	const Audio::Timestamp t = fresh.getElapsedTime(SoundHandle());
	EXPECT_EQ(t.msecs(), 0);
	EXPECT_EQ(t.framerate(), 1u);

	// Ready but without an output rate: no converter can be made, the sound is refused.
	fresh.setReady(true);
	bool deleted = false;
	TestStream *s = new TestStream(1);
	s->deleted = &deleted;
	SoundHandle h;
	testing::internal::CaptureStderr();
	fresh.playInputStream(Mixer::kSoundPlain, &h, s);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: "), std::string::npos);
	EXPECT_TRUE(deleted);
	EXPECT_EQ(h.value(), -1);

	fresh.setReady(false);
	int16 buf[4];
	fresh.mixCallback((byte *)buf, sizeof(buf));
	EXPECT_TRUE(fresh.isReady()); // a pass means the device runs

	const Audio::Timestamp stale = _mixer->getElapsedTime(SoundHandle());
	EXPECT_EQ(stale.msecs(), 0);
	EXPECT_EQ(stale.framerate(), 22050u);
}

TEST_F(MixerTest, ChangingTheOutputRateIsFatal) {
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		MixerImpl m(&_system);
		m.setOutputRate(22050);
		m.setOutputRate(22050); // the same rate again is fine
		fprintf(stderr, "same rate accepted\n");
		m.setOutputRate(44100);
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(r.exitStatus, 1);
	EXPECT_EQ(r.err, "same rate accepted\nChanging the Audio::Mixer output sample rate is not supported!\n");
}

TEST_F(MixerTest, StreamRateBeyondTheConvertersIsFatal) {
	const TestSupport::ChildResult r = TestSupport::runInChild(
	    [&] { _mixer->playInputStream(Mixer::kSoundPlain, nullptr, new TestStream(1, -1, 96000)); });
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(r.exitStatus, 1);
	EXPECT_EQ(r.err, "rate effect can only handle rates < 65536!\n");
}

TEST_F(MixerTest, SeventeenthSoundFindsNoSlot) {
	SoundHandle handles[16];
	for (int i = 0; i < 16; ++i)
		_mixer->playInputStream(Mixer::kSoundEffects, &handles[i], new TestStream(1));
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(handles[i].value(), i + 16 * i);

	SoundHandle h = handles[3];
	bool deleted = false;
	TestStream *s = new TestStream(1);
	s->deleted = &deleted;
	testing::internal::CaptureStderr();
	_mixer->playInputStream(Mixer::kSoundEffects, &h, s);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: MixerImpl::out of mixer slots!\n");
	EXPECT_TRUE(deleted);
	EXPECT_EQ(h.value(), handles[3].value());

	// The refused sound did not use up a counter value.
	_mixer->stopHandle(handles[5]);
	_mixer->playInputStream(Mixer::kSoundEffects, &h, new TestStream(1));
	EXPECT_EQ(h.value(), 5 + 16 * 16);
}

TEST_F(MixerTest, StopAndPauseByIdAllAndPermanence) {
	// Two sounds cannot share an id other than -1 (the second is refused), so the id shared here is -1.
	const SoundHandle a = play(1, 5);                                    // slot 0, id 5
	const SoundHandle permanent = play(4, -1, Mixer::kSoundPlain, true); // slot 1
	const SoundHandle b = play(16);                                      // slot 2
	const SoundHandle c = play(64);                                      // slot 3

	// pauseID touches only the lowest slot with the id.
	_mixer->pauseID(-1, true);
	EXPECT_EQ(mix(1)[0], 1 + 16 + 64); // the permanent sound in slot 1 paused
	_mixer->pauseID(-1, false);
	EXPECT_EQ(mix(1)[0], 1 + 4 + 16 + 64);

	_mixer->pauseAll(true);
	EXPECT_EQ(mix(1)[0], 0); // permanent ones pause too
	_mixer->pauseAll(false);

	_mixer->stopAll();
	EXPECT_FALSE(_mixer->isSoundHandleActive(a));
	EXPECT_FALSE(_mixer->isSoundHandleActive(b));
	EXPECT_FALSE(_mixer->isSoundHandleActive(c));
	EXPECT_TRUE(_mixer->isSoundHandleActive(permanent));
	EXPECT_EQ(mix(1)[0], 4);

	// stopID stops every sound with the id, permanent ones too.
	play(2);
	play(3);
	_mixer->stopID(-1);
	EXPECT_FALSE(_mixer->isSoundHandleActive(permanent));
	EXPECT_EQ(mix(1)[0], 0);

	const SoundHandle d = play(4, 9);
	_mixer->stopID(8);
	EXPECT_TRUE(_mixer->isSoundHandleActive(d));
	_mixer->stopID(9);
	EXPECT_FALSE(_mixer->isSoundIDActive(9));
}

TEST_F(MixerTest, PausesNest) {
	const SoundHandle h = play(100);
	_mixer->pauseHandle(h, false); // resuming a playing sound does nothing
	_mixer->pauseHandle(h, true);
	EXPECT_EQ(mix(1)[0], 0);
	_mixer->pauseHandle(h, true);
	_mixer->pauseHandle(h, false);
	EXPECT_EQ(mix(1)[0], 0); // still paused once
	_mixer->pauseHandle(h, false);
	EXPECT_EQ(mix(1)[0], 100);
	_mixer->pauseHandle(h, false);
	_mixer->pauseHandle(h, true);
	EXPECT_EQ(mix(1)[0], 0); // one pause is enough after the extra resume
	EXPECT_TRUE(_mixer->isSoundHandleActive(h));
}

TEST_F(MixerTest, TypeAndChannelVolumesWithBalance) {
	// Type volume 256 with channel volume 255 gives amplitude 256, which mixes a value v below 256
	// unchanged. A constant 256 mixes as floor(256 * 257 * amp / 65536): amp itself, 257 for 256.
	struct Case {
		int typeVolume;
		uint8 volume;
		int8 balance;
		int16 left, right;
	};
	const Case cases[] = {
	    {256, 255, 0, 257, 257},   // amplitudes 256 / 256
	    {256, 255, 127, 0, 257},   // 0 / 256
	    {256, 255, -127, 257, 0},  // 256 / 0
	    {256, 255, -128, 257, 0},  // -128 counts as -127
	    {256, 255, -64, 257, 126}, // 63 * 65280 / 32385 = 126.99
	    {192, 255, 64, 95, 192},   // 63 * 48960 / 32385 = 95.2
	    {256, 128, 0, 128, 128},   // 32768 / 255 = 128.5
	    {256, 0, 0, 0, 0},         // silent channel
	    {0, 255, 0, 0, 0},         // silent type
	    {300, 255, 0, 257, 257},   // clamped to 256
	    {-5, 255, 0, 0, 0},        // clamped to 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.typeVolume << " " << (int)c.volume << " " << (int)c.balance);
		_mixer->setVolumeForSoundType(Mixer::kSoundMusic, c.typeVolume);
		EXPECT_EQ(_mixer->getVolumeForSoundType(Mixer::kSoundMusic), CLIP(c.typeVolume, 0, 256));

		// Set when the sound starts...
		SoundHandle h;
		_mixer->playInputStream(Mixer::kSoundMusic, &h, new TestStream(256), -1, c.volume, c.balance);
		std::vector<int16> out = mix(1);
		EXPECT_EQ(out[0], c.left);
		EXPECT_EQ(out[1], c.right);
		_mixer->stopHandle(h);

		// ... or later, on a sound that started at full volume and the other type volume.
		_mixer->setVolumeForSoundType(Mixer::kSoundMusic, 256);
		_mixer->playInputStream(Mixer::kSoundMusic, &h, new TestStream(256));
		_mixer->setChannelVolume(h, c.volume);
		_mixer->setChannelBalance(h, c.balance);
		_mixer->setVolumeForSoundType(Mixer::kSoundMusic, c.typeVolume);
		out = mix(1);
		EXPECT_EQ(out[0], c.left);
		EXPECT_EQ(out[1], c.right);
		_mixer->stopHandle(h);
	}
}

TEST_F(MixerTest, TypeVolumeReachesOnlyItsType) {
	for (int t = 0; t < 4; ++t)
		EXPECT_EQ(_mixer->getVolumeForSoundType((Mixer::SoundType)t), 256);
	play(256, -1, Mixer::kSoundEffects);
	play(1024, -1, Mixer::kSoundSpeech);
	_mixer->setVolumeForSoundType(Mixer::kSoundSpeech, 0);
	EXPECT_EQ(mix(1)[0], 257);
	EXPECT_TRUE(_mixer->hasActiveChannelOfType(Mixer::kSoundSpeech));
	EXPECT_FALSE(_mixer->hasActiveChannelOfType(Mixer::kSoundMusic));

	testing::internal::CaptureStderr();
	_mixer->setVolumeForSoundType((Mixer::SoundType)4, 100);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: "), std::string::npos);
	EXPECT_EQ(_mixer->getVolumeForSoundType((Mixer::SoundType)4), 0);
	EXPECT_EQ(_mixer->getVolumeForSoundType((Mixer::SoundType)-1), 0);
	EXPECT_FALSE(_mixer->hasActiveChannelOfType((Mixer::SoundType)4));
}

TEST_F(MixerTest, CallbackZeroesAndMixesWholeFrames) {
	// No channel: 8192 bytes of silence; nothing past the length is touched.
	std::vector<byte> buf(8192 + 8, 0xAB);
	_mixer->mixCallback(buf.data(), 8192);
	for (size_t i = 0; i < 8192; ++i)
		ASSERT_EQ(buf[i], 0) << i;
	EXPECT_EQ(buf[8192], 0xAB);

	// One channel fills all 2048 frames.
	play(100);
	_mixer->mixCallback(buf.data(), 8192);
	const int16 *s = (const int16 *)buf.data();
	for (int i = 0; i < 4096; ++i)
		ASSERT_EQ(s[i], 100) << i;
	EXPECT_EQ(buf[8192], 0xAB);

	// A length that is no whole number of frames: the whole frames are mixed, the tail is silence.
	memset(buf.data(), 0xAB, buf.size());
	_mixer->mixCallback(buf.data(), 10);
	EXPECT_EQ(s[0], 100);
	EXPECT_EQ(s[3], 100);
	EXPECT_EQ(buf[8], 0);
	EXPECT_EQ(buf[9], 0);
	EXPECT_EQ(buf[10], 0xAB);

	_mixer->mixCallback(nullptr, 16); // ignored
}

TEST_F(MixerTest, TwoChannelsSaturateAtBothEnds) {
	play(20000);
	play(20000);
	EXPECT_EQ(mix(1)[0], 32767);
	_mixer->stopAll();
	play(-20000);
	play(-20000);
	EXPECT_EQ(mix(1)[1], -32768);
}

TEST_F(MixerTest, FinishedSoundLeavesAtTheNextPass) {
	bool deleted = false;
	TestStream *s = new TestStream(50, 100);
	s->deleted = &deleted;
	SoundHandle h;
	_mixer->playInputStream(Mixer::kSoundSpeech, &h, s, 3);

	std::vector<int16> out = mix(512);
	EXPECT_EQ(out[2 * 99], 50);
	EXPECT_EQ(out[2 * 100], 0);
	// Ended, but still reported until the next pass removes it.
	EXPECT_FALSE(deleted);
	EXPECT_TRUE(_mixer->isSoundHandleActive(h));
	EXPECT_TRUE(_mixer->isSoundIDActive(3));
	EXPECT_TRUE(_mixer->hasActiveChannelOfType(Mixer::kSoundSpeech));

	mix(512);
	EXPECT_TRUE(deleted);
	EXPECT_FALSE(_mixer->isSoundHandleActive(h));
	EXPECT_FALSE(_mixer->isSoundIDActive(3));
	EXPECT_FALSE(_mixer->hasActiveChannelOfType(Mixer::kSoundSpeech));
}

TEST_F(MixerTest, QueueWithoutDataKeepsItsChannel) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, false);
	SoundHandle h;
	_mixer->playInputStream(Mixer::kSoundMusic, &h, q);
	EXPECT_EQ(mix(64), std::vector<int16>(128, 0));
	EXPECT_TRUE(_mixer->isSoundHandleActive(h));

	q->queueAudioStream(new TestStream(7, 10));
	std::vector<int16> out = mix(64);
	EXPECT_EQ(out[2 * 9], 7);
	EXPECT_EQ(out[2 * 10], 0);
	EXPECT_TRUE(_mixer->isSoundHandleActive(h));

	q->finish();
	mix(64);
	EXPECT_FALSE(_mixer->isSoundHandleActive(h));
}

TEST_F(MixerTest, StalledStreamEndsThePassAndShortReadsAreJoined) {
	TestStream *stalled = new TestStream(5);
	stalled->stalled = true;
	SoundHandle sh;
	_mixer->playInputStream(Mixer::kSoundPlain, &sh, stalled);
	for (int pass = 1; pass <= 3; ++pass) {
		EXPECT_EQ(mix(256), std::vector<int16>(512, 0));
		EXPECT_LE(stalled->reads, 2 * pass);
	}
	EXPECT_TRUE(_mixer->isSoundHandleActive(sh));
	_mixer->stopHandle(sh);

	// A stream that hands out its data in small pieces still fills the whole pass, at every converter.
	for (int rate : {22050, 44100, 11025}) {
		SCOPED_TRACE(rate);
		TestStream *pieces = new TestStream(200, -1, rate);
		pieces->maxPerRead = 100;
		SoundHandle h;
		_mixer->playInputStream(Mixer::kSoundPlain, &h, pieces, -1, 255);
		const std::vector<int16> out = mix(512);
		for (int i = 0; i < 1024; ++i)
			ASSERT_EQ(out[i], 200) << i;
		_mixer->stopHandle(h);
	}
}

TEST_F(MixerTest, ElapsedTime) {
	const SoundHandle h = play(1);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 0u); // never mixed
	_system.advanceMillis(50);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 0u);

	mix(2205); // at 1050: 100 ms of sound
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 0u);
	_system.advanceMillis(30);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 30u);
	EXPECT_EQ(_mixer->getElapsedTime(h).framerate(), 22050u);

	_system.advanceMillis(70);
	mix(2205); // at 1150: what the first pass produced has played
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 100u);
	_system.advanceMillis(10);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 110u);
	EXPECT_EQ(_mixer->getElapsedTime(h).totalNumberOfFrames(), 2205 + 220);

	// Paused, the time stands still; resumed, the pause does not count.
	_mixer->pauseHandle(h, true);
	_system.advanceMillis(40);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 110u);
	_mixer->pauseHandle(h, false);
	_system.advanceMillis(5);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 115u);

	// A second pause before the next pass: still no time lost or gained, and it never runs backwards.
	_mixer->pauseHandle(h, true);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 115u);
	_system.advanceMillis(100);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 115u);
	_mixer->pauseHandle(h, false);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 115u);
	_system.advanceMillis(5);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 120u);

	// The next pass starts counting afresh from the frames produced.
	mix(2205);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 200u);

	_mixer->stopHandle(h);
	EXPECT_EQ(_mixer->getSoundElapsedTime(h), 0u);
}

TEST_F(MixerTest, DestructorDeletesEveryOwnedStream) {
	bool permanentGone = false, normalGone = false, keptGone = false;
	TestStream *p = new TestStream(1);
	p->deleted = &permanentGone;
	TestStream *n = new TestStream(1);
	n->deleted = &normalGone;
	TestStream kept(1);
	kept.deleted = &keptGone;
	_mixer->playInputStream(Mixer::kSoundPlain, nullptr, p, -1, 255, 0, DisposeAfterUse::YES, true);
	_mixer->playInputStream(Mixer::kSoundPlain, nullptr, n);
	_mixer->playInputStream(Mixer::kSoundPlain, nullptr, &kept, -1, 255, 0, DisposeAfterUse::NO, true);
	delete _mixer;
	_mixer = nullptr;
	EXPECT_TRUE(permanentGone);
	EXPECT_TRUE(normalGone);
	EXPECT_FALSE(keptGone);
	kept.deleted = nullptr;
}

TEST_F(MixerTest, StoppingFromAnotherThreadWhileMixing) {
	_system.useRealClock();
	std::atomic<int> live{0};
	TestStream::live = &live;
	std::atomic<bool> done{false};

	std::thread audio([&] {
		std::vector<byte> buf(2048);
		while (!done)
			_mixer->mixCallback(buf.data(), (uint)buf.size());
	});

	const int rates[] = {22050, 11025, 44100, 48000};
	SoundHandle handles[8];
	for (int i = 0; i < 4000; ++i) {
		SoundHandle &h = handles[i % 8];
		_mixer->stopHandle(h);
		_mixer->playInputStream((Mixer::SoundType)(i % 4), &h,
		                        new TestStream((int16)i, (i % 3) ? -1 : 300, rates[i % 4], (i % 2) != 0),
		                        (i % 5) ? -1 : i, (uint8)i, (int8)(i % 255 - 127));
		_mixer->setChannelVolume(handles[(i + 3) % 8], (uint8)(i * 7));
		_mixer->pauseHandle(handles[(i + 5) % 8], (i % 2) != 0);
		_mixer->getElapsedTime(handles[(i + 1) % 8]);
		if (i % 97 == 0)
			_mixer->stopAll();
		if (i % 89 == 0)
			_mixer->setVolumeForSoundType((Mixer::SoundType)(i % 4), i % 300);
	}
	done = true;
	audio.join();
	delete _mixer;
	_mixer = nullptr;
	EXPECT_EQ(live.load(), 0);
	TestStream::live = nullptr;
}

TEST_F(MixerTest, StopWaitsForThePassInProgress) {
	std::atomic<bool> inRead{false}, readDone{false}, deleted{false};
	SoundHandle h;
	_mixer->playInputStream(Mixer::kSoundPlain, &h,
	                        new AudioTest::SlowStream(inRead, readDone, false, &deleted));
	std::thread audio([&] {
		int16 buf[64];
		_mixer->mixCallback((byte *)buf, sizeof(buf));
	});
	while (!inRead)
		std::this_thread::yield();
	_mixer->stopHandle(h);
	EXPECT_TRUE(readDone); // the stream was not deleted under the running read
	EXPECT_TRUE(deleted);
	audio.join();
}

} // namespace
