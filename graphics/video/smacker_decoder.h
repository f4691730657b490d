// Smacker videos as a video decoder: 8-bit pictures of Huffman-coded 4x4 blocks, palette changes coded
// against the previous palette, and the sound of track 0 (raw PCM or Huffman-coded differences) queued
// on the mixer.
#ifndef GRAPHICS_VIDEO_SMACKER_DECODER_H
#define GRAPHICS_VIDEO_SMACKER_DECODER_H

#include "audio/mixer.h"
#include "audio/queuingstream.h"
#include "graphics/video/smacker_huffman.h"
#include "graphics/video/stream_video_decoder.h"

namespace Graphics {

struct SmackerHeader;

class SmackerDecoder : public StreamVideoDecoder {
public:
	SmackerDecoder(Audio::Mixer *mixer, Audio::Mixer::SoundType soundType = Audio::Mixer::kSoundPlain);
	~SmackerDecoder() override;

	// The height, doubled when the header flags are set; 0 without an open video.
	uint32 getHeight() override;
	int32 getAudioLag() override;
	void closeFile() override;
	bool decodeNextFrame() override;

	// False when the file is missing, is a Bink file, or its header does not fit the file.
	bool loadStream(Common::SeekableReadStream *stream) override;

	// The number of blocks a type code's run index covers.
	static uint32 getBlockRun(int index) { return index <= 58 ? (uint32)index + 1 : 128u << (index - 59); }

	struct AudioTrack {
		bool compressed;
		bool present;
		bool sixteenBit;
		bool stereo;
		uint32 rate;
	};

private:
	// The steps of loading after the header's check: its fields, then the frame tables and the trees.
	void takeHeader(const SmackerHeader &header);
	void readTables(uint32 treeDataSize);

	// The steps of a frame: its sound chunks (false when one runs past the frame or the file), one of
	// track 0 queued, and the picture of dataSize bytes at the stream position.
	bool readSoundChunks(byte type, int64 frameEnd);
	void queueSoundChunk(uint32 size, uint32 unpackedSize);
	void decodePicture(uint32 dataSize);

	void unpackPalette();
	void queueCompressedBuffer(byte *buffer, uint32 bufferSize, uint32 unpackedSize, int streamNum);
	void decodeBlocks(BitStream &bs);
	bool audioChannelAlive();

	uint32 _signature;
	uint32 _flags;
	uint32 _treeSizes[4];
	AudioTrack _audioTracks[7];
	uint32 *_frameSizes;
	byte *_frameTypes;
	byte *_frameData;
	byte *_palette;
	Audio::Mixer::SoundType _soundType;
	Audio::Mixer *_mixer;
	bool _audioStarted;
	Audio::QueuingAudioStream *_audioStream;
	Audio::SoundHandle _audioHandle;
	BigHuffmanTree *_mMapTree;
	BigHuffmanTree *_mClrTree;
	BigHuffmanTree *_fullTree;
	BigHuffmanTree *_typeTree;
};

} // End of namespace Graphics

#endif
