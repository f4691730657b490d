// The IMD reader: header and tables, seeking, timing, the frame buffer and the copy out of it.
#include <stdlib.h>
#include <string.h>

#include "core/file-record.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "graphics/video/coktel_video.h"

namespace Graphics {

namespace {

// The largest frame data or scratch buffer a header may ask for.
const uint32 kMaxBufferSize = 1u << 24;

// The fixed start of the file header; what follows it depends on the version and the features.
struct ImdHeader {
	Common::LE16 handle; // 0
	byte version;        // 2 and above
	byte features;
	Common::LE16 framesCount;
	Common::LEInt16 x, y, width, height;
	Common::LE16 flags;
	// File position of the first frame's record, counted from the start; load and seekTo go back
	// to it.
	Common::LE16 firstFramePos;
	byte palette[768];
};
static_assert(sizeof(ImdHeader) == 786, "the fixed start of the IMD header");

// The standard coordinates of version 3 and later films.
struct ImdStdCoords {
	Common::LEInt16 x, y, width, height;
};
static_assert(sizeof(ImdStdCoords) == 8, "four 16-bit coordinates");

// The sound of a film with sound: the rate (negative counts as positive), the size of a slice and the
// number of slices queued before playing starts (negative counts as its complement).
struct ImdSoundHeader {
	Common::LEInt16 freq, sliceSize, slicesCount;
};
static_assert(sizeof(ImdSoundHeader) == 6, "three 16-bit sound fields");

// One entry of the frame coordinates table; a left of -1 means none.
struct ImdFrameCoords {
	Common::LEInt16 left, top, right, bottom;
};
static_assert(sizeof(ImdFrameCoords) == 8, "four 16-bit coordinates");

} // End of anonymous namespace

Imd::Imd() {
	clear();
}

Imd::~Imd() {
	unload();
}

// Frees nothing, so whatever the pointers hold must be released before, as unload does. In
// _soundState, 0 means no usable sound, 1 a queue that has not been started, and 2 a queue handed
// to the mixer. The rate of 12 gives a film without sound 1000 / 12 = 83 ms per frame.
void Imd::clear() {
	_stream = nullptr;
	_version = 0;
	_features = 0;
	_flags = 0;
	_x = _y = _width = _height = 0;
	_stdX = _stdY = _stdWidth = _stdHeight = 0;
	_framesCount = 0;
	_curFrame = 0;
	_framePos = nullptr;
	_firstFramePos = 0;
	_frameCoords = nullptr;
	_frameData = nullptr;
	_frameDataSize = 0;
	_frameDataLen = 0;
	_vidBuffer = nullptr;
	_vidBufferSize = 0;
	memset(_palette, 0, sizeof(_palette));
	_hasOwnVidMem = false;
	_vidMem = nullptr;
	_vidMemWidth = _vidMemHeight = 0;
	_soundFlags = 0;
	_soundFreq = 0;
	_soundSliceSize = 0;
	_soundSlicesCount = 0;
	_soundSliceLength = 0;
	_hasSound = false;
	_soundEnabled = false;
	_soundState = 0;
	_framesToSkip = 0;
	_audioStream = nullptr;
	_frameRate = 12;
	_frameLength = 0;
	_mixer = nullptr;
	_broken = false;
}

// May run at any time, since clear leaves null pointers behind. disableSound has to come before
// clear, because it needs _soundState, _mixer and the handle to tell who owns the queue. The
// film's stream is only forgotten, not deleted.
void Imd::unload() {
	delete[] _framePos;
	delete[] _frameCoords;
	free(_frameData);
	free(_vidBuffer);
	disableSound();
	if (_hasOwnVidMem)
		free(_vidMem);
	clear();
}

// With sound the rate follows from the length of a slice and _frameRate is ignored. setSliceTiming
// refuses slices under one millisecond, so the divisor is at least 1.
int16 Imd::getFrameRate() const {
	if (!_hasSound)
		return _frameRate;
	return (int16)(1000 / (_soundSliceLength >> 16));
}

// The tables can lie anywhere in the file, so the stream is moved to the first frame once they are
// read. A failure at any step drops everything read so far, the stream pointer included, and later
// calls then find no film.
bool Imd::load(Common::SeekableReadStream &stream) {
	unload();
	_stream = &stream;
	if (!readFilmHeader()) {
		unload();
		return false;
	}
	_stream->seek(_firstFramePos);
	return true;
}

// The parts are read in file order, and whether a part is there depends on _version and on the
// feature bits gathered by the parts before it. The two table positions are only noted here;
// readFrameTables follows them last, because its seeks leave the header.
bool Imd::readFilmHeader() {
	if (!readHeader() || !readStdCoords())
		return false;
	uint32 framePosPos = 0, frameCoordsPos = 0;
	if (_version >= 4) {
		framePosPos = _stream->readUint32LE();
		// A position of 0 means the film has no such table. _framePos then stays null, which is
		// what seekTo and pictureOrJump test before they use it.
		if (framePosPos != 0) {
			_framePos = new uint32[_framesCount ? _framesCount : 1];
			_features |= kFeatureFramePos;
		}
	}
	if (_features & kFeatureFrameCoords)
		frameCoordsPos = _stream->readUint32LE();
	return readSoundHeader() && readBufferSizes() && readFrameTables(framePosPos, frameCoordsPos);
}

bool Imd::readHeader() {
	ImdHeader header;
	Common::readRecord(*_stream, header);
	_version = header.version;
	if (header.handle != 0 || _version < 2) {
		warning("Imd::load(): Version incorrect (%d,%X)", (uint16)header.handle, _version);
		return false;
	}
	_features = header.features | kFeatureVideo | kFeaturePalette;
	_framesCount = header.framesCount;
	_x = header.x;
	_y = header.y;
	_width = header.width;
	_height = header.height;
	_flags = header.flags;
	_firstFramePos = header.firstFramePos;
	memcpy(_palette, header.palette, sizeof(_palette));
	// Width and height are signed in the file, and a negative one would turn into a huge size in
	// the unsigned products made from them later.
	if (_stream->eos() || _width < 0 || _height < 0) {
		warning("Imd::load(): Broken header");
		return false;
	}
	return true;
}

bool Imd::readStdCoords() {
	// A _stdX of -1 marks a film without standard coordinates; takeFrameCoords and moveAxis test
	// it. It stays so for version 2 and for a count of 0.
	_stdX = -1;
	if (_version < 3)
		return true;
	const int16 count = (int16)_stream->readUint16LE();
	if (count > 1) {
		warning("IMD: More than one standard coordinate quad found (%d)", count);
		return false;
	}
	if (count != 0) {
		ImdStdCoords coords;
		Common::readRecord(*_stream, coords);
		_stdX = coords.x;
		_stdY = coords.y;
		_stdWidth = coords.width;
		_stdHeight = coords.height;
		_features |= kFeatureStdCoords;
	}
	return true;
}

bool Imd::readSoundHeader() {
	if (!(_features & kFeatureSound)) {
		_frameLength = 1000 / _frameRate;
		return true;
	}
	ImdSoundHeader sound;
	Common::readRecord(*_stream, sound);
	int32 freq = sound.freq;
	_soundSliceSize = sound.sliceSize;
	_soundSlicesCount = sound.slicesCount;
	if (freq < 0)
		freq = -freq;
	// The complement, not the negation: a stored -5 means 4 slices.
	if (_soundSlicesCount < 0)
		_soundSlicesCount = (int16)~_soundSlicesCount;
	if (_soundSlicesCount > 40) {
		warning("Imd::load(): More than 40 sound slices found (%d)", _soundSlicesCount);
		return false;
	}
	// A stored rate of -32768 becomes 32768 when negated, which no longer fits the 16-bit
	// _soundFreq.
	if (freq > 32767 || !setSliceTiming(freq, _soundSliceSize)) {
		warning("Imd::load(): Unusable sound (%d Hz, slices of %d bytes)", freq, _soundSliceSize);
		return false;
	}
	_soundFreq = (int16)freq;
	_hasSound = true;
	_soundState = 1;
	// The queue is made even if sound is never enabled. It stays this object's until playSound
	// hands it to the mixer.
	_audioStream = Audio::makeQueuingAudioStream(freq, false);
	return true;
}

bool Imd::readBufferSizes() {
	if (_features & kFeatureDataSize) {
		_frameDataSize = _stream->readUint16LE();
		// A 16-bit size of 0 says that both sizes follow as 32-bit values; otherwise the second
		// one is 16 bits as well.
		if (_frameDataSize == 0) {
			_frameDataSize = _stream->readUint32LE();
			_vidBufferSize = _stream->readUint32LE();
		} else {
			_vidBufferSize = _stream->readUint16LE();
		}
	} else {
		// Without stored sizes a frame is taken to need its pixels and 500 bytes more: 320 x 200
		// gives 64500. _vidBufferSize stays 0 if the flags do not ask for it.
		_frameDataSize = (uint32)_width * (uint32)_height + 500;
		if (!(_flags & 0x100) || (_flags & 0x1000))
			_vidBufferSize = _frameDataSize;
	}
	if (_stream->eos() || _frameDataSize > kMaxBufferSize || _vidBufferSize > kMaxBufferSize) {
		warning("Imd::load(): Broken header");
		return false;
	}
	// Both buffers get 500 bytes beyond their recorded size. videoData and renderFrame add the
	// same 500 to their limits, so the three places must change together.
	_frameData = (byte *)calloc(_frameDataSize + 500, 1);
	_vidBuffer = (byte *)calloc(_vidBufferSize + 500, 1);
	if (!_frameData || !_vidBuffer)
		error("Imd::load(): Out of memory");
	return true;
}

bool Imd::readFrameTables(uint32 framePosPos, uint32 frameCoordsPos) {
	if (_framePos) {
		_stream->seek(framePosPos);
		for (uint32 i = 0; i < _framesCount; ++i)
			_framePos[i] = _stream->readUint32LE();
	}
	if (_features & kFeatureFrameCoords) {
		_frameCoords = new Coord[_framesCount ? _framesCount : 1];
		_stream->seek(frameCoordsPos);
		for (uint32 i = 0; i < _framesCount; ++i) {
			ImdFrameCoords coords;
			Common::readRecord(*_stream, coords);
			_frameCoords[i].left = coords.left;
			_frameCoords[i].top = coords.top;
			_frameCoords[i].right = coords.right;
			_frameCoords[i].bottom = coords.bottom;
		}
	}
	if (_stream->eos()) {
		warning("Imd::load(): Frame tables run past the end of the file");
		return false;
	}
	return true;
}

// Works out the length of a slice in milliseconds as a 16.16 fixed-point number. At 11025 Hz,
// slices of 1102 bytes last 99.95 ms: _soundSliceLength becomes 6550627, _frameLength 99, and
// getFrameRate then gives 1000 / 99 = 10.
bool Imd::setSliceTiming(int32 freq, int32 sliceSize) {
	// A slice shorter than a millisecond or longer than the 16.16 length holds (or a slice size or rate
	// of 0) would divide by zero in the timing.
	const double sliceLength = (freq > 0 && sliceSize > 0 && sliceSize <= 32767)
	                               ? 65536000.0 / ((double)freq / (double)sliceSize)
	                               : 0.0;
	if (sliceLength < 65536.0 || sliceLength > 4294967295.0)
		return false;
	_soundSliceLength = (uint32)sliceLength;
	_frameLength = (int32)(_soundSliceLength >> 16);
	return true;
}

// Sets the pace of a film that plays without sound. While sound is enabled getFrameWaitTime goes
// by the slice length instead.
void Imd::setFrameRate(int16 frameRate) {
	if (frameRate == 0)
		frameRate = 1;
	_frameRate = frameRate;
	_frameLength = 1000 / frameRate;
}

// A negative coordinate leaves its axis where it is.
void Imd::setXY(int16 x, int16 y) {
	if (x >= 0)
		moveAxis(x, _x, _stdX, &Coord::left, &Coord::right);
	if (y >= 0)
		moveAxis(y, _y, _stdY, &Coord::top, &Coord::bottom);
}

// Shifts one axis of the film with its standard and per-frame rectangles; the member pointers
// choose the axis. Moving x from 10 to 30 turns a frame's 15..50 into 35..70. Whether an entry or
// the standard rectangle is in use is read from its left side for both axes, so unused entries
// keep their mark.
void Imd::moveAxis(int16 to, int16 &at, int16 &stdAt, int16 Coord::*low, int16 Coord::*high) {
	const int16 delta = (int16)(to - at);
	if (_stdX != -1)
		stdAt = (int16)(stdAt + delta);
	for (uint32 i = 0; _frameCoords && i < _framesCount; ++i) {
		Coord &coords = _frameCoords[i];
		if (coords.left == -1)
			continue;
		coords.*low = (int16)(coords.*low + delta);
		coords.*high = (int16)(coords.*high + delta);
	}
	at = to;
}

// The buffer stays the caller's: with _hasOwnVidMem false it is not freed here, and it must
// outlive its use by this film.
void Imd::setVideoMemory(byte *vidMem, uint16 width, uint16 height) {
	if (_hasOwnVidMem)
		free(_vidMem);
	_hasOwnVidMem = false;
	_vidMem = vidMem;
	_vidMemWidth = width;
	_vidMemHeight = height;
}

// Makes a buffer of exactly the film's size, so the film is moved to 0, 0 for its rectangles to
// fall inside. processFrame calls this when no buffer was set. For an empty film _vidMem stays
// null, and renderFrame then draws nothing.
void Imd::setVideoMemory() {
	if (_hasOwnVidMem)
		free(_vidMem);
	_hasOwnVidMem = false;
	_vidMem = nullptr;
	_vidMemWidth = _vidMemHeight = 0;
	if (_width < 1 || _height < 1)
		return;
	setXY(0, 0);
	_vidMem = (byte *)calloc((uint32)_width * (uint32)_height, 1);
	if (!_vidMem)
		error("Imd::setVideoMemory(): Out of memory");
	_hasOwnVidMem = true;
	_vidMemWidth = (uint16)_width;
	_vidMemHeight = (uint16)_height;
}

// Has an effect only before the first frame is played, since getFrameWaitTime compares the frame
// number, counted from 0, with the time the sound has been playing.
void Imd::enableSound(Audio::Mixer &mixer) {
	if (mixer.getOutputRate() == 0 || _curFrame != 0)
		return;
	_mixer = &mixer;
	_soundEnabled = true;
}

// Only readSoundHeader makes a queue, so after this a film stays silent until it is loaded again.
void Imd::disableSound() {
	if (_audioStream) {
		// A playing queue belongs to the mixer, which has deleted it already when its channel ended.
		if (_soundState != 2) {
			delete _audioStream;
		} else if (_mixer->isSoundHandleActive(_soundHandle)) {
			_audioStream->finish();
			_mixer->stopHandle(_soundHandle);
		}
		_audioStream = nullptr;
		_soundState = 0;
	}
	_soundEnabled = false;
	_mixer = nullptr;
}

bool Imd::isSoundPlaying() const {
	return _audioStream && _mixer && _mixer->isSoundHandleActive(_soundHandle);
}

void Imd::seekFrame(int32 frame, int16 whence, bool restart) {
	seekTo(frame, whence, restart);
}

bool Imd::resolveFrame(int32 &frame, int16 whence) const {
	// From the end, 0 is the last frame: in a film of 100 frames 0 gives 99 and 10 gives 89. The
	// range is checked after the conversion, whatever the origin.
	if (whence == SEEK_CUR)
		frame += _curFrame;
	else if (whence == SEEK_END)
		frame = _framesCount - frame - 1;
	else if (whence != SEEK_SET)
		return false;
	return frame >= 0 && frame < _framesCount;
}

// Moves the stream to a frame's record and sets _curFrame to match. False also when the film
// already stands at that frame, so processFrame compares the two before it calls.
bool Imd::seekTo(int32 frame, int16 whence, bool restart) {
	if (!_stream || !resolveFrame(frame, whence) || frame == _curFrame)
		return false;

	uint32 pos;
	if (frame == 0) {
		pos = _firstFramePos;
	} else if (frame == 1) {
		// The word at the start of the first frame gives the way to the second: a value of 1000
		// puts frame 1 at _firstFramePos + 1004.
		_stream->seek(_firstFramePos);
		pos = _firstFramePos + _stream->readUint16LE() + 4;
	} else if (_framePos) {
		pos = _framePos[frame];
	} else if (restart && _soundState == 0) {
		// Play the way there; a jump back inside the film must not keep this going forever.
		if (frame < _curFrame) {
			_stream->seek(_firstFramePos);
			_curFrame = 0;
		}
		// Passing _curFrame itself keeps processFrame from calling back into seekTo. The wanted
		// frame is decoded too, so _curFrame normally ends one past it.
		for (uint32 steps = 0; _curFrame <= frame && steps <= _framesCount; ++steps)
			processFrame(_curFrame);
		return true;
	} else if (_soundState == 0) {
		// Without sound the stream goes back to the start; what is read there is taken for the frame.
		warning("Imd::seekFrame(): Avoiding \"Frame %d is not directly accessible\"", frame);
		pos = 0;
	} else {
		return fatal("Imd::seekFrame(): Frame %d is not directly accessible", frame);
	}

	_stream->seek(pos);
	_curFrame = (uint16)frame;
	return true;
}

CoktelVideo::State Imd::nextFrame() {
	return processFrame(_curFrame);
}

// Gives the milliseconds to wait before the next frame. It counts _framesToSkip down, so it should
// be called once per frame.
uint32 Imd::getFrameWaitTime() {
	if (!_hasSound || !_soundEnabled)
		return (uint32)_frameLength;
	// Sound is enabled but not running, so there is no clock to wait for and the frame passes at
	// once.
	if (_soundState != 2)
		return 0;
	if (_framesToSkip > 0) {
		--_framesToSkip;
		return 0;
	}
	// Film time less sound time, in 16.16 milliseconds; 64 bits are needed because 32 would
	// overflow after 65 seconds. With 100 ms slices at frame 12 the film stands at 1200 ms: sound
	// at 1150 gives a wait of 50, and sound at 1450 gives -250, so this call and the next 250 /
	// 100 = 2 return 0.
	const int64 lag =
	    (int64)_curFrame * _soundSliceLength - ((int64)_mixer->getSoundElapsedTime(_soundHandle) << 16);
	const int16 waitTime = (int16)(lag >> 16);
	if (waitTime > 0)
		return (uint32)waitTime;
	if (waitTime < 0) {
		_framesToSkip = (int32)((uint32)(-waitTime) / (_soundSliceLength >> 16));
		warning("Video A/V sync broken, skipping %d frame(s)", _framesToSkip + 1);
	}
	return 0;
}

void Imd::waitEndFrame() {
	const uint32 waitTime = getFrameWaitTime();
	if (waitTime != 0 && g_system)
		g_system->delayMillis(waitTime);
}

// A source rectangle that leaves the film is refused whole, not clipped. dest is not checked: it
// must hold y + height rows of pitch bytes. A negative transp copies every pixel; otherwise pixels
// of that colour leave dest as it was.
void Imd::copyCurrentFrame(byte *dest, uint16 left, uint16 top, uint16 width, uint16 height, uint16 x,
                           uint16 y, uint16 pitch, int16 transp) {
	if (!_vidMem || width == 0 || height == 0)
		return;
	if ((int32)left + width > _width || (int32)top + height > _height)
		return;
	// The rows are read at the film's width; the frame buffer must hold them.
	if ((uint32)(top + height - 1) * (uint32)_width + left + width > (uint32)_vidMemWidth * _vidMemHeight)
		return;

	const byte *src = _vidMem + (uint32)top * _width + left;
	byte *dst = dest + (uint32)y * pitch + x;
	if (transp < 0) {
		// One copy will do only when the rows follow each other without a gap in both source and
		// destination.
		if (x == 0 && left == 0 && pitch == _width && width == _width) {
			memcpy(dst, src, (uint32)width * height);
			return;
		}
		for (uint16 row = 0; row < height; ++row, src += _width, dst += pitch)
			memcpy(dst, src, width);
		return;
	}
	for (uint16 row = 0; row < height; ++row, src += _width, dst += pitch)
		for (uint16 col = 0; col < width; ++col)
			if (src[col] != transp)
				dst[col] = src[col];
}

} // End of namespace Graphics
