#include "graphics/dither.h"

#include <stdlib.h>
#include <string.h>

#include "core/textconsole.h"
#include "core/util.h"

namespace Graphics {

namespace {

const uint32 kPLUTTag = 0x504C5554; // "PLUT"
const uint32 kPLUTVersion = 1;
const uint32 kPLUTHeaderSize = 4 + 4 + 1 + 768 + 768;

void *allocOrDie(size_t size, const char *what) {
	void *p = calloc(size, 1);
	if (!p)
		error("allocating %s failed", what);
	return p;
}

} // End of anonymous namespace

PaletteLUT::PaletteLUT(byte depth, PaletteFormat format) {
	depth = CLIP<byte>(depth, 1, 8);
	_depth1 = depth;
	_depth2 = (byte)(2 * depth);
	_shift = (byte)(8 - depth);
	_dim1 = 1 << depth;
	_dim2 = _dim1 * _dim1;
	_dim3 = _dim2 * _dim1;
	_transp = -1;
	_format = format;

	memset(_lutPal, 0, sizeof(_lutPal));
	memset(_realPal, 0, sizeof(_realPal));

	_gots = (byte *)allocOrDie(_dim1, "the PaletteLUT plane flags");
	_lut = (byte *)allocOrDie(_dim3, "the PaletteLUT table");

	memset(_gots, 1, _dim1);
	_got = _planesBuilt = _dim1;
}

PaletteLUT::~PaletteLUT() {
	free(_lut);
	free(_gots);
}

void PaletteLUT::setPalette(const byte *palette, PaletteFormat format, byte depth, int transparentIndex) {
	_transp = transparentIndex;

	// Components of depth bits become 8-bit ones; a depth of 0 leaves nothing of them.
	const int shift = depth >= 8 ? 0 : 8 - depth;
	if (format == _format) {
		memcpy(_realPal, palette, sizeof(_realPal));
	} else {
		const byte *src = palette;
		byte *dst = _realPal;
		for (int i = 0; i < 256; ++i, src += 3, dst += 3) {
			const byte c1 = shift >= 8 ? 0 : (byte)(src[0] << shift);
			const byte c2 = shift >= 8 ? 0 : (byte)(src[1] << shift);
			const byte c3 = shift >= 8 ? 0 : (byte)(src[2] << shift);
			if (_format == kPaletteRGB)
				YUV2RGB(c1, c2, c3, dst[0], dst[1], dst[2]);
			else
				RGB2YUV(c1, c2, c3, dst[0], dst[1], dst[2]);
		}
	}

	for (int i = 0; i < 768; ++i)
		_lutPal[i] = (byte)(_realPal[i] >> _shift);

	_got = _planesBuilt = 0;
	memset(_gots, 0, _dim1);
}

void PaletteLUT::build(int plane) {
	if (plane < 0 || plane >= _dim1)
		return;

	// The plane's slots lie side apart, in the order of its entries.
	byte *entry = _lut + plane;
	for (int32 d2 = 0; d2 < _dim1; ++d2) {
		for (int32 d3 = 0; d3 < _dim1; ++d3, entry += _dim1) {
			byte best = 0;
			uint32 bestDist = 0xFFFFFFFF;
			const byte *pal = _lutPal;
			for (int k = 0; k < 256; ++k, pal += 3) {
				if (k == _transp)
					continue;
				const int32 a = plane - pal[0];
				const int32 b = d2 - pal[1];
				const int32 c = d3 - pal[2];
				const uint32 dist = (uint32)(a * a + b * b + c * c);
				if (dist < bestDist) {
					best = (byte)k;
					if (dist == 0)
						break;
					bestDist = dist;
				}
			}
			*entry = best;
		}
	}

	_planesBuilt += !_gots[plane];
	_gots[plane] = 1;
}

void PaletteLUT::buildNext() {
	if (_got >= _dim1)
		return;
	build(_got++);
}

void PaletteLUT::buildPlanesOf(const byte *c1, uint32 count) {
	if (_planesBuilt == _dim1)
		return;
	for (uint32 i = 0; i < count; ++i)
		if (!_gots[c1[i] >> _shift])
			build(c1[i] >> _shift);
}

bool PaletteLUT::save(Common::WriteStream &stream) {
	while (_got < _dim1)
		buildNext();

	stream.writeUint32BE(kPLUTTag);
	stream.writeUint32BE(kPLUTVersion);
	stream.writeByte(_depth1);
	if (stream.write(_realPal, 768) != 768)
		return false;
	if (stream.write(_lutPal, 768) != 768)
		return false;
	byte *const indexOrder = (byte *)allocOrDie(_dim3, "the PaletteLUT file table");
	copyInIndexOrder(indexOrder, false);
	const bool written = stream.write(indexOrder, (uint32)_dim3) == (uint32)_dim3;
	free(indexOrder);
	if (!written)
		return false;
	if (!stream.flush())
		return false;
	return !stream.err();
}

bool PaletteLUT::load(Common::SeekableReadStream &stream) {
	const int32 left = stream.size() - stream.pos();
	if (left < 0 || (uint32)left < (uint32)_dim3 + kPLUTHeaderSize)
		return false;

	if (stream.readUint32BE() != kPLUTTag)
		return false;
	if (stream.readUint32BE() != kPLUTVersion)
		return false;
	if (stream.readByte() != _depth1)
		return false;

	// Everything is read aside first, so that a short read leaves the table as it was.
	byte realPal[768];
	byte lutPal[768];
	if (stream.read(realPal, 768) != 768 || stream.read(lutPal, 768) != 768)
		return false;
	byte *indexOrder = (byte *)malloc(_dim3);
	if (!indexOrder) {
		warning("PaletteLUT::load: out of memory for %d table entries", (int)_dim3);
		return false;
	}
	if (stream.read(indexOrder, (uint32)_dim3) != (uint32)_dim3) {
		free(indexOrder);
		return false;
	}

	memcpy(_realPal, realPal, 768);
	memcpy(_lutPal, lutPal, 768);
	copyInIndexOrder(indexOrder, true);
	free(indexOrder);

	_got = _planesBuilt = _dim1;
	memset(_gots, 1, _dim1);
	return true;
}

void PaletteLUT::copyInIndexOrder(byte *indexOrder, bool toSlots) {
	byte *file = indexOrder;
	for (int32 d1 = 0; d1 < _dim1; ++d1)
		for (int32 d2 = 0; d2 < _dim1; ++d2)
			for (int32 d3 = 0; d3 < _dim1; ++d3, ++file) {
				byte &kept = _lut[(d2 * _dim1 + d3) * _dim1 + d1];
				if (toSlots)
					kept = *file;
				else
					*file = kept;
			}
}

void PaletteLUT::YUV2RGB(byte y, byte u, byte v, byte &r, byte &g, byte &b) {
	const int32 Y = y, U = u, V = v;
	const int32 R = Y + ditherShiftDown(1357 * V - 173696, 10);
	const int32 G = Y - ditherShiftDown(691 * V - 88448, 10) - ditherShiftDown(333 * U - 42624, 10);
	const int32 B = Y + ditherShiftDown(1715 * U - 219520, 10);
	r = ditherClampByte(R);
	g = ditherClampByte(G);
	b = ditherClampByte(B);
}

SierraLight::SierraLight(int16 width, PaletteLUT *lut) {
	_width = width < 0 ? 0 : width;
	_palLUT = lut;

	// Each row: entries -1 .. width, three sums per entry.
	const size_t rowEntries = (size_t)_width + 2;
	_errorBuf = (int32 *)allocOrDie(2 * rowEntries * 3 * sizeof(int32), "the SierraLight error rows");
	_errors[0] = _errorBuf + 3;
	_errors[1] = _errorBuf + rowEntries * 3 + 3;
	_curLine = 0;
}

SierraLight::~SierraLight() {
	free(_errorBuf);
}

void SierraLight::clearRow(int row) {
	// The edge entries -1 and width are never read; clearing them too keeps their sums from growing
	// without bound over a long video.
	memset(_errors[row] - 3, 0, ((size_t)_width + 2) * 3 * sizeof(int32));
}

void SierraLight::newFrame() {
	_curLine = 0;
	clearRow(0);
	clearRow(1);
}

namespace {

// One column of a line: the colour plus the errors carried to it (the stored sum and the one from the
// left in r), its index to out, and the error passed on (right into r, below and below left).
inline void ditherColumn(PaletteLUT &lut, const byte *colour, const int32 *cur, int32 *below, int32 *r,
                         byte &out) {
	const byte n1 = ditherClampByte(colour[0] + ditherShiftDown(cur[0] + r[0], 2));
	const byte n2 = ditherClampByte(colour[1] + ditherShiftDown(cur[1] + r[1], 2));
	const byte n3 = ditherClampByte(colour[2] + ditherShiftDown(cur[2] + r[2], 2));
	byte p1, p2, p3;
	out = lut.findNearest(n1, n2, n3, p1, p2, p3);
	const int32 e1 = n1 - p1, e2 = n2 - p2, e3 = n3 - p3;
	r[0] = 2 * e1;
	r[1] = 2 * e2;
	r[2] = 2 * e3;
	below[0] += e1;
	below[1] += e2;
	below[2] += e3;
	below[-3] += e1;
	below[-2] += e2;
	below[-1] += e3;
}

} // End of anonymous namespace

void SierraLight::ditherLine(const byte *colours, byte *out, uint32 count) {
	const uint32 inside = MIN<uint32>(count, (uint32)_width);
	const int32 *cur = _errors[_curLine];
	int32 *below = _errors[1 - _curLine];
	// The error passed to the right neighbour stays in registers: the current row's entries are only
	// read here and are cleared by nextLine anyway.
	int32 r[3] = {0, 0, 0};
	for (uint32 x = 0; x < inside; ++x)
		ditherColumn(*_palLUT, colours + 3 * x, cur + 3 * x, below + 3 * x, r, out[x]);
	byte p1, p2, p3;
	for (uint32 x = inside; x < count; ++x)
		out[x] = _palLUT->findNearest(colours[3 * x], colours[3 * x + 1], colours[3 * x + 2], p1, p2, p3);
}

void SierraLight::ditherLines(const byte *colours1, byte *out1, const byte *colours2, byte *out2,
                              uint32 count) {
	if (count > (uint32)_width || count == 0) {
		ditherLine(colours1, out1, count);
		nextLine();
		ditherLine(colours2, out2, count);
		nextLine();
		return;
	}
	// The first line reads its row and passes its errors into the second one's; the second line, one
	// column behind, passes its errors back into the first row, whose entries have been read (and
	// cleared, as nextLine would) by then.
	int32 *row1 = _errors[_curLine];
	int32 *row2 = _errors[1 - _curLine];
	memset(row1 - 3, 0, 3 * sizeof(int32));
	memset(row1 + count * 3, 0, ((size_t)_width + 1 - count) * 3 * sizeof(int32));
	int32 r1[3] = {0, 0, 0}, r2[3] = {0, 0, 0};
	ditherColumn(*_palLUT, colours1, row1, row2, r1, out1[0]);
	row1[0] = row1[1] = row1[2] = 0;
	for (uint32 x = 1; x < count; ++x) {
		ditherColumn(*_palLUT, colours1 + 3 * x, row1 + 3 * x, row2 + 3 * x, r1, out1[x]);
		row1[3 * x] = row1[3 * x + 1] = row1[3 * x + 2] = 0;
		ditherColumn(*_palLUT, colours2 + 3 * (x - 1), row2 + 3 * (x - 1), row1 + 3 * (x - 1), r2,
		             out2[x - 1]);
	}
	ditherColumn(*_palLUT, colours2 + 3 * (count - 1), row2 + 3 * (count - 1), row1 + 3 * (count - 1), r2,
	             out2[count - 1]);
	clearRow(1 - _curLine);
}

void SierraLight::nextLine() {
	clearRow(_curLine);
	_curLine = 1 - _curLine;
}

} // End of namespace Graphics
