// Common::Queue, a first-in-first-out adapter on Common::List: elements go in at the back and come out
// at the front; every removal frees that element's node.
#ifndef CORE_QUEUE_H
#define CORE_QUEUE_H

#include "core/list.h"

namespace Common {

template <class T> class Queue {
protected:
	List<T> _impl; // front (oldest) first

public:
	// An empty queue.
	Queue() {}

	// True when nothing is queued; constant time.
	bool empty() const { return _impl.empty(); }

	// Queues a copy of x at the back.
	void push(const T &x) { _impl.push_back(x); }

	// The oldest element; the queue must not be empty.
	T &front() { return _impl.front(); }

	// Removes the oldest element and returns it; the queue must not be empty.
	T pop() {
		T tmp = _impl.front();
		_impl.pop_front();
		return tmp;
	}

	// Number of queued elements, counted one by one.
	unsigned int size() const { return _impl.size(); }
};

} // End of namespace Common

#endif
