// The body of one build of the DOSBox FM engine: dosbox-opl2.cpp and dosbox-opl3.cpp include
// dosbox-opl-engine.h, define DOSBOX_OPL_BUILD_OPL3 (0 or 1) and DOSBOX_OPL_BUILD (the build's namespace,
// OPL2 or OPL3), then include this; no include guard.
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace OPL {
namespace DOSBox {
namespace DOSBOX_OPL_BUILD {

#include "audio/synth/dosbox-opl-engine-regs.h"
#include "audio/synth/dosbox-opl-engine-render.h"

} // namespace DOSBOX_OPL_BUILD
} // End of namespace DOSBox
} // End of namespace OPL
