// The command line of the host: turning the arguments into a command and a settings map, answering
// the informational commands (help, version, the lists, the detector test, the target upgrade), and
// the configuration defaults registered before anything reads the configuration.
#ifndef HOST_COMMANDLINE_H
#define HOST_COMMANDLINE_H

#include "core/hashmap.h"
#include "core/str.h"
#include "core/types.h"

namespace Base {

// Fills the configuration manager's defaults domain with the value of every general key.
void registerDefaults();

// Stores the options of the arguments in settings (keyed by the long option name, dashes kept) and
// returns the command ("help", "list-games", ...), the target or game name given last, or the empty
// text. Any error in the arguments ends the process through usageError (exit status 1).
Common::String parseCommandLine(Common::StringMap &settings, int argc, const char *const *argv);
// As above, but an error in the arguments is not fatal: false, with the message usageError would show
// in failure. The command goes to command. For tools that check command lines (the fuzz target).
bool parseCommandLine(Common::StringMap &settings, int argc, const char *const *argv, Common::String &command,
                      Common::String &failure);

// Answers an informational command and returns false; otherwise selects the target named by command
// (if any) as the active domain, applies "TAVRION_SAVEPATH" and copies the settings into the transient
// domain, and returns true. A name that is neither a target nor a game id is a usage error.
bool processSettings(Common::String &command, Common::StringMap &settings);

// Re-detects every configured target and brings its "gameid", "guioptions", "language" and "platform"
// up to date, then writes the configuration file.
void upgradeTargets();

// The program name that the usage message and the help text show: the first argument after its last
// "/", or "tavrion" before the command line was parsed.
const char *getProgramName();

} // End of namespace Base

// Prints "<program>: <message>", the usage line and the hint to "--help" on standard output and ends the
// process with exit status 1. The message is cut at 1023 characters.
NORETURN_PRE void usageError(const char *fmt, ...) GCC_PRINTF(1, 2) NORETURN_POST;

#endif
