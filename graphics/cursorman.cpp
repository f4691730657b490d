/*
 * Keeps a stack of mouse cursors and a separate stack of cursor palettes, and passes the top
 * record of each to the backend through g_system. The records own copies of the pixels and colors,
 * so popping one can send the record beneath it again without the caller's data. Visibility
 * belongs to each cursor record, and an empty stack counts as hidden. The palette calls do nothing
 * on a backend without cursor palette support, so there the palette stack stays empty.
 */
#include "graphics/cursorman.h"

#include <string.h>

#include <new>

#include "core/system.h"

DECLARE_SINGLETON(Graphics::CursorManager)

namespace Graphics {

namespace {

// A zero-filled buffer of count x unit bytes, or null when that size does not fit 32 bits or cannot be
// had; size receives the bytes allocated (0 for null). Zero-filled, so that a cursor pushed without an
// image shows a defined (all index 0) picture when it is revealed later.
byte *allocateBuffer(uint count, uint unit, uint &size) {
	// Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the check
	// below. A count of 0 still gives a non-null buffer, with size 0.
	const uint64 bytes = (uint64)count * unit;
	byte *buf = nullptr;
	if (bytes <= 0xFFFFFFFFu)
		buf = new (std::nothrow) byte[(size_t)bytes]();
	size = buf ? (uint)bytes : 0;
	return buf;
}

bool hasCursorPalette() {
	return g_system->hasFeature(OSystem::kFeatureCursorHasPalette);
}

} // End of anonymous namespace

CursorManager::Cursor::Cursor(const byte *data, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                              int targetScale)
    : _data(nullptr), _visible(false), _width(w), _height(h), _hotspotX(hotspotX), _hotspotY(hotspotY),
      _keycolor(keycolor & 0xFF), _format(Graphics::PixelFormat::createFormatCLUT8()),
      _targetScale(targetScale), _size(0) {
	// One byte per pixel: data must hold w x h bytes.
	_data = allocateBuffer(w, h, _size);
	if (data && _data)
		memcpy(_data, data, _size);
}

CursorManager::Cursor::~Cursor() {
	delete[] _data;
}

CursorManager::Palette::Palette(const byte *colors, uint start, uint num)
    : _data(nullptr), _start(start), _num(num), _size(0), _disabled(false) {
	// With num 0 the buffer stays null; such a record stands for "no cursor palette". Otherwise a
	// color takes 4 bytes, so 16 colors take 64.
	if (num) {
		_data = allocateBuffer(num, 4, _size);
		if (_data && colors)
			memcpy(_data, colors, _size);
	}
}

CursorManager::Palette::~Palette() {
	delete[] _data;
}

CursorManager::CursorManager() {}

// Frees the records without calling the backend, unlike popAllCursors().
CursorManager::~CursorManager() {
	for (uint i = 0; i < _cursorStack.size(); ++i)
		delete _cursorStack[i];
	_cursorStack.clear();
	for (uint i = 0; i < _cursorPaletteStack.size(); ++i)
		delete _cursorPaletteStack[i];
	_cursorPaletteStack.clear();
}

void CursorManager::sendCursor(const Cursor *cur, uint32 keycolor, const Graphics::PixelFormat *format) {
	// A record whose buffer could not be allocated has nothing the backend could read.
	if (!cur->_data)
		return;
	g_system->setMouseCursor(cur->_data, cur->_width, cur->_height, cur->_hotspotX, cur->_hotspotY, keycolor,
	                         cur->_targetScale, format);
}

bool CursorManager::isVisible() {
	if (_cursorStack.empty())
		return false;
	return _cursorStack.top()->_visible;
}

bool CursorManager::showMouse(bool visible) {
	if (_cursorStack.empty())
		return false;
	_cursorStack.top()->_visible = visible;
	return g_system->showMouse(visible);
}

void CursorManager::pushCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                               int targetScale, const Graphics::PixelFormat *format) {
	Cursor *cur = new Cursor(buf, w, h, hotspotX, hotspotY, keycolor, targetScale);
	// Read before the push, while the top is still the previous cursor: the new one inherits its
	// visibility, and the first one starts hidden.
	cur->_visible = isVisible();
	_cursorStack.push(cur);

	// Without an image the backend keeps the picture it has.
	if (buf)
		sendCursor(cur, keycolor, format);
}

void CursorManager::popCursor() {
	if (_cursorStack.empty())
		return;

	delete _cursorStack.pop();

	if (!_cursorStack.empty()) {
		Cursor *cur = _cursorStack.top();
		sendCursor(cur, cur->_keycolor, &cur->_format);
	}
	// Visibility comes from the record now on top, or is false when none is left.
	g_system->showMouse(isVisible());
}

void CursorManager::replaceCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY,
                                  uint32 keycolor, int targetScale, const Graphics::PixelFormat *format) {
	if (_cursorStack.empty()) {
		pushCursor(buf, w, h, hotspotX, hotspotY, keycolor, targetScale, format);
		return;
	}

	Cursor *cur = _cursorStack.top();
	const uint64 needed = (uint64)w * h;
	// _size is the buffer's capacity, not the picture's size: a 32 x 32 buffer (1024 bytes) is
	// kept for a 16 x 16 picture, but 40 x 40 (1600) needs a new one.
	if (cur->_size < needed || !cur->_data) {
		delete[] cur->_data;
		cur->_data = allocateBuffer(w, h, cur->_size);
	}
	// Copies needed bytes rather than _size, which may exceed what buf holds after a larger
	// cursor.
	if (buf && cur->_data)
		memcpy(cur->_data, buf, (size_t)needed);

	cur->_width = w;
	cur->_height = h;
	cur->_hotspotX = hotspotX;
	cur->_hotspotY = hotspotY;
	cur->_keycolor = keycolor;
	cur->_targetScale = targetScale;

	sendCursor(cur, keycolor, format);
}

void CursorManager::popAllCursors() {
	while (!_cursorStack.empty())
		delete _cursorStack.pop();

	if (hasCursorPalette()) {
		while (!_cursorPaletteStack.empty())
			delete _cursorPaletteStack.pop();
	}

	g_system->showMouse(isVisible());
}

bool CursorManager::supportsCursorPalettes() {
	return hasCursorPalette();
}

void CursorManager::pushCursorPalette(const byte *colors, uint start, uint num) {
	if (!hasCursorPalette())
		return;

	Palette *pal = new Palette(colors, start, num);
	_cursorPaletteStack.push(pal);

	// An empty palette is pushed too, so that popping it brings back the one beneath.
	if (num)
		g_system->setCursorPalette(colors, start, num);
	else
		g_system->disableCursorPalette(true);
}

void CursorManager::popCursorPalette() {
	if (!hasCursorPalette() || _cursorPaletteStack.empty())
		return;

	delete _cursorPaletteStack.pop();

	if (_cursorPaletteStack.empty()) {
		g_system->disableCursorPalette(true);
		return;
	}
	Palette *pal = _cursorPaletteStack.top();
	if (!pal->_num || !pal->_data || pal->_disabled)
		g_system->disableCursorPalette(true);
	else
		g_system->setCursorPalette(pal->_data, pal->_start, pal->_num);
}

void CursorManager::replaceCursorPalette(const byte *colors, uint start, uint num) {
	if (!hasCursorPalette())
		return;

	if (_cursorPaletteStack.empty()) {
		pushCursorPalette(colors, start, num);
		return;
	}

	Palette *pal = _cursorPaletteStack.top();
	const uint64 needed = (uint64)num * 4;
	// A null buffer is normal for num 0, so only a palette with colors forces an allocation here.
	if (pal->_size < needed || (num && !pal->_data)) {
		delete[] pal->_data;
		pal->_data = allocateBuffer(num, 4, pal->_size);
	}
	pal->_start = start;
	pal->_num = num;

	if (!num || !pal->_data) {
		g_system->disableCursorPalette(true);
	} else {
		if (colors)
			memcpy(pal->_data, colors, (size_t)needed);
		g_system->setCursorPalette(pal->_data, pal->_start, pal->_num);
	}
}

void CursorManager::disableCursorPalette(bool disable) {
	if (!hasCursorPalette() || _cursorPaletteStack.empty())
		return;

	Palette *pal = _cursorPaletteStack.top();
	// Kept in the record, so popCursorPalette() leaves the palette off when this record comes back
	// to the top.
	pal->_disabled = disable;
	g_system->disableCursorPalette(disable);
}

} // End of namespace Graphics
