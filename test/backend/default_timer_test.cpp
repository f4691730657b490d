// The default timer manager on a fake clock: when timers fire (whole and fractional milliseconds, a
// stall, several timers), removal (from outside and from inside a procedure), refused intervals, the
// clock wrapping around, and the lock shared with the timer thread.
#include "backend/timer/default-timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test/support/test_system.h"

namespace {

class DefaultTimerTest : public ::testing::Test {
protected:
	TestSystem system;
	DefaultTimerManager *timers = nullptr;

	void SetUp() override {
		system.install();
		system.useFakeClock(0);
		timers = new DefaultTimerManager();
	}
	void TearDown() override {
		delete timers;
		system.uninstall();
	}

	// Steps the clock by ms and runs one handler pass.
	void passAfter(uint32 ms) {
		system.advanceMillis(ms);
		timers->handler();
	}
};

// What a procedure saw: the clock at each call, under a tag naming the installation.
struct Call {
	int tag;
	uint32 clock;
	bool operator==(const Call &o) const { return tag == o.tag && clock == o.clock; }
};
std::vector<Call> g_calls;

struct Probe {
	int tag;
};

void recordProc(void *refCon) {
	g_calls.push_back({static_cast<Probe *>(refCon)->tag, g_system->getMillis()});
}

// A second procedure, so that removing one leaves the other.
void otherProc(void *refCon) {
	recordProc(refCon);
}

std::vector<uint32> clocksOf(int tag) {
	std::vector<uint32> out;
	for (const Call &c : g_calls)
		if (c.tag == tag)
			out.push_back(c.clock);
	return out;
}

TEST_F(DefaultTimerTest, FirstCallComesOnlyAfterOneWholeInterval) {
	g_calls.clear();
	system.useFakeClock(1000);
	Probe p{1};
	ASSERT_TRUE(timers->installTimerProc(recordProc, 10000, &p));

	passAfter(10); // 1010: due at 1010, not yet later
	EXPECT_TRUE(g_calls.empty());
	passAfter(1); // 1011
	EXPECT_EQ(clocksOf(1), std::vector<uint32>({1011}));
	passAfter(9); // 1020: the next time is 1020
	EXPECT_EQ(g_calls.size(), 1u);
	passAfter(1); // 1021
	EXPECT_EQ(clocksOf(1), std::vector<uint32>({1011, 1021}));
}

// With a handler pass every millisecond, a call at clock c means the timer was due before c; the
// remainder spreads a fractional period over whole milliseconds.
TEST_F(DefaultTimerTest, FractionalPeriodsKeepTheirRate) {
	struct Case {
		int32 interval;
		std::vector<uint32> clocks; // of the first calls, passes at 1, 2, 3 ...
	} cases[] = {
	    {10000, {11, 21, 31}},
	    // next fire times 1, 3, 4, 6, 7, 9
	    {1500, {2, 4, 5, 7, 8, 10}},
	    // next fire times 1, 2, 3, 5, 6, 7, 8, 10
	    {1250, {2, 3, 4, 6, 7, 8, 9, 11}},
	    // next fire times 0, 1, 1, 2, 2, 3: the second of each pair is caught up in the same pass
	    {500, {1, 2, 2, 3, 3, 4}},
	    {1000, {2, 3, 4, 5}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.interval);
		DefaultTimerManager local;
		system.useFakeClock(0);
		g_calls.clear();
		Probe p{7};
		ASSERT_TRUE(local.installTimerProc(recordProc, c.interval, &p));
		while (g_calls.size() < c.clocks.size()) {
			system.advanceMillis(1);
			local.handler();
			ASSERT_LT(g_system->getMillis(), 100u);
		}
		g_calls.resize(c.clocks.size());
		EXPECT_EQ(clocksOf(7), c.clocks);
	}
}

TEST_F(DefaultTimerTest, AverageRateOnTheTenMillisecondGrid) {
	g_calls.clear();
	Probe p{1};
	ASSERT_TRUE(timers->installTimerProc(recordProc, 1500, &p));
	while (g_system->getMillis() < 3000)
		passAfter(10);
	// Fire times floor(1.5 k) for k = 1 ...; those before 3000 are k = 1 to 1999.
	EXPECT_EQ(g_calls.size(), 1999u);
}

TEST_F(DefaultTimerTest, StallIsCaughtUpInOnePass) {
	g_calls.clear();
	Probe p{1};
	ASSERT_TRUE(timers->installTimerProc(recordProc, 10000, &p));
	passAfter(5);
	EXPECT_TRUE(g_calls.empty());
	passAfter(96); // 101: due at 10, 20, ..., 100
	EXPECT_EQ(g_calls.size(), 10u);
	passAfter(9); // 110: the next is due at 110
	EXPECT_EQ(g_calls.size(), 10u);
	passAfter(1);
	EXPECT_EQ(g_calls.size(), 11u);
}

TEST_F(DefaultTimerTest, SeveralTimersInTimeAndInstallationOrder) {
	g_calls.clear();
	Probe a{1}, b{2}, c{3};
	ASSERT_TRUE(timers->installTimerProc(recordProc, 10000, &a)); // 10, 20, 30, 40
	ASSERT_TRUE(timers->installTimerProc(recordProc, 20000, &b)); // 20, 40
	ASSERT_TRUE(timers->installTimerProc(recordProc, 15000, &c)); // 15, 30
	passAfter(41);
	std::vector<int> order;
	for (const Call &call : g_calls)
		order.push_back(call.tag);
	// By fire time; at equal times the slot that went into the list first: at 20 b (installed) before
	// a (re-armed at 10), at 30 c (re-armed at 15) before a (re-armed at 20), at 40 b before a.
	EXPECT_EQ(order, std::vector<int>({1, 3, 2, 1, 3, 1, 2, 1}));

	// Equal times keep installation order even when installed later into a populated list.
	DefaultTimerManager local;
	g_calls.clear();
	Probe x{10}, y{11}, z{12};
	ASSERT_TRUE(local.installTimerProc(recordProc, 5000, &x));
	ASSERT_TRUE(local.installTimerProc(recordProc, 3000, &y));
	ASSERT_TRUE(local.installTimerProc(recordProc, 5000, &z));
	system.advanceMillis(6);
	local.handler();
	order.clear();
	for (const Call &call : g_calls)
		order.push_back(call.tag);
	EXPECT_EQ(order, std::vector<int>({11, 10, 12})); // 44, 46, 46; y next at 47
}

TEST_F(DefaultTimerTest, RemoveTakesEveryInstallationOfTheProcedure) {
	g_calls.clear();
	Probe a{1}, b{2}, keep{3};
	ASSERT_TRUE(timers->installTimerProc(recordProc, 10000, &a));
	ASSERT_TRUE(timers->installTimerProc(otherProc, 10000, &keep));
	ASSERT_TRUE(timers->installTimerProc(recordProc, 5000, &b));

	timers->removeTimerProc(recordProc);
	timers->removeTimerProc([](void *) {}); // never installed: nothing happens
	passAfter(100);
	EXPECT_TRUE(clocksOf(1).empty());
	EXPECT_TRUE(clocksOf(2).empty());
	EXPECT_EQ(clocksOf(3).size(), 9u); // 10 ... 90 before 100

	timers->removeTimerProc(otherProc);
	g_calls.clear();
	passAfter(100);
	EXPECT_TRUE(g_calls.empty());
}

// Procedures that change the list while the handler walks it.
struct Mutator {
	DefaultTimerManager *timers;
	int calls = 0;
	Common::TimerManager::TimerProc victim = nullptr; // removed on the first call
	bool installAnother = false;
};

void mutatingProc(void *refCon) {
	Mutator *m = static_cast<Mutator *>(refCon);
	++m->calls;
	if (m->calls == 1 && m->victim)
		m->timers->removeTimerProc(m->victim);
	if (m->calls == 1 && m->installAnother) {
		static Probe late{9};
		m->timers->installTimerProc(recordProc, 10000, &late);
	}
}

TEST_F(DefaultTimerTest, ProcedureRemovingItselfIsNotCalledAgain) {
	Mutator m;
	m.timers = timers;
	m.victim = mutatingProc;
	ASSERT_TRUE(timers->installTimerProc(mutatingProc, 10000, &m));
	// A stall of ten periods would call it ten times in this pass.
	passAfter(101);
	EXPECT_EQ(m.calls, 1);
	passAfter(100);
	EXPECT_EQ(m.calls, 1);
}

TEST_F(DefaultTimerTest, ProcedureRemovingAnotherOrInstallingOne) {
	g_calls.clear();
	Mutator m;
	m.timers = timers;
	m.victim = recordProc;
	m.installAnother = false;
	Probe due{1};
	ASSERT_TRUE(timers->installTimerProc(mutatingProc, 10000, &m));
	ASSERT_TRUE(timers->installTimerProc(recordProc, 10000, &due)); // due at the same time, behind it
	passAfter(11);
	EXPECT_EQ(m.calls, 1);
	EXPECT_TRUE(g_calls.empty());

	// Installing from inside: the new timer counts from the pass's clock.
	DefaultTimerManager local;
	Mutator n;
	n.timers = &local;
	n.installAnother = true;
	ASSERT_TRUE(local.installTimerProc(mutatingProc, 10000, &n)); // at 11, due at 21
	system.advanceMillis(11);                                     // 22
	local.handler();
	EXPECT_EQ(n.calls, 1);
	EXPECT_TRUE(g_calls.empty()); // installed at 22, due at 32
	system.advanceMillis(11);     // 33
	local.handler();
	EXPECT_EQ(clocksOf(9), std::vector<uint32>({33}));
}

TEST_F(DefaultTimerTest, IntervalsThatCannotAdvanceAreRefused) {
	g_calls.clear();
	Probe p{1};
	EXPECT_FALSE(timers->installTimerProc(recordProc, 0, &p));
	EXPECT_FALSE(timers->installTimerProc(recordProc, -10000, &p));
	EXPECT_FALSE(timers->installTimerProc(nullptr, 10000, &p));
	passAfter(1000);
	EXPECT_TRUE(g_calls.empty());
	EXPECT_TRUE(timers->installTimerProc(recordProc, 1, &p)); // the smallest period is fine
}

TEST_F(DefaultTimerTest, ClockWrappingAroundDoesNotRunAway) {
	g_calls.clear();
	system.useFakeClock(0xFFFFFFF0u);
	Probe p{1};
	ASSERT_TRUE(timers->installTimerProc(recordProc, 10000, &p)); // due at 0xFFFFFFFA, then 4
	passAfter(11);                                                // 0xFFFFFFFB
	EXPECT_EQ(g_calls.size(), 1u);
	passAfter(10); // 5
	EXPECT_EQ(clocksOf(1), std::vector<uint32>({0xFFFFFFFBu, 5u}));

	// Ordering across the wrap: a slot due at 2 (after the wrap) comes behind one due at 0xFFFFFFFE.
	DefaultTimerManager local;
	g_calls.clear();
	system.useFakeClock(0xFFFFFFF0u);
	Probe late{2}, early{3};
	ASSERT_TRUE(local.installTimerProc(recordProc, 18000, &late));  // 2
	ASSERT_TRUE(local.installTimerProc(recordProc, 14000, &early)); // 0xFFFFFFFE
	system.advanceMillis(19);
	local.handler();
	ASSERT_EQ(g_calls.size(), 2u);
	EXPECT_EQ(g_calls[0].tag, 3);
	EXPECT_EQ(g_calls[1].tag, 2);
}

TEST_F(DefaultTimerTest, DestructionFreesTheSlotsAndTheMutex) {
	const int mutexes = system.liveMutexCount();
	{
		DefaultTimerManager local;
		EXPECT_EQ(system.liveMutexCount(), mutexes + 1);
		Probe p{1};
		for (int i = 0; i < 5; ++i)
			local.installTimerProc(recordProc, 1000 * (i + 1), &p);
	}
	EXPECT_EQ(system.liveMutexCount(), mutexes);
}

// A timer thread runs the handler while the main thread installs and removes: once removeTimerProc
// returns, the procedure is not running and is not called again.
std::atomic<int> g_threadCalls{0};
std::atomic<bool> g_inside{false};

void countingProc(void *) {
	g_inside = true;
	++g_threadCalls;
	g_inside = false;
}

TEST_F(DefaultTimerTest, RemovalIsFinalWhileTheTimerThreadRuns) {
	std::atomic<bool> stop{false};
	std::thread timerThread([&] {
		while (!stop) {
			system.advanceMillis(1);
			timers->handler();
		}
	});
	for (int round = 0; round < 200; ++round) {
		ASSERT_TRUE(timers->installTimerProc(countingProc, 1000, nullptr));
		ASSERT_TRUE(timers->installTimerProc(countingProc, 1500, nullptr));
		std::this_thread::yield();
		timers->removeTimerProc(countingProc);
		EXPECT_FALSE(g_inside.load());
		const int seen = g_threadCalls.load();
		std::this_thread::yield();
		EXPECT_EQ(g_threadCalls.load(), seen);
	}
	stop = true;
	timerThread.join();
}

} // namespace
