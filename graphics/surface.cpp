/*
 * Allocates, copies and frees pixel buffers, and draws and scrolls inside them. copyFrom() gets
 * its buffer through create(), which first releases the old one, so a surface passed through
 * either must own its buffer or have none. Since getBasePtr() checks no range, the line and
 * rectangle calls cut their shapes to the surface before taking addresses, while drawLine() leaves
 * this to a callback run for each point.
 */
#include "graphics/surface.h"

#include <stdlib.h>
#include <string.h>

#include "core/textconsole.h"
#include "graphics/primitives.h"

namespace Graphics {

namespace {

void plotPoint1(int x, int y, int color, void *data) {
	Surface *s = (Surface *)data;
	if (x < 0 || x >= s->width || y < 0 || y >= s->height)
		return;
	*(byte *)s->getBasePtr(x, y) = (byte)color;
}

void plotPoint2(int x, int y, int color, void *data) {
	Surface *s = (Surface *)data;
	if (x < 0 || x >= s->width || y < 0 || y >= s->height)
		return;
	const uint16 v = (uint16)color;
	// Copying bytes works at any address, even where an odd pitch puts a row on an odd one.
	memcpy(s->getBasePtr(x, y), &v, 2);
}

// Fills n 2-byte pixels from p with the low 16 bits of color.
void fill16(void *p, uint32 color, int n) {
	uint16 *ptr = (uint16 *)p;
	const uint16 v = (uint16)color;
	for (int i = 0; i < n; ++i)
		ptr[i] = v;
}

// Puts the ends of a span in order and cuts them to 0 .. limit - 1; the span may come out empty.
void orderAndClip(int &from, int &to, int limit) {
	// With limit 10, a span from 12 to -3 becomes 0 to 9, while 15 to 12 becomes 12 to 9, which is
	// empty.
	if (to < from) {
		const int t = from;
		from = to;
		to = t;
	}
	if (from < 0)
		from = 0;
	if (to >= limit)
		to = limit - 1;
}

} // End of anonymous namespace

void Surface::create(uint16 w, uint16 h, uint8 bytesPP) {
	free();

	const size_t rowBytes = (size_t)w * bytesPP;
	// The pitch has 16 bits: 40000 pixels of 2 bytes make 80000, which would be stored as 14464.
	if (rowBytes > 0xFFFF) {
		warning("Surface::create: rows of %u pixels of %u bytes do not fit the pitch", (unsigned)w,
		        (unsigned)bytesPP);
		return;
	}
	const size_t size = rowBytes * h;
	void *buffer = nullptr;
	if (size > 0) {
		buffer = calloc(size, 1);
		if (!buffer) {
			warning("Surface::create: out of memory for %ux%u pixels of %u bytes", (unsigned)w, (unsigned)h,
			        (unsigned)bytesPP);
			return;
		}
	}

	// The sizes are set only once the buffer exists, so the early returns leave the empty state
	// made by free(). A zero width or height gets here with a null buffer.
	width = w;
	height = h;
	bytesPerPixel = bytesPP;
	pitch = (uint16)rowBytes;
	pixels = buffer;
}

void Surface::free() {
	::free(pixels);
	pixels = nullptr;
	width = height = pitch = 0;
	bytesPerPixel = 0;
}

void Surface::copyFrom(const Surface &surf) {
	// create() would free the shared pixels before they could be copied.
	if (&surf == this)
		return;
	create(surf.width, surf.height, surf.bytesPerPixel);
	if (!pixels || !surf.pixels)
		return;
	if (surf.pitch == pitch) {
		memcpy(pixels, surf.pixels, (size_t)height * pitch);
		return;
	}
	// A source with a wider row stride is copied row by row, so that its rows do not run together.
	const byte *src = (const byte *)surf.pixels;
	byte *dst = (byte *)pixels;
	// For 10 one-byte pixels with a source pitch of 16, each pass copies 10 bytes and steps the
	// source by 16, leaving the padding behind.
	const size_t rowBytes = surf.pitch < pitch ? surf.pitch : pitch;
	for (int y = 0; y < height; ++y) {
		memcpy(dst, src, rowBytes);
		src += surf.pitch;
		dst += pitch;
	}
}

void Surface::hLine(int x, int y, int x2, uint32 color) {
	if (y < 0 || y >= height)
		return;
	orderAndClip(x, x2, width);
	// An empty span would give memset a negative count, which converts to a huge size.
	if (x2 < x)
		return;

	if (bytesPerPixel == 1)
		memset(getBasePtr(x, y), (byte)color, x2 - x + 1);
	else if (bytesPerPixel == 2)
		fill16(getBasePtr(x, y), color, x2 - x + 1);
	else
		error("Surface::hLine: bytesPerPixel must be 1 or 2");
}

void Surface::vLine(int x, int y, int y2, uint32 color) {
	if (x < 0 || x >= width)
		return;
	orderAndClip(y, y2, height);

	if (bytesPerPixel == 1) {
		byte *ptr = (byte *)getBasePtr(x, y);
		for (; y <= y2; ++y, ptr += pitch)
			*ptr = (byte)color;
	} else if (bytesPerPixel == 2) {
		byte *ptr = (byte *)getBasePtr(x, y);
		const uint16 v = (uint16)color;
		for (; y <= y2; ++y, ptr += pitch)
			memcpy(ptr, &v, 2);
	} else {
		error("Surface::vLine: bytesPerPixel must be 1 or 2");
	}
}

void Surface::fillRect(Common::Rect r, uint32 color) {
	r.clip(Common::Rect(0, 0, (int16)width, (int16)height));
	if (!r.isValidRect())
		return;

	const int w = r.width();
	if (bytesPerPixel == 1) {
		for (int y = r.top; y < r.bottom; ++y)
			memset(getBasePtr(r.left, y), (byte)color, w);
	} else if (bytesPerPixel == 2) {
		for (int y = r.top; y < r.bottom; ++y)
			fill16(getBasePtr(r.left, y), color, w);
	} else {
		error("Surface::fillRect: bytesPerPixel must be 1 or 2");
	}
}

void Surface::frameRect(const Common::Rect &r, uint32 color) {
	hLine(r.left, r.top, r.right - 1, color);
	hLine(r.left, r.bottom - 1, r.right - 1, color);
	vLine(r.left, r.top, r.bottom - 1, color);
	vLine(r.right - 1, r.top, r.bottom - 1, color);
}

void Surface::drawLine(int x0, int y0, int x1, int y1, uint32 color) {
	PlotProc plot;
	if (bytesPerPixel == 1)
		plot = plotPoint1;
	else if (bytesPerPixel == 2)
		plot = plotPoint2;
	else
		error("Surface::drawLine: bytesPerPixel must be 1 or 2");
	// The surface travels as the data pointer, which the plot callbacks cast back.
	Graphics::drawLine(x0, y0, x1, y1, (int)color, plot, this);
}

void Surface::move(int dx, int dy, int h) {
	if ((dx == 0 && dy == 0) || h <= 0)
		return;
	if (h > height)
		h = height;

	byte *base = (byte *)pixels;
	if (dy > 0) {
		// Going bottom up reads each row before it is overwritten: with h 5 and dy 2, row 4 takes
		// row 2, then 3 takes 1 and 2 takes 0.
		for (int r = h - 1; r >= dy; --r)
			memmove(base + r * pitch, base + (r - dy) * pitch, width);
	} else if (dy < 0) {
		const int ady = -dy;
		// Upward moves run top down for the same reason.
		for (int r = 0; r <= h - 1 - ady; ++r)
			memmove(base + r * pitch, base + (r + ady) * pitch, width);
	}

	if (dx != 0) {
		// The sideways shift follows the vertical one and covers all h rows, including those that
		// kept their old contents.
		for (int r = 0; r < h; ++r) {
			byte *row = base + r * pitch;
			if (dx > 0) {
				// Right to left, a shift by 1 turns the pixels 1 2 3 4 into 1 1 2 3; left to right
				// would smear the first pixel along the row.
				for (int c = width - 1; c >= dx; --c)
					row[c] = row[c - dx];
			} else {
				const int adx = -dx;
				for (int c = 0; c <= width - 1 - adx; ++c)
					row[c] = row[c + adx];
			}
		}
	}
}

} // End of namespace Graphics
