// The player interface of the Coktel film formats and the IMD reader: the engine loads a film, gives a
// frame buffer, steps frame by frame (pictures into the buffer, sound slices into a queue the mixer
// plays) and paces the film itself with the wait time or the sync lag.
#ifndef GRAPHICS_VIDEO_COKTEL_VIDEO_H
#define GRAPHICS_VIDEO_COKTEL_VIDEO_H

#include "audio/mixer.h"
#include "audio/queuingstream.h"
#include "core/memstream.h"
#include "core/stream.h"
#include "core/types.h"
#include "graphics/video/video_fatal_sink.h"

namespace Graphics {

class CoktelVideo {
public:
	enum Features {
		kFeaturePalette = 0x0008,
		kFeatureDataSize = 0x0020,
		kFeatureSound = 0x0040,
		kFeatureFrameCoords = 0x0080,
		kFeatureStdCoords = 0x0100,
		kFeatureFramePos = 0x0200,
		kFeatureVideo = 0x0400,
		kFeatureFullColor = 0x4000,
		kFeatureSupportsDouble = 0x40000000
	};

	enum StateFlags {
		kStateLongData = 0x0001,
		kStatePalette = 0x0010,
		kStateJump = 0x0200,
		kStateFrameCoords = 0x0400,
		kStateNoVideoData = 0x0800,
		kStateStdCoords = 0x1000,
		kStateSeeked = 0x2000,
		kStateBreak = 0x8000,
		kStateSpeech = 0x4000000
	};

	// What one frame step did: the changed rectangle (right and bottom inclusive) and the flags above.
	struct State {
		int16 left, top, right, bottom;
		uint32 flags;
		int16 speechId;
		State() : left(0), top(0), right(0), bottom(0), flags(0), speechId(0) {}
	};

	virtual ~CoktelVideo() {}

	virtual uint32 getFeatures() const = 0;
	virtual uint16 getFlags() const = 0;
	virtual int16 getX() const = 0;
	virtual int16 getY() const = 0;
	virtual int16 getWidth() const = 0;
	virtual int16 getHeight() const = 0;
	virtual uint16 getFramesCount() const = 0;
	virtual uint16 getCurrentFrame() const = 0;
	virtual int16 getFrameRate() const = 0;
	virtual uint32 getSyncLag() const = 0;
	virtual const byte *getPalette() const = 0;
	virtual bool getFrameCoords(int16 frame, int16 &x, int16 &y, int16 &width, int16 &height) = 0;
	virtual bool hasExtraData() const = 0;
	virtual bool hasExtraData(const char *fileName) const = 0;
	virtual Common::MemoryReadStream *getExtraData(const char *fileName) = 0;

	virtual bool load(Common::SeekableReadStream &stream) = 0;
	virtual void unload() = 0;

	virtual void setFrameRate(int16 frameRate) = 0;
	virtual void setXY(int16 x, int16 y) = 0;
	virtual void setVideoMemory(byte *vidMem, uint16 width, uint16 height) = 0;
	virtual void setVideoMemory() = 0;
	virtual void setDoubleMode(bool doubleMode) = 0;

	virtual void enableSound(Audio::Mixer &mixer) = 0;
	virtual void disableSound() = 0;
	virtual bool isSoundPlaying() const = 0;

	// whence: 0 from the start, 1 relative to the current frame, 2 from the end.
	virtual void seekFrame(int32 frame, int16 whence = SEEK_SET, bool restart = false) = 0;
	virtual State nextFrame() = 0;
	virtual uint32 getFrameWaitTime() = 0;
	virtual void waitEndFrame() = 0;

	// Copies the rectangle (left, top, width, height) of the frame to dest at (x, y); a transp of 0 to
	// 255 leaves the destination alone where the film has that colour.
	virtual void copyCurrentFrame(byte *dest, uint16 left, uint16 top, uint16 width, uint16 height, uint16 x,
	                              uint16 y, uint16 pitch, int16 transp = -1) = 0;
};

// Seeking, while sound is queued, to a frame that only playing there reaches is fatal (see
// VideoFatalSink); with a sink set the film stops there.
class Imd : public CoktelVideo, public VideoFatalSink {
public:
	Imd();
	~Imd() override;

	uint32 getFeatures() const override { return _features; }
	uint16 getFlags() const override { return _flags; }
	int16 getX() const override { return _x; }
	int16 getY() const override { return _y; }
	int16 getWidth() const override { return _width; }
	int16 getHeight() const override { return _height; }
	uint16 getFramesCount() const override { return _framesCount; }
	uint16 getCurrentFrame() const override { return _curFrame; }
	int16 getFrameRate() const override;
	uint32 getSyncLag() const override { return (uint32)_framesToSkip; }
	const byte *getPalette() const override { return _palette; }
	bool getFrameCoords(int16, int16 &, int16 &, int16 &, int16 &) override { return false; }
	bool hasExtraData() const override { return false; }
	bool hasExtraData(const char *) const override { return false; }
	Common::MemoryReadStream *getExtraData(const char *) override { return nullptr; }

	bool load(Common::SeekableReadStream &stream) override;
	void unload() override;

	void setFrameRate(int16 frameRate) override;
	void setXY(int16 x, int16 y) override;
	void setVideoMemory(byte *vidMem, uint16 width, uint16 height) override;
	void setVideoMemory() override;
	void setDoubleMode(bool) override {}

	void enableSound(Audio::Mixer &mixer) override;
	void disableSound() override;
	bool isSoundPlaying() const override;

	void seekFrame(int32 frame, int16 whence = SEEK_SET, bool restart = false) override;
	State nextFrame() override;
	uint32 getFrameWaitTime() override;
	void waitEndFrame() override;

	void copyCurrentFrame(byte *dest, uint16 left, uint16 top, uint16 width, uint16 height, uint16 x,
	                      uint16 y, uint16 pitch, int16 transp = -1) override;

	// The block renderers: srcLen bounds what is read from src; draw width and height clip what is
	// written, source width is the row width of the data.
	static void renderBlockWhole(byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                             uint16 destPitch, int srcWidth);
	static void renderBlockWhole4X(byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                               uint16 destPitch, int srcWidth);
	static void renderBlockWhole2Y(byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                               uint16 destPitch, int srcWidth);
	static void renderBlockSparse(byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                              uint16 destPitch, int srcWidth);
	static void renderBlockSparse2Y(byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                                uint16 destPitch, int srcWidth);
	// The renderer of a picture's mode: 1 sparse, 2 whole, 0x42 whole 4X, others with low nibble 2 whole
	// 2Y, all others sparse 2Y.
	static void renderBlock(byte type, byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                        uint16 destPitch, int srcWidth);
	// Unpacks LZ77 data of srcLen bytes into at most destLen bytes; returns the bytes written.
	static uint32 deLZ77(byte *dest, uint32 destLen, const byte *src, uint32 srcLen);
	static void unsignedToSigned(byte *buffer, uint32 length);

protected:
	struct Coord {
		int16 left, top, right, bottom;
	};

	// The steps of load: the header and the tables it points to, false (with a warning) for a film that
	// cannot be played; within it the fixed header, the standard coordinates, the sound, the sizes of
	// the buffers (which it allocates) and the frame tables.
	bool readFilmHeader();
	bool readHeader();
	bool readStdCoords();
	bool readSoundHeader();
	bool readBufferSizes();
	bool readFrameTables(uint32 framePosPos, uint32 frameCoordsPos);
	// Moves the film on one axis to the coordinate to, the standard and the frame coordinates with it.
	void moveAxis(int16 to, int16 &at, int16 &stdAt, int16 Coord::*low, int16 Coord::*high);

	State processFrame(uint16 frame);
	// Forgets the queue when the mixer has deleted it (refused, or its channel stopped from outside): it
	// must not be fed on.
	void forgetDeletedSound();
	// The steps of processFrame. The rectangle of the frame from the standard or the frame coordinates,
	// where the film has them.
	void takeFrameCoords(uint16 frame, State &state) const;
	// The next code of the frame record.
	uint16 readCommand();
	// Whether cmd ends the record; consumes the data such an end code carries.
	bool skipEndOfRecord(uint16 cmd);
	// Queues the sound slice the record holds at cmd, if any; returns the code after it.
	uint16 soundCommand(uint16 cmd, bool hasNextCmd, bool &startSound);
	// Draws the picture cmd announces, or follows a jump to another frame (true: the record goes on
	// there); jumps counts those followed in this step.
	bool pictureOrJump(uint16 cmd, uint16 &frame, uint32 &jumps, State &state);
	// 0x10 when the picture block changed the palette, else 0.
	uint32 renderFrame(int16 left, int16 top, int16 right, int16 bottom);
	void videoData(uint32 size, State &state);
	// False when there is no such frame, it is the current one, or it cannot be reached (nothing moved).
	bool seekTo(int32 frame, int16 whence, bool restart);
	// Turns frame, counted from whence, into a frame number; false when there is no such frame.
	bool resolveFrame(int32 &frame, int16 whence) const;
	// Sets the slice and frame lengths for sound slices of sliceSize bytes at freq Hz; false when they
	// are out of what the timing can hold.
	bool setSliceTiming(int32 freq, int32 sliceSize);
	// Hands the queue to the mixer; a queue the mixer refused is dropped.
	void playSound();
	// Ends the playing queue once the last frame is out.
	void stopSound();
	void clear();

	bool initialSoundSlice(bool hasNextCmd);
	void nextSoundSlice(bool hasNextCmd);
	void emptySoundSlice(bool hasNextCmd);
	void queueSlice(byte *buffer, uint32 length);

	Common::SeekableReadStream *_stream;
	uint16 _version;
	uint32 _features;
	uint16 _flags;
	int16 _x, _y, _width, _height;
	int16 _stdX, _stdY, _stdWidth, _stdHeight;
	uint16 _framesCount;
	uint16 _curFrame;
	uint32 *_framePos;
	uint32 _firstFramePos;
	Coord *_frameCoords;
	byte *_frameData;
	uint32 _frameDataSize;
	uint32 _frameDataLen;
	byte *_vidBuffer;
	uint32 _vidBufferSize;
	byte _palette[768];
	bool _hasOwnVidMem;
	byte *_vidMem;
	uint16 _vidMemWidth, _vidMemHeight;
	uint16 _soundFlags;
	int16 _soundFreq;
	int16 _soundSliceSize;
	int16 _soundSlicesCount;
	uint32 _soundSliceLength;
	bool _hasSound;
	bool _soundEnabled;
	uint8 _soundState;
	int32 _framesToSkip;
	Audio::QueuingAudioStream *_audioStream;
	Audio::SoundHandle _soundHandle;
	int16 _frameRate;
	int32 _frameLength;
	Audio::Mixer *_mixer;
};

} // End of namespace Graphics

#endif
