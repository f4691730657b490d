// The generic algorithms: copying, searching, counting, and the quicksort, whose element order among equal
// keys and comparison count are pinned by cases worked out from its rules.
#include "core/algorithm.h"
#include "core/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test/support/container_contents.h"

namespace {

using TestSupport::contentsOf;

struct Rec {
	int key;
	int tag;
	bool operator==(const Rec &o) const { return key == o.key && tag == o.tag; }
};

std::ostream &operator<<(std::ostream &os, const Rec &r) {
	return os << "(" << r.key << "," << r.tag << ")";
}

// Orders records by key only, so the order of tags among equal keys shows the algorithm's steps; counts
// the comparisons made through all copies.
struct ByKey {
	long *calls;
	bool operator()(const Rec &a, const Rec &b) const {
		if (calls)
			++*calls;
		return a.key < b.key;
	}
};

TEST(Algorithm, CopyFindFillAndCount) {
	int src[5] = {1, 2, 3, 4, 5};
	int dst[7] = {0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(Common::copy(src, src + 5, dst + 1), dst + 6);
	EXPECT_EQ(std::vector<int>(dst, dst + 7), (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
	// Backward copy moves a range up within one block without clobbering it.
	EXPECT_EQ(Common::copy_backward(dst + 1, dst + 6, dst + 7), dst + 2);
	EXPECT_EQ(std::vector<int>(dst, dst + 7), (std::vector<int>{0, 1, 1, 2, 3, 4, 5}));

	EXPECT_EQ(Common::find(src, src + 5, 4), src + 3);
	EXPECT_EQ(Common::find(src, src + 5, 9), src + 5);
	EXPECT_EQ(Common::find(src, src, 1), src);
	std::string names[3] = {"a", "b", "b"};
	EXPECT_EQ(Common::find(names, names + 3, "b"), names + 1); // value of another type
	EXPECT_EQ(Common::find_if(src, src + 5, [](int x) { return x > 2; }), src + 2);
	EXPECT_EQ(Common::find_if(src, src + 5, [](int x) { return x > 5; }), src + 5);

	EXPECT_EQ(Common::set_to(src + 1, src + 4, 7), src + 4);
	EXPECT_EQ(std::vector<int>(src, src + 5), (std::vector<int>{1, 7, 7, 7, 5}));

	EXPECT_EQ(Common::distance(src, src + 5), 5u);
	Common::List<int> l;
	EXPECT_EQ(Common::distance(l.begin(), l.end()), 0u);
	for (int i = 0; i < 4; ++i)
		l.push_back(i);
	EXPECT_EQ(Common::distance(l.begin(), l.end()), 4u);
	EXPECT_EQ(*Common::find(l.begin(), l.end(), 2), 2);
	EXPECT_EQ(Common::find(l.begin(), l.end(), 9), l.end());
}

struct Counted {
	static int copies, assigns, destroyed;
	int v;
	explicit Counted(int x) : v(x) {}
	Counted(const Counted &o) : v(o.v) { ++copies; }
	Counted &operator=(const Counted &o) {
		v = o.v;
		++assigns;
		return *this;
	}
	~Counted() { ++destroyed; }
};
int Counted::copies, Counted::assigns, Counted::destroyed;

TEST(Algorithm, SwapCopiesThroughATemporary) {
	Counted a(1), b(2);
	Counted::copies = Counted::assigns = Counted::destroyed = 0;
	SWAP(a, b);
	EXPECT_EQ(a.v, 2);
	EXPECT_EQ(b.v, 1);
	EXPECT_EQ(Counted::copies, 1);
	EXPECT_EQ(Counted::assigns, 2);
	EXPECT_EQ(Counted::destroyed, 1);
}

TEST(Algorithm, PivotIsTheLaterMiddle) {
	for (int n = 1; n <= 7; ++n) {
		int a[7];
		EXPECT_EQ(Common::sortChoosePivot(a, a + n), a + n / 2) << n;
		Common::List<int> l;
		for (int i = 0; i < n; ++i)
			l.push_back(i);
		EXPECT_EQ(*Common::sortChoosePivot(l.begin(), l.end()), n / 2) << n;
	}
}

TEST(Algorithm, PartitionSteps) {
	struct Case {
		std::vector<int> input;
		int pivot;
		std::vector<int> expected;
		int result;
	} cases[] = {
	    {{5, 1, 4, 2, 3}, 2, {1, 3, 2, 4, 5}, 3},
	    {{2, 2, 1, 2}, 2, {1, 2, 2, 2}, 0},
	    {{7}, 0, {7}, 0},
	    {{1, 2, 3}, 1, {1, 2, 3}, 1},
	    {{3, 9, 9, 1}, 0, {1, 3, 9, 9}, 1},
	};
	Common::Less<int> less;
	for (const Case &c : cases) {
		std::vector<int> v = c.input;
		int *r = Common::sortPartition(v.data(), v.data() + v.size(), v.data() + c.pivot, less);
		EXPECT_EQ(v, c.expected);
		EXPECT_EQ(r - v.data(), c.result);
	}
	// Equal elements all go to the front part; their order follows the swaps.
	Rec recs[3] = {{1, 0}, {1, 1}, {1, 2}};
	ByKey byKey{nullptr};
	EXPECT_EQ(Common::sortPartition(recs, recs + 3, recs + 1, byKey), recs + 2);
	EXPECT_EQ(std::vector<Rec>(recs, recs + 3), (std::vector<Rec>{{1, 0}, {1, 2}, {1, 1}}));
}

TEST(Algorithm, SortResults) {
	struct Case {
		std::vector<int> input, expected;
	} cases[] = {
	    {{}, {}},
	    {{4}, {4}},
	    {{3, 1, 2}, {1, 2, 3}},
	    {{2, 1}, {1, 2}},
	    {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
	    {{2, 2, 1, 1, 2}, {1, 1, 2, 2, 2}},
	};
	for (const Case &c : cases) {
		std::vector<int> v = c.input;
		Common::sort(v.data(), v.data() + v.size());
		EXPECT_EQ(v, c.expected);
	}
	std::string s[4] = {"pear", "apple", "Zebra", "fig"};
	Common::sort(s, s + 4);
	EXPECT_EQ(std::vector<std::string>(s, s + 4),
	          (std::vector<std::string>{"Zebra", "apple", "fig", "pear"}));

	// Exact order of equal keys: [b1, a, b2] gives a, b2, b1; three equal records come out 0, 2, 1.
	Rec mixed[3] = {{2, 1}, {1, 0}, {2, 2}};
	Common::sort(mixed, mixed + 3, ByKey{nullptr});
	EXPECT_EQ(std::vector<Rec>(mixed, mixed + 3), (std::vector<Rec>{{1, 0}, {2, 2}, {2, 1}}));
	Rec equal[3] = {{1, 0}, {1, 1}, {1, 2}};
	Common::sort(equal, equal + 3, ByKey{nullptr});
	EXPECT_EQ(std::vector<Rec>(equal, equal + 3), (std::vector<Rec>{{1, 0}, {1, 2}, {1, 1}}));
}

// The exact order of equal keys and the number of comparisons follow from the rules: the pivot is the
// later middle element, the partition keeps the elements that do not order after the pivot in front,
// and each half is sorted in the same way. Arrays and lists give the same.
TEST(Algorithm, SortOrderOfEqualKeysAndComparisonCount) {
	struct Case {
		std::vector<int> keys;
		std::vector<int> tags; // input positions in sorted order
		long comparisons;
	} cases[] = {
	    {{1, 1, 1}, {0, 2, 1}, 3},
	    {{2, 0, 1, 2, 0, 1, 2, 0}, {1, 7, 4, 2, 5, 3, 0, 6}, 15},
	    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 5, 1, 7, 2, 6, 3, 8, 4}, 36},
	    {{0, 0, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 4, 5, 6}, 10},
	    {{5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}, 8},
	    {{3, 1, 3, 0, 1, 3, 2, 0, 1, 2, 3, 0}, {3, 7, 11, 1, 4, 8, 9, 6, 5, 2, 0, 10}, 28},
	};
	for (const Case &c : cases) {
		std::vector<Rec> input;
		for (size_t i = 0; i < c.keys.size(); ++i)
			input.push_back(Rec{c.keys[i], (int)i});
		std::vector<Rec> expected;
		for (int tag : c.tags)
			expected.push_back(input[tag]);

		std::vector<Rec> got = input;
		long calls = 0;
		Common::sort(got.data(), got.data() + got.size(), ByKey{&calls});
		EXPECT_EQ(expected, got) << "keys " << ::testing::PrintToString(c.keys);
		EXPECT_EQ(c.comparisons, calls) << "keys " << ::testing::PrintToString(c.keys);

		Common::List<Rec> l;
		for (const Rec &r : input)
			l.push_back(r);
		long listCalls = 0;
		Common::sort(l.begin(), l.end(), ByKey{&listCalls});
		EXPECT_EQ(expected, contentsOf(l)) << "keys " << ::testing::PrintToString(c.keys);
		EXPECT_EQ(c.comparisons, listCalls) << "keys " << ::testing::PrintToString(c.keys);
	}
}

// Any input comes out ordered by key with every element kept, and a list is sorted exactly as an array
// of the same elements.
TEST(Algorithm, SortOfRandomInputsIsOrderedAndTheSameOnArraysAndLists) {
	std::mt19937 rng(77);
	for (int round = 0; round < 300; ++round) {
		const int n = rng() % 200;
		const int keys = 1 + rng() % (round % 3 == 0 ? 3 : 50);
		std::vector<Rec> input;
		for (int i = 0; i < n; ++i)
			input.push_back(Rec{(int)(rng() % keys), i});
		if (round % 10 == 1)
			std::sort(input.begin(), input.end(), [](const Rec &a, const Rec &b) { return a.key < b.key; });
		for (int i = 0; i < n; ++i)
			input[i].tag = i;

		std::vector<Rec> got = input;
		long calls = 0;
		Common::sort(got.data(), got.data() + n, ByKey{&calls});
		ASSERT_TRUE(
		    std::is_sorted(got.begin(), got.end(), [](const Rec &a, const Rec &b) { return a.key < b.key; }))
		    << "round " << round;
		std::vector<bool> seen(n, false);
		for (const Rec &r : got) {
			ASSERT_FALSE(seen[r.tag]) << "round " << round;
			seen[r.tag] = true;
			ASSERT_EQ(input[r.tag].key, r.key);
		}

		Common::List<Rec> l;
		for (const Rec &r : input)
			l.push_back(r);
		long listCalls = 0;
		Common::sort(l.begin(), l.end(), ByKey{&listCalls});
		ASSERT_EQ(got, contentsOf(l)) << "round " << round;
		ASSERT_EQ(calls, listCalls) << "round " << round;
	}
}

// Records the lowest stack frame reached by the comparison.
struct DepthProbe {
	static char *lowest;
	__attribute__((noinline)) bool operator()(int a, int b) const {
		char *frame = (char *)__builtin_frame_address(0);
		if (frame < lowest)
			lowest = frame;
		return a < b;
	}
};
char *DepthProbe::lowest;

__attribute__((noinline)) long sortEqualKeys(std::vector<int> &v) {
	char *top = (char *)__builtin_frame_address(0);
	DepthProbe::lowest = top;
	Common::sort(v.data(), v.data() + v.size(), DepthProbe());
	return top - DepthProbe::lowest;
}

TEST(Algorithm, SortOfEqualKeysKeepsTheStackShallow) {
	// Every split of equal keys is as lopsided as it gets; a recursion per element would use several
	// hundred kilobytes of stack here.
	std::vector<int> v(4000, 5);
	const long used = sortEqualKeys(v);
	EXPECT_LT(used, 32 * 1024);
	EXPECT_EQ(v, std::vector<int>(4000, 5));
}

} // namespace
