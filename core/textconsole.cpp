#include "core/textconsole.h"

#include "core/system.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Common {

namespace {

OutputFormatter s_errorOutputFormatter = nullptr;
ErrorHandler s_errorHandler = nullptr;
bool s_errorExit = false;

} // End of anonymous namespace

void setErrorOutputFormatter(OutputFormatter f) {
	s_errorOutputFormatter = f;
}

void setErrorHandler(ErrorHandler handler) {
	s_errorHandler = handler;
}

bool isErrorExit() {
	return s_errorExit;
}

} // End of namespace Common

void warning(const char *fmt, ...) {
	char buf[1024];
	va_list va;
	va_start(va, fmt);
	vsnprintf(buf, sizeof(buf), fmt, va);
	va_end(va);
	fprintf(stderr, "WARNING: %s!\n", buf);
}

void error(const char *fmt, ...) {
	// An error raised while an earlier one is ending the process (by the formatter, the handler or the
	// backend's shut-down) would otherwise run the hooks and quit again without end.
	const bool nested = Common::s_errorExit;
	Common::s_errorExit = true;

	char inBuf[1024];
	char outBuf[1024];
	va_list va;
	va_start(va, fmt);
	vsnprintf(inBuf, sizeof(inBuf), fmt, va);
	va_end(va);

	if (Common::s_errorOutputFormatter && !nested)
		Common::s_errorOutputFormatter(outBuf, inBuf, sizeof(outBuf));
	else
		strncpy(outBuf, inBuf, sizeof(outBuf));

	// Room for "!\n" and the terminator, whatever the formatter left in the buffer.
	outBuf[1021] = 0;
	outBuf[1022] = 0;
	outBuf[1023] = 0;
	strcat(outBuf, "!\n");

	fputs(outBuf, stderr);

	if (!nested) {
		if (Common::s_errorHandler)
			Common::s_errorHandler(outBuf);

		// The backend releases the hardware and ends the process itself, with status 1 since
		// isErrorExit() is now true; a quit that returns leaves the exit to the line below.
		if (g_system)
			g_system->quit();
	}

	exit(1);
}
