// Window streams.
#include "core/substream.h"

namespace Common {

void SubReadStream::clearErr() {
	_eos = false;
	_parentStream->clearErr();
}

uint32 SubReadStream::read(void *dataPtr, uint32 dataSize) {
	if (_end - _pos < dataSize) {
		_eos = true;
		dataSize = _end - _pos;
	}
	uint32 got = _parentStream->read(dataPtr, dataSize);
	_eos |= _parentStream->eos();
	_pos += got;
	return got;
}

SeekableSubReadStream::SeekableSubReadStream(SeekableReadStream *parentStream, uint32 begin, uint32 end,
                                             DisposeAfterUse::Flag disposeParentStream)
    : SubReadStream(parentStream, end < begin ? begin : end, disposeParentStream),
      _seekableParent(parentStream), _begin(begin) {
	_pos = begin;
	// A parent that cannot reach begin would hand out bytes from elsewhere: the window is empty then.
	if (begin > 0x7FFFFFFF || !_seekableParent->seek((int32)begin, SEEK_SET))
		_end = begin;
}

bool SeekableSubReadStream::seek(int32 offset, int whence) {
	// Positions in the window count from begin; the parent's count from its own start.
	int64 target;
	if (!seekTarget(offset, whence, (int64)_pos - _begin, (int64)_end - _begin, target))
		return false;
	target += _begin;
	if (target < (int64)_begin || target > (int64)_end)
		return false;
	if (!_seekableParent->seek((int32)target, SEEK_SET))
		return false;
	_pos = (uint32)target;
	_eos = false;
	return true;
}

} // End of namespace Common
