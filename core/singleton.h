// Process-wide services with exactly one instance: made by the first instance(), deleted only by destroy().
// Usage: T's header has EXTERN_SINGLETON(T) after the class; one .cpp of the host has DECLARE_SINGLETON(T)
// at global scope, defining the exported pointer that every unit and plug-in shares (null at start).
#ifndef CORE_SINGLETON_H
#define CORE_SINGLETON_H

#include "core/noncopyable.h"
#include "core/types.h"

namespace Common {

template <class T> class Singleton : NonCopyable {
public:
	// The one instance of T, made with T's default constructor on the first call after start or destroy().
	static T &instance() {
		if (!_singleton)
			_singleton = makeInstance();
		return *_singleton;
	}

	// Deletes the instance when there is one; the next instance() makes a fresh one.
	static void destroy() { destroyInstance(); }

protected:
	Singleton() {}
	// Leaves the instance pointer alone: only destroy() clears it.
	virtual ~Singleton() {}

	// A new T on the heap.
	static T *makeInstance() { return new T(); }

	// Deletes the instance, if any, and leaves the pointer null in every case.
	static void destroyInstance() {
		delete _singleton;
		_singleton = 0;
	}

	// Defined only by DECLARE_SINGLETON, never by this template, so no unit or plug-in has its own copy.
	static T *_singleton;
};

} // End of namespace Common

// Declares that T's instance pointer is the host's one (an explicit specialisation without initialiser).
#define EXTERN_SINGLETON(T)                                                                                  \
	namespace Common {                                                                                       \
	template <> TAVRION_EXPORT T *Singleton<T>::_singleton;                                                  \
	}

// Defines T's instance pointer, null at start.
#define DECLARE_SINGLETON(T)                                                                                 \
	namespace Common {                                                                                       \
	template <> TAVRION_EXPORT T *Singleton<T>::_singleton = 0;                                              \
	}

#endif
