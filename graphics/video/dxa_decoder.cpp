// The DXA reader: the big-endian header at load time, then per frame an optional palette and an optional
// zlib-compressed picture in one of four codings. Block codings read their inflated data through bounded
// readers and draw only inside the picture.
#include "graphics/video/dxa_decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/algorithm.h"
#include "core/debug.h"
#include "core/endian.h"
#include "core/file-record.h"
#include "core/system.h"
#include "core/textconsole.h"

namespace Graphics {

namespace {

const uint32 kTagCMAP = 0x434D4150;
const uint32 kTagFRAM = 0x4652414D;
// Pictures larger than this are refused rather than allocated.
const uint32 kMaxPixels = 1 << 24;

// The file header; the frames follow it.
struct DxaHeader {
	Common::BE32 tag;
	byte flags; // 0x80: interlaced, else 0x40: doubled; either codes half the height
	Common::BE16 frames;
	Common::BEInt32 rate; // see setFrameTiming
	Common::BE16 width;
	Common::BE16 height;
	Common::BE32 unused;
};
static_assert(sizeof(DxaHeader) == 19, "the DXA file header");

// Reads one part of the inflated data; past its end every byte reads as 0.
struct PartReader {
	const byte *p, *end;
	PartReader(const byte *start, const byte *stop) : p(start), end(stop) {}
	byte byte8() { return p < end ? *p++ : 0; }
	uint16 be16() {
		const uint16 hi = byte8();
		return (uint16)(hi << 8 | byte8());
	}
	uint16 le16() {
		const uint16 lo = byte8();
		return (uint16)(lo | byte8() << 8);
	}
	uint32 be32() {
		const uint32 hi = be16();
		return hi << 16 | be16();
	}
	// Skips the bytes equal to value that come next, at most max of them; returns how many it skipped.
	uint32 skipRun(byte value, uint32 max) {
		const byte *const start = p, *const stop = p + MIN<size_t>(max, (size_t)(end - p));
		while (p < stop && *p == value)
			++p;
		return (uint32)(p - start);
	}
	void bytes(byte *out, uint32 n) {
		if ((uint32)(end - p) >= n) {
			memcpy(out, p, n);
			p += n;
			return;
		}
		for (uint32 i = 0; i < n; ++i)
			out[i] = byte8();
	}
};

// Where a 4x4 block is drawn: its pixels k = 0..15 row by row, rows pitch bytes apart.
struct BlockView {
	byte *p;
	uint32 pitch;
	byte &at(uint32 k) const { return p[(k >> 2) * pitch + (k & 3)]; }
	byte *row(uint32 j) const { return p + j * pitch; }
	void fill(byte colour) const {
		for (uint32 j = 0; j < 4; ++j)
			memset(row(j), colour, 4);
	}
};

// The columns of a block row that a nibble of a mask selects, its top bit column 0.
struct MaskRow {
	byte count;
	byte columns[4];
};
const MaskRow kMaskRows[16] = {{0, {}},     {1, {3}},       {1, {2}},       {2, {2, 3}},
                               {1, {1}},    {2, {1, 3}},    {2, {1, 2}},    {3, {1, 2, 3}},
                               {1, {0}},    {2, {0, 3}},    {2, {0, 2}},    {3, {0, 2, 3}},
                               {2, {0, 1}}, {3, {0, 1, 3}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}};

template <class NextByte> void maskPixelsBy(const BlockView &b, uint32 mask, NextByte next) {
	for (uint32 j = 0; j < 4; ++j) {
		const MaskRow &r = kMaskRows[(mask >> (12 - 4 * j)) & 0xF];
		byte *const row = b.row(j);
		for (uint32 i = 0; i < r.count; ++i)
			row[r.columns[i]] = next();
	}
}

// Sets the pixels of the block whose bits are set in the 16-bit mask, top bit first, from pixels.
void maskPixels(const BlockView &b, uint32 mask, PartReader &pixels) {
	if (pixels.end - pixels.p < 16) {
		maskPixelsBy(b, mask, [&] { return pixels.byte8(); });
		return;
	}
	// Room for every pixel: no end to check per byte.
	const byte *p = pixels.p;
	maskPixelsBy(b, mask, [&] { return *p++; });
	pixels.p = p;
}

// Sets the pixels of the block to colours chosen by selectors of bits bits each in mask, from the lowest
// up, pixel 0 first.
template <uint32 bits> void pickColours(const BlockView &b, const byte *colours, uint32 mask) {
	const uint32 pick = (1u << bits) - 1;
	for (uint32 j = 0; j < 4; ++j, mask >>= 4 * bits)
		WRITE_LE_UINT32(b.row(j), (uint32)colours[mask & pick] | (uint32)colours[(mask >> bits) & pick] << 8 |
		                              (uint32)colours[(mask >> 2 * bits) & pick] << 16 |
		                              (uint32)colours[(mask >> 3 * bits) & pick] << 24);
}

// The picture being drawn and the previous one it is drawn from, both width x height. A block is drawn
// in place, or when it reaches past the right or bottom edge into a scratch block whose pixels inside
// the picture are then stored.
struct BlockPictures {
	byte *cur;
	const byte *prev;
	uint32 width, height;
	byte scratch[16];

	bool inside(uint32 x, uint32 y, uint32 side) const { return x + side <= width && y + side <= height; }

	BlockView view(uint32 x, uint32 y) {
		if (inside(x, y, 4))
			return BlockView{cur + y * width + x, width};
		return BlockView{scratch, 4};
	}

	// The block takes the previous picture's pixels (0 outside the picture).
	void keep(const BlockView &b, uint32 x, uint32 y) const {
		if (b.p != scratch) {
			for (uint32 j = 0; j < 4; ++j)
				memcpy(b.row(j), prev + (y + j) * width + x, 4);
			return;
		}
		for (uint32 k = 0; k < 16; ++k) {
			const uint32 px = x + (k & 3), py = y + (k >> 2);
			b.at(k) = px < width && py < height ? prev[py * width + px] : 0;
		}
	}

	// The count blocks from (x, y) on in a block row take the previous picture's pixels, as far as they lie
	// inside the picture.
	void keepRun(uint32 x, uint32 y, uint32 count) {
		const uint32 rows = MIN<uint32>(4, height - y), columns = MIN<uint32>(4 * count, width - x);
		for (uint32 j = 0; j < rows; ++j)
			memcpy(cur + (y + j) * width + x, prev + (y + j) * width + x, columns);
	}

	// Ends the block: the pixels of a scratch block that lie inside the picture are stored.
	void finish(const BlockView &b, uint32 x, uint32 y) {
		if (b.p != scratch)
			return;
		for (uint32 k = 0; k < 16; ++k) {
			const uint32 px = x + (k & 3), py = y + (k >> 2);
			if (px < width && py < height)
				cur[py * width + px] = scratch[k];
		}
	}

	// The block kinds both codings share: 2 one colour, 3 sixteen pixels, 4 the previous picture's block
	// moved by a motion byte.
	void plain(const BlockView &b, uint32 x, uint32 y, byte type, PartReader &pixels,
	           PartReader &motion) const {
		if (type == 2) {
			b.fill(pixels.byte8());
		} else if (type == 3) {
			for (uint32 j = 0; j < 4; ++j)
				pixels.bytes(b.row(j), 4);
		} else {
			keep(b, x, y);
			move(b, x, y, 0, 0, 4, motion.byte8());
		}
	}

	// Takes the side x side part of the block at (ox, oy) from the previous picture, moved by motion
	// m; pixels whose source lies outside the picture stay as they are.
	void move(const BlockView &b, uint32 x, uint32 y, uint32 ox, uint32 oy, uint32 side, byte m) const {
		int dx = (m >> 4) & 7, dy = m & 7;
		if (m & 0x80)
			dx = -dx;
		if (m & 0x08)
			dy = -dy;
		const int sx = (int)(x + ox) + dx, sy = (int)(y + oy) + dy;
		if (sx >= 0 && sy >= 0 && inside((uint32)sx, (uint32)sy, side)) {
			for (uint32 j = 0; j < side; ++j)
				memcpy(b.row(oy + j) + ox, prev + (sy + j) * width + sx, side);
			return;
		}
		for (uint32 j = 0; j < side; ++j)
			for (uint32 i = 0; i < side; ++i) {
				const int px = sx + (int)i, py = sy + (int)j;
				if (px >= 0 && py >= 0 && (uint32)px < width && (uint32)py < height)
					b.row(oy + j)[ox + i] = prev[py * width + px];
			}
	}
};

} // namespace

DXADecoder::DXADecoder()
    : _picture(nullptr), _previous(nullptr), _scaled(nullptr), _packed(nullptr), _packedSize(0),
      _unpacked(nullptr), _unpackedSize(0), _pictureHeight(0), _pictureSize(0), _scaling(kScaleNone) {}

DXADecoder::~DXADecoder() {
	closeFile();
}

bool DXADecoder::loadStream(Common::SeekableReadStream *stream) {
	if (!adoptStream(stream))
		return false;
	DxaHeader header;
	Common::readRecord(*_fileStream, header);
	_frameCount = header.frames;
	_width = header.width;
	_height = header.height;
	setFrameTiming(header.rate);
	setScaling(header.flags);
	debug(2, "flags 0x0%x framesCount %d width %d height %d rate %d ticks %d", header.flags, _frameCount,
	      _width, _height, _frameRate, _frameDelay);

	_pictureSize = _width * _height;
	if (_pictureSize > kMaxPixels) {
		warning("DXADecoder: a %ux%u picture is too large", _width, _height);
		closeFile();
		return false;
	}
	allocatePictures();
	_frameBuffer = _picture;
	_broken = false;
	_curFrame = 0;
	_firstFrameOffset = (uint32)_fileStream->pos();
	return true;
}

void DXADecoder::setScaling(byte flags) {
	if (flags & 0x80)
		_scaling = kScaleInterlaced;
	else if (flags & 0x40)
		_scaling = kScaleDoubled;
	else
		_scaling = kScaleNone;
	_pictureHeight = (uint16)(_scaling == kScaleNone ? _height : _height / 2);
}

void DXADecoder::allocatePictures() {
	_unpackedSize = _pictureSize;
	const uint32 allocSize = _pictureSize ? _pictureSize : 1;
	_picture = (byte *)calloc(allocSize, 1);
	_previous = (byte *)calloc(allocSize, 1);
	if (!_picture || !_previous)
		error("DXADecoder: Error allocating frame buffers (size %u)", _pictureSize);
	if (_scaling != kScaleNone) {
		_scaled = (byte *)calloc(allocSize, 1);
		if (!_scaled)
			error("Error allocating scale buffer (size %u)", _pictureSize);
	}
}

void DXADecoder::closeFile() {
	if (!dropStream())
		return;
	free(_picture);
	free(_previous);
	free(_scaled);
	free(_packed);
	free(_unpacked);
	_picture = _previous = _scaled = _packed = _unpacked = nullptr;
	_packedSize = 0;
	_frameBuffer = nullptr;
	_width = _height = _frameCount = 0;
	_frameRate = _frameDelay = 0;
	_curFrame = 0;
}

bool DXADecoder::decodeNextFrame() {
	if (!_fileStream || _broken)
		return false;
	if (_curFrame == 0)
		_startTime = g_system->getMillis();

	if (_fileStream->readUint32BE() == kTagCMAP) {
		// A palette cut short by the end of the file ends in black.
		byte palette[768];
		Common::readRecord(*_fileStream, palette);
		setPalette(palette);
	}
	if (_fileStream->readUint32BE() == kTagFRAM) {
		const byte type = _fileStream->readByte();
		const uint32 size = _fileStream->readUint32BE();
		if ((int64)size > _fileStream->size() - _fileStream->pos()) {
			warning("DXADecoder: a frame of %u bytes does not fit the file", size);
			_fileStream->seek(0, SEEK_END);
		} else {
			if (!_packed || _packedSize < size) {
				free(_packed);
				_packed = (byte *)calloc(size ? size : 1, 1);
				if (!_packed)
					error("Error allocating input buffer (size %u)", size);
				_packedSize = size;
			}
			_fileStream->read(_packed, size);
			switch (type) {
				case 2:
					decodeZlib(_picture, (int)size, (int)_pictureSize);
					break;
				case 3:
					decodeZlib(_previous, (int)size, (int)_pictureSize);
					for (uint32 i = 0; i < _width * _pictureHeight; ++i)
						_picture[i] ^= _previous[i];
					break;
				case 12:
					decode12((int)size);
					break;
				case 13:
					decode13((int)size);
					break;
				default:
					return fatal("decodeFrame: Unknown compression type %d", type);
			}
			if (_broken)
				return false;
		}
	}

	if (_scaling == kScaleNone) {
		_frameBuffer = _picture;
	} else {
		for (uint32 j = 0; j < _pictureHeight; ++j) {
			memcpy(_scaled + 2 * j * _width, _picture + j * _width, _width);
			if (_scaling == kScaleInterlaced)
				memset(_scaled + (2 * j + 1) * _width, 0, _width);
			else
				memcpy(_scaled + (2 * j + 1) * _width, _picture + j * _width, _width);
		}
		_frameBuffer = _scaled;
	}
	++_curFrame;
	return _curFrame < _frameCount;
}

void DXADecoder::decodeZlib(byte *dest, int size, int totalSize) {
	_inflater.inflateBlock(dest, (uint32)totalSize, _packed, (uint32)size);
}

void DXADecoder::inflateBlocks(int size) {
	if (!_unpacked) {
		_unpacked = (byte *)calloc(_unpackedSize ? _unpackedSize : 1, 1);
		if (!_unpacked)
			error("Error allocating decomp buffer (size %u)", _unpackedSize);
	}
	decodeZlib(_unpacked, size, (int)_unpackedSize);
	// Every pixel of the new picture is drawn, from the previous one where the blocks keep it.
	SWAP(_picture, _previous);
	if (_scaling == kScaleNone)
		_frameBuffer = _picture; // also when a fatal fault stops the frame halfway
}

void DXADecoder::keepFrom(uint32 x, uint32 y) {
	if (y >= _height)
		return;
	const uint32 blockRows = MIN<uint32>(4, _height - y);
	if (x < _width)
		for (uint32 j = 0; j < blockRows; ++j)
			memcpy(_picture + (y + j) * _width + x, _previous + (y + j) * _width + x, _width - x);
	const uint32 below = (y + blockRows) * _width;
	memcpy(_picture + below, _previous + below, _pictureSize - below);
}

void DXADecoder::decode12(int size) {
	inflateBlocks(size);

	BlockPictures pictures = {_picture, _previous, _width, _height, {}};
	PartReader in(_unpacked, _unpacked + _unpackedSize);
	for (uint32 y = 0; y < _height; y += 4) {
		for (uint32 x = 0; x < _width; x += 4) {
			const BlockView blk = pictures.view(x, y);
			const byte type = in.byte8();
			switch (type) {
				case 0:
				case 5: {
					const uint32 more = in.skipRun(type, (_width - x + 3) / 4 - 1);
					pictures.keepRun(x, y, 1 + more);
					x += 4 * more;
					continue;
				}
				case 1:
				case 10:
				case 11:
				case 12:
				case 13:
				case 14:
				case 15: {
					uint32 mask;
					if (type == 1) {
						mask = in.le16();
					} else {
						static const byte kShifts[6][2] = {{0, 0}, {8, 0}, {8, 8}, {8, 4}, {4, 0}, {4, 4}};
						const byte b = in.byte8();
						mask = (uint32)(b & 0xF0) << kShifts[type - 10][0] | (uint32)(b & 0x0F)
						                                                         << kShifts[type - 10][1];
					}
					pictures.keep(blk, x, y);
					maskPixels(blk, mask, in);
					break;
				}
				case 2:
				case 3:
				case 4:
					pictures.plain(blk, x, y, type, in, in);
					break;
				default:
					fatal("decode12: Unknown type %d", type);
					keepFrom(x, y);
					return;
			}
			pictures.finish(blk, x, y);
		}
	}
}

void DXADecoder::decode13(int size) {
	inflateBlocks(size);

	// Each part is bounded by the next and all by the inflate buffer.
	const byte *const end = _unpacked + _unpackedSize;
	PartReader sizes(_unpacked, end);
	const uint32 dataSize = sizes.be32(), motionSize = sizes.be32();
	sizes.be32(); // mask size
	auto at = [&](uint64 offset) { return offset < _unpackedSize ? _unpacked + offset : end; };
	const uint64 codeStart = 12, dataStart = codeStart + (uint64)_width * _pictureHeight / 16;
	const uint64 motionStart = dataStart + dataSize, maskStart = motionStart + motionSize;
	PartReader codes(at(codeStart), at(dataStart)), data(at(dataStart), at(motionStart));
	PartReader motion(at(motionStart), at(maskStart)), masks(at(maskStart), end);

	BlockPictures pictures = {_picture, _previous, _width, _height, {}};
	uint32 y = 0;
	for (; y < _pictureHeight; y += 4) {
		for (uint32 x = 0; x < _width; x += 4) {
			const BlockView blk = pictures.view(x, y);
			const byte type = codes.byte8();
			switch (type) {
				case 0: {
					// Unchanged blocks come in runs where little changes: each run is copied row by row.
					const uint32 more = codes.skipRun(0, (_width - x + 3) / 4 - 1);
					pictures.keepRun(x, y, 1 + more);
					x += 4 * more;
					continue;
				}
				case 1:
					pictures.keep(blk, x, y);
					maskPixels(blk, masks.be16(), data);
					break;
				case 2:
				case 3:
				case 4:
					pictures.plain(blk, x, y, type, data, motion);
					break;
				case 8: {
					// Four 2x2 sub-blocks, each unchanged, one colour, moved or four pixels.
					pictures.keep(blk, x, y);
					byte s = masks.byte8();
					for (uint32 sub = 0; sub < 4; ++sub, s <<= 2) {
						const uint32 ox = (sub & 1) * 2, oy = (sub >> 1) * 2;
						switch (s >> 6) {
							case 1:
								memset(blk.row(oy) + ox, data.byte8(), 2);
								memcpy(blk.row(oy + 1) + ox, blk.row(oy) + ox, 2);
								break;
							case 2:
								pictures.move(blk, x, y, ox, oy, 2, motion.byte8());
								break;
							case 3:
								for (uint32 j = 0; j < 2; ++j)
									data.bytes(blk.row(oy + j) + ox, 2);
								break;
							default:
								break;
						}
					}
					break;
				}
				case 32:
				case 33:
				case 34: {
					byte colours[4] = {0, 0, 0, 0};
					const int n = type - 30;
					for (int i = 0; i < n; ++i)
						colours[i] = data.byte8();
					// Three colours leave selector 3 to whatever byte follows them: stay inside the four.
					if (n == 2)
						pickColours<1>(blk, colours, masks.be16());
					else
						pickColours<2>(blk, colours, masks.be32());
					break;
				}
				default:
					fatal("decode13: Unknown type %d", type);
					keepFrom(x, y);
					return;
			}
			pictures.finish(blk, x, y);
		}
	}
	// The rows below the coded half of a half-height picture.
	keepFrom(0, y);
}

} // End of namespace Graphics
