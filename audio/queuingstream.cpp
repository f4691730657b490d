// The queuing stream: a mutex-guarded queue of streams read in order on the audio thread. The queue's
// mutex is taken by every operation, always after the mixer's when on the audio thread; the producer
// takes only this one, so the two threads cannot deadlock on it.
#include "audio/queuingstream.h"

#include "audio/decoders/raw.h"
#include "core/disposable-ptr.h"
#include "core/mutex.h"
#include "core/queue.h"
#include "core/textconsole.h"

namespace Audio {

// The one implementation of the queue interface.
class QueuingAudioStreamImpl : public QueuingAudioStream {
public:
	QueuingAudioStreamImpl(int rate, bool stereo) : _rate(rate), _stereo(stereo), _finished(false) {}
	~QueuingAudioStreamImpl() override;

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	bool endOfData() const override {
		Common::StackLock lock(_mutex);
		return _queue.empty();
	}
	bool endOfStream() const override {
		Common::StackLock lock(_mutex);
		return _finished && _queue.empty();
	}

	void queueAudioStream(AudioStream *stream, DisposeAfterUse::Flag disposeAfterUse) override;
	void finish() override {
		Common::StackLock lock(_mutex);
		_finished = true;
	}
	uint numQueuedStreams() const override {
		Common::StackLock lock(_mutex);
		return _queue.size();
	}

private:
	// One queue entry: a stream and whether the queue deletes it.
	struct StreamHolder {
		AudioStream *_stream;
		DisposeAfterUse::Flag _disposeAfterUse;

		StreamHolder(AudioStream *stream, DisposeAfterUse::Flag disposeAfterUse)
		    : _stream(stream), _disposeAfterUse(disposeAfterUse) {}
	};

	// Removes the oldest entry, deleting its stream when it was queued with YES.
	void dropFront();

	const int _rate;
	const bool _stereo;
	bool _finished;                     // no more streams will come
	mutable Common::Mutex _mutex;       // guards _finished and _queue
	Common::Queue<StreamHolder> _queue; // oldest first
};

QueuingAudioStreamImpl::~QueuingAudioStreamImpl() {
	while (!_queue.empty())
		dropFront();
}

void QueuingAudioStreamImpl::dropFront() {
	const StreamHolder holder = _queue.pop();
	const Common::DisposablePtr<AudioStream> dropped(holder._stream, holder._disposeAfterUse);
}

void QueuingAudioStreamImpl::queueAudioStream(AudioStream *stream, DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream) {
		warning("QueuingAudioStreamImpl::queueAudioStream: null stream ignored");
		return;
	}
	if (stream->getRate() != _rate || stream->isStereo() != _stereo)
		error("QueuingAudioStreamImpl::queueAudioStream: stream has mismatched parameters");

	Common::StackLock lock(_mutex);
	_queue.push(StreamHolder(stream, disposeAfterUse));
}

int QueuingAudioStreamImpl::readBuffer(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	int done = 0;
	while (done < numSamples && !_queue.empty()) {
		AudioStream *stream = _queue.front()._stream;
		const int read = stream->readBuffer(buffer + done, numSamples - done);
		done += read;
		if (stream->endOfData())
			dropFront();
		else if (read == 0)
			break; // the stream has nothing now but has not ended: try again on the next call
	}
	return done;
}

void QueuingAudioStream::queueBuffer(byte *data, uint32 size, DisposeAfterUse::Flag disposeAfterUse,
                                     byte flags) {
	AudioStream *stream = makeRawStream(data, size, getRate(), flags, disposeAfterUse);
	if (stream)
		queueAudioStream(stream, DisposeAfterUse::YES);
}

QueuingAudioStream *makeQueuingAudioStream(int rate, bool stereo) {
	if (rate < 1) {
		warning("makeQueuingAudioStream: invalid sample rate %d", rate);
		return nullptr;
	}
	return new QueuingAudioStreamImpl(rate, stereo);
}

} // End of namespace Audio
