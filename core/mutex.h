// Mutual exclusion between the main, timer and audio threads: Common::Mutex owns one mutex of the system
// interface, Common::StackLock holds a mutex for exactly its own lifetime. The system's mutexes are
// recursive: the thread holding one may lock it again and frees it after as many unlocks.
#ifndef CORE_MUTEX_H
#define CORE_MUTEX_H

// The system interface's mutex handle; its contents are the backend's (OSystem::MutexRef).
struct OpaqueMutex;

namespace Common {

class StackLock;

// One mutex of the system interface, created with the object and deleted with it. It must not be
// destroyed while locked.
class Mutex {
	friend class StackLock;

public:
	// Creates the mutex through g_system, which must exist.
	Mutex();
	// Deletes the mutex through g_system.
	~Mutex();

	Mutex(const Mutex &) = delete;
	Mutex &operator=(const Mutex &) = delete;

	// Takes the mutex, waiting while another thread holds it.
	void lock();
	// Releases one lock taken by this thread.
	void unlock();

private:
	OpaqueMutex *_mutex;
};

// Holds a mutex from its construction to its destruction. With a name, locking and unlocking are traced
// as "Locking mutex <name>" and "Unlocking mutex <name>" at debug level 6.
class StackLock {
public:
	// Locks mutex; mutexName (not copied, may be null) names it in the trace.
	explicit StackLock(const Mutex &mutex, const char *mutexName = nullptr);
	// Locks the raw handle mutex; mutexName as above.
	explicit StackLock(OpaqueMutex *mutex, const char *mutexName = nullptr);
	// Unlocks the mutex.
	~StackLock();

	StackLock(const StackLock &) = delete;
	StackLock &operator=(const StackLock &) = delete;

private:
	void lock();
	void unlock();

	OpaqueMutex *_mutex;    // held, not owned
	const char *_mutexName; // not owned; only for the trace
};

} // End of namespace Common

#endif
