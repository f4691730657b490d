// Showing true-colour pictures (video frames) on the 256-colour game screen: a lookup cube that maps a
// colour to its nearest palette entry, filled lazily one plane at a time and storable as a "PLUT" file,
// the integer RGB/YUV conversions it uses, and a Sierra Lite error-diffusion ditherer over such a cube.
#ifndef GRAPHICS_DITHER_H
#define GRAPHICS_DITHER_H

#include "core/stream.h"
#include "core/types.h"
#include "core/util.h"

namespace Graphics {

// Arithmetic right shift, defined for negative values as the floor of the quotient.
inline int32 ditherShiftDown(int32 v, int n) {
	return v >= 0 ? (v >> n) : ~((~v) >> n);
}

inline byte ditherClampByte(int32 v) {
	return (byte)CLIP<int32>(v, 0, 255);
}

// Nearest-palette-entry lookup through a cube of side 2^depth per axis. An entry of the cube is addressed
// by the colour's components reduced to depth bits each; a plane is the side^2 entries that share the
// first component. Distances are measured between reduced components; ties go to the lower index.
//
// "PLUT" file (big-endian):
//   0     4      "PLUT"
//   4     4      version, 1
//   8     1      depth
//   9     768    palette, 256 x (c1, c2, c3) in the table's colour space
//   777   768    reduced palette: the same bytes shifted right by 8 - depth
//   1545  side^3 one palette index per cube entry, in index order
class PaletteLUT {
public:
	enum PaletteFormat {
		kPaletteRGB = 0, // components red, green, blue
		kPaletteYUV = 1  // components Y, U, V
	};

	// A cube of depth bits per component (a depth outside 1..8 is taken as the nearest of them) in the
	// given colour space. Everything counts as built until a palette is set; lookups before setPalette
	// or load give index 0.
	PaletteLUT(byte depth, PaletteFormat format);
	~PaletteLUT();

	PaletteLUT(const PaletteLUT &) = delete;
	PaletteLUT &operator=(const PaletteLUT &) = delete;

	// Takes a palette of 256 x 3 components of depth bits each in the colour space format (converted
	// into the table's space when it differs; copied unchanged when it is the same) and marks every
	// plane unbuilt. The entry transparentIndex is never chosen (an index outside 0..255 excludes none).
	void setPalette(const byte *palette, PaletteFormat format, byte depth, int transparentIndex);

	// The cube index of the colour (c1, c2, c3) in the table's colour space.
	uint32 getIndex(byte c1, byte c2, byte c3) const {
		return ((c1 >> _shift) << _depth2) | ((c2 >> _shift) << _depth1) | (c3 >> _shift);
	}

	// Fills plane number plane of the cube by an exhaustive search; planes outside 0..side-1 are ignored.
	void build(int plane);
	// Fills the next plane in order, until every plane has been filled once.
	void buildNext();

	// The cube entry of the colour without building anything, so the cube must be complete.
	byte findNearest(byte c1, byte c2, byte c3) const {
		return _lut[slot(c1, c2, c3, _shift, _depth1, _depth2)];
	}
	// Builds the planes that colours with these count first components fall in, where not yet built.
	void buildPlanesOf(const byte *c1, uint32 count);

	// The cube as a conversion loop reads it: a copy keeps the table's address and shifts in registers
	// while the loop writes its output. Entries are valid in built planes only.
	class Cube {
	public:
		explicit Cube(const PaletteLUT &lut)
		    : _lut(lut._lut), _shift(lut._shift), _depth1(lut._depth1), _depth2(lut._depth2) {}
		// The entries of the colours that share the second and third components, by their first
		// component shifted right by shift().
		const byte *line(byte c2, byte c3) const { return _lut + slot(0, c2, c3, _shift, _depth1, _depth2); }
		byte shift() const { return _shift; }

	private:
		const byte *_lut;
		byte _shift, _depth1, _depth2;
	};
	// The palette index nearest to the colour (its plane is built first when needed), with that entry's
	// components from the palette.
	byte findNearest(byte c1, byte c2, byte c3, byte &nc1, byte &nc2, byte &nc3);

	// The components of palette entry index (0, 0, 0 for an index above 255).
	void getEntry(uint index, byte &c1, byte &c2, byte &c3) const;

	// Completes the cube and writes it as a "PLUT" file; false when a write came up short, the flush
	// failed or the stream reports an error.
	bool save(Common::WriteStream &stream);
	// Reads a "PLUT" file of this table's depth; false, with the table unchanged, when the stream holds
	// less than a whole file, the tag, version or depth is wrong, or a read comes up short.
	bool load(Common::SeekableReadStream &stream);

	// Integer colour-space conversions, each result clamped to 0..255.
	static void RGB2YUV(byte r, byte g, byte b, byte &y, byte &u, byte &v);
	static void YUV2RGB(byte y, byte u, byte v, byte &r, byte &g, byte &b);

private:
	// Where the entry of a colour is kept: the first component varies fastest, so that colours that
	// differ in it alone (the brightness of a YUV picture's pixels that share their colour) share a
	// cache line.
	static uint32 slot(byte c1, byte c2, byte c3, byte shift, byte depth1, byte depth2) {
		return ((c2 >> shift) << depth2) | ((c3 >> shift) << depth1) | (c1 >> shift);
	}
	// Copies the cube between the slots and index order (the file's), in either direction.
	void copyInIndexOrder(byte *indexOrder, bool toSlots);

	byte _depth1;  // bits per component in the cube
	byte _depth2;  // twice that
	byte _shift;   // 8 - depth: reduces a component to the cube's resolution
	int32 _dim1;   // side: entries per axis
	int32 _dim2;   // side^2: entries per plane
	int32 _dim3;   // side^3: entries in the cube
	int32 _transp; // the palette index never chosen
	PaletteFormat _format;
	byte _lutPal[768];  // palette reduced to the cube's resolution
	byte _realPal[768]; // palette in the table's colour space
	int32 _got;         // planes filled so far by buildNext
	int32 _planesBuilt; // planes filled so far in any order
	byte *_gots;        // per plane: 1 once filled
	byte *_lut;         // the cube: one palette index per entry, kept at its slot
};

// Sierra Lite error diffusion of one frame, line by line, through a PaletteLUT: each pixel passes 2/4 of
// its quantisation error to its right neighbour and 1/4 each to the pixels below and below left.
// Per frame: newFrame; per line: dither for each column from left to right, then nextLine.
class SierraLight {
public:
	// A ditherer for lines of width pixels (a negative width counts as 0) through lut, which is not
	// owned and must outlive the ditherer.
	SierraLight(int16 width, PaletteLUT *lut);
	~SierraLight();

	SierraLight(const SierraLight &) = delete;
	SierraLight &operator=(const SierraLight &) = delete;

	// Starts a frame: both error rows cleared, the first one current.
	void newFrame();
	// Ends a line: the errors just read are cleared and the row holding the next line's errors becomes
	// current.
	void nextLine();
	// The palette index for the colour at column x of the current line, with the errors carried to it
	// added first; the error of the choice is passed on. A column at or beyond the width gets the plain
	// nearest entry and carries no error.
	byte dither(byte c1, byte c2, byte c3, uint32 x);
	// The same as dither for the columns 0 to count - 1 in turn: the components of column x are
	// colours[3x] to colours[3x + 2], its palette index goes to out[x].
	void ditherLine(const byte *colours, byte *out, uint32 count);
	// The same as ditherLine, nextLine, ditherLine and nextLine for two lines of count pixels, with
	// both lines worked on side by side.
	void ditherLines(const byte *colours1, byte *out1, const byte *colours2, byte *out2, uint32 count);

	// The errors carried to column x of the current line (the stored sums divided by 4, rounding down).
	void getErrors(uint32 x, int32 &eC1, int32 &eC2, int32 &eC3);
	// Passes the error of column x on: twice to x + 1 of this line, once each to x and x - 1 of the next.
	void addErrors(uint32 x, int32 eC1, int32 eC2, int32 eC3);

private:
	int16 _width;
	PaletteLUT *_palLUT;
	int32 *_errorBuf;  // two rows of width + 2 entries of three sums
	int32 *_errors[2]; // each one entry into its row, so columns -1 to width are valid
	int _curLine;      // 0 or 1: the row of the current line

	void clearRow(int row);
};

// The per-pixel operations, inline for the conversion loops of the video decoders.

inline byte PaletteLUT::findNearest(byte c1, byte c2, byte c3, byte &nc1, byte &nc2, byte &nc3) {
	const int plane = c1 >> _shift;
	if (!_gots[plane])
		build(plane);
	const byte index = findNearest(c1, c2, c3);
	getEntry(index, nc1, nc2, nc3);
	return index;
}

inline void PaletteLUT::getEntry(uint index, byte &c1, byte &c2, byte &c3) const {
	if (index > 255) {
		c1 = c2 = c3 = 0;
		return;
	}
	c1 = _realPal[index * 3 + 0];
	c2 = _realPal[index * 3 + 1];
	c3 = _realPal[index * 3 + 2];
}

inline void PaletteLUT::RGB2YUV(byte r, byte g, byte b, byte &y, byte &u, byte &v) {
	const int32 R = r, G = g, B = b;
	const int32 Y = ((306 * R) >> 10) + ((601 * G) >> 10) + ((117 * B) >> 10);
	const int32 U = -((172 * R) >> 10) - ((340 * G) >> 10) + ((512 * B) >> 10) + 128;
	const int32 V = ((512 * R) >> 10) - ((429 * G) >> 10) - ((83 * B) >> 10) + 128;
	y = ditherClampByte(Y);
	u = ditherClampByte(U);
	v = ditherClampByte(V);
}

inline byte SierraLight::dither(byte c1, byte c2, byte c3, uint32 x) {
	byte p1, p2, p3;
	if (x >= (uint32)_width)
		return _palLUT->findNearest(c1, c2, c3, p1, p2, p3);
	int32 e1, e2, e3;
	getErrors(x, e1, e2, e3);
	const byte n1 = ditherClampByte(c1 + e1);
	const byte n2 = ditherClampByte(c2 + e2);
	const byte n3 = ditherClampByte(c3 + e3);
	const byte index = _palLUT->findNearest(n1, n2, n3, p1, p2, p3);
	addErrors(x, n1 - p1, n2 - p2, n3 - p3);
	return index;
}

inline void SierraLight::getErrors(uint32 x, int32 &eC1, int32 &eC2, int32 &eC3) {
	if (x >= (uint32)_width) {
		eC1 = eC2 = eC3 = 0;
		return;
	}
	const int32 *e = _errors[_curLine] + x * 3;
	eC1 = ditherShiftDown(e[0], 2);
	eC2 = ditherShiftDown(e[1], 2);
	eC3 = ditherShiftDown(e[2], 2);
}

inline void SierraLight::addErrors(uint32 x, int32 eC1, int32 eC2, int32 eC3) {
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

#endif
