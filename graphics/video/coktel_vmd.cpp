// The VMD reader: header and the picture and sound properties it states, the frame table with its
// parts, the embedded files, seeking, moving the film and the double-size codec mode.
#include "graphics/video/coktel_vmd.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "core/file-record.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Graphics {

namespace {

// Reads a VMD film from a seekable stream into the fields inherited from Imd, then serves frame
// stepping, seeking, part coordinates and embedded files from a frame table held in memory.
// Loading runs in a fixed order, since each step relies on fields taken from the header: header,
// picture properties, sound, frame table, embedded files; a failure at one of these checks unloads
// the film again. The stream position is shared by loading, seeking and file extraction, so code
// that moves it must know who reads next. Double mode and repositioning change the loaded buffers
// and coordinates in place.
const uint16 kHeaderSizeFull = 814;      // with the palette
const uint16 kHeaderSizeShort = 50;      // without it
const uint32 kFourCCIndeo3 = 0x69763332; // "iv32"
const uint32 kMaxHeaderBufferSize = 0x100000;
// The largest film the reader takes, in pixels; the real ones are at most 640x480.
const uint32 kMaxPixels = 1u << 22;

// The file header up to the palette, which only the full header holds.
struct VmdHeader {
	Common::LE16 headerSize;
	Common::LE16 handle; // with version bit 2: bytes per pixel - 1 in the low byte
	Common::LE16 version;
	Common::LE16 framesCount;
	Common::LEInt16 x, y, width, height;
	Common::LE16 flags;
	Common::LE16 partsPerFrame;
	Common::LE32 firstFramePos;
	// Read big-endian so that the four characters compare in reading order with a constant such as
	// kFourCCIndeo3.
	Common::BE32 videoCodec;
};
static_assert(sizeof(VmdHeader) == 28, "the VMD header before its palette");

// The file header after the palette: the buffer sizes, the sound and where the frame table is.
struct VmdHeaderTail {
	Common::LE32 frameDataSize;
	Common::LE32 vidBufferSize;
	Common::LEInt16 soundFreq;
	Common::LEInt16 sliceSize;
	Common::LEInt16 slicesCount;
	Common::LE16 soundFlags;
	Common::LE32 frameInfoOffset;
};
// The pieces read for a full header, 28 + 768 + 20 = 816 bytes, come to kHeaderSizeFull plus the
// two bytes of the headerSize field.
static_assert(sizeof(VmdHeaderTail) == 20, "the VMD header after its palette");

// One frame of the frame table.
struct VmdFrameRecord {
	Common::LE16 unused;
	Common::LE32 offset;
};
static_assert(sizeof(VmdFrameRecord) == 6, "a frame record");

// One part of a frame in the frame table, then the fields of its type.
struct VmdSoundPart {
	byte kind;
	byte unused[9];
};
struct VmdPicturePart {
	Common::LEInt16 left, top, right, bottom;
	byte unused;
	byte flags; // 0x02: a palette block first
};
struct VmdSubtitlePart {
	Common::LE16 id;
	byte unused[8];
};
struct VmdPartRecord {
	byte type;
	byte unused;
	Common::LE32 size;
	// Each view is 10 bytes long, which with type, unused and size makes the 16 bytes of a record;
	// a new view must keep that length.
	union {
		VmdSoundPart sound;
		VmdPicturePart picture;
		VmdSubtitlePart subtitle;
	};
};
static_assert(sizeof(VmdPartRecord) == 16, "a part record");

// The head of an embedded file's part: the size of its content and its name.
struct VmdFileHeader {
	Common::LE32 realSize;
	char name[16];
};
static_assert(sizeof(VmdFileHeader) == 20, "an embedded file's head");

// The bytes Indeo 3 writes for a picture of width x height: its planes are rounded up to 4 pixels.
uint32 indeo3OutputSize(uint32 width, uint32 height) {
	// Adding 3 and clearing the low two bits rounds up: 10x6 becomes 12x8, so 96 bytes.
	return ((width + 3) & ~3u) * ((height + 3) & ~3u);
}

} // End of anonymous namespace

Vmd::ExtraData::ExtraData() : offset(0), size(0), realSize(0) {
	memset(name, 0, sizeof(name));
}

// The palette table is borrowed: it is handed to each Indeo3 made here and is not deleted with the
// film. reset must run here because load begins with unload, which frees the pointers.
Vmd::Vmd(PaletteLUT *palLUT) : _palLUT(palLUT) {
	reset();
}

Vmd::~Vmd() {
	unload();
}

// Only overwrites the fields and frees nothing, so whatever they own must be released first, as
// unload does.
void Vmd::reset() {
	_hasVideo = true;
	_videoCodec = 0;
	_frameInfoOffset = 0;
	_partsPerFrame = 0;
	_frames = nullptr;
	_extraData.clear();
	_soundBytesPerSample = 1;
	_soundStereo = 0;
	_soundHeaderSize = 0;
	_soundDataSize = 0;
	_audioFormat = 0;
	_externalCodec = false;
	_blitMode = 0;
	_bytesPerPixel = 1;
	_preScaleX = 1;
	_postScaleX = 1;
	_scaleExternalX = 1;
	_vidMemBuffer = nullptr;
	_vidMemBufferSize = 0;
	_doubleMode = false;
	_codec = nullptr;
}

// Can be called repeatedly and on an empty film: reset leaves the pointers null, and delete and
// free accept null.
void Vmd::unload() {
	Imd::unload();
	delete _codec;
	delete[] _frames;
	free(_vidMemBuffer);
	reset();
}

// The stream is only kept as a pointer, so it must outlive the loaded film.
bool Vmd::load(Common::SeekableReadStream &stream) {
	unload();
	_stream = &stream;
	uint32 numFiles = 0;
	// The chain stops at the first failing step. A film with zero width or height skips the
	// picture step and may still load as sound only.
	if (!readVmdHeader() || (_hasVideo && !assessVideoProperties()) || !assessSound() ||
	    !readFrameTable(numFiles)) {
		unload();
		return false;
	}
	_stream->seek(_firstFramePos);
	if (numFiles > 0) {
		_extraData.reserve(numFiles);
		readExtraData();
		// Collecting the embedded files moved the stream, so it goes back to the first frame.
		_stream->seek(_firstFramePos);
	}
	return true;
}

bool Vmd::readVmdHeader() {
	VmdHeader header;
	Common::readRecord(*_stream, header);
	_version = header.version;
	if (header.headerSize == kHeaderSizeShort) {
		warning("Vmd::load(): TODO: Addy 5 videos");
	} else if (header.headerSize != kHeaderSizeFull) {
		warning("Vmd::load(): Version incorrect (%d, %d, %d)", (uint16)header.headerSize,
		        (uint16)header.handle, _version);
		return false;
	}
	_framesCount = header.framesCount;
	_x = header.x;
	_y = header.y;
	_width = header.width;
	_height = header.height;
	_hasVideo = _width != 0 && _height != 0;
	if (_hasVideo)
		_features |= kFeatureVideo;

	// Held as an int until it is checked: a low byte of 0xFF gives 256, which would become 0 in
	// the uint8 field.
	const int bytesPerPixel = (_version & 4) ? (header.handle & 0xFF) + 1 : 1;
	if (bytesPerPixel > 3) {
		warning("Vmd::load(): Requested %d bytes per pixel (%d, %d, %d)", bytesPerPixel,
		        (uint16)header.headerSize, (uint16)header.handle, _version);
		return false;
	}
	_bytesPerPixel = (uint8)bytesPerPixel;
	_flags = header.flags;
	_partsPerFrame = header.partsPerFrame;
	_firstFramePos = header.firstFramePos;
	_videoCodec = header.videoCodec;
	// The palette lies between the two header records, so reading it also brings the stream to the
	// tail.
	if (header.headerSize == kHeaderSizeFull)
		_stream->read(_palette, 768);

	VmdHeaderTail tail;
	Common::readRecord(*_stream, tail);
	_frameDataSize = tail.frameDataSize;
	_vidBufferSize = tail.vidBufferSize;
	_doubleMode = false;
	_soundFreq = tail.soundFreq;
	_soundSliceSize = tail.sliceSize;
	_soundSlicesCount = tail.slicesCount;
	_soundFlags = tail.soundFlags;
	_frameInfoOffset = tail.frameInfoOffset;
	// One end-of-stream test after the last read covers all the reads above. Negative sizes must
	// go here because later code multiplies them as unsigned: -1 by -1 would come out as 1 pixel.
	if (_stream->eos() || _width < 0 || _height < 0) {
		warning("Vmd::load(): Broken header");
		return false;
	}
	return true;
}

bool Vmd::assessSound() {
	_hasSound = _soundFreq != 0;
	if (_hasSound)
		return assessAudioProperties();
	// Without sound the frame length follows from the frame rate in whole milliseconds, 83 at 12
	// frames per second; with sound, setSliceTiming sets it.
	_frameLength = 1000 / _frameRate;
	return true;
}

bool Vmd::assessVideoProperties() {
	// Besides limiting memory, this bound keeps the buffer sizes computed below well within 32
	// bits.
	if ((uint32)_width * (uint32)_height > kMaxPixels) {
		warning("Vmd::load(): Film of %dx%d pixels is too large", _width, _height);
		return false;
	}
	_features |= _bytesPerPixel == 1 ? kFeaturePalette : kFeatureFullColor;

	// Version bit 1 asks for an external codec unless bit 3 is set too: 2 does, 10 does not.
	_externalCodec = (_version & 2) && !(_version & 8);
	if (_externalCodec) {
		// Zeroing the header's sizes makes the fallbacks below compute them from the picture size.
		_frameDataSize = _vidBufferSize = 0;
		if (_videoCodec != kFourCCIndeo3) {
			warning("Vmd::assessVideoProperties(): Unknow video codec FourCC '%c%c%c%c'",
			        (char)(_videoCodec >> 24), (char)(_videoCodec >> 16), (char)(_videoCodec >> 8),
			        (char)_videoCodec);
			return false;
		}
		_features &= ~kFeaturePalette;
		_features |= kFeatureFullColor;
		_codec = new Indeo3(_width, _height, _palLUT);
	}

	_preScaleX = _postScaleX = 1;
	if (_externalCodec || _bytesPerPixel == 1) {
		_blitMode = 0;
	} else {
		// The header's depth decides which scale applies, flag 0x80 the depth really used. Three
		// bytes per pixel without the flag give blit mode 2 and _postScaleX 3; two bytes without
		// it give the same mode but _preScaleX 3.
		const uint8 n = (_flags & 0x80) ? 2 : 3;
		_blitMode = (uint8)(n - 1);
		if (_bytesPerPixel == 2)
			_preScaleX = n; // x values and widths count bytes
		else
			_postScaleX = n; // they count pixels
		// Must come after the test above, which still needs the depth from the header.
		_bytesPerPixel = n;
	}

	// The factor setXY applies to a caller's x: at 3 bytes per pixel without flag 0x1000, an x of
	// 10 becomes 30.
	_scaleExternalX = 1;
	if (!_externalCodec && !(_flags & 0x1000))
		_scaleExternalX = _bytesPerPixel;

	const uint32 pixels = (uint32)_width * (uint32)_height;
	// A size that is zero or over the limit is replaced by one derived from the picture: 320x200
	// gives 65000 bytes.
	if (_frameDataSize == 0 || _frameDataSize > kMaxHeaderBufferSize)
		_frameDataSize = pixels + 1000;
	if (_vidBufferSize == 0 || _vidBufferSize > kMaxHeaderBufferSize)
		_vidBufferSize = _frameDataSize;
	// Indeo 3 writes whole 4x4 blocks: its pictures must fit the scratch buffer they are decoded into.
	if (_codec)
		_vidBufferSize = MAX(_vidBufferSize, indeo3OutputSize(_width, _height));
	_frameData = (byte *)calloc(_frameDataSize, 1);
	_vidBuffer = (byte *)calloc(_vidBufferSize, 1);
	if (!_frameData || !_vidBuffer)
		error("Vmd::load(): Out of memory");
	// Only pictures with a blit mode need this second buffer, sized for the final bytes per pixel.
	if (_blitMode != 0) {
		_vidMemBufferSize = _bytesPerPixel * (pixels + 1000);
		_vidMemBuffer = (byte *)calloc(_vidMemBufferSize, 1);
		if (!_vidMemBuffer)
			error("Vmd::load(): Out of memory");
	}

	if (_externalCodec && _codec)
		_features |= kFeatureSupportsDouble;
	return true;
}

// Derives the sample format from the header. The sign of the slice size picks the sample width,
// negative for 16 bits and otherwise 8, and flag 0x10 picks between the two 16-bit encodings. The
// header and data sizes per slice follow from that choice.
bool Vmd::assessAudioProperties() {
	bool supported = true;
	_features |= kFeatureSound;
	// Bit 0x8000 wins over 0x200. Value 1 is refused in every format below; value 2 is accepted
	// only for 16-bit sound without flag 0x10.
	_soundStereo = (_soundFlags & 0x8000) ? 1 : ((_soundFlags & 0x200) ? 2 : 0);

	// Computed wide: a slice size of -32768 has no positive 16-bit counterpart.
	int32 sliceSize = _soundSliceSize;
	if (sliceSize < 0) {
		_soundBytesPerSample = 2;
		sliceSize = -sliceSize;
		if (_soundFlags & 0x10) {
			_audioFormat = 2;
			_soundHeaderSize = 3;
			// A slice size of -1000 gives 500 data bytes here, after a 3-byte header.
			_soundDataSize = sliceSize / 2;
			supported = _soundStereo == 0;
		} else {
			_audioFormat = 1;
			_soundHeaderSize = 1;
			_soundDataSize = sliceSize;
			if (_soundStereo == 1) {
				supported = false;
			} else if (_soundStereo == 2) {
				// For a slice size of -1000 this makes 2002 data bytes and a 4-byte header.
				_soundDataSize = sliceSize * 2 + 2;
				_soundHeaderSize = 4;
			}
		}
	} else {
		_soundBytesPerSample = 1;
		_audioFormat = 0;
		_soundHeaderSize = 0;
		_soundDataSize = sliceSize;
		supported = _soundStereo == 0;
	}
	// Unsupported sound fails the whole load; the film is not played silently instead.
	if (!supported) {
		warning("Vmd::assessAudioProperties(): Unsupported audio format: %d bits, encoding %d, stereo %d",
		        _soundBytesPerSample * 8, _audioFormat, _soundStereo);
		return false;
	}

	if (!setSliceTiming(_soundFreq, sliceSize)) {
		warning("Vmd::load(): Unusable sound (%d Hz, slices of %d bytes)", _soundFreq, (int)_soundSliceSize);
		return false;
	}
	// The sign is lost from here on, so the sample width has to be settled before.
	_soundSliceSize = (int16)sliceSize;
	makeAudioStream();
	return true;
}

// Also called by seekToFrame to replace a finished queue. _soundState is 1 only when a queue was
// really made.
void Vmd::makeAudioStream() {
	_audioStream = Audio::makeQueuingAudioStream(_soundFreq, _soundStereo != 0);
	_soundState = _audioStream ? 1 : 0;
}

// The table holds the offset records of all frames first and then the part records frame by frame,
// hence two passes.
bool Vmd::readFrameTable(uint32 &numFiles) {
	numFiles = 0;
	// Computed in 64 bits and checked before anything is allocated, as the largest counts exceed
	// 32 bits. 100 frames of 3 parts take 600 + 4800 = 5400 bytes.
	const uint64 tableSize = (uint64)_framesCount * sizeof(VmdFrameRecord) +
	                         (uint64)_framesCount * _partsPerFrame * sizeof(VmdPartRecord);
	const int32 streamSize = _stream->size();
	if (streamSize < 0 || (uint64)_frameInfoOffset + tableSize > (uint64)streamSize ||
	    !_stream->seek((int32)_frameInfoOffset)) {
		warning("Vmd::load(): Frame table runs past the end of the file");
		return false;
	}

	_frames = new Frame[_framesCount ? _framesCount : 1];
	for (uint32 i = 0; i < _framesCount; ++i) {
		_frames[i].parts = new Part[_partsPerFrame ? _partsPerFrame : 1];
		VmdFrameRecord record;
		Common::readRecord(*_stream, record);
		_frames[i].offset = record.offset;
	}

	for (uint32 i = 0; i < _framesCount; ++i) {
		bool separator = false;
		for (uint32 j = 0; j < _partsPerFrame; ++j) {
			Part &part = _frames[i].parts[j];
			VmdPartRecord record;
			Common::readRecord(*_stream, record);
			// An unknown type passes through with only type and size set; the size is still needed
			// to step over its data.
			part.type = (PartType)record.type;
			part.size = record.size;
			if (part.type == kPartTypeAudio) {
				part.flags = record.sound.kind;
			} else if (part.type == kPartTypeVideo) {
				part.left = record.picture.left;
				part.top = record.picture.top;
				part.right = record.picture.right;
				part.bottom = record.picture.bottom;
				part.flags = record.picture.flags;
			} else if (part.type == kPartTypeSubtitle) {
				part.id = record.subtitle.id;
			}

			// Files behind a separator are not counted, matching readExtraData, which stops there.
			// The count is thus an upper bound for the entries it stores.
			if (part.type == kPartTypeFile && !separator)
				++numFiles;
			else if (part.type == kPartTypeSeparator)
				separator = true;
		}
	}
	if (_stream->eos()) {
		warning("Vmd::load(): Frame table runs past the end of the file");
		return false;
	}
	return true;
}

// Takes 64 bits so that a start plus a part size cannot wrap, and stops at the end of the stream:
// position 5000 in a 1000-byte stream becomes 1000.
void Vmd::skipTo(uint64 pos) {
	const int32 size = _stream->size();
	_stream->seek((int32)MIN<uint64>(pos, size < 0 ? 0 : (uint64)size));
}

// Finds the embedded files by walking each frame's parts, which lie back to back from the frame's
// offset. With an offset of 1000 and a first part of 200 bytes, a file in the second part has its
// head at 1200 and its content at 1220.
void Vmd::readExtraData() {
	const int32 streamSize = _stream->size();
	for (uint32 i = 0; i < _framesCount; ++i) {
		if (_frames[i].offset > (uint32)streamSize || !_stream->seek((int32)_frames[i].offset))
			continue;
		for (uint32 j = 0; j < _partsPerFrame; ++j) {
			const Part &part = _frames[i].parts[j];
			if (part.type == kPartTypeSeparator)
				break;
			const uint64 start = (uint64)(uint32)_stream->pos();
			if (part.type != kPartTypeFile) {
				skipTo(start + part.size);
				continue;
			}

			VmdFileHeader file;
			// Remembered now because clearErr below wipes the stream's record of a short read.
			const bool complete = Common::readRecord(*_stream, file);
			ExtraData data;
			data.offset = (uint32)(start + sizeof(VmdFileHeader));
			// Keeps the size of the whole part, head included; getExtraData relies on that when it
			// compares sizes.
			data.size = part.size;
			data.realSize = file.realSize;
			memcpy(data.name, file.name, sizeof(data.name));
			// The name in the file may fill all 16 bytes, and the lookups need a terminated
			// string.
			data.name[15] = '\0';
			_stream->clearErr();
			// Counted from the start of the part, not from the end of the head, so the next part
			// is found whatever was read here.
			skipTo(start + part.size);
			if (complete && data.realSize < (uint32)streamSize && data.name[0] != '\0')
				_extraData.push_back(data);
		}
	}
	_stream->clearErr();
}

bool Vmd::hasExtraData(const char *fileName) const {
	for (uint32 i = 0; i < _extraData.size(); ++i)
		if (!strcasecmp(_extraData[i].name, fileName))
			return true;
	return false;
}

// Returns the first file whose name matches, ignoring case, as a new stream that owns its copy of
// the content. Null means no such name, no film loaded, or sizes or data that do not fit.
Common::MemoryReadStream *Vmd::getExtraData(const char *fileName) {
	const ExtraData *data = nullptr;
	for (uint32 i = 0; i < _extraData.size() && !data; ++i)
		if (!strcasecmp(_extraData[i].name, fileName))
			data = &_extraData[i];
	if (!data || !_stream)
		return nullptr;

	// The part must be exactly the head plus the content: 480 bytes of content need a part of 500.
	if (data->size != data->realSize + sizeof(VmdFileHeader)) {
		warning("Vmd::getExtraData(): Sizes for \"%s\" differ! (%d, %d)", fileName,
		        (int)(data->size - sizeof(VmdFileHeader)), (int)data->realSize);
		return nullptr;
	}
	if (data->offset > 0x7FFFFFFF || !_stream->seek((int32)data->offset)) {
		warning("Vmd::getExtraData(): Can't seek to offset %d to (file \"%s\")", (int)data->offset, fileName);
		return nullptr;
	}
	// An empty file still asks for one byte, since malloc(0) may return null and would look like
	// exhausted memory.
	byte *buffer = (byte *)malloc(data->realSize ? data->realSize : 1);
	if (!buffer)
		error("Vmd::getExtraData(): Out of memory");
	if (_stream->read(buffer, data->realSize) != data->realSize) {
		free(buffer);
		// Clears the failed read so that later reads of the film start without it.
		_stream->clearErr();
		warning("Vmd::getExtraData(): Couldn't read %d bytes (file \"%s\")", (int)data->realSize, fileName);
		return nullptr;
	}
	return new Common::MemoryReadStream(buffer, data->realSize, DisposeAfterUse::YES);
}

bool Vmd::getFrameCoords(int16 frame, int16 &x, int16 &y, int16 &width, int16 &height) {
	return getPartCoords(frame, kPartTypeVideo, x, y, width, height);
}

// On false the output references are left untouched.
bool Vmd::getPartCoords(int16 frame, PartType type, int16 &x, int16 &y, int16 &width, int16 &height) {
	if (frame < 0 || frame >= _framesCount || !_frames)
		return false;
	const Part *parts = _frames[frame].parts;
	for (uint32 i = 0; i < _partsPerFrame; ++i) {
		if (parts[i].type != type && parts[i].type != kPartTypeSeparator)
			continue;
		x = parts[i].left;
		y = parts[i].top;
		// Right and bottom are inclusive: left 10 and right 19 make a width of 10.
		width = (int16)(parts[i].right - parts[i].left + 1);
		height = (int16)(parts[i].bottom - parts[i].top + 1);
		return true;
	}
	return false;
}

// Shifts every picture part by the distance between the new and the old position; a negative
// coordinate leaves its axis alone. With _x at 10, an x of 40 moves a part's left from 30 to 60.
void Vmd::setXY(int16 x, int16 y) {
	x = (int16)(x * _scaleExternalX);
	for (uint32 i = 0; _frames && i < _framesCount; ++i) {
		for (uint32 j = 0; j < _partsPerFrame; ++j) {
			Part &part = _frames[i].parts[j];
			if (part.type != kPartTypeVideo)
				continue;
			if (x >= 0) {
				part.left = (int16)(part.left + x - _x);
				part.right = (int16)(part.right + x - _x);
			}
			if (y >= 0) {
				part.top = (int16)(part.top + y - _y);
				part.bottom = (int16)(part.bottom + y - _y);
			}
		}
	}
	// Updated only after the loop, which needs the old position for every part.
	if (x >= 0)
		_x = x;
	if (y >= 0)
		_y = y;
}

void Vmd::setDoubleMode(bool doubleMode) {
	// The buffer size is scaled relative to the current mode, so setting the same mode twice must
	// not scale it again.
	if (doubleMode == _doubleMode)
		return;
	const int32 scale = doubleMode ? 2 : 1;
	if (_vidBuffer) {
		// Twice the width and height means four times the bytes: 65000 becomes 260000 and goes
		// back to 65000.
		uint32 size = doubleMode ? _vidBufferSize * 4 : _vidBufferSize / 4;
		if (_codec)
			size = MAX(size, indeo3OutputSize((uint32)_width * scale, (uint32)_height * scale));
		// The old contents are dropped, not carried over; the new buffer starts zeroed.
		free(_vidBuffer);
		_vidBuffer = (byte *)calloc(size, 1);
		if (!_vidBuffer)
			error("Vmd::setDoubleMode(): Out of memory");
		_vidBufferSize = size;
	}
	if (_codec) {
		delete _codec;
		// The picture size is given to the codec when it is constructed, so a change of mode needs
		// a new one.
		_codec = new Indeo3((int16)(_width * scale), (int16)(_height * scale), _palLUT);
	}
	_doubleMode = doubleMode;
}

void Vmd::seekFrame(int32 frame, int16 whence, bool) {
	seekToFrame(frame, whence);
}

// False means nothing was moved. resolveFrame first turns frame into an absolute number, so the
// code below can index the table with it.
bool Vmd::seekToFrame(int32 frame, int16 whence) {
	// Every frame is reached through the frame table; without one nothing is.
	if (!_stream || !_frames || !resolveFrame(frame, whence))
		return false;

	// Back at the start after the sound has finished: a new queue lets the film play again with sound.
	if (_hasSound && frame == 0 && _soundState == 0 && !_audioStream)
		makeAudioStream();
	skipTo(_frames[frame].offset);
	// Nothing is decoded here; the next call of nextFrame processes this frame.
	_curFrame = (uint16)frame;
	return true;
}

// _curFrame is the frame to be processed next, so reaching _framesCount marks the end; from then
// on each call returns only kStateBreak until a seek.
CoktelVideo::State Vmd::nextFrame() {
	if (!_stream || _curFrame >= _framesCount) {
		State state;
		state.flags = kStateBreak;
		return state;
	}
	State state = processFrame(_curFrame);
	++_curFrame;
	return state;
}

} // End of namespace Graphics
