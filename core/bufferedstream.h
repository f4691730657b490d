// Read buffers in front of another stream: many small reads (single bytes of a bit reader) become
// reads of a whole buffer from the parent. Requests larger than the buffer go to the parent directly.
#ifndef CORE_BUFFEREDSTREAM_H
#define CORE_BUFFEREDSTREAM_H

#include "core/disposable-ptr.h"
#include "core/stream.h"

namespace Common {

// A buffer of a fixed capacity in front of a parent stream; its flags follow the parent's.
class BufferedReadStream : virtual public ReadStream {
public:
	// With YES the parent is deleted together with the buffer.
	BufferedReadStream(ReadStream *parentStream, uint32 bufSize,
	                   DisposeAfterUse::Flag disposeParentStream = DisposeAfterUse::NO);
	~BufferedReadStream() override;

	// The parent's error state.
	bool err() const override { return _parentStream->err(); }
	// Clears the parent's flags.
	void clearErr() override { _parentStream->clearErr(); }
	// True once the buffer is used up and the parent has reported its end.
	bool eos() const override { return (_pos == _bufSize) && _parentStream->eos(); }
	// Delivers up to dataSize bytes; fewer when the parent delivered fewer.
	uint32 read(void *dataPtr, uint32 dataSize) override;

protected:
	DisposablePtr<ReadStream> _parentStream;
	byte *_buf;
	uint32 _pos;         // next byte of the buffer to hand out
	uint32 _bufSize;     // valid bytes in the buffer
	uint32 _realBufSize; // capacity of the buffer
};

// A buffer in front of a seekable parent, itself seekable. A relative seek that stays inside the
// buffer does not touch the parent.
class BufferedSeekableReadStream : public BufferedReadStream, public SeekableReadStream {
public:
	BufferedSeekableReadStream(SeekableReadStream *parentStream, uint32 bufSize,
	                           DisposeAfterUse::Flag disposeParentStream = DisposeAfterUse::NO);

	// The reader's position: the parent's less the bytes still waiting in the buffer.
	int32 pos() const override { return _seekableParent->pos() - (int32)(_bufSize - _pos); }
	int32 size() const override { return _seekableParent->size(); }
	// Moves inside the buffer when it can, else seeks the parent and empties the buffer; false, with
	// the position unchanged, when the parent refused.
	bool seek(int32 offset, int whence = SEEK_SET) override;

protected:
	SeekableReadStream *_seekableParent; // the same object as _parentStream
};

} // End of namespace Common

#endif
