// The OPL2 (YM3812) build of the DOSBox FM engine.
#include "audio/synth/dosbox-opl-engine.h"

#define DOSBOX_OPL_BUILD_OPL3 0
#define DOSBOX_OPL_BUILD OPL2
#include "audio/synth/dosbox-opl-engine-build.h"
