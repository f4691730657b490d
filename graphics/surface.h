// The plain pixel buffer the whole system passes around (decoded images, fonts, cursors, the renderer's
// canvases, thumbnails, the locked game screen), with the few drawing primitives for 1-byte (palette) and
// 2-byte pixels. The field order is part of the plug-in interface.
#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include <stddef.h>

#include "core/rect.h"
#include "core/types.h"

namespace Graphics {

// A picture of width x height pixels whose rows lie pitch bytes apart. A buffer made by create()
// belongs to the surface until free(); nothing releases it implicitly, and a copied Surface value shares
// the buffer, so exactly one copy may free it. Surfaces that describe memory owned elsewhere (the locked
// game screen) must not be freed by their user. The surface does not know its pixel format.
struct Surface {
	uint16 width;
	uint16 height;
	uint16 pitch;
	void *pixels;
	uint8 bytesPerPixel;

	// No buffer, every size 0.
	Surface() : width(0), height(0), pitch(0), pixels(nullptr), bytesPerPixel(0) {}

	// Replaces the buffer by a new zero-filled one of w x h pixels of bytesPP bytes, pitch w * bytesPP.
	// When the memory cannot be had, or a row would not fit the 16-bit pitch, the surface stays empty
	// (no buffer, every size 0) after a warning.
	void create(uint16 w, uint16 h, uint8 bytesPP);

	// Releases the buffer made by create (nothing for none) and empties the surface.
	void free();

	// Becomes a copy of surf with a buffer of its own (pitch = width * bytesPerPixel). Copying a surface
	// from itself changes nothing.
	void copyFrom(const Surface &surf);

	// Address of the pixel (x, y); no range check.
	void *getBasePtr(int x, int y) { return (byte *)pixels + y * pitch + x * bytesPerPixel; }
	const void *getBasePtr(int x, int y) const {
		return (const byte *)pixels + y * pitch + x * bytesPerPixel;
	}

	// The drawing primitives clip to the surface and write the colour's low byte (1-byte pixels) or
	// low 16 bits (2-byte pixels); drawing on any other pixel size is fatal.

	// Row y from column x to column x2, both included (in either order).
	void hLine(int x, int y, int x2, uint32 color);
	// Column x from row y to row y2, both included (in either order).
	void vLine(int x, int y, int y2, uint32 color);
	// Fills r, right and bottom edges excluded.
	void fillRect(Common::Rect r, uint32 color);
	// Draws the outline of r, right and bottom edges excluded.
	void frameRect(const Common::Rect &r, uint32 color);
	// Line with both end points; points off the surface are skipped.
	void drawLine(int x0, int y0, int x1, int y1, uint32 color);

	// Scrolls the first h rows of a 1-byte surface in place by dx columns and dy rows; the rows and
	// columns that nothing moves into keep their old contents. h is limited to the surface's height.
	void move(int dx, int dy, int h);
};

// Plug-ins lay surfaces out themselves: three 16-bit sizes, the buffer, the pixel size.
static_assert(offsetof(Surface, width) == 0 && offsetof(Surface, height) == 2 &&
                  offsetof(Surface, pitch) == 4 &&
                  offsetof(Surface, pixels) == (6 + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *) &&
                  offsetof(Surface, bytesPerPixel) == offsetof(Surface, pixels) + sizeof(void *) &&
                  sizeof(Surface) == offsetof(Surface, bytesPerPixel) + sizeof(void *),
              "Surface: width, height, pitch, pixels, bytes per pixel");

// Lets a Common::SharedPtr own a surface: frees its buffer, then deletes the object.
struct SharedPtrSurfaceDeleter {
	void operator()(Surface *ptr) {
		ptr->free();
		delete ptr;
	}
};

} // End of namespace Graphics

#endif
