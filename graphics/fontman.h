// The registry of fonts: owns the four built-in fonts, hands them out by usage, and keeps the fonts a
// theme loads under their names (without owning those).
#ifndef GRAPHICS_FONTMAN_H
#define GRAPHICS_FONTMAN_H

#include "core/hashmap.h"
#include "core/singleton.h"
#include "core/str.h"

namespace Graphics {

class Font;
class NewFont;
class VerdoFont;

// The built-in fonts; set and cleared by the font manager.
extern VerdoFont *g_verdofont; // on-screen messages
extern NewFont *g_consolefont; // "5x8-L1"
extern NewFont *g_sysfont;     // "clR6x12-L1"
extern NewFont *g_sysfont_big; // "helvB12-L1"

// Each makes its built-in font (no font data) and stores it in its global; returns it.
NewFont *create_g_consolefont();
NewFont *create_g_sysfont();
NewFont *create_g_sysfont_big();

class FontManager : public Common::Singleton<FontManager> {
public:
	enum FontUsage : int {
		kFontUsageMessage = 0, // the VerdoFont
		kFontUsageConsole = 1, // "5x8-L1"
		kFontUsageGUI = 2,     // "clR6x12-L1"
		kFontUsageBigGUI = 3   // "helvB12-L1"
	};

	// Registers font under name (case-sensitive), replacing an earlier one; the caller keeps owning the
	// font. Always true.
	bool assignFontToName(const Common::String &name, const Font *font);

	// The font registered under name; null when there is none.
	const Font *getFontByName(const Common::String &name) const;

	// The built-in font of a usage; null for a value outside the enumeration.
	const Font *getFontByUsage(FontUsage usage) const;

private:
	friend class Common::Singleton<FontManager>;
	// Creates the built-in fonts.
	FontManager();
	// Deletes the built-in fonts (not the registered ones) and clears their globals.
	~FontManager() override;

	Common::HashMap<Common::String, const Font *> _fontMap;
};

} // End of namespace Graphics

EXTERN_SINGLETON(Graphics::FontManager)

#endif
