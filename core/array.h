// Common::Array, the growable array of values shared by the host and its plug-ins: elements lie in one
// heap block made with array new, iterators are plain pointers. The field order and the capacity rules are
// part of the plug-in interface; callers keep indexes in range (checked only by assertions).
#ifndef CORE_ARRAY_H
#define CORE_ARRAY_H

#include <assert.h>
#include <stdint.h>

#include "core/algorithm.h"
#include "core/types.h"

namespace Common {

template <class T> class Array {
protected:
	uint32 _capacity; // slots in the block
	uint32 _size;     // elements in slots 0 .. _size - 1
	T *_storage;      // the block; null when the array has none

public:
	typedef T *iterator;
	typedef const T *const_iterator;
	typedef T value_type;

	// An empty array without a block.
	Array() : _capacity(0), _size(0), _storage(nullptr) {}

	// A copy holding exactly the source's elements (capacity = the source's size); no block when the
	// source has none.
	Array(const Array<T> &array) : _capacity(array._size), _size(array._size), _storage(nullptr) {
		if (array._storage) {
			_storage = new T[_capacity];
			Common::copy(array._storage, array._storage + _size, _storage);
		}
	}

	// Frees the block, destroying every slot.
	~Array() { clear(); }

	// Becomes a copy of array in a new block of its size + 32 slots; self-assignment changes nothing.
	Array<T> &operator=(const Array<T> &array) {
		if (this == &array)
			return *this;
		delete[] _storage;
		_size = array._size;
		_capacity = _size + 32;
		_storage = new T[_capacity];
		Common::copy(array._storage, array._storage + _size, _storage);
		return *this;
	}

	// Appends a copy of element, which may be one of this array's own elements.
	void push_back(const T &element) {
		if (_size + 1 <= _capacity)
			_storage[_size++] = element;
		else
			insert_aux(end(), &element, &element + 1);
	}

	// Appends copies of all elements of array, which may be this array itself.
	void push_back(const Array<T> &array) {
		if (_size + array._size <= _capacity) {
			Common::copy(array._storage, array._storage + array._size, _storage + _size);
			_size += array._size;
		} else {
			insert_aux(end(), array._storage, array._storage + array._size);
		}
	}

	// Drops the last element; its slot keeps the object until reused or freed.
	void pop_back() {
		assert(_size > 0);
		_size--;
	}

	// The first element; the array must not be empty.
	T &front() {
		assert(_size > 0);
		return _storage[0];
	}
	const T &front() const {
		assert(_size > 0);
		return _storage[0];
	}

	// The last element; the array must not be empty.
	T &back() {
		assert(_size > 0);
		return _storage[_size - 1];
	}
	const T &back() const {
		assert(_size > 0);
		return _storage[_size - 1];
	}

	// Inserts a copy of element before index idx (0 <= idx <= size; idx == size appends).
	void insert_at(int idx, const T &element) {
		assert(idx >= 0 && (uint32)idx <= _size);
		insert_aux(_storage + idx, &element, &element + 1);
	}

	// Removes the element at idx (0 <= idx < size) and returns it; the tail moves down one slot and the
	// slot behind the new end keeps a copy of the former last element.
	T remove_at(int idx) {
		assert(idx >= 0 && (uint32)idx < _size);
		T tmp(_storage[idx]);
		Common::copy(_storage + idx + 1, _storage + _size, _storage + idx);
		_size--;
		return tmp;
	}

	// The element at idx (0 <= idx < size).
	T &operator[](int idx) {
		assert(idx >= 0 && (uint32)idx < _size);
		return _storage[idx];
	}
	const T &operator[](int idx) const {
		assert(idx >= 0 && (uint32)idx < _size);
		return _storage[idx];
	}

	// Number of elements.
	unsigned int size() const { return _size; }

	// True when there are no elements.
	bool empty() const { return _size == 0; }

	// Frees the block; the array stays usable, with capacity 0.
	void clear() {
		delete[] _storage;
		_storage = nullptr;
		_size = 0;
		_capacity = 0;
	}

	iterator begin() { return _storage; }
	iterator end() { return _storage + _size; }
	const_iterator begin() const { return _storage; }
	const_iterator end() const { return _storage + _size; }

	// Makes room for exactly newCapacity slots when that is more than now; otherwise does nothing.
	void reserve(unsigned int newCapacity) {
		if (newCapacity <= _capacity)
			return;
		T *oldStorage = _storage;
		_capacity = newCapacity;
		_storage = new T[newCapacity];
		if (oldStorage) {
			Common::copy(oldStorage, oldStorage + _size, _storage);
			delete[] oldStorage;
		}
	}

	// Sets the size; new elements get the value T(), growing makes the capacity at least exactly newSize.
	void resize(unsigned int newSize) {
		reserve(newSize);
		for (unsigned int i = _size; i < newSize; ++i)
			_storage[i] = T();
		_size = newSize;
	}

	// The capacity for a wanted number of slots: the smallest power of two >= wanted, at least 8. Past the
	// largest 32-bit power of two the wanted number itself is returned.
	static unsigned int roundUpCapacity(unsigned int wanted) {
		unsigned int capa = 8;
		while (capa < wanted) {
			if (capa >= 0x80000000u)
				return wanted;
			capa <<= 1;
		}
		return capa;
	}

	// Inserts copies of [first, last) before pos (begin() <= pos <= end()); returns the position of the
	// first inserted element. The range may lie in this array.
	iterator insert_aux(iterator pos, const_iterator first, const_iterator last) {
		assert(_storage <= pos && pos <= _storage + _size);
		assert(first <= last);
		const uint32 n = (uint32)(last - first);
		if (n == 0)
			return pos;

		const uint32 idx = (uint32)(pos - _storage);
		T *oldStorage = _storage;
		T *newStorage = _storage;
		uint32 newCapacity = _capacity;
		if (_size + n > _capacity) {
			newCapacity = roundUpCapacity(_size + n);
			newStorage = new T[newCapacity];
			Common::copy(oldStorage, oldStorage + idx, newStorage);
			pos = newStorage + idx;
		}

		// Moving the tail up first; backwards, so the overlapping move within one block is safe.
		Common::copy_backward(oldStorage + idx, oldStorage + _size, newStorage + _size + n);

		if (newStorage != oldStorage) {
			// The old block still holds the range, wherever it came from.
			Common::copy(first, last, pos);
			delete[] oldStorage;
			_capacity = newCapacity;
			_storage = newStorage;
		} else if (isInBlock(first)) {
			// A range from this very array: its part at or behind pos has just moved n slots up.
			const uint32 from = (uint32)(first - _storage);
			const uint32 to = from + n;
			const uint32 split = (to < idx) ? to : (from > idx ? from : idx);
			T *dst = Common::copy(_storage + from, _storage + split, pos);
			Common::copy(_storage + split + n, _storage + to + n, dst);
		} else {
			Common::copy(first, last, pos);
		}

		_size += n;
		return pos;
	}

private:
	// True when p points into the live elements of the block; compares addresses so that pointers into
	// other objects are well defined.
	bool isInBlock(const T *p) const {
		const uintptr_t a = (uintptr_t)p;
		const uintptr_t lo = (uintptr_t)_storage;
		const uintptr_t hi = (uintptr_t)(_storage + _size);
		return a >= lo && a < hi;
	}
};

} // End of namespace Common

#endif
