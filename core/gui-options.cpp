/*
 * Translates between option bits and their words through one table. Every function walks it from
 * the top, so its order settles both the order of the words written and which bit decides a check.
 */
#include "core/gui-options.h"

namespace Common {

namespace {

struct GameGUIOptionName {
	uint32 option;
	const char *name;
};

// The entry with option 0 ends each walk, so new rows go above it.
const GameGUIOptionName g_gameGUIOptions[] = {{kGUIOptionNoSubtitles, "sndNoSubs"},
                                              {kGUIOptionNoMusic, "sndNoMusic"},
                                              {kGUIOptionNoSpeech, "sndNoSpeech"},
                                              {kGUIOptionNoSFX, "sndNoSFX"},
                                              {kGUIOptionNoMIDI, "sndNoMIDI"},
                                              {kGUIOptionLaunchNoLoad, "launchNoLoad"},
                                              {0, nullptr}};

} // End of anonymous namespace

uint32 parseGameGUIOptions(const String &str) {
	uint32 result = 0;
	for (const GameGUIOptionName *o = g_gameGUIOptions; o->option; ++o) {
		if (str.contains(o->name))
			result |= o->option;
	}
	return result;
}

String getGameGUIOptionsDescription(uint32 options) {
	String result;
	for (const GameGUIOptionName *o = g_gameGUIOptions; o->option; ++o) {
		if (options & o->option) {
			result += o->name;
			result += " ";
		}
	}
	result.trim();
	return result;
}

bool checkGameGUIOption(uint32 option, const String &str) {
	for (const GameGUIOptionName *o = g_gameGUIOptions; o->option; ++o) {
		// Only the first listed bit counts: for 6, the answer depends on "sndNoMusic" alone.
		if (option & o->option)
			return str.contains(o->name);
	}
	return false;
}

} // End of namespace Common
