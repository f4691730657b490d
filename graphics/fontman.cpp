/*
 * Builds four built-in fonts when the manager is constructed and hands them out by usage, while a
 * map serves fonts registered by name. The built-in ones sit in namespace-level pointers that are
 * null until then and again after destruction.
 */
#include "graphics/fontman.h"

#include "graphics/fonts/builtin.h"
#include "graphics/newfont.h"
#include "graphics/verdofont.h"

DECLARE_SINGLETON(Graphics::FontManager)

namespace Graphics {

VerdoFont *g_verdofont = nullptr;
NewFont *g_consolefont = nullptr;
NewFont *g_sysfont = nullptr;
NewFont *g_sysfont_big = nullptr;

NewFont *create_g_consolefont() {
	g_consolefont = new NewFont(consoleFontDesc);
	return g_consolefont;
}

NewFont *create_g_sysfont() {
	g_sysfont = new NewFont(sysFontDesc);
	return g_sysfont;
}

NewFont *create_g_sysfont_big() {
	g_sysfont_big = new NewFont(sysFontBigDesc);
	return g_sysfont_big;
}

FontManager::FontManager() {
	g_verdofont = new VerdoFont();
	create_g_sysfont();
	create_g_sysfont_big();
	create_g_consolefont();
}

// Pointers obtained earlier from getFontByUsage dangle from here on.
FontManager::~FontManager() {
	delete g_verdofont;
	g_verdofont = nullptr;
	delete g_sysfont;
	g_sysfont = nullptr;
	delete g_sysfont_big;
	g_sysfont_big = nullptr;
	delete g_consolefont;
	g_consolefont = nullptr;
}

// The destructor deletes only the built-in fonts, so one registered here stays the caller's to
// free.
bool FontManager::assignFontToName(const Common::String &name, const Font *font) {
	_fontMap.setVal(name, font);
	return true;
}

const Font *FontManager::getFontByName(const Common::String &name) const {
	return _fontMap.getVal(name);
}

// Reads the shared pointers at each call; a usage without a case gives null, which callers must
// handle.
const Font *FontManager::getFontByUsage(FontUsage usage) const {
	switch (usage) {
		case kFontUsageMessage:
			return g_verdofont;
		case kFontUsageConsole:
			return g_consolefont;
		case kFontUsageGUI:
			return g_sysfont;
		case kFontUsageBigGUI:
			return g_sysfont_big;
		default:
			return nullptr;
	}
}

} // End of namespace Graphics
