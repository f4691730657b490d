// Streams over blocks of memory: a seekable reader (archives hand out their members this way) and a
// writer into a block of fixed size.
#ifndef CORE_MEMSTREAM_H
#define CORE_MEMSTREAM_H

#include "core/disposable-ptr.h"
#include "core/stream.h"

namespace Common {

// Reads a block of memory; never reports an error.
class MemoryReadStream : public SeekableReadStream {
public:
	// Reads the dataSize bytes at dataPtr. With YES the block must come from malloc and is freed
	// with free when the stream is destroyed.
	MemoryReadStream(const byte *dataPtr, uint32 dataSize,
	                 DisposeAfterUse::Flag disposeMemory = DisposeAfterUse::NO)
	    : _ptrOrig(dataPtr, disposeMemory), _ptr(dataPtr), _size(dataSize), _pos(0), _encbyte(0),
	      _eos(false) {}

	// Bytes read from now on are XORed with value, so data masked with one byte reads back plain;
	// 0 switches the masking off.
	void setXorByte(byte value) { _encbyte = value; }

	void clearErr() override { _eos = false; }
	bool eos() const override { return _eos; }
	// Delivers what is left up to dataSize bytes; a short read sets the end-of-stream flag.
	uint32 read(void *dataPtr, uint32 dataSize) override;
	int32 pos() const override { return (int32)_pos; }
	int32 size() const override { return (int32)_size; }
	// False, with nothing changed, for a target outside 0..size() or an unknown origin.
	bool seek(int32 offset, int whence = SEEK_SET) override;
	const byte *peek(uint32 size) const override {
		return !_encbyte && size <= _size - _pos ? _ptr : nullptr;
	}

private:
	const DisposablePtr<const byte, DisposeByFree> _ptrOrig;
	const byte *_ptr;
	const uint32 _size;
	uint32 _pos;
	byte _encbyte;
	bool _eos;
};

// Writes into a block of fixed size that the caller owns; bytes beyond its end are dropped.
class MemoryWriteStream : public WriteStream {
public:
	MemoryWriteStream(byte *buf, uint32 len) : _ptr(buf), _bufSize(len), _pos(0) {}

	// Copies what fits of dataSize bytes; returns that count (0 once the block is full, no flag set).
	uint32 write(const void *dataPtr, uint32 dataSize) override;

private:
	byte *_ptr;
	const uint32 _bufSize;
	uint32 _pos;
};

} // End of namespace Common

#endif
