/*
 * Tests function objects that wrap member functions, the helpers that bind and apply them, the
 * default ordering, and a base class that forbids copying. Target keeps a running sum and a call
 * count, so a test can tell which object was called, how often and with which arguments. Type
 * properties are checked with static_assert, so a violation stops the build instead of failing at
 * run time.
 */
#include "core/func.h"
#include "core/noncopyable.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

struct Target {
	int _sum = 0;
	int _calls = 0;
	int add(int v) {
		++_calls;
		_sum += v;
		return _sum;
	}
	int sub(int a, int b) { return a - b; }
	void record(int a, int b) { _sum = a * 10 + b; }
};

TEST(Functor, ValidityNeedsObjectAndMember) {
	// An object and a member function are both required, so just one of the four combinations is
	// valid. The functors are only asked here, not called.
	Target t;
	struct Case {
		Target *object;
		bool withMember;
		bool valid;
	} cases[] = {{&t, true, true}, {nullptr, true, false}, {&t, false, false}, {nullptr, false, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message()
		             << "object " << (c.object != nullptr) << " member " << c.withMember);
		Common::Functor1Mem<int, int, Target> f1(c.object, c.withMember ? &Target::add : nullptr);
		Common::Functor2Mem<int, int, int, Target> f2(c.object, c.withMember ? &Target::sub : nullptr);
		EXPECT_EQ(f1.isValid(), c.valid);
		EXPECT_EQ(f2.isValid(), c.valid);
	}
}

TEST(Functor, CallsThroughAbstractBase) {
	Target t;
	Common::Functor1Mem<int, int, Target> m1(&t, &Target::add);
	Common::Functor2Mem<int, int, int, Target> m2(&t, &Target::sub);
	Common::Functor2Mem<int, int, void, Target> m3(&t, &Target::record);
	const Common::Functor1<int, int> &f1 = m1;
	const Common::Functor2<int, int, int> &f2 = m2;
	const Common::Functor2<int, int, void> &f3 = m3;

	// The functor is called through a const reference and still changes t, because it only holds a
	// pointer to it. The sum carries over: 5, then 5 + 3 = 8.
	EXPECT_EQ(f1(5), 5);
	EXPECT_EQ(f1(3), 8);
	EXPECT_EQ(t._calls, 2);
	EXPECT_EQ(f2(10, 3), 7); // arguments passed on in order
	f3(4, 2);
	// record() computes 4 * 10 + 2; swapped arguments would give 24.
	EXPECT_EQ(t._sum, 42);

	// Deleting through the base runs the derived destructor (slot 0/1) without touching the object.
	Common::Functor1<int, int> *heap = new Common::Functor1Mem<int, int, Target>(&t, &Target::add);
	delete heap;
	EXPECT_EQ(t._sum, 42);
}

TEST(Functor, AdaptorsNameTheirTypes) {
	typedef Common::MemFunc1<int, int, Target> MF;
	static_assert(std::is_same<MF::FirstArgumentType, Target *>::value, "object pointer first");
	static_assert(std::is_same<MF::SecondArgumentType, int>::value, "argument second");
	static_assert(std::is_same<MF::ResultType, int>::value, "result");
	typedef Common::Binder1st<MF> B;
	static_assert(std::is_same<B::ArgumentType, int>::value, "binder takes the second argument");
	static_assert(std::is_same<B::ResultType, int>::value, "binder result");
	static_assert(std::is_empty<Common::UnaryFunction<int, int>>::value, "empty base");
	static_assert(std::is_empty<Common::BinaryFunction<int, int, int>>::value, "empty base");
	static_assert(std::is_empty<Common::Less<int>>::value, "empty ordering");
}

TEST(Functor, BindMemFunAppliedByForEach) {
	Target t, other;
	Common::MemFunc1<int, int, Target> mf = Common::mem_fun(&Target::add);
	// The unbound form takes its object with each call, so this touches other and leaves t at zero
	// for the counts below.
	EXPECT_EQ(mf(&other, 4), 4);
	EXPECT_EQ(other._sum, 4);

	int values[] = {1, 2, 3, 4};
	Common::Binder1st<Common::MemFunc1<int, int, Target>> bound = Common::bind1st(mf, &t);
	EXPECT_EQ(bound(100), 100);
	Common::for_each(values, values + 4, bound);
	// 100 from the direct call plus 1 + 2 + 3 + 4. The copies of bound share the pointer to t, so
	// all five calls land there.
	EXPECT_EQ(t._sum, 110);
	EXPECT_EQ(t._calls, 5);
	EXPECT_EQ(other._calls, 1);
}

// A stateful function object shows that for_each returns the object as the last call left it.
struct Collect {
	int _count = 0;
	int _order = 0;
	void operator()(int v) {
		++_count;
		// Appends v as a decimal digit, so the order of the calls can be read off: 3, 31, 312.
		_order = _order * 10 + v;
	}
};

TEST(Functor, ForEachReturnsFinalState) {
	int values[] = {3, 1, 2};
	Collect c = Common::for_each(values, values + 3, Collect());
	EXPECT_EQ(c._count, 3);
	EXPECT_EQ(c._order, 312);

	Collect start;
	start._order = 9;
	// First equals last, so nothing is called and the object comes back with the state it was
	// given.
	Collect none = Common::for_each(values, values, start);
	EXPECT_EQ(none._count, 0);
	EXPECT_EQ(none._order, 9);
}

// Only operator< exists: Less must not need anything else.
struct Key {
	int _k;
	bool operator<(const Key &o) const { return _k < o._k; }
};

TEST(Less, OrdersByOperatorLess) {
	struct Case {
		int a, b;
		bool less;
	} cases[] = {{1, 2, true}, {2, 1, false}, {5, 5, false}, {-3, 0, true}, {0, -3, false}};
	Common::Less<int> li;
	Common::Less<Key> lk;
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.a << " < " << c.b);
		// Equal values must give false, as a strict ordering requires; the pairs with -3 would
		// fail under an unsigned comparison.
		EXPECT_EQ(li(c.a, c.b), c.less);
		EXPECT_EQ(lk(Key{c.a}, Key{c.b}), c.less);
	}
}

struct Uncopyable : Common::NonCopyable {
	int _v = 0;
};

TEST(NonCopyable, DerivedClassesCannotBeCopied) {
	static_assert(std::is_default_constructible<Uncopyable>::value, "default construction stays");
	static_assert(!std::is_copy_constructible<Uncopyable>::value, "no copy construction");
	static_assert(!std::is_copy_assignable<Uncopyable>::value, "no copy assignment");
	// Without a virtual destructor, derived objects must not be deleted through a NonCopyable
	// pointer.
	static_assert(!std::is_polymorphic<Common::NonCopyable>::value, "no virtual operations");
	Uncopyable u;
	EXPECT_EQ(u._v, 0);
}

} // namespace
