// The IMD frame step: the frame record's codes, the sound slices, the picture block with its palette,
// LZ77 packing and block renderers.
#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "graphics/video/coktel_video.h"

namespace Graphics {

// Plays one frame record: optional coordinates, a sound command, a palette, then a picture or a
// jump to another record, which goes round the loop again. The stream must stand at the record of
// _curFrame; any other frame is sought first. The returned state tells which rectangle was touched
// and what happened.
CoktelVideo::State Imd::processFrame(uint16 frame) {
	State state;
	if (!_stream || frame >= _framesCount || _broken) {
		state.flags = kStateBreak;
		return state;
	}
	if (frame != _curFrame) {
		state.flags |= kStateSeeked;
		if (!seekTo(frame, SEEK_SET, false)) {
			state.flags = kStateBreak;
			return state;
		}
	}
	if (!_vidMem)
		setVideoMemory();
	// Must come before any sound command is handled, or a slice could be queued on a stream the
	// mixer has already deleted.
	forgetDeletedSound();

	state.left = _x;
	state.top = _y;
	state.right = (int16)(_x + _width - 1);
	state.bottom = (int16)(_y + _height - 1);

	bool startSound = false;
	bool hasNextCmd = false;
	// A record may jump on, but a film whose jumps go round in a circle must still end the step.
	uint32 jumps = 0;
	do {
		// The first frame keeps the whole film as its rectangle.
		if (frame != 0)
			takeFrameCoords(frame, state);
		uint16 cmd = readCommand();
		if (skipEndOfRecord(cmd)) {
			state.flags = kStateBreak;
			// This goes on to the loop's test. In the first record hasNextCmd is still false and
			// the step ends; after a jump it is true and reading continues.
			continue;
		}
		if (_audioStream)
			cmd = soundCommand(cmd, hasNextCmd, startSound);
		if (cmd == 0xFFF4) {
			_stream->skip(2);
			_stream->read(_palette, 768);
			state.flags |= kStatePalette;
			cmd = _stream->readUint16LE();
		}
		hasNextCmd = pictureOrJump(cmd, frame, jumps, state);
	} while (hasNextCmd && !_stream->eos());

	// Started only after the loop, when the first slices are in the queue.
	if (startSound && _soundEnabled && _audioStream)
		playSound();

	// A jump has set _curFrame to its target, so play goes on with the frame after the target.
	++_curFrame;
	if (_curFrame >= _framesCount && _soundState == 2)
		stopSound();
	return state;
}

// The mixer deletes the queue when its channel ends, as playSound asked it to, so the pointer is
// dropped without a delete.
void Imd::forgetDeletedSound() {
	if (_soundState == 2 && !_mixer->isSoundHandleActive(_soundHandle)) {
		_audioStream = nullptr;
		_soundState = 0;
	}
}

// The frame's own rectangle is taken last and so wins over the standard one, though both flags may
// be set. Right and bottom are inclusive: a left of 10 and a width of 20 give a right of 29.
void Imd::takeFrameCoords(uint16 frame, State &state) const {
	if (_stdX != -1) {
		state.left = _stdX;
		state.top = _stdY;
		state.right = (int16)(_stdX + _stdWidth - 1);
		state.bottom = (int16)(_stdY + _stdHeight - 1);
		state.flags |= kStateStdCoords;
	}
	if (_frameCoords && _frameCoords[frame].left != -1) {
		state.left = _frameCoords[frame].left;
		state.top = _frameCoords[frame].top;
		state.right = _frameCoords[frame].right;
		state.bottom = _frameCoords[frame].bottom;
		state.flags |= kStateFrameCoords;
	}
}

uint16 Imd::readCommand() {
	const uint16 cmd = _stream->readUint16LE();
	if (cmd != 0xFFF0)
		return cmd;
	_stream->skip(2);
	return _stream->readUint16LE();
}

// 0xFFF1 ends the record with nothing after it; 0xFFF2 and 0xFFF3 are followed by a 16-bit or
// 32-bit count of bytes to pass over.
bool Imd::skipEndOfRecord(uint16 cmd) {
	if (cmd == 0xFFF2)
		_stream->skip(_stream->readUint16LE());
	else if (cmd == 0xFFF3)
		_stream->skip(_stream->readUint32LE());
	return cmd == 0xFFF1 || cmd == 0xFFF2 || cmd == 0xFFF3;
}

// Returns the command that follows the sound. A record without a sound command gets a slice of
// silence, which keeps the queue at one slice per frame, as getFrameWaitTime assumes. After a jump
// hasNextCmd is true and the sound is passed over, because the record that jumped has already had
// its slice.
uint16 Imd::soundCommand(uint16 cmd, bool hasNextCmd, bool &startSound) {
	if (cmd == 0xFF00) {
		nextSoundSlice(hasNextCmd);
		return _stream->readUint16LE();
	}
	if (cmd == 0xFF01) {
		startSound = initialSoundSlice(hasNextCmd) || startSound;
		return _stream->readUint16LE();
	}
	emptySoundSlice(hasNextCmd);
	return cmd;
}

// True only when a jump was taken. frame is changed along with _curFrame, so the next round looks
// up the target's coordinates. Otherwise the command is itself the picture's size, or 0xFFFC puts
// a 32-bit size after it; two bytes are added either way, so 1000 reads 1002.
bool Imd::pictureOrJump(uint16 cmd, uint16 &frame, uint32 &jumps, State &state) {
	if (cmd == 0xFFFD) {
		const uint16 target = _stream->readUint16LE();
		if (!_framePos || target >= _framesCount || jumps >= _framesCount)
			return false;
		++jumps;
		_curFrame = frame = target;
		_stream->seek(_framePos[target]);
		state.flags |= kStateJump;
		return true;
	}
	if (cmd == 0xFFFC) {
		state.flags |= kStateLongData;
		videoData(_stream->readUint32LE() + 2, state);
	} else if (cmd != 0) {
		videoData((uint32)cmd + 2, state);
	} else {
		state.flags |= kStateNoVideoData;
	}
	return false;
}

void Imd::playSound() {
	_mixer->playInputStream(Audio::Mixer::kSoundEffects, &_soundHandle, _audioStream, -1, 255, 0,
	                        DisposeAfterUse::YES, false, false);
	_framesToSkip = 0;
	_soundState = 2;
	// An inactive handle right after the start means the mixer did not keep the queue; it is
	// treated as deleted.
	if (!_mixer->isSoundHandleActive(_soundHandle)) {
		_audioStream = nullptr;
		_soundState = 0;
	}
}

// For a playing queue only. Stopping the channel makes the mixer delete the queue, so the pointer
// must not be used afterwards.
void Imd::stopSound() {
	_audioStream->finish();
	_mixer->stopHandle(_soundHandle);
	_audioStream = nullptr;
	_soundState = 0;
}

void Imd::videoData(uint32 size, State &state) {
	if (size > _frameDataSize + 500) {
		warning("Imd::videoData(): Picture of %u bytes does not fit the frame buffer", size);
		_stream->skip(size);
		return;
	}
	_frameDataLen = _stream->read(_frameData, size);
	// Clears what a short read left of the previous picture. _frameDataLen still counts only the
	// bytes that arrived.
	if (_frameDataLen < size)
		memset(_frameData + _frameDataLen, 0, size - _frameDataLen);
	state.flags |= renderFrame(state.left, state.top, state.right, state.bottom);
	state.flags |= _frameData[0];
}

// The data is a type byte, then with bit 0x10 a palette block of 49 bytes, then the pixels,
// LZ77-packed if bit 0x80 is set. Returns 0x10 when the palette changed, else 0.
uint32 Imd::renderFrame(int16 left, int16 top, int16 right, int16 bottom) {
	if (!_frameData || !_vidMem || _width < 1 || _height < 1 || _frameDataLen < 1)
		return 0;
	// A rectangle off the top or left of the frame buffer, or an empty one, is not drawn.
	if (left < 0 || top < 0 || right < left || bottom < top)
		return 0;
	const int width = right - left + 1;
	const int height = bottom - top + 1;

	const byte *data = _frameData;
	uint32 len = _frameDataLen;
	byte type = *data++;
	--len;
	uint32 retVal = 0;
	if (type & 0x10) {
		if (len < 49)
			return 0;
		const byte index = data[0];
		// The block always takes 49 bytes, but fewer colours may be used: a first index of 250
		// copies (255 - 250) * 3 = 15 bytes, which keeps the copy inside the palette.
		const uint32 count = MIN<uint32>((255 - index) * 3, 48);
		memcpy(_palette + index * 3, data + 1, count);
		data += 49;
		len -= 49;
		type ^= 0x10;
		retVal = 0x10;
	}
	// Tested only now, so that a picture outside the buffer still delivers its palette.
	if (left >= _vidMemWidth || top >= _vidMemHeight)
		return retVal;

	const uint32 destOffset = (uint32)_vidMemWidth * top + left;
	byte *dest = _vidMem + destOffset;
	if (type & 0x80) {
		type &= 0x7F;
		// Plain rows as wide as the buffer follow each other there just as in the data, so they
		// can be unpacked straight into place.
		if (type == 2 && width == _vidMemWidth) {
			deLZ77(dest, (uint32)_vidMemWidth * _vidMemHeight - destOffset, data, len);
			return retVal;
		}
		len = deLZ77(_vidBuffer, _vidBufferSize + 500, data, len);
		data = _vidBuffer;
	}

	// Only the drawn size is clipped; the full width goes along as the length of a source row. A
	// rectangle from 300 to 339 in a buffer 320 wide draws 20 pixels of every 40.
	const int drawWidth = MAX(0, MIN<int>(width, _vidMemWidth - left));
	const int drawHeight = MAX(0, MIN<int>(height, _vidMemHeight - top));
	renderBlock(type, dest, data, len, drawWidth, drawHeight, _vidMemWidth, width);
	return retVal;
}

// The test for 0x42 must come before the one for the low four bits, which are 2 there as well.
void Imd::renderBlock(byte type, byte *dest, const byte *src, uint32 srcLen, int width, int height,
                      uint16 destPitch, int srcWidth) {
	if (type == 1)
		renderBlockSparse(dest, src, srcLen, width, height, destPitch, srcWidth);
	else if (type == 2)
		renderBlockWhole(dest, src, srcLen, width, height, destPitch, srcWidth);
	else if (type == 0x42)
		renderBlockWhole4X(dest, src, srcLen, width, height, destPitch, srcWidth);
	else if ((type & 0x0F) == 2)
		renderBlockWhole2Y(dest, src, srcLen, width, height, destPitch, srcWidth);
	else
		renderBlockSparse2Y(dest, src, srcLen, width, height, destPitch, srcWidth);
}

void Imd::renderBlockWhole(byte *dest, const byte *src, uint32 srcLen, int width, int height,
                           uint16 destPitch, int srcWidth) {
	uint32 pos = 0;
	for (int row = 0; row < height && pos < srcLen; ++row, pos += srcWidth, dest += destPitch)
		memcpy(dest, src + pos, MIN<uint32>(width, srcLen - pos));
}

void Imd::renderBlockWhole4X(byte *dest, const byte *src, uint32 srcLen, int width, int height,
                             uint16 destPitch, int srcWidth) {
	uint32 pos = 0;
	for (int row = 0; row < height && pos < srcLen; ++row, pos += srcWidth, dest += destPitch) {
		const byte *s = src + pos;
		// Each byte gives four pixels, the last group cut at the edge: a width of 10 is written as
		// 4, 4 and 2.
		for (int x = 0; x < width && s < src + srcLen; x += 4, ++s)
			memset(dest + x, *s, MIN(4, width - x));
	}
}

void Imd::renderBlockWhole2Y(byte *dest, const byte *src, uint32 srcLen, int width, int height,
                             uint16 destPitch, int srcWidth) {
	uint32 pos = 0;
	for (int row = 0; row < height && pos < srcLen; row += 2, pos += srcWidth, dest += 2 * destPitch) {
		const uint32 n = MIN<uint32>(width, srcLen - pos);
		memcpy(dest, src + pos, n);
		// An odd height leaves the last source row without a second line: 5 lines use 3 rows.
		if (row + 1 < height)
			memcpy(dest + destPitch, src + pos, n);
	}
}

namespace {

// One row of sparse runs; the copied runs go to dest and, when dest2 is not null, to dest2 as well.
// Returns false when the data ran out.
bool sparseRow(byte *dest, byte *dest2, const byte *src, uint32 srcLen, uint32 &pos, int width,
               int srcWidth) {
	int pixels = 0;
	while (pixels < srcWidth) {
		if (pos >= srcLen)
			return false;
		const byte c = src[pos++];
		// With the top bit set, the low bits plus one count the pixels that follow; otherwise they
		// count pixels to leave as the previous frame had them. 0x83 copies 4 and 0x03 passes over
		// 4.
		if (c & 0x80) {
			const int n = MIN((c & 0x7F) + 1, srcWidth - pixels);
			// Only the part inside the drawn width is copied, but the whole run is consumed, or
			// the next row would start at the wrong byte. With width 20, srcWidth 40 and 18 pixels
			// done, a run of 6 copies 2 and moves pos by 6.
			const int copy = MIN<int>(MAX(0, MIN(n, width - pixels)), (int)(srcLen - pos));
			if (copy > 0) {
				memcpy(dest + pixels, src + pos, copy);
				if (dest2)
					memcpy(dest2 + pixels, src + pos, copy);
			}
			pos += MIN<uint32>(n, srcLen - pos);
			pixels += n;
		} else {
			pixels += c + 1;
		}
	}
	return true;
}

} // End of anonymous namespace

void Imd::renderBlockSparse(byte *dest, const byte *src, uint32 srcLen, int width, int height,
                            uint16 destPitch, int srcWidth) {
	// Rows carry no stored length, so pos has to run on from one row to the next.
	uint32 pos = 0;
	for (int row = 0; row < height; ++row, dest += destPitch)
		if (!sparseRow(dest, nullptr, src, srcLen, pos, width, srcWidth))
			return;
}

void Imd::renderBlockSparse2Y(byte *dest, const byte *src, uint32 srcLen, int width, int height,
                              uint16 destPitch, int srcWidth) {
	uint32 pos = 0;
	for (int row = 0; row < height; row += 2, dest += 2 * destPitch)
		if (!sparseRow(dest, row + 1 < height ? dest + destPitch : nullptr, src, srcLen, pos, width,
		               srcWidth))
			return;
}

// Unpacks into dest and returns the bytes written, at most destLen and fewer if the data ends
// early. The data starts with its unpacked size; the two marks after it, if present, switch on
// longer copies.
uint32 Imd::deLZ77(byte *dest, uint32 destLen, const byte *src, uint32 srcLen) {
	if (srcLen < 4)
		return 0;
	const uint32 size = READ_LE_UINT32(src);
	uint32 pos = 4;
	bool extended = false;
	if (srcLen >= 8 && READ_LE_UINT16(src + 4) == 0x1234 && READ_LE_UINT16(src + 6) == 0x5678) {
		extended = true;
		pos = 8;
	}
	byte ring[4096];
	memset(ring, 0, sizeof(ring));
	uint32 ringPos = extended ? 273 : 4078;
	// Copies may refer to the ring before anything was written there, so its starting contents are
	// part of the format.
	memset(ring, 0x20, ringPos);

	const uint32 limit = MIN(size, destLen);
	uint32 out = 0;
	while (out < limit && pos < srcLen) {
		byte cmd = src[pos++];
		// The bits of cmd, lowest first, describe eight items: 1 is a single byte, 0 a copy out of
		// the ring.
		for (int i = 0; i < 8 && out < limit; ++i, cmd >>= 1) {
			if (cmd & 1) {
				if (pos >= srcLen)
					return out;
				const byte b = src[pos++];
				dest[out++] = b;
				ring[ringPos] = b;
				ringPos = (ringPos + 1) & 0xFFF;
				continue;
			}
			if (pos + 2 > srcLen)
				return out;
			const uint16 r = READ_LE_UINT16(src + pos);
			pos += 2;
			// The low byte and the top four bits form the offset, the four bits between them the
			// length less 3: 0xF2EE means offset 0xFEE and length 5.
			uint32 offset = (r & 0xFF) | ((r >> 4) & 0xF00);
			uint32 length = ((r >> 8) & 0x0F) + 3;
			// The longest plain length announces another byte here: 40 makes it 58, and 255 the
			// maximum of 273.
			if (extended && length == 18) {
				if (pos >= srcLen)
					return out;
				length = src[pos++] + 18;
			}
			// Goes byte by byte because a copy may run into bytes it has just written: an offset
			// one behind ringPos repeats the last byte.
			for (uint32 j = 0; j < length && out < limit; ++j) {
				const byte b = ring[offset];
				dest[out++] = b;
				ring[ringPos] = b;
				offset = (offset + 1) & 0xFFF;
				ringPos = (ringPos + 1) & 0xFFF;
			}
		}
	}
	return out;
}

void Imd::unsignedToSigned(byte *buffer, uint32 length) {
	// Flipping the top bit moves the middle from 0x80 to 0.
	for (uint32 i = 0; i < length; ++i)
		buffer[i] ^= 0x80;
}

// Takes over the buffer, which must come from malloc or calloc because an empty one is released
// here with free.
void Imd::queueSlice(byte *buffer, uint32 length) {
	if (length == 0) {
		free(buffer);
		return;
	}
	_audioStream->queueBuffer(buffer, length, DisposeAfterUse::YES, 0);
}

bool Imd::initialSoundSlice(bool hasNextCmd) {
	const uint32 length = (uint32)_soundSliceSize * (uint32)_soundSlicesCount;
	if (hasNextCmd || !_soundEnabled) {
		_stream->skip(length);
		return false;
	}
	byte *buffer = (byte *)malloc(length ? length : 1);
	// If the file ends early, the rest of the slice is silence once converted.
	memset(buffer, 0x80, length);
	_stream->read(buffer, length);
	unsignedToSigned(buffer, length);
	queueSlice(buffer, length);
	// True only for a queue not yet started, so a playing one is not handed to the mixer twice.
	return _soundState == 1;
}

void Imd::nextSoundSlice(bool hasNextCmd) {
	const uint32 length = (uint32)_soundSliceSize;
	if (hasNextCmd || !_soundEnabled) {
		_stream->skip(length);
		return;
	}
	byte *buffer = (byte *)malloc(length);
	memset(buffer, 0x80, length);
	_stream->read(buffer, length);
	unsignedToSigned(buffer, length);
	queueSlice(buffer, length);
}

void Imd::emptySoundSlice(bool hasNextCmd) {
	if (hasNextCmd || !_soundEnabled)
		return;
	const uint32 length = (uint32)_soundSliceSize;
	// Zero is already silence in signed samples, so no conversion is needed.
	queueSlice((byte *)calloc(length, 1), length);
}

} // End of namespace Graphics
