#include "graphics/newfont.h"

#include <stdlib.h>
#include <string.h>

#include "core/textconsole.h"
#include "core/util.h"
#include "files/file.h"
#include "graphics/surface.h"

namespace Graphics {

// Drawing -----------------------------------------------------------------------------------------

namespace {

// Draws h glyph rows from src, one word per row. Each row keeps its top `cols` bits, loses its first
// `skipCols` bits (columns left of the surface) and is walked from bit 15 until no set bit is left;
// ptr addresses the surface pixel of the first drawn column of the first row.
template <typename PixelType>
void drawCharIntern(byte *ptr, uint pitch, const uint16 *src, int h, int skipCols, int cols,
                    PixelType color) {
	const uint16 keepMask = cols >= 16 ? 0xFFFF : (uint16)(0xFFFF << (16 - cols));
	while (h-- > 0) {
		uint16 buffer = (uint16)((*src++ & keepMask) << skipCols);
		PixelType *pixel = (PixelType *)ptr;
		while (buffer != 0) {
			if (buffer & 0x8000)
				*pixel = color;
			++pixel;
			buffer = (uint16)(buffer << 1);
		}
		ptr += pitch;
	}
}

} // End of anonymous namespace

NewFont::NewFont(const FontDesc &desc, NewFontData *font) : _desc(desc), _font(font) {}

NewFont::~NewFont() {
	free_font(_font);
}

int NewFont::getCharWidth(byte chr) const {
	if (!_desc.width)
		return _desc.maxwidth;
	int c = chr;
	if (c < _desc.firstchar || c >= _desc.firstchar + _desc.size)
		c = _desc.defaultchar;
	return _desc.width[c - _desc.firstchar];
}

void NewFont::drawChar(Surface *dst, byte chr, int x, int y, uint32 color) const {
	if (dst->bytesPerPixel != 1 && dst->bytesPerPixel != 2)
		return;

	int c = chr;
	if (c < _desc.firstchar || c >= _desc.firstchar + _desc.size)
		c = _desc.defaultchar;
	const int index = (byte)(c - _desc.firstchar);

	int bw, bh, bx, by;
	if (_desc.bbx) {
		bw = _desc.bbx[index].w;
		bh = _desc.bbx[index].h;
		bx = _desc.bbx[index].x;
		by = _desc.bbx[index].y;
	} else {
		bw = _desc.fbbw;
		bh = _desc.fbbh;
		bx = _desc.fbbx;
		by = _desc.fbby;
	}

	const int left = x + bx;
	const int bottom = y + _desc.ascent - by;
	int top = bottom - bh;

	const int cols = MIN<int>(bw, dst->width - left);
	const int skipCols = MAX<int>(0, -left);
	if (cols <= 0 || skipCols >= cols || skipCols >= 16)
		return;

	// Rows above the surface are passed over, so every drawn row keeps its own place.
	int rows = bh;
	int skipRows = 0;
	if (top < 0) {
		skipRows = -top;
		rows -= skipRows;
		top = 0;
	}
	if (top + rows > dst->height)
		rows = dst->height - top;
	if (rows <= 0)
		return;

	const uint32 first = _desc.offset ? _desc.offset[index] : (uint32)(index * _desc.fbbh);
	const uint16 *src = _desc.bits + first + skipRows;
	byte *ptr = (byte *)dst->getBasePtr(left + skipCols, top);
	if (dst->bytesPerPixel == 1)
		drawCharIntern<byte>(ptr, dst->pitch, src, rows, skipCols, cols, (byte)color);
	else
		drawCharIntern<uint16>(ptr, dst->pitch, src, rows, skipCols, cols, (uint16)color);
}

// Loaded fonts ------------------------------------------------------------------------------------

namespace {

FontDesc descFromData(const NewFontData *data) {
	FontDesc desc;
	desc.name = data->name;
	desc.maxwidth = data->maxwidth;
	desc.height = data->height;
	desc.fbbw = data->fbbw;
	desc.fbbh = data->fbbh;
	desc.fbbx = data->fbbx;
	desc.fbby = data->fbby;
	desc.ascent = data->ascent;
	desc.firstchar = data->firstchar;
	desc.size = data->size;
	desc.bits = data->bits;
	desc.offset = data->offset;
	desc.width = data->width;
	desc.bbx = data->bbx;
	desc.defaultchar = data->defaultchar;
	desc.bits_size = data->bits_size;
	return desc;
}

} // End of anonymous namespace

void free_font(NewFontData *pf) {
	if (!pf)
		return;
	free(pf->name);
	free(pf->facename);
	free(pf->notice);
	free(pf->bits);
	free(pf->offset);
	free(pf->width);
	free(pf->bbx);
	free(pf);
}

NewFont *NewFont::loadFont(Common::SeekableReadStream &stream) {
	NewFontData *data = bdf_read_font(stream);
	if (!data || stream.err()) {
		free_font(data);
		return nullptr;
	}
	return new NewFont(descFromData(data), data);
}

// Font cache --------------------------------------------------------------------------------------
//
// Big-endian throughout, N = size, B = bits_size:
//   0  u16 maxwidth     2  u16 height      4  u16 fbbw       6  u16 fbbh
//   8  s16 fbbx        10  s16 fbby       12  u16 ascent    14  u16 firstchar
//  16  u16 size N      18  u16 defaultchar 20 u32 bits_size B
//  24  B x u16 glyph rows (bit 15 leftmost)
//  then three optional tables, each behind a presence byte (1 present, 0 absent):
//      N x u32 offsets;  N x u8 advances;  N x (s8 w, s8 h, s8 x, s8 y) boxes

namespace {

// Writes one of the optional tables behind its presence byte, each of the count entries through
// writeEntry.
template <typename Entry, typename WriteEntry>
void writeCacheTable(Common::WriteStream &out, const Entry *table, int32 count, WriteEntry writeEntry) {
	out.writeByte(table ? 1 : 0);
	if (!table)
		return;
	for (int32 i = 0; i < count; ++i)
		writeEntry(table[i]);
}

} // End of anonymous namespace

bool NewFont::cacheFontData(const NewFont &font, const Common::String &filename) {
	Common::DumpFile cacheFile;
	if (!cacheFile.open(filename)) {
		warning("Couldn't open file '%s' for writing", filename.c_str());
		return false;
	}

	const FontDesc &desc = font._desc;
	cacheFile.writeUint16BE((uint16)desc.maxwidth);
	cacheFile.writeUint16BE((uint16)desc.height);
	cacheFile.writeUint16BE((uint16)desc.fbbw);
	cacheFile.writeUint16BE((uint16)desc.fbbh);
	cacheFile.writeUint16BE((uint16)desc.fbbx);
	cacheFile.writeUint16BE((uint16)desc.fbby);
	cacheFile.writeUint16BE((uint16)desc.ascent);
	cacheFile.writeUint16BE((uint16)desc.firstchar);
	cacheFile.writeUint16BE((uint16)desc.size);
	cacheFile.writeUint16BE((uint16)desc.defaultchar);
	cacheFile.writeUint32BE((uint32)desc.bits_size);

	for (int32 i = 0; i < desc.bits_size; ++i)
		cacheFile.writeUint16BE(desc.bits[i]);

	auto writeOffset = [&](uint32 offset) { cacheFile.writeUint32BE(offset); };
	auto writeWidth = [&](byte width) { cacheFile.writeByte(width); };
	auto writeBox = [&](const GlyphBox &box) {
		cacheFile.writeByte((byte)box.w);
		cacheFile.writeByte((byte)box.h);
		cacheFile.writeByte((byte)box.x);
		cacheFile.writeByte((byte)box.y);
	};
	writeCacheTable(cacheFile, desc.offset, desc.size, writeOffset);
	writeCacheTable(cacheFile, desc.width, desc.size, writeWidth);
	writeCacheTable(cacheFile, desc.bbx, desc.size, writeBox);

	cacheFile.close();
	return !cacheFile.err();
}

namespace {

// Bytes left to read in the stream; 0 when its position is past its end.
int64 bytesLeft(const Common::SeekableReadStream &stream) {
	const int64 left = (int64)stream.size() - stream.pos();
	return left > 0 ? left : 0;
}

// True when every character can be measured and drawn from the record's tables: the default character
// lies inside the font, and every glyph that draws anything has all its rows inside the glyph words.
bool cacheTablesConsistent(const NewFontData *data) {
	if (data->size <= 0)
		return false;
	if (data->defaultchar < data->firstchar || data->defaultchar >= data->firstchar + data->size)
		return false;
	for (int32 i = 0; i < data->size; ++i) {
		const int w = data->bbx ? data->bbx[i].w : data->fbbw;
		const int h = data->bbx ? data->bbx[i].h : data->fbbh;
		if (w <= 0 || h <= 0)
			continue;
		const int64 first = data->offset ? (int64)data->offset[i] : (int64)i * data->fbbh;
		if (first + h > data->bits_size)
			return false;
	}
	return true;
}

// Reads one of the optional tables behind its presence byte into a new block of count entries (null
// when absent), each read by readEntry from as many bytes as it takes in memory. False when the stream
// cannot hold the table or memory is short.
template <typename Entry, typename ReadEntry>
bool readCacheTable(Common::SeekableReadStream &stream, int32 count, Entry *&table, ReadEntry readEntry) {
	table = nullptr;
	if (stream.readByte() == 0)
		return true;
	if (bytesLeft(stream) < (int64)count * (int64)sizeof(Entry))
		return false;
	table = (Entry *)malloc(MAX<uint32>(1, count * sizeof(Entry)));
	if (!table)
		return false;
	for (int32 i = 0; i < count; ++i)
		readEntry(table[i]);
	return true;
}

} // End of anonymous namespace

NewFont *NewFont::loadFromCache(Common::SeekableReadStream &stream) {
	NewFontData *data = (NewFontData *)calloc(1, sizeof(NewFontData));
	if (!data)
		return nullptr;

	data->maxwidth = stream.readUint16BE();
	data->height = stream.readUint16BE();
	data->fbbw = stream.readUint16BE();
	data->fbbh = stream.readUint16BE();
	data->fbbx = (int16)stream.readUint16BE();
	data->fbby = (int16)stream.readUint16BE();
	data->ascent = stream.readUint16BE();
	data->firstchar = stream.readUint16BE();
	data->size = stream.readUint16BE();
	data->defaultchar = stream.readUint16BE();
	const uint32 bitsSize = stream.readUint32BE();

	// Check every count against what the stream still holds before allocating for it.
	bool ok = !stream.err() && !stream.eos() && bitsSize <= bytesLeft(stream) / 2;
	if (ok) {
		data->bits_size = (int32)bitsSize;
		data->bits = (uint16 *)malloc(MAX<uint32>(1, bitsSize) * sizeof(uint16));
		ok = data->bits != nullptr;
	}
	if (ok) {
		for (uint32 i = 0; i < bitsSize; ++i)
			data->bits[i] = stream.readUint16BE();
	}
	auto readOffset = [&](uint32 &offset) { offset = stream.readUint32BE(); };
	auto readWidth = [&](byte &width) { width = stream.readByte(); };
	auto readBox = [&](GlyphBox &box) {
		box.w = (int8)stream.readByte();
		box.h = (int8)stream.readByte();
		box.x = (int8)stream.readByte();
		box.y = (int8)stream.readByte();
	};
	ok = ok && readCacheTable(stream, data->size, data->offset, readOffset) &&
	     readCacheTable(stream, data->size, data->width, readWidth) &&
	     readCacheTable(stream, data->size, data->bbx, readBox);

	if (!ok || stream.err() || stream.eos() || !cacheTablesConsistent(data)) {
		free_font(data);
		return nullptr;
	}
	return new NewFont(descFromData(data), data);
}

// BDF reader --------------------------------------------------------------------------------------

int32 start_char = 0;
int32 limit_char = 255;

namespace {

// Both passes read lines into buffers of this size.
const int kLineBufferSize = 256;

// Words of slack the glyph store gets beyond what FONTBOUNDINGBOX and CHARS promise (300 bytes).
const int64 kBitsSlackWords = 300 / sizeof(uint16);

// The largest glyph store a header may ask for, in words (8 MiB): far above any real font, low enough
// that a hostile header cannot make the reader claim the machine's memory.
const int64 kMaxBitsWords = (int64)1 << 22;

// The most codes a font may span: the cache stores the count in 16 bits.
const int64 kMaxCodes = 65535;

bool isPrefix(const char *prefix, const char *line) {
	return strncmp(line, prefix, strlen(prefix)) == 0;
}

// The text after "keyword " at the start of the line, or null when the line does not start so.
const char *valueOf(const char *keyword, const char *line) {
	const size_t len = strlen(keyword);
	if (strncmp(line, keyword, len) != 0 || line[len] != ' ')
		return nullptr;
	return line + len + 1;
}

bool isBlankChar(char c) {
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads count decimal integers from p as "%d %d ..." would (blanks before each, an optional sign),
// saturating at the limits of int32. False when fewer than count are found.
bool readInts(const char *p, int count, int32 *out) {
	for (int n = 0; n < count; ++n) {
		while (isBlankChar(*p))
			++p;
		bool negative = false;
		if (*p == '+' || *p == '-')
			negative = (*p++ == '-');
		if (*p < '0' || *p > '9')
			return false;
		int64 value = 0;
		for (; *p >= '0' && *p <= '9'; ++p) {
			if (value <= 0x80000000LL)
				value = value * 10 + (*p - '0');
		}
		if (negative)
			value = -value;
		out[n] = (int32)CLIP<int64>(value, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL);
	}
	return true;
}

// Metrics must fit 16 signed bits: the cache stores them so, and drawing adds them to coordinates.
bool fitsMetric(int32 value) {
	return value >= -32768 && value <= 32767;
}

// Like readInts, and every value must be a metric.
bool readMetrics(const char *p, int count, int32 *out) {
	if (!readInts(p, count, out))
		return false;
	for (int n = 0; n < count; ++n) {
		if (!fitsMetric(out[n]))
			return false;
	}
	return true;
}

char *copyText(const char *text, size_t len) {
	char *copy = (char *)malloc(len + 1);
	if (copy) {
		memcpy(copy, text, len);
		copy[len] = 0;
	}
	return copy;
}

// What the header pass collects besides the font's own fields.
struct HeaderState {
	NewFontData *pf;
	int32 nchars;  // glyph count promised by CHARS
	int32 lowest;  // smallest code seen in range
	int32 highest; // largest code seen in range, -1 for none
};

// The readers of the header keywords: each gets the text after "KEYWORD " and is false when the value
// is malformed.

bool readFace(const char *p, HeaderState &st) {
	while (isBlankChar(*p))
		++p;
	if (!*p)
		return false;
	free(st.pf->facename);
	st.pf->facename = copyText(p, strlen(p));
	return true;
}

bool readCopyright(const char *p, HeaderState &st) {
	while (isBlankChar(*p))
		++p;
	if (*p != '"')
		return false;
	++p;
	const char *end = strchr(p, '"');
	const size_t len = end ? (size_t)(end - p) : strlen(p);
	if (len == 0)
		return false;
	free(st.pf->notice);
	st.pf->notice = copyText(p, len);
	return true;
}

bool readDefaultChar(const char *p, HeaderState &st) {
	return readInts(p, 1, &st.pf->defaultchar);
}

bool readDescent(const char *p, HeaderState &st) {
	return readMetrics(p, 1, &st.pf->descent);
}

bool readAscent(const char *p, HeaderState &st) {
	return readMetrics(p, 1, &st.pf->ascent);
}

bool readBoundingBox(const char *p, HeaderState &st) {
	int32 box[4];
	if (!readMetrics(p, 4, box))
		return false;
	st.pf->fbbw = box[0];
	st.pf->fbbh = box[1];
	st.pf->fbbx = box[2];
	st.pf->fbby = box[3];
	return true;
}

bool readCharCount(const char *p, HeaderState &st) {
	return readInts(p, 1, &st.nchars) && st.nchars >= 0;
}

// Codes outside start_char..limit_char are not loaded and do not widen the range.
bool readHeaderEncoding(const char *p, HeaderState &st) {
	int32 encoding;
	if (!readInts(p, 1, &encoding))
		return false;
	if (encoding >= 0 && encoding >= start_char && encoding <= limit_char) {
		if (encoding < st.lowest)
			st.lowest = encoding;
		if (encoding > st.highest)
			st.highest = encoding;
	}
	return true;
}

// A keyword of one of the passes and the reader of its value.
template <typename State> struct Keyword {
	const char *keyword;
	bool (*read)(const char *value, State &st);
};

// Hands the line to the reader of its keyword; false (with a warning) when the value is malformed.
// Lines of other keywords are passed over.
template <typename State, size_t count>
bool readKeywordLine(const char *line, const Keyword<State> (&keywords)[count], State &st) {
	for (const Keyword<State> &k : keywords) {
		const char *value = valueOf(k.keyword, line);
		if (!value)
			continue;
		if (!k.read(value, st)) {
			warning("Error: bad '%s'", k.keyword);
			return false;
		}
		return true;
	}
	return true;
}

const Keyword<HeaderState> kHeaderKeywords[] = {
    {"FONT", readFace},
    {"COPYRIGHT", readCopyright},
    {"DEFAULT_CHAR", readDefaultChar},
    {"FONT_DESCENT", readDescent},
    {"FONT_ASCENT", readAscent},
    {"FONTBOUNDINGBOX", readBoundingBox},
    {"CHARS", readCharCount},
    {"ENCODING", readHeaderEncoding},
};

// Sizes the tables for the range of codes and the glyphs the header promised; false (with a warning)
// when the header lacks what a font needs or asks for too much memory.
bool allocateTables(const HeaderState &st) {
	NewFontData *pf = st.pf;
	if (pf->ascent < 0 || pf->descent < 0 || st.highest < 0) {
		warning("Error: Invalid BDF file, requires FONT_ASCENT/FONT_DESCENT/ENCODING");
		return false;
	}

	pf->height = pf->ascent + pf->descent;
	if (pf->defaultchar < 0 || pf->defaultchar < st.lowest || pf->defaultchar > st.highest)
		pf->defaultchar = st.lowest;
	pf->firstchar = st.lowest;
	const int64 size = (int64)st.highest - st.lowest + 1;
	pf->size = (int32)MIN<int64>(size, kMaxCodes);

	const int64 bitsSize = (int64)((pf->fbbw + 15) / 16) * st.nchars * pf->fbbh;
	if (bitsSize > kMaxBitsWords || size > kMaxCodes) {
		warning("Error: no memory for font load");
		return false;
	}
	pf->bits_size = (int32)MAX<int64>(0, bitsSize);

	pf->bits = (uint16 *)malloc(pf->bits_size * sizeof(uint16) + 300);
	pf->offset = (uint32 *)malloc(pf->size * sizeof(uint32));
	pf->width = (byte *)calloc(pf->size, 1);
	pf->bbx = (GlyphBox *)calloc(pf->size, sizeof(GlyphBox));
	if (!pf->bits || !pf->offset || !pf->width || !pf->bbx) {
		warning("Error: no memory for font load");
		return false;
	}
	return true;
}

// First pass: the font's properties and the range of codes, then the tables sized for the glyphs.
bool bdf_read_header(Common::SeekableReadStream &fp, NewFontData *pf) {
	char buf[kLineBufferSize];
	HeaderState st = {pf, 0, 65535, -1};

	pf->ascent = -1;
	pf->descent = -1;
	pf->defaultchar = -1;

	for (;;) {
		if (!bdf_getline(fp, buf, sizeof(buf))) {
			warning("Error: EOF on file");
			return false;
		}
		if (strcmp(buf, "ENDFONT") == 0)
			break;
		if (!readKeywordLine(buf, kHeaderKeywords, st))
			return false;
	}
	return allocateTables(st);
}

// The offset of a code whose glyph has not been read (yet).
const uint32 kNoGlyph = 0xFFFFFFFF;

// What the bitmap pass knows of the glyph being read and of the glyph store.
struct GlyphState {
	NewFontData *pf;
	int64 capacity; // words the glyph store holds
	int64 used;     // words the glyphs read so far take
	int32 maxwidth; // largest advance so far
	// Of the glyph being read; -1 until its lines give them (an encoding outside the loaded range too).
	int32 encoding;
	int32 advance;
	int32 bbw, bbh, bbx, bby;
};

// The readers of the glyph keywords, as those of the header.

bool readGlyphEncoding(const char *p, GlyphState &st) {
	if (!readInts(p, 1, &st.encoding))
		return false;
	if (st.encoding < 0 || st.encoding < start_char || st.encoding > limit_char)
		st.encoding = -1;
	return true;
}

bool readAdvance(const char *p, GlyphState &st) {
	if (!readMetrics(p, 1, &st.advance))
		return false;
	if (st.advance < 1)
		st.advance = st.pf->fbbw - st.pf->fbbx;
	return true;
}

bool readGlyphBox(const char *p, GlyphState &st) {
	int32 box[4];
	if (!readMetrics(p, 4, box))
		return false;
	st.bbw = box[0];
	st.bbh = box[1];
	st.bbx = box[2];
	st.bby = box[3];
	return true;
}

const Keyword<GlyphState> kGlyphKeywords[] = {
    {"ENCODING", readGlyphEncoding},
    {"DWIDTH", readAdvance},
    {"BBX", readGlyphBox},
};

// Reads the rows of hex digits that follow BITMAP into the glyph's words, each row repeated across its
// words; ENDCHAR ends them early. False (with a warning) when the file ends first.
bool readGlyphRows(Common::SeekableReadStream &fp, const GlyphState &st, uint16 *glyph, int32 rows,
                   int32 words) {
	char buf[kLineBufferSize];
	for (int32 k = 0; k < rows; ++k) {
		if (!bdf_getline(fp, buf, sizeof(buf))) {
			warning("Error: EOF reading BITMAP data");
			return false;
		}
		if (isPrefix("ENDCHAR", buf))
			break;
		uint16 value = bdf_hexval(buf);
		// A row of one byte holds the glyph's left eight columns.
		if (st.bbw < 9)
			value = (uint16)(value << 8);
		for (int32 j = 0; j < words; ++j)
			glyph[k * words + j] = value;
	}
	return true;
}

// Stores the glyph whose BITMAP line was just read under its code, with its metrics. A glyph without a
// code in the loaded range, or for a code that has one already (with a warning), is passed over. False
// (with a warning) when the glyph store cannot hold it or its rows are cut short.
bool readGlyphBitmap(Common::SeekableReadStream &fp, GlyphState &st) {
	NewFontData *pf = st.pf;
	if (st.encoding < 0)
		return true;
	// Only codes the header pass saw can get here; anything else is passed over.
	const int32 i = st.encoding - pf->firstchar;
	if (i < 0 || i >= pf->size)
		return true;
	if (pf->offset[i] != kNoGlyph) {
		warning("Error: duplicate encoding for character %d (0x%02x), ignoring duplicate", st.encoding,
		        st.encoding);
		return true;
	}

	const int32 words = st.bbw > 0 ? (st.bbw + 15) / 16 : 0;
	const int32 rows = st.bbh > 0 ? st.bbh : 0;
	const int64 glyphWords = (int64)rows * words;
	if (st.used + glyphWords > st.capacity) {
		warning("Error: Not enough bits initially allocated");
		return false;
	}

	pf->offset[i] = (uint32)st.used;
	pf->width[i] = (byte)st.advance;
	pf->bbx[i].w = (int8)st.bbw;
	pf->bbx[i].h = (int8)st.bbh;
	pf->bbx[i].x = (int8)st.bbx;
	pf->bbx[i].y = (int8)st.bby;
	if (st.advance > st.maxwidth)
		st.maxwidth = st.advance;

	uint16 *glyph = pf->bits + st.used;
	memset(glyph, 0, glyphWords * sizeof(uint16));
	if (!readGlyphRows(fp, st, glyph, rows, words))
		return false;
	st.used += glyphWords;
	return true;
}

// Codes without a glyph borrow the default character's; when that has none either, they are empty.
void lendDefaultGlyph(NewFontData *pf) {
	const int32 d = pf->defaultchar - pf->firstchar;
	for (int32 i = 0; i < pf->size; ++i) {
		if (pf->offset[i] != kNoGlyph)
			continue;
		if (pf->offset[d] != kNoGlyph) {
			pf->offset[i] = pf->offset[d];
			pf->width[i] = pf->width[d];
			pf->bbx[i] = pf->bbx[d];
		} else {
			pf->offset[i] = 0;
			pf->width[i] = 0;
			pf->bbx[i].w = pf->bbx[i].h = pf->bbx[i].x = pf->bbx[i].y = 0;
		}
	}
}

// Frees the tables that say nothing the font's fixed metrics do not: offsets of a glyph every fbbh
// words, advances all of maxwidth, boxes all the font's bounding box.
void dropUniformTables(NewFontData *pf) {
	bool sameOffsets = true, sameWidths = true, sameBoxes = true;
	for (int32 i = 0; i < pf->size; ++i) {
		if ((int64)pf->offset[i] != (int64)i * pf->fbbh)
			sameOffsets = false;
		if (pf->width[i] != pf->maxwidth)
			sameWidths = false;
		const GlyphBox &b = pf->bbx[i];
		if (b.w != pf->fbbw || b.h != pf->fbbh || b.x != pf->fbbx || b.y != pf->fbby)
			sameBoxes = false;
	}
	if (sameOffsets) {
		free(pf->offset);
		pf->offset = nullptr;
	}
	if (sameWidths) {
		free(pf->width);
		pf->width = nullptr;
	}
	if (sameBoxes) {
		free(pf->bbx);
		pf->bbx = nullptr;
	}
}

// Gives the glyph store the size its glyphs take: shrunk when they take less than the header promised,
// kept (with a warning) when they took the slack beyond it.
void fitGlyphStore(NewFontData *pf, int64 used) {
	if (used < pf->bits_size) {
		if (used > 0) {
			uint16 *shrunk = (uint16 *)realloc(pf->bits, used * sizeof(uint16));
			if (shrunk)
				pf->bits = shrunk;
		}
	} else if (used > pf->bits_size) {
		warning("Warning: DWIDTH spec > max FONTBOUNDINGBOX");
	}
	pf->bits_size = (int32)used;
}

// Second pass: the glyphs, laid out in file order, then the tables that say nothing dropped.
bool bdf_read_bitmaps(Common::SeekableReadStream &fp, NewFontData *pf) {
	char buf[kLineBufferSize];
	GlyphState st = {pf, (int64)pf->bits_size + kBitsSlackWords, 0, 0, -1, -1, -1, -1, -1, -1};

	for (int32 i = 0; i < pf->size; ++i)
		pf->offset[i] = kNoGlyph;

	for (;;) {
		if (!bdf_getline(fp, buf, sizeof(buf))) {
			warning("Error: EOF on file");
			return false;
		}
		if (isPrefix("STARTCHAR", buf)) {
			st.encoding = st.advance = -1;
			st.bbw = st.bbh = st.bbx = st.bby = -1;
		} else if (strcmp(buf, "BITMAP") == 0) {
			if (!readGlyphBitmap(fp, st))
				return false;
		} else if (strcmp(buf, "ENDFONT") == 0) {
			break;
		} else if (!readKeywordLine(buf, kGlyphKeywords, st)) {
			return false;
		}
	}

	pf->maxwidth = st.maxwidth;
	lendDefaultGlyph(pf);
	dropUniformTables(pf);
	fitGlyphStore(pf, st.used);
	return true;
}

} // End of anonymous namespace

char *bdf_getline(Common::SeekableReadStream &fp, char *buf, int len) {
	if (len <= 0)
		return nullptr;
	// The stream is read a block at a time, not byte by byte, and what lies past the line is given back
	// by a seek, so the next read starts right after it.
	byte block[64];
	for (;;) {
		int n = 0;
		bool atEnd = false;
		bool lineDone = false;
		while (!lineDone) {
			const uint32 got = fp.read(block, sizeof(block));
			uint32 used = 0;
			while (used < got && !lineDone) {
				const byte c = block[used++];
				if (c == '\r')
					continue;
				// A full buffer ends the line too; that byte is dropped and the rest of the physical line
				// comes as the next one.
				if (c == '\n' || n >= len - 1)
					lineDone = true;
				else
					buf[n++] = (char)c;
			}
			if (used < got)
				fp.seek(-(int32)(got - used), SEEK_CUR);
			if (!lineDone && got < sizeof(block))
				atEnd = lineDone = true;
		}
		buf[n] = 0;
		if (atEnd && n == 0)
			return nullptr;
		if (n > 0 && !isPrefix("COMMENT", buf))
			return buf;
	}
}

uint16 bdf_hexval(const char *buf) {
	uint16 val = 0;
	for (const char *p = buf; *p; ++p) {
		const char c = *p;
		int digit = 0;
		if (c >= '0' && c <= '9')
			digit = c - '0';
		else if (c >= 'A' && c <= 'F')
			digit = c - 'A' + 10;
		else if (c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		val = (uint16)(val * 16 + digit);
	}
	return val;
}

NewFontData *bdf_read_font(Common::SeekableReadStream &fp) {
	NewFontData *pf = (NewFontData *)calloc(1, sizeof(NewFontData));
	if (!pf)
		return nullptr;

	const int32 start = fp.pos();
	if (!bdf_read_header(fp, pf)) {
		warning("Error reading font header");
		free_font(pf);
		return nullptr;
	}
	if (!fp.seek(start, SEEK_SET) || !bdf_read_bitmaps(fp, pf)) {
		warning("Error reading font bitmaps");
		free_font(pf);
		return nullptr;
	}
	return pf;
}

} // End of namespace Graphics
