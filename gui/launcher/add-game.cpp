// Filled in by the add-game flow.
#include "gui/launcher/launcher.h"

namespace GUI {

void LauncherDialog::addGame() {}

} // End of namespace GUI
