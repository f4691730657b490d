// Waiting in real time for what another thread or process does: a condition polled until it holds or a
// deadline passes. The deadlines are generous, as the tests may run under an emulator on a loaded
// machine; a wait that succeeds ends as soon as its condition holds, so only a failure takes that long.
#ifndef TEST_SUPPORT_WAIT_H
#define TEST_SUPPORT_WAIT_H

#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

// The longest a test waits for another thread or process, in milliseconds.
const int kPatientMillis = 120000;

// Polls done every pollMs milliseconds until it returns true (true), or until timeoutMs have passed
// (false).
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kPatientMillis, int pollMs = 5) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	for (;;) {
		if (done())
			return true;
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
	}
}

} // namespace TestSupport

#endif
