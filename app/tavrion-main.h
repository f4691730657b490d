// The portable start of the host: everything the process entry does once the backend object exists
// and the plug-in manager has its providers.
#ifndef APP_TAVRION_MAIN_H
#define APP_TAVRION_MAIN_H

#include "core/types.h"

// Registers the defaults, parses the command line, loads the configuration and the plug-ins, answers
// an informational command, or starts the backend and runs the launcher and the selected games until
// the user quits. Returns 0; a usage error or a fatal error ends the process before.
extern "C" TAVRION_EXPORT int tavrion_main(int argc, const char *const argv[]);

#endif
