// The OPL3 (YMF262) build of the DOSBox FM engine.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "audio/synth/dosbox-opl-engine.h"

namespace OPL {
namespace DOSBox {
namespace OPL3 {

#define DOSBOX_OPL_BUILD_OPL3 1
#include "audio/synth/dosbox-opl-engine-regs.h"
#include "audio/synth/dosbox-opl-engine-render.h"
#undef DOSBOX_OPL_BUILD_OPL3

} // End of namespace OPL3
} // End of namespace DOSBox
} // End of namespace OPL
