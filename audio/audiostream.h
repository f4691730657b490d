// The audio stream interfaces every sound producer implements (pull model: the mixer asks for samples),
// and the combinators that loop a whole stream, loop a window of a stream or cut a window out of one.
//
// Samples are signed 16-bit values in native byte order; stereo streams interleave left then right.
// Every count of "samples" here counts 16-bit values, not frames: a stereo frame is two samples.
// Rates are frames per second.
#ifndef AUDIO_AUDIOSTREAM_H
#define AUDIO_AUDIOSTREAM_H

#include "audio/timestamp.h"
#include "core/disposable-ptr.h"
#include "core/types.h"

namespace Common {
class String;
}

namespace Audio {

// A producer of samples at a fixed rate.
class AudioStream {
public:
	virtual ~AudioStream() {}

	// Writes at most numSamples samples into buffer; returns how many it wrote. A short count (also 0)
	// means no more data was available at that moment.
	virtual int readBuffer(int16 *buffer, const int numSamples) = 0;
	// True for interleaved two-channel data.
	virtual bool isStereo() const = 0;
	// Frames per second.
	virtual int getRate() const = 0;
	// True when no data is available now.
	virtual bool endOfData() const = 0;
	// True when no data will ever come again; streams that can run dry and be refilled later (queues)
	// answer differently from endOfData().
	virtual bool endOfStream() const { return endOfData(); }
};

// A stream that can start over.
class RewindableAudioStream : public AudioStream {
public:
	// Restarts from the beginning; false when that is impossible.
	virtual bool rewind() = 0;
};

// A stream with a known length and a movable read position.
class SeekableAudioStream : public RewindableAudioStream {
public:
	// Opens the compressed audio file basename plus one of the known extensions; null when none opens.
	// Lives with the compressed stream files.
	static SeekableAudioStream *openStreamFile(const Common::String &basename);

	// Seeks to the start.
	bool rewind() override { return seek(0); }

	// Moves the read position to the time where; false when it lies outside the stream.
	virtual bool seek(const Timestamp &where) = 0;
	// Moves the read position to where milliseconds; as the timestamp form.
	bool seek(uint32 where) { return seek(Timestamp(where, (uint32)getRate())); }

	// The length of the stream.
	virtual Timestamp getLength() const = 0;
};

// Plays a rewindable stream a number of times (0: forever).
class LoopingAudioStream : public AudioStream {
public:
	// Loops stream loops times; with YES the wrapped stream is deleted with this one.
	LoopingAudioStream(RewindableAudioStream *stream, uint loops,
	                   DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES);

	// Reads across loop boundaries in one call. A pass that delivers no sample at all ends the call
	// (an empty sound is not rewound endlessly).
	int readBuffer(int16 *buffer, const int numSamples) override;
	// True once the last pass is complete (never for an endless loop).
	bool endOfData() const override;

	bool isStereo() const override { return _parent->isStereo(); }
	int getRate() const override { return _parent->getRate(); }

private:
	Common::DisposablePtr<RewindableAudioStream> _parent;
	uint _loops;              // 0: forever
	uint _completeIterations; // passes completed
};

// Plays a seekable stream from its start up to a loop end, then repeats [loop start, loop end). With a
// loop count N >= 1 the window plays N - 1 more times after the first pass; with 0 forever. An empty
// window (loop start at or after the loop end) has nothing to repeat: the sound ends at the loop end.
class SubLoopingAudioStream : public AudioStream {
public:
	// With YES the wrapped stream is deleted with this one. A stream that cannot rewind ends at once.
	SubLoopingAudioStream(SeekableAudioStream *stream, uint loops, const Timestamp loopStart,
	                      const Timestamp loopEnd,
	                      DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES);

	// Reads across loop boundaries in one call.
	int readBuffer(int16 *buffer, const int numSamples) override;
	// True once finished: after the last pass, a failed seek, or when the stream ended early.
	bool endOfData() const override { return _done; }

	bool isStereo() const override { return _parent->isStereo(); }
	int getRate() const override { return _parent->getRate(); }

private:
	Common::DisposablePtr<SeekableAudioStream> _parent;
	uint _loops;          // passes still to end; 0: forever
	Timestamp _pos;       // the wrapped stream's position, in samples (frame rate rate x channels)
	Timestamp _loopStart; // window start, in samples
	Timestamp _loopEnd;   // window end, in samples
	bool _done;           // finished for good
};

// The window [start, end) of a seekable stream as a seekable stream whose times start at the window.
class SubSeekableAudioStream : public SeekableAudioStream {
public:
	// With YES the wrapped stream is deleted with this one.
	SubSeekableAudioStream(SeekableAudioStream *parent, const Timestamp start, const Timestamp end,
	                       DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES);

	// Reads up to the window end.
	int readBuffer(int16 *buffer, const int numSamples) override;
	// True at the window end or when the wrapped stream has ended.
	bool endOfData() const override;

	bool isStereo() const override { return _parent->isStereo(); }
	int getRate() const override { return _parent->getRate(); }

	// Moves to where inside the window; false (and at the window end) past the window or when the
	// wrapped stream refuses the seek.
	bool seek(const Timestamp &where) override;
	using SeekableAudioStream::seek;

	// The window length, counted in samples (frame rate rate x channels).
	Timestamp getLength() const override { return _length; }

private:
	Common::DisposablePtr<SeekableAudioStream> _parent;
	Timestamp _start;  // window start in the wrapped stream, in samples
	Timestamp _length; // window length, in samples
	Timestamp _pos;    // position relative to the window start, in samples
};

// Loops stream loops times (0: forever). A loop count of 1 returns the stream itself; otherwise a new
// LoopingAudioStream that owns it. Null for a null stream.
AudioStream *makeLoopingAudioStream(RewindableAudioStream *stream, uint loops);

// Loops the window [start, end) of stream loops times; an end of zero frames means the stream's length.
// Takes the stream over in every case; null (and a warning, the stream deleted) when start >= end.
AudioStream *makeLoopingAudioStream(SeekableAudioStream *stream, Timestamp start, Timestamp end, uint loops);

// The sample position of the time where in a stream of that rate and channel count, as a timestamp at
// rate x channels; a stereo position is lowered to the start of its frame.
Timestamp convertTimeToStreamPos(const Timestamp &where, int rate, bool isStereo);

} // End of namespace Audio

#endif
