// Streams that compress and decompress on the fly over another stream, with zlib doing the work. Saves
// are written as gzip data and read back whether they are gzip, zlib or plain; video decoders inflate
// their blocks one at a time.
#ifndef FILES_GZIP_STREAM_H
#define FILES_GZIP_STREAM_H

#include <zlib.h>

#include "core/stream.h"
#include "core/types.h"

namespace Common {

// Inflates gzip or zlib data read from the wrapped stream, which it owns. zlib failures (corrupt or
// truncated data) show in err() and survive clearErr(); only a backward seek, which restarts the
// decompression, clears them.
class GZipReadStream : public SeekableReadStream {
public:
	enum { kBufferSize = 16384 };

	// Takes ownership of the non-null stream; the compressed data starts at its position 0.
	explicit GZipReadStream(SeekableReadStream *wrapped);
	~GZipReadStream() override;

	// True when zlib reported a failure (corrupt or truncated data, or it could not be set up).
	bool err() const override;
	// Clears the end-of-stream flag only.
	void clearErr() override;
	bool eos() const override;
	// Returns the decompressed bytes delivered; fewer at the end of the data or on a zlib failure.
	uint32 read(void *dataPtr, uint32 dataSize) override;
	// Decompressed bytes delivered so far.
	int32 pos() const override;
	// The uncompressed size from the gzip trailer; 0 for zlib data, which does not carry it.
	int32 size() const override;
	// Moves by decompressing: forward skips bytes, backward restarts from the start of the data.
	// False, position unchanged, for a negative target, for SEEK_END on zlib data (its size is not
	// known) and for an unknown origin; false when the restart fails; false, at the end of the data,
	// when the data ends (or fails) before the target.
	bool seek(int32 offset, int whence = SEEK_SET) override;

private:
	byte _buf[kBufferSize];
	SeekableReadStream *_wrapped;
	z_stream _stream;
	int _zlibErr;
	uint32 _pos;
	uint32 _origSize;
	bool _eos;
	bool _sizeKnown; // the data is gzip and its trailer was read
};

// Deflates everything written into gzip data (header and trailer included) for the wrapped stream,
// which it owns. Bytes reach the wrapped stream in whole buffers, the rest at finalize().
class GZipWriteStream : public WriteStream {
public:
	enum { kBufferSize = 16384 };

	// Takes ownership of the non-null stream.
	explicit GZipWriteStream(WriteStream *wrapped);
	// Finalizes when the caller did not (warning when that fails), then deletes the wrapped stream.
	~GZipWriteStream() override;

	// True when zlib failed, the wrapped stream refused bytes, or the wrapped stream reports an error.
	bool err() const override;
	// Clears the wrapped stream's error only; a failure of this stream stays.
	void clearErr() override;
	// Returns the bytes taken; 0 after a failure and after finalize().
	uint32 write(const void *dataPtr, uint32 dataSize) override;
	// Ends the gzip data and finalizes the wrapped stream; check err() afterwards to learn whether
	// all of it was written. A second call does nothing.
	void finalize() override;

private:
	byte _buf[kBufferSize];
	WriteStream *_wrapped;
	z_stream _stream;
	int _zlibErr;

	// Runs deflate with the flush mode until the input is used up (or, for Z_FINISH, until the end of
	// the gzip data), writing each full output buffer to the wrapped stream.
	void processData(int flushType);
};

// A decompressing stream over the stream when the data at its position starts like gzip or zlib data
// (the new stream owns it); otherwise the stream itself, its position where it was. Null gives null.
SeekableReadStream *wrapCompressedReadStream(SeekableReadStream *toBeWrapped);

// A new gzip-compressing stream that owns the stream; null gives null.
WriteStream *wrapCompressedWriteStream(WriteStream *toBeWrapped);

// Inflates the zlib data of srcLen bytes at src into dst, which has room for *dstLen bytes; *dstLen
// becomes the count produced. False when zlib reports any failure (corrupt data, too little room).
bool uncompress(byte *dst, unsigned long *dstLen, const byte *src, unsigned long srcLen);

// Inflates zlib blocks one after another, as uncompress does, with one zlib state kept from block to
// block for readers that inflate a block per frame.
class ZlibInflater {
public:
	ZlibInflater();
	~ZlibInflater();
	ZlibInflater(const ZlibInflater &) = delete;
	ZlibInflater &operator=(const ZlibInflater &) = delete;

	// Inflates the zlib block of srcLen bytes at src into dst, which has room for dstLen bytes, as far as
	// the data and the room go; returns the count produced. A head that zlib refuses (not deflate, a
	// window over 32 KiB, a preset dictionary, wrong check bits) produces nothing. The Adler-32 trailer
	// is not checked: uncompress too leaves what it inflated when the trailer is wrong.
	uint32 inflateBlock(byte *dst, uint32 dstLen, const byte *src, uint32 srcLen);

private:
	z_stream _stream;
	bool _started;
};

} // End of namespace Common

#endif
