// DXA videos as a video decoder: silent 8-bit pictures, zlib-compressed whole, as XOR differences, or as
// two codings of 4x4 blocks with motion copies from the previous picture; half-height files are shown
// interlaced or line-doubled.
#ifndef GRAPHICS_VIDEO_DXA_DECODER_H
#define GRAPHICS_VIDEO_DXA_DECODER_H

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

	void decodeZlib(byte *dest, int size, int totalSize);
	// Inflates a block-coded frame into _unpacked and keeps the shown picture for the motion copies.
	void inflateBlocks(int size);
	void decode12(int size);
	void decode13(int size);

	// Block drawing, clipped to the picture.
	void fillBlock(uint32 x, uint32 y, uint32 side, byte colour);
	void putPixel(uint32 x, uint32 y, byte colour) {
		if (x < _width && y < _height)
			_picture[y * _width + x] = colour;
	}
	void motionCopy(uint32 x, uint32 y, uint32 side, byte motion);
	// The block kinds both codings share. The pixels of the 4x4 block whose bits are set in the 16-bit
	// mask, top bit first:
	template <class Reader> void maskedBlock(uint32 x, uint32 y, uint32 mask, Reader &pixels);
	// Kinds 2 (a fill), 3 (sixteen pixels) and 4 (a motion copy):
	template <class Reader> void plainBlock(byte type, uint32 x, uint32 y, Reader &pixels, Reader &motion);

	byte *_picture;
	byte *_previous;
	byte *_scaled;
	byte *_packed;
	uint32 _packedSize;
	byte *_unpacked;
	uint32 _unpackedSize;
	uint16 _pictureHeight;
	uint32 _pictureSize;
	ScaleMode _scaling;
};

} // End of namespace Graphics

#endif
