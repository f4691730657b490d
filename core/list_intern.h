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

// What both kinds of position share: the node they stand at (the sentinel for end(), null when
// default-made), stepping forward, the element there and equality. Self is the position type itself;
// Link, NodeT and Value carry its constness.
template <typename Self, typename Link, typename NodeT, typename Value> struct Position {
	typedef NodeT *NodePtr;
	typedef Value &ValueRef;
	typedef Value *ValuePtr;

	Link *_node;

	explicit Position(Link *node) : _node(node) {}

	// Moves to the next node; a null iterator stays null.
	Self &operator++() {
		if (_node)
			_node = _node->_next;
		return static_cast<Self &>(*this);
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

// Mutable position in a list, which also steps backwards.
template <typename T> struct Iterator : public Position<Iterator<T>, NodeBase, Node<T>, T> {
	typedef Position<Iterator<T>, NodeBase, Node<T>, T> Base;
	typedef Iterator<T> Self;
	typedef T ValueType;

	Iterator() : Base(nullptr) {}
	explicit Iterator(NodeBase *node) : Base(node) {}

	using Base::operator++;
	// Moves to the next node; returns the position before the move.
	Self operator++(int) {
		Self tmp(this->_node);
		++(*this);
		return tmp;
	}
	// Moves to the previous node; a null iterator stays null.
	Self &operator--() {
		if (this->_node)
			this->_node = this->_node->_prev;
		return *this;
	}
	// Moves to the previous node; returns the position before the move.
	Self operator--(int) {
		Self tmp(this->_node);
		--(*this);
		return tmp;
	}
};

// Read-only forward position in a list; a mutable iterator converts to it implicitly.
template <typename T>
struct ConstIterator : public Position<ConstIterator<T>, const NodeBase, const Node<T>, const T> {
	typedef Position<ConstIterator<T>, const NodeBase, const Node<T>, const T> Base;

	ConstIterator() : Base(nullptr) {}
	explicit ConstIterator(const NodeBase *node) : Base(node) {}
	ConstIterator(const Iterator<T> &x) : Base(x._node) {}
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
