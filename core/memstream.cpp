// Memory block streams.
#include "core/memstream.h"

#include <string.h>

namespace Common {

uint32 MemoryReadStream::read(void *dataPtr, uint32 dataSize) {
	if (_size - _pos < dataSize) {
		_eos = true;
		dataSize = _size - _pos;
	}
	if (dataSize == 0)
		return 0;
	memcpy(dataPtr, _ptr, dataSize);
	if (_encbyte) {
		byte *out = (byte *)dataPtr;
		for (uint32 i = 0; i < dataSize; ++i)
			out[i] ^= _encbyte;
	}
	_ptr += dataSize;
	_pos += dataSize;
	return dataSize;
}

bool MemoryReadStream::seek(int32 offset, int whence) {
	int64 target;
	if (!seekTarget(offset, whence, _pos, _size, target))
		return false;
	// A position past the block would let the next read copy memory that is not ours.
	if (target < 0 || target > (int64)_size)
		return false;
	_pos = (uint32)target;
	_ptr = _ptrOrig.get() + _pos;
	_eos = false;
	return true;
}

uint32 MemoryWriteStream::write(const void *dataPtr, uint32 dataSize) {
	if (_bufSize - _pos < dataSize)
		dataSize = _bufSize - _pos;
	if (dataSize == 0)
		return 0;
	memcpy(_ptr, dataPtr, dataSize);
	_ptr += dataSize;
	_pos += dataSize;
	return dataSize;
}

} // End of namespace Common
