// Generic algorithms over array pointers and list iterators: copying, searching, filling, counting and an
// in-place quicksort. Every element is moved through its own copy assignment, never by a bulk memory copy,
// so element types with their own assignment (strings, shared pointers) stay correct.
#ifndef CORE_ALGORITHM_H
#define CORE_ALGORITHM_H

#include <assert.h>

#include "core/func.h"

// Exchanges a and b through a copy-constructed temporary.
template <typename T> inline void SWAP(T &a, T &b) {
	T tmp(a);
	a = b;
	b = tmp;
}

namespace Common {

// Assigns [first, last) to dst front to back; returns the position behind the last written element.
template <class In, class Out> inline Out copy(In first, In last, Out dst) {
	for (; first != last; ++first, ++dst)
		*dst = *first;
	return dst;
}

// Assigns [first, last) back to front into the positions ending just before dstEnd; returns the first
// written position. Safe for moving a range up within one block.
template <class In, class Out> inline Out copy_backward(In first, In last, Out dstEnd) {
	while (first != last) {
		--last;
		--dstEnd;
		*dstEnd = *last;
	}
	return dstEnd;
}

// The first position whose element == v (v may be of another comparable type); last when none is.
template <class In, class T> inline In find(In first, In last, const T &v) {
	for (; first != last; ++first) {
		if (*first == v)
			break;
	}
	return first;
}

// The first position whose element satisfies p; last when none does.
template <class In, class Pred> inline In find_if(In first, In last, Pred p) {
	for (; first != last; ++first) {
		if (p(*first))
			break;
	}
	return first;
}

// Assigns v to every element of [first, last); returns last.
template <class In, class Value> inline In set_to(In first, In last, Value v) {
	for (; first != last; ++first)
		*first = v;
	return last;
}

// Number of elements in [first, last) of an array.
template <typename T> inline unsigned int distance(T *first, T *last) {
	return (unsigned int)(last - first);
}

// Number of increments from first to last (list iterators); last must be reachable from first.
template <typename It> inline unsigned int distance(It first, It last) {
	unsigned int n = 0;
	for (; first != last; ++first)
		++n;
	return n;
}

// The middle element of the non-empty range [first, last): the later of the two middle ones for an even
// count.
template <typename T> inline T *sortChoosePivot(T *first, T *last) {
	assert(first != last);
	return first + Common::distance(first, last) / 2;
}

// List-iterator form of the pivot choice: first advanced half the count.
template <typename It> inline It sortChoosePivot(It first, It last) {
	assert(first != last);
	It pivot = first;
	for (unsigned int n = Common::distance(first, last) / 2; n > 0; --n)
		++pivot;
	return pivot;
}

// Partitions the non-empty range [first, last) around the element at pivot; returns the pivot's final
// position. Elements before it do not order after the pivot; elements behind it do.
template <typename It, class StrictWeakOrdering>
inline It sortPartition(It first, It last, It pivot, StrictWeakOrdering &comp) {
	assert(first != last);
	--last;
	SWAP(*pivot, *last);

	It boundary = first;
	for (It p = first; p != last; ++p) {
		if (!comp(*last, *p)) {
			if (p != boundary)
				SWAP(*p, *boundary);
			++boundary;
		}
	}
	SWAP(*last, *boundary);
	return boundary;
}

// Sorts [first, last) so that comp(later, earlier) holds for no two neighbours; not stable.
template <typename It, class StrictWeakOrdering>
inline void sort(It first, It last, StrictWeakOrdering comp) {
	// Each pass partitions once and leaves two independent halves. Recursing into the shorter half and
	// looping on the longer one yields exactly the order that recursing into both would, while keeping
	// the stack depth logarithmic even when many equal keys make every split lopsided.
	while (first != last) {
		It pivot = Common::sortChoosePivot(first, last);
		pivot = Common::sortPartition(first, last, pivot, comp);
		It next = pivot;
		++next;
		if (Common::distance(first, pivot) < Common::distance(next, last)) {
			Common::sort(first, pivot, comp);
			first = next;
		} else {
			Common::sort(next, last, comp);
			last = pivot;
		}
	}
}

// Sorts [first, last) ascending by T's operator<.
template <typename T> inline void sort(T *first, T *last) {
	Common::sort(first, last, Common::Less<T>());
}

} // End of namespace Common

#endif
