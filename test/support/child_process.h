// Runs a piece of test code in a forked child process and hands back what it printed and how it ended,
// for code that ends the process (error) or whose output on stdout/stderr is the thing under test; and
// catches what code run in this process prints on standard error.
#ifndef TEST_SUPPORT_CHILD_PROCESS_H
#define TEST_SUPPORT_CHILD_PROCESS_H

#include <sys/types.h>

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

// The user a test child runs as for file permissions to bind: "nobody" when the tests run as root
// (permission bits do not stop root), else the caller itself.
struct TestUser {
	uid_t uid;
	gid_t gid;
};
TestUser unprivilegedUser();
// Gives the files the test prepared (a folder, a configuration file...) to unprivilegedUser(), so that
// it owns them as a user owns his home; nothing when the tests do not run as root. False on failure.
bool handToUnprivilegedUser(const std::string &path);
// In a child process: becomes unprivilegedUser() when running as root (groups, group, then user);
// false when that failed. Does nothing for other users.
bool becomeUnprivilegedUser();

// Runs fn here with standard error (the file descriptor, so output past stdio is caught too) going to
// a temporary file; returns what was written there.
std::string captureStderr(const std::function<void()> &fn);

} // End of namespace TestSupport

#endif
