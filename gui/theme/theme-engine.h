// The theme engine: the GUI's look and layout, loaded from the built-in theme or from a theme directory
// or ZIP file. It keeps the resources the theme parser hands it (draw data with their steps, text
// slots, text colours, bitmaps, the cursor), owns the parser and the layout database, composes the
// widgets' drawing in two overlay-sized surfaces and copies the changed rectangles to the overlay; it
// also recognises theme files by their "THEMERC" version header and lists the usable themes.
#ifndef GUI_THEME_THEME_ENGINE_H
#define GUI_THEME_THEME_ENGINE_H

#include "core/array.h"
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
class SearchSet;
class SeekableReadStream;
} // End of namespace Common

namespace GUI {

// The first field of a theme's version header "[TAVRION_QLX0.8:name]".
extern const char *const kThemeVersionTag;
// The display name of the built-in theme.
extern const char *const kBuiltinThemeName;

class ThemeEval;
class ThemeParser;
class ThemeItem;

// The built-in theme: one document of the look and two of the layouts (small and other screens).
extern const char *const kBuiltinThemeXML;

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

// The id of the table's row whose name is the text (ignoring case); none when no row has it.
template <typename Row, size_t N, typename Id>
Id findIdByName(const Row (&table)[N], const Common::String &name, Id none) {
	for (size_t i = 0; i < N; ++i) {
		if (name.equalsIgnoreCase(table[i].name))
			return table[i].id;
	}
	return none;
}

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

	// Sets _backgroundOffset: the largest shadow of a step with an automatic size and the largest bevel
	// of a beveled square (0 for none).
	void calcBackgroundOffset();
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
	enum GraphicsMode : int { kRendererDisabled = 0, kRendererStandard16 = 1, kRendererAntialiased16 = 2 };

	// The drawing vocabulary of the widgets.
	enum State : int { kDrawDisabled = 0, kDrawEnabled = 1, kDrawHover = 2 };
	enum FontStyle : int { kFontStyleDefault = 0, kFontStyleNormal = 1 };
	enum FontColor : int { kFontColorNormal = 0, kFontColorAlternative = 1 };
	enum WidgetBackground : int {
		kFramePlain = 1,
		kFrameBorder = 2,
		kFrameSmall = 3,
		kFrameTextEdit = 4,
		kFrameSlider = 5
	};
	enum DialogBackground : int {
		kDialogBgMainMenu = 0,
		kDialogBgSpecial = 1,
		kDialogBgPlain = 2,
		kDialogBgDefault = 3
	};
	enum ScrollbarState : int {
		kScrollPartNone = 0,
		kScrollPartUpArrow = 1,
		kScrollPartDownArrow = 2,
		kScrollPartHandle = 3,
		kScrollPartAllVisible = 4
	};
	enum TextInversionState : int {
		kInversionNone = 0,
		kInversionSelection = 1,
		kInversionSelectionFocus = 2
	};

	// Hint bit of drawButton (the widget's restore-background flag): repair the background first.
	static const uint32 kHintRestoreBackground = 0x20;

	// One row of the renderer-mode table: its label, its "gui_renderer" value and the mode.
	struct Renderer {
		const char *name;
		const char *cfg;
		GraphicsMode mode;
	};
	static const Renderer _rendererModes[];
	static const uint _rendererModesSize;
	static const GraphicsMode _defaultRendererMode;

	// The bitmaps dialogs ask for by name.
	static const char *const kImageLogo;
	static const char *const kImageLogoSmall;
	static const char *const kImageSearch;

	// Nothing is loaded or drawn yet: the theme file and id are resolved from the id or path (the
	// built-in theme for "default", "builtin" and ids that name no usable theme).
	ThemeEngine(const Common::String &id, GraphicsMode mode);
	~ThemeEngine();

	ThemeEngine(const ThemeEngine &) = delete;
	ThemeEngine &operator=(const ThemeEngine &) = delete;

	// Sets up the surfaces, the renderer and the GUI font, opens the theme archive and loads the theme;
	// returns ready().
	bool init();
	// The surfaces exist and a theme is loaded: drawing and metrics work only then.
	bool ready() const { return _initialised && _themeLoaded; }

	// Loads "builtin" or the theme file of that path, after unloading the old theme; false (after a
	// warning) when it fails. Draw data the theme lacks are reported but do not make it fail.
	bool loadTheme(const Common::String &themeId);
	// Parses the built-in theme.
	bool loadDefaultXML();
	// Parses the THEMERC and every ".qlx" member of the open archive; false after a warning naming the
	// theme when anything is missing or does not parse.
	bool loadThemeXML(const Common::String &themeName);
	// Deletes the draw data, text slots and colours and empties the layout database when a theme is
	// loaded; bitmaps, the cursor and the archive stay.
	void unloadTheme();

	// Shows the overlay with the theme cursor; idempotent.
	void enable();
	// Hides the overlay and takes the theme cursor back; idempotent.
	void disable();
	// Rebuilds after the overlay changed (size or format): new surfaces, the theme parsed again.
	void refresh();
	// New surfaces at the overlay's size and a new renderer; a mode other than 1 or 2 is fatal.
	void setGraphicsMode(GraphicsMode mode);

	ThemeEval *getEvaluator() { return _evaluator; }
	ThemeParser *getParser() { return _parser; }
	Graphics::VectorRenderer *renderer() { return _renderer; }
	const Common::String &getThemeId() const { return _themeId; }
	const Common::String &getThemeName() const { return _themeName; }
	GraphicsMode getGraphicsMode() const { return _graphicsMode; }
	bool supportsImages() const { return true; }

	// The draw queue and the screen update -------------------------------------------------------------
	// Starts a dialog layer: buffering from now on when asked, the screen shaded, the screen becoming
	// the layer's background.
	void openDialog(bool enableBuffering, ShadingStyle shading = kShadingNone);
	void finishBuffering() { _buffering = false; }
	// Draws both queues, then copies the dirty rectangles to the overlay.
	void updateScreen();
	// Records a rectangle (clipped to the screen) to be copied; rectangles inside others are dropped.
	void addDirtyRect(Common::Rect r);
	// Copies the rectangle of the back buffer onto the renderer's surface; nothing marked dirty.
	void restoreBackground(Common::Rect r);
	// Reads the cleared overlay (the game picture) into the screen surface.
	void clearAll();

	// Internal steps of the drawing operations, open for the draw items.
	void queueDD(DrawData type, const Common::Rect &r, uint32 dynamic = 0, bool restore = false);
	void queueDDText(TextData type, TextColor color, const Common::Rect &r, const Common::String &text,
	                 bool restoreBg, bool elipsis, Graphics::TextAlign alignH = Graphics::kHAlignLeft,
	                 TextAlignVertical alignV = kVAlignTop, int deltax = 0);
	void queueBitmap(const Graphics::Surface *bitmap, const Common::Rect &r, bool alpha);
	void renderDirtyScreen();

	// The drawing operations of the widgets (nothing while not ready) ----------------------------------
	void drawDialogBackground(const Common::Rect &r, DialogBackground type, State state = kDrawEnabled);
	void drawWidgetBackground(const Common::Rect &r, uint32 hints, WidgetBackground background = kFramePlain,
	                          State state = kDrawEnabled);
	void drawButton(const Common::Rect &r, const Common::String &str, State state = kDrawEnabled,
	                uint32 hints = 0);
	void drawSurface(const Common::Rect &r, const Graphics::Surface &surface, State state = kDrawEnabled,
	                 int alpha = 256, bool themeTrans = false);
	void drawSlider(const Common::Rect &r, int width, State state = kDrawEnabled);
	void drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked,
	                  State state = kDrawEnabled);
	void drawTab(const Common::Rect &r, int tabHeight, int tabWidth,
	             const Common::Array<Common::String> &tabs, int active, uint32 hints, int titleVPad,
	             State state = kDrawEnabled);
	void drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState scrollState,
	                   State state = kDrawEnabled);
	void drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax,
	                     State state = kDrawEnabled, Graphics::TextAlign align = Graphics::kHAlignLeft);
	void drawCaret(const Common::Rect &r, bool erase, State state = kDrawEnabled);
	void drawLineSeparator(const Common::Rect &r, State state = kDrawEnabled);
	void drawText(const Common::Rect &r, const Common::String &str, State state = kDrawEnabled,
	              Graphics::TextAlign align = Graphics::kHAlignCentre,
	              TextInversionState inverted = kInversionNone, int deltax = 0, bool useEllipsis = true,
	              FontStyle font = kFontStyleDefault, FontColor color = kFontColorNormal);
	// Drawn into the screen at once (the console's characters).
	void drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, State state = kDrawEnabled,
	              FontColor color = kFontColorNormal);
	// A diagnostic: the name and the outline of the rectangle in white, straight into the screen.
	void debugWidgetPosition(const char *name, const Common::Rect &r);

	// Font metrics (0 while not ready).
	int getFontHeight(FontStyle font = kFontStyleDefault) const;
	int getStringWidth(const Common::String &str, FontStyle font = kFontStyleDefault) const;
	int getCharWidth(byte c, FontStyle font = kFontStyleDefault) const;
	// The style's font; the theme must be loaded.
	const Graphics::Font *getFont(FontStyle font = kFontStyleDefault) const;
	// The text slot of a font style.
	static TextData fontStyleToData(FontStyle font) {
		return font == kFontStyleNormal ? kTextDataNormal : kTextDataDefault;
	}

	// The renderer mode of a "gui_renderer" value (ignoring case); kRendererDisabled for none.
	static GraphicsMode findMode(const Common::String &cfg);
	// The "gui_renderer" value of a mode; "none" for a mode not in the table.
	static const char *findModeConfigName(GraphicsMode mode);

	// The composed picture and the clean background of the open dialogs (for tests and the console).
	const Graphics::Surface &screenSurface() const { return _screen; }
	const Graphics::Surface &backBuffer() const { return _backBuffer; }
	const Common::List<Common::Rect> &dirtyRects() const { return _dirtyRects; }
	bool isBuffering() const { return _buffering; }
	bool isEnabled() const { return _enabled; }
	// One waiting draw item: its draw data (kDDNone for texts and bitmaps) and its area.
	struct QueuedItem {
		int drawData;
		Common::Rect area;
	};
	// The items of the back-buffer queue or of the screen queue, in order.
	void listQueue(bool bufferQueue, Common::Array<QueuedItem> &out) const;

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

	// Where the font caches of themes are written: a directory of the program's own ("fontcache" in
	// ".tavrion" below HOME, else below the working directory), made when missing.
	static Common::String fontCacheDirectory();
	// The cache file of a font file: its base name with the extension replaced by "fcc"; empty (no
	// caching) for a name without a dot, holding "..", or ending in "/".
	static Common::String genCacheFilename(const Common::String &filename);

private:
	typedef Common::HashMap<Common::String, Graphics::Surface *> ImagesMap;

	// The font of a file, from its cache file or the file itself, through the data directories or the
	// theme archive; written to the font cache when it came from the file.
	const Graphics::Font *loadFont(const Common::String &filename);
	const Graphics::Font *loadFontFromArchive(const Common::String &member);
	// A file a theme names, from the data directories (the backend's data directories and the working
	// directory; never a game's): null for none, or for a name that is absolute or climbs with "..".
	Common::SeekableReadStream *openDataFile(const Common::String &name);
	void openThemeArchive();
	// Deletes the draw data, text slots and colours and empties the layout database.
	void freeThemeData();
	void freeBitmaps();
	void pushCursor(bool replace);
	// The draw item of a draw data; null when the theme lacks it.
	ThemeItem *makeDrawDataItem(DrawData type, const Common::Rect &r, uint32 dynamic);
	void clearQueue(Common::List<ThemeItem *> &queue);

	OSystem *_system; // not owned
	Graphics::VectorRenderer *_renderer;
	ThemeParser *_parser;
	ThemeEval *_evaluator;
	Graphics::Surface _screen;     // the picture being composed
	Graphics::Surface _backBuffer; // the clean background of the open dialogs
	bool _buffering;
	int _bytesPerPixel;
	GraphicsMode _graphicsMode;
	const Graphics::Font *_guiFont; // what the font file "default" stands for

	WidgetDrawData *_drawData[kDrawDataMAX];
	TextDrawData *_textData[kTextDataMAX];
	TextColorData *_textColors[kTextColorMAX];
	ImagesMap _bitmaps; // owned surfaces; null for a failed decode

	Graphics::PixelFormat _overlayFormat;

	Common::List<Common::Rect> _dirtyRects;
	Common::List<ThemeItem *> _bufferQueue; // owned items drawn into the back buffer
	Common::List<ThemeItem *> _screenQueue; // owned items drawn into the screen

	bool _initialised, _themeLoaded, _enabled;

	Common::String _themeName;
	Common::String _themeId;
	Common::String _themeFile;
	Common::Archive *_themeArchive; // owned; null for the built-in theme

	bool _useCursor;
	int _cursorHotspotX, _cursorHotspotY, _cursorScale;
	byte *_cursorPixels; // owned
	uint _cursorWidth, _cursorHeight;
	byte _cursorPalette[kMaxCursorColors * 4];
	uint8 _cursorColorCount;

	Common::SearchSet *_dataDirs; // owned; made on first use
};

} // End of namespace GUI

#endif
