// Common::Array: capacity rules, slot lifetime, insertion of the array's own elements, and a differential
// run against std::vector with a model of the capacity.
#include "core/array.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test/support/container_contents.h"

namespace {

using TestSupport::contentsOf;

// Exposes the protected fields so the tests can see the block behind the public interface.
template <class T> struct Probe : public Common::Array<T> {
	uint32 capacity() const { return this->_capacity; }
	T *storage() const { return this->_storage; }
	size_t offsetOfCapacity() const { return (const char *)&this->_capacity - (const char *)this; }
	size_t offsetOfSize() const { return (const char *)&this->_size - (const char *)this; }
	size_t offsetOfStorage() const { return (const char *)&this->_storage - (const char *)this; }
};

// Counts constructions and destructions to show when slots are made and destroyed.
struct Tracked {
	static int live, defaultMade, destroyed;
	int v;
	Tracked() : v(-1) {
		++live;
		++defaultMade;
	}
	Tracked(int x) : v(x) { ++live; }
	Tracked(const Tracked &o) : v(o.v) { ++live; }
	Tracked &operator=(const Tracked &o) = default;
	~Tracked() {
		--live;
		++destroyed;
	}
	static void reset() { live = defaultMade = destroyed = 0; }
};
int Tracked::live, Tracked::defaultMade, Tracked::destroyed;

Probe<int> makeInts(int n, int base = 0) {
	Probe<int> a;
	for (int i = 0; i < n; ++i)
		a.push_back(base + i);
	return a;
}

TEST(Array, LayoutIsCapacitySizeStorage) {
	Probe<int> a;
	EXPECT_EQ(a.offsetOfCapacity(), 0u);
	EXPECT_EQ(a.offsetOfSize(), 4u);
	EXPECT_EQ(a.offsetOfStorage(), 8u);
	EXPECT_EQ(sizeof(Common::Array<int>), sizeof(void *) == 8 ? 16u : 12u);
}

TEST(Array, RoundUpCapacity) {
	struct Case {
		unsigned int wanted, expected;
	} cases[] = {
	    {0, 8},
	    {1, 8},
	    {8, 8},
	    {9, 16},
	    {16, 16},
	    {17, 32},
	    {33, 64},
	    {1000, 1024},
	    {0x40000001u, 0x80000000u},
	    {0x80000000u, 0x80000000u},
	    // Past the largest power of two the wanted number itself comes back instead of doubling to 0.
	    {0x80000001u, 0x80000001u},
	    {0xFFFFFFFFu, 0xFFFFFFFFu},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Common::Array<int>::roundUpCapacity(c.wanted), c.expected) << c.wanted;
}

TEST(Array, EmptyArray) {
	Probe<int> a;
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.size(), 0u);
	EXPECT_EQ(a.begin(), a.end());
	EXPECT_EQ(a.storage(), nullptr);
	a.clear();
	EXPECT_EQ(a.storage(), nullptr);
	EXPECT_EQ(a.capacity(), 0u);
	// Inserting nothing makes no block.
	a.push_back(Common::Array<int>());
	EXPECT_EQ(a.storage(), nullptr);
}

TEST(Array, CapacityAfterAppending) {
	Probe<int> a;
	for (int i = 1; i <= 33; ++i) {
		a.push_back(i);
		const uint32 expected = i <= 8 ? 8 : i <= 16 ? 16 : i <= 32 ? 32 : 64;
		ASSERT_EQ(a.capacity(), expected) << "after push " << i;
	}
	for (int i = 0; i < 33; ++i)
		ASSERT_EQ(a[i], i + 1);
}

TEST(Array, CapacityOfCopiesAndAssignments) {
	// Copy construction: capacity is the source's size.
	Probe<int> five = makeInts(5);
	ASSERT_EQ(five.capacity(), 8u);
	Probe<int> copy(five);
	EXPECT_EQ(copy.capacity(), 5u);
	EXPECT_EQ(contentsOf(copy), contentsOf(five));
	copy.push_back(99);
	EXPECT_EQ(copy.capacity(), 8u);
	EXPECT_EQ(five.size(), 5u);

	// A copy of an array without a block has none; of one with an empty block, a block of zero slots.
	Probe<int> none;
	Probe<int> copyOfNone(none);
	EXPECT_EQ(copyOfNone.storage(), nullptr);
	Probe<int> reserved;
	reserved.reserve(3);
	Probe<int> copyOfEmptyBlock(reserved);
	EXPECT_NE(copyOfEmptyBlock.storage(), nullptr);
	EXPECT_EQ(copyOfEmptyBlock.capacity(), 0u);
	copyOfEmptyBlock.push_back(1);
	EXPECT_EQ(copyOfEmptyBlock.capacity(), 8u);

	// Assignment: always a new block of the source's size + 32, even for an empty source.
	Probe<int> target = makeInts(40);
	target = none;
	EXPECT_EQ(target.size(), 0u);
	EXPECT_EQ(target.capacity(), 32u);
	EXPECT_NE(target.storage(), nullptr);
	target = five;
	EXPECT_EQ(target.capacity(), 37u);
	EXPECT_EQ(contentsOf(target), contentsOf(five));

	// Self-assignment changes nothing, not even the block.
	int *block = target.storage();
	Common::Array<int> &self = target;
	self = target;
	EXPECT_EQ(target.storage(), block);
	EXPECT_EQ(target.capacity(), 37u);
	EXPECT_EQ(contentsOf(target), contentsOf(five));
}

TEST(Array, CapacityOfReserveResizeAndInsertion) {
	Probe<int> a;
	a.resize(5);
	EXPECT_EQ(a.capacity(), 5u);
	EXPECT_EQ(contentsOf(a), std::vector<int>(5, 0));
	a.resize(2);
	EXPECT_EQ(a.capacity(), 5u);
	EXPECT_EQ(a.size(), 2u);

	Probe<int> b = makeInts(3);
	int *block = b.storage();
	b.reserve(4);
	EXPECT_EQ(b.storage(), block);
	EXPECT_EQ(b.capacity(), 8u);
	b.reserve(20);
	EXPECT_EQ(b.capacity(), 20u);
	EXPECT_EQ(contentsOf(b), (std::vector<int>{0, 1, 2}));

	// 7 elements in 8 slots plus 10 more: roundUpCapacity(17).
	Probe<int> c = makeInts(7);
	Probe<int> ten = makeInts(10, 100);
	c.push_back(ten);
	EXPECT_EQ(c.capacity(), 32u);
	EXPECT_EQ(c.size(), 17u);
	EXPECT_EQ(c[6], 6);
	EXPECT_EQ(c[7], 100);
	EXPECT_EQ(c[16], 109);

	// Appending an array that fits keeps the block.
	Probe<int> d = makeInts(2);
	block = d.storage();
	d.push_back(makeInts(3, 10));
	EXPECT_EQ(d.storage(), block);
	EXPECT_EQ(contentsOf(d), (std::vector<int>{0, 1, 10, 11, 12}));

	d.clear();
	EXPECT_EQ(d.storage(), nullptr);
	EXPECT_EQ(d.capacity(), 0u);
	d.push_back(7);
	EXPECT_EQ(d.capacity(), 8u);
}

TEST(Array, InsertAndRemoveAt) {
	struct Case {
		int index;
		std::vector<int> expected;
	} inserts[] = {
	    {0, {9, 1, 2, 3}},
	    {1, {1, 9, 2, 3}},
	    {3, {1, 2, 3, 9}},
	};
	for (const Case &c : inserts) {
		Probe<int> a;
		for (int v : {1, 2, 3})
			a.push_back(v);
		a.insert_at(c.index, 9);
		EXPECT_EQ(contentsOf(a), c.expected) << c.index;
	}

	Probe<int> a;
	for (int v : {1, 2, 3})
		a.push_back(v);
	EXPECT_EQ(a.remove_at(1), 2);
	EXPECT_EQ(contentsOf(a), (std::vector<int>{1, 3}));
	// The slot behind the end still holds the former last element.
	EXPECT_EQ(a.storage()[2], 3);
	EXPECT_EQ(a.front(), 1);
	EXPECT_EQ(a.back(), 3);
}

TEST(Array, SlotsLiveUntilReusedOrFreed) {
	Tracked::reset();
	{
		Probe<Tracked> a;
		a.push_back(Tracked(1));
		// The whole block of 8 slots is default-constructed at once.
		EXPECT_EQ(Tracked::defaultMade, 8);
		EXPECT_EQ(Tracked::live, 8);
		a.push_back(Tracked(2));
		a.push_back(Tracked(3));
		const int destroyedBefore = Tracked::destroyed;

		a.pop_back();
		EXPECT_EQ(a.storage()[2].v, 3);
		Tracked removed = a.remove_at(0);
		EXPECT_EQ(removed.v, 1);
		EXPECT_EQ(a.size(), 1u);
		EXPECT_EQ(a.storage()[0].v, 2);
		EXPECT_EQ(a.storage()[1].v, 2); // the moved-down tail leaves its old copy behind
		a.resize(0);
		EXPECT_EQ(a.storage()[0].v, 2);
		EXPECT_EQ(Tracked::destroyed, destroyedBefore);
		EXPECT_EQ(Tracked::live, 9); // 8 slots + `removed`

		// Growing by resize assigns T() to the new slots.
		a.resize(2);
		EXPECT_EQ(a[0].v, -1);
		EXPECT_EQ(a[1].v, -1);

		// Reuse is by assignment: no slot object is destroyed.
		a.push_back(Tracked(5));
		EXPECT_EQ(a.storage()[2].v, 5);

		const int destroyedBeforeClear = Tracked::destroyed;
		a.clear();
		EXPECT_EQ(Tracked::destroyed - destroyedBeforeClear, 8);
		EXPECT_EQ(Tracked::live, 1);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(Array, PushBackOfOwnElementsAndOfItself) {
	for (int n : {3, 8}) { // with room, and full (a new block is made)
		Probe<std::string> a;
		for (int i = 0; i < n; ++i)
			a.push_back("element-with-a-long-text-" + std::to_string(i));
		std::vector<std::string> expected = contentsOf(a);
		a.push_back(a[0]);
		expected.push_back(expected[0]);
		EXPECT_EQ(contentsOf(a), expected) << n;
		a.push_back(a.back());
		expected.push_back(expected.back());
		EXPECT_EQ(contentsOf(a), expected) << n;
	}
	for (int n : {3, 5}) { // 3 + 3 fits in 8 slots, 5 + 5 does not
		Probe<std::string> a;
		for (int i = 0; i < n; ++i)
			a.push_back("s" + std::to_string(i) + std::string(30, 'x'));
		std::vector<std::string> expected = contentsOf(a);
		a.push_back(a);
		const std::vector<std::string> once = expected;
		expected.insert(expected.end(), once.begin(), once.end());
		EXPECT_EQ(contentsOf(a), expected) << n;
	}
}

TEST(Array, InsertionOfRangesFromTheSameArray) {
	// Every position, every source range inside the array, both with room and with a new block.
	for (uint32 extra : {0u, 32u}) {
		const int n = 6;
		for (int pos = 0; pos <= n; ++pos) {
			for (int first = 0; first <= n; ++first) {
				for (int last = first; last <= n; ++last) {
					Probe<std::string> a;
					for (int i = 0; i < n; ++i)
						a.push_back("v" + std::to_string(i) + std::string(24, '.'));
					a.reserve(n + extra); // extra 0 keeps 8 slots: a range of 3+ forces a new block
					std::vector<std::string> expected = contentsOf(a);
					std::vector<std::string> range(expected.begin() + first, expected.begin() + last);
					expected.insert(expected.begin() + pos, range.begin(), range.end());
					std::string *ret = a.insert_aux(a.begin() + pos, a.begin() + first, a.begin() + last);
					ASSERT_EQ(contentsOf(a), expected) << pos << " " << first << " " << last << " " << extra;
					ASSERT_EQ(ret, a.begin() + pos);
				}
			}
		}
	}
	// insert_at with one of the array's own elements.
	for (int pos = 0; pos <= 3; ++pos) {
		for (int src = 0; src < 3; ++src) {
			Probe<int> a = makeInts(3, 10);
			a.insert_at(pos, a[src]);
			std::vector<int> expected = {10, 11, 12};
			expected.insert(expected.begin() + pos, 10 + src);
			EXPECT_EQ(contentsOf(a), expected) << pos << " " << src;
		}
	}
}

// Random operations on a Common::Array and a std::vector side by side, with the capacity each operation
// must produce.
TEST(Array, MatchesVectorOnRandomOperations) {
	std::mt19937 rng(1234);
	for (int round = 0; round < 20; ++round) {
		std::unique_ptr<Probe<std::string>> a(new Probe<std::string>);
		std::vector<std::string> ref;
		uint32 capacity = 0;
		auto grow = [&](uint32 wanted) {
			if (wanted > capacity)
				capacity = Common::Array<std::string>::roundUpCapacity(wanted);
		};
		for (int step = 0; step < 400; ++step) {
			const std::string value = "value " + std::to_string(rng() % 1000) + std::string(rng() % 30, '#');
			const uint32 size = (uint32)ref.size();
			switch (rng() % 12) {
				case 0:
				case 1:
				case 2:
					grow(size + 1);
					a->push_back(value);
					ref.push_back(value);
					break;
				case 3: {
					const int idx = rng() % (size + 1);
					grow(size + 1);
					a->insert_at(idx, value);
					ref.insert(ref.begin() + idx, value);
					break;
				}
				case 4:
					if (size) {
						const int idx = rng() % size;
						ASSERT_EQ(a->remove_at(idx), ref[idx]);
						ref.erase(ref.begin() + idx);
					}
					break;
				case 5:
					if (size) {
						a->pop_back();
						ref.pop_back();
					}
					break;
				case 6: {
					const uint32 n = rng() % 40;
					if (n > capacity)
						capacity = n;
					a->resize(n);
					ref.resize(n);
					break;
				}
				case 7: {
					const uint32 n = rng() % 50;
					if (n > capacity)
						capacity = n;
					a->reserve(n);
					break;
				}
				case 8: {
					Probe<std::string> other;
					const int n = rng() % 12;
					for (int i = 0; i < n; ++i)
						other.push_back(value + std::to_string(i));
					grow(size + n);
					a->push_back(other);
					for (const std::string &s : contentsOf(other))
						ref.push_back(s);
					break;
				}
				case 9:
					if (size) {
						const int idx = rng() % size;
						grow(size + 1);
						a->push_back((*a)[idx]);
						ref.push_back(ref[idx]);
					}
					break;
				case 10:
					if (rng() % 2) {
						a.reset(new Probe<std::string>(*a));
						capacity = size;
					} else {
						Probe<std::string> copy(*a);
						*a = copy;
						capacity = size + 32;
					}
					break;
				case 11:
					if (rng() % 8 == 0) {
						a->clear();
						ref.clear();
						capacity = 0;
					} else if (size) {
						const int idx = rng() % size;
						(*a)[idx] = value;
						ref[idx] = value;
					}
					break;
			}
			ASSERT_EQ(contentsOf(*a), ref) << "round " << round << " step " << step;
			ASSERT_EQ(a->capacity(), capacity) << "round " << round << " step " << step;
			ASSERT_EQ(a->empty(), ref.empty());
		}
	}
}

#ifndef NDEBUG
TEST(ArrayDeathTest, PreconditionsAreAsserted) {
	EXPECT_DEATH(
	    {
		    Common::Array<int> a;
		    a.push_back(1);
		    (void)a[1];
	    },
	    "");
	EXPECT_DEATH(
	    {
		    Common::Array<int> a;
		    a.pop_back();
	    },
	    "");
	EXPECT_DEATH(
	    {
		    Common::Array<int> a;
		    a.insert_at(1, 5);
	    },
	    "");
	EXPECT_DEATH(
	    {
		    Common::Array<int> a;
		    (void)a.back();
	    },
	    "");
}
#endif

} // namespace
