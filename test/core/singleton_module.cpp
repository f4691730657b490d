// Stands in for an engine plug-in: it is loaded with dlopen and must use the loader's instance pointer.
#include "test/core/singleton_fixture.h"

extern "C" TAVRION_EXPORT CountedSingleton *singletonModuleInstance() {
	return &CountedSingleton::instance();
}

extern "C" TAVRION_EXPORT void singletonModuleDestroy() {
	CountedSingleton::destroy();
}
