// The OPL3 (YMF262) build of the DOSBox FM engine.
#include "audio/synth/dosbox-opl-engine.h"

#define DOSBOX_OPL_BUILD_OPL3 1
#define DOSBOX_OPL_BUILD OPL3
#include "audio/synth/dosbox-opl-engine-build.h"
