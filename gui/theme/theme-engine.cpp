// The theme engine's object and the resources the theme parser hands it: draw data and their steps,
// text slots with their fonts, text colours, bitmaps and the theme cursor.
#include "gui/theme/theme-engine.h"

#include "core/system.h"
#include "core/textconsole.h"
#include "files/archive.h"
#include "files/file.h"
#include "graphics/fontman.h"
#include "graphics/imagedec.h"
#include "graphics/newfont.h"
#include "gui/theme/theme-eval.h"
#include "gui/theme/theme-parser.h"

namespace GUI {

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

namespace {

// The cache file of a font file: its name with the extension replaced by "fcc"; empty (no caching)
// for a name without a dot.
Common::String genCacheFilename(const Common::String &filename) {
	Common::String name = filename;
	int dot = (int)name.size() - 1;
	while (dot >= 0 && name[dot] != '.')
		--dot;
	if (dot < 0)
		return Common::String();
	while ((int)name.size() > dot + 1)
		name.deleteLastChar();
	return name + "fcc";
}

} // End of anonymous namespace

ThemeEngine::ThemeEngine(const Common::String &id, GraphicsMode mode)
    : _system(g_system), _parser(nullptr), _evaluator(nullptr), _graphicsMode(mode), _guiFont(nullptr),
      _themeArchive(nullptr), _useCursor(false), _cursorHotspotX(0), _cursorHotspotY(0), _cursorScale(1),
      _cursorPixels(nullptr), _cursorWidth(0), _cursorHeight(0), _cursorColorCount(0) {
	_parser = new ThemeParser(this);
	_evaluator = new ThemeEval();
	for (int i = 0; i < kDrawDataMAX; ++i)
		_drawData[i] = nullptr;
	for (int i = 0; i < kTextDataMAX; ++i)
		_textData[i] = nullptr;
	for (int i = 0; i < kTextColorMAX; ++i)
		_textColors[i] = nullptr;
	for (uint i = 0; i < sizeof(_cursorPalette); ++i)
		_cursorPalette[i] = 0;
	if (_system)
		_overlayFormat = _system->getOverlayFormat();

	_themeFile = getThemeFile(id);
	_themeId = getThemeId(_themeFile);
}

ThemeEngine::~ThemeEngine() {
	unloadTheme();
	for (ImagesMap::iterator i = _bitmaps.begin(); i != _bitmaps.end(); ++i) {
		if (i->_value) {
			i->_value->free();
			delete i->_value;
		}
	}
	_bitmaps.clear();
	delete _parser;
	delete _evaluator;
	delete[] _cursorPixels;
	delete _themeArchive;
}

void ThemeEngine::unloadTheme() {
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

DrawData ThemeEngine::parseDrawDataId(const Common::String &name) {
	for (int i = 0; i < kDrawDataMAX; ++i) {
		if (name.equalsIgnoreCase(kDrawDataDefaults[i].name))
			return kDrawDataDefaults[i].id;
	}
	return kDDNone;
}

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

void ThemeEngine::addDrawStep(const Common::String &drawDataId, const Graphics::DrawStep &step) {
	const DrawData id = parseDrawDataId(drawDataId);
	if (id == kDDNone || !_drawData[id])
		return;
	_drawData[id]->_steps.push_back(step);
}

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

bool ThemeEngine::addFont(TextData textId, const Common::String &file) {
	Common::String failure;
	const bool added = addFont(textId, file, failure);
	if (!added && !failure.empty())
		error("%s", failure.c_str());
	return added;
}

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

namespace {

// A font in the cache layout from the theme archive's member; null when there is none.
Graphics::NewFont *loadFontFromArchive(Common::Archive *archive, const Common::String &member) {
	if (!archive || !archive->hasFile(member))
		return nullptr;
	Common::SeekableReadStream *stream = archive->createReadStreamForMember(member);
	if (!stream)
		return nullptr;
	Graphics::NewFont *font = Graphics::NewFont::loadFromCache(*stream);
	delete stream;
	return font;
}

} // End of anonymous namespace

const Graphics::Font *ThemeEngine::loadFont(const Common::String &filename) {
	const Common::String cacheName = genCacheFilename(filename);
	Graphics::NewFont *font = nullptr;

	if (!cacheName.empty()) {
		Common::File cache;
		if (cache.open(cacheName))
			font = Graphics::NewFont::loadFromCache(cache);
		if (!font)
			font = loadFontFromArchive(_themeArchive, cacheName);
		if (font)
			return font;
	}

	Common::File bdf;
	if (bdf.open(filename))
		font = Graphics::NewFont::loadFont(bdf);
	if (!font)
		font = loadFontFromArchive(_themeArchive, filename);

	if (font && !cacheName.empty() && !Graphics::NewFont::cacheFontData(*font, cacheName))
		warning("Couldn't create cache file for font '%s'", filename.c_str());
	return font;
}

bool ThemeEngine::addBitmap(const Common::String &filename) {
	ImagesMap::iterator known = _bitmaps.find(filename);
	if (known != _bitmaps.end() && known->_value)
		return true;

	Graphics::Surface *surface = Graphics::ImageDecoder::loadFile(filename, _overlayFormat);
	if (!surface && _themeArchive) {
		Common::SeekableReadStream *stream = _themeArchive->createReadStreamForMember(filename);
		if (stream) {
			surface = Graphics::ImageDecoder::loadFile(*stream, _overlayFormat);
			delete stream;
		}
	}

	_bitmaps.setVal(filename, surface);
	return surface != nullptr;
}

const Graphics::Surface *ThemeEngine::getBitmap(const Common::String &name) const {
	ImagesMap::const_iterator bitmap = _bitmaps.find(name);
	return bitmap != _bitmaps.end() ? bitmap->_value : nullptr;
}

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
	for (uint i = 0; i < count; ++i)
		_cursorPixels[i] = 255;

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
				_cursorPalette[index * 4 + 0] = r;
				_cursorPalette[index * 4 + 1] = g;
				_cursorPalette[index * 4 + 2] = b;
				_cursorPalette[index * 4 + 3] = 255;
			}
			_cursorPixels[y * _cursorWidth + x] = (byte)index;
		}
	}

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
