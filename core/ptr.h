// Reference-counted owning pointer. File system nodes hold their platform node through it and archives
// hand out their members in it; a custom deleter decides what freeing means (surfaces, for instance).
// The count is a plain integer: sharers of one object are used from one thread at a time.
#ifndef CORE_PTR_H
#define CORE_PTR_H

#include "core/types.h"

namespace Common {

// Frees a shared object when its last sharer lets go; deleting through this base runs the real deletion.
class SharedPtrDeletionInternal {
public:
	virtual ~SharedPtrDeletionInternal() {}
};

// Deletes the object as the type it was handed over with, so a derived object is freed as itself.
template <class T> class SharedPtrDeletionImpl : public SharedPtrDeletionInternal {
public:
	explicit SharedPtrDeletionImpl(T *ptr) : _ptr(ptr) {}
	~SharedPtrDeletionImpl() override {
		// Deleting an incomplete type would silently skip its destructor.
		static_assert(sizeof(T) > 0, "SharedPtr needs the complete type of the object it frees");
		if (_ptr)
			delete _ptr;
	}

private:
	T *_ptr;
};

// Frees the object by calling a copy of the deleter with the pointer, null included.
template <class T, class D> class SharedPtrDeletionDeleterImpl : public SharedPtrDeletionInternal {
public:
	SharedPtrDeletionDeleterImpl(T *ptr, const D &deleter) : _ptr(ptr), _deleter(deleter) {}
	~SharedPtrDeletionDeleterImpl() override { _deleter(_ptr); }

private:
	T *_ptr;
	D _deleter;
};

template <class T> class SharedPtr {
public:
	// A null shared pointer: it owns nothing and frees nothing.
	SharedPtr() : _refCount(0), _deletion(0), _pointer(0) {}

	// Takes ownership of p (a T or a class derived from it), which is freed as a T2; a null p still gets
	// its count and deletion object.
	template <class T2>
	explicit SharedPtr(T2 *p)
	    : _refCount(new int32(1)), _deletion(new SharedPtrDeletionImpl<T2>(p)), _pointer(p) {}

	// Takes ownership of p; at the last release a copy of deleter is called with p, whatever its value.
	template <class T2, class D>
	SharedPtr(T2 *p, D deleter)
	    : _refCount(new int32(1)), _deletion(new SharedPtrDeletionDeleterImpl<T2, D>(p, deleter)),
	      _pointer(p) {}

	// Shares r's object.
	SharedPtr(const SharedPtr &r) : _refCount(r._refCount), _deletion(r._deletion), _pointer(r._pointer) {
		if (_refCount)
			++(*_refCount);
	}

	~SharedPtr() { decRef(); }

	// Shares r's object after giving up this one's share; safe for self-assignment.
	SharedPtr &operator=(const SharedPtr &r) {
		if (r._refCount)
			++(*r._refCount);
		decRef();

		_refCount = r._refCount;
		_deletion = r._deletion;
		_pointer = r._pointer;
		return *this;
	}

	// The shared object, or null.
	T *get() const { return _pointer; }
	// The shared object; not tested for null, so test the pointer first.
	T *operator->() const { return _pointer; }
	// True when there is an object (a pointer made from null owns a count but tests false).
	explicit operator bool() const { return _pointer != 0; }

private:
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
// Two sharers released in one function make GCC see a path on which both free the count; the count
// rules that path out, so the warning is silenced for this function only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
	// Gives up this pointer's share; the last one frees the count, then the object with its deletion
	// object. The fields stay as they are unless the object was freed: callers overwrite or discard them.
	void decRef() {
		if (!_refCount)
			return;
		--(*_refCount);
		if (*_refCount)
			return;

		delete _refCount;
		if (_deletion)
			delete _deletion;
		_deletion = 0;
		_refCount = 0;
		_pointer = 0;
	}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

	int32 *_refCount;
	SharedPtrDeletionInternal *_deletion;
	T *_pointer;
};

} // End of namespace Common

#endif
