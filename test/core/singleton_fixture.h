// A singleton class shared by the singleton test and the module it loads, so that both reach the one
// instance pointer that the test executable defines and exports.
#ifndef TEST_CORE_SINGLETON_FIXTURE_H
#define TEST_CORE_SINGLETON_FIXTURE_H

#include "core/singleton.h"

class CountedSingleton : public Common::Singleton<CountedSingleton> {
	friend class Common::Singleton<CountedSingleton>;

	CountedSingleton() { ++_constructed; }
	~CountedSingleton() override { ++_destroyed; }

public:
	static int _constructed;
	static int _destroyed;
	int _value = 0;
};

EXTERN_SINGLETON(CountedSingleton)

// Entry points of the test module, looked up with dlsym.
extern "C" {
typedef CountedSingleton *(*ModuleInstanceFunc)();
typedef void (*ModuleDestroyFunc)();
}

#endif
