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

// Arithmetic right shift, defined for negative values as the floor of the quotient.
inline int32 shiftDown(int32 v, int n) {
	return v >= 0 ? (v >> n) : ~((~v) >> n);
}

inline byte clampByte(int32 v) {
	return (byte)CLIP<int32>(v, 0, 255);
}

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
	_got = _dim1;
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

	_got = 0;
	memset(_gots, 0, _dim1);
}

void PaletteLUT::build(int plane) {
	if (plane < 0 || plane >= _dim1)
		return;

	byte *entry = _lut + plane * _dim2;
	for (int32 d2 = 0; d2 < _dim1; ++d2) {
		for (int32 d3 = 0; d3 < _dim1; ++d3) {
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
			*entry++ = best;
		}
	}

	_gots[plane] = 1;
}

void PaletteLUT::buildNext() {
	if (_got >= _dim1)
		return;
	build(_got++);
}

byte PaletteLUT::findNearest(byte c1, byte c2, byte c3) {
	return _lut[getIndex(c1, c2, c3)];
}

byte PaletteLUT::findNearest(byte c1, byte c2, byte c3, byte &nc1, byte &nc2, byte &nc3) {
	const int plane = c1 >> _shift;
	if (!_gots[plane])
		build(plane);

	const byte index = _lut[getIndex(c1, c2, c3)];
	getEntry(index, nc1, nc2, nc3);
	return index;
}

void PaletteLUT::getEntry(uint index, byte &c1, byte &c2, byte &c3) const {
	if (index > 255) {
		c1 = c2 = c3 = 0;
		return;
	}
	c1 = _realPal[index * 3 + 0];
	c2 = _realPal[index * 3 + 1];
	c3 = _realPal[index * 3 + 2];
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
	if (stream.write(_lut, (uint32)_dim3) != (uint32)_dim3)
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
	byte *lut = (byte *)malloc(_dim3);
	if (!lut) {
		warning("PaletteLUT::load: out of memory for %d table entries", (int)_dim3);
		return false;
	}
	if (stream.read(lut, (uint32)_dim3) != (uint32)_dim3) {
		free(lut);
		return false;
	}

	memcpy(_realPal, realPal, 768);
	memcpy(_lutPal, lutPal, 768);
	free(_lut);
	_lut = lut;

	_got = _dim1;
	memset(_gots, 1, _dim1);
	return true;
}

void PaletteLUT::RGB2YUV(byte r, byte g, byte b, byte &y, byte &u, byte &v) {
	const int32 R = r, G = g, B = b;
	const int32 Y = ((306 * R) >> 10) + ((601 * G) >> 10) + ((117 * B) >> 10);
	const int32 U = -((172 * R) >> 10) - ((340 * G) >> 10) + ((512 * B) >> 10) + 128;
	const int32 V = ((512 * R) >> 10) - ((429 * G) >> 10) - ((83 * B) >> 10) + 128;
	y = clampByte(Y);
	u = clampByte(U);
	v = clampByte(V);
}

void PaletteLUT::YUV2RGB(byte y, byte u, byte v, byte &r, byte &g, byte &b) {
	const int32 Y = y, U = u, V = v;
	const int32 R = Y + shiftDown(1357 * V - 173696, 10);
	const int32 G = Y - shiftDown(691 * V - 88448, 10) - shiftDown(333 * U - 42624, 10);
	const int32 B = Y + shiftDown(1715 * U - 219520, 10);
	r = clampByte(R);
	g = clampByte(G);
	b = clampByte(B);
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

void SierraLight::nextLine() {
	clearRow(_curLine);
	_curLine = 1 - _curLine;
}

byte SierraLight::dither(byte c1, byte c2, byte c3, uint32 x) {
	byte p1, p2, p3;
	if (x >= (uint32)_width)
		return _palLUT->findNearest(c1, c2, c3, p1, p2, p3);

	int32 e1, e2, e3;
	getErrors(x, e1, e2, e3);

	const byte n1 = clampByte(c1 + e1);
	const byte n2 = clampByte(c2 + e2);
	const byte n3 = clampByte(c3 + e3);

	const byte index = _palLUT->findNearest(n1, n2, n3, p1, p2, p3);
	addErrors(x, n1 - p1, n2 - p2, n3 - p3);
	return index;
}

void SierraLight::getErrors(uint32 x, int32 &eC1, int32 &eC2, int32 &eC3) {
	if (x >= (uint32)_width) {
		eC1 = eC2 = eC3 = 0;
		return;
	}
	const int32 *e = _errors[_curLine] + x * 3;
	eC1 = shiftDown(e[0], 2);
	eC2 = shiftDown(e[1], 2);
	eC3 = shiftDown(e[2], 2);
}

void SierraLight::addErrors(uint32 x, int32 eC1, int32 eC2, int32 eC3) {
	if (x >= (uint32)_width)
		return;
	// Entries -1 and width exist for exactly these neighbours.
	int32 *right = _errors[_curLine] + (x + 1) * 3;
	int32 *below = _errors[1 - _curLine] + (int32)x * 3;
	int32 *belowLeft = below - 3;

	right[0] += 2 * eC1;
	right[1] += 2 * eC2;
	right[2] += 2 * eC3;
	below[0] += eC1;
	below[1] += eC2;
	below[2] += eC3;
	belowLeft[0] += eC1;
	belowLeft[1] += eC2;
	belowLeft[2] += eC3;
}

} // End of namespace Graphics
