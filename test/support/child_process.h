// Runs a piece of test code in a forked child process and hands back what it printed and how it ended,
// for code that ends the process (error) or whose output on stdout/stderr is the thing under test; and
// catches what code run in this process prints on standard error.
#ifndef TEST_SUPPORT_CHILD_PROCESS_H
#define TEST_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>

namespace TestSupport {

struct ChildResult {
	bool exited = false; // ended through exit/_exit (not by a signal)
	int exitStatus = -1; // the exit status when exited
	int signal = 0;      // the signal that ended it otherwise
	std::string out;     // everything written to standard output
	std::string err;     // everything written to standard error
};

// Forks, runs body in the child with stdout and stderr captured, and waits for it. A body that returns
// ends the child with status 0 after flushing its streams. The child has a copy of the parent's globals,
// so whatever body changes stays in the child.
ChildResult runInChild(const std::function<void()> &body);

// Runs fn here with standard error (the file descriptor, so output past stdio is caught too) going to
// a temporary file; returns what was written there.
std::string captureStderr(const std::function<void()> &fn);

} // End of namespace TestSupport

#endif
