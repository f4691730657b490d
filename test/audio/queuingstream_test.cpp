// The queuing stream: queueing streams and buffers, reading across entries, finish(), ownership, the
// fatal mismatch, and queueing from one thread while another reads.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/decoders/raw.h"
#include "audio/queuingstream.h"
#include "test/audio/slow_stream.h"
#include "test/support/child_process.h"
#include "test/support/test_system.h"

namespace {

// count samples first, first + 1, ...; optionally reports its deletion, or stalls (returns nothing
// without having ended).
class CountingStream : public Audio::AudioStream {
public:
	// Delivers the values from first up to first + count - 1, so a test can tell from a sample's
	// value which stream it came from and whether any were lost or repeated.
	CountingStream(int first, int count, int rate = 22050, bool stereo = false)
	    : _next(first), _end(first + count), _rate(rate), _stereo(stereo) {}
	~CountingStream() override {
		if (deleted)
			*deleted = true;
	}
	// Gives a short count when fewer samples are left than asked for, and 0 once they are used up
	// or while the stream is stalled.
	int readBuffer(int16 *buffer, const int numSamples) override {
		if (stalled)
			return 0;
		int n = 0;
		while (n < numSamples && _next < _end)
			buffer[n++] = (int16)_next++;
		return n;
	}
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	// A stalled stream denies having ended even with no samples left, so a reader can't take its
	// empty read for the end.
	bool endOfData() const override { return !stalled && _next >= _end; }

	// Points at a flag in the test, which must outlive the stream or be unhooked before the stream
	// dies.
	bool *deleted = nullptr;
	bool stalled = false;

private:
	int _next, _end, _rate;
	bool _stereo;
};

class QueuingStreamTest : public testing::Test {
protected:
	void SetUp() override {
		_system.install();
		// Counted after install, so TearDown compares against what existed before the test made
		// any queue.
		_baseMutexes = _system.liveMutexCount();
	}
	void TearDown() override {
		EXPECT_EQ(_system.liveMutexCount(), _baseMutexes); // every queue's mutex was released
		_system.uninstall();
	}

	TestSystem _system;
	int _baseMutexes = 0;
};

TEST_F(QueuingStreamTest, NewQueueAndFinish) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, true);
	ASSERT_NE(q, nullptr);
	EXPECT_EQ(q->getRate(), 22050);
	EXPECT_TRUE(q->isStereo());
	EXPECT_TRUE(q->endOfData());
	// An empty queue has no data for now, but its stream only ends once finish() has been called
	// as well.
	EXPECT_FALSE(q->endOfStream());
	EXPECT_EQ(q->numQueuedStreams(), 0u);

	int16 buf[4] = {7, 7, 7, 7};
	EXPECT_EQ(q->readBuffer(buf, 4), 0);
	EXPECT_EQ(buf[0], 7); // untouched

	q->finish();
	EXPECT_TRUE(q->endOfStream());
	delete q;

	testing::internal::CaptureStderr();
	// A rate of 0 yields a warning and a null pointer rather than a fatal error.
	EXPECT_EQ(Audio::makeQueuingAudioStream(0, false), nullptr);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: "), std::string::npos);
}

TEST_F(QueuingStreamTest, ReadsAcrossEntriesAndDropsEndedOnes) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, false);
	bool firstDeleted = false, secondDeleted = false;
	// The two streams hold 0..99 and 100..199, so after a read across the border buf[i] must equal
	// i.
	CountingStream *first = new CountingStream(0, 100);
	first->deleted = &firstDeleted;
	CountingStream *second = new CountingStream(100, 100);
	second->deleted = &secondDeleted;
	q->queueAudioStream(first, DisposeAfterUse::YES);
	// The ownership argument is left to its default, which hands the stream to the queue:
	// secondDeleted is expected to be true further down.
	q->queueAudioStream(second);
	EXPECT_EQ(q->numQueuedStreams(), 2u);
	EXPECT_FALSE(q->endOfData());

	std::vector<int16> buf(200, -1);
	// Takes all 100 samples of the first stream and 50 of the second in one call.
	ASSERT_EQ(q->readBuffer(buf.data(), 150), 150);
	for (int i = 0; i < 150; ++i)
		ASSERT_EQ(buf[i], i);
	EXPECT_TRUE(firstDeleted);
	EXPECT_FALSE(secondDeleted);
	EXPECT_EQ(q->numQueuedStreams(), 1u);

	// Asking for more than is queued gives what there is and leaves the rest of the buffer alone.
	ASSERT_EQ(q->readBuffer(buf.data(), 200), 50);
	EXPECT_EQ(buf[49], 199);
	// Still the value the previous read stored at index 50, since this read wrote only indexes 0
	// to 49.
	EXPECT_EQ(buf[50], 50);
	EXPECT_TRUE(secondDeleted); // removed in the call that read its last sample
	EXPECT_EQ(q->numQueuedStreams(), 0u);
	EXPECT_TRUE(q->endOfData());
	EXPECT_FALSE(q->endOfStream());

	// More data after running dry, then the end.
	q->queueAudioStream(new CountingStream(500, 3));
	// Finishing with three samples still queued doesn't cut them off; endOfStream() turns true
	// only after they have been read.
	q->finish();
	EXPECT_FALSE(q->endOfStream());
	ASSERT_EQ(q->readBuffer(buf.data(), 10), 3);
	EXPECT_EQ(buf[0], 500);
	EXPECT_TRUE(q->endOfStream());
	delete q;
}

TEST_F(QueuingStreamTest, DeletingTheQueueDeletesOnlyOwnedStreams) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, false);
	bool ownedDeleted = false, keptDeleted = false;
	CountingStream *owned = new CountingStream(0, 10);
	owned->deleted = &ownedDeleted;
	CountingStream kept(0, 10);
	kept.deleted = &keptDeleted;
	q->queueAudioStream(&kept, DisposeAfterUse::NO);
	q->queueAudioStream(owned, DisposeAfterUse::YES);
	delete q;
	EXPECT_TRUE(ownedDeleted);
	EXPECT_FALSE(keptDeleted);
	// kept is a local whose destructor runs at the end of the scope, so the flag is unhooked
	// first.
	kept.deleted = nullptr;
}

TEST_F(QueuingStreamTest, QueueBuffer) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(11025, false);
	// A caller's buffer (NO) stays alive after its wrapper is gone; a malloc'ed one (YES) is freed with it
	// (the sanitizer build reports a leak or double free otherwise).
	byte kept[4] = {0x80, 0x00, 0xFF, 0x81};
	q->queueBuffer(kept, sizeof(kept), DisposeAfterUse::NO, Audio::kRawUnsigned);
	byte *owned = (byte *)malloc(4);
	const byte le16[4] = {0x34, 0x12, 0xFE, 0xFF};
	memcpy(owned, le16, 4);
	q->queueBuffer(owned, 4, DisposeAfterUse::YES, Audio::kRaw16Bits | Audio::kRawLittleEndian);
	EXPECT_EQ(q->numQueuedStreams(), 2u);

	int16 buf[8];
	ASSERT_EQ(q->readBuffer(buf, 8), 6);
	// Unsigned 8-bit samples become (value - 128) * 256: 0x80 gives 0, 0x00 gives -32768, 0xFF
	// gives 127 * 256 = 32512 and 0x81 gives 256. The 16-bit ones are low byte first: 34 12 is
	// 0x1234, and FE FF is 0xFFFE, which is -2.
	const int16 expected[6] = {0, -32768, 32512, 256, 0x1234, -2};
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(buf[i], expected[i]) << i;
	EXPECT_EQ(q->numQueuedStreams(), 0u);
	EXPECT_EQ(kept[0], 0x80);
	EXPECT_EQ(kept[3], 0x81);

	// Buffers still queued when the queue dies are released with it.
	q->queueBuffer((byte *)malloc(16), 16, DisposeAfterUse::YES, Audio::kRaw16Bits);
	delete q;
}

TEST_F(QueuingStreamTest, MismatchedStreamIsFatal) {
	struct Case {
		const char *what;
		bool queueStereo;
		int queueRate;
		std::function<void(Audio::QueuingAudioStream *)> feed;
	} cases[] = {
	    {"22050 Hz stream into a 44100 Hz queue", false, 44100,
	     [](Audio::QueuingAudioStream *q) { q->queueAudioStream(new CountingStream(0, 10, 22050)); }},
	    {"mono stream into a stereo queue", true, 22050,
	     [](Audio::QueuingAudioStream *q) { q->queueAudioStream(new CountingStream(0, 10, 22050, false)); }},
	    {"stereo buffer into a mono queue", false, 22050,
	     [](Audio::QueuingAudioStream *q) {
		     // Static because the queue is told not to own the buffer and may refer to it after
		     // the lambda has returned.
		     static byte data[4];
		     q->queueBuffer(data, 4, DisposeAfterUse::NO, Audio::kRawStereo);
	     }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The mismatch ends the process with status 1, so each case runs in a child and is judged
		// by its exit status and error output.
		const TestSupport::ChildResult r = TestSupport::runInChild([&] {
			Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(c.queueRate, c.queueStereo);
			c.feed(q);
		});
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(r.exitStatus, 1);
		EXPECT_EQ(r.err, "QueuingAudioStreamImpl::queueAudioStream: stream has mismatched parameters!\n");
	}
}

TEST_F(QueuingStreamTest, StalledStreamEndsTheReadInsteadOfSpinning) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, false);
	CountingStream *stalling = new CountingStream(0, 4);
	q->queueAudioStream(new CountingStream(10, 2));
	q->queueAudioStream(stalling);
	q->queueAudioStream(new CountingStream(20, 2));
	stalling->stalled = true;

	int16 buf[16];
	// The read stops at the stalled stream instead of skipping to the 20, 21 behind it, which
	// would break the playing order.
	EXPECT_EQ(q->readBuffer(buf, 16), 2); // what came before the stalled stream
	EXPECT_EQ(q->readBuffer(buf, 16), 0);
	EXPECT_EQ(q->numQueuedStreams(), 2u);

	stalling->stalled = false;
	// Once released, the stalled stream gives 0..3 and the next one 20, 21, so index 4 holds the
	// first sample of the last stream.
	ASSERT_EQ(q->readBuffer(buf, 16), 6);
	EXPECT_EQ(buf[0], 0);
	EXPECT_EQ(buf[4], 20);
	delete q;
}

TEST_F(QueuingStreamTest, NullStreamIsIgnored) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, false);
	testing::internal::CaptureStderr();
	q->queueAudioStream(nullptr);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: "), std::string::npos);
	EXPECT_EQ(q->numQueuedStreams(), 0u);
	delete q;
}

TEST_F(QueuingStreamTest, QueueingWaitsForARunningRead) {
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, false);
	std::atomic<bool> inRead{false}, readDone{false};
	q->queueAudioStream(new AudioTest::SlowStream(inRead, readDone, true));
	std::thread reader([&] {
		int16 buf[8];
		EXPECT_EQ(q->readBuffer(buf, 8), 8);
	});
	// Without this wait the second stream could be queued before the read has begun, and the
	// readDone check below would prove nothing.
	while (!inRead)
		std::this_thread::yield();
	q->queueAudioStream(new CountingStream(0, 5)); // must not slip in while the read runs
	// Had the queueing call returned in the middle of the read, this flag would still be false.
	EXPECT_TRUE(readDone);
	reader.join();
	EXPECT_EQ(q->numQueuedStreams(), 1u);
	delete q;
}

TEST_F(QueuingStreamTest, ProducerAndReaderOnTwoThreads) {
	const int kBuffers = 400;
	const int kSamplesPerBuffer = 96; // stereo frames stay whole
	Audio::QueuingAudioStream *q = Audio::makeQueuingAudioStream(22050, true);

	std::thread producer([&] {
		int value = 0;
		for (int b = 0; b < kBuffers; ++b) {
			byte *data = (byte *)malloc(kSamplesPerBuffer * 2);
			for (int i = 0; i < kSamplesPerBuffer; ++i, ++value) {
				data[2 * i] = (byte)(value & 0xFF);
				// Only 15 bits are kept, so samples are never negative and the sequence restarts
				// at 0 after 32767. The 400 * 96 = 38400 samples pass that point once.
				data[2 * i + 1] = (byte)((value >> 8) & 0x7F);
			}
			q->queueBuffer(data, kSamplesPerBuffer * 2, DisposeAfterUse::YES,
			               Audio::kRaw16Bits | Audio::kRawLittleEndian | Audio::kRawStereo);
			if (b % 16 == 0)
				std::this_thread::yield();
		}
		// The reading loop runs until endOfStream(), which needs this call after the last buffer.
		q->finish();
	});

	std::vector<int16> got;
	int16 buf[70];
	int chunk = 2;
	while (!q->endOfStream()) {
		const int n = q->readBuffer(buf, chunk);
		ASSERT_GE(n, 0);
		ASSERT_LE(n, chunk);
		got.insert(got.end(), buf, buf + n);
		(void)q->numQueuedStreams();
		// Runs through 2, 4, ... 70 and back to 2: always even, so stereo frames stay whole, and
		// never larger than buf.
		chunk = chunk % 70 + 2;
		// Nothing read here just means the reader has caught up with the producer, not that the
		// stream is over.
		if (n == 0)
			std::this_thread::yield();
	}
	// The reader can see the end while the producer is still inside finish(), so the thread is
	// joined before the queue is deleted.
	producer.join();

	ASSERT_EQ((int)got.size(), kBuffers * kSamplesPerBuffer);
	for (int i = 0; i < (int)got.size(); ++i)
		ASSERT_EQ(got[i], (int16)(i & 0x7FFF)) << i;
	delete q;
}

} // namespace
