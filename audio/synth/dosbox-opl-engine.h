// The FM engine behind the DOSBox OPL emulator: free functions over chip state at namespace scope, one
// chip per build and process. OPL::DOSBox::OPL2 emulates a YM3812, OPL::DOSBox::OPL3 a YMF262; both are
// the same body, differing where DOSBOX_OPL_BUILD_OPL3 says. Callers serialise every call into a build.
#ifndef AUDIO_SYNTH_DOSBOX_OPL_ENGINE_H
#define AUDIO_SYNTH_DOSBOX_OPL_ENGINE_H

#include "core/types.h"

namespace OPL {
namespace DOSBox {

namespace OPL2 {
#define DOSBOX_OPL_BUILD_OPL3 0
#include "audio/synth/dosbox-opl-engine-decl.h"
#undef DOSBOX_OPL_BUILD_OPL3
} // End of namespace OPL2

namespace OPL3 {
#define DOSBOX_OPL_BUILD_OPL3 1
#include "audio/synth/dosbox-opl-engine-decl.h"
#undef DOSBOX_OPL_BUILD_OPL3
} // End of namespace OPL3

} // End of namespace DOSBox
} // End of namespace OPL

#endif
