// RIFF AVI files as a video decoder: 8-bit palettized video in Microsoft Video 1 or Microsoft RLE, and
// uncompressed PCM sound queued chunk by chunk on the mixer. The file is read strictly in order: the
// header lists at load time, then the 'movi' list chunk by chunk as frames are asked for.
#ifndef GRAPHICS_VIDEO_AVI_DECODER_H
#define GRAPHICS_VIDEO_AVI_DECODER_H

#include "audio/mixer.h"
#include "audio/queuingstream.h"
#include "core/array.h"
#include "core/rect.h"
#include "core/str.h"
#include "graphics/surface.h"
#include "graphics/video/codec.h"
#include "graphics/video/stream_video_decoder.h"

namespace Graphics {

// The 'avih' chunk.
struct AVIHeader {
	uint32 size;
	uint32 microSecondsPerFrame;
	uint32 maxBytesPerSecond;
	uint32 paddingGranularity;
	uint32 flags; // 0x100: interleaved
	uint32 totalFrames;
	uint32 initialFrames;
	uint32 streams;
	uint32 bufferSize;
	uint32 width;
	uint32 height;
};

// One 'strh' chunk.
struct AVIStreamHeader {
	uint32 size;
	uint32 streamType;
	uint32 streamHandler;
	uint32 flags;
	uint16 priority;
	uint16 language;
	uint32 initialFrames;
	uint32 scale;
	uint32 rate;
	uint32 start;
	uint32 length;
	uint32 bufferSize;
	uint32 quality;
	uint32 sampleSize;
	Common::Rect frame;
};

// The 'strf' chunk of a video stream.
struct BitmapInfoHeader {
	uint32 size;
	uint32 width;
	uint32 height;
	uint16 planes;
	uint16 bitCount;
	uint32 compression;
	uint32 sizeImage;
	uint32 xPelsPerMeter;
	uint32 yPelsPerMeter;
	uint32 clrUsed;
	uint32 clrImportant;
};

// The 'strf' chunk of an audio stream.
struct WaveFormat {
	uint16 tag; // 1: PCM
	uint16 channels;
	uint32 samplesPerSec;
	uint32 avgBytesPerSec;
	uint16 blockAlign;
	uint16 bitsPerSample;
};

// One entry of the 'idx1' chunk.
struct AVIIndexEntry {
	uint32 id;
	uint32 flags;
	uint32 offset;
	uint32 size;
};

class AviDecoder : public StreamVideoDecoder, public VideoFatalSink {
public:
	AviDecoder(Audio::Mixer *mixer, Audio::Mixer::SoundType soundType = Audio::Mixer::kSoundPlain);
	~AviDecoder() override;

	int32 getFrameRate() override;
	int32 getAudioLag() override;
	void closeFile() override;
	bool decodeNextFrame() override;

	// False when the file is missing, its header is cut short, or no codec handles its video stream (the
	// file then stays open until closeFile, its video chunks passed over). Structural faults of a file are
	// fatal (see VideoFatalSink); with a sink set the video is then closed.
	bool loadStream(Common::SeekableReadStream *stream) override;

	// The stream type of a chunk id: its third and fourth characters ("00dc" gives "dc").
	static uint16 getStreamType(uint32 tag) { return (uint16)(tag & 0xFFFF); }
	// The stream number of a chunk id from its first two characters.
	static byte getStreamNum(uint32 tag) { return (byte)(char2num(tag >> 24) * 16 + char2num(tag >> 16)); }
	static byte char2num(char c) { return (c >= '0' && c <= '9') ? (byte)(c - '0') : 0; }

private:
	bool runHandle(uint32 tag, int depth);
	bool handleList(int depth);
	bool handleStreamHeader();
	bool getNextFrame(Surface *&surface, int depth);
	Codec *createCodec();
	Audio::QueuingAudioStream *createAudioStream();
	bool skipChunk(uint32 size);
	void clearHeaders();

	Audio::Mixer *_mixer;
	BitmapInfoHeader _bitmapHeader;
	WaveFormat _waveFormat;
	uint32 _indexSize;
	Common::Array<AVIIndexEntry> _indexEntries;
	AVIHeader _mainHeader;
	AVIStreamHeader _videoHeader;
	AVIStreamHeader _audioHeader;
	byte _palette[256 * 3];
	bool _headerDone;
	Codec *_codec;
	Audio::Mixer::SoundType _soundType;
	Audio::SoundHandle *_audioHandle;
	Audio::QueuingAudioStream *_audioStream;
	byte _audioFlags; // raw format flags of the queued PCM
};

} // End of namespace Graphics

#endif
