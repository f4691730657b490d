#include "graphics/thumbnail.h"

#include <string.h>

#include "core/endian.h"
#include "core/stream.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "graphics/thumbnail-scale.h"

namespace {

const uint32 kThumbnailType = 0x54484D42;        // "THMB"
const uint32 kThumbnailTypeSwapped = 0x424D4854; // "BMHT", the tag in the other byte order
const uint8 kThumbnailVersion = 1;
const uint32 kThumbnailHeaderSize = 14;

// A 565 table of the 256 colours of a palette whose entries are stride bytes apart (red, green, blue
// first), so that every picture pixel is looked up once.
void buildColorTable(uint16 *table, const uint8 *palette, int entries, int stride) {
	for (int i = 0; i < 256; ++i) {
		if (i < entries) {
			const uint8 *c = palette + i * stride;
			table[i] = (uint16)Graphics::RGBToColor<Graphics::ColorMasks<565>>(c[0], c[1], c[2]);
		} else {
			table[i] = 0;
		}
	}
}

// Fills the 2-byte surface dst (same size as the picture) from 8-bit indices with rows srcPitch apart.
void convertPicture(Graphics::Surface &dst, const uint8 *src, uint32 srcPitch, const uint16 *table) {
	for (int y = 0; y < dst.height; ++y) {
		const uint8 *in = src + (size_t)y * srcPitch;
		uint16 *out = (uint16 *)dst.getBasePtr(0, y);
		for (int x = 0; x < dst.width; ++x)
			out[x] = table[in[x]];
	}
}

// Copies the locked game screen into pic as 565 pixels; false when the screen cannot be locked or the
// copy cannot be allocated.
bool grabScreen565(Graphics::Surface &pic) {
	Graphics::Surface *screen = g_system->lockScreen();
	if (!screen)
		return false;
	if (!screen->pixels || screen->bytesPerPixel != 1 || !screen->width || !screen->height) {
		g_system->unlockScreen();
		return false;
	}

	uint8 palette[256 * 4];
	g_system->grabPalette(palette, 0, 256);
	uint16 table[256];
	buildColorTable(table, palette, 256, 4);

	pic.create(screen->width, screen->height, 2);
	const bool made = pic.pixels != nullptr;
	if (made)
		convertPicture(pic, (const uint8 *)screen->pixels, screen->pitch, table);
	g_system->unlockScreen();
	return made;
}

// Reduces a 320- or 640-wide picture into the thumbnail; any other width leaves it black. Only the
// picture rows that the thumbnail has room for are read.
void reduceThumbnail(const Graphics::Surface &pic, Graphics::Surface &thumb) {
	if (pic.width == 320) {
		const int rows = MIN<int>(pic.height, thumb.height * 2);
		Graphics::createThumbnail_2<565>((const uint8 *)pic.pixels, pic.pitch, (uint8 *)thumb.pixels,
		                                 thumb.pitch, pic.width, rows);
	} else if (pic.width == 640) {
		const int rows = MIN<int>(pic.height, thumb.height * 4);
		Graphics::createThumbnail_4<565>((const uint8 *)pic.pixels, pic.pitch, (uint8 *)thumb.pixels,
		                                 thumb.pitch, pic.width, rows);
	}
}

// Copies rows x cols pixels of 2 bytes from (srcX, srcY) of src to (dstX, dstY) of dst.
void copyBlock(Graphics::Surface &dst, int dstX, int dstY, const Graphics::Surface &src, int srcX, int srcY,
               int cols, int rows) {
	for (int y = 0; y < rows; ++y)
		memcpy(dst.getBasePtr(dstX, dstY + y), src.getBasePtr(srcX, srcY + y), (size_t)cols * 2);
}

// Turns the 565 picture pic into the thumbnail; pic is released in every case. False when a surface
// cannot be allocated.
bool buildThumbnail(Graphics::Surface &pic, Graphics::Surface *thumb) {
	if (pic.width < 320) {
		// Narrow pictures are centred on a black 320-wide one.
		Graphics::Surface wide;
		wide.create(320, pic.height, 2);
		if (!wide.pixels) {
			pic.free();
			return false;
		}
		copyBlock(wide, (320 - pic.width) / 2, 0, pic, 0, 0, pic.width, pic.height);
		pic.free();
		pic = wide;
	} else if (pic.width == 720) {
		// 720-wide pictures keep their 640 x 240 middle, placed in a black 640 x 400 one. A picture of
		// fewer than 268 rows gives what it has.
		Graphics::Surface cut;
		cut.create(640, 400, 2);
		if (!cut.pixels) {
			pic.free();
			return false;
		}
		const int rows = CLIP<int>(pic.height - 28, 0, 240);
		copyBlock(cut, 0, 80, pic, 41, 28, 640, rows);
		pic.free();
		pic = cut;
	}

	const uint16 height = (pic.height % 240 == 0) ? kThumbnailHeight2 : kThumbnailHeight;
	thumb->create(kThumbnailWidth, height, 2);
	const bool made = thumb->pixels != nullptr;
	if (made && pic.pixels)
		reduceThumbnail(pic, *thumb);
	pic.free();
	return made;
}

struct ThumbnailHeader {
	uint32 type;
	uint32 size;
	uint8 version;
	uint16 width, height;
	uint8 bpp;
};

// Reads and checks a block header; the stream stays after the bytes read.
bool loadHeader(Common::SeekableReadStream &in, ThumbnailHeader &header, bool outputWarnings) {
	header.type = in.readUint32BE();
	if (header.type != kThumbnailType && header.type != kThumbnailTypeSwapped) {
		if (outputWarnings)
			warning("couldn't find thumbnail header type");
		return false;
	}

	header.size = in.readUint32BE();
	header.version = in.readByte();
	if (header.version > kThumbnailVersion) {
		if (outputWarnings)
			warning("trying to load a newer thumbnail version: %d instead of %d", header.version,
			        kThumbnailVersion);
		return false;
	}

	header.width = in.readUint16BE();
	header.height = in.readUint16BE();
	header.bpp = in.readByte();
	return true;
}

} // End of anonymous namespace

bool createThumbnailFromScreen(Graphics::Surface *surf) {
	Graphics::Surface pic;
	if (!grabScreen565(pic))
		return false;
	return buildThumbnail(pic, surf);
}

bool createThumbnail(Graphics::Surface *surf, const uint8 *pixels, int w, int h, const uint8 *palette) {
	if (!surf || !pixels || !palette || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
		return false;

	uint16 table[256];
	buildColorTable(table, palette, 256, 3);

	Graphics::Surface pic;
	pic.create((uint16)w, (uint16)h, 2);
	if (!pic.pixels)
		return false;
	convertPicture(pic, pixels, (uint32)w, table);
	return buildThumbnail(pic, surf);
}

namespace Graphics {

bool checkThumbnailHeader(Common::SeekableReadStream &in) {
	const int32 position = in.pos();
	ThumbnailHeader header;
	const bool hasHeader = loadHeader(in, header, false);
	in.seek(position, SEEK_SET);
	return hasHeader;
}

bool skipThumbnailHeader(Common::SeekableReadStream &in) {
	const int32 position = in.pos();
	ThumbnailHeader header;
	if (!loadHeader(in, header, false)) {
		in.seek(position, SEEK_SET);
		return false;
	}

	// The block ends size bytes after its start, whatever its width and height say.
	const int64 offset = (int64)header.size - (in.pos() - position);
	if (offset >= -0x7FFFFFFFLL - 1 && offset <= 0x7FFFFFFF)
		in.seek((int32)offset, SEEK_CUR);
	else
		in.seek(0, SEEK_END);
	return true;
}

bool loadThumbnail(Common::SeekableReadStream &in, Graphics::Surface &to) {
	ThumbnailHeader header;
	if (!loadHeader(in, header, true))
		return false;

	if (header.bpp != 2) {
		warning("trying to load thumbnail with unsupported bit depth %d", header.bpp);
		return false;
	}

	const int64 pixelBytes = (int64)header.width * header.height * 2;
	if (pixelBytes > (int64)in.size() - in.pos()) {
		warning("thumbnail of %dx%d pixels is larger than its stream", header.width, header.height);
		return false;
	}

	Graphics::Surface pic;
	pic.create(header.width, header.height, 2);
	if (pixelBytes && !pic.pixels)
		return false;

	const Graphics::PixelFormat format = g_system->getOverlayFormat();
	uint8 chunk[512];
	for (int y = 0; y < pic.height; ++y) {
		uint16 *out = (uint16 *)pic.getBasePtr(0, y);
		for (int x = 0; x < pic.width;) {
			const int count = MIN<int>(pic.width - x, sizeof(chunk) / 2);
			const uint32 got = in.read(chunk, (uint32)count * 2);
			// Bytes a cut-short stream cannot deliver count as 0.
			memset(chunk + got, 0, (size_t)count * 2 - got);
			for (int i = 0; i < count; ++i, ++x) {
				uint8 r, g, b;
				Graphics::colorToRGB<Graphics::ColorMasks<565>>(READ_BE_UINT16(chunk + i * 2), r, g, b);
				out[x] = (uint16)format.RGBToColor(r, g, b);
			}
		}
	}

	to.free();
	to = pic;
	return true;
}

bool saveThumbnail(Common::WriteStream &out) {
	Graphics::Surface thumb;
	if (!createThumbnailFromScreen(&thumb)) {
		warning("Couldn't create thumbnail from screen, aborting thumbnail save");
		return false;
	}
	const bool saved = saveThumbnail(out, thumb);
	thumb.free();
	return saved;
}

bool saveThumbnail(Common::WriteStream &out, const Graphics::Surface &thumb) {
	if (thumb.bytesPerPixel != 2) {
		warning("trying to save thumbnail with bpp different than 2");
		return false;
	}

	out.writeUint32BE(kThumbnailType);
	out.writeUint32BE((uint32)thumb.width * thumb.height * 2 + kThumbnailHeaderSize);
	out.writeByte(kThumbnailVersion);
	out.writeUint16BE(thumb.width);
	out.writeUint16BE(thumb.height);
	out.writeByte(2);

	if (!thumb.pixels)
		return true;
	uint8 chunk[512];
	for (int y = 0; y < thumb.height; ++y) {
		const uint16 *in = (const uint16 *)thumb.getBasePtr(0, y);
		for (int x = 0; x < thumb.width;) {
			const int count = MIN<int>(thumb.width - x, sizeof(chunk) / 2);
			for (int i = 0; i < count; ++i, ++x) {
				WRITE_BE_UINT16(chunk + i * 2, in[x]);
			}
			out.write(chunk, (uint32)count * 2);
		}
	}
	return true;
}

} // End of namespace Graphics
