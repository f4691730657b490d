// A pointer handed over together with its DisposeAfterUse flag: the holder frees the object when it is
// destroyed only when the flag says YES. It is as small as the pointer and flag it replaces and cannot be
// copied, so one holder decides the object's fate.
#ifndef CORE_DISPOSABLE_PTR_H
#define CORE_DISPOSABLE_PTR_H

#include "core/dispose.h"

#include <stdlib.h>

namespace Common {

// Frees with delete: streams and other objects made with new.
struct DisposeByDelete {
	template <class T> static void dispose(T *object) { delete object; }
};

// Frees with free(): memory blocks made with malloc.
struct DisposeByFree {
	template <class T> static void dispose(T *block) {
		free(const_cast<void *>(static_cast<const void *>(block)));
	}
};

template <class T, class Disposer = DisposeByDelete> class DisposablePtr {
public:
	// Holds nothing.
	DisposablePtr() : _pointer(nullptr), _dispose(DisposeAfterUse::NO) {}
	// Holds pointer, freed at destruction when dispose is YES.
	DisposablePtr(T *pointer, DisposeAfterUse::Flag dispose) : _pointer(pointer), _dispose(dispose) {}

	DisposablePtr(const DisposablePtr &) = delete;
	DisposablePtr &operator=(const DisposablePtr &) = delete;

	// Takes over other's object and flag; other is left holding nothing.
	DisposablePtr(DisposablePtr &&other) : _pointer(other._pointer), _dispose(other._dispose) {
		other._pointer = nullptr;
		other._dispose = DisposeAfterUse::NO;
	}
	DisposablePtr &operator=(DisposablePtr &&other) {
		if (this != &other) {
			reset(other._pointer, other._dispose);
			other._pointer = nullptr;
			other._dispose = DisposeAfterUse::NO;
		}
		return *this;
	}

	~DisposablePtr() { disposeHeld(); }

	T *get() const { return _pointer; }
	T *operator->() const { return _pointer; }
	T &operator*() const { return *_pointer; }
	explicit operator bool() const { return _pointer != nullptr; }

	// Whether this holder frees the object.
	DisposeAfterUse::Flag getDispose() const { return _dispose; }

	// Frees the held object if the flag says so, then holds pointer with its own flag.
	void reset(T *pointer = nullptr, DisposeAfterUse::Flag dispose = DisposeAfterUse::NO) {
		if (pointer != _pointer)
			disposeHeld();
		_pointer = pointer;
		_dispose = dispose;
	}

	// Gives the object up without freeing it, for a new holder that takes it with getDispose()'s flag.
	T *release() {
		T *pointer = _pointer;
		_pointer = nullptr;
		_dispose = DisposeAfterUse::NO;
		return pointer;
	}

private:
	void disposeHeld() {
		if (_dispose == DisposeAfterUse::YES && _pointer)
			Disposer::dispose(_pointer);
	}

	T *_pointer;
	DisposeAfterUse::Flag _dispose;
};

namespace DisposablePtrLayout {
struct PointerAndFlag {
	void *pointer;
	DisposeAfterUse::Flag dispose;
};
static_assert(sizeof(DisposablePtr<int>) == sizeof(PointerAndFlag),
              "DisposablePtr must stay as small as the pointer and flag it replaces");
static_assert(sizeof(DisposablePtr<char, DisposeByFree>) == sizeof(PointerAndFlag),
              "the disposer adds no storage");
} // namespace DisposablePtrLayout

} // End of namespace Common

#endif
