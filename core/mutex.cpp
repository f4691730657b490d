/*
 * Forwards every mutex operation to g_system, so that object must exist from the first Mutex
 * constructed to the last one destroyed.
 */
#include "core/mutex.h"

#include "core/debug.h"
#include "core/system.h"

namespace Common {

Mutex::Mutex() {
	_mutex = g_system->createMutex();
}

Mutex::~Mutex() {
	g_system->deleteMutex(_mutex);
}

void Mutex::lock() {
	g_system->lockMutex(_mutex);
}

void Mutex::unlock() {
	g_system->unlockMutex(_mutex);
}

// Only the handle is copied, so mutex must outlive this lock, whose destructor unlocks through it.
StackLock::StackLock(const Mutex &mutex, const char *mutexName)
    : _mutex(mutex._mutex), _mutexName(mutexName) {
	lock();
}

StackLock::StackLock(OpaqueMutex *mutex, const char *mutexName) : _mutex(mutex), _mutexName(mutexName) {
	lock();
}

StackLock::~StackLock() {
	unlock();
}

void StackLock::lock() {
	// Traced before the call that may wait.
	if (_mutexName != nullptr)
		debug(6, "Locking mutex %s", _mutexName);
	g_system->lockMutex(_mutex);
}

void StackLock::unlock() {
	if (_mutexName != nullptr)
		debug(6, "Unlocking mutex %s", _mutexName);
	g_system->unlockMutex(_mutex);
}

} // End of namespace Common
