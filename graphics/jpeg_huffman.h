// The entropy-coded data of a baseline JPEG scan: a bit reader that takes the stream a chunk at a time
// (dropping the 0x00 stuffed after every 0xFF) and canonical Huffman tables that decode a symbol with
// one look-up for codes of up to 9 bits.
#ifndef GRAPHICS_JPEG_HUFFMAN_H
#define GRAPHICS_JPEG_HUFFMAN_H

#include "core/endian.h"
#include "core/stream.h"
#include "core/types.h"

namespace Graphics {

// One canonical Huffman table of a DHT segment: the codes in the file's order (by length), and what
// the decoder derives from them.
struct JPEGHuffmanTable {
	enum {
		kMaxCodes = 255,
		kMaxLength = 16,
		kLookupBits = 9 // codes up to this long decode with one look-up
	};

	uint8 count;
	byte values[kMaxCodes];
	byte sizes[kMaxCodes];
	uint16 codes[kMaxCodes];

	// Indexed by the next 9 bits of the data:  llll vvvvvvvv  (length of the code in bits, 1..9, and its
	// value), or 0 when the bits start with no code of up to 9 bits.
	uint16 lookup[1 << kLookupBits];
	// Indexed by the next 9 bits when they hold a code and the ssss extra bits of its coefficient (the
	// code's value taken as rrrrssss, an AC run and size; a DC value is its size alone):
	// vvvvvvvvvvvvvvvv rrrrssss nnnnnnnn  (the coefficient, the code's value and the bits of code and extra
	// bits together); 0 when they do not.
	int32 fastCoefficient[1 << kLookupBits];
	// Per code length: the largest code (-1 when there is none), and the place in values of the code
	// whose value is code - firstIndex[length].
	int32 maxCode[kMaxLength + 1];
	int32 firstIndex[kMaxLength + 1];
	uint8 maxLength; // of the longest code; 0 for an empty table

	// Derives lookup, maxCode, firstIndex and maxLength from count, values, sizes and codes, which must
	// be a prefix code whose sizes rise.
	void buildDecoder();
};

// Bits of entropy-coded data, most significant first. Runs of data between markers are taken into a
// 64-bit accumulator several bytes ahead of the decoder; a marker stops the look-ahead, so that bits
// beyond it are fetched (and the marker reported) only when the decoder really asks for them, as a
// reader taking one byte at a time would. Past the end of the stream the data reads as 0 bits.
class JPEGBitReader {
public:
	JPEGBitReader();
	~JPEGBitReader();

	JPEGBitReader(const JPEGBitReader &) = delete;
	JPEGBitReader &operator=(const JPEGBitReader &) = delete;

	// Starts reading the stream (not owned) at its position, with no bits taken.
	void start(Common::SeekableReadStream *str);
	// Puts the stream right after the last byte the decoder took bits from (with its stuffing), and at
	// its end with the end-of-stream flag set when the decoder went past the end.
	void finish();

	// The value of the next code of the table, -1 when the data starts with none of its codes.
	inline int decodeHuffman(const JPEGHuffmanTable &t);
	// The next numBits (up to 16) bits as an unsigned number; 0 bits give 0.
	inline uint32 getBits(uint numBits);
	// The fastCoefficient entry of the next bits (none taken); 0 when there is none or fewer bits are at
	// hand.
	inline int32 peekFastCoefficient(const JPEGHuffmanTable &t);
	// Takes n (up to 16) bits that a peek has shown to be there.
	void skipBits(uint n) {
		_bitBuf <<= n;
		_bitCount -= n;
	}
	// For loops that decode from the accumulator held in registers: tops it up when it holds fewer
	// bits than the longest code, then gives it and the number of its top bits that are the next data
	// (the bits below them are 0). The loop takes bits by shifting them out of its copy at the top, and
	// puts the copy back with keepHeld().
	inline void topUp();
	// Tops the accumulator up as far as it goes: for the start of a data unit, so that most units find
	// all their bits there.
	void fillUp() { fill(); }
	uint64 heldBits() const { return _bitBuf; }
	uint bitsHeld() const { return _bitCount; }
	// Puts back the accumulator as such a loop left it.
	void keepHeld(uint64 bits, uint count) {
		_bitBuf = bits;
		_bitCount = count;
	}
	// True once the decoder took a bit from beyond the end of the stream.
	bool dataEnded() const { return _ended || _endedAt < consumedBytes(); }

	// Drops the rest of the current byte and the look-ahead: the next byte comes from right after the
	// last byte the decoder took bits from.
	void alignToByte();
	// One byte straight from the stream after alignToByte(), for the marker that ends an interval.
	// 0 past the end, which then also counts as dataEnded().
	byte readRawByte();
	// True when the last readRawByte() found the end of the stream.
	bool rawEnded() const { return _ended; }

private:
	enum {
		kChunkSize = 65536,    // most files' data comes in one read
		kSmallChunkSize = 256, // the reads when there is no memory for a large piece
		kFillLimit = 56,       // the look-ahead stops once more bits than this are held
		kPosRing = 16          // twice the 8 bytes the accumulator holds at most (see fill())
	};

	Common::SeekableReadStream *_str;

	// The stream's bytes from _chunkStart on: _chunkLen of them read, the next one at _chunkPos. They are
	// read into _chunk, of _chunkCapacity bytes: a buffer of kChunkSize taken from the heap by the first
	// start(), or _smallChunk while there is none.
	byte *_chunk;
	uint32 _chunkCapacity;
	byte _smallChunk[kSmallChunkSize];
	int32 _chunkStart;
	uint32 _chunkLen;
	uint32 _chunkPos;
	bool _streamEnded; // the last chunk read found no more bytes

	// The accumulator: its top _bitCount bits are the next bits of the data, the next one highest, and
	// the bits below them are 0, so that a peek is one shift.
	uint64 _bitBuf;
	uint _bitCount;
	// Bytes of data fetched into the accumulator since start(), and the stream position each of the
	// last kPosRing of them came from.
	uint32 _fetched;
	int32 _posOf[kPosRing];

	bool _atMarker;  // the look-ahead stopped before a 0xFF that starts a marker
	uint32 _endedAt; // the first fetched byte that lay beyond the stream's end; ~0 while none did
	bool _ended;     // readRawByte() found the end

	// The bytes the decoder has taken bits from (the current, partly used one included).
	uint32 consumedBytes() const { return _fetched - _bitCount / 8; }
	int32 chunkPosition() const { return _chunkStart + (int32)_chunkPos; }

	// Tops the accumulator up to more than kFillLimit bits, unless a marker or the look-ahead stop is
	// reached first. Inline only the step that takes eight bytes without 0xFF at once; the rest is
	// fillBytes(), byte by byte.
	inline void fill();
	void fillBytes();
	// The fetches fillBytes() does not handle itself: a 0xFF, the end of a chunk, the end of the stream.
	// False when the look-ahead must stop.
	bool fillSlow();
	// Fetches one byte of data whatever it is, reporting a marker met in the data.
	void fetchByte();
	void pushByte(byte b, int32 from);
	bool nextRaw(byte &b);
	void seekChunk(int32 pos);

	// The next n (1 to 32) bits.
	uint32 peekBits(uint n) const { return (uint32)(_bitBuf >> (64 - n)); }
	uint getBit();
	int decodeLong(const JPEGHuffmanTable &t);
	int decodeSlow(const JPEGHuffmanTable &t);
	uint32 getBitsSlow(uint numBits);
};

inline void JPEGBitReader::fill() {
	// The bytes needed in one step when the next eight hold no 0xFF (the test may also refuse a byte
	// right after a 0x00; the bytes are then taken one by one).
	if (_bitCount <= kFillLimit && _chunkPos + 8 <= _chunkLen) {
		const uint64 word = READ_BE_UINT64(_chunk + _chunkPos);
		const uint64 inverted = ~word;
		if (((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) == 0) {
			const uint n = (kFillLimit - _bitCount) / 8 + 1;
			const int32 at = chunkPosition();
			// All eight, as one unrolled run: the places of the bytes not taken are written again when
			// they are, and the ring is twice as long as the accumulator, so that no place of a byte
			// still held is overwritten.
#pragma GCC unroll 8
			for (uint i = 0; i < 8; ++i)
				_posOf[(_fetched + i) % kPosRing] = at + (int32)i;
			_bitBuf |= (n == 8 ? word : word & ~(~0ULL >> (8 * n))) >> _bitCount;
			_bitCount += 8 * n;
			_fetched += n;
			_chunkPos += n;
			return;
		}
	}
	fillBytes();
}

inline void JPEGBitReader::topUp() {
	if (_bitCount < JPEGHuffmanTable::kMaxLength)
		fill();
}

inline int JPEGBitReader::decodeHuffman(const JPEGHuffmanTable &t) {
	if (_bitCount < JPEGHuffmanTable::kMaxLength)
		fill();
	if (_bitCount >= JPEGHuffmanTable::kLookupBits) {
		const uint16 entry = t.lookup[peekBits(JPEGHuffmanTable::kLookupBits)];
		if (entry) {
			skipBits(entry >> 8);
			return entry & 0xFF;
		}
		if (_bitCount >= JPEGHuffmanTable::kMaxLength)
			return decodeLong(t);
	}
	return decodeSlow(t);
}

inline int32 JPEGBitReader::peekFastCoefficient(const JPEGHuffmanTable &t) {
	if (_bitCount < JPEGHuffmanTable::kLookupBits) {
		fill();
		if (_bitCount < JPEGHuffmanTable::kLookupBits)
			return 0;
	}
	return t.fastCoefficient[peekBits(JPEGHuffmanTable::kLookupBits)];
}

inline uint32 JPEGBitReader::getBits(uint numBits) {
	if (_bitCount < numBits)
		fill();
	if (_bitCount < numBits)
		return getBitsSlow(numBits);
	const uint32 v = numBits ? peekBits(numBits) : 0;
	skipBits(numBits);
	return v;
}

} // End of namespace Graphics

#endif
