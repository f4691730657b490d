// The stack of mouse cursors and cursor palettes: a component puts up its own cursor (and the palette it
// is drawn with) and later restores whatever was shown before without knowing what that was. After
// every change the new top is sent to the backend through g_system, in an order callers may rely on.
#ifndef GRAPHICS_CURSORMAN_H
#define GRAPHICS_CURSORMAN_H

#include "core/singleton.h"
#include "core/stack.h"
#include "core/types.h"
#include "graphics/pixelformat.h"

namespace Graphics {

class CursorManager : public Common::Singleton<CursorManager> {
public:
	// The visibility of the cursor on top; false when no cursor is pushed.
	bool isVisible();

	// Sets the visibility of the cursor on top and tells the backend; returns the backend's previous
	// visibility. With no cursor pushed, returns false and tells the backend nothing.
	bool showMouse(bool visible);

	// Pushes a copy of the w x h image (one byte per pixel, rows without gaps), which inherits the
	// current visibility, and sends it to the backend; a null image pushes an unfilled buffer and sends
	// nothing. The visibility is not sent.
	void pushCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor = 0xFFFFFFFF,
	                int targetScale = 1, const Graphics::PixelFormat *format = nullptr);

	// Drops the top cursor, sends the one revealed (when there is one), then sends the visibility, which
	// hides the mouse when the stack became empty. Nothing happens with an empty stack.
	void popCursor();

	// Changes the top cursor in place (pushes when the stack is empty) and sends it; its buffer is kept
	// when large enough. A null image keeps the old pixels but still sends the new dimensions.
	void replaceCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY,
	                   uint32 keycolor = 0xFFFFFFFF, int targetScale = 1,
	                   const Graphics::PixelFormat *format = nullptr);

	// Drops every cursor and, when the backend supports cursor palettes, every palette (without telling
	// it about palettes), then hides the mouse.
	void popAllCursors();

	// True when the backend gives the cursor a palette of its own; every palette operation below does
	// nothing otherwise.
	bool supportsCursorPalettes();

	// Pushes a copy of num colours (4 bytes each: red, green, blue, unused) for the indices from start
	// on and sends them; with num 0 the backend is told to use the game palette instead.
	void pushCursorPalette(const byte *colors, uint start, uint num);

	// Drops the top palette and sends the one revealed, or disables the cursor palette when none is
	// left or the revealed one is empty or disabled. Nothing happens with an empty stack.
	void popCursorPalette();

	// Changes the top palette in place (pushes when the stack is empty) and sends it, or disables the
	// cursor palette when num is 0; its buffer is kept when large enough.
	void replaceCursorPalette(const byte *colors, uint start, uint num);

	// Marks the top palette as disabled or not and tells the backend; nothing with an empty stack.
	void disableCursorPalette(bool disable);

private:
	friend class Common::Singleton<CursorManager>;
	CursorManager();
	~CursorManager() override;

	// One pushed cursor; owns its image.
	struct Cursor {
		byte *_data;   // width x height bytes, null only when the memory could not be had
		bool _visible; // the visibility while this cursor is on top
		uint _width;
		uint _height;
		int _hotspotX;
		int _hotspotY;
		uint32 _keycolor;              // transparent palette index
		Graphics::PixelFormat _format; // always CLUT8
		int _targetScale;
		uint _size; // bytes allocated for _data

		Cursor(const byte *data, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
		       int targetScale);
		~Cursor();
	};

	// One pushed cursor palette; owns its colours.
	struct Palette {
		byte *_data; // _num x 4 bytes; null for an empty palette
		uint _start;
		uint _num;
		uint _size; // bytes allocated for _data
		bool _disabled;

		Palette(const byte *colors, uint start, uint num);
		~Palette();
	};

	// Sends the cursor to the backend with the given key colour and format, unless it has no buffer.
	void sendCursor(const Cursor *cur, uint32 keycolor, const Graphics::PixelFormat *format);

	Common::Stack<Cursor *> _cursorStack;
	Common::Stack<Palette *> _cursorPaletteStack;
};

} // End of namespace Graphics

EXTERN_SINGLETON(Graphics::CursorManager)

#endif
