// DXA videos as a video decoder: silent 8-bit pictures, zlib-compressed whole, as XOR differences, or as
// two codings of 4x4 blocks with motion copies from the previous picture; half-height files are shown
// interlaced or line-doubled.
#ifndef GRAPHICS_VIDEO_DXA_DECODER_H
#define GRAPHICS_VIDEO_DXA_DECODER_H

#include "files/gzip-stream.h"
#include "graphics/video/stream_video_decoder.h"

namespace Graphics {

class DXADecoder : public StreamVideoDecoder, public VideoFatalSink {
public:
	DXADecoder();
	~DXADecoder() override;

	void closeFile() override;
	// Decodes the next frame, setting the palette when it carries one; true while frames remain. Unknown
	// frame and block types are fatal (see VideoFatalSink).
	bool decodeNextFrame() override;

	// False only when the file cannot be opened (or its picture could never be allocated).
	bool loadStream(Common::SeekableReadStream *stream) override;

	enum ScaleMode { kScaleNone = 0, kScaleInterlaced = 1, kScaleDoubled = 2 };
	ScaleMode getScaling() const { return _scaling; }

private:
	// The steps of loading: the scaling that the header's flags give, and the picture buffers.
	void setScaling(byte flags);
	void allocatePictures();

	// Inflates the frame's zlib data into dest as far as it goes. The Adler-32 trailer is not checked: a
	// frame that fails it keeps what it inflated all the same.
	void decodeZlib(byte *dest, int size, int totalSize);
	// Inflates a block-coded frame into _unpacked and makes the shown picture the previous one, which the
	// blocks are drawn from.
	void inflateBlocks(int size);
	void decode12(int size);
	void decode13(int size);
	// Takes the previous picture's pixels for every block from (x, y) on, in block order: the blocks that
	// a frame leaves undrawn.
	void keepFrom(uint32 x, uint32 y);

	byte *_picture;
	byte *_previous;
	byte *_scaled;
	byte *_packed;
	uint32 _packedSize;
	byte *_unpacked;
	uint32 _unpackedSize;
	Common::ZlibInflater _inflater;
	uint16 _pictureHeight;
	uint32 _pictureSize;
	ScaleMode _scaling;
};

} // End of namespace Graphics

#endif
