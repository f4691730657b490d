// The common base of the frame-based video readers (AVI, FLIC, Smacker, DXA) and a small blocking player
// that shows such a video centred on the game screen. Frames are 8-bit palette indices; the timing
// counts in 1/100 ms, the wait between frames in milliseconds.
#ifndef GRAPHICS_VIDEO_VIDEO_DECODER_H
#define GRAPHICS_VIDEO_VIDEO_DECODER_H

#include "core/events.h"
#include "core/list.h"
#include "core/stream.h"
#include "core/types.h"

namespace Graphics {

class VideoDecoder {
public:
	VideoDecoder();
	// Subclasses close their file in their own destructor.
	virtual ~VideoDecoder();

	// Frame width in pixels; 0 without an open video.
	virtual uint32 getWidth();
	// Frame height in pixels; 0 without an open video.
	virtual uint32 getHeight();
	// Frames decoded since the video was opened (the 1-based number of the frame shown); -1 without one.
	virtual int32 getCurFrame();
	// Number of frames; 0 without an open video.
	virtual uint32 getFrameCount();
	// Frames per second; 0 without an open video.
	virtual int32 getFrameRate();
	// Time per frame in 1/100 ms; 0 without an open video.
	virtual int32 getFrameDelay();
	// How far the video clock runs ahead of the wall clock, in 1/100 ms (negative when behind).
	virtual int32 getAudioLag();
	// Milliseconds to wait before the next frame is due; 0 when late or without an open video.
	virtual uint32 getFrameWaitTime();

	// Opens the video by name through the search set; false when it is missing or unreadable.
	virtual bool loadFile(const char *fileName) = 0;
	// Releases the open video; nothing without one.
	virtual void closeFile() = 0;
	// Hands 256 RGB triples to the platform palette and notes its darkest and brightest entries.
	virtual void setPalette(byte *palette);
	// Decodes the next frame into the frame buffer; true while frames remain after it.
	virtual bool decodeNextFrame() = 0;

	// Copies the frame (getWidth() x getHeight() bytes) to dst at (x, y) with the given pitch; the
	// whole frame must fit there.
	void copyFrameToBuffer(byte *dst, uint32 x, uint32 y, uint32 pitch);

	// Palette indices of the darkest and brightest entries of the last palette set.
	byte getDarkestColor() const { return _darkestColor; }
	byte getBrightestColor() const { return _brightestColor; }

protected:
	uint32 _width;
	uint32 _height;
	uint32 _frameCount;
	int32 _frameRate;
	int32 _frameDelay; // 1/100 ms
	uint32 _firstFrameOffset;
	uint32 _curFrame;
	uint32 _startTime; // ms
	byte _darkestColor;
	byte _brightestColor;
	Common::SeekableReadStream *_fileStream;
	byte *_frameBuffer; // _width x _height palette indices
};

class VideoPlayer {
public:
	// The decoder stays the caller's.
	explicit VideoPlayer(VideoDecoder *decoder) : _skipVideo(false), _decoder(decoder) {}
	virtual ~VideoPlayer() {}

	// Called once per frame with the locked game screen's pixels; lets a subclass draw over the frame.
	virtual void performPostProcessing(byte * /* screen */) {}

	// Plays the open video to its end; false when a stop event (or quit, or return to the launcher)
	// ended it. Escape pressed is the only stop event of this form.
	bool playVideo();
	bool playVideo(Common::List<Common::Event> &stopEvents);

	// Consumes every pending event and notes whether one of them stops the video.
	void processVideoEvents(Common::List<Common::Event> &stopEvents);

protected:
	bool _skipVideo;
	VideoDecoder *_decoder;
};

} // End of namespace Graphics

#endif
