// Windows onto part of another stream: the next bytes of a plain stream, or a range [begin, end) of a
// seekable one (the IFF reader limits every chunk this way).
#ifndef CORE_SUBSTREAM_H
#define CORE_SUBSTREAM_H

#include "core/disposable-ptr.h"
#include "core/stream.h"

namespace Common {

// Reads at most the next end bytes of its parent. It never moves the parent, so nothing else may read
// or seek the parent while the window is in use.
class SubReadStream : virtual public ReadStream {
public:
	// With YES the parent is deleted together with the window.
	SubReadStream(ReadStream *parentStream, uint32 end,
	              DisposeAfterUse::Flag disposeParentStream = DisposeAfterUse::NO)
	    : _parentStream(parentStream, disposeParentStream), _pos(0), _end(end), _eos(false) {}

	// The parent's error state.
	bool err() const override { return _parentStream->err(); }
	// Clears the window's end-of-stream flag and the parent's flags.
	void clearErr() override;
	bool eos() const override { return _eos; }
	// Reads from the parent up to the window's end; a read that reaches past it, or a parent that
	// runs out first, sets the end-of-stream flag.
	uint32 read(void *dataPtr, uint32 dataSize) override;

protected:
	DisposablePtr<ReadStream> _parentStream;
	uint32 _pos; // bytes read so far; in a seekable window the absolute position in the parent
	uint32 _end; // where the window ends, counted as _pos is
	bool _eos;
};

// The range [begin, end) of a seekable parent, itself seekable; positions are relative to begin.
class SeekableSubReadStream : public SubReadStream, public SeekableReadStream {
public:
	// Moves the parent to begin. An end before begin, or a parent that refuses to move to begin,
	// makes the window empty.
	SeekableSubReadStream(SeekableReadStream *parentStream, uint32 begin, uint32 end,
	                      DisposeAfterUse::Flag disposeParentStream = DisposeAfterUse::NO);

	int32 pos() const override { return (int32)(_pos - _begin); }
	int32 size() const override { return (int32)(_end - _begin); }
	// Moves within the window and the parent with it; false, with nothing changed, for a target
	// outside 0..size() or an unknown origin, or the parent's failure.
	bool seek(int32 offset, int whence = SEEK_SET) override;

protected:
	SeekableReadStream *_seekableParent; // the same object as _parentStream
	uint32 _begin;
};

} // End of namespace Common

#endif
