#include "graphics/jpeg_huffman.h"

#include <stdlib.h>
#include <string.h>

#include "core/debug.h"

namespace Graphics {

namespace {

const byte kMarkerDNL = 0xDC; // number of lines: the only marker that may end a scan early
const uint32 kNotEnded = 0xFFFFFFFF;

} // End of anonymous namespace

void JPEGHuffmanTable::buildDecoder() {
	memset(lookup, 0, sizeof(lookup));
	memset(fastCoefficient, 0, sizeof(fastCoefficient));
	for (int len = 0; len <= kMaxLength; ++len) {
		maxCode[len] = -1;
		firstIndex[len] = 0;
	}
	maxLength = 0;

	// Codes of one length are consecutive, so the first of them tells where their values start.
	for (uint i = 0; i < count; ++i) {
		const uint len = sizes[i];
		const int32 code = codes[i];
		if (maxCode[len] < 0)
			firstIndex[len] = code - (int32)i;
		maxCode[len] = code;
		maxLength = (uint8)len;

		// A short code fills every look-up entry whose leading len bits are the code.
		if (len <= kLookupBits) {
			const uint shift = kLookupBits - len;
			const uint first = (uint)code << shift;
			const uint16 entry = (uint16)(len << 8 | values[i]);
			for (uint j = 0; j < (1u << shift); ++j)
				lookup[first + j] = entry;

			// With an AC table's value rrrrssss, ssss extra bits follow the code: a coefficient whose
			// top bit 0 makes it negative.
			const uint size = values[i] & 0x0F;
			if (len + size <= kLookupBits) {
				for (uint j = 0; j < (1u << shift); ++j) {
					int32 coefficient = 0;
					if (size) {
						coefficient = (int32)(j >> (shift - size));
						if (!(coefficient >> (size - 1)))
							coefficient -= (1 << size) - 1;
					}
					fastCoefficient[first + j] =
					    (int32)((uint32)coefficient << 16) | values[i] << 8 | (int32)(len + size);
				}
			}
		}
	}
}

JPEGBitReader::JPEGBitReader()
    : _str(nullptr), _chunk(_smallChunk), _chunkCapacity(kSmallChunkSize), _chunkStart(0), _chunkLen(0),
      _chunkPos(0), _streamEnded(false), _bitBuf(0), _bitCount(0), _fetched(0), _atMarker(false),
      _endedAt(kNotEnded), _ended(false) {
	memset(_posOf, 0, sizeof(_posOf));
}

JPEGBitReader::~JPEGBitReader() {
	if (_chunk != _smallChunk)
		free(_chunk);
}

void JPEGBitReader::start(Common::SeekableReadStream *str) {
	if (_chunk == _smallChunk) {
		byte *large = (byte *)malloc(kChunkSize);
		if (large) {
			_chunk = large;
			_chunkCapacity = kChunkSize;
		}
	}
	_str = str;
	_chunkStart = str->pos();
	_chunkLen = _chunkPos = 0;
	_streamEnded = false;
	_bitBuf = 0;
	_bitCount = 0;
	_fetched = 0;
	_atMarker = false;
	_endedAt = kNotEnded;
	_ended = false;
}

void JPEGBitReader::finish() {
	if (dataEnded()) {
		// As after a read past the last byte.
		_str->seek(0, SEEK_END);
		_str->readByte();
		return;
	}
	const uint32 next = consumedBytes();
	_str->seek(next == _fetched ? chunkPosition() : _posOf[next % kPosRing]);
}

void JPEGBitReader::alignToByte() {
	const uint32 next = consumedBytes();
	const int32 pos = next == _fetched ? chunkPosition() : _posOf[next % kPosRing];
	_bitBuf = 0;
	_bitCount = 0;
	_fetched = next;
	_atMarker = false;
	if (_endedAt >= next)
		_endedAt = kNotEnded;
	seekChunk(pos);
}

byte JPEGBitReader::readRawByte() {
	byte b = 0;
	if (!nextRaw(b))
		_ended = true;
	return b;
}

void JPEGBitReader::seekChunk(int32 pos) {
	if (pos >= _chunkStart && pos <= _chunkStart + (int32)_chunkLen) {
		_chunkPos = (uint32)(pos - _chunkStart);
		return;
	}
	_str->seek(pos);
	_chunkStart = pos;
	_chunkLen = _chunkPos = 0;
	_streamEnded = false;
}

bool JPEGBitReader::nextRaw(byte &b) {
	if (_chunkPos == _chunkLen) {
		if (_streamEnded)
			return false;
		_chunkStart += (int32)_chunkLen;
		_chunkPos = 0;
		_chunkLen = _str->read(_chunk, _chunkCapacity);
		if (_chunkLen == 0) {
			_streamEnded = true;
			return false;
		}
	}
	b = _chunk[_chunkPos++];
	return true;
}

void JPEGBitReader::pushByte(byte b, int32 from) {
	_posOf[_fetched % kPosRing] = from;
	_bitBuf |= (uint64)b << (56 - _bitCount);
	_bitCount += 8;
	++_fetched;
}

void JPEGBitReader::fillBytes() {
	while (_bitCount <= kFillLimit) {
		if (_chunkPos < _chunkLen && _chunk[_chunkPos] != 0xFF) {
			_posOf[_fetched % kPosRing] = chunkPosition();
			_bitBuf |= (uint64)_chunk[_chunkPos++] << (56 - _bitCount);
			_bitCount += 8;
			++_fetched;
		} else if (_atMarker || !fillSlow()) {
			return;
		}
	}
}

bool JPEGBitReader::fillSlow() {
	const int32 at = chunkPosition();
	byte b;
	if (!nextRaw(b)) {
		// Beyond the end the data reads as 0; the first such byte marks where it ended.
		if (_endedAt == kNotEnded)
			_endedAt = _fetched;
		pushByte(0, at);
		return true;
	}
	if (b != 0xFF) {
		// The first byte of a new chunk.
		pushByte(b, at);
		return true;
	}

	// 0xFF 0x00 is a data byte 0xFF; 0xFF as the stream's last byte is data too.
	byte next;
	if (!nextRaw(next)) {
		if (_endedAt == kNotEnded)
			_endedAt = _fetched;
		pushByte(0xFF, at);
		return true;
	}
	if (next == 0) {
		pushByte(0xFF, at);
		return true;
	}

	// A marker: the look-ahead waits before its 0xFF.
	seekChunk(at);
	_atMarker = true;
	return false;
}

void JPEGBitReader::fetchByte() {
	const int32 at = chunkPosition();
	byte b = 0;
	if (!nextRaw(b)) {
		if (_endedAt == kNotEnded)
			_endedAt = _fetched;
		pushByte(0, at);
		return;
	}
	if (b == 0xFF) {
		// The byte after a 0xFF is dropped: stuffing, or a marker the data should not hold, whose
		// 0xFF then counts as data.
		byte next;
		if (!nextRaw(next)) {
			if (_endedAt == kNotEnded)
				_endedAt = _fetched;
		} else if (next == kMarkerDNL) {
			debug("DNL marker detected: terminate scan");
		} else if (next != 0) {
			debug("Error: marker 0x%02X read in entropy data", next);
		}
	}
	_atMarker = false;
	pushByte(b, at);
}

uint JPEGBitReader::getBit() {
	if (_bitCount == 0) {
		fill();
		if (_bitCount == 0)
			fetchByte();
	}
	const uint bit = (uint)(_bitBuf >> 63);
	skipBits(1);
	return bit;
}

uint32 JPEGBitReader::getBitsSlow(uint numBits) {
	uint32 v = 0;
	for (uint i = 0; i < numBits; ++i)
		v = (v << 1) | getBit();
	return v;
}

int JPEGBitReader::decodeLong(const JPEGHuffmanTable &t) {
	const uint32 bits = peekBits(JPEGHuffmanTable::kMaxLength);
	for (uint len = JPEGHuffmanTable::kLookupBits + 1; len <= t.maxLength; ++len) {
		const int32 code = (int32)(bits >> (JPEGHuffmanTable::kMaxLength - len));
		if (code <= t.maxCode[len]) {
			const int32 index = code - t.firstIndex[len];
			if (index < 0 || index >= t.count)
				return -1;
			skipBits(len);
			return t.values[index];
		}
	}
	return -1;
}

int JPEGBitReader::decodeSlow(const JPEGHuffmanTable &t) {
	// One bit at a time, so that no bit past the code is fetched. A code of len bits that fails every
	// shorter length is at least the first code of its length, so only the largest needs comparing.
	int32 code = 0;
	for (uint len = 1; len <= t.maxLength; ++len) {
		code = (code << 1) | (int32)getBit();
		if (code <= t.maxCode[len]) {
			const int32 index = code - t.firstIndex[len];
			return index >= 0 && index < t.count ? t.values[index] : -1;
		}
	}
	return -1;
}

} // End of namespace Graphics
