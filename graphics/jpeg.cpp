#include "graphics/jpeg.h"

#include <string.h>

#include "core/debug.h"
#include "core/large-buffer.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Graphics {

namespace {

// Markers (the byte after 0xFF).
enum {
	kMarkerSOF0 = 0xC0, // baseline frame header
	kMarkerDHT = 0xC4,  // Huffman tables
	kMarkerRST0 = 0xD0, // restart markers RST0 .. RST7
	kMarkerSOI = 0xD8,  // start of image
	kMarkerEOI = 0xD9,  // end of image
	kMarkerSOS = 0xDA,  // start of scan
	kMarkerDQT = 0xDB,  // quantisation tables
	kMarkerDRI = 0xDD,  // restart interval
	kMarkerAPP0 = 0xE0, // JFIF header
	kMarkerCOM = 0xFE   // comment
};

const uint32 kTagJFIF = 0x4A464946; // "JFIF"

// Natural (row-major) position of each coefficient in zigzag order.
constexpr uint8 kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                               12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                               35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                               58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The zigzag positions' entries of BlockShape::places.
struct CoefficientPlaces {
	uint32 entry[64];

	constexpr CoefficientPlaces() : entry() {
		for (int k = 0; k < 64; ++k) {
			const uint32 at = kZigZag[k];
			entry[k] = (1u << (16 + (at & 7))) | (1u << (8 + (at >> 3))) | at;
		}
	}
};

constexpr CoefficientPlaces kPlaces;

// Every block of a scan takes at least a DC code and an AC code of one bit each.
const uint64 kMinBitsPerBlock = 2;

// sqrt(2) and cos(i pi / 16) rounded to single precision, held exactly as doubles.
const double kSqrt2 = 1.4142135381698608;
const double kCosine32[32] = {1.0,
                              0.9807852506637573,
                              0.9238795042037964,
                              0.8314695954322815,
                              0.7071067690849304,
                              0.5555702447891235,
                              0.3826834261417389,
                              0.19509032368659973,
                              6.123234262925839e-17,
                              -0.19509032368659973,
                              -0.3826834261417389,
                              -0.5555702447891235,
                              -0.7071067690849304,
                              -0.8314695954322815,
                              -0.9238795042037964,
                              -0.9807852506637573,
                              -1.0,
                              -0.9807852506637573,
                              -0.9238795042037964,
                              -0.8314695954322815,
                              -0.7071067690849304,
                              -0.5555702447891235,
                              -0.3826834261417389,
                              -0.19509032368659973,
                              -1.8369701465288538e-16,
                              0.19509032368659973,
                              0.3826834261417389,
                              0.5555702447891235,
                              0.7071067690849304,
                              0.8314695954322815,
                              0.9238795042037964,
                              0.9807852506637573};

} // End of anonymous namespace

JPEG::JPEG()
    : _str(nullptr), _w(0), _h(0), _numScanComp(0), _currentComp(nullptr), _maxFactorV(0), _maxFactorH(0),
      _restartInterval(0), _badData(false), _mcuBlocksDone(0), _inverseDct(jpegInverseDctFastest()) {
	memset(_scanComp, 0, sizeof(_scanComp));
	memset(_quant, 0, sizeof(_quant));
	memset(_quantDefined, 0, sizeof(_quantDefined));
	memset(_huff, 0, sizeof(_huff));
	memset(_block, 0, sizeof(_block));

	// The constants of the transform's definition as single-precision values, shown for debugging.
	debug(2, "JPEG: _sqrt_2: %f", kSqrt2);
	for (int i = 0; i < 32; ++i)
		debug(2, "JPEG: _cosine_32[%d]: %f", i, kCosine32[i]);
}

JPEG::~JPEG() {
	reset();
}

void JPEG::freeSparePlanes() {
	for (uint i = 0; i < _sparePlanes.size(); ++i)
		::free(_sparePlanes[i].pixels);
	_sparePlanes.clear();
}

bool JPEG::createPlane(Component &comp, uint16 w, uint16 h) {
	Surface &surface = comp.surface;
	if (surface.pixels) {
		const SparePlane old = {surface.pixels, comp.planeBytes};
		_sparePlanes.push_back(old);
		surface.pixels = nullptr;
		surface.free();
	}
	const uint32 bytes = (uint32)w * h;
	comp.planeBytes = bytes;
	void *pixels = nullptr;
	for (uint i = 0; i < _sparePlanes.size() && !pixels; ++i) {
		if (_sparePlanes[i].bytes == bytes)
			pixels = _sparePlanes.remove_at(i).pixels;
	}
	// Not cleared: the decoding writes every byte, so that fresh memory is first touched only there.
	if (!pixels)
		pixels = Common::mallocLarge(bytes);
	if (!pixels) {
		warning("JPEG: Out of memory for a plane of %ux%u", w, h);
		return false;
	}
	surface.pixels = pixels;
	surface.width = surface.pitch = w;
	surface.height = h;
	surface.bytesPerPixel = 1;
	return true;
}

bool JPEG::blocksFillPlane(const Component &comp) const {
	return _maxFactorH % comp.factorH == 0 && _maxFactorV % comp.factorV == 0;
}

void JPEG::reset() {
	freeSparePlanes();
	_str = nullptr;
	_w = _h = 0;

	for (uint i = 0; i < _components.size(); ++i)
		_components[i].surface.free();
	_components.clear();

	_numScanComp = 0;
	memset(_scanComp, 0, sizeof(_scanComp));
	_currentComp = nullptr;
	_maxFactorV = _maxFactorH = 0;

	memset(_quant, 0, sizeof(_quant));
	memset(_quantDefined, 0, sizeof(_quantDefined));
	memset(_huff, 0, sizeof(_huff));

	_restartInterval = 0;
	_badData = false;
}

Surface *JPEG::getComponent(uint c) {
	for (uint i = 0; i < _components.size(); ++i) {
		if (_components[i].id == c)
			return &_components[i].surface;
	}
	return nullptr;
}

bool JPEG::read(Common::SeekableReadStream *str) {
	// The old planes are kept aside for the new image to reuse.
	Common::Array<SparePlane> planes;
	for (uint i = 0; i < _components.size(); ++i) {
		Component &comp = _components[i];
		if (comp.surface.pixels) {
			const SparePlane plane = {comp.surface.pixels, comp.planeBytes};
			planes.push_back(plane);
		}
		comp.surface.pixels = nullptr;
	}
	reset();
	_sparePlanes = planes;
	if (!str) {
		freeSparePlanes();
		return false;
	}
	_str = str;

	bool ok = readMarkers();
	freeSparePlanes();
	return ok;
}

bool JPEG::readMarkers() {
	bool ok = true;
	bool done = false;
	while (!_str->eos() && ok && !done) {
		bool fakeEOI = false;
		byte c = _str->readByte();
		if (_str->eos()) {
			c = 0xFF;
			fakeEOI = true;
		}
		if (c != 0xFF) {
			warning("JPEG: Invalid marker[0]: 0x%02X", c);
			return false;
		}

		byte marker = kMarkerEOI;
		if (!fakeEOI) {
			marker = _str->readByte();
			while (marker == 0xFF && !_str->eos())
				marker = _str->readByte();
			if (_str->eos()) {
				marker = kMarkerEOI;
				fakeEOI = true;
			}
		}
		if (fakeEOI)
			warning("JPEG: Inserted fake EOI");

		switch (marker) {
			case kMarkerSOF0:
				ok = readSOF0();
				break;
			case kMarkerDHT:
				ok = readDHT();
				break;
			case kMarkerSOI:
				break;
			case kMarkerEOI:
				done = true;
				break;
			case kMarkerSOS:
				ok = readSOS();
				break;
			case kMarkerDQT:
				ok = readDQT();
				break;
			case kMarkerDRI:
				ok = readDRI();
				break;
			case kMarkerAPP0:
				ok = readJFIF();
				break;
			default:
				ok = skipSegment(marker);
				break;
		}
	}
	return ok;
}

bool JPEG::segmentFits(uint16 length, uint8 marker) {
	if (length < 2 || (int64)_str->pos() + length - 2 > (int64)_str->size()) {
		warning("JPEG: Segment %02X of %d bytes does not fit the data", marker, length);
		return false;
	}
	return true;
}

bool JPEG::readSegmentHeader(uint8 marker, Segment &segment) {
	segment.length = _str->readUint16BE();
	if (!segmentFits(segment.length, marker))
		return false;
	segment.end = _str->pos() + segment.length - 2;
	return true;
}

bool JPEG::skipSegment(uint8 marker) {
	const uint16 length = _str->readUint16BE();
	if (length < 2) {
		warning("JPEG: Invalid length %d of segment %02X", length, marker);
		return false;
	}
	if (marker != kMarkerCOM)
		warning("JPEG: Unknown marker %02X, skipping %d bytes", marker, length - 2);
	skipBytes(length - 2);
	return true;
}

void JPEG::skipBytes(uint32 n) {
	// A segment that claims more than the stream holds ends at the stream's end.
	const int32 left = _str->size() - _str->pos();
	if (left < 0 || n > (uint32)left)
		_str->seek(0, SEEK_END);
	else
		_str->seek((int32)n, SEEK_CUR);
}

bool JPEG::readJFIF() {
	Segment segment;
	if (!readSegmentHeader(kMarkerAPP0, segment))
		return false;

	if (_str->readUint32BE() != kTagJFIF) {
		warning("JPEG::readJFIF() tag mismatch");
		return false;
	}
	if (_str->readByte() != 0) {
		warning("JPEG::readJFIF() NULL mismatch");
		return false;
	}
	const byte majorVersion = _str->readByte();
	const byte minorVersion = _str->readByte();
	if (majorVersion != 1 || minorVersion != 1)
		warning("JPEG::readJFIF() Non-v1.1 JPEGs may not be handled correctly!");
	_str->readByte();     // density unit
	_str->readUint16BE(); // x density
	_str->readUint16BE(); // y density
	const byte thumbW = _str->readByte();
	const byte thumbH = _str->readByte();
	const uint32 thumbSize = (uint32)thumbW * thumbH * 3;
	skipBytes(thumbSize);
	if (segment.length != 16 + thumbSize) {
		warning("JPEG::readJFIF() length mismatch");
		return false;
	}
	return true;
}

bool JPEG::readTableSegment(uint8 marker, bool (JPEG::*readTable)(const Segment &segment, byte info)) {
	Segment segment;
	if (!readSegmentHeader(marker, segment))
		return false;
	while (_str->pos() < segment.end) {
		const byte info = _str->readByte();
		if (!(this->*readTable)(segment, info))
			return false;
	}
	return true;
}

bool JPEG::readDQT() {
	debug(5, "JPEG: readDQT");
	return readTableSegment(kMarkerDQT, &JPEG::readQuantTable);
}

bool JPEG::readQuantTable(const Segment &segment, byte info) {
	const byte id = info & 0xF;
	const bool wide = (info >> 4) != 0;
	if (id > 3) {
		warning("JPEG: Invalid number of components");
		return false;
	}
	if (segment.end - _str->pos() < (wide ? 128 : 64)) {
		warning("JPEG: Quantisation table %d does not fit its segment", id);
		return false;
	}
	for (int i = 0; i < 64; ++i)
		_quant[id][i] = (int16)(wide ? _str->readUint16BE() : _str->readByte());
	_quantDefined[id] = true;
	return true;
}

bool JPEG::readDHT() {
	debug(5, "JPEG: readDHT");
	return readTableSegment(kMarkerDHT, &JPEG::readHuffmanTable);
}

bool JPEG::readHuffmanTable(const Segment &segment, byte info) {
	const byte tableClass = info >> 4;
	const byte tableId = info & 0xF;
	if (tableClass > 1 || tableId > 1) {
		warning("JPEG: Invalid Huffman table class %d id %d", tableClass, tableId);
		return false;
	}
	if (segment.end - _str->pos() < 16) {
		warning("JPEG: Huffman table does not fit its segment");
		return false;
	}

	byte counts[16];
	uint32 total = 0;
	for (int i = 0; i < 16; ++i) {
		counts[i] = _str->readByte();
		total += counts[i];
	}
	if (total > 255) {
		warning("JPEG: Huffman table of %u codes", total);
		return false;
	}
	if ((uint32)(segment.end - _str->pos()) < total) {
		warning("JPEG: Huffman table does not fit its segment");
		return false;
	}

	// Built aside, so that a refused table leaves the old one as it was.
	JPEGHuffmanTable table;
	table.count = (uint8)total;
	uint32 n = 0;
	for (int len = 1; len <= 16; ++len) {
		for (int i = 0; i < counts[len - 1]; ++i) {
			table.values[n] = _str->readByte();
			table.sizes[n] = (byte)len;
			++n;
		}
	}

	// Canonical codes: consecutive within a length, doubled on each step to a longer one. A code
	// that no longer fits its length means the counts describe no prefix code.
	uint32 code = 0;
	uint32 curLength = n ? table.sizes[0] : 0;
	for (uint32 i = 0; i < n; ++i) {
		while (table.sizes[i] > curLength) {
			code <<= 1;
			++curLength;
		}
		if (code >= (1u << curLength)) {
			warning("JPEG: Huffman table with more codes than its lengths allow");
			return false;
		}
		table.codes[i] = (uint16)code;
		++code;
	}
	table.buildDecoder();

	_huff[tableClass + 2 * tableId] = table;
	return true;
}

bool JPEG::readSOF0() {
	debug(5, "JPEG: readSOF0");
	Segment segment;
	if (!readSegmentHeader(kMarkerSOF0, segment))
		return false;

	if (_str->readByte() != 8) {
		warning("JPEG: Just 8 bit precision supported at the moment");
		return false;
	}
	const uint16 h = _str->readUint16BE();
	const uint16 w = _str->readUint16BE();
	const byte numComp = _str->readByte();
	if (numComp == 0 || segment.length != 8 + 3 * numComp) {
		warning("JPEG: Invalid number of components");
		return false;
	}
	if (w == 0 || h == 0) {
		warning("JPEG: Invalid image size %dx%d", w, h);
		return false;
	}

	// A new frame replaces the old one with its planes.
	for (uint i = 0; i < _components.size(); ++i)
		_components[i].surface.free();
	_components.clear();
	_numScanComp = 0;
	memset(_scanComp, 0, sizeof(_scanComp));
	_currentComp = nullptr;

	_w = w;
	_h = h;
	_components.resize(numComp);
	for (uint i = 0; i < numComp; ++i) {
		Component &comp = _components[i];
		comp = Component();
		comp.id = _str->readByte();
		const byte factors = _str->readByte();
		comp.factorH = factors >> 4;
		comp.factorV = factors & 0xF;
		comp.quantTableSelector = _str->readByte();
		if (comp.factorH < 1 || comp.factorH > 4 || comp.factorV < 1 || comp.factorV > 4) {
			warning("JPEG: Invalid sampling factors %dx%d", comp.factorH, comp.factorV);
			_components.clear();
			return false;
		}
		if (comp.quantTableSelector > 3) {
			warning("JPEG: Invalid quantisation table %d", comp.quantTableSelector);
			_components.clear();
			return false;
		}
	}

	// Spare planes of another size than an interleaved scan of this frame makes would only add to the
	// memory the decoding takes.
	uint32 maxH = 1, maxV = 1;
	for (uint i = 0; i < numComp; ++i) {
		maxH = MAX<uint32>(maxH, _components[i].factorH);
		maxV = MAX<uint32>(maxV, _components[i].factorV);
	}
	const uint64 planeBytes =
	    (uint64)((w + 8 * maxH - 1) / (8 * maxH) * 8 * maxH) * ((h + 8 * maxV - 1) / (8 * maxV) * 8 * maxV);
	for (uint i = 0; i < _sparePlanes.size();) {
		if (_sparePlanes[i].bytes == planeBytes) {
			++i;
			continue;
		}
		::free(_sparePlanes[i].pixels);
		_sparePlanes.remove_at(i);
	}
	return true;
}

bool JPEG::readDRI() {
	const uint16 length = _str->readUint16BE();
	if (length != 4 || !segmentFits(length, kMarkerDRI)) {
		warning("JPEG: Invalid restart interval segment");
		return false;
	}
	_restartInterval = _str->readUint16BE();
	return true;
}

bool JPEG::readSOS() {
	debug(5, "JPEG: readSOS");
	Segment segment;
	if (!readSegmentHeader(kMarkerSOS, segment) || !readScanHeader(segment))
		return false;
	uint64 blocksPerMCU;
	if (!scanTablesDefined(blocksPerMCU))
		return false;

	_badData = false;

	McuGrid grid;
	if (!planScan(blocksPerMCU, grid) || !createScanPlanes(grid))
		return false;
	const bool ok = decodeScanData(grid);

	for (uint i = 0; i < _numScanComp; ++i) {
		_scanComp[i]->surface.width = _w;
		_scanComp[i]->surface.height = _h;
	}
	return ok;
}

bool JPEG::readScanHeader(const Segment &segment) {
	const byte n = _str->readByte();
	if (n == 0 || n > 4 || segment.length != 6 + 2 * n) {
		warning("JPEG: Invalid number of components");
		return false;
	}

	// The spectral selection follows the component list; it is judged first, so that a progressive
	// file (whose frame header was skipped) is named for what it is.
	byte scanIds[4], scanTables[4];
	for (uint i = 0; i < n; ++i) {
		scanIds[i] = _str->readByte();
		scanTables[i] = _str->readByte();
	}
	const byte spectralStart = _str->readByte();
	const byte spectralEnd = _str->readByte();
	const byte approximation = _str->readByte();
	if (spectralStart != 0 || spectralEnd != 63 || approximation != 0) {
		warning("JPEG: Progressive scanning not supported");
		return false;
	}

	_numScanComp = 0;
	_maxFactorH = _maxFactorV = 0;
	for (uint i = 0; i < n; ++i) {
		Component *comp = nullptr;
		for (uint j = 0; j < _components.size() && !comp; ++j) {
			if (_components[j].id == scanIds[i])
				comp = &_components[j];
		}
		if (!comp) {
			warning("JPEG: Invalid component");
			return false;
		}
		_scanComp[i] = comp;
		comp->DCentropyTableSelector = scanTables[i] >> 4;
		comp->ACentropyTableSelector = scanTables[i] & 0xF;
		if (comp->factorH > _maxFactorH)
			_maxFactorH = comp->factorH;
		if (comp->factorV > _maxFactorV)
			_maxFactorV = comp->factorV;
		comp->DCpredictor = 0;
	}
	_numScanComp = n;
	for (uint i = 0; i < n; ++i) {
		_scanComp[i]->hRepeat = _maxFactorH / _scanComp[i]->factorH;
		_scanComp[i]->vRepeat = _maxFactorV / _scanComp[i]->factorV;
	}
	return true;
}

bool JPEG::scanTablesDefined(uint64 &blocksPerMCU) {
	blocksPerMCU = 0;
	for (uint i = 0; i < _numScanComp; ++i) {
		const Component *comp = _scanComp[i];
		if (!_quantDefined[comp->quantTableSelector]) {
			warning("JPEG: Undefined quantisation table %d", comp->quantTableSelector);
			return false;
		}
		if (comp->DCentropyTableSelector > 1 || comp->ACentropyTableSelector > 1 ||
		    _huff[2 * comp->DCentropyTableSelector].count == 0 ||
		    _huff[1 + 2 * comp->ACentropyTableSelector].count == 0) {
			warning("JPEG: Undefined Huffman table");
			return false;
		}
		blocksPerMCU += (uint64)comp->factorH * comp->factorV;
	}
	return true;
}

bool JPEG::planScan(uint64 blocksPerMCU, McuGrid &grid) {
	grid.mcuW = 8u * _maxFactorH;
	grid.mcuH = 8u * _maxFactorV;
	grid.columns = _w / grid.mcuW + (_w % grid.mcuW ? 1 : 0);
	grid.rows = _h / grid.mcuH + (_h % grid.mcuH ? 1 : 0);
	if (grid.columns * grid.mcuW > 0xFFFF || grid.rows * grid.mcuH > 0xFFFF) {
		warning("JPEG: Image of %dx%d is too large", _w, _h);
		return false;
	}
	const uint64 blocks = (uint64)grid.columns * grid.rows * blocksPerMCU;
	const uint64 left = (uint64)(_str->size() - _str->pos());
	if (blocks * kMinBitsPerBlock > left * 8) {
		warning("JPEG: %u bytes of data cannot hold a scan of %ux%u", (uint)left, _w, _h);
		return false;
	}
	return true;
}

bool JPEG::createScanPlanes(const McuGrid &grid) {
	const uint16 w = (uint16)(grid.columns * grid.mcuW), h = (uint16)(grid.rows * grid.mcuH);
	for (uint i = 0; i < _numScanComp; ++i) {
		Component &comp = *_scanComp[i];
		if (!createPlane(comp, w, h)) {
			for (uint j = 0; j < i; ++j)
				memset(_scanComp[j]->surface.pixels, 0, (size_t)w * h);
			return false;
		}
		// Such files are rare: the whole plane is cleared rather than what the blocks leave out.
		if (!blocksFillPlane(comp))
			memset(comp.surface.pixels, 0, (size_t)w * h);
	}
	return true;
}

bool JPEG::decodeScanData(const McuGrid &grid) {
	bool ok = true;
	uint count = 0;
	uint32 completed = 0; // MCUs decoded in full
	_mcuBlocksDone = 0;
	_bits.start(_str);
	for (uint32 y = 0; y < grid.rows && ok && !_bits.dataEnded(); ++y) {
		for (uint32 x = 0; x < grid.columns && ok && !_bits.dataEnded(); ++x) {
			if (_restartInterval && count && count % _restartInterval == 0)
				ok = readRestartMarker(count / _restartInterval - 1);
			if (ok && !_bits.dataEnded()) {
				ok = readMCU((uint16)x, (uint16)y);
				if (ok) {
					++completed;
					_mcuBlocksDone = 0;
				}
			}
			++count;
		}
	}
	_bits.finish();
	if (completed < grid.columns * grid.rows)
		clearUndecoded(completed, _mcuBlocksDone, grid.columns);
	return ok;
}

bool JPEG::readRestartMarker(uint count) {
	// The interval's data ends on a byte boundary, padded with bits that mean nothing.
	_bits.alignToByte();

	const byte c = _bits.readRawByte();
	byte marker = _bits.readRawByte();
	while (c == 0xFF && marker == 0xFF && !_bits.rawEnded())
		marker = _bits.readRawByte();
	if (_bits.rawEnded())
		return true; // the scan ends here
	if (c != 0xFF || marker != kMarkerRST0 + (count & 7)) {
		warning("JPEG: Missing restart marker");
		return false;
	}

	for (uint i = 0; i < _numScanComp; ++i)
		_scanComp[i]->DCpredictor = 0;
	return true;
}

bool JPEG::readMCU(uint16 xMCU, uint16 yMCU) {
	for (uint c = 0; c < _numScanComp; ++c) {
		_currentComp = _scanComp[c];
		for (uint j = 0; j < _currentComp->factorV; ++j) {
			for (uint i = 0; i < _currentComp->factorH; ++i) {
				if (!readDataUnit((uint16)(xMCU * _currentComp->factorH + i),
				                  (uint16)(yMCU * _currentComp->factorV + j)))
					return false;
				++_mcuBlocksDone;
			}
		}
	}
	return true;
}

void JPEG::clearUndecoded(uint32 stopMCU, uint blocksDone, uint32 xMCU) {
	const uint mcuW = 8u * _maxFactorH, mcuH = 8u * _maxFactorV;
	const uint32 mx = stopMCU % xMCU, my = stopMCU / xMCU;

	// The stopping MCU: the data units not decoded, unless a unit of the same component listed again
	// in the scan (which covers the same pixels) was.
	uint first = 0; // the index of the scan component's first data unit in the MCU
	for (uint c = 0; c < _numScanComp; ++c) {
		const Component *comp = _scanComp[c];
		const uint units = (uint)comp->factorH * comp->factorV;
		const uint hRepeat = comp->hRepeat, vRepeat = comp->vRepeat;
		Surface &surface = _scanComp[c]->surface;
		for (uint unit = 0; unit < units; ++unit) {
			bool written = first + unit < blocksDone;
			uint other = 0;
			for (uint d = 0; d < _numScanComp && !written;
			     other += (uint)_scanComp[d]->factorH * _scanComp[d]->factorV, ++d)
				written = _scanComp[d] == comp && other + unit < blocksDone;
			if (written)
				continue;
			const uint i = unit % comp->factorH, j = unit / comp->factorH;
			const uint x0 = (mx * comp->factorH + i) * 8 * hRepeat,
			           y0 = (my * comp->factorV + j) * 8 * vRepeat;
			for (uint y = 0; y < 8 * vRepeat; ++y)
				memset((byte *)surface.pixels + (size_t)(y0 + y) * surface.pitch + x0, 0, 8 * hRepeat);
		}
		first += units;
	}

	// The MCUs after it.
	for (uint c = 0; c < _numScanComp; ++c) {
		Surface &surface = _scanComp[c]->surface;
		byte *rows = (byte *)surface.pixels + (size_t)my * mcuH * surface.pitch;
		const uint right = (mx + 1) * mcuW;
		for (uint y = 0; y < mcuH; ++y)
			memset(rows + (size_t)y * surface.pitch + right, 0, surface.pitch - right);
		const size_t below = (size_t)(my + 1) * mcuH * surface.pitch;
		memset((byte *)surface.pixels + below, 0, (size_t)surface.pitch * surface.height - below);
	}
}

void JPEG::writeRepeated(const byte *pixels, byte *dst) {
	const uint hRepeat = _currentComp->hRepeat, vRepeat = _currentComp->vRepeat;
	const uint pitch = _currentComp->surface.pitch;
	const uint rowBytes = 8 * hRepeat;
	if (hRepeat == 2 && vRepeat == 2) {
		// The 4:2:0 chroma planes: every pixel doubled across into two rows.
		for (int yy = 0; yy < 8; ++yy, dst += 2 * pitch) {
			byte doubled[16];
			for (uint xx = 0; xx < 8; ++xx)
				doubled[2 * xx] = doubled[2 * xx + 1] = pixels[yy * 8 + xx];
			memcpy(dst, doubled, 16);
			memcpy(dst + pitch, doubled, 16);
		}
		return;
	}
	for (int yy = 0; yy < 8; ++yy, dst += vRepeat * pitch) {
		const byte *src = pixels + yy * 8;
		switch (hRepeat) {
			case 1:
				memcpy(dst, src, 8);
				break;
			case 2:
				for (uint xx = 0; xx < 8; ++xx)
					dst[2 * xx] = dst[2 * xx + 1] = src[xx];
				break;
			default:
				for (uint xx = 0; xx < 8; ++xx)
					memset(dst + xx * hRepeat, src[xx], hRepeat);
				break;
		}
		for (uint r = 1; r < vRepeat; ++r)
			memcpy(dst + r * pitch, dst, rowBytes);
	}
}

inline uint8 JPEG::readHuff(uint8 table) {
	const int value = _bits.decodeHuffman(_huff[table]);
	if (value < 0) {
		_badData = true;
		return 0;
	}
	return (uint8)value;
}

inline int16 JPEG::readSignedBits(uint8 numBits) {
	if (numBits > 16)
		error("requested %d bits", numBits);
	if (numBits == 0)
		return 0;

	// The top bit of the numBits-bit value is its sign: with it clear, the value is negative.
	int32 v = (int32)_bits.getBits(numBits);
	if (!(v >> (numBits - 1)))
		v = v - (1 << numBits) + 1;
	return (int16)v;
}

inline int16 JPEG::readDC() {
	// A short code and its bits from one look-up; values above 15 are no bit counts and go the long way.
	const uint8 table = 2 * _currentComp->DCentropyTableSelector;
	const int32 fast = _bits.peekFastCoefficient(_huff[table]);
	if (fast && (fast & 0xF000) == 0) {
		_bits.skipBits((uint)(fast & 0xFF));
		return (int16)(fast >> 16);
	}
	const uint8 numBits = readHuff(table);
	if (_badData)
		return 0;
	if (numBits > 16) {
		_badData = true;
		return 0;
	}
	return readSignedBits(numBits);
}

bool JPEG::readDataUnit(uint16 x, uint16 y) {
	const int16 *quant = _quant[_currentComp->quantTableSelector];
	int16 *block = _block;

	_bits.fillUp();
	const int16 dc = readDC();
	_currentComp->DCpredictor = (int16)(_currentComp->DCpredictor + dc);
	block[0] = (int16)(_currentComp->DCpredictor * quant[0]);
	BlockShape shape = {0, 0};
	if (!_badData)
		shape = readAC(block, quant);
	const bool ok = !_badData;
	if (ok) {
		// Pixels that are not repeated go straight into the plane.
		const Surface &surface = _currentComp->surface;
		const uint hRepeat = _currentComp->hRepeat, vRepeat = _currentComp->vRepeat;
		byte *dst =
		    (byte *)surface.pixels + (size_t)y * 8 * vRepeat * surface.pitch + (size_t)x * 8 * hRepeat;
		if (hRepeat == 1 && vRepeat == 1) {
			_inverseDct(block, shape.rows(), shape.cols(), shape.magnitude, dst, surface.pitch);
		} else {
			byte pixels[64];
			_inverseDct(block, shape.rows(), shape.cols(), shape.magnitude, pixels, 8);
			writeRepeated(pixels, dst);
		}
	} else {
		warning("JPEG: Corrupt entropy-coded data");
	}

	// Only the halves of the block written need clearing for the next data unit: a test per half costs
	// less than one per row, whose outcomes the processor cannot foresee.
	block[0] = 0;
	if (shape.rows() & 0x0F)
		memset(block, 0, 32 * sizeof(int16));
	if (shape.rows() & 0xF0)
		memset(block + 32, 0, 32 * sizeof(int16));
	return ok;
}

inline void JPEG::putCoefficient(int16 *block, int16 value, int k, BlockShape &shape) {
	const uint32 place = kPlaces.entry[k];
	block[place & 0x3F] = value;
	shape.magnitude += value < 0 ? -value : value;
	shape.places |= place;
}

inline bool JPEG::readShortCodes(const JPEGHuffmanTable &huff, int16 *block, const int16 *quant, int &k,
                                 BlockShape &shape) {
	// The accumulator and the shape are worked on in registers, the accumulator topped up when it runs
	// low; both are put back at the end.
	const int32 *fastTable = huff.fastCoefficient;
	_bits.topUp();
	uint64 held = _bits.heldBits();
	uint count = _bits.bitsHeld();
	BlockShape local = shape;
	int at = k;
	bool ended = false;
	while (at < 64) {
		if (count < JPEGHuffmanTable::kLookupBits) {
			_bits.keepHeld(held, count);
			_bits.topUp();
			held = _bits.heldBits();
			count = _bits.bitsHeld();
			if (count < JPEGHuffmanTable::kLookupBits)
				break;
		}
		const int32 fast = fastTable[held >> (64 - JPEGHuffmanTable::kLookupBits)];
		uint taken = (uint)(fast & 0xFF);
		const uint size = (uint)(fast >> 8) & 0xF;
		if (size) {
			at += (int)((fast >> 12) & 0xF);
			if (at > 63) {
				// The code alone is taken.
				taken -= size;
				_badData = ended = true;
			} else {
				putCoefficient(block, (int16)((fast >> 16) * quant[at]), at, local);
				++at;
			}
		} else if (!fast) {
			break;
		} else if ((fast & 0xFF00) == 0xF000) {
			at += 16;
		} else {
			ended = true; // end of block
		}
		held <<= taken;
		count -= taken;
		if (ended)
			break;
	}
	_bits.keepHeld(held, count);
	shape = local;
	k = at;
	return ended;
}

JPEG::BlockShape JPEG::readAC(int16 *block, const int16 *quant) {
	// Each code's value:  rrrr ssss  a run of rrrr zero coefficients, then one of ssss bits; 0x00 ends
	// the block and 0xF0 is a run of 16 zeros.
	const uint8 table = 1 + 2 * _currentComp->ACentropyTableSelector;
	const JPEGHuffmanTable &huff = _huff[table];
	BlockShape shape = {0, 0};
	int k = 1;
	while (k < 64) {
		if (readShortCodes(huff, block, quant, k, shape))
			return shape;
		if (k >= 64)
			break;

		// Short codes with their extra bits come from one look-up, the others code by code.
		const int32 fast = _bits.peekFastCoefficient(huff);
		uint8 rs;
		if (fast) {
			rs = (uint8)(fast >> 8);
			// The extra bits are taken with the code unless the run overruns the block.
			const uint size = rs & 0xF;
			_bits.skipBits(size && k + (rs >> 4) > 63 ? (uint)(fast & 0xFF) - size : (uint)(fast & 0xFF));
		} else {
			rs = readHuff(table);
			if (_badData)
				return shape;
		}
		const int run = rs >> 4;
		const int size = rs & 0xF;
		if (size) {
			k += run;
			if (k > 63) {
				_badData = true;
				return shape;
			}
			const int16 coefficient = fast ? (int16)(fast >> 16) : readSignedBits((uint8)size);
			putCoefficient(block, (int16)(coefficient * quant[k]), k, shape);
			++k;
		} else if (run == 15) {
			k += 16;
		} else {
			break; // end of block
		}
	}
	return shape;
}

} // End of namespace Graphics
