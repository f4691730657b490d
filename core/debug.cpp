/*
 * Decides whether a debug message is on and, if so, formats it and writes it to standard output. A
 * channel's state sits in two places: a record in a map found by name, and its bits in one shared
 * mask. Enabling or disabling by name updates both, while printing tests only the mask and the
 * debug level, so no name is looked up per message. The variadic functions with a level or channel
 * bits decide first, so a suppressed message is never formatted. A channel must be declared before
 * its name can be enabled.
 */
#include "core/debug.h"

#include "core/algorithm.h"
#include "core/debug-channels.h"
#include "core/hashmap.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Below zero, so even debug(0, ...) stays silent until the level is raised.
int32 gDebugLevel = -1;

namespace Common {

namespace {

// Level at which every channel message prints, enabled or not.
const int32 kAllChannelsLevel = 11;

typedef HashMap<String, DebugChannel, IgnoreCase_Hash, IgnoreCase_EqualTo> DebugChannelMap;

// Lives from before the program's entry to process exit.
DebugChannelMap s_debugChannels;
uint32 s_enabledChannelMask = 0;
OutputFormatter s_debugOutputFormatter = nullptr;

// Orders channels by name without regard to case.
struct DebugLevelComperator {
	bool operator()(const DebugChannel &l, const DebugChannel &r) const {
		return l.name.compareToIgnoreCase(r.name) < 0;
	}
};

// With the debug level at 3 and the mask at 4, a message of level 2 with bits 6 prints, since 6 &
// 4 is not zero; one of level 5 does not. At debug level 11 neither test is made.
inline bool channelMessageOn(int level, uint32 debugChannels) {
	if (gDebugLevel == kAllChannelsLevel)
		return true;
	return gDebugLevel >= level && (debugChannels & s_enabledChannelMask) != 0;
}

inline bool channelMessageOn(uint32 debugChannels) {
	return gDebugLevel == kAllChannelsLevel || (debugChannels & s_enabledChannelMask) != 0;
}

} // End of anonymous namespace

void setDebugOutputFormatter(OutputFormatter f) {
	s_debugOutputFormatter = f;
}

bool addDebugChannel(uint32 channel, const String &name, const String &description) {
	if (s_debugChannels.contains(name))
		warning("Duplicate declaration of engine debug channel '%s'", name.c_str());
	s_debugChannels[name] = DebugChannel(channel, name, description);
	return true;
}

bool enableDebugChannel(const String &name) {
	DebugChannelMap::iterator i = s_debugChannels.find(name);
	if (i == s_debugChannels.end())
		return false;
	// A reference, so the flag changes in the map's own record.
	DebugChannel &record = i->_value;
	s_enabledChannelMask |= record.channel;
	record.enabled = true;
	return true;
}

bool disableDebugChannel(const String &name) {
	DebugChannelMap::iterator i = s_debugChannels.find(name);
	if (i == s_debugChannels.end())
		return false;
	DebugChannel &record = i->_value;
	s_enabledChannelMask &= ~record.channel;
	record.enabled = false;
	return true;
}

bool isDebugChannelEnabled(const String &name) {
	if (gDebugLevel == kAllChannelsLevel)
		return true;
	DebugChannelMap::const_iterator i = s_debugChannels.find(name);
	return i != s_debugChannels.end() && i->_value.enabled;
}

bool isDebugChannelEnabled(uint32 channel) {
	return channelMessageOn(channel);
}

List<DebugChannel> listDebugChannels() {
	List<DebugChannel> channels;
	for (DebugChannelMap::const_iterator i = s_debugChannels.begin(); i != s_debugChannels.end(); ++i)
		channels.push_back(i->_value);
	Common::sort(channels.begin(), channels.end(), DebugLevelComperator());
	return channels;
}

void clearAllDebugChannels() {
	s_enabledChannelMask = 0;
	s_debugChannels.clear(false);
}

} // End of namespace Common

namespace {

// Formats and prints one debug message; the caller has already decided that it is on.
void debugHelper(const char *s, va_list va, bool caret) {
	char inBuf[1024];
	char outBuf[1024];
	vsnprintf(inBuf, sizeof(inBuf), s, va);

	if (caret && Common::s_debugOutputFormatter)
		Common::s_debugOutputFormatter(outBuf, inBuf, sizeof(outBuf));
	else
		strncpy(outBuf, inBuf, sizeof(outBuf));

	// strcat and fputs need a terminator, whatever the formatter left at the end.
	outBuf[1023] = 0;
	if (caret) {
		// Cuts the text to 1022 characters, so the newline fits at index 1022 and the terminator
		// at 1023; a message of 1023 characters loses its last one.
		outBuf[1022] = 0;
		strcat(outBuf, "\n");
	}

	fputs(outBuf, stdout);
	// Text without a newline could otherwise wait in the stdout buffer and be lost in a crash.
	fflush(stdout);
}

} // End of anonymous namespace

void debug(const char *s, ...) {
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

void debug(int level, const char *s, ...) {
	if (gDebugLevel < level)
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

// Adds no newline and bypasses the formatter, so successive calls can build up one line.
void debugN(int level, const char *s, ...) {
	if (gDebugLevel < level)
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, false);
	va_end(va);
}

void debugC(int level, uint32 debugChannels, const char *s, ...) {
	if (!Common::channelMessageOn(level, debugChannels))
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

void debugCN(int level, uint32 debugChannels, const char *s, ...) {
	if (!Common::channelMessageOn(level, debugChannels))
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, false);
	va_end(va);
}

// Takes no level, so an enabled channel prints here even at the initial debug level of -1.
void debugC(uint32 debugChannels, const char *s, ...) {
	if (!Common::channelMessageOn(debugChannels))
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

void debugCN(uint32 debugChannels, const char *s, ...) {
	if (!Common::channelMessageOn(debugChannels))
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, false);
	va_end(va);
}
