// Buffered streams.
#include "core/bufferedstream.h"

#include <string.h>

namespace Common {

BufferedReadStream::BufferedReadStream(ReadStream *parentStream, uint32 bufSize,
                                       DisposeAfterUse::Flag disposeParentStream)
    : _parentStream(parentStream, disposeParentStream), _buf(new byte[bufSize]), _pos(0), _bufSize(0),
      _realBufSize(bufSize) {}

BufferedReadStream::~BufferedReadStream() {
	delete[] _buf;
}

uint32 BufferedReadStream::read(void *dataPtr, uint32 dataSize) {
	byte *out = (byte *)dataPtr;
	uint32 already = 0;
	const uint32 left = _bufSize - _pos;

	if (dataSize > left) {
		if (left > 0) {
			memcpy(out, _buf + _pos, left);
			_pos = _bufSize;
			already = left;
			out += left;
			dataSize -= left;
		}
		// A large request would only be copied twice through the buffer. Afterwards the buffer no
		// longer holds the bytes just before the reader, so it must not serve a seek backwards.
		if (dataSize > _realBufSize) {
			_pos = _bufSize = 0;
			return already + _parentStream->read(out, dataSize);
		}

		_bufSize = _parentStream->read(_buf, _realBufSize);
		_pos = 0;
		if (dataSize > _bufSize)
			dataSize = _bufSize;
	}

	if (dataSize > 0)
		memcpy(out, _buf + _pos, dataSize);
	_pos += dataSize;
	return already + dataSize;
}

BufferedSeekableReadStream::BufferedSeekableReadStream(SeekableReadStream *parentStream, uint32 bufSize,
                                                       DisposeAfterUse::Flag disposeParentStream)
    : BufferedReadStream(parentStream, bufSize, disposeParentStream), _seekableParent(parentStream) {}

bool BufferedSeekableReadStream::seek(int32 offset, int whence) {
	if (whence == SEEK_CUR) {
		const int64 inBuffer = (int64)_pos + offset;
		if (inBuffer >= 0 && inBuffer <= (int64)_bufSize) {
			_pos = (uint32)inBuffer;
			return true;
		}
		// The parent stands ahead of the reader by the bytes still in the buffer.
		const int64 parentOffset = (int64)offset - (int64)(_bufSize - _pos);
		if (parentOffset < INT32_MIN || parentOffset > INT32_MAX)
			return false;
		offset = (int32)parentOffset;
	}
	// A refused seek leaves the parent where it was, so the buffer stays valid and the reader keeps
	// its place.
	if (!_seekableParent->seek(offset, whence))
		return false;
	_pos = _bufSize = 0; // the old bytes lie elsewhere now, so no later seek may land in them
	return true;
}

} // End of namespace Common
