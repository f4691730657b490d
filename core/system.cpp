/*
 * Resolves a graphics mode name to an id for the backend's virtual setGraphicsMode, and answers
 * format queries with CLUT8 alone.
 */
#include "core/system.h"

#include <strings.h>

OSystem *g_system = nullptr;

bool OSystem::setGraphicsMode(const char *name) {
	if (!name)
		return false;

	if (!strcasecmp(name, "normal") || !strcasecmp(name, "default"))
		return setGraphicsMode(getDefaultGraphicsMode());

	// A null table matches nothing; otherwise the row with the null name stops the scan.
	for (const GraphicsModeInfo *gm = getSupportedGraphicsModes(); gm && gm->name; ++gm) {
		if (!strcasecmp(gm->name, name))
			return setGraphicsMode(gm->id);
	}
	return false;
}

Graphics::PixelFormat OSystem::getScreenFormat() const {
	return Graphics::PixelFormat::createFormatCLUT8();
}

Common::List<Graphics::PixelFormat> OSystem::getSupportedFormats() const {
	Common::List<Graphics::PixelFormat> list;
	list.push_back(Graphics::PixelFormat::createFormatCLUT8());
	return list;
}
