#include "backend/timer/default-timer.h"

#include "core/system.h"
#include "core/textconsole.h"

// True when time a comes after time b. Taken as a signed distance, so that the clock wrapping around
// after 49 days keeps the order (and does not make a wrapped slot look due for 2^32 milliseconds).
static inline bool isLater(uint32 a, uint32 b) {
	return (int32)(a - b) > 0;
}

void insertPrioQueue(TimerSlot *head, TimerSlot *newSlot) {
	newSlot->next = nullptr;

	TimerSlot *slot = head;
	while (slot->next && !isLater(slot->next->nextFireTime, newSlot->nextFireTime))
		slot = slot->next;

	newSlot->next = slot->next;
	slot->next = newSlot;
}

DefaultTimerManager::DefaultTimerManager() : _head(new TimerSlot()) {}

DefaultTimerManager::~DefaultTimerManager() {
	Common::StackLock lock(_mutex);

	TimerSlot *slot = _head;
	while (slot) {
		TimerSlot *next = slot->next;
		delete slot;
		slot = next;
	}
	_head = nullptr;
}

bool DefaultTimerManager::installTimerProc(TimerProc proc, int32 interval, void *refCon) {
	if (!proc) {
		warning("DefaultTimerManager::installTimerProc: no procedure given");
		return false;
	}
	if (interval <= 0) {
		warning("DefaultTimerManager::installTimerProc: refusing the interval %d", (int)interval);
		return false;
	}

	Common::StackLock lock(_mutex);

	TimerSlot *slot = new TimerSlot();
	slot->procedure = proc;
	slot->refCon = refCon;
	slot->interval = interval;
	slot->nextFireTime = g_system->getMillis() + interval / 1000;
	slot->nextFireTimeMicro = interval % 1000;

	insertPrioQueue(_head, slot);
	return true;
}

void DefaultTimerManager::removeTimerProc(TimerProc proc) {
	Common::StackLock lock(_mutex);

	TimerSlot *slot = _head;
	while (slot->next) {
		TimerSlot *victim = slot->next;
		if (victim->procedure == proc) {
			slot->next = victim->next;
			delete victim;
		} else {
			slot = victim;
		}
	}
}

void DefaultTimerManager::handler() {
	Common::StackLock lock(_mutex);

	const uint32 now = g_system->getMillis();

	// The front slot is taken afresh after every call: the procedure may have removed or installed
	// timers, itself included.
	TimerSlot *slot;
	while ((slot = _head->next) && isLater(now, slot->nextFireTime)) {
		_head->next = slot->next;

		const uint32 interval = (uint32)slot->interval;
		slot->nextFireTime += interval / 1000;
		slot->nextFireTimeMicro += interval % 1000;
		if (slot->nextFireTimeMicro >= 1000) {
			slot->nextFireTime += slot->nextFireTimeMicro / 1000;
			slot->nextFireTimeMicro %= 1000;
		}
		insertPrioQueue(_head, slot);

		slot->procedure(slot->refCon);
	}
}
