// Per-game GUI option bits: which controls the options dialogs and the launcher leave out for a game
// (no subtitles, no music, no loading from the launcher...). They are stored as words in the
// configuration key "guioptions" (files/gui-options-config.h writes them).
#ifndef CORE_GUI_OPTIONS_H
#define CORE_GUI_OPTIONS_H

#include "core/str.h"
#include "core/types.h"

namespace Common {

// Bits of the option set; the values are fixed (detection tables of plug-ins carry them).
enum GameGUIOption {
	kGUIOptionNone = 0,
	kGUIOptionNoSubtitles = 1 << 0, // "sndNoSubs"
	kGUIOptionNoMusic = 1 << 1,     // "sndNoMusic"
	kGUIOptionNoSpeech = 1 << 2,    // "sndNoSpeech"
	kGUIOptionNoSFX = 1 << 3,       // "sndNoSFX"
	kGUIOptionNoMIDI = 1 << 4,      // "sndNoMIDI"
	kGUIOptionLaunchNoLoad = 1 << 5 // "launchNoLoad"
};

// The bits of every option whose word occurs anywhere in the text (case-sensitive); 0 when none does.
uint32 parseGameGUIOptions(const String &str);
// The words of the set bits in a fixed order, separated by single blanks; empty for 0.
String getGameGUIOptionsDescription(uint32 options);
// Whether the text names the first option (in the fixed order) among the given bits; false when the
// bits name no option.
bool checkGameGUIOption(uint32 option, const String &str);

} // End of namespace Common

#endif
