// Common::List: the ring around the sentinel, iterators, insertion and removal, node reuse on assignment,
// element lifetime, and a differential run against std::list.
#include "core/list.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test/support/container_contents.h"

namespace {

using TestSupport::contentsOf;

typedef Common::List<std::string> StrList;

// Walks backwards from end() with a mutable iterator; checks the previous links as well.
template <class T> std::vector<T> backward(Common::List<T> &l) {
	std::vector<T> v;
	typename Common::List<T>::iterator i = l.end();
	// Decrementing end() lands on the last element, and the walk stops once the ring leads back to
	// the sentinel, so an empty list gives an empty vector. Inserting at the front restores
	// forward order, so the result compares directly with contentsOf().
	for (--i; i != l.end(); --i)
		v.insert(v.begin(), *i);
	return v;
}

StrList makeList(std::initializer_list<const char *> items) {
	StrList l;
	for (const char *s : items)
		l.push_back(s);
	return l;
}

// Counts objects alive. Both constructors add one and the destructor takes one away, while
// assignment leaves the count alone because it neither creates nor ends an object.
struct Tracked {
	static int live;
	int v;
	Tracked(int x) : v(x) { ++live; }
	Tracked(const Tracked &o) : v(o.v) { ++live; }
	Tracked &operator=(const Tracked &o) = default;
	~Tracked() { --live; }
};
int Tracked::live;

TEST(List, LayoutIsTheSentinelAlone) {
	// The plug-ins build and walk lists with the same header code: two links per node, then the element.
	EXPECT_EQ(sizeof(Common::List<int>), 2 * sizeof(void *));
	EXPECT_EQ(sizeof(Common::ListInternal::Iterator<int>), sizeof(void *));
	// With 8-byte pointers, the element must start at byte 16 of the node and _next must lie 8
	// bytes after _prev.
	Common::ListInternal::Node<int> node(7);
	EXPECT_EQ((const char *)&node._data - (const char *)&node, (long)(2 * sizeof(void *)));
	EXPECT_EQ((const char *)&node._next - (const char *)&node._prev, (long)sizeof(void *));
}

TEST(List, EmptyAndCleared) {
	StrList l;
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.size(), 0u);
	EXPECT_EQ(l.begin(), l.end());
	// Clearing a list that is already empty must leave it empty and usable.
	l.clear();
	EXPECT_TRUE(l.empty());
	l = makeList({"a", "b"});
	EXPECT_EQ(l.size(), 2u);
	l.clear();
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.size(), 0u);
	EXPECT_EQ(l.begin(), l.end());
	// Appending after clear() shows that the sentinel was linked back to itself and not left
	// pointing at a freed node.
	l.push_back("c");
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"c"}));
}

TEST(List, IteratorsWalkTheRing) {
	StrList l = makeList({"a", "b", "c"});
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_EQ(backward(l), (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_EQ(l.front(), "a");
	EXPECT_EQ(l.begin()->size(), 1u);

	StrList::iterator last = l.end();
	--last;
	EXPECT_EQ(*last, "c");
	StrList::iterator i = last;
	EXPECT_EQ(++i, l.end());   // past the last element: end
	EXPECT_EQ(++i, l.begin()); // past end: the first element again
	i = l.begin();
	// Going backwards, the ring leads from the first element to the sentinel and from there to the
	// last element.
	EXPECT_EQ(--i, l.end());
	EXPECT_EQ(--i, last);

	StrList::iterator post = l.begin();
	// The postfix forms return the old position, so the comparison sees "a" while post itself has
	// moved on to "b".
	EXPECT_EQ(post++, l.begin());
	EXPECT_EQ(*post, "b");
	EXPECT_EQ(*(post--), "b");
	EXPECT_EQ(post, l.begin());

	// A default-constructed iterator stands at no node. Stepping it in either direction must leave
	// it that way instead of following a link.
	StrList::iterator null;
	++null;
	--null;
	null++;
	null--;
	EXPECT_EQ(null, StrList::iterator());
	StrList::const_iterator cnull;
	++cnull;
	EXPECT_EQ(cnull, StrList::const_iterator());

	// Mutable and constant iterators compare by node.
	StrList::const_iterator c = l.begin();
	// Both operand orders are tried, since a constant iterator may stand on either side of the
	// comparison.
	EXPECT_TRUE(c == l.begin());
	EXPECT_TRUE(l.begin() == c);
	EXPECT_FALSE(l.end() != StrList::const_iterator(l.end()));
	*l.begin() = "A";
	// c was taken before the write and sees the new value, because it refers to the node and not
	// to a copy of the element.
	EXPECT_EQ(*c, "A");
}

TEST(List, InsertAndErase) {
	StrList l;
	// In an empty list begin() equals end(), so this inserts before the sentinel and must set both
	// of its links.
	l.insert(l.begin(), "x");
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"x"}));
	l.insert(l.end(), "z");
	l.insert(++l.begin(), "y");
	l.insert(l.begin(), "w");
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"w", "x", "y", "z"}));

	StrList::iterator last = l.end();
	--last;
	// erase() returns the position after the removed element, which for the last one is end().
	EXPECT_EQ(l.erase(last), l.end());
	StrList::iterator second = ++l.begin();
	StrList::iterator afterSecond = l.erase(second);
	EXPECT_EQ(*afterSecond, "y");
	// An empty range removes nothing and returns its end position.
	EXPECT_EQ(l.erase(afterSecond, afterSecond), afterSecond);
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"w", "y"}));
	EXPECT_EQ(backward(l), (std::vector<std::string>{"w", "y"}));

	// A range insert keeps the order, all before the position.
	StrList src = makeList({"1", "2", "3"});
	l.insert(++l.begin(), src.begin(), src.end());
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"w", "1", "2", "3", "y"}));
	StrList::iterator from = ++l.begin();
	StrList::iterator to = from;
	++to;
	++to;
	// The range is half open: "1" and "2" go, "3" stays. Its node survives, so to is still valid
	// and is also the return value.
	EXPECT_EQ(l.erase(from, to), to);
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"w", "3", "y"}));

	// Iterators at other elements survive insertions and removals.
	StrList::iterator y = l.end();
	--y;
	l.pop_front();
	l.insert(l.begin(), "v");
	l.push_back("end");
	EXPECT_EQ(*y, "y");
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"v", "3", "y", "end"}));
	EXPECT_EQ(backward(l), (std::vector<std::string>{"v", "3", "y", "end"}));
	EXPECT_EQ(l.size(), 4u);
}

TEST(List, AssignmentReusesNodes) {
	// Lengths of the source and of the destination before the assignment. With {5, 2} two nodes
	// are reused and three added; with {2, 5} two are reused and three dropped.
	struct Case {
		int from, to;
	} cases[] = {{5, 2}, {2, 5}, {3, 3}, {0, 4}, {4, 0}};
	for (const Case &c : cases) {
		StrList src, dst;
		for (int i = 0; i < c.from; ++i)
			src.push_back("src" + std::to_string(i));
		for (int i = 0; i < c.to; ++i)
			dst.push_back("dst" + std::to_string(i));
		// The address of each string stands for the identity of its node, so it has to be recorded
		// before the assignment.
		std::vector<const std::string *> before;
		for (StrList::iterator i = dst.begin(); i != dst.end(); ++i)
			before.push_back(&*i);

		dst = src;
		EXPECT_EQ(contentsOf(dst), contentsOf(src)) << c.from << "->" << c.to;
		EXPECT_EQ(backward(dst), contentsOf(src));
		size_t k = 0;
		for (StrList::iterator i = dst.begin(); i != dst.end() && k < before.size(); ++i, ++k)
			EXPECT_EQ(&*i, before[k]) << "node " << k << " was not reused";
		// Proves that the loop above compared every node that could be reused, for example min(2,
		// 5) = 2 for the first case.
		EXPECT_EQ(k, std::min(before.size(), (size_t)c.from));
	}
	StrList l = makeList({"a", "b"});
	const std::string *first = &l.front();
	StrList &self = l;
	// Self-assignment must keep both the elements and their nodes. Emptying the destination before
	// copying would lose the source as well.
	l = self;
	EXPECT_EQ(contentsOf(l), (std::vector<std::string>{"a", "b"}));
	EXPECT_EQ(&l.front(), first);
}

TEST(List, CopyIsIndependent) {
	StrList src = makeList({"a", "b", "c"});
	StrList copy(src);
	EXPECT_EQ(contentsOf(copy), contentsOf(src));
	EXPECT_NE(&copy.front(), &src.front());
	copy.erase(copy.begin());
	copy.push_back("d");
	EXPECT_EQ(contentsOf(src), (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_EQ(contentsOf(copy), (std::vector<std::string>{"b", "c", "d"}));
	// The extra parentheses make this a copy of a temporary list; without them the line would
	// declare a function.
	StrList emptyCopy((StrList()));
	EXPECT_TRUE(emptyCopy.empty());
}

TEST(List, ElementsAreDestroyedWithTheirNodes) {
	Tracked::live = 0;
	{
		Common::List<Tracked> l;
		// Each temporary is counted and then destroyed at the end of its statement, so only the
		// copy held by the list remains in the count.
		for (int i = 0; i < 5; ++i)
			l.push_back(Tracked(i));
		EXPECT_EQ(Tracked::live, 5);
		l.pop_front();
		EXPECT_EQ(Tracked::live, 4);
		l.erase(l.begin());
		EXPECT_EQ(Tracked::live, 3);
		// The three elements left are copied into nodes of their own, giving 3 + 3 = 6. Clearing
		// the copy must then not touch the originals.
		Common::List<Tracked> other(l);
		EXPECT_EQ(Tracked::live, 6);
		other.clear();
		EXPECT_EQ(Tracked::live, 3);
	}
	EXPECT_EQ(Tracked::live, 0);

	// A list of pointers leaves the pointed-at objects alone.
	std::unique_ptr<Tracked> owned(new Tracked(9));
	{
		Common::List<Tracked *> l;
		l.push_back(owned.get());
		l.pop_front();
		l.push_back(owned.get());
	}
	// The one live object is the one held by owned: neither pop_front() nor the end of the list
	// deleted it.
	EXPECT_EQ(Tracked::live, 1);
	EXPECT_EQ(owned->v, 9);
}

// Random operations on a Common::List and a std::list side by side; the walk in both directions checks
// both links of every node.
TEST(List, MatchesStdListOnRandomOperations) {
	// The fixed seed repeats the same operations on each run, so a reported round and step can be
	// reproduced.
	std::mt19937 rng(4321);
	for (int round = 0; round < 20; ++round) {
		StrList l;
		std::list<std::string> ref;
		auto at = [](StrList &list, size_t n) {
			// Takes n steps from the first element; n equal to the size gives end(), which is a
			// valid place to insert.
			StrList::iterator i = list.begin();
			while (n--)
				++i;
			return i;
		};
		auto refAt = [&ref](size_t n) {
			auto i = ref.begin();
			std::advance(i, n);
			return i;
		};
		for (int step = 0; step < 300; ++step) {
			const std::string value = "item " + std::to_string(rng() % 1000) + std::string(rng() % 30, '*');
			const size_t size = ref.size();
			switch (rng() % 9) {
				case 0:
				case 1:
					l.push_back(value);
					ref.push_back(value);
					break;
				case 2: {
					const size_t n = rng() % (size + 1);
					l.insert(at(l, n), value);
					ref.insert(refAt(n), value);
					break;
				}
				case 3:
					if (size) {
						const size_t n = rng() % size;
						StrList::iterator next = l.erase(at(l, n));
						auto refNext = ref.erase(refAt(n));
						// Both results must agree on being at the end before they are
						// dereferenced, as end() has no element to read.
						ASSERT_EQ(next == l.end(), refNext == ref.end());
						if (next != l.end()) {
							ASSERT_EQ(*next, *refNext);
						}
					}
					break;
				case 4: {
					const size_t a = rng() % (size + 1);
					// Keeps a <= b <= size. With size 5 and a = 3 the remainder is taken modulo 3,
					// so b is 3, 4 or 5, and an empty range can occur.
					const size_t b = a + rng() % (size - a + 1);
					l.erase(at(l, a), at(l, b));
					ref.erase(refAt(a), refAt(b));
					break;
				}
				case 5:
					if (size) {
						ASSERT_EQ(l.front(), ref.front());
						l.pop_front();
						ref.pop_front();
					}
					break;
				case 6: {
					StrList other;
					std::list<std::string> refOther;
					for (int i = rng() % 8; i > 0; --i) {
						other.push_back(value + std::to_string(i));
						refOther.push_back(value + std::to_string(i));
					}
					if (rng() % 2) {
						l = other;
						ref = refOther;
					} else {
						const size_t n = rng() % (size + 1);
						l.insert(at(l, n), other.begin(), other.end());
						ref.insert(refAt(n), refOther.begin(), refOther.end());
					}
					break;
				}
				case 7: {
					// Copying the list and assigning it back must change nothing, so the reference
					// list is left as it is unless the rare clear() follows.
					StrList copy(l);
					l = copy;
					if (rng() % 10 == 0) {
						l.clear();
						ref.clear();
					}
					break;
				}
				case 8:
					if (size) {
						const size_t n = rng() % size;
						*at(l, n) = value;
						*refAt(n) = value;
					}
					break;
			}
			const std::vector<std::string> expected(ref.begin(), ref.end());
			ASSERT_EQ(contentsOf(l), expected) << "round " << round << " step " << step;
			ASSERT_EQ(backward(l), expected);
			ASSERT_EQ(l.size(), ref.size());
			ASSERT_EQ(l.empty(), ref.empty());
		}
	}
}

#ifndef NDEBUG
// Each statement builds its own list inside the process that is expected to die. The empty pattern
// accepts whatever message the assertion prints. These checks exist only where NDEBUG is not
// defined, since assertions vanish otherwise.
TEST(ListDeathTest, PreconditionsAreAsserted) {
	EXPECT_DEATH(
	    {
		    StrList l;
		    l.front();
	    },
	    "");
	EXPECT_DEATH(
	    {
		    StrList l;
		    l.pop_front();
	    },
	    "");
	EXPECT_DEATH(
	    {
		    StrList l;
		    l.erase(l.end());
	    },
	    "");
}
#endif

} // namespace
