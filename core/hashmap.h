// The associative container of the host and its plug-ins: a hash table with open addressing whose nodes
// live in a pool inside the map. Iteration order, growth and probing are fixed, because plug-ins and the
// configuration file (its key order) depend on them.
#ifndef CORE_HASHMAP_H
#define CORE_HASHMAP_H

#include <assert.h>
#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <new>

#include "core/memorypool.h"
#include "core/str.h"
#include "core/textconsole.h"
#include "core/types.h"

namespace Common {

// Hash function object of a key type; specialised for the integer types and for Common::String.
template <class T> struct Hash;

#define COMMON_HASH_INTEGER(T)                                                                               \
	template <> struct Hash<T> {                                                                             \
		/* The integer itself; wider types fold their upper half in. */                                      \
		uint operator()(T val) const {                                                                       \
			return sizeof(T) > 4 ? (uint)((uint64)val ^ ((uint64)val >> 32)) : (uint)val;                    \
		}                                                                                                    \
	}

COMMON_HASH_INTEGER(char);
COMMON_HASH_INTEGER(signed char);
COMMON_HASH_INTEGER(unsigned char);
COMMON_HASH_INTEGER(short);
COMMON_HASH_INTEGER(unsigned short);
COMMON_HASH_INTEGER(int);
COMMON_HASH_INTEGER(unsigned int);
COMMON_HASH_INTEGER(long);
COMMON_HASH_INTEGER(unsigned long);
COMMON_HASH_INTEGER(long long);
COMMON_HASH_INTEGER(unsigned long long);

#undef COMMON_HASH_INTEGER

// Case-sensitive hash of a text: Common::hashit of its C string.
template <> struct Hash<String> {
	uint operator()(const String &x) const { return hashit(x.c_str()); }
};

// Equality function object: the key type's operator==.
template <class T> struct EqualTo {
	bool operator()(const T &x, const T &y) const { return x == y; }
};

// True when the n bytes at a and b match, for n from the size of Word to twice that: compares the first
// and the last word, which overlap when n is short of twice the size.
template <typename Word> inline bool sameWordEnds(const char *a, const char *b, uint32 n) {
	Word a0, a1, b0, b1;
	memcpy(&a0, a, sizeof(Word));
	memcpy(&b0, b, sizeof(Word));
	memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
	memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
	return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// True when both texts hold the same bytes; then they are equal under every comparison of String, which
// all work on the C strings. The maps' equality objects try this before calling the comparison. Short
// texts are compared as two overlapping words, reading nothing outside the texts.
inline bool sameBytes(const String &x, const String &y) {
	const uint32 n = x.size();
	if (n != y.size())
		return false;
	const char *a = x.c_str();
	const char *b = y.c_str();
	if (n > 16)
		return memcmp(a, b, n) == 0;
	if (n >= 8)
		return sameWordEnds<uint64>(a, b, n);
	if (n >= 4)
		return sameWordEnds<uint32>(a, b, n);
	return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// Case-sensitive equality of texts (String::operator==). A differing first byte, the common case on a
// probe walk, and identical bytes, the common case of a hit, are decided in line.
template <> struct EqualTo<String> {
	bool operator()(const String &x, const String &y) const {
		if (x.c_str()[0] != y.c_str()[0])
			return false;
		// Texts with a NUL inside may still be equal as C strings.
		return sameBytes(x, y) || x == y;
	}
};

// Hash of a text that ignores letter case, so that texts equal but for case hash alike:
// Common::hashit_lower of its C string.
struct IgnoreCase_Hash {
	uint operator()(const String &x) const { return hashit_lower(x.c_str()); }
};

// Equality of texts that ignores letter case (String::equalsIgnoreCase), with the same shortcuts as
// EqualTo.
struct IgnoreCase_EqualTo {
	bool operator()(const String &x, const String &y) const {
		if (tolower((byte)x.c_str()[0]) != tolower((byte)y.c_str()[0]))
			return false;
		return sameBytes(x, y) || x.equalsIgnoreCase(y);
	}
};

// Number of nodes a map keeps inside its own object, without heap memory, unless its type says otherwise.
enum { HASHMAP_MEMORYPOOL_SIZE = 10 };

// Map from Key to Val. A missing key read through a const map gives the default value without being
// inserted; the writing look-ups insert it with a value-initialised value. A node keeps its address
// until its key is erased or the map is cleared or destroyed. The first InlineNodes nodes live inside
// the map object; a map made in great numbers for a few entries each keeps fewer there. While the
// table has 16 slots and every node lies inside the map, the slots are bytes inside the map too, so
// that a small map takes no heap memory at all.
template <class Key, class Val, class HashFunc = Hash<Key>, class EqualFunc = EqualTo<Key>,
          size_t InlineNodes = HASHMAP_MEMORYPOOL_SIZE>
class HashMap {
public:
	// One entry; the key never changes once the node exists.
	struct Node {
		const Key _key;
		Val _value;
		explicit Node(const Key &key) : _key(key), _value() {}
	};

private:
	typedef ObjectPool<Node, InlineNodes> NodePool;

	// Slot content left by an erased entry: searches pass over it, insertions may reuse it.
	static constexpr uintptr_t kDeletedMarker = 1;
	// Number of slots of a new or shrunk table.
	static constexpr uint kMinCapacity = 16;
	// Tables below this size grow fourfold, larger ones twofold.
	static constexpr uint kFastGrowthLimit = 500;

	// Inline slot bytes: 0 null, 1 the deleted marker, kFirstInlineNodeCode + k the pool's inline node k.
	static constexpr byte kFirstInlineNodeCode = 2;
	static_assert(InlineNodes <= 255 - kFirstInlineNodeCode, "inline node codes must fit in a byte");

	NodePool _nodePool;
	Node **_slots; // null while _inlineSlots holds the table
	uint _mask;
	uint _size;
	uint _deletedCount;
	byte _inlineSlots[kMinCapacity];
	HashFunc _hashFunc;
	EqualFunc _equalFunc;

	static bool isNode(const Node *node) { return reinterpret_cast<uintptr_t>(node) > kDeletedMarker; }
	static bool isDeleted(const Node *node) { return reinterpret_cast<uintptr_t>(node) == kDeletedMarker; }
	static Node *deletedMarker() { return reinterpret_cast<Node *>(kDeletedMarker); }
	// The value a read-only look-up of a missing key gives: value-initialised, never changed, one for all
	// maps of the type. Never destroyed, so that look-ups while the program ends still find it.
	static const Val &defaultValue() {
		static const Val *const value = new Val();
		return *value;
	}

	// What an inline slot holds: null, the deleted marker or a node.
	Node *inlineSlotAt(uint idx) const {
		const byte code = _inlineSlots[idx];
		if (code < kFirstInlineNodeCode)
			return reinterpret_cast<Node *>((uintptr_t)code);
		return static_cast<Node *>(_nodePool.inlineChunk(code - kFirstInlineNodeCode));
	}
	// What the slot holds: null, the deleted marker or a node.
	Node *slotAt(uint idx) const { return _slots ? _slots[idx] : inlineSlotAt(idx); }
	// Readers of the slots of either table, so that a walk over many slots asks where they are once.
	struct HeapSlots {
		Node *const *slots;
		Node *operator()(uint idx) const { return slots[idx]; }
	};
	struct InlineSlots {
		const HashMap *map;
		Node *operator()(uint idx) const { return map->inlineSlotAt(idx); }
	};
	// The key's walk: the slot holding its node, else the null slot that ends the walk; with
	// firstDeleted, also the first deleted marker met on the way (the capacity when none).
	template <class Slots> uint walk(const Slots &slots, const Key &key, uint *firstDeleted) const;
	// The first slot from idx on that holds a node; the iterators' end position when none does.
	template <class Slots> uint nextNode(const Slots &slots, uint idx) const;
	uint nextNode(uint idx) const {
		return _slots ? nextNode(HeapSlots{_slots}, idx) : nextNode(InlineSlots{this}, idx);
	}
	// Stores null, the deleted marker or a node in the slot; a node outside the map moves the table
	// out to the heap first.
	void setSlot(uint idx, Node *node);
	// Starts an empty table of the capacity: inline bytes for 16 slots, else on the heap.
	void makeTable(uint capacity);
	// Moves an inline table to the heap, slot for slot.
	void moveTableToHeap();

	static Node **allocSlots(uint capacity);
	Node *allocNode(const Key &key);
	void freeNode(Node *node);
	void assign(const HashMap &map);
	// The key's slot: the one holding its node, else the null slot where its walk ends. The walk of an
	// inline table stays out of line, so that the heap table's stays short enough to inline.
	uint lookup(const Key &key) const {
		return _slots ? walk(HeapSlots{_slots}, key, nullptr) : lookupInline(key);
	}
	uint lookupInline(const Key &key) const __attribute__((noinline));
	uint lookupAndCreateIfMissing(const Key &key);
	void expandStorage(uint newCapacity);

public:
	// Walks the slots in ascending order; NodeType is Node for write access to values, const Node for
	// reading only. The end position has every bit of the index set.
	template <class NodeType> class IteratorImpl {
		friend class HashMap;
		template <class T> friend class IteratorImpl;

	private:
		static constexpr uint kEnd = 0xFFFFFFFF;

		uint _index;
		const HashMap *_map;

	public:
		// An iterator on no map; only assignment and comparison are allowed on it.
		IteratorImpl() : _index(0), _map(nullptr) {}
		// An iterator on the given slot of the map.
		IteratorImpl(uint idx, const HashMap *map) : _index(idx), _map(map) {}
		// The same position as a mutable iterator (gives the read-only iterator from a mutable one).
		IteratorImpl(const IteratorImpl<Node> &c) : _index(c._index), _map(c._map) {}
		IteratorImpl &operator=(const IteratorImpl &c) = default;

		// The node the iterator stands on; it must stand on an entry.
		NodeType *deref() const {
			assert(_map != nullptr && _index <= _map->_mask);
			Node *node = _map->slotAt(_index);
			assert(isNode(node));
			return node;
		}
		// Access to the entry's _key and _value.
		NodeType *operator->() const { return deref(); }

		// Moves to the next entry, or to the end position after the last; the iterator must not be at end.
		IteratorImpl &operator++() {
			assert(_map != nullptr && _index <= _map->_mask);
			_index = _map->nextNode(_index + 1);
			return *this;
		}

		// True when both stand on the same slot of the same map.
		bool operator==(const IteratorImpl &iter) const { return _index == iter._index && _map == iter._map; }
		// True when they stand on different slots or on different maps.
		bool operator!=(const IteratorImpl &iter) const { return !(*this == iter); }
	};

	typedef IteratorImpl<Node> iterator;
	typedef IteratorImpl<const Node> const_iterator;

	// An empty map of 16 slots.
	HashMap();
	// A copy with the same capacity, slots and deleted markers (so the same iteration order) as map.
	HashMap(const HashMap &map);
	// Destroys every entry; the node pool gives its pages back.
	~HashMap();

	// Makes this map a copy of map (see the copy constructor); returns this map.
	HashMap &operator=(const HashMap &map);

	// True when the key has an entry.
	bool contains(const Key &key) const;

	// The key's value; a missing key is inserted with a value-initialised value.
	Val &operator[](const Key &key) { return getVal(key); }
	// The key's value, or the map's default value when it is missing (nothing is inserted).
	const Val &operator[](const Key &key) const { return getVal(key); }

	// The key's value; a missing key is inserted with a value-initialised value.
	Val &getVal(const Key &key);
	// The key's value, or the map's default value when it is missing (nothing is inserted).
	const Val &getVal(const Key &key) const { return getVal(key, defaultValue()); }
	// The key's value, or defaultVal itself when the key is missing (nothing is inserted).
	const Val &getVal(const Key &key, const Val &defaultVal) const;
	// Stores val under the key, inserting the key when it is missing.
	void setVal(const Key &key, const Val &val);

	// Removes every entry; with shrink the table also goes back to 16 slots.
	void clear(bool shrink = false);
	// Removes the key's entry; a missing key changes nothing.
	void erase(const Key &key);

	// Number of entries.
	uint size() const { return _size; }
	// True when there is no entry.
	bool empty() const { return _size == 0; }

	// The entry in the lowest slot, or end() when the map is empty.
	iterator begin() { return iterator(nextNode(0), this); }
	// Past the last entry.
	iterator end() { return iterator(iterator::kEnd, this); }

	// The entry in the lowest slot, or end() when the map is empty.
	const_iterator begin() const { return const_iterator(nextNode(0), this); }
	// Past the last entry.
	const_iterator end() const { return const_iterator(const_iterator::kEnd, this); }

	// The key's entry, or end() when it is missing.
	iterator find(const Key &key) {
		const uint ctr = lookup(key);
		if (slotAt(ctr))
			return iterator(ctr, this);
		return end();
	}
	// The key's entry, or end() when it is missing.
	const_iterator find(const Key &key) const {
		const uint ctr = lookup(key);
		if (slotAt(ctr))
			return const_iterator(ctr, this);
		return end();
	}
};

// Text keys compared and hashed without regard to case (each key keeps the case it was first stored
// in), text values, the empty text as default value.
typedef HashMap<String, String, IgnoreCase_Hash, IgnoreCase_EqualTo> StringMap;

//-------------------------------------------------------------------------------------------------------

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::HashMap()
    : _slots(nullptr), _mask(kMinCapacity - 1), _size(0), _deletedCount(0), _inlineSlots(), _hashFunc(),
      _equalFunc() {}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::HashMap(const HashMap &map)
    : _slots(nullptr), _mask(0), _size(0), _deletedCount(0), _inlineSlots(), _hashFunc(), _equalFunc() {
	assign(map);
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::~HashMap() {
	for (uint ctr = 0; ctr <= _mask; ++ctr)
		freeNode(slotAt(ctr));
	delete[] _slots;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes> &
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::operator=(const HashMap &map) {
	if (this == &map)
		return *this;
	clear(false);
	assign(map);
	return *this;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::setSlot(uint idx, Node *node) {
	if (!_slots) {
		if (!isNode(node)) {
			_inlineSlots[idx] = (byte) reinterpret_cast<uintptr_t>(node);
			return;
		}
		const size_t inlineIndex = _nodePool.inlineIndex(node);
		if (inlineIndex < InlineNodes) {
			_inlineSlots[idx] = (byte)(kFirstInlineNodeCode + inlineIndex);
			return;
		}
		moveTableToHeap();
	}
	_slots[idx] = node;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::makeTable(uint capacity) {
	delete[] _slots;
	_mask = capacity - 1;
	if (capacity == kMinCapacity) {
		_slots = nullptr;
		memset(_inlineSlots, 0, sizeof(_inlineSlots));
	} else {
		_slots = allocSlots(capacity);
	}
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::moveTableToHeap() {
	assert(!_slots && _mask + 1 == kMinCapacity);
	Node **slots = allocSlots(kMinCapacity);
	for (uint ctr = 0; ctr < kMinCapacity; ++ctr)
		slots[ctr] = slotAt(ctr);
	_slots = slots;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
typename HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::Node **
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::allocSlots(uint capacity) {
	Node **slots = new (std::nothrow) Node *[capacity]();
	if (!slots)
		error("HashMap: out of memory for a table of %u slots", capacity);
	return slots;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
typename HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::Node *
HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::allocNode(const Key &key) {
	return new (_nodePool) Node(key);
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::freeNode(Node *node) {
	if (isNode(node))
		_nodePool.deleteChunk(node);
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::assign(const HashMap &map) {
	makeTable(map._mask + 1);
	_size = 0;
	_deletedCount = 0;
	for (uint ctr = 0; ctr <= _mask; ++ctr) {
		const Node *source = map.slotAt(ctr);
		if (isDeleted(source)) {
			setSlot(ctr, deletedMarker());
			++_deletedCount;
		} else if (source) {
			Node *node = allocNode(source->_key);
			assert(node);
			node->_value = source->_value;
			setSlot(ctr, node);
			++_size;
		}
	}
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::clear(bool shrink) {
	for (uint ctr = 0; ctr <= _mask; ++ctr) {
		freeNode(slotAt(ctr));
		setSlot(ctr, nullptr);
	}
	_nodePool.freeUnusedPages();

	// Every node is gone, so a table of 16 slots can go back inside the map.
	if (shrink)
		makeTable(kMinCapacity);

	_size = 0;
	_deletedCount = 0;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::expandStorage(uint newCapacity) {
	assert(newCapacity > _mask + 1 && (newCapacity & (newCapacity - 1)) == 0);
	if (!_slots)
		moveTableToHeap();
	Node **oldSlots = _slots;
	const uint oldMask = _mask;

	_size = 0;
	_deletedCount = 0;
	_mask = newCapacity - 1;
	_slots = allocSlots(newCapacity);

	// The keys are known to be distinct: each node goes to the first free slot of its walk.
	for (uint ctr = 0; ctr <= oldMask; ++ctr) {
		Node *node = oldSlots[ctr];
		if (!isNode(node))
			continue;
		const uint hash = _hashFunc(node->_key);
		uint idx = hash & _mask;
		for (uint perturb = hash; _slots[idx] != nullptr; perturb >>= 5)
			idx = (5 * idx + perturb + 1) & _mask;
		_slots[idx] = node;
		++_size;
	}

	delete[] oldSlots;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
template <class Slots>
uint HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::walk(const Slots &slots, const Key &key,
                                                               uint *firstDeleted) const {
	const uint hash = _hashFunc(key);
	uint ctr = hash & _mask;
	for (uint perturb = hash;; perturb >>= 5) {
		const Node *node = slots(ctr);
		if (node == nullptr)
			break;
		if (isDeleted(node)) {
			if (firstDeleted && *firstDeleted > _mask)
				*firstDeleted = ctr;
		} else if (_equalFunc(node->_key, key)) {
			break;
		}
		ctr = (5 * ctr + perturb + 1) & _mask;
	}
	return ctr;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
template <class Slots>
uint HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::nextNode(const Slots &slots, uint idx) const {
	for (; idx <= _mask; ++idx) {
		if (isNode(slots(idx)))
			return idx;
	}
	return const_iterator::kEnd;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
uint HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::lookupInline(const Key &key) const {
	return walk(InlineSlots{this}, key, nullptr);
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
uint HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::lookupAndCreateIfMissing(const Key &key) {
	const uint noDeletedSlot = _mask + 1;
	uint firstDeleted = noDeletedSlot;
	uint ctr =
	    _slots ? walk(HeapSlots{_slots}, key, &firstDeleted) : walk(InlineSlots{this}, key, &firstDeleted);
	if (slotAt(ctr))
		return ctr;

	if (firstDeleted != noDeletedSlot) {
		ctr = firstDeleted;
		--_deletedCount;
	}
	Node *node = allocNode(key);
	assert(node != nullptr);
	setSlot(ctr, node);
	++_size;

	// Keep at least a third of the slots null, so that every walk ends.
	const uint capacity = _mask + 1;
	if ((uint64)(_size + _deletedCount) * 3 > (uint64)capacity * 2) {
		expandStorage(capacity < kFastGrowthLimit ? capacity * 4 : capacity * 2);
		ctr = lookup(key);
		assert(isNode(slotAt(ctr)));
	}
	return ctr;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
bool HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::contains(const Key &key) const {
	return slotAt(lookup(key)) != nullptr;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
Val &HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::getVal(const Key &key) {
	// The look-up may rebuild the table: read _slots only after it.
	const uint ctr = lookupAndCreateIfMissing(key);
	return slotAt(ctr)->_value;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
const Val &HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::getVal(const Key &key,
                                                                       const Val &defaultVal) const {
	const Node *node = slotAt(lookup(key));
	if (node)
		return node->_value;
	return defaultVal;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::setVal(const Key &key, const Val &val) {
	const uint ctr = lookupAndCreateIfMissing(key);
	slotAt(ctr)->_value = val;
}

template <class Key, class Val, class HashFunc, class EqualFunc, size_t InlineNodes>
void HashMap<Key, Val, HashFunc, EqualFunc, InlineNodes>::erase(const Key &key) {
	const uint ctr = lookup(key);
	Node *node = slotAt(ctr);
	if (node == nullptr)
		return;
	freeNode(node);
	setSlot(ctr, deletedMarker());
	--_size;
	++_deletedCount;
}

} // End of namespace Common

#endif
