// Trace output filtered by the global debug level and by the debug channels that engines declare. The
// level and channel tests come before any formatting, so a disabled call costs a function call and a
// comparison. Channel declaration and switching live in core/debug-channels.h.
#ifndef CORE_DEBUG_H
#define CORE_DEBUG_H

#include "core/textconsole.h"
#include "core/types.h"

// The debug level: -1 (the start value) turns off every message that has a level; 11 prints every
// channel message whatever its level. Set by the start-up from "debuglevel"; engines may change it.
extern int32 gDebugLevel;

// Prints the message and a newline to standard output, whatever the level.
void debug(const char *s, ...) GCC_PRINTF(1, 2);

// Prints the message and a newline when gDebugLevel >= level.
void debug(int level, const char *s, ...) GCC_PRINTF(2, 3);

// Prints the message without a newline when gDebugLevel >= level.
void debugN(int level, const char *s, ...) GCC_PRINTF(2, 3);

// Prints the message and a newline when gDebugLevel is 11, or when gDebugLevel >= level and one of the
// bits of debugChannels belongs to an enabled channel.
void debugC(int level, uint32 debugChannels, const char *s, ...) GCC_PRINTF(3, 4);

// As debugC with a level, without the newline.
void debugCN(int level, uint32 debugChannels, const char *s, ...) GCC_PRINTF(3, 4);

// Prints the message and a newline when gDebugLevel is 11 or one of the bits of debugChannels belongs
// to an enabled channel; no level test.
void debugC(uint32 debugChannels, const char *s, ...) GCC_PRINTF(2, 3);

// As debugC without a level, without the newline.
void debugCN(uint32 debugChannels, const char *s, ...) GCC_PRINTF(2, 3);

namespace Common {

// Installs the formatter of the debug forms that add a newline, replacing the previous one; null
// removes it. The forms without a newline print their text as it is.
void setDebugOutputFormatter(OutputFormatter f);

} // End of namespace Common

#endif
