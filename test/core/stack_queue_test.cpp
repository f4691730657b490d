// Common::Stack, Common::FixedStack and Common::Queue: order of access, block and slot lifetime, and the
// fatal error on a push beyond a fixed stack's capacity.
#include "core/queue.h"
#include "core/stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads the array behind a stack.
template <class T> struct StackProbe : public Common::Stack<T> {
	// The base class depends on T, so its member is found only through this->.
	const Common::Array<T> &array() const { return this->_stack; }
	bool ownsBlock() const { return this->_stack.begin() != nullptr; }
};

// Counts the objects alive at any moment: each constructor adds one, the destructor takes one
// away, and assignment leaves the count alone. A value of -1 marks an object made by the default
// constructor.
struct Tracked {
	static int live;
	int v;
	Tracked() : v(-1) { ++live; }
	Tracked(int x) : v(x) { ++live; }
	Tracked(const Tracked &o) : v(o.v) { ++live; }
	Tracked &operator=(const Tracked &o) = default;
	~Tracked() { --live; }
};
int Tracked::live;

TEST(Stack, LastInFirstOut) {
	StackProbe<std::string> s;
	EXPECT_TRUE(s.empty());
	for (const char *v : {"a", "b", "c"})
		s.push(v);
	EXPECT_EQ(s.top(), "c");
	EXPECT_EQ(s[0], "a");
	EXPECT_EQ(s[2], "c");
	EXPECT_EQ(s.size(), 3u);
	s.top() = "C";
	EXPECT_EQ(s.pop(), "C");
	EXPECT_EQ(s.pop(), "b");
	EXPECT_EQ(s.pop(), "a");
	EXPECT_TRUE(s.empty());

	// Popped empty, the stack keeps its block; clear frees it and the stack stays usable.
	EXPECT_TRUE(s.ownsBlock());
	s.clear();
	EXPECT_FALSE(s.ownsBlock());
	s.push("d");
	EXPECT_EQ(s.top(), "d");
	EXPECT_EQ(s.size(), 1u);
}

TEST(Stack, PoppedSlotsKeepTheirObjects) {
	// The counter is shared by several tests, so each one resets it before creating objects.
	Tracked::live = 0;
	{
		StackProbe<Tracked> s;
		s.push(Tracked(1));
		s.push(Tracked(2));
		const int live = Tracked::live; // the 8 slots of the block
		// The temporary returned by pop is gone at the end of this statement, so an unchanged
		// count below means that the slot's object was not destroyed.
		EXPECT_EQ(s.pop().v, 2);
		EXPECT_EQ(Tracked::live, live);
		// Looks past the stack's size, which is now 1, into the slot just popped: it still holds
		// 2.
		EXPECT_EQ(s.array().begin()[1].v, 2);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(FixedStack, HoldsUpToItsCapacity) {
	Common::FixedStack<int, 10> s;
	EXPECT_TRUE(s.empty());
	EXPECT_EQ(s.size(), 0);
	// One push and pop before filling up shows that a released slot counts towards the capacity
	// again.
	s.push(1);
	EXPECT_EQ(s.pop(), 1);
	EXPECT_TRUE(s.empty());
	for (int i = 1; i <= 10; ++i)
		s.push(i * 10);
	EXPECT_EQ(s.size(), 10);
	EXPECT_EQ(s.top(), 100);
	EXPECT_EQ(s[0], 10);
	EXPECT_EQ(s[9], 100);
	const Common::FixedStack<int, 10> &cs = s;
	EXPECT_EQ(cs.top(), 100);
	for (int i = 10; i >= 1; --i)
		EXPECT_EQ(s.pop(), i * 10);
	EXPECT_TRUE(s.empty());
}

// The death test macros would split their arguments at the comma in the template argument list, so
// the types need names without one.
typedef Common::FixedStack<int, 3> SmallStack;
typedef Common::FixedStack<int, 2> TinyStack;

// The statement runs in a child process. The first three pushes fill the stack and the fourth must
// end the process with status 1 and the given message.
TEST(FixedStackDeathTest, PushBeyondCapacityIsFatal) {
	EXPECT_EXIT(
	    {
		    SmallStack s;
		    for (int i = 0; i < 4; ++i)
			    s.push(i);
	    },
	    ::testing::ExitedWithCode(1), "FixedStack overflow");
}

TEST(Queue, FirstInFirstOut) {
	Common::Queue<std::string> q;
	EXPECT_TRUE(q.empty());
	q.push("a");
	q.push("b");
	EXPECT_EQ(q.front(), "a");
	EXPECT_EQ(q.size(), 2u);
	EXPECT_EQ(q.pop(), "a");
	EXPECT_EQ(q.front(), "b");
	q.push("c");
	EXPECT_EQ(q.pop(), "b");
	EXPECT_EQ(q.pop(), "c");
	EXPECT_TRUE(q.empty());
	EXPECT_EQ(q.size(), 0u);
}

// Unlike the stack, the queue gives up an element's object as it is popped: the count falls from 4
// to 3 once the returned copy is gone. The other three go with the queue.
TEST(Queue, ElementsAreDestroyedOnPopAndWithTheQueue) {
	Tracked::live = 0;
	{
		Common::Queue<Tracked> q;
		for (int i = 0; i < 4; ++i)
			q.push(Tracked(i));
		EXPECT_EQ(Tracked::live, 4);
		EXPECT_EQ(q.pop().v, 0);
		EXPECT_EQ(Tracked::live, 3);
	}
	EXPECT_EQ(Tracked::live, 0);
}

#ifndef NDEBUG
// Built only without NDEBUG, because assert compiles to nothing otherwise and these calls on empty
// containers would not be stopped.
TEST(StackQueueDeathTest, PreconditionsAreAsserted) {
	EXPECT_DEATH(
	    {
		    Common::Stack<int> s;
		    s.pop();
	    },
	    "");
	EXPECT_DEATH(
	    {
		    TinyStack s;
		    s.top();
	    },
	    "");
	EXPECT_DEATH(
	    {
		    Common::Queue<int> q;
		    q.pop();
	    },
	    "");
}
#endif

} // namespace
