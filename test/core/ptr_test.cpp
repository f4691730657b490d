#include "core/ptr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts destructions so that each test can see exactly when and how often an object is freed.
struct Tracked {
	explicit Tracked(int *destroyed) : _destroyed(destroyed) {}
	~Tracked() { ++*_destroyed; }
	int *_destroyed;
};

// The shared pointer crosses the plug-in interface: count, deletion object, pointer, in that order.
template <class T> void *const *fields(const Common::SharedPtr<T> &p) {
	return reinterpret_cast<void *const *>(&p);
}

template <class T> int32 refCount(const Common::SharedPtr<T> &p) {
	const int32 *count = static_cast<const int32 *>(fields(p)[0]);
	return count ? *count : 0;
}

TEST(SharedPtr, LayoutIsCountDeletionPointer) {
	static_assert(sizeof(Common::SharedPtr<int>) == 3 * sizeof(void *), "three pointer fields");
	static_assert(sizeof(Common::SharedPtrDeletionInternal) == sizeof(void *), "only the vtable pointer");
	int destroyed = 0;
	Tracked *obj = new Tracked(&destroyed);
	Common::SharedPtr<Tracked> p(obj);
	Common::SharedPtr<Tracked> q(p);
	EXPECT_EQ(fields(p)[0], fields(q)[0]);
	EXPECT_EQ(fields(p)[1], fields(q)[1]);
	EXPECT_NE(fields(p)[1], nullptr);
	EXPECT_EQ(fields(p)[2], obj);
	EXPECT_EQ(refCount(p), 2);
}

TEST(SharedPtr, NullPointerOwnsNothing) {
	Common::SharedPtr<Tracked> p;
	EXPECT_EQ(p.get(), nullptr);
	EXPECT_EQ(p.operator->(), nullptr);
	EXPECT_FALSE(p);
	EXPECT_EQ(fields(p)[0], nullptr);
	EXPECT_EQ(fields(p)[1], nullptr);

	Common::SharedPtr<Tracked> copy(p);
	Common::SharedPtr<Tracked> assigned;
	assigned = p;
	EXPECT_FALSE(copy);
	EXPECT_EQ(fields(assigned)[0], nullptr);
}

TEST(SharedPtr, LastOfSeveralSharersFreesOnce) {
	int destroyed = 0;
	Common::SharedPtr<Tracked> *a = new Common::SharedPtr<Tracked>(new Tracked(&destroyed));
	Common::SharedPtr<Tracked> *b = new Common::SharedPtr<Tracked>(*a);
	Common::SharedPtr<Tracked> *c = new Common::SharedPtr<Tracked>(*b);
	EXPECT_EQ(refCount(*c), 3);
	EXPECT_TRUE(*a);
	EXPECT_EQ(a->get(), c->get());

	delete b;
	delete a;
	EXPECT_EQ(destroyed, 0);
	EXPECT_EQ(refCount(*c), 1);
	EXPECT_EQ((*c)->_destroyed, &destroyed);
	delete c;
	EXPECT_EQ(destroyed, 1);
}

TEST(SharedPtr, Assignment) {
	int destroyedA = 0, destroyedB = 0;
	Common::SharedPtr<Tracked> a(new Tracked(&destroyedA));

	// Self-assignment and assignment from a sharer of the same object keep everything as it was.
	Common::SharedPtr<Tracked> &alias = a;
	a = alias;
	EXPECT_EQ(refCount(a), 1);
	EXPECT_EQ(destroyedA, 0);
	Common::SharedPtr<Tracked> a2(a);
	a2 = a;
	a = a2;
	EXPECT_EQ(refCount(a), 2);
	EXPECT_EQ(destroyedA, 0);
	a2 = Common::SharedPtr<Tracked>();
	EXPECT_EQ(refCount(a), 1);

	// Overwriting the last owner frees its object during the assignment.
	Common::SharedPtr<Tracked> b(new Tracked(&destroyedB));
	Tracked *objB = b.get();
	a = b;
	EXPECT_EQ(destroyedA, 1);
	EXPECT_EQ(destroyedB, 0);
	EXPECT_EQ(a.get(), objB);
	EXPECT_EQ(refCount(b), 2);

	// Assigning a null pointer over an owner releases its share.
	a = Common::SharedPtr<Tracked>();
	EXPECT_FALSE(a);
	EXPECT_EQ(refCount(b), 1);
	b = Common::SharedPtr<Tracked>();
	EXPECT_EQ(destroyedB, 1);
}

// A base without a virtual destructor: only deletion as the derived type runs the derived destructor.
struct PlainBase {
	int _value = 7;
};
struct Derived : PlainBase {
	explicit Derived(int *destroyed) : _tracked(destroyed) {}
	Tracked _tracked;
};

TEST(SharedPtr, FreesAsTheTypeItWasGiven) {
	int destroyed = 0;
	{
		Common::SharedPtr<PlainBase> p(new Derived(&destroyed));
		EXPECT_EQ(p->_value, 7);
		Common::SharedPtr<PlainBase> q(p);
	}
	EXPECT_EQ(destroyed, 1);
}

TEST(SharedPtr, NullObjectStillGetsCountAndDeletion) {
	Common::SharedPtr<Tracked> p(static_cast<Tracked *>(nullptr));
	EXPECT_FALSE(p);
	EXPECT_EQ(p.get(), nullptr);
	EXPECT_EQ(refCount(p), 1);
	EXPECT_NE(fields(p)[1], nullptr);
	Common::SharedPtr<Tracked> q(p);
	EXPECT_EQ(refCount(q), 2);
	// The sanitizer build reports the count cell or the deletion object if the last release leaks them.
}

struct CountingDeleter {
	int *_calls;
	Tracked **_seen;
	void operator()(Tracked *t) {
		++*_calls;
		*_seen = t;
		// The deleter frees the object; a second deletion by the shared pointer would count twice.
		delete t;
	}
};

TEST(SharedPtr, DeleterCalledOnceAtLastRelease) {
	struct Case {
		bool nullObject;
	} cases[] = {{false}, {true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.nullObject ? "null object" : "object");
		int destroyed = 0, calls = 0;
		Tracked *seen = reinterpret_cast<Tracked *>(&calls); // anything but the expected value
		Tracked *obj = c.nullObject ? nullptr : new Tracked(&destroyed);
		{
			Common::SharedPtr<Tracked> p(obj, CountingDeleter{&calls, &seen});
			Common::SharedPtr<Tracked> q(p);
			Common::SharedPtr<Tracked> r;
			r = q;
			EXPECT_EQ(refCount(r), 3);
			EXPECT_EQ(calls, 0);
		}
		EXPECT_EQ(calls, 1);
		EXPECT_EQ(seen, obj);
		EXPECT_EQ(destroyed, c.nullObject ? 0 : 1);
	}
}

int g_freedByFunction = 0;
void freeInts(int *p) {
	++g_freedByFunction;
	delete[] p;
}

TEST(SharedPtr, FunctionPointerDeleter) {
	g_freedByFunction = 0;
	{
		Common::SharedPtr<int> p(new int[4], freeInts);
		p.get()[3] = 1;
	}
	EXPECT_EQ(g_freedByFunction, 1);
}

} // namespace
