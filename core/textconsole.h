// Fatal errors and warnings: the host's one channel for reporting failures, with the hooks through which
// a running engine rewrites error messages and gets a last look (its debugger) before the process ends.
#ifndef CORE_TEXTCONSOLE_H
#define CORE_TEXTCONSOLE_H

#include "core/types.h"

namespace Common {

// Rewrites the text src into the buffer dst of dstSize bytes before it is printed. The same kind of hook
// serves error output and debug output.
typedef void (*OutputFormatter)(char *dst, const char *src, uint32 dstSize);

// Called by error with the final message (ending in "!\n") before the process ends.
typedef void (*ErrorHandler)(const char *msg);

// Installs the formatter of error messages, replacing the previous one; null removes it.
void setErrorOutputFormatter(OutputFormatter f);

// Installs the error handler, replacing the previous one; null removes it.
void setErrorHandler(ErrorHandler handler);

// True once error has started ending the process. The backend's quit reads it to end the process with
// status 1 instead of 0 when error called it, so that a fatal failure never looks like success.
bool isErrorExit();

} // End of namespace Common

// Prints "WARNING: <message>!" to standard error and returns; the message is cut at 1023 characters.
void warning(const char *fmt, ...) GCC_PRINTF(1, 2);

// Reports a fatal failure and ends the process with status 1; never returns. The message (cut at 1021
// characters, passed through the error output formatter) is printed with "!\n" to standard error, then
// the error handler runs, then g_system->quit() when the system interface exists.
NORETURN_PRE void error(const char *fmt, ...) GCC_PRINTF(1, 2) NORETURN_POST;

#endif
