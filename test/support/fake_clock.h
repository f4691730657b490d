// A millisecond clock that a test owns: switched on at a time of the test's choosing, it moves only
// when the test (or a delay it stands in for) moves it, so that nothing a test expects depends on how
// fast the machine runs. Readable from any thread; it wraps at 2^32 like the backends' counts.
#ifndef TEST_SUPPORT_FAKE_CLOCK_H
#define TEST_SUPPORT_FAKE_CLOCK_H

#include <atomic>

#include "core/types.h"

namespace TestSupport {

class FakeClock {
public:
	// Where the test systems start their clock unless a test asks for another time.
	static constexpr uint32 kDefaultStart = 1000;

	bool isOn() const { return _on.load(); }
	// Switches the clock on, standing at start.
	void start(uint32 start) {
		_millis = start;
		_on = true;
	}
	// Back to the real clock.
	void stop() { _on = false; }
	uint32 now() const { return _millis.load(); }
	void advance(uint32 ms) { _millis += ms; }

private:
	std::atomic<bool> _on{false};
	std::atomic<uint32> _millis{0};
};

} // namespace TestSupport

#endif
