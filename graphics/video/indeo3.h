// Intel Indeo 3 ("iv32") frames decoded into 8-bit palette indices: two YUV frame buffers (current and
// reference swap as the frames say), each plane a tree of cells coded by copies, motion copies and
// vector-quantised corrections, then converted through a YUV palette lookup, with Sierra Lite error
// diffusion by default.
#ifndef GRAPHICS_VIDEO_INDEO3_H
#define GRAPHICS_VIDEO_INDEO3_H

#include "core/types.h"
#include "graphics/dither.h"

namespace Graphics {

class Indeo3 {
public:
	enum DitherAlgorithm { kDitherNone = 0, kDitherSierraLight = 1 };

	// A decoder for pictures of up to width x height; twice a frame's size shows it doubled. The lookup
	// (a YUV palette lookup) is borrowed and must outlive the decoder.
	Indeo3(int16 width, int16 height, Graphics::PaletteLUT *palLUT);
	~Indeo3();
	Indeo3(const Indeo3 &) = delete;
	Indeo3 &operator=(const Indeo3 &) = delete;

	// Whether data starts with the check words of an Indeo 3 frame.
	static bool isIndeo3(byte *data, uint32 size);

	// Decodes one frame and writes (horizontal scale x frame width) x (vertical scale x frame height)
	// palette indices to output, the scales being the decoder's size over the frame's. False for data
	// that is not an Indeo 3 frame, is shorter than its header says, or whose picture is larger than the
	// decoder's; a frame of data size 0x80 changes nothing and returns true. width and height are not
	// used.
	bool decompressFrame(byte *data, uint32 size, byte *output, uint16 width, uint16 height);

	void setDither(DitherAlgorithm dither);

	// A plane of the frame decoded last (0 Y, 1 U, 2 V); rows are the frame's plane width apart.
	const byte *getPlane(int component) const {
		return component == 0 ? _cur_frame->Ybuf : component == 1 ? _cur_frame->Ubuf : _cur_frame->Vbuf;
	}

	// The requantisation rows of codebooks 8 to 15: 8 x 128 bytes.
	const byte *getModPred() const { return _ModPred; }
	// The corrector type of code c in codebook b: 0 quad, 1 pair, 2 to 9 the special codes.
	int16 getCorrectorType(int b, int c) const { return _corrector_type[b * 256 + c]; }

	struct BlitState {
		uint32 curX, curY;
		uint16 widthY, widthUV;
		uint16 heightY, heightUV;
		uint16 uwidthUV, uwidthY;
		uint16 uheightUV, uheightY;
		uint16 scaleWYUV, scaleWY;
		uint16 scaleHYUV, scaleHY;
		uint16 lineWidth, lineHeight;
		byte *bufY, *bufU, *bufV;
		byte *dest;
	};

private:
	struct YUVBufs {
		byte *Ybuf, *Ubuf, *Vbuf;
		uint32 the_width, the_height;
		uint32 uv_width, uv_height;
	};

	// A plane of the current frame and the matching plane of the reference frame, both
	// [-guard, size) bytes around their pointers.
	struct Plane {
		byte *cur, *ref;
		int32 size, guard;
	};

	void buildModPred();
	void allocFrames();
	// The steps of a frame after its header: the three planes, then the conversion to palette indices.
	void decodePlanes(const byte *data, uint32 size, const uint32 *offsets, byte cbOffset, uint16 width,
	                  uint16 height);
	void convertFrame(byte *output, uint16 width, uint16 height);
	void decodeChunk(const Plane &plane, int32 width, int32 height, const byte *codes, const byte *codesEnd,
	                 uint32 cbOffset, const byte *hdr, const byte *hdrEnd, const byte *motion,
	                 uint32 motionCount, int32 minWidthOfStrip);

	void blitFrame(BlitState &s);
	// The lookup lines of the chroma row of line s.curY, one per four pixels of the line.
	void findCubeLines(const BlitState &s);
	void blitLine(BlitState &s);
	void blitLineDither(BlitState &s);

	int16 _width, _height;
	YUVBufs _iv_frame[2];
	YUVBufs *_cur_frame;
	YUVBufs *_ref_frame;
	byte *_buf; // the one allocation of all planes and their guard rows
	uint32 _bufSize;
	byte *_ModPred;
	int16 *_corrector_type;
	uint32 *_correction;          // 24 x 256 addends of a pair (2 pixels) or a quad (4 pixels)
	uint32 *_correctionloworder;  // the low pair of every code spread over 4 pixels as (a, a, b, b)
	uint32 *_correctionhighorder; // the high pair of every quad code spread likewise
	Graphics::PaletteLUT *_palLUT;
	DitherAlgorithm _dither;
	Graphics::SierraLight *_ditherSL;
	const byte **_cubeLines; // per four pixels of the chroma row being converted, its lookup line
};

} // End of namespace Graphics

#endif
