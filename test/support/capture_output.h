// Capturing what the code under test prints, for tests that check warnings and debug lines.
#ifndef TEST_SUPPORT_CAPTURE_OUTPUT_H
#define TEST_SUPPORT_CAPTURE_OUTPUT_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace TestSupport {

// Everything the code under test prints to standard error while body runs.
template <class F> std::string stderrOf(F body) {
	::testing::internal::CaptureStderr();
	body();
	return ::testing::internal::GetCapturedStderr();
}

// Everything printed to standard output while body runs (debug messages go there).
template <class F> std::string stdoutOf(F body) {
	fflush(stdout);
	::testing::internal::CaptureStdout();
	body();
	fflush(stdout);
	return ::testing::internal::GetCapturedStdout();
}

} // End of namespace TestSupport

#endif
