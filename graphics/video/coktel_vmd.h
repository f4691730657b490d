// The VMD reader, successor of IMD: a table of frames made of typed parts (sound slices, pictures,
// embedded files, subtitles), pictures of 1, 2 or 3 bytes per pixel or coded as Indeo 3, sound as 8-bit
// samples, 16-bit DPCM or 16-bit ADPCM, and files embedded in the film that an engine fetches by name.
#ifndef GRAPHICS_VIDEO_COKTEL_VMD_H
#define GRAPHICS_VIDEO_COKTEL_VMD_H

#include "core/array.h"
#include "graphics/dither.h"
#include "graphics/video/coktel_video.h"
#include "graphics/video/indeo3.h"

namespace Graphics {

class Vmd : public Imd {
public:
	enum PartType : uint8 {
		kPartTypeSeparator = 0, // ends the frame's parts
		kPartTypeAudio = 1,
		kPartTypeVideo = 2,
		kPartTypeFile = 3,
		kPartTypeSubtitle = 5
	};

	// The lookup (borrowed) turns full-colour pixels into palette indices and feeds the Indeo 3 codec.
	explicit Vmd(PaletteLUT *palLUT = nullptr);
	~Vmd() override;

	// The film width in pixels.
	int16 getWidth() const override { return preScaleX(_width); }
	bool getFrameCoords(int16 frame, int16 &x, int16 &y, int16 &width, int16 &height) override;
	// The rectangle of the first part of the frame of that type (or the first separator); false for a
	// frame outside the film or when neither is found.
	bool getPartCoords(int16 frame, PartType type, int16 &x, int16 &y, int16 &width, int16 &height);

	bool hasExtraData() const override { return !_extraData.empty(); }
	bool hasExtraData(const char *fileName) const override;
	// A new stream owning a copy of the embedded file, or null when it is not listed or unreadable.
	Common::MemoryReadStream *getExtraData(const char *fileName) override;

	bool load(Common::SeekableReadStream &stream) override;
	void unload() override;

	void setXY(int16 x, int16 y) override;
	void setDoubleMode(bool doubleMode) override;

	void seekFrame(int32 frame, int16 whence = SEEK_SET, bool restart = false) override;
	State nextFrame() override;

	// Run-length coded rows (mode 3); srcLen bounds what is read, draw width and height clip what is
	// written, source width is the row width of the data.
	static void renderBlockRLE(byte *dest, const byte *src, uint32 srcLen, int width, int height,
	                           uint16 destPitch, int srcWidth);
	// One run of srcCount pixels coded as pairs, starting at src[pos] with its 0xFF marker: at most
	// destLen bytes are written to dest. pos ends after what was consumed.
	static void deRLE(byte *dest, const byte *src, uint32 srcLen, uint32 &pos, int destLen, int srcCount);

	// The 16-bit DPCM steps.
	static const int16 _tableDPCM[128];
	// The ADPCM step sizes (89 and a final 0) and the index moves of the 16 codes.
	static const int32 _tableADPCM[90];
	static const int32 _tableADPCMStep[16];

	// Turns n code bytes into 16-bit big-endian samples after the channels' start values; out gets
	// (channels + n) x 2 bytes.
	static void deDPCM(byte *out, const byte *data, uint32 n, const int32 *init, int channels);
	// Turns n code bytes into 4 x n bytes of 16-bit big-endian samples.
	static void deADPCM(byte *out, const byte *data, uint32 n, int32 init, int32 index);

protected:
	struct Part {
		PartType type;
		uint32 size;
		int16 left, top, right, bottom;
		uint16 id;
		byte flags;
		Part() : type(kPartTypeSeparator), size(0), left(0), top(0), right(0), bottom(0), id(0), flags(0) {}
	};

	struct Frame {
		uint32 offset;
		Part *parts;
		Frame() : offset(0), parts(nullptr) {}
		~Frame() { delete[] parts; }
	};

	struct ExtraData {
		char name[16];
		uint32 offset;
		uint32 size;     // the whole part: content + 20
		uint32 realSize; // the content
		ExtraData();
	};

	void reset();
	// The steps of load: the header, what it says of the pictures and of the sound, and the frame table,
	// each false (with a warning) for a film that cannot be played.
	bool readVmdHeader();
	bool assessVideoProperties();
	bool assessSound();
	bool assessAudioProperties();
	bool readFrameTable(uint32 &numFiles);
	void readExtraData();
	bool seekToFrame(int32 frame, int16 whence);
	void makeAudioStream();

	int16 preScaleX(int16 x) const { return (int16)(x / _preScaleX); }
	int16 postScaleX(int16 x) const { return (int16)(x * _postScaleX); }

	State processFrame(uint16 frame);
	// True when the picture was handled or lies off the frame buffer; may change the rectangle.
	bool renderFrame(int16 &left, int16 &top, int16 &right, int16 &bottom);
	// The steps of renderFrame: an Indeo 3 picture, which sets the rectangle to the film's size (false
	// when it cannot be decoded), and a picture of the film's own modes.
	bool renderIndeo3(int16 left, int16 top, int16 &right, int16 &bottom);
	void drawPicture(int16 left, int16 top, int width, int height);
	void readPicturePart(const Part &part, State &state);
	void soundPart(const Part &part, bool &startSound);
	// Converts the full-colour rectangle (file units) whose pixels are at src into palette indices at its
	// place in the frame buffer, clipped to both buffers; nothing in palette mode.
	void blitRect(int16 left, int16 top, const byte *src, int16 width, int16 height);
	// Converts width x height pixels at src into palette indices at dest.
	void blit(byte *dest, const byte *src, int16 width, int16 height);
	void blit16(byte *dest, const byte *src, int16 srcPitch, int16 width, int16 height);
	void blit24(byte *dest, const byte *src, int16 srcPitch, int16 width, int16 height);

	void filledSoundSlice(uint32 size);
	void filledSoundSlices(uint32 size, uint32 mask);
	void emptySoundSlice(uint32 size);
	// The filled slices of the mask (clear bits among the lowest min(slices - 1, 31)) and the bits.
	void evaluateMask(uint32 mask, bool *fillInfo, uint8 &max);
	// Each reads a slice of size bytes and returns a malloc'ed buffer with size set to its bytes, or
	// null (the slice skipped) without a queue or with data cut short.
	byte *sound8bitDirect(uint32 &size);
	byte *sound16bitDPCM(uint32 &size);
	byte *sound16bitADPCM(uint32 &size);
	byte *soundEmpty(uint32 &size);
	void queueSound(byte *buffer, uint32 size);
	// Moves the film stream to pos, or to its end when pos lies beyond it.
	void skipTo(uint64 pos);

	bool _hasVideo;
	uint32 _videoCodec;
	uint32 _frameInfoOffset;
	uint16 _partsPerFrame;
	Frame *_frames;
	Common::Array<ExtraData> _extraData;
	uint8 _soundBytesPerSample;
	uint8 _soundStereo;
	int32 _soundHeaderSize;
	int32 _soundDataSize;
	int32 _audioFormat;
	bool _externalCodec;
	uint8 _blitMode;
	uint8 _bytesPerPixel;
	uint8 _preScaleX;
	uint8 _postScaleX;
	uint8 _scaleExternalX;
	byte *_vidMemBuffer;
	uint32 _vidMemBufferSize;
	bool _doubleMode;
	PaletteLUT *_palLUT;
	Indeo3 *_codec;
};

} // End of namespace Graphics

#endif
