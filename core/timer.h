// Periodic work on the timer thread: engines and MIDI drivers install procedures that the timer manager
// calls about every interval. The one implementation is the backend's default timer manager, reached
// through g_system->getTimerManager().
#ifndef CORE_TIMER_H
#define CORE_TIMER_H

#include "core/noncopyable.h"
#include "core/types.h"

namespace Common {

class TimerManager : NonCopyable {
public:
	// A timer procedure; refCon is the user pointer given at installation. It runs on the timer thread
	// and guards what it shares with the main thread by a Common::Mutex.
	typedef void (*TimerProc)(void *refCon);

	virtual ~TimerManager() {}

	// Calls proc with refCon about every interval microseconds, the first time about one interval from
	// now; the same procedure may be installed several times. Returns false when it was not installed.
	virtual bool installTimerProc(TimerProc proc, int32 interval, void *refCon) = 0;

	// Removes every installation of proc, whatever its user pointer; once this returns, proc is neither
	// running nor called again. Does nothing for a procedure that is not installed.
	virtual void removeTimerProc(TimerProc proc) = 0;
};

} // End of namespace Common

#endif
