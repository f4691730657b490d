/*
 * Translates render modes between code, id and description by searching one table, whose closing
 * row supplies the result when nothing matches.
 */
#include "core/rendermode.h"

namespace Common {

const RenderModeDescription g_renderModes[] = {{"hercGreen", "Hercules Green", kRenderHercGreen},
                                               {"hercAmber", "Hercules Amber", kRenderHercAmber},
                                               {"cga", "CGA", kRenderCGA},
                                               {"ega", "EGA", kRenderEGA},
                                               {"amiga", "Amiga", kRenderAmiga},
                                               {nullptr, nullptr, kRenderDefault}};

RenderMode parseRenderMode(const String &str) {
	// Only the code column counts: "hercGreen" gives kRenderHercGreen, but "Hercules Green" gives
	// kRenderDefault.
	return findTableRowByCode(g_renderModes, str).id;
}

const char *getRenderModeCode(RenderMode id) {
	// Null for kRenderDefault, so callers must check before using it as text.
	return findTableRowById(g_renderModes, id).code;
}

const char *getRenderModeDescription(RenderMode id) {
	return findTableRowById(g_renderModes, id).description;
}

} // End of namespace Common
