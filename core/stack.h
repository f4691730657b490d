// Last-in-first-out adapters: Common::Stack on a growable array, and Common::FixedStack in a fixed number
// of slots inside the object (no allocation). Both keep the oldest element at index 0.
#ifndef CORE_STACK_H
#define CORE_STACK_H

#include <assert.h>

#include "core/array.h"
#include "core/textconsole.h"

namespace Common {

// A stack of at most N elements held in the object itself.
template <class T, int N = 10> class FixedStack {
protected:
	T _stack[N]; // slots 0 .. _size - 1, bottom first
	int _size;

public:
	// An empty stack.
	FixedStack() : _size(0) {}

	// True when no element is on the stack.
	bool empty() const { return _size <= 0; }

	// Puts a copy of x on top; pushing onto a full stack is a fatal error.
	void push(const T &x) {
		if (_size >= N)
			error("FixedStack overflow: more than %d elements pushed", N);
		_stack[_size++] = x;
	}

	// The top element; the stack must not be empty.
	T &top() {
		assert(_size > 0);
		return _stack[_size - 1];
	}
	const T &top() const {
		assert(_size > 0);
		return _stack[_size - 1];
	}

	// Removes the top element and returns it; the stack must not be empty. The slot keeps the object.
	T pop() {
		assert(_size > 0);
		T tmp = _stack[_size - 1];
		--_size;
		return tmp;
	}

	// Number of elements.
	int size() const { return _size; }

	// The element at idx counted from the bottom (0 <= idx < size).
	T &operator[](int idx) {
		assert(idx >= 0 && idx < _size);
		return _stack[idx];
	}
};

// A stack on a Common::Array; popping keeps the array's block (and the vacated slots' objects) until
// clear() or destruction.
template <class T> class Stack {
protected:
	Array<T> _stack; // bottom first

public:
	// An empty stack.
	Stack() {}

	// True when no element is on the stack.
	bool empty() const { return _stack.empty(); }

	// Frees the array's block.
	void clear() { _stack.clear(); }

	// Puts a copy of x on top.
	void push(const T &x) { _stack.push_back(x); }

	// The top element; the stack must not be empty.
	T &top() { return _stack.back(); }

	// Removes the top element and returns it; the stack must not be empty.
	T pop() {
		T tmp = _stack.back();
		_stack.pop_back();
		return tmp;
	}

	// Number of elements.
	unsigned int size() const { return _stack.size(); }

	// The element at idx counted from the bottom (0 <= idx < size).
	T &operator[](int idx) { return _stack[idx]; }
};

} // End of namespace Common

#endif
