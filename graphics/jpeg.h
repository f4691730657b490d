// Baseline JPEG (sequential, Huffman-coded, 8-bit) into one 8-bit surface per image component, without
// colour conversion: a JFIF file gives its Y, Cb and Cr planes, each at the full image size (subsampled
// planes enlarged by repeating pixels). The inverse DCT is computed from its definition in float.
#ifndef GRAPHICS_JPEG_H
#define GRAPHICS_JPEG_H

#include "core/array.h"
#include "core/stream.h"
#include "core/types.h"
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

		Component()
		    : id(0), factorH(0), factorV(0), quantTableSelector(0), DCentropyTableSelector(0),
		      ACentropyTableSelector(0), DCpredictor(0) {}
	};

	// One canonical Huffman table; codes are ordered by length.
	struct HuffmanTable {
		uint8 count;
		byte values[255];
		byte sizes[255];
		uint16 codes[255];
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
	HuffmanTable _huff[4];

	// MCUs between restart markers; 0 when the image has none.
	uint16 _restartInterval;

	// Bit reader: the current byte and how many of its bits are unused.
	uint8 _bitsData;
	uint8 _bitsNumber;
	bool _dataEnded; // the entropy data ran into the end of the stream
	bool _badData;   // the entropy data matched no code or overran a block

	float _sqrt_2;
	float _cosine_32[32];

	bool segmentFits(uint16 length, uint8 marker);
	void skipBytes(uint32 n);

	bool readJFIF();
	bool readDQT();
	bool readDHT();
	bool readSOF0();
	bool readSOS();
	bool readDRI();
	bool readRestartMarker(uint count);

	bool readMCU(uint16 xMCU, uint16 yMCU);
	bool readDataUnit(uint16 x, uint16 y);
	int16 readDC();
	void readAC(int16 *out);
	uint8 readHuff(uint8 table);
	int16 readSignedBits(uint8 numBits);
	uint8 readBit();

	float idct(int x, int y, int weight, int fx, int fy);
};

} // End of namespace Graphics

#endif
