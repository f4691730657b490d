// The theme engine's object, its set-up and theme loading, and the resources the theme parser hands
// it: draw data and their steps, text slots with their fonts, text colours, bitmaps and the cursor.
#include "gui/theme/theme-engine.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "core/system.h"
#include "core/textconsole.h"
#include "files/archive.h"
#include "files/file.h"
#include "files/fs.h"
#include "files/fsdirectory.h"
#include "files/zip-archive.h"
#include "graphics/cursorman.h"
#include "graphics/fontman.h"
#include "graphics/imagedec.h"
#include "graphics/newfont.h"
#include "gui/theme/theme-eval.h"
#include "gui/theme/theme-items.h"
#include "gui/theme/theme-parser.h"

namespace GUI {

// Holds the resources of one theme and runs its life cycle. init creates surfaces of the overlay's
// size and the renderer, picks the GUI font, opens the theme's archive and loads the theme. What
// the parser reads goes into slots indexed by draw data, text and colour id through the add
// methods, and the getters hand the slots out. A reload frees the slots but keeps the bitmaps,
// which refresh drops when the overlay's pixel format has changed. enable and disable show and
// hide the overlay and push and pop the theme's cursor.
const DrawDataInfo kDrawDataDefaults[kDrawDataMAX] = {
    {kDDMainDialogBackground, "mainmenu_bg", true, kDDNone},
    {kDDSpecialColorBackground, "special_bg", true, kDDNone},
    {kDDPlainColorBackground, "plain_bg", true, kDDNone},
    {kDDDefaultBackground, "default_bg", true, kDDNone},
    {kDDTextSelectionBackground, "text_selection", false, kDDNone},
    {kDDTextSelectionFocusBackground, "text_selection_focus", false, kDDNone},
    {kDDWidgetBackgroundDefault, "widget_default", true, kDDNone},
    {kDDWidgetBackgroundSmall, "widget_small", true, kDDNone},
    {kDDWidgetBackgroundEditText, "widget_textedit", true, kDDNone},
    {kDDWidgetBackgroundSlider, "widget_slider", true, kDDNone},
    {kDDButtonIdle, "button_idle", true, kDDNone},
    {kDDButtonHover, "button_hover", false, kDDButtonIdle},
    {kDDButtonDisabled, "button_disabled", true, kDDNone},
    {kDDSliderFull, "slider_full", false, kDDNone},
    {kDDSliderHover, "slider_hover", false, kDDNone},
    {kDDSliderDisabled, "slider_disabled", false, kDDNone},
    {kDDCheckboxDefault, "checkbox_default", true, kDDNone},
    {kDDCheckboxDisabled, "checkbox_disabled", true, kDDNone},
    {kDDCheckboxSelected, "checkbox_selected", false, kDDCheckboxDefault},
    {kDDTabActive, "tab_active", false, kDDTabInactive},
    {kDDTabInactive, "tab_inactive", true, kDDNone},
    {kDDTabBackground, "tab_background", true, kDDNone},
    {kDDScrollbarBase, "scrollbar_base", true, kDDNone},
    {kDDScrollbarButtonIdle, "scrollbar_button_idle", true, kDDNone},
    {kDDScrollbarButtonHover, "scrollbar_button_hover", false, kDDScrollbarButtonIdle},
    {kDDScrollbarHandleIdle, "scrollbar_handle_idle", false, kDDNone},
    {kDDScrollbarHandleHover, "scrollbar_handle_hover", false, kDDScrollbarBase},
    {kDDPopUpIdle, "popup_idle", true, kDDNone},
    {kDDPopUpHover, "popup_hover", false, kDDPopUpIdle},
    {kDDPopUpDisabled, "popup_disabled", true, kDDNone},
    {kDDCaret, "caret", false, kDDNone},
    {kDDSeparator, "separator", true, kDDNone},
};

const TextDataInfo kTextDataDefaults[kTextDataMAX] = {
    {kTextDataDefault, "text_default"},
    {kTextDataButton, "text_button"},
    {kTextDataNormal, "text_normal"},
};

const TextColorDataInfo kTextColorDefaults[kTextColorMAX] = {
    {kTextColorNormal, "color_normal"},
    {kTextColorNormalInverted, "color_normal_inverted"},
    {kTextColorNormalHover, "color_normal_hover"},
    {kTextColorNormalDisabled, "color_normal_disabled"},
    {kTextColorAlternative, "color_alternative"},
    {kTextColorAlternativeInverted, "color_alternative_inverted"},
    {kTextColorAlternativeHover, "color_alternative_hover"},
    {kTextColorAlternativeDisabled, "color_alternative_disabled"},
    {kTextColorButton, "color_button"},
    {kTextColorButtonHover, "color_button_hover"},
    {kTextColorButtonDisabled, "color_button_disabled"},
};

// findMode and findModeConfigName search these rows. The kRendererDisabled row has to stay:
// findModeConfigName falls back to it by calling itself, and without the row that call would not
// end.
const ThemeEngine::Renderer ThemeEngine::_rendererModes[] = {
    {"Disabled GFX", "none", kRendererDisabled},
    {"Standard Renderer (16bpp)", "normal_16bpp", kRendererStandard16},
    {"Antialiased Renderer (16bpp)", "aa_16bpp", kRendererAntialiased16},
};
const uint ThemeEngine::_rendererModesSize = ARRAYSIZE(ThemeEngine::_rendererModes);
const ThemeEngine::GraphicsMode ThemeEngine::_defaultRendererMode = ThemeEngine::kRendererAntialiased16;

const char *const ThemeEngine::kImageLogo = "logo.bmp";
const char *const ThemeEngine::kImageLogoSmall = "logo_small.bmp";
const char *const ThemeEngine::kImageSearch = "search.bmp";

namespace {

// A name a theme may open: relative, and never climbing out of a directory.
bool isSafeMemberName(const Common::String &name) {
	// The ".." test covers the whole name, so "a..b.bdf" is refused like "../b.bdf", while
	// "fonts/b.bdf" passes.
	return !name.empty() && name[0] != '/' && !name.contains("..");
}

} // End of anonymous namespace

// Swaps the extension: "fonts/helv.bdf" gives "helv.fcc", and "a.b.bdf" gives "a.b.fcc" because
// the last dot counts. An empty result means that there is no cache name, for a name that ends in
// a slash, contains ".." or has no dot; loadFont then skips the cached forms.
Common::String ThemeEngine::genCacheFilename(const Common::String &filename) {
	// Only the base name: the cache always lands in the program's own cache directory.
	int slash = (int)filename.size() - 1;
	// Without a slash this stops at -1, and slash + 1 is then the start of the whole name.
	while (slash >= 0 && filename[slash] != '/')
		--slash;
	Common::String name(filename.c_str() + slash + 1);
	if (name.empty() || filename.contains(".."))
		return Common::String();
	int dot = (int)name.size() - 1;
	while (dot >= 0 && name[dot] != '.')
		--dot;
	if (dot < 0)
		return Common::String();
	// Cuts behind the dot and keeps it, so "fcc" can be appended as it is.
	while ((int)name.size() > dot + 1)
		name.deleteLastChar();
	return name + "fcc";
}

Common::String ThemeEngine::fontCacheDirectory() {
	const char *home = getenv("HOME");
	// A HOME that is unset, empty or 256 characters or longer is replaced by the current
	// directory.
	Common::String base = home && *home && strlen(home) < 256 ? home : ".";
	const Common::String program = base + "/.tavrion";
	const Common::String dir = program + "/fontcache";
	// mkdir creates one level, so the parent comes first. The results are ignored because the
	// directories may exist already; a real failure shows when loadFont cannot write its cache
	// file.
	mkdir(program.c_str(), 0755);
	mkdir(dir.c_str(), 0755);
	return dir;
}

ThemeEngine::ThemeEngine(const Common::String &id, GraphicsMode mode)
    : _system(g_system), _renderer(nullptr), _parser(nullptr), _evaluator(nullptr), _buffering(false),
      _bytesPerPixel(0), _graphicsMode(mode), _guiFont(nullptr), _initialised(false), _themeLoaded(false),
      _enabled(false), _themeArchive(nullptr), _useCursor(false), _cursorHotspotX(0), _cursorHotspotY(0),
      _cursorScale(1), _cursorPixels(nullptr), _cursorWidth(0), _cursorHeight(0), _cursorColorCount(0),
      _dataDirs(nullptr) {
	_parser = new ThemeParser(this);
	_evaluator = new ThemeEval();
	// The add methods and freeThemeData delete whatever a slot holds, so the slots must be null
	// before anything is parsed.
	for (int i = 0; i < kDrawDataMAX; ++i)
		_drawData[i] = nullptr;
	for (int i = 0; i < kTextDataMAX; ++i)
		_textData[i] = nullptr;
	for (int i = 0; i < kTextColorMAX; ++i)
		_textColors[i] = nullptr;
	for (uint i = 0; i < sizeof(_cursorPalette); ++i)
		_cursorPalette[i] = 0;
	// Read again by init; known now so that a parser used on its own decodes bitmaps right.
	if (_system)
		_overlayFormat = _system->getOverlayFormat();

	// The id kept is derived from the file that was found, not taken from the argument.
	_themeFile = getThemeFile(id);
	_themeId = getThemeId(_themeFile);
}

// unloadTheme does nothing unless a load succeeded, hence the separate freeThemeData, which after
// a real unload finds null slots. It also resets _evaluator, so the evaluator has to be deleted
// after it.
ThemeEngine::~ThemeEngine() {
	clearQueue(_bufferQueue);
	clearQueue(_screenQueue);
	delete _renderer;
	_screen.free();
	_backBuffer.free();
	unloadTheme();
	// Also what was parsed without a load (a tool's parser, a failed load).
	freeThemeData();
	freeBitmaps();
	delete _parser;
	delete _evaluator;
	delete[] _cursorPixels;
	delete _themeArchive;
	delete _dataDirs;
}

void ThemeEngine::freeBitmaps() {
	for (ImagesMap::iterator i = _bitmaps.begin(); i != _bitmaps.end(); ++i) {
		// addBitmap also records names whose loading failed, with a null surface. For the others,
		// free releases the pixels and delete the Surface object.
		if (i->_value) {
			i->_value->free();
			delete i->_value;
		}
	}
	_bitmaps.clear();
}

// The order matters: the size of the new surfaces selects the GUI font, and loadTheme needs that
// font for slots that ask for "default" and _overlayFormat for decoding bitmaps. refresh runs all
// of this again.
bool ThemeEngine::init() {
	_initialised = false;
	setGraphicsMode(_graphicsMode);
	_overlayFormat = _system->getOverlayFormat();
	_initialised = _screen.pixels && _backBuffer.pixels;

	Graphics::FontManager &fonts = Graphics::FontManager::instance();
	// One short side is enough for the small font: 640 x 200 gets it, 400 x 300 gets the big one.
	if (_screen.width < 400 || _screen.height < 300)
		_guiFont = fonts.getFontByUsage(Graphics::FontManager::kFontUsageGUI);
	else
		_guiFont = fonts.getFontByUsage(Graphics::FontManager::kFontUsageBigGUI);

	// Opened once and kept, so a later init reads the theme from the same archive object.
	if (!_themeArchive && !_themeFile.empty())
		openThemeArchive();

	loadTheme(_themeFile.empty() ? _themeId : _themeFile);
	return ready();
}

// A path that is neither a .zip file nor a directory leaves _themeArchive null without a warning;
// loadThemeXML then reports the missing "THEMERC".
void ThemeEngine::openThemeArchive() {
	Common::FSNode node(_themeFile);
	if (node.getName().hasSuffix(".zip") && !node.isDirectory()) {
		_themeArchive = Common::makeZipArchive(node);
		if (!_themeArchive)
			warning("Failed to open Zip archive '%s'.", node.getPath().c_str());
	} else if (node.isDirectory()) {
		_themeArchive = new Common::FSDirectory(node, 1, false);
	}
}

void ThemeEngine::setGraphicsMode(GraphicsMode mode) {
	if (mode != kRendererStandard16 && mode != kRendererAntialiased16)
		error("Invalid graphics mode");

	_bytesPerPixel = 2;
	// Clamped before the cast, since a size of -1 would otherwise wrap to 65535.
	const uint16 width = (uint16)MAX<int>(_system->getOverlayWidth(), 0);
	const uint16 height = (uint16)MAX<int>(_system->getOverlayHeight(), 0);

	_backBuffer.free();
	_backBuffer.create(width, height, (uint8)_bytesPerPixel);
	_screen.free();
	_screen.create(width, height, (uint8)_bytesPerPixel);

	delete _renderer;
	_renderer = Graphics::createRenderer(mode);
	// createRenderer may give null. The surface is attached here because _screen has its new size
	// and pixels by now.
	if (_renderer)
		_renderer->setSurface(&_screen);
}

// The old theme is unloaded first, so after a failure no theme is loaded; the previous one does
// not come back. Draw data that the theme lacks causes a warning but not a failure.
bool ThemeEngine::loadTheme(const Common::String &themeId) {
	unloadTheme();

	if (themeId == "builtin")
		_themeLoaded = loadDefaultXML();
	else
		_themeLoaded = loadThemeXML(themeId);

	if (!_themeLoaded) {
		// What the parser made before it failed would pass for the next theme's.
		freeThemeData();
		warning("Failed to load theme '%s'", themeId.c_str());
		return false;
	}

	// Waits until the whole theme is parsed, when the steps of the draw data are complete. Taking
	// the name by index, as addDrawData does with the buffer flag, requires the rows of
	// kDrawDataDefaults to be in the order of the ids.
	for (int i = 0; i < kDrawDataMAX; ++i) {
		if (_drawData[i])
			_drawData[i]->calcBackgroundOffset();
		else
			warning("Missing data asset: '%s'", kDrawDataDefaults[i].name);
	}
	return true;
}

// Setting the id and clearing _themeFile makes a later init choose the built-in theme again. The
// parser is closed whether or not parsing succeeded.
bool ThemeEngine::loadDefaultXML() {
	if (!_parser->loadBuffer((const byte *)kBuiltinThemeXML, (uint32)strlen(kBuiltinThemeXML)))
		return false;

	_themeName = kBuiltinThemeName;
	_themeId = "builtin";
	_themeFile.clear();

	const bool result = _parser->parse();
	_parser->close();
	return result;
}

// The contents come from _themeArchive; themeName serves the warnings. The first line of "THEMERC"
// must parse as a header with a name that is not empty, and at least one .qlx file must be
// present.
bool ThemeEngine::loadThemeXML(const Common::String &themeName) {
	_themeName.clear();

	Common::SeekableReadStream *rc =
	    _themeArchive ? _themeArchive->createReadStreamForMember("THEMERC") : nullptr;
	if (!rc) {
		warning("Theme '%s' contains no 'THEMERC' file.", themeName.c_str());
		return false;
	}
	const Common::String header = rc->readLine();
	delete rc;
	if (!themeConfigParseHeader(header, _themeName) || _themeName.empty()) {
		warning("Corrupted 'THEMERC' file in theme '%s'", themeName.c_str());
		return false;
	}

	Common::ArchiveMemberList members;
	if (_themeArchive->listMatchingMembers(members, "*.qlx") == 0 || members.empty()) {
		warning("Found no QLX files for theme '%s'.", themeName.c_str());
		return false;
	}

	// The files go through one parser in turn, so it is closed before the next is loaded. One bad
	// file fails the theme, and loadTheme then frees what the earlier files had added.
	for (Common::ArchiveMemberList::iterator i = members.begin(); i != members.end(); ++i) {
		Common::SeekableReadStream *stream = (*i)->createReadStream();
		if (!stream || !_parser->loadStream(stream)) {
			warning("Failed to load QLX file '%s'", (*i)->getDisplayName().c_str());
			_parser->close();
			return false;
		}
		if (!_parser->parse()) {
			warning("Failed to parse QLX file '%s'", (*i)->getDisplayName().c_str());
			_parser->close();
			return false;
		}
		_parser->close();
	}
	return true;
}

void ThemeEngine::unloadTheme() {
	if (!_themeLoaded)
		return;
	freeThemeData();
	_themeLoaded = false;
}

// The slots are set to null so that a second call or the delete in an add method does not free
// them twice. Bitmaps are left alone, and addBitmap finds them again on the next load.
void ThemeEngine::freeThemeData() {
	for (int i = 0; i < kDrawDataMAX; ++i) {
		delete _drawData[i];
		_drawData[i] = nullptr;
	}
	for (int i = 0; i < kTextDataMAX; ++i) {
		delete _textData[i];
		_textData[i] = nullptr;
	}
	for (int i = 0; i < kTextColorMAX; ++i) {
		delete _textColors[i];
		_textColors[i] = nullptr;
	}
	_evaluator->reset();
}

// replace swaps the cursor and palette pushed earlier and so keeps the depth of the stacks;
// otherwise new entries are pushed, which disable pops. 255 is the index that createCursor gives
// to transparent pixels.
void ThemeEngine::pushCursor(bool replace) {
	Graphics::CursorManager &cursors = Graphics::CursorManager::instance();
	const Graphics::PixelFormat clut8 = Graphics::PixelFormat::createFormatCLUT8();
	if (replace) {
		cursors.replaceCursorPalette(_cursorPalette, 0, _cursorColorCount);
		cursors.replaceCursor(_cursorPixels, _cursorWidth, _cursorHeight, _cursorHotspotX, _cursorHotspotY,
		                      255, _cursorScale, &clut8);
	} else {
		cursors.pushCursorPalette(_cursorPalette, 0, _cursorColorCount);
		cursors.pushCursor(_cursorPixels, _cursorWidth, _cursorHeight, _cursorHotspotX, _cursorHotspotY, 255,
		                   _cursorScale, &clut8);
	}
}

// The _enabled test keeps a second call from pushing the cursor again, as disable pops it once.
void ThemeEngine::enable() {
	if (_enabled)
		return;
	if (_useCursor) {
		pushCursor(false);
		Graphics::CursorManager::instance().showMouse(true);
	}
	_system->showOverlay();
	clearAll();
	_enabled = true;
}

void ThemeEngine::disable() {
	if (!_enabled)
		return;
	_system->hideOverlay();
	if (_useCursor) {
		Graphics::CursorManager::instance().popCursorPalette();
		Graphics::CursorManager::instance().popCursor();
	}
	_enabled = false;
}

void ThemeEngine::refresh() {
	// Read and compared before init, which overwrites _overlayFormat. On a change the bitmaps have
	// to be decoded anew. Draw steps that use them keep their old pointers until init has reloaded
	// the theme, so nothing may draw in between.
	const Graphics::PixelFormat format = _system->getOverlayFormat();
	if (!(format == _overlayFormat))
		freeBitmaps();

	init();

	if (_enabled) {
		_system->showOverlay();
		if (_useCursor)
			pushCursor(true);
	}
}

// Letter case is ignored, and an unknown name gives kRendererDisabled.
ThemeEngine::GraphicsMode ThemeEngine::findMode(const Common::String &cfg) {
	for (uint i = 0; i < _rendererModesSize; ++i) {
		if (cfg.equalsIgnoreCase(_rendererModes[i].cfg))
			return _rendererModes[i].mode;
	}
	return kRendererDisabled;
}

const char *ThemeEngine::findModeConfigName(GraphicsMode mode) {
	for (uint i = 0; i < _rendererModesSize; ++i) {
		if (_rendererModes[i].mode == mode)
			return _rendererModes[i].cfg;
	}
	return findModeConfigName(kRendererDisabled);
}

DrawData ThemeEngine::parseDrawDataId(const Common::String &name) {
	return findIdByName(kDrawDataDefaults, name, kDDNone);
}

// An earlier entry of the same name is replaced together with its steps. The text id is
// kTextDataNone until addTextData sets one.
bool ThemeEngine::addDrawData(const Common::String &name, bool cached) {
	(void)cached;
	const DrawData id = parseDrawDataId(name);
	if (id == kDDNone)
		return false;
	delete _drawData[id];
	_drawData[id] = new WidgetDrawData();
	_drawData[id]->_buffered = kDrawDataDefaults[id].buffer;
	_drawData[id]->_textDataId = kTextDataNone;
	return true;
}

// A step for an unknown name, or for draw data that has not been added yet, is dropped without a
// report, so addDrawData has to come first.
void ThemeEngine::addDrawStep(const Common::String &drawDataId, const Graphics::DrawStep &step) {
	const DrawData id = parseDrawDataId(drawDataId);
	if (id == kDDNone || !_drawData[id])
		return;
	_drawData[id]->_steps.push_back(step);
}

// kTextDataNone and kTextColorMAX stand for "no such id" and are refused, as is draw data that has
// not been added yet.
bool ThemeEngine::addTextData(const Common::String &drawDataId, TextData textId, TextColor colorId,
                              Graphics::TextAlign alignH, TextAlignVertical alignV) {
	const DrawData id = parseDrawDataId(drawDataId);
	if (id == kDDNone || textId == kTextDataNone || colorId == kTextColorMAX || !_drawData[id])
		return false;
	_drawData[id]->_textDataId = textId;
	_drawData[id]->_textColorId = colorId;
	_drawData[id]->_textAlignH = alignH;
	_drawData[id]->_textAlignV = alignV;
	return true;
}

bool ThemeEngine::addTextColor(TextColor colorId, int r, int g, int b) {
	if (colorId < 0 || colorId >= kTextColorMAX)
		return false;
	delete _textColors[colorId];
	_textColors[colorId] = new TextColorData();
	_textColors[colorId]->r = r;
	_textColors[colorId]->g = g;
	_textColors[colorId]->b = b;
	return true;
}

// A font that cannot be loaded ends in error(). A textId out of range leaves failure empty, so it
// just returns false.
bool ThemeEngine::addFont(TextData textId, const Common::String &file) {
	Common::String failure;
	const bool added = addFont(textId, file, failure);
	if (!added && !failure.empty())
		error("%s", failure.c_str());
	return added;
}

// Tries the GUI font for "default", then the fonts the manager knows by name, then loadFont. A
// loaded font is registered under its name, so the next slot that asks for it finds it there. The
// slot is replaced first and after a failure holds a null font.
bool ThemeEngine::addFont(TextData textId, const Common::String &file, Common::String &failure) {
	if (textId < 0 || textId >= kTextDataMAX)
		return false;

	delete _textData[textId];
	_textData[textId] = new TextDrawData();

	if (file == "default") {
		_textData[textId]->_fontPtr = _guiFont;
		return true;
	}

	Graphics::FontManager &fonts = Graphics::FontManager::instance();
	_textData[textId]->_fontPtr = fonts.getFontByName(file);
	if (_textData[textId]->_fontPtr)
		return true;

	const Graphics::Font *font = loadFont(file);
	if (!font) {
		failure = Common::String::printf("Couldn't load font '%s'", file.c_str());
		return false;
	}
	fonts.assignFontToName(file, font);
	_textData[textId]->_fontPtr = font;
	return true;
}

Common::SeekableReadStream *ThemeEngine::openDataFile(const Common::String &name) {
	if (!isSafeMemberName(name))
		return nullptr;
	// Built on first use and kept. The system's archives are added with priority -1 and the
	// current directory with -2; without a system, the current directory is all there is.
	if (!_dataDirs) {
		// What the search manager holds before any game adds its directories.
		_dataDirs = new Common::SearchSet();
		if (_system)
			_system->addSysArchivesToSearchSet(*_dataDirs, -1);
		_dataDirs->addDirectory(".", ".", -2, 1, false);
	}
	return _dataDirs->createReadStreamForMember(name);
}

// Expects the member in the font cache layout, not as BDF text. The stream is deleted here whether
// or not a font came out of it.
const Graphics::Font *ThemeEngine::loadFontFromArchive(const Common::String &member) {
	if (!_themeArchive || !isSafeMemberName(member) || !_themeArchive->hasFile(member))
		return nullptr;
	Common::SeekableReadStream *stream = _themeArchive->createReadStreamForMember(member);
	if (!stream)
		return nullptr;
	Graphics::NewFont *font = Graphics::NewFont::loadFromCache(*stream);
	delete stream;
	return font;
}

namespace {

// Takes over the stream and deletes it. Null is accepted, so loadFont can pass on an open that
// failed and go to the next source.
Graphics::NewFont *readFont(Common::SeekableReadStream *stream, bool cache) {
	if (!stream)
		return nullptr;
	Graphics::NewFont *font =
	    cache ? Graphics::NewFont::loadFromCache(*stream) : Graphics::NewFont::loadFont(*stream);
	delete stream;
	return font;
}

} // End of anonymous namespace

// For "helv.bdf" the cached form "helv.fcc" is looked for in the user's cache directory, the data
// directories and the theme archive, in that order. After that the BDF itself is tried in the data
// directories and in the archive, and a font read that way is written to the cache directory,
// where the next call finds it first.
const Graphics::Font *ThemeEngine::loadFont(const Common::String &filename) {
	const Common::String cacheName = genCacheFilename(filename);
	const Common::String cachePath =
	    cacheName.empty() ? Common::String() : fontCacheDirectory() + "/" + cacheName;
	const Graphics::Font *font = nullptr;

	if (!cacheName.empty()) {
		Common::FSNode cached(cachePath);
		if (cached.exists() && !cached.isDirectory())
			font = readFont(cached.createReadStream(), true);
		if (!font)
			font = readFont(openDataFile(cacheName), true);
		if (!font)
			font = loadFontFromArchive(cacheName);
		if (font)
			return font;
	}

	Graphics::NewFont *bdf = readFont(openDataFile(filename), false);
	if (!bdf && _themeArchive && isSafeMemberName(filename))
		bdf = readFont(_themeArchive->createReadStreamForMember(filename), false);
	if (bdf) {
		// A cache file that cannot be written costs a warning; the font is returned all the same.
		if (!cacheName.empty() && !Graphics::NewFont::cacheFontData(*bdf, cachePath))
			warning("Couldn't create cache file for font '%s'", filename.c_str());
		return bdf;
	}
	// As the font cache layout, for a theme that ships its fonts cached under the BDF name.
	return loadFontFromArchive(filename);
}

// A name with a surface is not loaded again, while one that failed before has a null entry and
// gets another try. The data directories come before the theme archive, so a file there hides one
// of the same name in the theme.
bool ThemeEngine::addBitmap(const Common::String &filename) {
	ImagesMap::iterator known = _bitmaps.find(filename);
	if (known != _bitmaps.end() && known->_value)
		return true;

	Graphics::Surface *surface = nullptr;
	Common::SeekableReadStream *data = openDataFile(filename);
	if (data) {
		surface = Graphics::ImageDecoder::loadFile(*data, _overlayFormat);
		delete data;
	}
	if (!surface && _themeArchive && isSafeMemberName(filename)) {
		Common::SeekableReadStream *stream = _themeArchive->createReadStreamForMember(filename);
		if (stream) {
			surface = Graphics::ImageDecoder::loadFile(*stream, _overlayFormat);
			delete stream;
		}
	}

	_bitmaps.setVal(filename, surface);
	return surface != nullptr;
}

// Null means either that the name was not added or that its loading failed.
const Graphics::Surface *ThemeEngine::getBitmap(const Common::String &name) const {
	ImagesMap::const_iterator bitmap = _bitmaps.find(name);
	return bitmap != _bitmaps.end() ? bitmap->_value : nullptr;
}

// Converts a bitmap in the overlay's format into 8-bit pixels with a palette of their own; the
// bitmap must have been added before. Where the system has no cursor palettes it returns true
// without setting a cursor, so the lack does not count as a failure.
bool ThemeEngine::createCursor(const Common::String &filename, int hotspotX, int hotspotY, int scale) {
	if (!_system || !_system->hasFeature(OSystem::kFeatureCursorHasPalette))
		return true;

	const Graphics::Surface *cursor = getBitmap(filename);
	if (!cursor)
		return false;

	_cursorHotspotX = hotspotX;
	_cursorHotspotY = hotspotY;
	_cursorScale = scale;
	_cursorWidth = cursor->width;
	_cursorHeight = cursor->height;

	delete[] _cursorPixels;
	const uint count = _cursorWidth * _cursorHeight;
	_cursorPixels = new byte[count ? count : 1];
	// Starts fully transparent; pixels in the key colour are skipped below and keep 255.
	for (uint i = 0; i < count; ++i)
		_cursorPixels[i] = 255;

	// Magenta marks transparent pixels. It is converted to the overlay format because the raw
	// pixel values are compared with it.
	const uint32 keyColor = _overlayFormat.RGBToColor(255, 0, 255);
	Common::HashMap<uint32, int> colorIndices;
	int colors = 0;
	for (uint y = 0; y < _cursorHeight; ++y) {
		const uint16 *row = (const uint16 *)cursor->getBasePtr(0, (int)y);
		for (uint x = 0; x < _cursorWidth; ++x) {
			if (row[x] == keyColor)
				continue;
			uint8 r, g, b;
			_overlayFormat.colorToRGB(row[x], r, g, b);
			// One number per colour: 16, 32, 48 gives 0x102030. A repeated colour finds its index
			// under this key, so the count rises with new colours and not with pixels.
			const uint32 packed = ((uint32)r << 16) | ((uint32)g << 8) | b;
			Common::HashMap<uint32, int>::const_iterator known = colorIndices.find(packed);
			int index;
			if (known != colorIndices.end()) {
				index = known->_value;
			} else {
				if (colors >= kMaxCursorColors) {
					warning("Cursor contains too many colors (%d, but only %d are allowed)", colors + 1,
					        kMaxCursorColors);
					return false;
				}
				index = colors++;
				colorIndices.setVal(packed, index);
				// An entry takes four bytes: index 2 fills bytes 8 to 11.
				_cursorPalette[index * 4 + 0] = r;
				_cursorPalette[index * 4 + 1] = g;
				_cursorPalette[index * 4 + 2] = b;
				_cursorPalette[index * 4 + 3] = 255;
			}
			_cursorPixels[y * _cursorWidth + x] = (byte)index;
		}
	}

	// Set once pixels and palette are complete, since enable and refresh hand them to the cursor
	// manager when this is true.
	_useCursor = true;
	_cursorColorCount = (uint8)colors;
	return true;
}

TextData ThemeEngine::getTextData(DrawData ddId) const {
	const WidgetDrawData *dd = getDrawData(ddId);
	return dd ? dd->_textDataId : kTextDataNone;
}

TextColor ThemeEngine::getTextColor(DrawData ddId) const {
	const WidgetDrawData *dd = getDrawData(ddId);
	return dd ? dd->_textColorId : kTextColorMAX;
}

// Null stands for an id out of range as well as for a slot the theme did not fill, so callers must
// test for it, as getTextData and getTextColor do.
const WidgetDrawData *ThemeEngine::getDrawData(DrawData ddId) const {
	return ddId >= 0 && ddId < kDrawDataMAX ? _drawData[ddId] : nullptr;
}

const TextDrawData *ThemeEngine::getTextDrawData(TextData textId) const {
	return textId >= 0 && textId < kTextDataMAX ? _textData[textId] : nullptr;
}

const TextColorData *ThemeEngine::getTextColorData(TextColor colorId) const {
	return colorId >= 0 && colorId < kTextColorMAX ? _textColors[colorId] : nullptr;
}

} // End of namespace GUI
