/*
 * Checks what warning() and error() print, in which order the error hooks run and how the process
 * ends. As error() does not return, the calls are made in a child process by runInChild, which
 * hands back exit status, signal and both outputs for exact comparison. The hooks are global, and
 * setting them inside the child keeps them from later tests. On the error path the formatter
 * shapes the text, the text is printed, the handler receives it, and an installed system's quit()
 * comes last.
 */
#include "core/textconsole.h"

#include "core/system.h"
#include "test/support/child_process.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

using TestSupport::ChildResult;
using TestSupport::runInChild;

void expectFatal(const ChildResult &r, const std::string &expectedErr) {
	EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_EQ(expectedErr, r.err);
	// An error() that returned would show here in a child that prints to stdout after it.
	EXPECT_EQ("", r.out);
}

TEST(WarningTest, PrintsAndReturns) {
	ChildResult r = runInChild([] {
		warning("disk %d of %s missing", 3, "Loom");
		warning("second");
		printf("still running");
	});
	EXPECT_EQ(0, r.exitStatus);
	EXPECT_EQ("WARNING: disk 3 of Loom missing!\nWARNING: second!\n", r.err);
	EXPECT_EQ("still running", r.out);
}

TEST(WarningTest, CutAt1023CharactersAndNoHook) {
	const std::string longText(2000, 'w');
	ChildResult r = runInChild([&] {
		// The error formatter is not a warning's business.
		Common::setErrorOutputFormatter(
		    [](char *dst, const char *, uint32 n) { snprintf(dst, n, "HOOKED"); });
		warning("%s", longText.c_str());
	});
	// The prefix and the closing "!\n" come on top of the 1023 characters. error() counts its
	// "!\n" within the limit instead: 1021 + 2 = 1023.
	EXPECT_EQ("WARNING: " + std::string(1023, 'w') + "!\n", r.err);
}

TEST(ErrorTest, WithoutSystemExitsWithStatusOne) {
	// If an earlier test had left a system installed, its quit() would take part in the result.
	ASSERT_EQ(nullptr, g_system);
	ChildResult r = runInChild([] {
		error("Config file buggy: %s in line %d", "junk", 7);
		printf("returned from error");
	});
	expectFatal(r, "Config file buggy: junk in line 7!\n");
}

TEST(ErrorTest, MessageIsCutAt1021Characters) {
	struct Case {
		size_t length;
		size_t kept;
	};
	// The cases lie on both sides of the limit: 1021 characters, "!\n" and the terminating null
	// make 1024 bytes, the size that the formatter is told.
	const Case cases[] = {{2000, 1021}, {1023, 1021}, {1022, 1021}, {1021, 1021}, {1020, 1020}, {0, 0}};
	for (const Case &c : cases) {
		const std::string text(c.length, 'e');
		ChildResult r = runInChild([&] { error("%s", text.c_str()); });
		expectFatal(r, std::string(c.kept, 'e') + "!\n");
	}
}

void bracketFormatter(char *dst, const char *src, uint32 dstSize) {
	snprintf(dst, dstSize, "<%s|%u>", src, (unsigned)dstSize);
}

void floodFormatter(char *dst, const char *, uint32 dstSize) {
	// Leaves no terminating null anywhere in the buffer, so error() has to end the text itself
	// before it prints.
	memset(dst, 'f', dstSize);
}

void printingHandler(const char *msg) {
	fprintf(stderr, "handler saw [%s]", msg);
}

TEST(ErrorTest, FormatterRewritesTheMessage) {
	expectFatal(runInChild([] {
		            Common::setErrorOutputFormatter(bracketFormatter);
		            error("boom");
	            }),
	            "<boom|1024>!\n");

	// Whatever the formatter leaves, the text is cut to make room for "!\n".
	expectFatal(runInChild([] {
		            Common::setErrorOutputFormatter(floodFormatter);
		            error("boom");
	            }),
	            std::string(1021, 'f') + "!\n");

	// Null removes the hook.
	expectFatal(runInChild([] {
		            Common::setErrorOutputFormatter(bracketFormatter);
		            Common::setErrorOutputFormatter(nullptr);
		            error("plain");
	            }),
	            "plain!\n");
}

TEST(ErrorTest, HandlerGetsTheFinalMessageAfterItWasPrinted) {
	// The handler gets the formatter's result with "!\n" already added, which is why the closing
	// bracket lands on a new line.
	expectFatal(runInChild([] {
		            Common::setErrorOutputFormatter(bracketFormatter);
		            Common::setErrorHandler(printingHandler);
		            error("x=%d", 5);
	            }),
	            "<x=5|1024>!\nhandler saw [<x=5|1024>!\n]");

	expectFatal(runInChild([] {
		            Common::setErrorHandler(printingHandler);
		            Common::setErrorHandler(nullptr);
		            error("quiet");
	            }),
	            "quiet!\n");
}

TEST(ErrorTest, ErrorInsideTheHandlerEndsTheProcess) {
	// A handler that fails itself must not run again, nor loop.
	ChildResult r = runInChild([] {
		Common::setErrorHandler([](const char *msg) {
			fprintf(stderr, "handler(%d) ", Common::isErrorExit());
			// The second error still prints its own message, but the handler is not entered again.
			// "%.4s" keeps just "firs" of "first!\n".
			error("handler failed on %.4s", msg);
		});
		error("first");
	});
	expectFatal(r, "first!\nhandler(1) handler failed on firs!\n");
}

// A system whose quit reports what error left behind, then returns as a test double may.
class QuitRecordingSystem : public TestSystem {
public:
	void quit() override {
		fprintf(stderr, "quit(errorExit=%d) ", Common::isErrorExit());
		if (_failInQuit)
			error("shut-down failed");
		if (_exitLikeTheBackend)
			exit(Common::isErrorExit() ? 1 : 0);
	}

	bool _exitLikeTheBackend = false;
	bool _failInQuit = false;
};

TEST(ErrorTest, WithSystemCallsQuitAndStillExitsWithStatusOne) {
	struct Case {
		const char *name;
		bool exitLikeTheBackend;
		bool failInQuit;
		const char *expectedErr;
	};
	const Case cases[] = {
	    {"quit returns", false, false, "fatal!\nhandler saw [fatal!\n]quit(errorExit=1) "},
	    {"quit exits as the backend does", true, false, "fatal!\nhandler saw [fatal!\n]quit(errorExit=1) "},
	    {"error inside quit", false, true,
	     "fatal!\nhandler saw [fatal!\n]quit(errorExit=1) shut-down failed!\n"},
	};
	for (const Case &c : cases) {
		ChildResult r = runInChild([&c] {
			// Never deleted: error() ends the child, and the system has to be alive when quit() is
			// called on it.
			QuitRecordingSystem *system = new QuitRecordingSystem;
			system->_exitLikeTheBackend = c.exitLikeTheBackend;
			system->_failInQuit = c.failInQuit;
			g_system = system;
			Common::setErrorHandler(printingHandler);
			error("fatal");
		});
		SCOPED_TRACE(c.name);
		expectFatal(r, c.expectedErr);
	}
}

TEST(ErrorTest, NoErrorExitBeforeError) {
	// True for this process at any point in the run, since the other tests call error() in
	// children only.
	EXPECT_FALSE(Common::isErrorExit());
}

} // namespace
