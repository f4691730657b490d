// Audio::Timestamp: construction, queries, conversion between rates, arithmetic and comparison.
#include <gtest/gtest.h>

#include "audio/timestamp.h"

using Audio::Timestamp;

namespace {

// Seconds round down and the frames then count forward from them, so totalNumberOfFrames equals
// secs × framerate + numberOfFrames on both sides of zero. One millisecond before zero at 22050 is
// -1 s and 22027 frames, a total of 22027 - 22050 = -23.
struct Expect {
	int secs;
	int numberOfFrames;
	int totalNumberOfFrames;
	// The whole time in milliseconds, seconds included, rounded down: one frame at 75 (13.33 ms)
	// reads 13, and minus one frame reads -14.
	int msecs;
	// The public rate, which may be a fraction of the finer rate used for the internal units.
	uint32 framerate;
};

// The checks are non-fatal, so one failing case still reports all its wrong fields, labelled by
// the trace.
void expectTs(const Timestamp &ts, const Expect &e, const char *what) {
	SCOPED_TRACE(what);
	EXPECT_EQ(ts.secs(), e.secs);
	EXPECT_EQ(ts.numberOfFrames(), e.numberOfFrames);
	EXPECT_EQ(ts.totalNumberOfFrames(), e.totalNumberOfFrames);
	EXPECT_EQ(ts.msecs(), e.msecs);
	EXPECT_EQ(ts.framerate(), e.framerate);
}

// Covers both forms, (ms, rate) and (seconds, frames, rate). Frames beyond a second carry into the
// seconds: 154350 at 44100 is 3 s and 22050 frames, added to the 2 s given. Partial frames are
// dropped from the count but still show in msecs.
TEST(TimestampTest, Constructors) {
	struct Case {
		const char *what;
		Timestamp ts;
		Expect e;
	} cases[] = {
	    {"1500 ms at 22050", Timestamp(1500, 22050), {1, 11025, 33075, 1500, 22050}},
	    {"0 ms at 8000", Timestamp(0, 8000), {0, 0, 0, 0, 8000}},
	    {"999 ms at 75 (74.925 frames)", Timestamp(999, 75), {0, 74, 74, 999, 75}},
	    {"1 frame at 75", Timestamp(0, 1, 75), {0, 1, 1, 13, 75}},
	    {"75 frames at 75 carry", Timestamp(0, 75, 75), {1, 0, 75, 1000, 75}},
	    {"2 s + 3.5 s of frames at 44100", Timestamp(2, 154350, 44100), {5, 22050, 242550, 5500, 44100}},
	    {"12345 ms at 11025", Timestamp(12345, 11025), {12, 3803, 136103, 12345, 11025}},
	    {"3 s + 7 frames at 1", Timestamp(3, 7, 1), {10, 0, 10, 10000, 1}},
	};
	for (const Case &c : cases)
		expectTs(c.ts, c.e, c.what);
}

TEST(TimestampTest, RateZeroIsTakenAsOne) {
	// At one frame a second the extra 500 ms cannot show as a frame, yet msecs still reports 1500.
	expectTs(Timestamp(1500, 0), {1, 0, 1, 1500, 1}, "ms form");
	expectTs(Timestamp(0, 3, 0), {3, 0, 3, 3000, 1}, "frame form");
	// An eighth of a millisecond rounds to nothing at the coarse target rate.
	expectTs(Timestamp(0, 1, 8000).convertToFramerate(0), {0, 0, 0, 0, 1}, "conversion");
}

// Conversion rounds to the nearest internal unit, and the frame count is then rounded down. With
// 20 units per frame at 22050, half a frame is kept as 10 units but reads as 0 frames; at 8000 the
// unit is as coarse as a frame, so 106.67 becomes 107.
TEST(TimestampTest, ConvertToFramerate) {
	struct Case {
		const char *what;
		Timestamp from;
		uint32 rate;
		Expect e;
	} cases[] = {
	    {"1/75 s to 22050", Timestamp(0, 1, 75), 22050, {0, 294, 294, 13, 22050}},
	    {"1/75 s to 8000 (106.67 rounds up)", Timestamp(0, 1, 75), 8000, {0, 107, 107, 13, 8000}},
	    {"1/75 s to 16000 (213.33 rounds down)", Timestamp(0, 1, 75), 16000, {0, 213, 213, 13, 16000}},
	    {"1 s at 22050 to 44100", Timestamp(1000, 22050), 44100, {1, 0, 44100, 1000, 44100}},
	    {"1 frame at 44100 to 22050 (half a frame)", Timestamp(0, 1, 44100), 22050, {0, 0, 0, 0, 22050}},
	    {"3 frames at 44100 to 8000", Timestamp(0, 3, 44100), 8000, {0, 1, 1, 0, 8000}},
	    {"2.5 s at 1000 to 75", Timestamp(2500, 1000), 75, {2, 37, 187, 2500, 75}},
	    // 441 x 11110000 does not fit 32 bits: the conversion must still be exact.
	    {"11110 frames at 11111 to 44100", Timestamp(0, 11110, 11111), 44100, {0, 44096, 44096, 999, 44100}},
	};
	for (const Case &c : cases)
		expectTs(c.from.convertToFramerate(c.rate), c.e, c.what);
}

TEST(TimestampTest, ConvertToOwnRateKeepsSubFrameParts) {
	// One frame at 8000 is 2.75625 frames at 22050: 55 of the 20 internal units per frame.
	const Timestamp fine = Timestamp(0, 1, 8000).convertToFramerate(22050);
	// Rounding to whole frames here would still give 2 for numberOfFrames; the cmp and the strict
	// bounds are what catch a lost remainder.
	const Timestamp same = fine.convertToFramerate(22050);
	EXPECT_EQ(same.cmp(fine), 0);
	EXPECT_EQ(same.numberOfFrames(), 2);
	// The sub-frame part survives: the value lies strictly between two and three frames.
	EXPECT_GT(same, Timestamp(0, 2, 22050));
	EXPECT_LT(same, Timestamp(0, 3, 22050));
	EXPECT_EQ(Timestamp(0, 3, 22050).frameDiff(same), 0); // 3 - 2.75, truncated
}

// Results below zero borrow a second: 1 s - 2.25 s at 75 is -93.75 frames, rounded down to -94,
// held as -2 s and 56 frames. Adding frames carries upwards in the same way: 7200 + 800 at 8000 is
// exactly 1 s.
TEST(TimestampTest, AddMsecsAndFrames) {
	struct Case {
		const char *what;
		Timestamp ts;
		Expect e;
	} cases[] = {
	    {"0 ms at 1000, -1 ms", Timestamp(0, 1000).addMsecs(-1), {-1, 999, -1, -1, 1000}},
	    {"0 ms at 22050, -1 ms", Timestamp(0, 22050).addMsecs(-1), {-1, 22027, -23, -1, 22050}},
	    {"1500 ms at 22050, +2600 ms", Timestamp(1500, 22050).addMsecs(2600), {4, 2205, 90405, 4100, 22050}},
	    {"1 s at 75, -2250 ms", Timestamp(1000, 75).addMsecs(-2250), {-2, 56, -94, -1250, 75}},
	    {"0.9 s at 8000, +100 frames", Timestamp(900, 8000).addFrames(100), {0, 7300, 7300, 912, 8000}},
	    {"0.9 s at 8000, +800 frames carry", Timestamp(900, 8000).addFrames(800), {1, 0, 8000, 1000, 8000}},
	    {"0 at 75, -1 frame", Timestamp(0, 75).addFrames(-1), {-1, 74, -1, -14, 75}},
	    {"0 at 44100, -44101 frames",
	     Timestamp(0, 44100).addFrames(-44101),
	     {-2, 44099, -44101, -1001, 44100}},
	};
	for (const Case &c : cases)
		expectTs(c.ts, c.e, c.what);
}

TEST(TimestampTest, NegationAndSums) {
	expectTs(-Timestamp(1250, 1000), {-2, 750, -1250, -1250, 1000}, "-1250 ms");
	// Zero must not borrow, or it would turn into -1 s with a full second of frames.
	expectTs(-Timestamp(0, 1000), {0, 0, 0, 0, 1000}, "-0");
	expectTs(-(-Timestamp(1250, 1000)), {1, 250, 1250, 1250, 1000}, "double negation");

	// Same internal rate: a plain sum at the left operand's rate.
	expectTs(Timestamp(500, 22050) + Timestamp(750, 44100), {1, 5512, 27562, 1250, 22050}, "22050 + 44100");
	expectTs(Timestamp(500, 44100) - Timestamp(750, 44100), {-1, 33075, -11025, -250, 44100}, "difference");

	// Different internal rates: the sum keeps the left factor, so its public rate changes.
	const Timestamp mixed = Timestamp(0, 22050) + Timestamp(0, 1, 8000);
	// The internal rates 441000 and 8000 first meet at 3528000; divided by the kept factor of 20,
	// that gives 176400.
	EXPECT_EQ(mixed.framerate(), 176400u);
	EXPECT_EQ(mixed.msecs(), 0);
	EXPECT_EQ(mixed, Timestamp(0, 1, 8000));
	EXPECT_EQ(mixed.numberOfFrames(), 22); // 176400 / 8000 = 22.05 frames

	// Rates whose common resolution does not fit 32 bits still add sensibly.
	const Timestamp a(0, 5555, 11111);
	const Timestamp b(0, 22050, 44100);
	const Timestamp sum = a + b;
	// The exact common rate would be 11111 × 441000 = 4899951000, above the 32-bit limit, so only
	// bounds are checked. The true sum is 0.999955 s.
	EXPECT_EQ(sum.msecs(), 999);
	EXPECT_GT(sum, a);
	EXPECT_GT(sum, b);
	EXPECT_LT(sum, Timestamp(1000, 1000));
}

// Differences are truncated towards zero, unlike msecs(), which rounds down: minus one frame at 75
// gives -13 here and -14 there.
TEST(TimestampTest, Differences) {
	struct Case {
		const char *what;
		Timestamp a, b;
		// Counted at the rate of the left operand, a: one frame at 75 is 588 frames seen from
		// 44100, but 1 the other way round.
		int frameDiff;
		int msecsDiff;
	} cases[] = {
	    {"1 s at 44100 - 500 ms at 22050", Timestamp(1000, 44100), Timestamp(500, 22050), 22050, 500},
	    {"0 at 44100 - 1 frame at 75", Timestamp(0, 44100), Timestamp(0, 1, 75), -588, -13},
	    {"1 frame at 75 - 0 at 44100", Timestamp(0, 1, 75), Timestamp(0, 44100), 1, 13},
	    {"equal", Timestamp(1234, 8000), Timestamp(1234, 11025), 0, 0},
	    {"2 s - 1.5 s at 8000", Timestamp(2000, 8000), Timestamp(1500, 8000), 4000, 500},
	    {"negative seconds", Timestamp(0, 1000).addMsecs(-1500), Timestamp(250, 1000), -1750, -1750},
	    // Two hours at internal rate 441000 overflow a 32-bit delta; the answer must still be right.
	    {"2 h at 44100", Timestamp(7200000, 44100), Timestamp(0, 44100), 317520000, 7200000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.a.frameDiff(c.b), c.frameDiff);
		EXPECT_EQ(c.a.msecsDiff(c.b), c.msecsDiff);
	}
}

TEST(TimestampTest, Comparisons) {
	struct Case {
		const char *what;
		Timestamp a, b;
		// Equality is by time, not by rate: one frame at 2 equals 500 ms at 1000.
		int sign; // of a - b
	} cases[] = {
	    {"1 frame at 2 vs 500 ms", Timestamp(0, 1, 2), Timestamp(500, 1000), 0},
	    {"1/75 s vs 13 ms", Timestamp(0, 1, 75), Timestamp(13, 1000), 1},
	    {"1/75 s vs 14 ms", Timestamp(0, 1, 75), Timestamp(14, 1000), -1},
	    {"seconds decide", Timestamp(2000, 8000), Timestamp(1999, 44100), 1},
	    {"1 frame at 11111 vs 1 frame at 44100", Timestamp(0, 1, 11111), Timestamp(0, 1, 44100), 1},
	    {"negative vs zero", Timestamp(0, 1000).addMsecs(-1), Timestamp(0, 8000), -1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const int cmp = c.a.cmp(c.b);
		// Only the sign of cmp is compared, as its size is not limited to 1.
		EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign);
		EXPECT_EQ(c.a == c.b, c.sign == 0);
		EXPECT_EQ(c.a != c.b, c.sign != 0);
		EXPECT_EQ(c.a < c.b, c.sign < 0);
		EXPECT_EQ(c.a <= c.b, c.sign <= 0);
		EXPECT_EQ(c.a > c.b, c.sign > 0);
		EXPECT_EQ(c.a >= c.b, c.sign >= 0);
	}
	// When the seconds differ, cmp returns their difference, here 3 - 1, so callers must not test
	// for exactly 1 or -1.
	EXPECT_EQ(Timestamp(3000, 1000).cmp(Timestamp(1000, 1000)), 2);
}

} // namespace
