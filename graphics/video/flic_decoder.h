// FLIC animations of the FLC kind (8-bit palette, no sound) as a video decoder. Besides the frame buffer
// it keeps the palette and a list of the rectangles each frame changed, so that a caller can copy only
// those; after the last frame the ring frame brings the picture back and the animation loops.
#ifndef GRAPHICS_VIDEO_FLIC_DECODER_H
#define GRAPHICS_VIDEO_FLIC_DECODER_H

#include "core/list.h"
#include "core/rect.h"
#include "core/str.h"
#include "graphics/video/video_decoder.h"

namespace Graphics {

class FlicDecoder : public VideoDecoder {
public:
	FlicDecoder();
	~FlicDecoder() override;

	// False for a missing file, one that is not an 8-bit FLC, or a header that cannot be played.
	bool loadFile(const char *fileName) override;
	void closeFile() override;
	// Decodes one frame chunk; true while _curFrame < _frameCount.
	bool decodeNextFrame() override;

	// As loadFile, on a stream the decoder takes over (deleted on failure or by closeFile).
	bool loadStream(Common::SeekableReadStream *stream);

	// Back to the first frame; the next decode restarts the animation.
	void reset();
	// Copies every changed rectangle (in the order they were added) from the frame buffer to dst, whose
	// rows are pitch bytes apart, then forgets them.
	void copyDirtyRectsToBuffer(byte *dst, uint32 pitch);

	// Structural faults of a file end the program with a fatal error. With a sink set they are written
	// there instead and decoding stops, for callers that must survive any input (the fuzz target).
	void setFatalSink(Common::String *sink) { _fatalSink = sink; }

	const byte *getPalette() const { return _palette; }
	bool paletteChanged() const { return _paletteChanged; }
	const Common::List<Common::Rect> &getDirtyRects() const { return _dirtyRects; }

private:
	void decodeByteRun(const byte *data, uint32 size);
	void decodeDeltaFLC(const byte *data, uint32 size);
	void unpackPalette(const byte *data, uint32 size);
	void skipToChunkEnd(uint32 start, uint32 size);
	bool fatal(const char *fmt, uint32 value);

	uint16 _offsetFrame1;
	uint16 _offsetFrame2;
	byte *_palette; // 256 RGB entries
	bool _paletteChanged;
	Common::List<Common::Rect> _dirtyRects;
	uint32 _bufferSize; // bytes allocated for _frameBuffer; size overrides never exceed it
	Common::String *_fatalSink;
	bool _broken; // a fatal fault was written to the sink
};

} // End of namespace Graphics

#endif
