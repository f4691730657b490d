// Reading and decoding the Smacker Huffman trees. Damaged tree data is cut short: a tree never grows past
// its capacity or a fixed depth, and a walk that leaves the filled entries decodes as 0.
#include "graphics/video/smacker_huffman.h"

#include <string.h>

#include "core/textconsole.h"

namespace Graphics {

namespace {

// No real tree is this deep; the limit keeps the recursion of damaged data on the stack.
const int kMaxSmallDepth = 32;
const int kMaxBigDepth = 500;

inline uint32 nextPrefix(uint32 prefix, int length) {
	return length < 8 ? prefix | (1u << length) : prefix;
}

// Notes in the look-ahead table that the walk for every 8 bits which begin with the length bits of
// prefix starts at entry: a leaf of up to 8 bits takes all of them, a node at depth 8 the one.
template <class Entry>
void noteLookAhead(Entry *start, byte *lengths, uint32 prefix, int length, uint32 entry) {
	for (uint32 i = 0; i < 256; i += 1u << length) {
		start[prefix | i] = (Entry)entry;
		lengths[prefix | i] = (byte)length;
	}
}

// The leaf the next code of bs leads to: from the node its next 8 bits look ahead to, one bit per node
// (an entry with nodeBit set, whose low bits are the size of its left subtree); false when the walk
// leaves the used entries.
template <class Entry, class Start>
inline bool walkToLeaf(BitStream &bs, const Entry *entries, uint32 used, const Start *start,
                       const byte *lengths, Entry nodeBit, uint32 &leaf) {
	const byte p = bs.peek8();
	uint32 i = start[p];
	bs.skip(lengths[p]);
	while (entries[i] & nodeBit) {
		if (bs.getBit())
			i += entries[i] & (Entry)(nodeBit - 1);
		if (++i >= used)
			return false;
	}
	leaf = i;
	return true;
}

} // namespace

SmallHuffmanTree::SmallHuffmanTree(BitStream &bs) : _used(0), _bits(bs) {
	_bits.getBit();
	memset(_entries, 0, sizeof(_entries));
	memset(_prefixStart, 0, sizeof(_prefixStart));
	memset(_prefixLength, 0, sizeof(_prefixLength));
	decodeTree(0, 0);
	_bits.getBit();
}

uint16 SmallHuffmanTree::decodeTree(uint32 prefix, int length) {
	if (_used >= 511 || length > kMaxSmallDepth)
		return 0;
	if (!_bits.getBit()) {
		_entries[_used] = _bits.getBits8();
		if (length <= 8)
			noteLookAhead(_prefixStart, _prefixLength, prefix, length, _used);
		++_used;
		return 1;
	}
	const uint16 t = _used++;
	if (length == 8)
		noteLookAhead(_prefixStart, _prefixLength, prefix, length, t);
	const uint16 left = decodeTree(prefix, length + 1);
	_entries[t] = (uint16)(0x8000 | (left & 0x7FFF));
	const uint16 right = decodeTree(nextPrefix(prefix, length), length + 1);
	return (uint16)(left + right + 1);
}

uint16 SmallHuffmanTree::getCode(BitStream &bs) {
	uint32 leaf;
	return walkToLeaf(bs, _entries, _used, _prefixStart, _prefixLength, (uint16)0x8000, leaf) ? _entries[leaf]
	                                                                                          : 0;
}

BigHuffmanTree::BigHuffmanTree(BitStream &bs, int allocSize)
    : _used(0), _capacity(0), _entries(nullptr), _bits(bs), _lowBytes(nullptr), _highBytes(nullptr) {
	memset(_prefixStart, 0, sizeof(_prefixStart));
	memset(_prefixLength, 0, sizeof(_prefixLength));
	_escapes[0] = _escapes[1] = _escapes[2] = 0;
	if (!_bits.getBit()) {
		_entries = new uint32[1];
		_entries[0] = 0;
		_used = 1;
		_cacheSlots[0] = _cacheSlots[1] = _cacheSlots[2] = 0;
		return;
	}

	_lowBytes = new SmallHuffmanTree(_bits);
	_highBytes = new SmallHuffmanTree(_bits);
	for (int i = 0; i < 3; ++i) {
		const uint32 lo = _bits.getBits8();
		_escapes[i] = lo | (uint32)_bits.getBits8() << 8;
	}
	_cacheSlots[0] = _cacheSlots[1] = _cacheSlots[2] = 0xFFFFFFFF;

	// Every entry costs at least one bit of tree data, which bounds what a header size can ask for.
	uint32 capacity = allocSize > 0 ? (uint32)(allocSize / 4) : 0;
	if (capacity > _bits.bitsLeft())
		capacity = _bits.bitsLeft();
	_capacity = capacity;
	_entries = new uint32[capacity + 3];
	memset(_entries, 0, sizeof(uint32) * (capacity + 3));

	decodeTree(0, 0);
	_bits.getBit();

	for (int i = 0; i < 3; ++i) {
		if (_cacheSlots[i] == 0xFFFFFFFF) {
			_entries[_used] = 0;
			_cacheSlots[i] = _used++;
		}
	}
	delete _lowBytes;
	delete _highBytes;
	_lowBytes = _highBytes = nullptr;
}

BigHuffmanTree::~BigHuffmanTree() {
	delete[] _entries;
}

uint32 BigHuffmanTree::decodeTree(uint32 prefix, int length) {
	if (_used >= _capacity || length > kMaxBigDepth)
		return 0;
	if (!_bits.getBit()) {
		const uint32 lo = _lowBytes->getCode(_bits);
		const uint32 value = lo | (uint32)_highBytes->getCode(_bits) << 8;
		_entries[_used] = value;
		if (length <= 8)
			noteLookAhead(_prefixStart, _prefixLength, prefix, length, _used);
		for (int i = 0; i < 3; ++i) {
			if (value == _escapes[i]) {
				_cacheSlots[i] = _used;
				_entries[_used] = 0;
			}
		}
		++_used;
		return 1;
	}
	const uint32 t = _used++;
	if (length == 8)
		noteLookAhead(_prefixStart, _prefixLength, prefix, length, t);
	const uint32 left = decodeTree(prefix, length + 1);
	_entries[t] = 0x80000000 | left;
	const uint32 right = decodeTree(nextPrefix(prefix, length), length + 1);
	return left + right + 1;
}

void BigHuffmanTree::reset() {
	_entries[_cacheSlots[2]] = 0;
	_entries[_cacheSlots[1]] = 0;
	_entries[_cacheSlots[0]] = 0;
}

uint32 BigHuffmanTree::getCode(BitStream &bs) {
	uint32 leaf;
	if (!walkToLeaf(bs, _entries, _used, _prefixStart, _prefixLength, 0x80000000u, leaf))
		return 0;
	const uint32 v = _entries[leaf];
	uint32 *const cache0 = &_entries[_cacheSlots[0]];
	if (v != *cache0) {
		_entries[_cacheSlots[2]] = _entries[_cacheSlots[1]];
		_entries[_cacheSlots[1]] = *cache0;
		*cache0 = v;
	}
	return v;
}

} // End of namespace Graphics
