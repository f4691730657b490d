// The FLC reader: the header at load time, then per frame chunk its palette, byte-run and word-delta
// sub-chunks. Every run and packet is bounded by its chunk's data and by the frame buffer.
#include "graphics/video/flic_decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/file-record.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Graphics {

namespace {

const uint16 kTypeFLC = 0xAF12;
const uint16 kTypeFrame = 0xF1FA;
const uint32 kMaxSide = 0x7FFF; // dirty rectangles hold 16-bit signed coordinates
const uint32 kMaxPixels = 1 << 24;

enum ChunkType { kColor256 = 4, kDeltaFLC = 7, kByteRun = 15, kPostageStamp = 18 };

// The file header up to the speed; the reader needs nothing more of it but the frame offsets.
struct FlicHeader {
	Common::LE32 fileSize;
	Common::LE16 type;
	Common::LE16 frames;
	Common::LE16 width;
	Common::LE16 height;
	Common::LE16 depth;
	Common::LE16 flags;
	Common::LE32 speed; // milliseconds per frame
};
static_assert(sizeof(FlicHeader) == 20, "the file header's first fields");

// Where the first and second frame chunks are; at this offset of the file header.
const int32 kFrameOffsetsAt = 80;
struct FlicFrameOffsets {
	Common::LE32 first;
	Common::LE32 second;
};
static_assert(sizeof(FlicFrameOffsets) == 8, "two 32-bit offsets");

// The head of a frame chunk; its sub-chunks follow.
struct FrameChunkHeader {
	Common::LE32 size;
	Common::LE16 type;
	Common::LE16 subChunks;
	Common::LE16 delay; // milliseconds; 0 keeps the frame delay
	Common::LE16 reserved;
	Common::LE16 width; // 0 keeps the picture's width
	Common::LE16 height;
};
static_assert(sizeof(FrameChunkHeader) == 16, "a frame chunk's head");

// The head of a sub-chunk, whose size counts it.
struct SubChunkHeader {
	Common::LE32 size;
	Common::LE16 type;
};
static_assert(sizeof(SubChunkHeader) == 6, "a sub-chunk's head");

// Whether the header is one of an 8-bit FLC file that can be played; warns when not.
bool playable(const FlicHeader &header) {
	if (header.type != kTypeFLC) {
		warning("FlicDecoder::FlicDecoder(): attempted to load non-FLC data (type = 0x%04X)",
		        (uint16)header.type);
		return false;
	}
	if (header.depth != 8) {
		warning("FlicDecoder::FlicDecoder(): attempted to load an FLC with a palette of color depth %d. Only "
		        "8-bit color palettes are supported",
		        (uint16)header.depth);
		return false;
	}
	const uint32 width = header.width, height = header.height, speed = header.speed;
	const int32 delay = (int32)(speed * 100);
	if (speed == 0 || delay <= 0 || speed > 0x7FFFFFFF / 100 || width == 0 || height == 0 ||
	    width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
		warning("FlicDecoder::FlicDecoder(): unsupported FLC header (%ux%u, speed %u)", width, height, speed);
		return false;
	}
	return true;
}

// The changed stretches of one line of a word delta, noted as rectangles once the line is done: each on
// its own, or their union for a line of more than kMax stretches, whose rectangles would fill the list.
// Columns only grow along a line, so the union runs from the first stretch to the last.
class LineStretches {
public:
	LineStretches() : _count(0) {}

	void add(uint32 left, uint32 right) {
		if (_count < kMax) {
			_left[_count] = (int16)left;
			_right[_count] = (int16)right;
		}
		_last = (int16)right;
		++_count;
	}

	void noteIn(DirtyRects &rects, uint16 line) {
		const int16 top = (int16)line, bottom = (int16)(line + 1);
		if (_count > kMax)
			rects.add(Common::Rect(_left[0], top, _last, bottom));
		else
			for (uint32 i = 0; i < _count; ++i)
				rects.add(Common::Rect(_left[i], top, _right[i], bottom));
		_count = 0;
	}

private:
	static const uint32 kMax = 8;
	int16 _left[kMax], _right[kMax];
	int16 _last;
	uint32 _count;
};

// The packets of one line of a word delta at p, into row (null for a line outside the picture) of the
// given width; returns where the next line starts, or null where the chunk ends.
const byte *decodeDeltaLine(byte *row, uint32 width, uint16 packets, const byte *p, const byte *end,
                            LineStretches &changed) {
	uint32 column = 0;
	for (uint32 packet = 0; packet < packets; ++packet) {
		if (end - p < 2)
			return nullptr;
		column += p[0];
		const int8 c = (int8)p[1];
		p += 2;
		if (c == 0)
			return nullptr;
		const uint32 bytes = 2 * (uint32)(c > 0 ? c : -c);
		// Only the part of the packet inside the line is written.
		const uint32 inside = row && column < width ? MIN<uint32>(bytes, width - column) : 0;
		if (c > 0) {
			// A packet that the end of the chunk cuts short still marks what it wrote.
			const uint32 avail = MIN<uint32>(bytes, (uint32)(end - p));
			const uint32 written = MIN(inside, avail);
			if (written) {
				memcpy(row + column, p, written);
				changed.add(column, column + written);
			}
			p += avail;
			if (avail < bytes)
				return nullptr;
		} else {
			if (end - p < 2)
				return nullptr;
			const uint16 word = READ_LE_UINT16(p);
			p += 2;
			byte *out = row + column;
			uint32 k = 0;
			for (; k + 2 <= inside; k += 2)
				WRITE_LE_UINT16(out + k, word);
			if (k < inside)
				out[k] = (byte)word;
			if (inside)
				changed.add(column, column + inside);
		}
		column += bytes;
	}
	return p;
}

} // namespace

void DirtyRects::fold() {
	for (uint32 i = 1; i < _count; ++i)
		_rects[0].extend(_rects[i]);
	_count = 1;
}

FlicDecoder::FlicDecoder()
    : _offsetFrame1(0), _offsetFrame2(0), _palette(nullptr), _paletteChanged(false), _bufferSize(0),
      _chunk(nullptr), _chunkSize(0) {}

FlicDecoder::~FlicDecoder() {
	closeFile();
}

bool FlicDecoder::loadStream(Common::SeekableReadStream *stream) {
	if (!adoptStream(stream))
		return false;
	FlicHeader header;
	Common::readRecord(*_fileStream, header);
	if (!playable(header)) {
		dropStream();
		return false;
	}
	_frameCount = header.frames;
	_width = header.width;
	_height = header.height;
	_frameDelay = (int32)(header.speed * 100);
	_frameRate = 100000 / _frameDelay;

	FlicFrameOffsets offsets;
	_fileStream->seek(kFrameOffsetsAt);
	Common::readRecord(*_fileStream, offsets);
	_offsetFrame1 = (uint16)offsets.first;
	_offsetFrame2 = (uint16)offsets.second;

	_bufferSize = _width * _height;
	_frameBuffer = (byte *)calloc(_bufferSize, 1);
	_palette = (byte *)calloc(256 * 3, 1);
	if (!_frameBuffer || !_palette)
		error("FlicDecoder: cannot allocate a %ux%u frame", _width, _height);
	_paletteChanged = false;
	_broken = false;
	_curFrame = 0;
	_fileStream->seek(_offsetFrame1);
	return true;
}

void FlicDecoder::closeFile() {
	if (!dropStream())
		return;
	free(_frameBuffer);
	_frameBuffer = nullptr;
	free(_palette);
	_palette = nullptr;
	free(_chunk);
	_chunk = nullptr;
	_chunkSize = 0;
	_dirtyRects.clear();
	_width = _height = _frameCount = 0;
	_frameRate = _frameDelay = 0;
	_curFrame = 0;
	_bufferSize = 0;
}

void FlicDecoder::reset() {
	if (!_fileStream)
		return;
	_curFrame = 0;
	_fileStream->seek(_offsetFrame1);
}

bool FlicDecoder::decodeNextFrame() {
	if (!_fileStream || _broken)
		return false;
	if (_curFrame == 0)
		_startTime = g_system->getMillis();

	const uint32 frameStart = (uint32)_fileStream->pos();
	FrameChunkHeader frame;
	Common::readRecord(*_fileStream, frame);
	if (frame.type != kTypeFrame)
		return fatal("FlicDecoder::decodeFrame(): unknown main chunk type (type = 0x%02X)",
		             (uint16)frame.type);
	applyFrameHeader(frame.delay, frame.width, frame.height);
	++_curFrame;

	for (uint16 i = 0; i < frame.subChunks; ++i) {
		SubChunkHeader sub;
		Common::readRecord(*_fileStream, sub);
		if (_fileStream->eos() || sub.size < sizeof(sub) || (int64)(sub.size - sizeof(sub)) > bytesLeft()) {
			// Nothing after a broken sub-chunk can be trusted: go on after the frame chunk.
			warning("FlicDecoder::decodeFrame(): broken subchunk (size %u)", (uint32)sub.size);
			skipToChunkEnd(frameStart, frame.size);
			break;
		}
		if (!decodeSubChunk(sub.type, sub.size - sizeof(sub)))
			return false;
	}

	if (_curFrame == _frameCount + 1) {
		// The ring frame brought the picture back to frame 1: go on with frame 2.
		_curFrame = 1;
		_fileStream->seek(_offsetFrame2);
	}
	return _curFrame < _frameCount;
}

void FlicDecoder::applyFrameHeader(uint16 delay, uint16 width, uint16 height) {
	if (delay) {
		_frameDelay = delay * 100;
		_frameRate = 100000 / _frameDelay;
	}
	if (!width && !height)
		return;
	const uint32 w = width ? width : _width, h = height ? height : _height;
	// The frame buffer keeps its size from the header; a larger picture would not fit it.
	if (w > kMaxSide || h > kMaxSide || w * h > _bufferSize) {
		warning("FlicDecoder::decodeFrame(): a %ux%u frame does not fit the %u bytes of the picture", w, h,
		        _bufferSize);
		return;
	}
	if (w != _width || h != _height) {
		// The rows are laid out at the new width from here on, so every pixel moved: the rectangles noted
		// at the old size no longer describe the picture (and may reach past it).
		_dirtyRects.clear();
		_dirtyRects.add(Common::Rect(0, 0, (int16)w, (int16)h));
	}
	_width = w;
	_height = h;
}

bool FlicDecoder::decodeSubChunk(uint16 type, uint32 dataSize) {
	const byte *data = readChunk(dataSize);
	switch (type) {
		case kColor256:
			unpackPalette(data, dataSize);
			setPalette(_palette);
			_paletteChanged = true;
			break;
		case kDeltaFLC:
			decodeDeltaFLC(data, dataSize);
			break;
		case kByteRun:
			decodeByteRun(data, dataSize);
			break;
		case kPostageStamp:
			break;
		default:
			return fatal("FlicDecoder::decodeFrame(): unknown subchunk type (type = 0x%02X)", type);
	}
	return true;
}

const byte *FlicDecoder::readChunk(uint32 size) {
	if (size > _chunkSize || !_chunk) {
		free(_chunk);
		_chunk = (byte *)malloc(size ? size : 1);
		if (!_chunk)
			error("FlicDecoder: cannot allocate a chunk of %u bytes", size);
		_chunkSize = size;
	}
	// The caller has checked that the file holds the whole chunk.
	_fileStream->read(_chunk, size);
	return _chunk;
}

void FlicDecoder::skipToChunkEnd(uint32 start, uint32 size) {
	const int64 end = (int64)start + size;
	_fileStream->seek(size >= 16 && end <= _fileStream->size() ? end : _fileStream->size());
}

void FlicDecoder::copyDirtyRectsToBuffer(byte *dst, uint32 pitch) {
	for (DirtyRects::const_iterator it = _dirtyRects.begin(); it != _dirtyRects.end(); ++it)
		for (int y = it->top; y < it->bottom; ++y)
			memcpy(dst + y * pitch + it->left, _frameBuffer + y * _width + it->left, it->right - it->left);
	_dirtyRects.clear();
}

void FlicDecoder::decodeByteRun(const byte *data, uint32 size) {
	const byte *p = data, *const end = data + size;
	byte *out = _frameBuffer;
	const uint32 total = _width * _height;
	uint32 written = 0;
	while (written < total && p < end) {
		for (uint32 packets = *p++; packets; --packets) {
			if (p >= end)
				break;
			const int8 n = (int8)*p++;
			if (n > 0) {
				if (p >= end)
					break;
				const uint32 count = MIN<uint32>((uint32)n, total - written);
				memset(out + written, *p++, count);
				written += count;
			} else {
				const uint32 avail = MIN<uint32>((uint32)-n, (uint32)(end - p));
				const uint32 count = MIN<uint32>(avail, total - written);
				memcpy(out + written, p, count);
				p += avail;
				written += count;
			}
		}
	}
	_dirtyRects.clear();
	_dirtyRects.add(Common::Rect(0, 0, (int16)_width, (int16)_height));
}

void FlicDecoder::decodeDeltaFLC(const byte *data, uint32 size) {
	const byte *p = data, *const end = data + size;
	if (size < 2)
		return;
	// In locals: the picture's bytes could alias the fields.
	const uint32 width = _width, height = _height;
	byte *const frame = _frameBuffer;
	const uint16 lines = READ_LE_UINT16(p);
	p += 2;
	uint16 line = 0;
	LineStretches changed;
	for (uint32 l = 0; l < lines && p; ++l, ++line) {
		uint16 opcode;
		for (;;) {
			if (end - p < 2)
				return;
			opcode = READ_LE_UINT16(p);
			p += 2;
			const uint16 kind = opcode >> 14;
			if (kind == 0)
				break;
			if (kind == 3) {
				line = (uint16)(line - (int16)opcode);
			} else if (kind == 2 && line < height) {
				frame[line * width + width - 1] = (byte)opcode;
				_dirtyRects.add(
				    Common::Rect((int16)(width - 1), (int16)line, (int16)width, (int16)(line + 1)));
			}
		}
		byte *row = line < height ? frame + line * width : nullptr;
		p = decodeDeltaLine(row, width, opcode, p, end, changed);
		changed.noteIn(_dirtyRects, line);
	}
}

void FlicDecoder::unpackPalette(const byte *data, uint32 size) {
	if (size < 4)
		return;
	const uint16 packets = READ_LE_UINT16(data);
	if (READ_LE_UINT16(data + 2) == 0) {
		memcpy(_palette, data + 4, MIN<uint32>(768, size - 4));
		return;
	}
	const byte *p = data + 2, *const end = data + size;
	byte index = 0;
	for (uint32 i = 0; i < packets; ++i) {
		if (end - p < 2)
			return;
		index += p[0];
		const uint32 n = p[1];
		p += 2;
		for (uint32 k = 0; k < n; ++k, p += 3) {
			if (end - p < 3)
				return;
			if (index + k < 256) // packets do not wrap past the last entry
				memcpy(_palette + (index + k) * 3, p, 3);
		}
		index = (byte)(index + n);
	}
}

} // End of namespace Graphics
