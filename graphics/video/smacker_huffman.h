// The bit reader and the Huffman trees of Smacker videos: bits least significant first, trees stored
// flattened in pre-order and decoded with an 8-bit look-ahead table. The big tree codes 16-bit values
// through two small trees and keeps three recently decoded values in escape leaves.
#ifndef GRAPHICS_VIDEO_SMACKER_HUFFMAN_H
#define GRAPHICS_VIDEO_SMACKER_HUFFMAN_H

#include "core/types.h"

namespace Graphics {

// Reads bits from a buffer it does not own. Bits past the end of the buffer read as 0.
class BitStream {
public:
	BitStream(const byte *buf, uint32 length)
	    : _pos(length ? buf + 1 : buf), _end(buf + length), _current(length ? buf[0] : 0), _bitsLeft(8) {}

	// The next bit, 0 or 1.
	byte getBit() {
		if (_bitsLeft == 0) {
			_current = nextByte();
			_bitsLeft = 8;
		}
		const byte bit = _current & 1;
		_current >>= 1;
		--_bitsLeft;
		return bit;
	}

	// The next eight bits, the first one read in bit 0.
	byte getBits8() {
		const byte n = nextByte();
		const byte v = (byte)(_current | (n << _bitsLeft));
		_current = (byte)(n >> (8 - _bitsLeft));
		return v;
	}

	// The next eight bits without consuming them.
	byte peek8() const {
		if (_pos >= _end)
			return _current;
		return (byte)(_current | (*_pos << _bitsLeft));
	}

	// Consumes n bits, 0 to 8.
	void skip(int n) {
		_current = (byte)(_current >> n);
		if (n <= _bitsLeft) {
			_bitsLeft = (byte)(_bitsLeft - n);
		} else {
			_bitsLeft = (byte)(_bitsLeft - n + 8);
			_current = (byte)(nextByte() >> (8 - _bitsLeft));
		}
	}

	// Bits not yet consumed inside the buffer.
	uint32 bitsLeft() const { return (uint32)(_end - _pos) * 8 + _bitsLeft; }

private:
	byte nextByte() { return _pos < _end ? *_pos++ : 0; }

	const byte *_pos;
	const byte *_end;
	byte _current;
	byte _bitsLeft;
};

// A tree of 8-bit values.
class SmallHuffmanTree {
public:
	// Reads the tree from bs, which later getCode calls read from.
	explicit SmallHuffmanTree(BitStream &bs);

	// Decodes one value.
	uint16 getCode(BitStream &bs);

private:
	uint16 decodeTree(uint32 prefix, int length);

	uint16 _used;
	uint16 _entries[511];
	uint16 _prefixStart[256];
	byte _prefixLength[256];
	BitStream &_bits;
};

// A tree of 16-bit values with three cache leaves.
class BigHuffmanTree {
public:
	// Reads the tree from bs; allocSize is the tree's size in bytes from the file header.
	BigHuffmanTree(BitStream &bs, int allocSize);
	~BigHuffmanTree();

	BigHuffmanTree(const BigHuffmanTree &) = delete;
	BigHuffmanTree &operator=(const BigHuffmanTree &) = delete;

	// Sets the three cache leaves to 0.
	void reset();
	// Decodes one value and moves it into the cache.
	uint32 getCode(BitStream &bs);

private:
	uint32 decodeTree(uint32 prefix, int length);

	uint32 _used;
	uint32 _capacity; // entries the tree itself may fill; three more are kept for the cache leaves
	uint32 *_entries;
	uint32 _cacheSlots[3];
	uint32 _prefixStart[256];
	byte _prefixLength[256];
	BitStream &_bits;
	uint32 _escapes[3];
	SmallHuffmanTree *_lowBytes;
	SmallHuffmanTree *_highBytes;
};

} // End of namespace Graphics

#endif
