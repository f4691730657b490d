// Shift-JIS fonts: the factory, the shared glyph drawing with its outline, the clipped drawing onto a
// surface, and the two glyph sources (the FM-Towns ROM and the host's "SJIS.FNT").
#include "graphics/sjis.h"

#include <stdlib.h>
#include <string.h>

#include "core/debug.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "files/file.h"
#include "graphics/surface.h"

namespace Graphics {

namespace {

// The widest and tallest box the clipped drawing keeps on the stack; larger boxes use the heap.
const int kScratchPixels = 32 * 32;

const uint32 kTagTAVR = 0x54415652; // "TAVR"
const uint32 kTagSJIS = 0x534A4953; // "SJIS"
const uint32 kFontFileVersion = 2;
const uint32 kFontFileHeaderSize = 16;

// Reads exactly size bytes, also from sources that deliver less per read; false at the end of the data
// or on an error.
bool readFully(Common::SeekableReadStream &stream, uint8 *buffer, uint32 size) {
	while (size > 0) {
		const uint32 got = stream.read(buffer, size);
		if (got == 0 || stream.err())
			return false;
		buffer += got;
		size -= got;
	}
	return !stream.err();
}

} // End of anonymous namespace

// --- FontSJIS --------------------------------------------------------------------------------------

FontSJIS *FontSJIS::createFont(Common::Platform platform) {
	if (platform == Common::kPlatformFMTowns) {
		FontSJIS *towns = new FontTowns();
		if (towns->loadData())
			return towns;
		delete towns;
	}

	FontSJIS *file = new FontSjisTVR();
	if (file->loadData())
		return file;
	delete file;
	return nullptr;
}

void FontSJIS::drawChar(Surface &dst, uint16 ch, int x, int y, uint32 color, uint32 outlineColor) const {
	const int w = getCharWidth(ch);
	const int h = getFontHeight();
	if (w <= 0 || h <= 0 || !dst.pixels)
		return;

	// The part of the box on the surface, in surface coordinates; 64-bit so no position overflows.
	const int64 left = MAX<int64>(x, 0), top = MAX<int64>(y, 0);
	const int64 right = MIN<int64>((int64)x + w, dst.width), bottom = MIN<int64>((int64)y + h, dst.height);
	if (left >= right || top >= bottom)
		return;

	const int bpp = dst.bytesPerPixel;
	if (bpp != 1 && bpp != 2)
		error("FontSJISBase::drawChar: unsupported bpp: %d", bpp);

	if (left == x && top == y && right == (int64)x + w && bottom == (int64)y + h) {
		drawChar(dst.getBasePtr(x, y), ch, dst.pitch, bpp, color, outlineColor);
		return;
	}

	// The box crosses the surface's edge. The glyph is drawn whole into a scratch box filled with a
	// value neither colour has; every scratch pixel that no longer holds it was set by the glyph and is
	// copied when it lies on the surface.
	const uint32 mask = bpp == 1 ? 0xFF : 0xFFFF;
	uint32 fill = 0;
	while (fill == (color & mask) || fill == (outlineColor & mask))
		++fill;

	uint16 stackScratch[kScratchPixels];
	uint16 *heapScratch = nullptr;
	uint8 *scratch = (uint8 *)stackScratch;
	const size_t pixels = (size_t)w * (size_t)h;
	if (pixels > (size_t)kScratchPixels) {
		heapScratch = (uint16 *)malloc(pixels * sizeof(uint16));
		if (!heapScratch) {
			warning("FontSJIS::drawChar: no memory for a character box of %dx%d", w, h);
			return;
		}
		scratch = (uint8 *)heapScratch;
	}

	const int scratchPitch = w * bpp;
	if (bpp == 1)
		memset(scratch, (int)fill, pixels);
	else
		for (size_t i = 0; i < pixels; ++i)
			((uint16 *)scratch)[i] = (uint16)fill;

	drawChar(scratch, ch, scratchPitch, bpp, color, outlineColor);

	for (int64 sy = top; sy < bottom; ++sy) {
		const uint8 *src = scratch + (sy - y) * scratchPitch;
		uint8 *out = (uint8 *)dst.getBasePtr(0, (int)sy);
		for (int64 sx = left; sx < right; ++sx) {
			const int64 bx = sx - x;
			if (bpp == 1) {
				if (src[bx] != fill)
					out[sx] = src[bx];
			} else {
				const uint16 v = ((const uint16 *)src)[bx];
				if (v != fill)
					((uint16 *)out)[sx] = v;
			}
		}
	}

	free(heapScratch);
}

// --- FontSJISBase ----------------------------------------------------------------------------------

int FontSJISBase::getCharWidth(uint16 ch) const {
	if (is8x16(ch))
		return _outlineEnabled ? 10 : 8;
	return getMaxFontWidth();
}

void FontSJISBase::createOutline(uint8 *outline, const uint8 *glyph, int w, int h) {
	const int glyphPitch = (w + 7) / 8;
	const int outlinePitch = (w + 9) / 8;

	for (int i = 0; i < h; ++i) {
		for (int j = 0; j < glyphPitch; ++j) {
			const uint8 b = glyph[i * glyphPitch + j];
			const uint8 c = (uint8)(b | b >> 1 | b >> 2);
			const uint8 spill = (uint8)((b << 6 | b << 7) & 0xFF);
			for (int k = 0; k < 3; ++k) {
				uint8 *row = outline + (i + k) * outlinePitch;
				row[j] |= c;
				if (j + 1 < outlinePitch)
					row[j + 1] |= spill;
			}
		}
	}
}

namespace {

template <typename Pixel> void blitBits(const uint8 *bits, int w, int h, uint8 *dst, int pitch, Pixel color) {
	for (int y = 0; y < h; ++y) {
		Pixel *out = (Pixel *)dst;
		uint8 b = 0;
		for (int x = 0; x < w; ++x) {
			if (!(x % 8))
				b = *bits++;
			if (b & 0x80)
				out[x] = color;
			b <<= 1;
		}
		dst += pitch;
	}
}

} // End of anonymous namespace

void FontSJISBase::blitCharacter(const uint8 *bits, int w, int h, uint8 *dst, int pitch, uint8 color) {
	blitBits<uint8>(bits, w, h, dst, pitch, color);
}

void FontSJISBase::blitCharacter(const uint8 *bits, int w, int h, uint8 *dst, int pitch, uint16 color) {
	blitBits<uint16>(bits, w, h, dst, pitch, color);
}

void FontSJISBase::drawChar(void *dst, uint16 ch, int pitch, int bpp, uint32 color,
                            uint32 outlineColor) const {
	const uint8 *glyph;
	int w;
	const int h = 16;
	if (is8x16(ch)) {
		glyph = getCharData8x16(ch);
		w = 8;
	} else {
		glyph = getCharData(ch);
		w = 16;
	}

	if (!glyph) {
		warning("FontSJISBase::drawChar: Font does not offer data for %02X %02X", ch & 0xFF, ch >> 8);
		return;
	}

	// The outlined glyph: 18 rows of up to 3 bytes.
	uint8 outline[18 * 18];
	if (_outlineEnabled) {
		memset(outline, 0, sizeof(outline));
		createOutline(outline, glyph, w, h);
	}

	uint8 *out = (uint8 *)dst;
	if (bpp == 1) {
		if (_outlineEnabled) {
			blitCharacter(outline, w + 2, h + 2, out, pitch, (uint8)outlineColor);
			blitCharacter(glyph, w, h, out + pitch + 1, pitch, (uint8)color);
		} else {
			blitCharacter(glyph, w, h, out, pitch, (uint8)color);
		}
	} else if (bpp == 2) {
		if (_outlineEnabled) {
			blitCharacter(outline, w + 2, h + 2, out, pitch, (uint16)outlineColor);
			blitCharacter(glyph, w, h, out + pitch + 2, pitch, (uint16)color);
		} else {
			blitCharacter(glyph, w, h, out, pitch, (uint16)color);
		}
	} else {
		error("FontSJISBase::drawChar: unsupported bpp: %d", bpp);
	}
}

// --- FontTowns -------------------------------------------------------------------------------------

FontTowns::FontTowns() {
	memset(_fontData16x16, 0, sizeof(_fontData16x16));
	memset(_fontData8x16, 0, sizeof(_fontData8x16));
}

bool FontTowns::loadData() {
	Common::File rom;
	if (!rom.open("FMT_FNT.ROM"))
		return false;

	if (rom.size() < (int32)kRomSize) {
		warning("FontTowns::loadData: 'FMT_FNT.ROM' holds %d bytes, its glyph tables need %d", rom.size(),
		        (int)kRomSize);
		return false;
	}

	bool complete = readFully(rom, _fontData16x16, kFont16x16Size);
	complete = complete && rom.seek(kFont8x16Offset, SEEK_SET);
	complete = complete && readFully(rom, _fontData8x16, kFont8x16Size);
	return complete && !rom.err();
}

const uint8 *FontTowns::getCharData(uint16 ch) const {
	const int f = ch & 0xFF;
	const int s = ch >> 8;

	enum Kind { kKana, kKanji, kExtendedKanji };
	Kind kind = kKana;
	if (f >= 0x88 && f <= 0x9F)
		kind = kKanji;
	else if (f >= 0xE0 && f <= 0xEA)
		kind = kExtendedKanji;

	// The largest value of the form 32k + 31 not above s.
	int base = s - ((s + 1) % 32);

	int c = 0, p = 0;
	if (f > 0x90 || (f == 0x90 && base >= 0x9F)) {
		c = 48;
		p = -8;
	}

	int leadChunk;
	if (kind == kKana)
		leadChunk = (f - 0x81) * 2;
	else if (kind == kKanji)
		leadChunk = c + 2 * (p + f - 0x88);
	else
		leadChunk = c + 2 * (p + f - 0xE0);

	if (base == 0x7F && s == 0x7F)
		base = 0x5F;
	if (base == 0x9F && s == 0xBE)
		base = 0xBF;
	if (base == 0xBF && s == 0xDE)
		base = 0xDF;

	// Chunk per trail-byte group: kana, kanji, extended kanji; then the row correction.
	static const struct {
		int base;
		int chunk[3];
		int cr;
	} groups[] = {
	    {0x3F, {1, 31, 111}, 0}, {0x5F, {17, 47, 127}, 0}, {0x7F, {9, 63, 143}, -1},
	    {0x9F, {2, 32, 112}, 1}, {0xBF, {18, 48, 128}, 1}, {0xDF, {10, 64, 144}, 1},
	};

	int chunk = 0, cr = 0;
	bool found = false;
	for (size_t i = 0; i < sizeof(groups) / sizeof(groups[0]); ++i) {
		if (groups[i].base == base) {
			chunk = groups[i].chunk[kind];
			cr = groups[i].cr;
			found = true;
			break;
		}
	}
	if (!found)
		debug(4, "Invalid Char! f %x s %x base %x c %d p %d", f, s, base, c, p);

	const int index = (leadChunk + chunk) * 32 + (s - base) + cr;
	debug(6, "Kanji: %c%c f 0x%x s 0x%x base 0x%x c %d p %d chunk %d cr %d index %d", f, s, f, s, base, c, p,
	      chunk, cr, index);

	if (index < 0 || index >= kFont16x16Chars)
		return nullptr;
	return _fontData16x16 + index * 32;
}

const uint8 *FontTowns::getCharData8x16(uint16 ch) const {
	if (ch >= kFont8x16Chars)
		return nullptr;
	return _fontData8x16 + ch * 16;
}

// --- FontSjisTVR -----------------------------------------------------------------------------------

FontSjisTVR::~FontSjisTVR() {
	freeData();
}

void FontSjisTVR::freeData() {
	free(_fontData16x16);
	free(_fontData8x16);
	_fontData16x16 = nullptr;
	_fontData8x16 = nullptr;
	_fontData16x16Size = 0;
	_fontData8x16Size = 0;
}

bool FontSjisTVR::loadData() {
	freeData();

	Common::File file;
	if (!file.open("SJIS.FNT"))
		return false;

	// Anything that does not begin with the tags and the version, also a file too short to hold them,
	// is not a font file of ours and is refused without a word.
	const int32 fileSize = file.size();
	if (file.readUint32BE() != kTagTAVR || file.readUint32BE() != kTagSJIS || file.eos())
		return false;
	if (file.readUint32BE() != kFontFileVersion || file.eos())
		return false;

	const uint32 count16x16 = file.readUint16BE();
	const uint32 count8x16 = file.readUint16BE();
	if (file.err())
		return false;
	if (file.eos() || fileSize < (int32)kFontFileHeaderSize) {
		warning("FontSjisTVR::loadData: 'SJIS.FNT' holds %d bytes, shorter than its header", fileSize);
		return false;
	}

	// At most 16 + 32 * 65535 + 16 * 65535 bytes: no overflow, and nothing is allocated before the
	// file is known to hold it.
	const uint32 size16x16 = count16x16 * 32;
	const uint32 size8x16 = count8x16 * 16;
	const uint32 needed = kFontFileHeaderSize + size16x16 + size8x16;
	if ((uint32)fileSize < needed) {
		warning("FontSjisTVR::loadData: 'SJIS.FNT' holds %d bytes, its %u + %u glyphs need %u", fileSize,
		        count16x16, count8x16, needed);
		return false;
	}

	uint8 *data16x16 = (uint8 *)malloc(size16x16 ? size16x16 : 1);
	uint8 *data8x16 = (uint8 *)malloc(size8x16 ? size8x16 : 1);
	if (!data16x16 || !data8x16) {
		warning("FontSjisTVR::loadData: no memory for the glyphs of 'SJIS.FNT'");
		free(data16x16);
		free(data8x16);
		return false;
	}

	bool complete = readFully(file, data16x16, size16x16);
	complete = complete && readFully(file, data8x16, size8x16);
	if (!complete || file.err()) {
		free(data16x16);
		free(data8x16);
		return false;
	}

	_fontData16x16 = data16x16;
	_fontData16x16Size = size16x16;
	_fontData8x16 = data8x16;
	_fontData8x16Size = size8x16;
	return true;
}

const uint8 *FontSjisTVR::getCharData(uint16 ch) const {
	const int f = ch & 0xFF;
	const int s = ch >> 8;

	if (!((f >= 0x81 && f <= 0x9F) || (f >= 0xE0 && f <= 0xEF)) || s == 0x7F)
		return nullptr;

	const int row = f < 0xE0 ? f - 0x81 : f - 0xC1;
	const int column = s < 0x7F ? s - 0x40 : s - 0x41;
	if (column < 0 || column >= kCharsPerLead)
		return nullptr;

	const uint32 index = (uint32)(row * kCharsPerLead + column);
	if (index >= _fontData16x16Size / 32)
		return nullptr;
	return _fontData16x16 + index * 32;
}

const uint8 *FontSjisTVR::getCharData8x16(uint16 ch) const {
	if (!is8x16(ch) || ch >= 256)
		return nullptr;
	const uint32 index = ch >= 0xA1 ? ch - 0x21 : ch;
	if (index >= _fontData8x16Size / 16)
		return nullptr;
	return _fontData8x16 + index * 16;
}

} // End of namespace Graphics
