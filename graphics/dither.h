// Showing true-colour pictures (video frames) on the 256-colour game screen: a lookup cube that maps a
// colour to its nearest palette entry, filled lazily one plane at a time and storable as a "PLUT" file,
// the integer RGB/YUV conversions it uses, and a Sierra Lite error-diffusion ditherer over such a cube.
#ifndef GRAPHICS_DITHER_H
#define GRAPHICS_DITHER_H

#include "core/stream.h"
#include "core/types.h"

namespace Graphics {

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
	byte findNearest(byte c1, byte c2, byte c3);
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
	byte *_gots;        // per plane: 1 once filled
	byte *_lut;         // the cube: one palette index per entry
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

} // End of namespace Graphics

#endif
