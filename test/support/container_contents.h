// The elements of the program's own containers as a std::vector, so that a test can compare them with
// the expected ones in one EXPECT_EQ and see them printed when they differ.
#ifndef TEST_SUPPORT_CONTAINER_CONTENTS_H
#define TEST_SUPPORT_CONTAINER_CONTENTS_H

#include <vector>

#include "core/array.h"
#include "core/list.h"

namespace TestSupport {

// The elements front to back.
template <class T> std::vector<T> contentsOf(const Common::List<T> &l) {
	std::vector<T> v;
	for (typename Common::List<T>::const_iterator i = l.begin(); i != l.end(); ++i)
		v.push_back(*i);
	return v;
}

template <class T> std::vector<T> contentsOf(const Common::Array<T> &a) {
	return std::vector<T>(a.begin(), a.end());
}

} // namespace TestSupport

#endif
