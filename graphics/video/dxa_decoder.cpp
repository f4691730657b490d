// The DXA reader: the big-endian header at load time, then per frame an optional palette and an optional
// zlib-compressed picture in one of four codings. Block codings read their inflated data through bounded
// readers and draw only inside the picture.
#include "graphics/video/dxa_decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/debug.h"
#include "core/endian.h"
#include "core/file-record.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/gzip-stream.h"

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
	unsigned long destLen = (unsigned long)totalSize;
	Common::uncompress(dest, &destLen, _packed, (unsigned long)size);
}

void DXADecoder::fillBlock(uint32 x, uint32 y, uint32 side, byte colour) {
	for (uint32 j = 0; j < side; ++j)
		for (uint32 i = 0; i < side; ++i)
			putPixel(x + i, y + j, colour);
}

void DXADecoder::motionCopy(uint32 x, uint32 y, uint32 side, byte m) {
	int dx = (m >> 4) & 7, dy = m & 7;
	if (m & 0x80)
		dx = -dx;
	if (m & 0x08)
		dy = -dy;
	for (uint32 j = 0; j < side; ++j)
		for (uint32 i = 0; i < side; ++i) {
			const int sx = (int)(x + i) + dx, sy = (int)(y + j) + dy;
			// A vector pointing out of the picture leaves those pixels as they were.
			if (sx >= 0 && sy >= 0 && (uint32)sx < _width && (uint32)sy < _height)
				putPixel(x + i, y + j, _previous[sy * _width + sx]);
		}
}

void DXADecoder::inflateBlocks(int size) {
	if (!_unpacked) {
		_unpacked = (byte *)calloc(_unpackedSize ? _unpackedSize : 1, 1);
		if (!_unpacked)
			error("Error allocating decomp buffer (size %u)", _unpackedSize);
	}
	decodeZlib(_unpacked, size, (int)_unpackedSize);
	memcpy(_previous, _picture, _pictureSize);
}

template <class Reader> void DXADecoder::maskedBlock(uint32 x, uint32 y, uint32 mask, Reader &pixels) {
	for (int k = 0; k < 16; ++k, mask <<= 1)
		if (mask & 0x8000)
			putPixel(x + (k & 3), y + (k >> 2), pixels.byte8());
}

template <class Reader>
void DXADecoder::plainBlock(byte type, uint32 x, uint32 y, Reader &pixels, Reader &motion) {
	if (type == 2) {
		fillBlock(x, y, 4, pixels.byte8());
	} else if (type == 3) {
		for (int k = 0; k < 16; ++k)
			putPixel(x + (k & 3), y + (k >> 2), pixels.byte8());
	} else {
		motionCopy(x, y, 4, motion.byte8());
	}
}

void DXADecoder::decode12(int size) {
	inflateBlocks(size);

	PartReader in(_unpacked, _unpacked + _unpackedSize);
	for (uint32 y = 0; y < _height; y += 4) {
		for (uint32 x = 0; x < _width; x += 4) {
			const byte type = in.byte8();
			switch (type) {
				case 0:
				case 5:
					break;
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
					maskedBlock(x, y, mask, in);
					break;
				}
				case 2:
				case 3:
				case 4:
					plainBlock(type, x, y, in, in);
					break;
				default:
					fatal("decode12: Unknown type %d", type);
					return;
			}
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

	for (uint32 y = 0; y < _pictureHeight; y += 4) {
		for (uint32 x = 0; x < _width; x += 4) {
			const byte type = codes.byte8();
			switch (type) {
				case 0:
					break;
				case 1:
					maskedBlock(x, y, masks.be16(), data);
					break;
				case 2:
				case 3:
				case 4:
					plainBlock(type, x, y, data, motion);
					break;
				case 8: {
					byte s = masks.byte8();
					for (int sub = 0; sub < 4; ++sub, s <<= 2) {
						const uint32 sx = x + (sub & 1) * 2, sy = y + (sub >> 1) * 2;
						switch (s >> 6) {
							case 1:
								fillBlock(sx, sy, 2, data.byte8());
								break;
							case 2:
								motionCopy(sx, sy, 2, motion.byte8());
								break;
							case 3:
								for (int k = 0; k < 4; ++k)
									putPixel(sx + (k & 1), sy + (k >> 1), data.byte8());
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
					if (n == 2) {
						uint32 mask = masks.be16();
						for (int k = 0; k < 16; ++k, mask >>= 1)
							putPixel(x + (k & 3), y + (k >> 2), colours[mask & 1]);
					} else {
						uint32 mask = masks.be32();
						for (int k = 0; k < 16; ++k, mask >>= 2)
							// Three colours leave selector 3 to whatever byte follows them: stay inside the
							// four.
							putPixel(x + (k & 3), y + (k >> 2), colours[mask & 3]);
					}
					break;
				}
				default:
					fatal("decode13: Unknown type %d", type);
					return;
			}
		}
	}
}

} // End of namespace Graphics
