// RIFF AVI files as a video decoder: 8-bit palettized video in Microsoft Video 1 or Microsoft RLE, and
// uncompressed PCM sound queued chunk by chunk on the mixer. The file is read strictly in order: the
// header lists at load time, then the 'movi' list chunk by chunk as frames are asked for.
#ifndef GRAPHICS_VIDEO_AVI_DECODER_H
#define GRAPHICS_VIDEO_AVI_DECODER_H

#include "audio/mixer.h"
#include "audio/queuingstream.h"
#include "core/array.h"
#include "core/file-record.h"
#include "core/str.h"
#include "graphics/surface.h"
#include "graphics/video/codec.h"
#include "graphics/video/stream_video_decoder.h"

namespace Graphics {

// The records of the file's header chunks as the file holds them: little-endian, with four-character
// codes big-endian. The 'avih' and 'strh' records begin with their chunk's size field.

// The 'avih' chunk, without its 16 reserved bytes.
struct AVIHeader {
	Common::LE32 size;
	Common::LE32 microSecondsPerFrame;
	Common::LE32 maxBytesPerSecond;
	Common::LE32 paddingGranularity;
	Common::LE32 flags; // 0x100: interleaved
	Common::LE32 totalFrames;
	Common::LE32 initialFrames;
	Common::LE32 streams;
	Common::LE32 bufferSize;
	Common::LE32 width;
	Common::LE32 height;
};
static_assert(sizeof(AVIHeader) == 44, "the 'avih' size field and 40 bytes of data");

// One 'strh' chunk.
struct AVIStreamHeader {
	// Where the stream's pictures go in the movie's frame.
	struct Rect {
		Common::LEInt16 left, top, right, bottom;
	};

	Common::LE32 size;
	Common::BE32 streamType;
	Common::BE32 streamHandler;
	Common::LE32 flags;
	Common::LE16 priority;
	Common::LE16 language;
	Common::LE32 initialFrames;
	Common::LE32 scale;
	Common::LE32 rate;
	Common::LE32 start;
	Common::LE32 length;
	Common::LE32 bufferSize;
	Common::LE32 quality;
	Common::LE32 sampleSize;
	Rect frame;
};
static_assert(sizeof(AVIStreamHeader) == 60, "the 'strh' size field and 56 bytes of data");

// The 'strf' chunk of a video stream, without its palette.
struct BitmapInfoHeader {
	Common::LE32 size;
	Common::LE32 width;
	Common::LE32 height;
	Common::LE16 planes;
	Common::LE16 bitCount;
	Common::BE32 compression;
	Common::LE32 sizeImage;
	Common::LE32 xPelsPerMeter;
	Common::LE32 yPelsPerMeter;
	Common::LE32 clrUsed;
	Common::LE32 clrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the video 'strf' data");

// The 'strf' chunk of an audio stream.
struct WaveFormat {
	Common::LE16 tag; // 1: PCM
	Common::LE16 channels;
	Common::LE32 samplesPerSec;
	Common::LE32 avgBytesPerSec;
	Common::LE16 blockAlign;
	Common::LE16 bitsPerSample;
};
static_assert(sizeof(WaveFormat) == 16, "the audio 'strf' data");

// One entry of the 'idx1' chunk.
struct AVIIndexEntry {
	Common::BE32 id;
	Common::LE32 flags;
	Common::LE32 offset;
	Common::LE32 size;
};
static_assert(sizeof(AVIIndexEntry) == 16, "an 'idx1' entry");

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
	// The header walk: one chunk, whose tag has been read, of the lists at depth.
	bool runHandle(uint32 tag, int depth);
	bool handleList(int depth);
	void readMainHeader();
	bool handleStreamHeader();
	void readVideoFormat(uint32 strfSize);
	void readIndex();
	bool skipChunk(uint32 size);
	void clearHeaders();

	// The steps of loadStream: the header lists, the 'movi' list after them, the frame size, the sound.
	bool readHeaderLists();
	bool findMovieList();
	bool frameSizeFits() const;
	void startSound();
	Codec *createCodec();
	Audio::QueuingAudioStream *createAudioStream();

	// The 'movi' walk: the chunk at the stream position, and the kinds it may be; surface is the picture
	// of a video chunk, else null.
	bool getNextFrame(Surface *&surface, int depth);
	bool readRecordList(Surface *&surface, int depth);
	void queueSoundChunk();
	bool decodeVideoChunk(Surface *&surface);
	// The next size bytes of the file, where they lie or read into _chunk; size becomes how many arrived.
	const byte *readChunk(uint32 &size);
	void readPaletteChange();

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
	byte *_chunk;      // a video chunk read from a file; grows to the largest one
	uint32 _chunkSize; // bytes allocated for _chunk
	Audio::Mixer::SoundType _soundType;
	Audio::SoundHandle *_audioHandle;
	Audio::QueuingAudioStream *_audioStream;
	byte _audioFlags; // raw format flags of the queued PCM
};

} // End of namespace Graphics

#endif
