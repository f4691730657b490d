#include "files/gzip-stream.h"

#include <assert.h>
#include <string.h>

#include "core/endian.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Common {

namespace {

// zlib's window bits: 15 for the largest window; +32 lets inflate detect a gzip or zlib wrapper, +16
// makes deflate write a gzip wrapper.
const int kInflateWindowBits = MAX_WBITS + 32;
const int kDeflateWindowBits = MAX_WBITS + 16;
const int kDeflateMemLevel = 8;

// Forward seeks decompress into a scratch buffer of this size.
const uint32 kSkipChunk = 1024;

} // namespace

// GZipReadStream ---------------------------------------------------------------------------------------

GZipReadStream::GZipReadStream(SeekableReadStream *wrapped)
    : _wrapped(wrapped), _zlibErr(Z_OK), _pos(0), _origSize(0), _eos(false), _sizeKnown(false) {
	assert(_wrapped);
	memset(&_stream, 0, sizeof(_stream)); // zlib's default allocators

	// gzip data ends in ISIZE, the uncompressed length (modulo 2^32), little-endian. A value that an
	// int32 size cannot hold comes from broken data and is not taken.
	byte magic[2];
	_wrapped->seek(0, SEEK_SET);
	if (_wrapped->read(magic, 2) == 2 && READ_BE_UINT16(magic) == 0x1F8B) {
		byte trailer[4];
		if (_wrapped->seek(-4, SEEK_END) && _wrapped->read(trailer, 4) == 4) {
			const uint32 isize = READ_LE_UINT32(trailer);
			if (isize <= 0x7FFFFFFF) {
				_origSize = isize;
				_sizeKnown = true;
			}
		}
	}
	_wrapped->seek(0, SEEK_SET);

	_zlibErr = inflateInit2(&_stream, kInflateWindowBits);
	_stream.next_in = _buf;
	_stream.avail_in = 0;
}

GZipReadStream::~GZipReadStream() {
	inflateEnd(&_stream);
	delete _wrapped;
}

bool GZipReadStream::err() const {
	return _zlibErr != Z_OK && _zlibErr != Z_STREAM_END;
}

void GZipReadStream::clearErr() {
	_eos = false;
}

bool GZipReadStream::eos() const {
	return _eos;
}

int32 GZipReadStream::pos() const {
	return (int32)_pos;
}

int32 GZipReadStream::size() const {
	return (int32)_origSize;
}

uint32 GZipReadStream::read(void *dataPtr, uint32 dataSize) {
	_stream.next_out = (Bytef *)dataPtr;
	_stream.avail_out = dataSize;

	// With its input used up and the wrapped stream at its end, inflate cannot progress and reports
	// Z_BUF_ERROR, which ends the loop: truncated data shows as a failure.
	while (_zlibErr == Z_OK && _stream.avail_out > 0) {
		if (_stream.avail_in == 0 && !_wrapped->eos()) {
			_stream.next_in = _buf;
			_stream.avail_in = _wrapped->read(_buf, kBufferSize);
		}
		_zlibErr = inflate(&_stream, Z_NO_FLUSH);
	}

	const uint32 produced = dataSize - _stream.avail_out;
	_stream.next_out = nullptr;
	_stream.avail_out = 0;
	_pos += produced;
	if (_zlibErr == Z_STREAM_END && produced < dataSize)
		_eos = true;
	return produced;
}

bool GZipReadStream::seek(int32 offset, int whence) {
	// Only gzip data says how long it is; anything else would need a guess.
	if (whence == SEEK_END && !_sizeKnown)
		return false;
	int64 target;
	if (!seekTarget(offset, whence, _pos, _origSize, target))
		return false;
	if (target < 0 || target > 0x7FFFFFFF)
		return false;
	const uint32 goal = (uint32)target;

	if (goal < _pos) {
		// Deflate data cannot be decoded backwards: start again from the beginning.
		if (!_wrapped->seek(0, SEEK_SET))
			return false;
		_pos = 0;
		_eos = false;
		_zlibErr = inflateReset(&_stream);
		if (_zlibErr != Z_OK)
			return false;
		_stream.next_in = _buf;
		_stream.avail_in = 0;
	}

	// Decompress and drop the bytes up to the target. A short read means the data ended or failed
	// before it; the stream then stays where the data stopped.
	byte scratch[kSkipChunk];
	while (!err() && _pos < goal) {
		const uint32 step = MIN<uint32>(kSkipChunk, goal - _pos);
		if (read(scratch, step) < step)
			break;
	}
	if (_pos != goal)
		return false;

	_eos = false;
	return true;
}

// GZipWriteStream --------------------------------------------------------------------------------------

GZipWriteStream::GZipWriteStream(WriteStream *wrapped) : _wrapped(wrapped), _zlibErr(Z_OK) {
	assert(_wrapped);
	memset(&_stream, 0, sizeof(_stream)); // zlib's default allocators
	_zlibErr = deflateInit2(&_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kDeflateWindowBits, kDeflateMemLevel,
	                        Z_DEFAULT_STRATEGY);
	_stream.next_out = _buf;
	_stream.avail_out = kBufferSize;
	_stream.next_in = nullptr;
	_stream.avail_in = 0;
}

GZipWriteStream::~GZipWriteStream() {
	finalize();
	// A caller that checks err() after its own finalize() knows already; one that relied on the
	// destructor learns it here rather than not at all.
	if (_zlibErr != Z_STREAM_END || _wrapped->err())
		warning("GZipWriteStream: the compressed data could not be written completely");
	deflateEnd(&_stream);
	delete _wrapped;
}

bool GZipWriteStream::err() const {
	return (_zlibErr != Z_OK && _zlibErr != Z_STREAM_END) || _wrapped->err();
}

void GZipWriteStream::clearErr() {
	_wrapped->clearErr();
}

void GZipWriteStream::processData(int flushType) {
	while (_zlibErr == Z_OK && (_stream.avail_in > 0 || flushType == Z_FINISH)) {
		if (_stream.avail_out == 0) {
			if (_wrapped->write(_buf, kBufferSize) != kBufferSize) {
				_zlibErr = Z_ERRNO;
				break;
			}
			_stream.next_out = _buf;
			_stream.avail_out = kBufferSize;
		}
		_zlibErr = deflate(&_stream, flushType);
	}
}

uint32 GZipWriteStream::write(const void *dataPtr, uint32 dataSize) {
	if (err())
		return 0;

	_stream.next_in = (Bytef *)dataPtr;
	_stream.avail_in = dataSize;
	processData(Z_NO_FLUSH);
	const uint32 taken = dataSize - _stream.avail_in;
	// zlib must not keep a pointer into the caller's data beyond this call.
	_stream.next_in = nullptr;
	_stream.avail_in = 0;
	return taken;
}

void GZipWriteStream::finalize() {
	if (_zlibErr != Z_OK)
		return;

	processData(Z_FINISH);
	if (_zlibErr == Z_STREAM_END) {
		const uint32 pending = kBufferSize - _stream.avail_out;
		if (pending > 0 && _wrapped->write(_buf, pending) != pending)
			_zlibErr = Z_ERRNO;
		_stream.next_out = _buf;
		_stream.avail_out = kBufferSize;
	}
	_wrapped->finalize();
}

// Factories ----------------------------------------------------------------------------------------------

SeekableReadStream *wrapCompressedReadStream(SeekableReadStream *toBeWrapped) {
	if (!toBeWrapped)
		return nullptr;

	// Peek at the first two bytes and step back over exactly what was read.
	byte head[2];
	const uint32 got = toBeWrapped->read(head, 2);
	toBeWrapped->seek(-(int32)got, SEEK_CUR);
	if (got < 2)
		return toBeWrapped;

	const uint16 word = READ_BE_UINT16(head);
	const bool isGzip = word == 0x1F8B;
	// RFC 1950: method 8 (deflate) in the low nibble of the first byte, and the two bytes as a
	// big-endian number divisible by 31.
	const bool isZlib = (word & 0x0F00) == 0x0800 && word % 31 == 0;
	if (isGzip || isZlib)
		return new GZipReadStream(toBeWrapped);
	return toBeWrapped;
}

WriteStream *wrapCompressedWriteStream(WriteStream *toBeWrapped) {
	if (!toBeWrapped)
		return nullptr;
	return new GZipWriteStream(toBeWrapped);
}

bool uncompress(byte *dst, unsigned long *dstLen, const byte *src, unsigned long srcLen) {
	// zlib's own function of the same name, not this one.
	return ::uncompress(dst, dstLen, src, srcLen) == Z_OK;
}

ZlibInflater::ZlibInflater() : _stream(), _started(false) {}

ZlibInflater::~ZlibInflater() {
	if (_started)
		inflateEnd(&_stream);
}

uint32 ZlibInflater::inflateBlock(byte *dst, uint32 dstLen, const byte *src, uint32 srcLen) {
	// The head as zlib checks it; the deflate data after it is inflated raw.
	if (srcLen < 2)
		return 0;
	const uint16 head = READ_BE_UINT16(src);
	if ((head & 0x0F00) != 0x0800 || (head >> 12) > 7 || (head & 0x20) || head % 31 != 0)
		return 0;
	if (_started)
		inflateReset(&_stream);
	else if (inflateInit2(&_stream, -MAX_WBITS) == Z_OK)
		_started = true;
	else
		return 0;
	_stream.next_in = const_cast<byte *>(src + 2);
	_stream.avail_in = srcLen - 2;
	_stream.next_out = dst;
	_stream.avail_out = dstLen;
	::inflate(&_stream, Z_FINISH);
	return dstLen - _stream.avail_out;
}

} // End of namespace Common
