// The stream combinators and their factories. None of them copies samples: each passes the caller's
// buffer through to the wrapped stream and fills the rest after a loop boundary in the same call.
#include "audio/audiostream.h"

#include "core/textconsole.h"

namespace Audio {

Timestamp convertTimeToStreamPos(const Timestamp &where, int rate, bool isStereo) {
	const uint32 channels = isStereo ? 2 : 1;
	Timestamp result = where.convertToFramerate((uint32)rate * channels);

	// A stereo position never falls between the two samples of a frame.
	if (isStereo && (result.totalNumberOfFrames() & 1))
		result = result.addFrames(-1);

	// Drop any part of a frame the finer internal resolution still holds.
	return Timestamp((uint32)result.secs(), (uint32)result.numberOfFrames(), result.framerate());
}

// --- LoopingAudioStream ---

LoopingAudioStream::LoopingAudioStream(RewindableAudioStream *stream, uint loops,
                                       DisposeAfterUse::Flag disposeAfterUse)
    : _parent(stream, disposeAfterUse), _loops(loops), _completeIterations(0) {}

int LoopingAudioStream::readBuffer(int16 *buffer, const int numSamples) {
	int total = 0;
	bool rewound = false;
	for (;;) {
		if ((_loops && _completeIterations == _loops) || total >= numSamples)
			return total;

		const int read = _parent->readBuffer(buffer + total, numSamples - total);
		total += read;
		if (!_parent->endOfStream())
			return total;

		++_completeIterations;
		if (_completeIterations == _loops)
			return total;

		if (!_parent->rewind()) {
			// The stream cannot start over: this pass was the last.
			_loops = _completeIterations = 1;
			return total;
		}

		// A whole pass begun in this call gave nothing: the sound is empty, stop here.
		if (rewound && read == 0)
			return total;
		rewound = true;
	}
}

bool LoopingAudioStream::endOfData() const {
	return _loops != 0 && _completeIterations == _loops;
}

AudioStream *makeLoopingAudioStream(RewindableAudioStream *stream, uint loops) {
	if (!stream)
		return nullptr;
	if (loops == 1)
		return stream;
	return new LoopingAudioStream(stream, loops, DisposeAfterUse::YES);
}

AudioStream *makeLoopingAudioStream(SeekableAudioStream *stream, Timestamp start, Timestamp end, uint loops) {
	if (!stream)
		return nullptr;

	if (start.totalNumberOfFrames() == 0 && (end.totalNumberOfFrames() == 0 || end == stream->getLength()))
		return makeLoopingAudioStream(static_cast<RewindableAudioStream *>(stream), loops);

	if (end.totalNumberOfFrames() == 0)
		end = stream->getLength();

	if (start >= end) {
		warning("makeLoopingAudioStream: start (%d) >= end (%d)", start.msecs(), end.msecs());
		delete stream;
		return nullptr;
	}

	return makeLoopingAudioStream(new SubSeekableAudioStream(stream, start, end, DisposeAfterUse::YES),
	                              loops);
}

// --- SubLoopingAudioStream ---

SubLoopingAudioStream::SubLoopingAudioStream(SeekableAudioStream *stream, uint loops,
                                             const Timestamp loopStart, const Timestamp loopEnd,
                                             DisposeAfterUse::Flag disposeAfterUse)
    : _parent(stream, disposeAfterUse), _loops(loops),
      _pos(0, (uint32)stream->getRate() * (stream->isStereo() ? 2 : 1)),
      _loopStart(convertTimeToStreamPos(loopStart, stream->getRate(), stream->isStereo())),
      _loopEnd(convertTimeToStreamPos(loopEnd, stream->getRate(), stream->isStereo())), _done(false) {
	if (!_parent->rewind())
		_done = true;
}

int SubLoopingAudioStream::readBuffer(int16 *buffer, const int numSamples) {
	int total = 0;
	while (!_done && total < numSamples) {
		int wanted = _loopEnd.frameDiff(_pos);
		if (wanted > numSamples - total)
			wanted = numSamples - total;
		if (wanted < 0)
			wanted = 0;

		const int read = _parent->readBuffer(buffer + total, wanted);
		_pos = _pos.addFrames(read);
		total += read;

		if (read < wanted && _parent->endOfData()) {
			// The stream ended before the loop end.
			_done = true;
			break;
		}
		if (_pos < _loopEnd)
			break;

		// At the loop end: one pass is over.
		if (_loops != 0 && --_loops == 0) {
			_done = true;
			break;
		}
		// An empty window has nothing to repeat; every further jump back would deliver nothing.
		if (_loopStart >= _loopEnd || !_parent->seek(_loopStart)) {
			_done = true;
			break;
		}
		_pos = _loopStart;
	}
	return total;
}

// --- SubSeekableAudioStream ---

SubSeekableAudioStream::SubSeekableAudioStream(SeekableAudioStream *parent, const Timestamp start,
                                               const Timestamp end, DisposeAfterUse::Flag disposeAfterUse)
    : _parent(parent, disposeAfterUse),
      _start(convertTimeToStreamPos(start, parent->getRate(), parent->isStereo())),
      _length(convertTimeToStreamPos(end - start, parent->getRate(), parent->isStereo())),
      _pos(0, (uint32)parent->getRate() * (parent->isStereo() ? 2 : 1)) {
	// A refused seek shows up as the wrapped stream's end on the first read.
	_parent->seek(_start);
}

int SubSeekableAudioStream::readBuffer(int16 *buffer, const int numSamples) {
	int wanted = _length.frameDiff(_pos);
	if (wanted > numSamples)
		wanted = numSamples;
	if (wanted <= 0)
		return 0;
	const int read = _parent->readBuffer(buffer, wanted);
	_pos = _pos.addFrames(read);
	return read;
}

bool SubSeekableAudioStream::endOfData() const {
	return _pos >= _length || _parent->endOfStream();
}

bool SubSeekableAudioStream::seek(const Timestamp &where) {
	_pos = convertTimeToStreamPos(where, getRate(), isStereo());
	if (_pos > _length) {
		_pos = _length;
		return false;
	}
	if (_parent->seek(_pos + _start))
		return true;
	_pos = _length;
	return false;
}

} // End of namespace Audio
