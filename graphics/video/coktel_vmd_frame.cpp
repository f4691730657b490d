// The VMD frame step: the frame's parts in order (sound slices, pictures with their palettes,
// subtitles), pictures drawn by mode or through Indeo 3, and full-colour pictures turned into palette
// indices through the palette lookup with Sierra Lite dithering.
#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/file-record.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "graphics/video/coktel_vmd.h"

namespace Graphics {

namespace {

// The palette block in front of a picture: it always holds a whole palette, of which only the entries
// from first to first + last change.
struct VmdPaletteBlock {
	byte first;
	byte last;
	// The new colours start at entries[0], which goes to colour first and not to colour 0.
	byte entries[768];
};
static_assert(sizeof(VmdPaletteBlock) == 770, "a palette block");

// A row of 16-bit pixels (5 bits each of red, green and blue from bit 10 down) as YUV triples; black
// tells which pixels are black or of zero luma.
void row16ToYUV(const byte *src, byte *yuv, byte *black, int16 width) {
	for (int16 x = 0; x < width; ++x, src += 2, yuv += 3) {
		const uint16 data = READ_LE_UINT16(src);
		// Five bits become eight by shifting alone, so full intensity 31 gives 248 and not 255.
		const byte r = (byte)(((data >> 10) & 0x1F) << 3);
		const byte g = (byte)(((data >> 5) & 0x1F) << 3);
		const byte b = (byte)((data & 0x1F) << 3);
		PaletteLUT::RGB2YUV(r, g, b, yuv[0], yuv[1], yuv[2]);
		// Bit 15 is no part of the colour, so 0x8000 counts as black just as 0 does.
		black[x] = yuv[0] == 0 || (data & 0x7FFF) == 0;
	}
}

// A row of 24-bit pixels stored blue, green, red.
void row24ToYUV(const byte *src, byte *yuv, byte *black, int16 width) {
	for (int16 x = 0; x < width; ++x, src += 3, yuv += 3) {
		PaletteLUT::RGB2YUV(src[2], src[1], src[0], yuv[0], yuv[1], yuv[2]);
		black[x] = yuv[0] == 0 || (src[0] | src[1] | src[2]) == 0;
	}
}

// Turns a full-colour picture into palette indices with a fresh Sierra Lite ditherer, two rows at a
// time; black pixels and those of zero luma become colour 0 (they still pass their error on).
void ditherPicture(byte *dest, uint32 destPitch, const byte *src, uint32 srcStride, int16 width, int16 height,
                   PaletteLUT *lut, void (*toYUV)(const byte *, byte *, byte *, int16)) {
	SierraLight dither(width, lut);
	// One allocation holds two YUV rows of 3 x width bytes and two rows of black flags of width
	// bytes: 8 x width in all, or 2560 bytes for 320 pixels.
	byte *yuv = (byte *)malloc((size_t)width * 8);
	if (!yuv)
		error("Vmd: Out of memory for the colour conversion");
	byte *yuv2 = yuv + (size_t)width * 3, *black = yuv2 + (size_t)width * 3, *black2 = black + width;
	int16 row = 0;
	for (; row + 1 < height; row += 2, dest += 2 * destPitch, src += 2 * srcStride) {
		toYUV(src, yuv, black, width);
		toYUV(src + srcStride, yuv2, black2, width);
		dither.ditherLines(yuv, dest, yuv2, dest + destPitch, width);
		for (int16 x = 0; x < width; ++x) {
			if (black[x])
				dest[x] = 0;
			if (black2[x])
				dest[destPitch + x] = 0;
		}
	}
	// An odd height leaves one row without a partner: of 5 rows, 0 to 3 go in pairs and row 4
	// alone.
	if (row < height) {
		toYUV(src, yuv, black, width);
		dither.ditherLine(yuv, dest, width);
		for (int16 x = 0; x < width; ++x)
			if (black[x])
				dest[x] = 0;
	}
	free(yuv);
}

} // End of anonymous namespace

CoktelVideo::State Vmd::processFrame(uint16 frame) {
	State state;
	seekToFrame(frame, SEEK_SET);
	state.flags = kStateNoVideoData;
	// Impossible corners to start from, so that the first picture drawn sets the rectangle through
	// MIN and MAX. If left or top is still 0x7FFF after the parts, the rectangle is emptied.
	state.left = state.top = 0x7FFF;
	state.right = state.bottom = 0;
	if (!_vidMem)
		setVideoMemory();
	forgetDeletedSound();

	// Slices only ask for the start; playback begins after the loop, once all slices of this frame
	// are queued.
	bool startSound = false;
	// Every frame has the same number of part slots. A separator moves nothing in the stream and
	// the loop goes on to the next slot. Without a frame table, or for a frame outside it, no part
	// is played.
	for (uint32 i = 0; _frames && frame < _framesCount && i < _partsPerFrame; ++i) {
		const Part &part = _frames[frame].parts[i];
		// Each part that takes up bytes ends by skipping to start + size, however much its reader
		// consumed, so a part that is refused or only half read cannot shift the ones after it.
		// The sum is made in 64 bits so that a huge size does not wrap.
		const uint64 start = (uint64)(uint32)_stream->pos();
		if (part.type == kPartTypeAudio) {
			soundPart(part, startSound);
			skipTo(start + part.size);
		} else if (part.type == kPartTypeVideo && !_hasVideo) {
			warning("Vmd::processFrame(): Header claims there's no video, but video found (%d)",
			        (int)part.size);
			skipTo(start + part.size);
		} else if (part.type == kPartTypeVideo) {
			readPicturePart(part, state);
			skipTo(start + part.size);
		} else if (part.type == kPartTypeFile || part.type == 4) {
			skipTo(start + part.size);
		} else if (part.type == kPartTypeSubtitle) {
			state.flags |= kStateSpeech;
			state.speechId = (int16)part.id;
			skipTo(start + part.size);
		} else if (part.type != kPartTypeSeparator) {
			warning("Vmd::processFrame(): Unknown frame part type %d, size %d (%d of %d)", part.type,
			        (int)part.size, i + 1, _partsPerFrame);
			skipTo(start + part.size);
		}
	}
	// Running into the end of the film must not leave an error behind for the next frame's reads.
	_stream->clearErr();

	if (startSound && _soundEnabled) {
		// Without a queue to play, the state drops to 0, so later slices no longer ask for a
		// start.
		if (_hasSound && _audioStream)
			playSound();
		else
			_soundState = 0;
	}

	if (_framesCount == frame + 1 && _soundState == 2)
		stopSound();

	if (state.left == 0x7FFF || state.top == 0x7FFF)
		state.left = state.top = state.right = state.bottom = 0;
	return state;
}

// With sound disabled nothing is read here; processFrame skips the part's bytes. A start is
// requested only while _soundState is 1, and a request made by an earlier part of the frame is
// kept.
void Vmd::soundPart(const Part &part, bool &startSound) {
	switch (part.flags) {
		case 1:
			if (_soundEnabled) {
				filledSoundSlice(part.size);
				startSound = startSound || _soundState == 1;
			}
			break;
		case 2:
			if (_soundEnabled) {
				const uint32 mask = _stream->readUint32LE();
				// The mask just read is counted in the part's size, so its 4 bytes come off before
				// the slices share the rest.
				filledSoundSlices(part.size >= 4 ? part.size - 4 : 0, mask);
				startSound = startSound || _soundState == 1;
			}
			break;
		case 3:
			if (_soundEnabled) {
				// The length comes from the film's nominal slice and not from the part: 1000
				// samples of 2 bytes give 2000 bytes of silence.
				emptySoundSlice((uint32)(_soundDataSize * _soundBytesPerSample));
				startSound = startSound || _soundState == 1;
			}
			break;
		case 4:
			warning("Vmd::processFrame(): TODO: Addy 5 sound type 4 (%d)", (int)part.size);
			disableSound();
			break;
		default:
			warning("Vmd::processFrame(): Unknown sound type %d", part.flags);
			break;
	}
}

// Takes the palette first, then reads the picture into _frameData, has renderFrame draw it and
// widens the state's rectangle by it. A palette stays in effect even when the picture behind it is
// refused.
void Vmd::readPicturePart(const Part &part, State &state) {
	state.flags &= ~kStateNoVideoData;
	uint32 size = part.size;
	if (part.flags & 0x02) {
		// A block cut short by the end of the file ends in black.
		VmdPaletteBlock block;
		Common::readRecord(*_stream, block);
		// The copy stops at the end of the palette: first 250 and last 9 ask for 30 bytes, but
		// only 768 - 750 = 18 are left.
		const uint32 count = MIN<uint32>(((uint32)block.last + 1) * 3, 768 - (uint32)block.first * 3);
		memcpy(_palette + block.first * 3, block.entries, count);
		state.flags |= kStatePalette;
		// The part's size includes the whole palette block however few colours change: a part of
		// 1000 bytes leaves 230 for the picture.
		size = size > sizeof(block) ? size - (uint32)sizeof(block) : 0;
	}
	if (size > _frameDataSize) {
		warning("Vmd::processFrame(): Picture of %u bytes does not fit the frame buffer", size);
		return;
	}
	// The decoders are bounded by the bytes really read, which may be fewer than size at the end
	// of the film.
	_frameDataLen = _stream->read(_frameData, size);

	int16 left = part.left, top = part.top, right = part.right, bottom = part.bottom;
	if (!renderFrame(left, top, right, bottom))
		return;
	// The film's own modes give columns in file units, which are scaled down to pixels: with a
	// divisor of 2, columns 0 to 639 become 0 to 319.
	if (!_externalCodec) {
		left = preScaleX(left);
		right = preScaleX(right);
	}
	state.left = MIN(state.left, left);
	state.top = MIN(state.top, top);
	state.right = MAX(state.right, right);
	state.bottom = MAX(state.bottom, bottom);
}

bool Vmd::renderFrame(int16 &left, int16 &top, int16 &right, int16 &bottom) {
	if (!_frameData || !_vidMem || _width < 1 || _height < 1)
		return false;
	if (left < 0 || top < 0 || right < 0 || bottom < 0)
		return true;
	// Right and bottom are inclusive: columns 10 to 19 are 10 pixels.
	const int width = right - left + 1;
	const int height = bottom - top + 1;
	if (width <= 0 || height <= 0)
		return true;
	// drawPicture takes a mode byte off the length, which would wrap around for an empty picture.
	if (_frameDataLen == 0)
		return false;
	// Indeo 3 is recognised by the data itself and so must be tested before the first byte is
	// taken for a mode.
	if (Indeo3::isIndeo3(_frameData, _frameDataLen))
		return renderIndeo3(left, top, right, bottom);
	if (_externalCodec) {
		warning("Unknown external codec");
		return false;
	}
	drawPicture(left, top, width, height);
	return true;
}

bool Vmd::renderIndeo3(int16 left, int16 top, int16 &right, int16 &bottom) {
	if (!_codec)
		return false;
	const int scale = _doubleMode ? 2 : 1;
	if (!_codec->decompressFrame(_frameData, _frameDataLen, _vidBuffer, (uint16)((right - left + 1) * scale),
	                             (uint16)((bottom - top + 1) * scale)))
		return false;
	const int width = _width * scale, height = _height * scale;
	// The rectangle is set before the test against the frame buffer, so the caller gets the film's
	// size even when nothing is copied.
	right = (int16)(left + width - 1);
	bottom = (int16)(top + height - 1);
	if (left >= _vidMemWidth || top >= _vidMemHeight)
		return true;
	// Only the drawn part is clipped; the source row stays width bytes long, which keeps the rows
	// aligned.
	renderBlockWhole(_vidMem + (uint32)_vidMemWidth * top + left, _vidBuffer, _vidBufferSize,
	                 MIN<int>(width, _vidMemWidth - left), MIN<int>(height, _vidMemHeight - top),
	                 _vidMemWidth, width);
	return true;
}

void Vmd::drawPicture(int16 left, int16 top, int width, int height) {
	const byte *data = _frameData;
	uint32 len = _frameDataLen - 1;
	// The first byte is the mode in its low 7 bits, with 0x80 set when the data after it is LZ77
	// packed.
	byte type = *data++;

	// Full-colour pictures are built in their own buffer, relative to the film, then converted.
	byte *base;
	uint32 baseSize;
	int destX, destY, pitch, heightLimit;
	if (_blitMode != 0) {
		destX = postScaleX((int16)(left - _x));
		destY = top - _y;
		pitch = postScaleX(_width);
		heightLimit = _height;
		base = _vidMemBuffer;
		baseSize = _vidMemBufferSize;
	} else {
		destX = left;
		destY = top;
		pitch = _vidMemWidth;
		heightLimit = _vidMemHeight;
		base = _vidMem;
		baseSize = (uint32)_vidMemWidth * _vidMemHeight;
	}
	// Only the top left corner is tested here; what reaches past the other edges is clipped below.
	if (destX < 0 || destY < 0 || destX >= pitch || destY >= heightLimit)
		return;
	const uint32 destOffset = (uint32)pitch * destY + destX;
	byte *dest = base + destOffset;

	if (type & 0x80) {
		type &= 0x7F;
		// Rows as wide as the buffer follow each other without gaps, so mode 2 can be unpacked
		// straight into place, bounded by what is left of the buffer. Other packed pictures go
		// through _vidBuffer.
		if (type == 2 && postScaleX((int16)width) == pitch) {
			deLZ77(dest, baseSize - destOffset, data, len);
			blitRect(left, top, dest, (int16)width, (int16)height);
			return;
		}
		len = deLZ77(_vidBuffer, _vidBufferSize, data, len);
		data = _vidBuffer;
	}

	const int rowBytes = postScaleX((int16)width);
	// Drawing is clipped but the source keeps its row length: with a pitch of 640, a row of 100
	// bytes at column 600 draws 40 and passes over 60.
	const int drawWidth = MAX(0, MIN(rowBytes, pitch - destX));
	const int drawHeight = MAX(0, MIN(height, heightLimit - destY));
	if (type == 3)
		renderBlockRLE(dest, data, len, drawWidth, drawHeight, (uint16)pitch, rowBytes);
	else
		renderBlock(type, dest, data, len, drawWidth, drawHeight, (uint16)pitch, rowBytes);
	blitRect(left, top, dest, (int16)width, (int16)height);
}

void Vmd::blitRect(int16 left, int16 top, const byte *src, int16 width, int16 height) {
	if (_blitMode == 0 || !_palLUT)
		return;
	// The palette picture sits at the rectangle's absolute place; both sides are clipped.
	const int x = preScaleX(left);
	if (x >= _vidMemWidth || top >= _vidMemHeight)
		return;
	const int srcX = postScaleX((int16)(left - _x));
	const int srcY = top - _y;
	// The smallest of three limits in pixels: the picture, the room right of x in the frame
	// buffer, and the rest of the film's row. With 2 bytes per pixel, a row of 640 bytes and srcX
	// 600, that rest is 20.
	const int pixels =
	    MIN<int>(MIN<int>(preScaleX(width), _vidMemWidth - x), (postScaleX(_width) - srcX) / _bytesPerPixel);
	const int rows = MIN<int>(MIN<int>(height, _vidMemHeight - top), _height - srcY);
	if (pixels <= 0 || rows <= 0)
		return;
	blit(_vidMem + (uint32)_vidMemWidth * top + x, src, (int16)pixels, (int16)rows);
}

// The pitch is the film's row in pixels, not the rectangle's, because src points into the buffer
// of the whole film; the two converters turn it into bytes.
void Vmd::blit(byte *dest, const byte *src, int16 width, int16 height) {
	if (_blitMode == 1)
		blit16(dest, src, preScaleX(_width), width, height);
	else if (_blitMode == 2)
		blit24(dest, src, preScaleX(_width), width, height);
}

void Vmd::blit16(byte *dest, const byte *src, int16 srcPitch, int16 width, int16 height) {
	ditherPicture(dest, _vidMemWidth, src, (uint32)srcPitch * 2, width, height, _palLUT, row16ToYUV);
}

void Vmd::blit24(byte *dest, const byte *src, int16 srcPitch, int16 width, int16 height) {
	ditherPicture(dest, _vidMemWidth, src, (uint32)srcPitch * 3, width, height, _palLUT, row24ToYUV);
}

void Vmd::renderBlockRLE(byte *dest, const byte *src, uint32 srcLen, int width, int height, uint16 destPitch,
                         int srcWidth) {
	uint32 pos = 0;
	for (int row = 0; row < height; ++row, dest += destPitch) {
		int pixels = 0;
		// A row is read up to srcWidth even where it is no longer drawn, otherwise the next row
		// would begin in the middle of this one's codes.
		while (pixels < srcWidth) {
			if (pos >= srcLen)
				return;
			const byte c = src[pos++];
			if (!(c & 0x80)) {
				// Skipped pixels keep what the buffer already shows: code 0x04 leaves 5 of them
				// alone.
				pixels += c + 1;
				continue;
			}
			const int n = (c & 0x7F) + 1;
			const int copy = MAX(0, MIN(n, width - pixels));
			byte *d = dest + MIN(pixels, width);
			// The marker is told from pixels by its value alone, so a run of plain pixels cannot
			// begin with 0xFF.
			if (pos < srcLen && src[pos] == 0xFF) {
				deRLE(d, src, srcLen, pos, copy, n);
			} else {
				const uint32 avail = srcLen - pos;
				memcpy(d, src + pos, MIN<uint32>(copy, avail));
				pos += MIN<uint32>(n, avail);
			}
			pixels += n;
		}
	}
}

void Vmd::deRLE(byte *dest, const byte *src, uint32 srcLen, uint32 &pos, int destLen, int srcCount) {
	++pos; // the 0xFF marker
	int written = 0;
	// An odd run starts with one single pixel. A run of 7 may read A, then 0x02 B C, then 0x81 D
	// E, and gives A BCBC DE.
	if (srcCount & 1) {
		if (pos >= srcLen)
			return;
		const byte b = src[pos++];
		if (written < destLen)
			dest[written++] = b;
	}
	const int pairs = srcCount / 2;
	for (int done = 0; done < pairs;) {
		if (pos >= srcLen)
			return;
		const byte k = src[pos++];
		if (k & 0x80) {
			const int count = k & 0x7F;
			// Reading is bounded by the source and writing by destLen; pos moves past all the
			// pairs, including those clipped away.
			const uint32 bytes = MIN<uint32>(2 * count, srcLen - pos);
			const int copy = MIN<int>((int)bytes, destLen - written);
			if (copy > 0) {
				memcpy(dest + written, src + pos, copy);
				written += copy;
			}
			pos += bytes;
			done += count;
			continue;
		}
		if (pos + 2 > srcLen) {
			// Half a pair is dropped, and with pos at the end renderBlockRLE stops at its next
			// code.
			pos = srcLen;
			return;
		}
		const byte b0 = src[pos], b1 = src[pos + 1];
		pos += 2;
		const int fill = MIN(2 * k, destLen - written);
		for (int j = 0; j < fill; ++j)
			dest[written++] = (j & 1) ? b1 : b0;
		done += k;
	}
}

} // End of namespace Graphics
