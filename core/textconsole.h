// Fatal errors and warnings: the host's one channel for reporting failures.
#ifndef CORE_TEXTCONSOLE_H
#define CORE_TEXTCONSOLE_H

#include "core/types.h"

// Prints "WARNING: <message>!" to standard error and returns.
void warning(const char *fmt, ...) GCC_PRINTF(1, 2);

// Prints "<message>!" to standard error and ends the program; never returns.
NORETURN_PRE void error(const char *fmt, ...) GCC_PRINTF(1, 2) NORETURN_POST;

#endif
