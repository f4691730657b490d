/*
 * Redirects standard output and standard error at the descriptor level into temporary files and
 * reads them back as strings. runInChild does this in a forked child, so its caller survives a
 * body that exits or crashes, while captureStderr swaps descriptor 2 of the calling process and
 * puts it back. The user functions work together: handToUnprivilegedUser prepares files before the
 * fork, and becomeUnprivilegedUser gives up root inside the child.
 */
#include "test/support/child_process.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// The rewind matters because the child writes through the same open file, which leaves the shared
// offset at the end of its output.
std::string readAll(FILE *f) {
	std::string text;
	rewind(f);
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
		text.append(buf, n);
	return text;
}

} // namespace

TestUser unprivilegedUser() {
	if (geteuid() != 0)
		return TestUser{geteuid(), getegid()};
	const struct passwd *nobody = getpwnam("nobody");
	return nobody ? TestUser{nobody->pw_uid, nobody->pw_gid} : TestUser{65534, 65534};
}

bool handToUnprivilegedUser(const std::string &path) {
	if (geteuid() != 0)
		return true;
	const TestUser user = unprivilegedUser();
	return lchown(path.c_str(), user.uid, user.gid) == 0;
}

bool becomeUnprivilegedUser() {
	if (geteuid() != 0)
		return true;
	const TestUser user = unprivilegedUser();
	// The order is fixed: once setuid has given up root, the groups could no longer be changed.
	return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 && geteuid() != 0;
}

ChildResult runInChild(const std::function<void()> &body) {
	ChildResult result;
	// Temporary files rather than pipes: the child may write more than a pipe holds before anyone reads.
	FILE *outFile = tmpfile();
	FILE *errFile = tmpfile();
	if (!outFile || !errFile) {
		if (outFile)
			fclose(outFile);
		if (errFile)
			fclose(errFile);
		result.err = "runInChild: tmpfile failed";
		return result;
	}

	// Pending output of the parent must not be flushed a second time by the child.
	fflush(nullptr);

	pid_t pid = fork();
	if (pid == 0) {
		dup2(fileno(outFile), STDOUT_FILENO);
		dup2(fileno(errFile), STDERR_FILENO);
		body();
		// _exit flushes no stdio buffers and skips the exit handlers and static destructors
		// inherited from the parent.
		fflush(nullptr);
		_exit(0);
	}

	if (pid > 0) {
		int status = 0;
		pid_t waited;
		do {
			waited = waitpid(pid, &status, 0);
		} while (waited < 0 && errno == EINTR);
		result.out = readAll(outFile);
		result.err = readAll(errFile);
		if (waited < 0) {
			// Appended, so that the output already captured is kept.
			result.err += "runInChild: waitpid failed";
		} else if (WIFEXITED(status)) {
			result.exited = true;
			result.exitStatus = WEXITSTATUS(status);
		} else if (WIFSIGNALED(status)) {
			result.signal = WTERMSIG(status);
		}
	} else {
		result.err = "runInChild: fork failed";
	}

	fclose(outFile);
	fclose(errFile);
	return result;
}

std::string captureStderr(const std::function<void()> &fn) {
	// Text buffered before the call belongs to the old target, so it is flushed before the
	// descriptor is swapped.
	fflush(stderr);
	FILE *tmp = tmpfile();
	const int saved = dup(STDERR_FILENO);
	dup2(fileno(tmp), STDERR_FILENO);
	fn();
	fflush(stderr);
	dup2(saved, STDERR_FILENO);
	close(saved);
	const std::string text = readAll(tmp);
	fclose(tmp);
	return text;
}

} // End of namespace TestSupport
