// The render modes a game may be told to draw in (the "render_mode" key and option): codes and
// descriptions for the command line, the configuration and the GUI.
#ifndef CORE_RENDERMODE_H
#define CORE_RENDERMODE_H

#include "core/code-table.h"

namespace Common {

// The values are fixed: plug-ins and configuration files carry them.
enum RenderMode : int {
	kRenderDefault = 0, // the game's own choice; has no row in the table
	kRenderEGA = 1,
	kRenderCGA = 2,
	kRenderHercGreen = 3,
	kRenderHercAmber = 4,
	kRenderAmiga = 5
};

typedef CodeRow<RenderMode> RenderModeDescription;

// One row per mode, ended by a row with null code and description and the id kRenderDefault.
extern const RenderModeDescription g_renderModes[];

// The mode of the code, ignoring case; kRenderDefault for the empty text or an unknown code.
RenderMode parseRenderMode(const String &str);
// The code of the mode; null when it has no row (so also for kRenderDefault).
const char *getRenderModeCode(RenderMode id);
// The description of the mode; null when it has no row.
const char *getRenderModeDescription(RenderMode id);

} // End of namespace Common

#endif
