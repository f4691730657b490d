/*
 * Checks that a singleton is created on first use, destroyed on request and created anew
 * afterwards, also when a loaded module does either. The class counts its constructions and
 * destructions in static members, which the fixture resets around each test. The executable holds
 * the definitions of these counters and of the instance pointer, and the module works on the same
 * ones.
 */
#include "test/core/singleton_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <type_traits>

// The module has no such line of its own; a second definition there could give it a separate
// instance.
DECLARE_SINGLETON(CountedSingleton)

int CountedSingleton::_constructed = 0;
int CountedSingleton::_destroyed = 0;

namespace {

// Every test starts and ends with the singleton absent.
class SingletonTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Destroy first, then reset: a leftover object's destructor raises the destroyed count,
		// which would otherwise start the test at 1.
		CountedSingleton::destroy();
		CountedSingleton::_constructed = 0;
		CountedSingleton::_destroyed = 0;
	}
	void TearDown() override { CountedSingleton::destroy(); }
};

TEST_F(SingletonTest, ShapeOfTheTemplate) {
	static_assert(!std::is_copy_constructible<CountedSingleton>::value, "not copyable");
	static_assert(!std::is_copy_assignable<CountedSingleton>::value, "not assignable");
	static_assert(std::is_base_of<Common::NonCopyable, CountedSingleton>::value, "NonCopyable base");
	static_assert(std::has_virtual_destructor<Common::Singleton<CountedSingleton>>::value, "virtual dtor");
	// Only the size is taken and no object is made. It also shows that the non-copyable base adds
	// no data.
	struct Empty : Common::Singleton<Empty> {};
	static_assert(sizeof(Empty) == sizeof(void *), "only the vtable pointer");
}

TEST_F(SingletonTest, InstanceIsCreatedOnceOnFirstUse) {
	EXPECT_EQ(CountedSingleton::_constructed, 0);
	CountedSingleton &a = CountedSingleton::instance();
	a._value = 42;
	CountedSingleton &b = CountedSingleton::instance();
	EXPECT_EQ(&a, &b);
	EXPECT_EQ(b._value, 42);
	EXPECT_EQ(CountedSingleton::_constructed, 1);
	EXPECT_EQ(CountedSingleton::_destroyed, 0);
}

TEST_F(SingletonTest, DestroyThenInstanceMakesAFreshObject) {
	CountedSingleton::instance()._value = 7;
	CountedSingleton::destroy();
	EXPECT_EQ(CountedSingleton::_destroyed, 1);
	// The value shows that the object is new; its address would not, since the allocator may hand
	// out the same memory again.
	EXPECT_EQ(CountedSingleton::instance()._value, 0);
	EXPECT_EQ(CountedSingleton::_constructed, 2);
}

TEST_F(SingletonTest, DestroyDeletesOnlyOnce) {
	CountedSingleton::destroy(); // absent: nothing happens
	EXPECT_EQ(CountedSingleton::_destroyed, 0);
	CountedSingleton::instance();
	CountedSingleton::destroy();
	CountedSingleton::destroy();
	EXPECT_EQ(CountedSingleton::_destroyed, 1);
	EXPECT_EQ(CountedSingleton::_constructed, 1);
}

#ifdef TAVRION_SINGLETON_MODULE
// A module loaded like a plug-in shares the executable's instance pointer in both directions.
TEST_F(SingletonTest, LoadedModuleSharesTheInstance) {
	// RTLD_NOW binds every symbol during loading, so an unresolved one fails here and not in a
	// later call.
	void *handle = dlopen(TAVRION_SINGLETON_MODULE, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	ModuleInstanceFunc moduleInstance = (ModuleInstanceFunc)dlsym(handle, "singletonModuleInstance");
	ModuleDestroyFunc moduleDestroy = (ModuleDestroyFunc)dlsym(handle, "singletonModuleDestroy");
	ASSERT_NE(moduleInstance, nullptr);
	ASSERT_NE(moduleDestroy, nullptr);

	CountedSingleton *mine = &CountedSingleton::instance();
	EXPECT_EQ(moduleInstance(), mine);
	EXPECT_EQ(CountedSingleton::_constructed, 1);

	// Deletes the object that the executable created; the executable's own counter records it.
	moduleDestroy();
	EXPECT_EQ(CountedSingleton::_destroyed, 1);
	CountedSingleton *made = moduleInstance(); // made by the module, seen by the executable
	EXPECT_EQ(CountedSingleton::_constructed, 2);
	EXPECT_EQ(&CountedSingleton::instance(), made);
	EXPECT_EQ(CountedSingleton::_constructed, 2);

	// The module's object may use the module's code for its destruction: free it before unloading.
	CountedSingleton::destroy();
	EXPECT_EQ(CountedSingleton::_destroyed, 2);
	dlclose(handle);
}
#else
// Keeps the test's name in the results, reported as skipped, in builds without the module.
TEST_F(SingletonTest, LoadedModuleSharesTheInstance) {
	GTEST_SKIP() << "the test module is not built (TAVRION_SINGLETON_MODULE is not set)";
}
#endif

} // namespace
