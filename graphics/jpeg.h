// Baseline JPEG (sequential, Huffman-coded, 8-bit) into one 8-bit surface per image component, without
// colour conversion: a JFIF file gives its Y, Cb and Cr planes, each at the full image size (subsampled
// planes enlarged by repeating pixels). The inverse DCT is an integer one (graphics/jpeg-idct.h) that stays
// within 1 of the exact transform on every pixel.
#ifndef GRAPHICS_JPEG_H
#define GRAPHICS_JPEG_H

#include "core/array.h"
#include "core/stream.h"
#include "core/types.h"
#include "graphics/jpeg-idct.h"
#include "graphics/jpeg_huffman.h"
#include "graphics/surface.h"

namespace Graphics {

class JPEG {
public:
	JPEG();
	~JPEG();

	JPEG(const JPEG &) = delete;
	JPEG &operator=(const JPEG &) = delete;

	// Forgets the previous image and decodes the stream (not owned), marker by marker. False, with a
	// warning, for anything but a baseline image with valid tables and sizes, or for data that does not
	// decode; what was decoded so far stays in the surfaces. A stream that ends early is closed as if an
	// end-of-image marker followed ("JPEG: Inserted fake EOI") and counts as success.
	bool read(Common::SeekableReadStream *str);

	// The plane of the first component with this id at the image's size (its pitch is the width padded
	// to whole MCUs); null when there is no such component. Owned by the decoder until the next read,
	// reset or destruction.
	Surface *getComponent(uint c);

	// Forgets the source, the size, the components with their surfaces and all tables.
	void reset();

private:
	struct Component {
		uint8 id;
		uint8 factorH;
		uint8 factorV;
		uint8 quantTableSelector;
		uint8 DCentropyTableSelector;
		uint8 ACentropyTableSelector;
		int16 DCpredictor;
		Surface surface;
		uint32 planeBytes; // of the surface's pixels, whose rows are padded to whole MCUs
		// The current scan's largest sampling factors over the component's: how far each of its pixels
		// is repeated across and down.
		uint8 hRepeat, vRepeat;

		Component()
		    : id(0), factorH(0), factorV(0), quantTableSelector(0), DCentropyTableSelector(0),
		      ACentropyTableSelector(0), DCpredictor(0), planeBytes(0), hRepeat(1), vRepeat(1) {}
	};

	Common::SeekableReadStream *_str;
	uint16 _w, _h;

	Common::Array<Component> _components;

	uint8 _numScanComp;
	Component *_scanComp[4];
	Component *_currentComp;
	uint8 _maxFactorV, _maxFactorH;

	// Quantisation tables in the file's (zigzag) order.
	int16 _quant[4][64];
	bool _quantDefined[4];

	// Indexed by class + 2 x table id: 0 DC 0, 1 AC 0, 2 DC 1, 3 AC 1.
	JPEGHuffmanTable _huff[4];

	// MCUs between restart markers; 0 when the image has none.
	uint16 _restartInterval;

	JPEGBitReader _bits;
	bool _badData;       // the entropy data matched no code or overran a block
	uint _mcuBlocksDone; // data units of the MCU being decoded that are in their planes
	int16 _block[64];    // the data unit's coefficients, dequantised, in natural order; 0 between units
	JpegInverseDct _inverseDct;

	// The previous image's planes while read() decodes the next one, whose planes of the same size
	// take them over. Planes are never cleared when they are made: a scan writes their every byte, and
	// zeroes what it leaves unwritten.
	struct SparePlane {
		void *pixels;
		uint32 bytes;
	};
	Common::Array<SparePlane> _sparePlanes;

	// A marker segment: its length, which counts the two bytes of the length itself, and the stream
	// position where it ends.
	struct Segment {
		uint16 length;
		int32 end;
	};
	// True when a segment of that length fits the stream from here; false, with a warning, otherwise.
	bool segmentFits(uint16 length, uint8 marker);
	// Reads the length that opens the marker's segment; false, with a warning, when the segment does not
	// fit the stream.
	bool readSegmentHeader(uint8 marker, Segment &segment);
	// Skips the segment of a marker whose contents the decoder does not use (a comment, or an unknown
	// marker, with a warning); false, with a warning, for a length below 2. A segment that claims more
	// than the stream holds ends at the stream's end.
	bool skipSegment(uint8 marker);
	void skipBytes(uint32 n);

	// The marker loop of read().
	bool readMarkers();
	bool readJFIF();
	// Reads a segment that holds a run of tables, each opened by a byte of class and id, handing each to
	// readTable; false at the first table refused.
	bool readTableSegment(uint8 marker, bool (JPEG::*readTable)(const Segment &segment, byte info));
	bool readDQT();
	bool readQuantTable(const Segment &segment, byte info);
	bool readDHT();
	// Builds the table aside, so that a refused one leaves the old table as it was.
	bool readHuffmanTable(const Segment &segment, byte info);
	bool readSOF0();
	bool readDRI();
	bool readSOS();
	// The MCUs of a scan: their size in pixels and how many lie across and down the image.
	struct McuGrid {
		uint32 mcuW, mcuH;
		uint32 columns, rows;
	};
	// The steps of readSOS; each is false, with a warning, for a scan that cannot be decoded.
	// Reads the scan's components and spectral selection into the scan fields.
	bool readScanHeader(const Segment &segment);
	// Checks that every table the scan names exists; counts the data units of an MCU.
	bool scanTablesDefined(uint64 &blocksPerMCU);
	// Lays the MCU grid over the image; checks that it stays addressable and that the data left can
	// hold it.
	bool planScan(uint64 blocksPerMCU, McuGrid &grid);
	// Gives each scan component a plane of the grid's size, zeroed where its blocks do not reach; on
	// failure the planes taken so far are zeroed.
	bool createScanPlanes(const McuGrid &grid);
	// Decodes the MCUs and their restart markers, then zeroes what stayed undecoded.
	bool decodeScanData(const McuGrid &grid);
	bool readRestartMarker(uint count);

	// Gives the component's surface a plane of w x h pixels, not cleared: a spare one of that size, else
	// a new one. False when there is no memory for it.
	bool createPlane(Component &comp, uint16 w, uint16 h);
	void freeSparePlanes();
	// True when the blocks of the scan component, each repeated over its share of the MCU, fill its plane:
	// its sampling factors divide the scan's largest ones.
	bool blocksFillPlane(const Component &comp) const;
	// Zeroes what the scan left unwritten in its planes when it stopped at MCU number stopMCU, of which
	// the first blocksDone data units were decoded.
	void clearUndecoded(uint32 stopMCU, uint blocksDone, uint32 xMCU);

	bool readMCU(uint16 xMCU, uint16 yMCU);
	bool readDataUnit(uint16 x, uint16 y);
	int16 readDC();
	// Where a block's AC coefficients lie, and the sum of their magnitudes. places is the OR of their
	// zigzag positions' entries of a table:  cccccccc rrrrrrrr 00pppppp  (bit u for column u, bit v for
	// row v, and the natural position).
	struct BlockShape {
		uint32 places;
		int32 magnitude;

		uint8 rows() const { return (uint8)(places >> 8); }
		uint8 cols() const { return (uint8)(places >> 16); }
	};
	// Decodes the AC coefficients of a block into block (natural order), dequantised by quant (zigzag
	// order).
	BlockShape readAC(int16 *block, const int16 *quant);
	// The steps of readAC. Decodes from coefficient k on the short codes that the bit accumulator holds
	// whole, with their extra bits, one look-up each; true when the block ended there (at its end code,
	// or overrun with _badData set), false when a code needs the long way or the accumulator ran low.
	bool readShortCodes(const JPEGHuffmanTable &huff, int16 *block, const int16 *quant, int &k,
	                    BlockShape &shape);
	// Puts the dequantised coefficient of zigzag position k into the block and its shape.
	static void putCoefficient(int16 *block, int16 value, int k, BlockShape &shape);
	// The next value coded with Huffman table number table; sets _badData when the data has no code.
	uint8 readHuff(uint8 table);
	int16 readSignedBits(uint8 numBits);

	// Puts the 64 pixels of a data unit of the current component into its plane from dst on, each
	// repeated over the square its subsampling covers.
	void writeRepeated(const byte *pixels, byte *dst);
};

} // End of namespace Graphics

#endif
