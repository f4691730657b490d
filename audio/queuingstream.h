// A stream that plays other streams back to back and is fed while it plays: a producer thread queues
// streams or raw sample buffers, the mixer reads on the audio thread, and the producer finally says
// that nothing more will come. Video decoders feed their sound through it.
#ifndef AUDIO_QUEUINGSTREAM_H
#define AUDIO_QUEUINGSTREAM_H

#include "audio/audiostream.h"
#include "core/dispose.h"
#include "core/types.h"

namespace Audio {

// The queue interface. Every queued stream must have the queue's rate and channel count. Queuing,
// finish() and the queries are safe against a concurrent readBuffer().
class QueuingAudioStream : public AudioStream {
public:
	// Appends stream; with YES the queue deletes it once played (or with the queue). A stream of another
	// rate or channel count is fatal; a null stream is ignored with a warning.
	virtual void queueAudioStream(AudioStream *stream,
	                              DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES) = 0;

	// Marks that no more streams will be queued: once the queue runs empty the stream has ended.
	virtual void finish() = 0;

	// The number of streams queued and not yet played to their end.
	virtual uint numQueuedStreams() const = 0;

	// Queues size bytes of raw PCM at data in the layout of the raw format flags (whose stereo bit must
	// match the queue) at the queue's rate. With YES the buffer is freed with free() once played, so it
	// must come from malloc/realloc; with NO it stays the caller's and must outlive its playing.
	void queueBuffer(byte *data, uint32 size, DisposeAfterUse::Flag disposeAfterUse, byte flags);
};

// A new, empty, unfinished queue of that rate and channel count, owned by the caller until handed over.
// Null with a warning for a rate below 1.
QueuingAudioStream *makeQueuingAudioStream(int rate, bool stereo);

} // End of namespace Audio

#endif
