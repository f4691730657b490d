// FLIC animations of the FLC kind (8-bit palette, no sound) as a video decoder. Besides the frame buffer
// it keeps the palette and the rectangles each frame changed, so that a caller can copy only those; after
// the last frame the ring frame brings the picture back and the animation loops.
#ifndef GRAPHICS_VIDEO_FLIC_DECODER_H
#define GRAPHICS_VIDEO_FLIC_DECODER_H

#include "core/rect.h"
#include "graphics/video/stream_video_decoder.h"

namespace Graphics {

// The areas of a picture changed since they were last copied out: the rectangles in the order they were
// added, one that continues the last along its row or column joining it, up to kCapacity of them; one
// more folds them all into their bounding rectangle, which still covers every changed pixel.
class DirtyRects {
public:
	typedef const Common::Rect *const_iterator;

	DirtyRects() : _count(0) {}

	void add(const Common::Rect &r) {
		if (_count && joinLast(r))
			return;
		if (_count == kCapacity)
			fold();
		_rects[_count++] = r;
	}
	void clear() { _count = 0; }

	bool empty() const { return _count == 0; }
	uint32 size() const { return _count; }
	const_iterator begin() const { return _rects; }
	const_iterator end() const { return _rects + _count; }

	static constexpr uint32 kCapacity = 128;

private:
	// Extends the last rectangle by r when r continues it; false when it does not.
	bool joinLast(const Common::Rect &r) {
		Common::Rect &last = _rects[_count - 1];
		const bool alongRow =
		    r.top == last.top && r.bottom == last.bottom && r.left <= last.right && last.left <= r.right;
		const bool alongColumn =
		    r.left == last.left && r.right == last.right && r.top <= last.bottom && last.top <= r.bottom;
		if (!alongRow && !alongColumn)
			return false;
		last.extend(r);
		return true;
	}
	// Replaces all rectangles by their bounding rectangle.
	void fold();

	Common::Rect _rects[kCapacity];
	uint32 _count;
};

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
	// Copies every changed rectangle from the frame buffer to dst, whose rows are pitch bytes apart, then
	// forgets them.
	void copyDirtyRectsToBuffer(byte *dst, uint32 pitch);

	const byte *getPalette() const { return _palette; }
	bool paletteChanged() const { return _paletteChanged; }
	const DirtyRects &getDirtyRects() const { return _dirtyRects; }

private:
	// The steps of a frame: taking on the frame chunk's delay and picture size (0 keeps each), and one
	// sub-chunk of dataSize bytes at the stream position.
	void applyFrameHeader(uint16 delay, uint16 width, uint16 height);
	bool decodeSubChunk(uint16 type, uint32 dataSize);
	// The next size bytes of the file, read into the chunk buffer (which grows to the largest chunk).
	const byte *readChunk(uint32 size);

	void decodeByteRun(const byte *data, uint32 size);
	void decodeDeltaFLC(const byte *data, uint32 size);
	void unpackPalette(const byte *data, uint32 size);
	void skipToChunkEnd(uint32 start, uint32 size);

	uint16 _offsetFrame1;
	uint16 _offsetFrame2;
	byte *_palette; // 256 RGB entries
	bool _paletteChanged;
	DirtyRects _dirtyRects;
	uint32 _bufferSize; // bytes allocated for _frameBuffer; size overrides never exceed it
	byte *_chunk;       // the data of the sub-chunk being decoded
	uint32 _chunkSize;  // bytes allocated for _chunk
};

} // End of namespace Graphics

#endif
