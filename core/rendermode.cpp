#include "core/rendermode.h"

namespace Common {

const RenderModeDescription g_renderModes[] = {{"hercGreen", "Hercules Green", kRenderHercGreen},
                                               {"hercAmber", "Hercules Amber", kRenderHercAmber},
                                               {"cga", "CGA", kRenderCGA},
                                               {"ega", "EGA", kRenderEGA},
                                               {"amiga", "Amiga", kRenderAmiga},
                                               {nullptr, nullptr, kRenderDefault}};

RenderMode parseRenderMode(const String &str) {
	if (str.empty())
		return kRenderDefault;
	for (const RenderModeDescription *r = g_renderModes; r->code; ++r) {
		if (str.equalsIgnoreCase(r->code))
			return r->id;
	}
	return kRenderDefault;
}

const char *getRenderModeCode(RenderMode id) {
	for (const RenderModeDescription *r = g_renderModes; r->code; ++r) {
		if (r->id == id)
			return r->code;
	}
	return nullptr;
}

const char *getRenderModeDescription(RenderMode id) {
	for (const RenderModeDescription *r = g_renderModes; r->code; ++r) {
		if (r->id == id)
			return r->description;
	}
	return nullptr;
}

} // End of namespace Common
