// Common::List, the doubly linked list of values: one heap node per element in a ring around a sentinel
// held inside the list object. Insertion and removal at a known position take constant time and leave
// iterators at other elements valid; size() walks the ring.
#ifndef CORE_LIST_H
#define CORE_LIST_H

#include <assert.h>

#include "core/list_intern.h"
#include "core/types.h"

namespace Common {

template <typename T> class List {
protected:
	typedef ListInternal::NodeBase NodeBase;
	typedef ListInternal::Node<T> Node;

	NodeBase _anchor; // the sentinel; its next link is the first node, its previous link the last

public:
	typedef ListInternal::Iterator<T> iterator;
	typedef ListInternal::ConstIterator<T> const_iterator;
	typedef T value_type;

	// An empty list.
	List() { _anchor._prev = _anchor._next = &_anchor; }

	// An independent copy of list, in its order.
	List(const List<T> &list) {
		_anchor._prev = _anchor._next = &_anchor;
		insert(begin(), list.begin(), list.end());
	}

	// Destroys every element.
	~List() { clear(); }

	// Becomes an element-by-element copy of list, assigning into the existing nodes where it can.
	List<T> &operator=(const List<T> &list) {
		if (this == &list)
			return *this;
		iterator i = begin();
		const_iterator j = list.begin();
		for (; i != end() && j != list.end(); ++i, ++j)
			*i = *j;
		if (i == end())
			insert(i, j, list.end());
		else
			erase(i, end());
		return *this;
	}

	iterator begin() { return iterator(_anchor._next); }
	iterator end() { return iterator(&_anchor); }
	const_iterator begin() const { return const_iterator(_anchor._next); }
	const_iterator end() const { return const_iterator(&_anchor); }

	// True when the list has no element; constant time.
	bool empty() const { return _anchor._next == &_anchor; }

	// Number of elements, counted by walking the ring.
	uint32 size() const {
		uint32 n = 0;
		for (const NodeBase *p = _anchor._next; p != &_anchor; p = p->_next)
			++n;
		return n;
	}

	// The first element; the list must not be empty.
	T &front() {
		assert(!empty());
		return static_cast<Node *>(_anchor._next)->_data;
	}

	// Appends a copy of element.
	void push_back(const T &element) { insert(&_anchor, element); }

	// Removes the first element; the list must not be empty.
	void pop_front() {
		assert(!empty());
		erase(_anchor._next);
	}

	// Inserts a copy of element immediately before pos.
	void insert(iterator pos, const T &element) { insert(pos._node, element); }

	// Inserts copies of [first, last) before pos, keeping their order; pos must not lie in the range.
	template <typename InputIterator> void insert(iterator pos, InputIterator first, InputIterator last) {
		for (; first != last; ++first)
			insert(pos._node, *first);
	}

	// Links a new node holding a copy of element in front of the node pos.
	void insert(NodeBase *pos, const T &element) {
		assert(pos);
		NodeBase *node = new Node(element);
		node->_next = pos;
		node->_prev = pos->_prev;
		node->_prev->_next = node;
		node->_next->_prev = node;
	}

	// Removes the element at pos (not end()); returns an iterator at the node that followed it.
	iterator erase(iterator pos) { return iterator(erase(pos._node)._next); }

	// Removes the elements of [first, last); returns last, which must be reachable from first.
	iterator erase(iterator first, iterator last) {
		NodeBase *p = first._node;
		while (p != last._node)
			p = erase(p)._next;
		return last;
	}

	// Unlinks and frees the element node pos; returns its former previous and next links.
	NodeBase erase(NodeBase *pos) {
		assert(pos && pos != &_anchor);
		NodeBase links = *pos;
		links._prev->_next = links._next;
		links._next->_prev = links._prev;
		delete static_cast<Node *>(pos);
		return links;
	}

	// Destroys every element and frees every node; the list stays usable.
	void clear() {
		NodeBase *p = _anchor._next;
		while (p != &_anchor) {
			NodeBase *next = p->_next;
			delete static_cast<Node *>(p);
			p = next;
		}
		_anchor._prev = _anchor._next = &_anchor;
	}
};

} // End of namespace Common

#endif
