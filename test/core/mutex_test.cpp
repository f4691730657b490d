/*
 * Checks that a mutex object owns exactly one system mutex, that locking is recursive and excludes
 * other threads, and that scoped locks release at the end of their scope. The plain tests run on a
 * test system installed before any mutex is made and removed after the last is gone. The trace
 * tests install a system that prints each mutex call before or after forwarding it, run in a
 * child, and compare its whole output, so the order of trace lines and calls is what is tested.
 */
#include "core/mutex.h"

#include "core/debug.h"
#include "test/support/child_process.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Writes every mutex call to standard output, so that the order of trace and lock can be seen.
class TracingSystem : public TestSystem {
public:
	MutexRef createMutex() override {
		MutexRef m = TestSystem::createMutex();
		printf("create ");
		return m;
	}
	void lockMutex(MutexRef m) override {
		printf("lock ");
		TestSystem::lockMutex(m);
	}
	void unlockMutex(MutexRef m) override {
		printf("unlock ");
		TestSystem::unlockMutex(m);
	}
	void deleteMutex(MutexRef m) override {
		printf("delete ");
		TestSystem::deleteMutex(m);
	}
};

class MutexTest : public ::testing::Test {
protected:
	// The system must be in place before a test body creates a mutex. Mutexes local to the body
	// are destroyed before TearDown() removes it.
	void SetUp() override { _system.install(); }
	void TearDown() override {
		_system.uninstall();
		gDebugLevel = -1;
	}

	TestSystem _system;
};

TEST_F(MutexTest, OwnsOneSystemMutex) {
	{
		Common::Mutex m;
		EXPECT_EQ(1, _system.liveMutexCount());
		Common::Mutex other;
		EXPECT_EQ(2, _system.liveMutexCount());
	}
	EXPECT_EQ(0, _system.liveMutexCount());
}

TEST_F(MutexTest, RecursiveLockIsFreedAfterAsManyUnlocks) {
	Common::Mutex m;
	m.lock();
	{
		Common::StackLock inner(m); // the holder may lock again
	}
	m.lock();
	m.unlock();

	// Still held once: another thread cannot take it.
	std::atomic<bool> acquired{false};
	std::thread probe([&] {
		m.lock();
		acquired = true;
		m.unlock();
	});
	// Gives the probe time to reach lock(), where it must still be waiting.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(acquired.load());
	// The last unlock has to come before join(), or both threads would wait for each other.
	m.unlock();
	probe.join();
	EXPECT_TRUE(acquired.load());
}

TEST_F(MutexTest, StackLockHoldsForItsScope) {
	Common::Mutex m;
	int counter = 0;
	auto work = [&] {
		for (int i = 0; i < 20000; ++i) {
			Common::StackLock lock(m);
			// Read and write are separate steps, so without the lock updates would be lost and the
			// sum would fall short of 2 * 20000.
			int v = counter;
			counter = v + 1;
		}
	};
	std::thread a(work), b(work);
	a.join();
	b.join();
	EXPECT_EQ(40000, counter);
}

TEST(StackLockTraceTest, NamedLockTracesAtLevelSixBeforeLockAndBeforeUnlock) {
	struct Case {
		int level;
		const char *name;
		const char *expected;
	};
	const Case cases[] = {
	    {6, "gfx", "create Locking mutex gfx\nlock Unlocking mutex gfx\nunlock delete "},
	    {11, "gfx", "create Locking mutex gfx\nlock Unlocking mutex gfx\nunlock delete "},
	    {5, "gfx", "create lock unlock delete "},
	    {-1, "gfx", "create lock unlock delete "},
	    {6, nullptr, "create lock unlock delete "},
	    {11, nullptr, "create lock unlock delete "},
	};
	for (const Case &c : cases) {
		TestSupport::ChildResult r = TestSupport::runInChild([&c] {
			TracingSystem system;
			system.install();
			gDebugLevel = c.level;
			{
				Common::Mutex m;
				// Declared after m and therefore destroyed first, which puts "unlock" before
				// "delete" in the expected text.
				Common::StackLock lock(m, c.name);
			}
			system.uninstall();
		});
		EXPECT_EQ(c.expected, r.out) << "level " << c.level << " name " << (c.name ? c.name : "(none)");
	}
}

TEST(StackLockTraceTest, RawHandleForm) {
	TestSupport::ChildResult r = TestSupport::runInChild([] {
		TracingSystem system;
		system.install();
		gDebugLevel = 6;
		OSystem::MutexRef handle = g_system->createMutex();
		{
			Common::StackLock lock(handle, "raw");
			// Locks the same handle again without a name, so it leaves no trace line. It is
			// released first, hence the bare "unlock" before "Unlocking mutex raw".
			Common::StackLock again(handle);
		}
		// The lock only borrows the handle. The inner scope ends both locks before the creator
		// deletes the mutex.
		g_system->deleteMutex(handle);
		system.uninstall();
	});
	EXPECT_EQ("create Locking mutex raw\nlock lock unlock Unlocking mutex raw\nunlock delete ", r.out);
}

} // namespace
