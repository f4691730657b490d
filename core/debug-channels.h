// Debug channels: engines declare named channels, each with its bit in a 32-bit mask, and the start-up,
// the debugger console or the engine itself enable them by name; debugC prints for enabled bits. Names
// compare without regard to case.
#ifndef CORE_DEBUG_CHANNELS_H
#define CORE_DEBUG_CHANNELS_H

#include "core/list.h"
#include "core/str.h"
#include "core/types.h"

namespace Common {

// One declared channel.
struct DebugChannel {
	String name;        // as the engine declared it
	String description; // one line for the debugger's channel list
	uint32 channel;     // the channel's bit (or bits) in the enabled mask
	bool enabled;       // enabled by name

	// An empty, disabled channel without bits.
	DebugChannel() : channel(0), enabled(false) {}
	// A disabled channel with the bits c.
	DebugChannel(uint32 c, const String &n, const String &d)
	    : name(n), description(d), channel(c), enabled(false) {}
};

// Declares the channel name with the bits channel, disabled. A name declared before is replaced (with a
// warning); bits enabled before stay enabled. Always returns true.
bool addDebugChannel(uint32 channel, const String &name, const String &description);

// Turns on the channel name; false when no such channel is declared.
bool enableDebugChannel(const String &name);

// Turns off the channel name (clearing its bits from the enabled mask); false when no such channel is
// declared.
bool disableDebugChannel(const String &name);

// Whether the channel name is enabled: true at debug level 11, false for an undeclared name.
bool isDebugChannelEnabled(const String &name);

// Whether one of the bits of channel is enabled, or the debug level is 11.
bool isDebugChannelEnabled(uint32 channel);

// A copy of every declared channel, sorted by name without regard to case.
List<DebugChannel> listDebugChannels();

// Forgets every channel and clears the enabled mask (after each engine run).
void clearAllDebugChannels();

} // End of namespace Common

#endif
