// The theme engine: the GUI's look and layout, loaded from the built-in theme or from a theme directory
// or ZIP file. It keeps the resources the theme parser hands it (draw data with their steps, text
// slots, text colours, bitmaps, the cursor) and owns the parser and the layout database; it also
// recognises theme files by their "THEMERC" version header and lists the usable themes.
#ifndef GUI_THEME_THEME_ENGINE_H
#define GUI_THEME_THEME_ENGINE_H

#include "core/hashmap.h"
#include "core/list.h"
#include "core/str.h"
#include "graphics/font.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "graphics/vector-renderer.h"

class OSystem;

namespace Common {
class Archive;
class FSNode;
} // End of namespace Common

namespace GUI {

// The first field of a theme's version header "[TAVRION_QLX0.8:name]".
extern const char *const kThemeVersionTag;

class ThemeEval;
class ThemeParser;

// The looks of the widgets, by their place in kDrawDataDefaults.
enum DrawData : int {
	kDDNone = -1,
	kDDMainDialogBackground = 0,
	kDDSpecialColorBackground = 1,
	kDDPlainColorBackground = 2,
	kDDDefaultBackground = 3,
	kDDTextSelectionBackground = 4,
	kDDTextSelectionFocusBackground = 5,
	kDDWidgetBackgroundDefault = 6,
	kDDWidgetBackgroundSmall = 7,
	kDDWidgetBackgroundEditText = 8,
	kDDWidgetBackgroundSlider = 9,
	kDDButtonIdle = 10,
	kDDButtonHover = 11,
	kDDButtonDisabled = 12,
	kDDSliderFull = 13,
	kDDSliderHover = 14,
	kDDSliderDisabled = 15,
	kDDCheckboxDefault = 16,
	kDDCheckboxDisabled = 17,
	kDDCheckboxSelected = 18,
	kDDTabActive = 19,
	kDDTabInactive = 20,
	kDDTabBackground = 21,
	kDDScrollbarBase = 22,
	kDDScrollbarButtonIdle = 23,
	kDDScrollbarButtonHover = 24,
	kDDScrollbarHandleIdle = 25,
	kDDScrollbarHandleHover = 26,
	kDDPopUpIdle = 27,
	kDDPopUpHover = 28,
	kDDPopUpDisabled = 29,
	kDDCaret = 30,
	kDDSeparator = 31,
	kDrawDataMAX = 32
};

// The font slots a theme fills.
enum TextData : int {
	kTextDataNone = -1,
	kTextDataDefault = 0,
	kTextDataButton = 1,
	kTextDataNormal = 2,
	kTextDataMAX = 3
};

// The text colours a theme defines; kTextColorMAX stands for none.
enum TextColor : int {
	kTextColorNormal = 0,
	kTextColorNormalInverted = 1,
	kTextColorNormalHover = 2,
	kTextColorNormalDisabled = 3,
	kTextColorAlternative = 4,
	kTextColorAlternativeInverted = 5,
	kTextColorAlternativeHover = 6,
	kTextColorAlternativeDisabled = 7,
	kTextColorButton = 8,
	kTextColorButtonHover = 9,
	kTextColorButtonDisabled = 10,
	kTextColorMAX = 11
};

// One row of kDrawDataDefaults: the theme's name of a draw data, whether its items are drawn into the
// back buffer, and the draw data queued before it while buffering (kDDNone for none).
struct DrawDataInfo {
	DrawData id;
	const char *name;
	bool buffer;
	DrawData parent;
};

// One row of kTextDataDefaults or kTextColorDefaults.
struct TextDataInfo {
	TextData id;
	const char *name;
};
struct TextColorDataInfo {
	TextColor id;
	const char *name;
};

extern const DrawDataInfo kDrawDataDefaults[kDrawDataMAX];
extern const TextDataInfo kTextDataDefaults[kTextDataMAX];
extern const TextColorDataInfo kTextColorDefaults[kTextColorMAX];

// One look of the theme: its steps in theme order and the text drawn with it.
struct WidgetDrawData {
	Common::List<Graphics::DrawStep> _steps;
	TextData _textDataId;
	TextColor _textColorId;
	Graphics::TextAlign _textAlignH;
	ThemeRenderEnums::TextAlignVertical _textAlignV;
	int16 _backgroundOffset; // how far its drawing reaches past its area
	bool _buffered;          // drawn into the back buffer

	WidgetDrawData()
	    : _textDataId(kTextDataNone), _textColorId(kTextColorMAX), _textAlignH(Graphics::kHAlignNone),
	      _textAlignV(ThemeRenderEnums::kVAlignInvalid), _backgroundOffset(0), _buffered(false) {}
};

// The font of a text slot (owned by the font manager).
struct TextDrawData {
	const Graphics::Font *_fontPtr;
	TextDrawData() : _fontPtr(nullptr) {}
};

struct TextColorData {
	int r, g, b;
};

// The shading styles and vertical alignments the renderer draws with are the theme engine's own names
// (ThemeEngine::kShadingDim, ...).
class ThemeEngine : public ThemeRenderEnums {
public:
	enum GraphicsMode { kRendererDisabled = 0, kRendererStandard16 = 1, kRendererAntialiased16 = 2 };

	// Nothing is loaded or drawn yet: the theme file and id are resolved from the id or path (the
	// built-in theme for "default", "builtin" and ids that name no usable theme).
	ThemeEngine(const Common::String &id, GraphicsMode mode);
	~ThemeEngine();

	ThemeEngine(const ThemeEngine &) = delete;
	ThemeEngine &operator=(const ThemeEngine &) = delete;

	ThemeEval *getEvaluator() { return _evaluator; }
	ThemeParser *getParser() { return _parser; }
	const Common::String &getThemeId() const { return _themeId; }
	GraphicsMode getGraphicsMode() const { return _graphicsMode; }

	// Deletes the draw data, text slots and colours and empties the layout database; bitmaps and the
	// cursor stay.
	void unloadTheme();

	// Resources handed over by the theme parser ---------------------------------------------------------
	// A new, empty draw data in the slot of that name (the old one dropped); false for a name the
	// engine does not know. The cached flag has no effect: the table says which looks are buffered.
	bool addDrawData(const Common::String &name, bool cached);
	// Appends a copy of the step to the named draw data; nothing when it does not exist.
	void addDrawStep(const Common::String &drawDataId, const Graphics::DrawStep &step);
	// The text of the named draw data; false for an unknown or missing draw data, or no slot or colour.
	bool addTextData(const Common::String &drawDataId, TextData textId, TextColor colorId,
	                 Graphics::TextAlign alignH, TextAlignVertical alignV);
	// Replaces the colour; false for an id past the last colour.
	bool addTextColor(TextColor colorId, int r, int g, int b);
	// Fills the text slot with the font of that file ("default" is the GUI font); false for no slot.
	// A font that cannot be loaded is fatal ("Couldn't load font").
	bool addFont(TextData textId, const Common::String &file);
	// The checking form: false, with the fatal message in failure, where addFont would end the process.
	bool addFont(TextData textId, const Common::String &file, Common::String &failure);
	// Decodes the bitmap in the overlay's format (once; a failed decode is tried again); false when it
	// cannot be had.
	bool addBitmap(const Common::String &filename);
	// The theme cursor from the loaded bitmap of that name (magenta is transparent, at most 255
	// colours); false when the bitmap is not loaded or has too many colours. True, with nothing made,
	// when the platform has no cursor palettes.
	bool createCursor(const Common::String &filename, int hotspotX, int hotspotY, int scale);
	// A loaded bitmap, or null (also for a name never loaded).
	const Graphics::Surface *getBitmap(const Common::String &name) const;
	const Graphics::Surface *getImageSurface(const Common::String &name) const { return getBitmap(name); }

	// Look-ups ------------------------------------------------------------------------------------------
	// The draw data of the theme name (ignoring case); kDDNone for none.
	static DrawData parseDrawDataId(const Common::String &name);
	// The text slot and colour of a draw data; none for a missing one.
	TextData getTextData(DrawData ddId) const;
	TextColor getTextColor(DrawData ddId) const;
	// What the theme defined (null for what it did not).
	const WidgetDrawData *getDrawData(DrawData ddId) const;
	const TextDrawData *getTextDrawData(TextData textId) const;
	const TextColorData *getTextColorData(TextColor colorId) const;

	bool ownCursor() const { return _useCursor; }
	// The cursor made by createCursor: palette indices row by row (255 transparent), and the palette of
	// getCursorColorCount() entries of red, green, blue, 255.
	const byte *getCursorPixels() const { return _cursorPixels; }
	uint getCursorWidth() const { return _cursorWidth; }
	uint getCursorHeight() const { return _cursorHeight; }
	const byte *getCursorPalette() const { return _cursorPalette; }
	uint8 getCursorColorCount() const { return _cursorColorCount; }
	int getCursorHotspotX() const { return _cursorHotspotX; }
	int getCursorHotspotY() const { return _cursorHotspotY; }
	int getCursorScale() const { return _cursorScale; }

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

	// The most colours a theme cursor may have: 255 is its transparent index.
	static const int kMaxCursorColors = 255;

private:
	typedef Common::HashMap<Common::String, Graphics::Surface *> ImagesMap;

	// The font of a file, from its cache file or the file itself, through the search set or the theme
	// archive. The loading of font files comes with the rest of theme loading; until then no file font
	// is found.
	const Graphics::Font *loadFont(const Common::String &filename);

	OSystem *_system; // not owned
	ThemeParser *_parser;
	ThemeEval *_evaluator;
	GraphicsMode _graphicsMode;
	const Graphics::Font *_guiFont; // what the font file "default" stands for

	WidgetDrawData *_drawData[kDrawDataMAX];
	TextDrawData *_textData[kTextDataMAX];
	TextColorData *_textColors[kTextColorMAX];
	ImagesMap _bitmaps; // owned surfaces; null for a failed decode

	Graphics::PixelFormat _overlayFormat;

	Common::String _themeId;
	Common::String _themeFile;
	Common::Archive *_themeArchive; // owned; null for the built-in theme

	bool _useCursor;
	int _cursorHotspotX, _cursorHotspotY, _cursorScale;
	byte *_cursorPixels; // owned
	uint _cursorWidth, _cursorHeight;
	byte _cursorPalette[kMaxCursorColors * 4];
	uint8 _cursorColorCount;
};

} // End of namespace GUI

#endif
