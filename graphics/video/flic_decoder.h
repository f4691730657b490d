// FLIC animations of the FLC kind (8-bit palette, no sound) as a video decoder. Besides the frame buffer
// it keeps the palette and a list of the rectangles each frame changed, so that a caller can copy only
// those; after the last frame the ring frame brings the picture back and the animation loops.
#ifndef GRAPHICS_VIDEO_FLIC_DECODER_H
#define GRAPHICS_VIDEO_FLIC_DECODER_H

#include "core/list.h"
#include "core/rect.h"
#include "graphics/video/stream_video_decoder.h"

namespace Graphics {

class FlicDecoder : public StreamVideoDecoder, public VideoFatalSink {
public:
	FlicDecoder();
	~FlicDecoder() override;

	void closeFile() override;
	// Decodes one frame chunk; true while _curFrame < _frameCount.
	bool decodeNextFrame() override;

	// False for a missing file, one that is not an 8-bit FLC, or a header that cannot be played.
	// Structural faults of a file are fatal (see VideoFatalSink).
	bool loadStream(Common::SeekableReadStream *stream) override;

	// Back to the first frame; the next decode restarts the animation.
	void reset();
	// Copies every changed rectangle (in the order they were added) from the frame buffer to dst, whose
	// rows are pitch bytes apart, then forgets them.
	void copyDirtyRectsToBuffer(byte *dst, uint32 pitch);

	const byte *getPalette() const { return _palette; }
	bool paletteChanged() const { return _paletteChanged; }
	const Common::List<Common::Rect> &getDirtyRects() const { return _dirtyRects; }

private:
	// The steps of a frame: taking on the frame chunk's delay and picture size (0 keeps each), and one
	// sub-chunk of dataSize bytes at the stream position.
	void applyFrameHeader(uint16 delay, uint16 width, uint16 height);
	bool decodeSubChunk(uint16 type, uint32 dataSize);

	void decodeByteRun(const byte *data, uint32 size);
	void decodeDeltaFLC(const byte *data, uint32 size);
	void unpackPalette(const byte *data, uint32 size);
	void skipToChunkEnd(uint32 start, uint32 size);

	uint16 _offsetFrame1;
	uint16 _offsetFrame2;
	byte *_palette; // 256 RGB entries
	bool _paletteChanged;
	Common::List<Common::Rect> _dirtyRects;
	uint32 _bufferSize; // bytes allocated for _frameBuffer; size overrides never exceed it
};

} // End of namespace Graphics

#endif
