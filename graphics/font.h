// The monochrome bitmap font through which the host draws all of its own text (GUI, console, on-screen
// messages, virtual keyboard): measuring, word wrapping and drawing a line of text into a span with an
// alignment and an optional middle ellipsis. Concrete fonts are NewFont and VerdoFont.
#ifndef GRAPHICS_FONT_H
#define GRAPHICS_FONT_H

#include "core/array.h"
#include "core/str.h"
#include "core/types.h"

namespace Graphics {

struct Surface;

// Horizontal alignment of a line of text in its span; the theme's "left", "center" and "right" are 1-3.
enum TextAlign {
	kHAlignNone = 0, // no alignment given: drawn as left
	kHAlignLeft = 1,
	kHAlignCentre = 2,
	kHAlignRight = 3
};

// A bitmap font of characters 0-255 (a string's characters count as unsigned bytes).
class Font {
public:
	Font() {}
	virtual ~Font() {}

	// Height of a line box in pixels.
	virtual int getFontHeight() const = 0;
	// Widest advance of any character in pixels.
	virtual int getMaxCharWidth() const = 0;
	// Advance of one character in pixels.
	virtual int getCharWidth(byte chr) const = 0;
	// Draws one character whose line box has its top-left corner at (x, y), clipped to the surface;
	// surfaces of other than 1 or 2 bytes per pixel stay untouched. The colour's low byte or low 16 bits
	// are stored.
	virtual void drawChar(Surface *dst, byte chr, int x, int y, uint32 color) const = 0;

	// Sum of the advances of the string's characters.
	int getStringWidth(const Common::String &str) const;

	// Draws str into the span [x, x + w) with the line box's top at y. With useEllipsis a string wider
	// than w loses a trailing "..." and then its middle to a "..."; align places the result in the span
	// and deltax shifts it afterwards. Only characters lying wholly inside the span are drawn; the first
	// one that would cross its right edge ends the drawing.
	void drawString(Surface *dst, const Common::String &str, int x, int y, int w, uint32 color,
	                TextAlign align = kHAlignLeft, int deltax = 0, bool useEllipsis = true) const;

	// Breaks str into lines of at most maxWidth pixels (at white space, a newline always; a word wider
	// than the line is cut) and appends them to lines, whose earlier entries stay. Returns the widest
	// appended line's width, blanks inside it included; 0 when nothing was appended.
	int wordWrapText(const Common::String &str, int maxWidth, Common::Array<Common::String> &lines) const;
};

// The collector behind wordWrapText: appends finished lines and remembers the widest one.
struct WordWrapper {
	Common::Array<Common::String> &_lines;
	int _actualMaxLineWidth;

	explicit WordWrapper(Common::Array<Common::String> &lines) : _lines(lines), _actualMaxLineWidth(0) {}

	// Appends a copy of line, raises the widest width to w, then empties line and sets w to 0.
	void add(Common::String &line, int &w);
};

} // End of namespace Graphics

#endif
