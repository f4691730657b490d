// Audio::Timestamp, the exact time of the audio code: whole seconds plus frames at a frame rate, kept in
// integers so that millisecond times and frame times of any rate add, compare and convert without drift.
// At a frame rate of rate x channels a timestamp counts the samples of a stream (stream positions).
#ifndef AUDIO_TIMESTAMP_H
#define AUDIO_TIMESTAMP_H

#include "core/types.h"

namespace Audio {

// A time as seconds + frames / internal rate. The internal rate of a timestamp made for a public rate r
// is lcm(1000, r), so one millisecond is always a whole number of internal units; the factor is the
// number of internal units in one public frame. A value type: every operation returns a new timestamp.
//
// Frame rates below 1 are taken as 1 (0 would divide by zero) and rates above kMaxFramerate as
// kMaxFramerate (larger ones would overflow the internal resolution); no real stream comes near it.
class Timestamp {
public:
	// The largest frame rate a timestamp keeps exactly: its internal rate still fits 31 bits.
	static const uint32 kMaxFramerate = 2147483;

	// ms milliseconds at the given frame rate.
	Timestamp(uint32 ms, uint32 framerate);
	// secs seconds plus frames public frames at the given rate; frames of a second or more carry over.
	Timestamp(uint32 secs, uint32 frames, uint32 framerate);

	// The same instant at another public frame rate, rounded to the nearest unit of the new internal
	// resolution (halves up). The rate it already has returns an identical copy.
	Timestamp convertToFramerate(uint32 newFramerate) const;

	bool operator==(const Timestamp &ts) const { return cmp(ts) == 0; }
	bool operator!=(const Timestamp &ts) const { return cmp(ts) != 0; }
	bool operator<(const Timestamp &ts) const { return cmp(ts) < 0; }
	bool operator<=(const Timestamp &ts) const { return cmp(ts) < 1; }
	bool operator>(const Timestamp &ts) const { return cmp(ts) > 0; }
	bool operator>=(const Timestamp &ts) const { return cmp(ts) >= 0; }

	// This timestamp moved by frames public frames (may be negative).
	Timestamp addFrames(int frames) const;
	// This timestamp moved by ms milliseconds (may be negative).
	Timestamp addMsecs(int ms) const;

	// The negated time.
	Timestamp operator-() const;
	// The sum; its internal rate is the common multiple of both, its factor the left operand's.
	Timestamp operator+(const Timestamp &ts) const;
	// The difference, as the sum with the negated right operand.
	Timestamp operator-(const Timestamp &ts) const;

	// This minus ts in public frames of this timestamp, truncated toward zero.
	int frameDiff(const Timestamp &ts) const;
	// This minus ts in whole milliseconds (each side's milliseconds truncated first).
	int msecsDiff(const Timestamp &ts) const;

	// Whole milliseconds (parts of a millisecond dropped).
	int msecs() const;
	// The seconds field (negative for negative times).
	int secs() const { return _secs; }
	// The whole public frames within the current second.
	int numberOfFrames() const { return _numFrames / (int)_framerateFactor; }
	// The whole public frames of the complete time.
	int totalNumberOfFrames() const;
	// The public frame rate: internal rate / factor.
	uint32 framerate() const { return _framerate / _framerateFactor; }

	// Negative, 0 or positive as this is earlier than, equal to or later than ts.
	int cmp(const Timestamp &ts) const;

protected:
	// Brings the frames into [0, internal rate), carrying whole seconds; frames arrive wide so that
	// intermediate sums never overflow.
	void normalize(int64 frames);
	// Adds ts in place at the common internal resolution.
	void addIntern(const Timestamp &ts);
	// Sets the internal rate and factor for a public frame rate.
	void setFramerate(uint32 framerate);

	int32 _secs;             // whole seconds, may be negative
	int32 _numFrames;        // internal units within the second; 0 <= _numFrames < _framerate
	uint32 _framerate;       // internal units per second
	uint32 _framerateFactor; // internal units per public frame
};

} // End of namespace Audio

#endif
