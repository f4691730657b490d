// The version texts of the host: shown by the command line, the launcher, the in-game menu, the about
// dialog and the console, and stored in the configuration as "versioninfo".
#ifndef CORE_VERSION_H
#define CORE_VERSION_H

#include "core/types.h"

// "1.1.1": the version.
extern TAVRION_EXPORT const char *const gTavrionVersion;
// The date and time of the build, "Mmm dd yyyy hh:mm:ss".
extern TAVRION_EXPORT const char *const gTavrionBuildDate;
// The version and, in parentheses, the build date: "1.1.1 (Aug 23 2010 18:57:56)".
extern TAVRION_EXPORT const char *const gTavrionVersionDate;
// The product name, the version and the build date: "Tavrion 1.1.1 (Aug 23 2010 18:57:56)".
extern TAVRION_EXPORT const char *const gTavrionFullVersion;
// The compiled-in decoders, each followed by one space.
extern TAVRION_EXPORT const char *const gTavrionFeatures;

#endif
