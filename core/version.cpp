#include "core/version.h"

#include "core/build-date.h"

#define TAVRION_VERSION_TEXT "1.1.1"

const char *const gTavrionVersion = TAVRION_VERSION_TEXT;
const char *const gTavrionBuildDate = TAVRION_BUILD_DATE;
const char *const gTavrionVersionDate = TAVRION_VERSION_TEXT " (" TAVRION_BUILD_DATE ")";
const char *const gTavrionFullVersion = "Tavrion " TAVRION_VERSION_TEXT " (" TAVRION_BUILD_DATE ")";

// Ogg Vorbis (Tremor), MP3 (libmad) and zlib are always part of the build.
const char *const gTavrionFeatures = "Tremor "
                                     "MP3 "
                                     "zLib ";
