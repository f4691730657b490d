// Operations that every stream inherits: integer readers and writers, line reading, and copying part
// of a stream into memory.
#include "core/stream.h"

#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/memstream.h"
#include "core/textconsole.h"

namespace Common {

namespace {

// Writes the value in the byte order that put stores.
template <typename Value, void (*put)(void *, Value)> void writeInOrder(WriteStream &stream, Value value) {
	byte b[sizeof(Value)];
	put(b, value);
	stream.write(b, sizeof(Value));
}

// Reads a value in the byte order that get takes; bytes past the end of the stream read as 0.
template <typename Value, Value (*get)(const void *)> Value readInOrder(ReadStream &stream) {
	byte b[sizeof(Value)] = {};
	stream.read(b, sizeof(Value));
	return get(b);
}

} // End of anonymous namespace

void WriteStream::writeUint16LE(uint16 value) {
	writeInOrder<uint16, WRITE_LE_UINT16>(*this, value);
}

void WriteStream::writeUint16BE(uint16 value) {
	writeInOrder<uint16, WRITE_BE_UINT16>(*this, value);
}

void WriteStream::writeUint32LE(uint32 value) {
	writeInOrder<uint32, WRITE_LE_UINT32>(*this, value);
}

void WriteStream::writeUint32BE(uint32 value) {
	writeInOrder<uint32, WRITE_BE_UINT32>(*this, value);
}

void WriteStream::writeString(const String &str) {
	write(str.c_str(), str.size());
}

byte ReadStream::readByte() {
	byte b = 0;
	read(&b, 1);
	return b;
}

uint16 ReadStream::readUint16LE() {
	return readInOrder<uint16, READ_LE_UINT16>(*this);
}

uint16 ReadStream::readUint16BE() {
	return readInOrder<uint16, READ_BE_UINT16>(*this);
}

uint32 ReadStream::readUint32LE() {
	return readInOrder<uint32, READ_LE_UINT32>(*this);
}

uint32 ReadStream::readUint32BE() {
	return readInOrder<uint32, READ_BE_UINT32>(*this);
}

MemoryReadStream *ReadStream::readStream(uint32 dataSize) {
	// A count read from damaged data may be far larger than what the stream holds, so the block grows
	// with the data that really arrives instead of being taken whole up front.
	const uint32 kFirstPiece = 1 << 20;
	uint32 capacity = dataSize < kFirstPiece ? dataSize : kFirstPiece;
	byte *block = (byte *)malloc(capacity > 0 ? capacity : 1);
	if (!block) {
		warning("ReadStream::readStream: cannot allocate %u bytes", capacity);
		return nullptr;
	}
	uint32 got = read(block, capacity);
	while (got == capacity && capacity < dataSize) {
		uint32 grown = (dataSize - capacity > capacity) ? capacity * 2 : dataSize;
		byte *larger = (byte *)realloc(block, grown);
		if (!larger) {
			free(block);
			warning("ReadStream::readStream: cannot allocate %u bytes", grown);
			return nullptr;
		}
		block = larger;
		capacity = grown;
		got += read(block + got, capacity - got);
	}
	return new MemoryReadStream(block, got, DisposeAfterUse::YES);
}

char *SeekableReadStream::readLine(char *buf, uint bufSize) {
	if (bufSize == 0 || eos() || err())
		return nullptr;

	// The end is told by a read that delivered nothing, not by eos(): a buffered stream reports its
	// end together with the last byte it hands out, and that byte still belongs to the line.
	uint len = 0;
	byte c = 0;
	while (len + 1 < bufSize && c != '\n') {
		if (read(&c, 1) == 0) {
			if (err() || len == 0)
				return nullptr;
			break;
		}
		if (err())
			return nullptr;

		if (c == '\r') {
			// CR LF and a lone CR both end the line in LF; a byte after a lone CR begins the next line.
			byte next = 0;
			const uint32 got = read(&next, 1);
			if (err())
				return nullptr;
			if (got == 0)
				clearErr(); // the CR was the last byte: the finished line must not leave the stream at its
				            // end
			else if (next != '\n')
				seek(-1, SEEK_CUR);
			c = '\n';
		}
		buf[len++] = (char)c;
	}
	buf[len] = 0;
	return buf;
}

String SeekableReadStream::readLine() {
	String line;
	for (;;) {
		char piece[256];
		memset(piece, 0, sizeof(piece));
		if (!readLine(piece, sizeof(piece)))
			break;
		// Only the text before a zero byte is kept, but the line may still have ended behind that zero:
		// a stored LF is always the last byte of a piece, so look at the last non-zero byte.
		line += piece;
		int last = (int)sizeof(piece) - 1;
		while (last >= 0 && piece[last] == 0)
			--last;
		if (last >= 0 && piece[last] == '\n')
			break;
	}
	if (line.lastChar() == '\n')
		line.deleteLastChar();
	return line;
}

bool SeekableReadStream::seekTarget(int32 offset, int whence, int64 pos, int64 size, int64 &target) {
	switch (whence) {
		case SEEK_SET:
			target = offset;
			return true;
		case SEEK_CUR:
			target = pos + offset;
			return true;
		case SEEK_END:
			target = size + offset;
			return true;
		default:
			return false;
	}
}

} // End of namespace Common
