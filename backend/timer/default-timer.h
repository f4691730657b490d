// The backend's timer manager: periodic procedures kept in one list sorted by their next firing time,
// fired by handler(), which the backend calls every 10 ms on its timer thread. Times are milliseconds of
// the system clock plus a microsecond remainder, so periods that are not whole milliseconds keep their
// average rate.
#ifndef BACKEND_TIMER_DEFAULT_TIMER_H
#define BACKEND_TIMER_DEFAULT_TIMER_H

#include "core/mutex.h"
#include "core/timer.h"
#include "core/types.h"

// One installed timer, or (with a null procedure) the head of the list.
struct TimerSlot {
	Common::TimerManager::TimerProc procedure;
	void *refCon;             // handed to the procedure on every call
	int32 interval;           // period in microseconds
	uint32 nextFireTime;      // clock time in milliseconds
	uint32 nextFireTimeMicro; // microseconds to add to nextFireTime, 0 to 999
	TimerSlot *next;          // null at the end of the list

	TimerSlot()
	    : procedure(nullptr), refCon(nullptr), interval(0), nextFireTime(0), nextFireTimeMicro(0),
	      next(nullptr) {}
};

// Links newSlot into the list behind head after every slot due at the same time or earlier.
void insertPrioQueue(TimerSlot *head, TimerSlot *newSlot);

class DefaultTimerManager : public Common::TimerManager {
public:
	// An empty list; the mutex comes from g_system, which must exist.
	DefaultTimerManager();
	// Removes every timer.
	~DefaultTimerManager() override;

	// Installs proc to run with refCon every interval microseconds, the first time one interval from
	// now. False (with a warning) for a null proc, and for an interval of 0 or less, which would never
	// move the timer forward.
	bool installTimerProc(TimerProc proc, int32 interval, void *refCon) override;

	// Removes every installation of proc; may be called from inside a timer procedure.
	void removeTimerProc(TimerProc proc) override;

	// Calls every procedure that is due by the clock now, as often as needed to catch up after a delay,
	// with the manager's mutex held.
	void handler();

private:
	Common::Mutex _mutex;
	TimerSlot *_head; // never fired; the timers follow it, soonest first
};

#endif
