// The byte stream interfaces through which every file, archive member, memory buffer and compressed
// stream is read or written, with the integer readers and writers and line reading that all streams
// share. Memory, window and buffered implementations are in memstream.h, substream.h and
// bufferedstream.h.
//
// Flag rules every implementation keeps:
// - eos() turns true only after a read delivered fewer bytes than asked for because the data ended;
//   reading exactly up to the last byte leaves it false.
// - err() turns true when an operation failed for any other reason and stays so until clearErr().
// - clearErr() clears the end-of-stream flag and the error indicator of the underlying object.
// - A successful seek clears the end-of-stream flag.
// Seek origins are the C values SEEK_SET (0), SEEK_CUR (1) and SEEK_END (2).
#ifndef CORE_STREAM_H
#define CORE_STREAM_H

#include <stdio.h>

#include "core/dispose.h"
#include "core/str.h"
#include "core/types.h"

namespace Common {

class MemoryReadStream;

// The common base of readers and writers: error reporting.
class Stream {
public:
	virtual ~Stream() {}

	// True when an operation failed for a reason other than the end of the data.
	virtual bool err() const { return false; }
	// Clears the error indicator and the end-of-stream flag.
	virtual void clearErr() {}
};

// A sink of bytes.
class WriteStream : virtual public Stream {
public:
	// Hands on up to dataSize bytes; returns how many were accepted (fewer when there is no room).
	virtual uint32 write(const void *dataPtr, uint32 dataSize) = 0;
	// Passes buffered bytes on; false when that failed.
	virtual bool flush() { return true; }
	// Ends the output (flushes); check err() afterwards to learn whether everything was written.
	virtual void finalize() { flush(); }

	// The integer writers each make one write() and ignore how much of it was accepted.
	void writeByte(byte value) { write(&value, 1); }
	void writeUint16LE(uint16 value);
	void writeUint16BE(uint16 value);
	void writeUint32LE(uint32 value);
	void writeUint32BE(uint32 value);
	// Writes the characters of str (no terminating zero) with one write().
	void writeString(const String &str);
};

// A source of bytes.
class ReadStream : virtual public Stream {
public:
	// True once a read came up short because the data ended.
	virtual bool eos() const = 0;
	// Reads up to dataSize bytes into dataPtr; returns how many were delivered.
	virtual uint32 read(void *dataPtr, uint32 dataSize) = 0;

	// The integer readers each make one read(). The bytes a short read could not deliver count as 0,
	// so readByte() gives 0 at the end; callers consult eos() and err().
	byte readByte();
	uint16 readUint16LE();
	uint16 readUint16BE();
	uint32 readUint32LE();
	uint32 readUint32BE();

	// Reads up to dataSize bytes into a new memory stream that owns its block; a stream with less data
	// gives a shorter stream. Null when the memory could not be had.
	MemoryReadStream *readStream(uint32 dataSize);
};

// A source of bytes with a position that can be moved.
class SeekableReadStream : virtual public ReadStream {
public:
	// The current position in bytes from the start.
	virtual int32 pos() const = 0;
	// The number of bytes in the stream.
	virtual int32 size() const = 0;
	// Moves to offset from whence (SEEK_SET, SEEK_CUR or SEEK_END); false when the move was refused.
	virtual bool seek(int32 offset, int whence = SEEK_SET) = 0;
	// Moves offset bytes forward; returns what seek() returned. An offset beyond the reach of a
	// position (above 2^31 - 1) is refused with false rather than turned into a step backwards.
	virtual bool skip(uint32 offset) { return offset <= 0x7FFFFFFF && seek((int32)offset, SEEK_CUR); }
	// The next size bytes where the stream holds them in memory, so that a reader of a whole block can use
	// them in place instead of reading them; the position does not move. Null when the stream does not
	// hold them so (a file, masked bytes, fewer than size left): they are then to be read.
	virtual const byte *peek(uint32 /* size */) const { return nullptr; }

	// Reads one line into buf, ending it in a single LF whether the data had LF, CR LF or a lone CR,
	// followed by a terminating zero. A line longer than bufSize - 1 bytes comes back in pieces, and a
	// last line without an ending comes back as it is. Null (buf untouched) when eos() or err() was
	// already set or the data ended before the first byte; null also on a read error or bufSize 0.
	virtual char *readLine(char *buf, uint bufSize);
	// Reads one line of any length without its ending (LF, CR LF or CR). Empty at the end of the
	// data; eos() tells that apart from an empty line.
	virtual String readLine();

protected:
	// Where a seek by offset from whence lands in a stream of size bytes standing at pos, 64 bits wide
	// so that no offset overflows; each stream then checks the target against its own bounds. False,
	// target untouched, for an origin other than SEEK_SET, SEEK_CUR and SEEK_END.
	static bool seekTarget(int32 offset, int whence, int64 pos, int64 size, int64 &target);
};

} // End of namespace Common

// readStream() hands out memory streams; make that type complete for every user of the interfaces.
#include "core/memstream.h"

#endif
