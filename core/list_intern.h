// Nodes and iterators of Common::List: a ring of nodes linked both ways around a sentinel embedded in the
// list. Layouts are shared with the plug-ins, which build and walk lists with this same code.
#ifndef CORE_LIST_INTERN_H
#define CORE_LIST_INTERN_H

#include <assert.h>

namespace Common {

namespace ListInternal {

// The two links of a ring member; whoever links a node sets them.
struct NodeBase {
	NodeBase *_prev;
	NodeBase *_next;
};

// One element of a list: the links followed by the element's value.
template <typename T> struct Node : public NodeBase {
	T _data;

	explicit Node(const T &x) : _data(x) {}
};

// Mutable position in a list: the node it stands at (the sentinel for end(), null when default-made).
template <typename T> struct Iterator {
	typedef Iterator<T> Self;
	typedef Node<T> *NodePtr;
	typedef T &ValueRef;
	typedef T *ValuePtr;
	typedef T ValueType;

	NodeBase *_node;

	Iterator() : _node(nullptr) {}
	explicit Iterator(NodeBase *node) : _node(node) {}

	// Moves to the next node; a null iterator stays null.
	Self &operator++() {
		if (_node)
			_node = _node->_next;
		return *this;
	}
	// Moves to the next node; returns the position before the move.
	Self operator++(int) {
		Self tmp(_node);
		++(*this);
		return tmp;
	}
	// Moves to the previous node; a null iterator stays null.
	Self &operator--() {
		if (_node)
			_node = _node->_prev;
		return *this;
	}
	// Moves to the previous node; returns the position before the move.
	Self operator--(int) {
		Self tmp(_node);
		--(*this);
		return tmp;
	}
	// The element here; the iterator must stand at an element, not at end() or null.
	ValueRef operator*() const {
		assert(_node);
		return static_cast<NodePtr>(_node)->_data;
	}
	ValuePtr operator->() const { return &(operator*()); }

	bool operator==(const Self &x) const { return _node == x._node; }
	bool operator!=(const Self &x) const { return _node != x._node; }
};

// Read-only forward position in a list; a mutable iterator converts to it implicitly.
template <typename T> struct ConstIterator {
	typedef ConstIterator<T> Self;
	typedef const Node<T> *NodePtr;
	typedef const T &ValueRef;
	typedef const T *ValuePtr;

	const NodeBase *_node;

	ConstIterator() : _node(nullptr) {}
	explicit ConstIterator(const NodeBase *node) : _node(node) {}
	ConstIterator(const Iterator<T> &x) : _node(x._node) {}

	// Moves to the next node; a null iterator stays null.
	Self &operator++() {
		if (_node)
			_node = _node->_next;
		return *this;
	}
	// The element here; the iterator must stand at an element, not at end() or null.
	ValueRef operator*() const {
		assert(_node);
		return static_cast<NodePtr>(_node)->_data;
	}
	ValuePtr operator->() const { return &(operator*()); }

	bool operator==(const Self &x) const { return _node == x._node; }
	bool operator!=(const Self &x) const { return _node != x._node; }
};

// Mixed comparisons compare the node pointers, like the others.
template <typename T> inline bool operator==(const Iterator<T> &a, const ConstIterator<T> &b) {
	return a._node == b._node;
}
template <typename T> inline bool operator!=(const Iterator<T> &a, const ConstIterator<T> &b) {
	return a._node != b._node;
}

} // End of namespace ListInternal

} // End of namespace Common

#endif
