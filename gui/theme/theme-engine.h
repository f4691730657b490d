// The theme engine: the GUI's look and layout, loaded from the built-in theme or from a theme directory
// or ZIP file. This part holds what needs no engine instance: recognising theme files by their
// "THEMERC" version header, listing the usable themes, and mapping theme ids to theme files.
#ifndef GUI_THEME_THEME_ENGINE_H
#define GUI_THEME_THEME_ENGINE_H

#include "core/list.h"
#include "core/str.h"
#include "graphics/vector-renderer.h"

namespace Common {
class FSNode;
} // End of namespace Common

namespace GUI {

// The first field of a theme's version header "[TAVRION_QLX0.8:name]".
extern const char *const kThemeVersionTag;

// The shading styles and vertical alignments the renderer draws with are the theme engine's own names
// (ThemeEngine::kShadingDim, ...).
class ThemeEngine : public ThemeRenderEnums {
public:
	// One usable theme.
	struct ThemeDescriptor {
		Common::String name;     // display name from the version header
		Common::String id;       // "builtin", a directory's name, or a ZIP file's name without ".zip"
		Common::String filename; // path of the theme directory or ZIP file; empty for the built-in theme
	};

	// Whether the line is a valid version header "[TAVRION_QLX0.8:name]" (blanks around it ignored,
	// one further field accepted); stores the display name.
	static bool themeConfigParseHeader(Common::String line, Common::String &themeName);
	// Whether the directory or ".zip" file holds a "THEMERC" file with a valid header; stores the
	// display name.
	static bool themeConfigUsable(const Common::FSNode &node, Common::String &themeName);

	// Appends every usable theme: the built-in one, then those below "themepath",
	// "/usr/local/share/tavrion", "extrapath" and the working directory, the first of each id kept.
	static void listUsableThemes(Common::List<ThemeDescriptor> &list);
	// Appends the themes found in the directory, searching depth levels of sub-directories (-1: any
	// depth). A directory that is itself a theme is listed alone.
	static void listUsableThemes(const Common::FSNode &node, Common::List<ThemeDescriptor> &list,
	                             int depth = -1);

	// The path of the theme file of the id (or the path itself); empty for the built-in theme, and,
	// with a warning, for a theme that cannot be found.
	static Common::String getThemeFile(const Common::String &id);
	// The id of the theme file at the path; "builtin" for the empty path or one that does not exist.
	static Common::String getThemeId(const Common::String &filename);
};

} // End of namespace GUI

#endif
