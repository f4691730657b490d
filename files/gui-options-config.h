// Keeps a game's GUI option bits in its configuration: the option words of core/gui-options.h stored as
// the key "guioptions" of the active domain.
#ifndef FILES_GUI_OPTIONS_CONFIG_H
#define FILES_GUI_OPTIONS_CONFIG_H

#include "core/types.h"

namespace Common {

// Stores the words of the bits as the "guioptions" of the active configuration and writes the
// configuration file, when they differ from what is stored (nothing is stored for 0 when the key is
// missing).
void updateGameGUIOptions(uint32 options);

} // End of namespace Common

#endif
