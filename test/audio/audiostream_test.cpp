// The stream combinators: whole-stream loops, sub-loops, windows, their factories and the conversion of
// times into sample positions, run on small ramps whose sample values are their positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/audiostream.h"

using Audio::AudioStream;
using Audio::Timestamp;

namespace {

// A seekable stream of samples 0, 1, 2, ... with switches for the failures the combinators must handle.
class RampStream : public Audio::SeekableAudioStream {
public:
	// The sample count covers both channels together: 200 stereo samples at 1000 Hz last 100 ms,
	// since getLength halves the count while readBuffer and seek work on the full one.
	RampStream(int samples, int rate = 1000, bool stereo = false)
	    : _samples(samples), _rate(rate), _stereo(stereo) {}
	// The flag belongs to the test and must outlive the stream, because it is written here, during
	// destruction.
	~RampStream() override {
		if (deleted)
			*deleted = true;
	}

	// Hands out consecutive positions as sample values, so a test can tell from the data alone
	// where a wrapper read. The values are cast to int16, so they match the positions only below
	// 32768.
	int readBuffer(int16 *buffer, const int numSamples) override {
		++readCalls;
		int n = numSamples;
		if (n > _samples - _pos)
			n = _samples - _pos;
		if (n > 0) {
			for (int i = 0; i < n; ++i)
				buffer[i] = (int16)(_pos + i);
			_pos += n;
		} else {
			n = 0;
		}
		// A read that stops exactly at the end is not short. With lazyEnd, a 30-sample stream read
		// with a request for 30 therefore still claims to have data, and only the next read, which
		// returns 0, reveals the end.
		if (n < numSamples)
			_shortRead = true;
		return n;
	}
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	// With lazyEnd the stream only knows its end after a read came up short.
	bool endOfData() const override { return _pos >= _samples && (!lazyEnd || _shortRead); }

	// Failed attempts are counted too, and they leave the position and the short-read mark as they
	// were.
	bool seek(const Timestamp &where) override {
		++seekCalls;
		if (failSeeks)
			return false;
		// The conversion counts samples of both channels, so the result compares directly with
		// _samples: 10 ms at 1000 Hz is 10 in mono and 20 in stereo.
		const int target = Audio::convertTimeToStreamPos(where, _rate, _stereo).totalNumberOfFrames();
		// A target equal to _samples is accepted and means "at the end"; only positions beyond it
		// are refused.
		if (target < 0 || target > _samples)
			return false;
		_pos = target;
		_shortRead = false;
		return true;
	}
	using Audio::SeekableAudioStream::seek;
	Timestamp getLength() const override { return Timestamp(0, _samples / (_stereo ? 2 : 1), _rate); }

	// May be switched on after a wrapper has been built, so that the seek in the wrapper's
	// constructor succeeds and only a later one fails.
	bool failSeeks = false;
	bool lazyEnd = false;
	bool *deleted = nullptr;
	int readCalls = 0;
	int seekCalls = 0;

private:
	int _samples;
	int _rate;
	bool _stereo;
	int _pos = 0;
	bool _shortRead = false;
};

// Reads the stream in chunks of the given size until a read returns nothing (or limit samples came).
std::vector<int> drain(AudioStream *s, int chunk, size_t limit = 100000) {
	std::vector<int> out;
	std::vector<int16> buf(chunk);
	while (out.size() < limit) {
		// The last request is trimmed so that the result never exceeds the limit: with chunk 13
		// and limit 1200, 92 full reads give 1196 samples and the last asks for 4. Endless streams
		// need such a limit.
		const int want = (int)std::min<size_t>(chunk, limit - out.size());
		const int n = s->readBuffer(buf.data(), want);
		EXPECT_GE(n, 0);
		EXPECT_LE(n, want);
		// Also catches a negative count, which the expectations above report without stopping; the
		// insert would otherwise get a reversed range.
		if (n <= 0)
			break;
		out.insert(out.end(), buf.begin(), buf.begin() + n);
	}
	return out;
}

// first..last (inclusive) appended times times.
std::vector<int> ramp(int first, int last, int times = 1) {
	// Stays empty when first is greater than last. ramp(20, 49, 2) gives 60 values, 20 to 49 twice
	// over.
	std::vector<int> v;
	for (int t = 0; t < times; ++t)
		for (int i = first; i <= last; ++i)
			v.push_back(i);
	return v;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// The result runs at rate times channels, and the position is rounded down, in stereo to an even
// number so that it never falls between the left and right sample of a pair. One CD frame at 8000
// Hz stereo is 16000 / 75 = 213.33, cut to 213 and then to 212.
TEST(ConvertTimeToStreamPosTest, Table) {
	struct Case {
		const char *what;
		Timestamp where;
		int rate;
		bool stereo;
		int samples;
		uint32 framerate;
	} cases[] = {
	    {"CD frame in 8000 Hz stereo (213 is odd)", Timestamp(0, 1, 75), 8000, true, 212, 16000},
	    {"11 ms in 11025 Hz stereo (242.55)", Timestamp(11, 1000), 11025, true, 242, 22050},
	    {"11 ms in 11025 Hz mono (121.275)", Timestamp(11, 1000), 11025, false, 121, 11025},
	    {"1 s in 22050 Hz mono", Timestamp(1000, 1000), 22050, false, 22050, 22050},
	    {"1.5 ms in 1000 Hz stereo (3 samples, odd)", Timestamp(0, 3, 2000), 1000, true, 2, 2000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Timestamp pos = Audio::convertTimeToStreamPos(c.where, c.rate, c.stereo);
		EXPECT_EQ(pos.totalNumberOfFrames(), c.samples);
		EXPECT_EQ(pos.framerate(), c.framerate);
		// No sub-frame part is left over.
		EXPECT_EQ(pos, Timestamp(0, c.samples, c.framerate));
	}
}

// A single loop needs no wrapper, so the caller gets its own pointer back and deletes the stream
// directly. For 0 (endless) or 2 loops, deleting the wrapper deletes the stream as well, and a
// null stream gives null.
TEST(LoopingAudioStreamTest, FactoryReturnsTheStreamForOneLoop) {
	RampStream *s = new RampStream(10);
	EXPECT_EQ(Audio::makeLoopingAudioStream(s, 1), s);
	delete s;
	for (uint loops : {0u, 2u}) {
		bool deleted = false;
		RampStream *r = new RampStream(10);
		r->deleted = &deleted;
		AudioStream *l = Audio::makeLoopingAudioStream(r, loops);
		ASSERT_NE(l, r);
		EXPECT_NE(dynamic_cast<Audio::LoopingAudioStream *>(l), nullptr);
		delete l;
		EXPECT_TRUE(deleted); // the wrapper owns the stream
	}
	EXPECT_EQ(Audio::makeLoopingAudioStream(static_cast<Audio::RewindableAudioStream *>(nullptr), 2),
	          nullptr);
}

TEST(LoopingAudioStreamTest, FillsAcrossTheLoopPoint) {
	Audio::LoopingAudioStream l(new RampStream(100), 2);
	std::vector<int16> buf(150);
	// One request spans the loop point: 100 samples of the first pass and, after a rewind, 50 of
	// the second. The next call gets only the 50 that remain, which completes the second and last
	// pass.
	ASSERT_EQ(l.readBuffer(buf.data(), 150), 150);
	EXPECT_EQ(std::vector<int>(buf.begin(), buf.end()), concat(ramp(0, 99), ramp(0, 49)));
	EXPECT_FALSE(l.endOfData());
	ASSERT_EQ(l.readBuffer(buf.data(), 150), 50);
	EXPECT_EQ(std::vector<int>(buf.begin(), buf.begin() + 50), ramp(50, 99));
	EXPECT_TRUE(l.endOfData());
	EXPECT_TRUE(l.endOfStream());
	EXPECT_EQ(l.readBuffer(buf.data(), 150), 0);
}

TEST(LoopingAudioStreamTest, SequencesForLoopCountsAndChunkSizes) {
	for (uint loops : {2u, 3u, 5u}) {
		// The sizes reach the loop point in different ways: 7 does not divide 30 and straddles it,
		// 30 ends exactly on it, and 1000 exceeds even five passes (150 samples), so a single call
		// must rewind several times. Size 30 with a lazy stream is the delicate case, as the end
		// shows only through an extra empty read, which must not cost or add a pass.
		for (int chunk : {1, 7, 30, 64, 1000}) {
			for (bool lazy : {false, true}) {
				SCOPED_TRACE(testing::Message()
				             << "loops " << loops << " chunk " << chunk << " lazy " << lazy);
				RampStream *r = new RampStream(30);
				r->lazyEnd = lazy;
				Audio::LoopingAudioStream l(r, loops);
				EXPECT_EQ(drain(&l, chunk), ramp(0, 29, loops));
				EXPECT_TRUE(l.endOfData());
			}
		}
	}
}

TEST(LoopingAudioStreamTest, ZeroLoopsPlayForever) {
	Audio::LoopingAudioStream l(new RampStream(30), 0);
	// The limit of 30 * 40 samples is what stops the reading here; the stream itself must still
	// report more data afterwards.
	EXPECT_EQ(drain(&l, 13, 30 * 40), ramp(0, 29, 40));
	EXPECT_FALSE(l.endOfData());
	EXPECT_FALSE(l.endOfStream());
}

TEST(LoopingAudioStreamTest, ZeroRequestLeavesTheStreamAlone) {
	RampStream *r = new RampStream(30);
	// The wrapper owns r but lives until the end of the test, so r's counters can still be read
	// below. No seeks also means that construction does not rewind.
	Audio::LoopingAudioStream l(r, 2, DisposeAfterUse::YES);
	int16 buf[1];
	EXPECT_EQ(l.readBuffer(buf, 0), 0);
	EXPECT_EQ(r->readCalls, 0);
	EXPECT_EQ(r->seekCalls, 0);
}

TEST(LoopingAudioStreamTest, FailedRewindEndsAfterThePass) {
	// Zero is included because an endless loop must give up as well: if the rewind fails, no
	// further data can come, whatever the loop count.
	for (uint loops : {0u, 2u, 7u}) {
		RampStream *r = new RampStream(30);
		r->failSeeks = true;
		Audio::LoopingAudioStream l(r, loops);
		EXPECT_EQ(drain(&l, 50), ramp(0, 29));
		EXPECT_TRUE(l.endOfData());
	}
}

TEST(LoopingAudioStreamTest, EmptyStreamDoesNotSpin) {
	// Forever: every call returns nothing, promptly.
	Audio::LoopingAudioStream forever(new RampStream(0), 0);
	int16 buf[16];
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(forever.readBuffer(buf, 16), 0);
	EXPECT_FALSE(forever.endOfData());

	// Counted: the passes still count, so the stream ends.
	Audio::LoopingAudioStream counted(new RampStream(0), 4);
	// At most one call per pass is allowed, so the four passes must be used up within four calls.
	for (int i = 0; i < 4 && !counted.endOfData(); ++i)
		EXPECT_EQ(counted.readBuffer(buf, 16), 0);
	EXPECT_TRUE(counted.endOfData());
}

TEST(LoopingAudioStreamTest, DisposeFlag) {
	bool deleted = false;
	// This stream lives on the stack, so a wrapper that ignored the NO flag would delete an object
	// that was never allocated with new.
	RampStream r(10);
	r.deleted = &deleted;
	{
		Audio::LoopingAudioStream l(&r, 2, DisposeAfterUse::NO);
		EXPECT_EQ(l.getRate(), 1000);
		EXPECT_FALSE(l.isStereo());
	}
	EXPECT_FALSE(deleted);
	r.deleted = nullptr;
}

// The first pass plays from the stream's beginning, not from the loop start, up to the loop end;
// later passes repeat only the window. With 3 loops over 20 to 50 ms that is 0 to 49 once and 20
// to 49 twice, 110 samples. A loop end beyond the stream gives a single pass to the stream's end,
// even with 3 loops.
TEST(SubLoopingAudioStreamTest, Sequences) {
	struct Case {
		const char *what;
		int samples;
		bool stereo;
		uint loops;
		int startMs, endMs;
		std::vector<int> expected;
		// False for the endless case, where the length of the expected data serves as the reading
		// limit.
		bool ends;
	} cases[] = {
	    {"3 loops", 100, false, 3, 20, 50, concat(ramp(0, 49), ramp(20, 49, 2)), true},
	    {"1 loop plays to the loop end", 100, false, 1, 20, 50, ramp(0, 49), true},
	    {"loop end past the stream's end", 100, false, 3, 20, 200, ramp(0, 99), true},
	    {"window at the very end", 100, false, 2, 90, 100, concat(ramp(0, 99), ramp(90, 99)), true},
	    {"window from the start", 100, false, 3, 0, 10, ramp(0, 9, 3), true},
	    {"stereo positions count samples", 100, true, 2, 10, 20, concat(ramp(0, 39), ramp(20, 39)), true},
	    {"forever", 100, false, 0, 20, 50, concat(ramp(0, 49), ramp(20, 49, 10)), false},
	    {"empty window ends at the loop end", 100, false, 0, 30, 30, ramp(0, 29), true},
	    {"start after end ends at the loop end", 100, false, 5, 40, 30, ramp(0, 29), true},
	};
	for (const Case &c : cases) {
		for (int chunk : {1, 7, 64, 4096}) {
			SCOPED_TRACE(testing::Message() << c.what << ", chunk " << chunk);
			Audio::SubLoopingAudioStream s(new RampStream(c.samples, 1000, c.stereo), c.loops,
			                               Timestamp(c.startMs, 1000), Timestamp(c.endMs, 1000));
			// Streams that end are read with the large default limit, so surplus samples would
			// show up as a mismatch.
			EXPECT_EQ(drain(&s, chunk, c.ends ? 100000 : c.expected.size()), c.expected);
			EXPECT_EQ(s.endOfData(), c.ends);
		}
	}
}

TEST(SubLoopingAudioStreamTest, FailedRewindOrSeekFinishes) {
	RampStream *r = new RampStream(100);
	r->failSeeks = true;
	Audio::SubLoopingAudioStream noRewind(r, 3, Timestamp(20, 1000), Timestamp(50, 1000));
	// Already finished before any read, because the constructor itself rewinds the stream and that
	// fails.
	EXPECT_TRUE(noRewind.endOfData());
	int16 buf[8];
	EXPECT_EQ(noRewind.readBuffer(buf, 8), 0);

	RampStream *later = new RampStream(100);
	Audio::SubLoopingAudioStream noSeek(later, 3, Timestamp(20, 1000), Timestamp(50, 1000));
	// Set after construction, so the first pass plays normally up to 49 and only the jump back to
	// 20 fails.
	later->failSeeks = true;
	EXPECT_EQ(drain(&noSeek, 16), ramp(0, 49));
	EXPECT_TRUE(noSeek.endOfData());
}

TEST(SubLoopingAudioStreamTest, DisposeFlag) {
	bool deleted = false;
	// Both wrappers take the same stream in turn: the first must leave it alive for the second,
	// which then deletes it.
	RampStream *r = new RampStream(10);
	r->deleted = &deleted;
	{ Audio::SubLoopingAudioStream s(r, 2, Timestamp(0, 1000), Timestamp(5, 1000), DisposeAfterUse::NO); }
	EXPECT_FALSE(deleted);
	{ Audio::SubLoopingAudioStream s(r, 2, Timestamp(0, 1000), Timestamp(5, 1000), DisposeAfterUse::YES); }
	EXPECT_TRUE(deleted);
}

TEST(SubSeekableAudioStreamTest, WindowReadsAndSeeks) {
	// Positions and the length are relative to the window: seeking to 10 ms lands on sample 20 +
	// 10 = 30, and a rewind goes to sample 20, not 0.
	Audio::SubSeekableAudioStream s(new RampStream(100), Timestamp(20, 1000), Timestamp(50, 1000));
	EXPECT_EQ(s.getLength().msecs(), 30);
	EXPECT_EQ(s.getLength().totalNumberOfFrames(), 30);
	EXPECT_EQ(drain(&s, 7), ramp(20, 49));
	EXPECT_TRUE(s.endOfData());

	EXPECT_TRUE(s.seek(10u));
	EXPECT_FALSE(s.endOfData());
	int16 buf[4];
	ASSERT_EQ(s.readBuffer(buf, 4), 4);
	EXPECT_EQ(buf[0], 30);

	EXPECT_TRUE(s.rewind());
	ASSERT_EQ(s.readBuffer(buf, 1), 1);
	EXPECT_EQ(buf[0], 20);

	// Exactly the window length is a valid position: at the end.
	EXPECT_TRUE(s.seek(Timestamp(30, 1000)));
	EXPECT_TRUE(s.endOfData());
	EXPECT_EQ(s.readBuffer(buf, 4), 0);

	// One frame further fails and leaves the stream at its end.
	EXPECT_TRUE(s.seek(0u));
	// The seek to 0 just before matters: without it the stream would already be at its end, and
	// the checks below could not show that the failed seek moved it there.
	EXPECT_FALSE(s.seek(Timestamp(31, 1000)));
	EXPECT_TRUE(s.endOfData());
	EXPECT_EQ(s.readBuffer(buf, 4), 0);
}

TEST(SubSeekableAudioStreamTest, StereoWindowAndRefusedSeek) {
	// 200 interleaved samples are 100 ms, and the window from 10 to 20 ms covers samples 20 to 39.
	RampStream *r = new RampStream(200, 1000, true);
	Audio::SubSeekableAudioStream s(r, Timestamp(10, 1000), Timestamp(20, 1000));
	EXPECT_TRUE(s.isStereo());
	EXPECT_EQ(s.getLength().totalNumberOfFrames(), 20); // samples, both channels
	EXPECT_EQ(drain(&s, 6), ramp(20, 39));

	r->failSeeks = true;
	// 5 ms lies inside the window, so the refusal comes from the wrapped stream and has to be
	// passed on to the caller.
	EXPECT_FALSE(s.seek(5u));
	EXPECT_TRUE(s.endOfData());
}

TEST(SubSeekableAudioStreamTest, EndsWithTheWrappedStream) {
	// The window asks for 60 samples but the stream holds only 20 after its start, so the earlier
	// of the two ends counts.
	Audio::SubSeekableAudioStream s(new RampStream(40), Timestamp(20, 1000), Timestamp(80, 1000));
	EXPECT_EQ(drain(&s, 16), ramp(20, 39));
	EXPECT_TRUE(s.endOfData());
}

TEST(MakeLoopingAudioStreamTest, WholeStreamWindows) {
	struct Case {
		const char *what;
		int startMs, endMs;
	} cases[] = {{"start 0, end 0", 0, 0}, {"start 0, end = length", 0, 100}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// With one loop the factory returns r itself, so the test deletes r; with two loops the
		// wrapper owns it and is deleted instead.
		RampStream *r = new RampStream(100);
		EXPECT_EQ(Audio::makeLoopingAudioStream(r, Timestamp(c.startMs, 1000), Timestamp(c.endMs, 1000), 1),
		          r);
		delete r;

		r = new RampStream(100);
		AudioStream *l =
		    Audio::makeLoopingAudioStream(r, Timestamp(c.startMs, 1000), Timestamp(c.endMs, 1000), 2);
		EXPECT_NE(dynamic_cast<Audio::LoopingAudioStream *>(l), nullptr);
		EXPECT_EQ(drain(l, 33), ramp(0, 99, 2));
		delete l;
	}
}

TEST(MakeLoopingAudioStreamTest, WindowLoops) {
	AudioStream *l =
	    Audio::makeLoopingAudioStream(new RampStream(100), Timestamp(20, 1000), Timestamp(50, 1000), 2);
	ASSERT_NE(l, nullptr);
	// Unlike a SubLoopingAudioStream used directly, the factory's stream starts at the window, so
	// the first pass has no samples 0 to 19.
	EXPECT_EQ(drain(l, 9), ramp(20, 49, 2));
	EXPECT_TRUE(l->endOfData());
	delete l;

	// An end of zero frames means the stream's length.
	l = Audio::makeLoopingAudioStream(new RampStream(100), Timestamp(90, 1000), Timestamp(0, 1000), 3);
	ASSERT_NE(l, nullptr);
	EXPECT_EQ(drain(l, 9), ramp(90, 99, 3));
	delete l;

	// One loop of a window is the window itself.
	l = Audio::makeLoopingAudioStream(new RampStream(100), Timestamp(20, 1000), Timestamp(50, 1000), 1);
	EXPECT_NE(dynamic_cast<Audio::SubSeekableAudioStream *>(l), nullptr);
	delete l;
}

TEST(MakeLoopingAudioStreamTest, StartNotBeforeEndIsRefused) {
	struct Case {
		int startMs, endMs;
		const char *message;
	} cases[] = {
	    {2000, 1000, "WARNING: makeLoopingAudioStream: start (2000) >= end (1000)!\n"},
	    {500, 500, "WARNING: makeLoopingAudioStream: start (500) >= end (500)!\n"},
	};
	for (const Case &c : cases) {
		bool deleted = false;
		// Long enough for both times to lie inside the stream, so only their order can cause the
		// refusal.
		RampStream *r = new RampStream(10000);
		r->deleted = &deleted;
		testing::internal::CaptureStderr();
		AudioStream *l =
		    Audio::makeLoopingAudioStream(r, Timestamp(c.startMs, 1000), Timestamp(c.endMs, 1000), 2);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
		EXPECT_EQ(l, nullptr);
		// The stream is consumed even when the factory returns null, so a caller must not use or
		// delete it afterwards.
		EXPECT_TRUE(deleted);
	}
}

} // namespace
