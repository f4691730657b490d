#include "core/system.h"

#include <strings.h>

OSystem *g_system = nullptr;

bool OSystem::setGraphicsMode(const char *name) {
	if (!name)
		return false;

	if (!strcasecmp(name, "normal") || !strcasecmp(name, "default"))
		return setGraphicsMode(getDefaultGraphicsMode());

	for (const GraphicsModeInfo *gm = getSupportedGraphicsModes(); gm && gm->name; ++gm) {
		if (!strcasecmp(gm->name, name))
			return setGraphicsMode(gm->id);
	}
	return false;
}
