// Uncompressed PCM data, held in a memory buffer or in blocks of a seekable byte stream, as seekable
// audio streams of signed 16-bit samples. One byte of raw format flags describes the sample layout;
// the WAVE, VOC, AIFF and 8SVX loaders, the queuing stream and the engines make their streams here.
#ifndef AUDIO_DECODERS_RAW_H
#define AUDIO_DECODERS_RAW_H

#include "audio/audiostream.h"
#include "core/disposable-ptr.h"
#include "core/list.h"
#include "core/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

// Raw format flags, ORed into one byte; other bits are ignored.
enum RawFlags {
	kRawUnsigned = 1 << 0,     // unsigned samples (0x80 / 0x8000 is silence); else two's complement
	kRaw16Bits = 1 << 1,       // 16 bits per sample; else 8
	kRawLittleEndian = 1 << 2, // 16-bit samples little-endian; else big-endian (no effect on 8 bits)
	kRawStereo = 1 << 3        // two interleaved channels; else one
};

// One block of sample data inside a source stream.
struct RawStreamBlock {
	int32 offset; // byte offset of the block's first sample in the source
	int32 length; // samples in the block, both channels' values counted
};

typedef Common::List<RawStreamBlock> RawStreamBlockList;

// Sample data in memory. The template picks the stored layout; stereo data passes through interleaved.
template <bool is16Bit, bool isUnsigned, bool isLE> class RawMemoryStream : public SeekableAudioStream {
public:
	// size bytes at buffer (null counts as empty); a trailing partial sample is never read. With YES
	// the buffer is released with free() with the stream, so it must come from malloc/realloc.
	RawMemoryStream(int rate, bool stereo, const byte *buffer, uint size,
	                DisposeAfterUse::Flag disposeBuffer);

	// Converts up to numSamples samples; fewer only at the end of the data.
	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _sampleRate; }
	bool endOfData() const override { return _readPos >= _bufferEnd; }

	// Moves to where (a stereo position to the start of its frame); false and at the end when where
	// lies beyond the data or before its start. The end of the data itself is a valid position.
	bool seek(const Timestamp &where) override;
	using SeekableAudioStream::seek;
	Timestamp getLength() const override { return _length; }

private:
	const byte *_readPos;
	const byte *_bufferEnd; // one past the last whole sample
	int _sampleRate;
	Common::DisposablePtr<const byte, Common::DisposeByFree> _bufferStart;
	Timestamp _length;
	bool _stereo;
};

// Sample data in blocks of a seekable source, loaded through a fixed buffer of 16384 samples. Blocks
// play back to back in list order. Each block is clamped to what the source holds when the stream is
// made, and samples a later read of the source cannot deliver play as silence.
template <bool is16Bit, bool isUnsigned, bool isLE> class RawStream : public SeekableAudioStream {
public:
	// Samples per refill of the load buffer.
	static constexpr int32 kLoadBufferSamples = 16384;

	// blocks is copied; with YES the source is deleted with the stream.
	RawStream(int rate, bool stereo, DisposeAfterUse::Flag disposeStream, Common::SeekableReadStream *stream,
	          const RawStreamBlockList &blocks);
	~RawStream() override;

	// Converts up to numSamples samples; fewer only at the end of the data. The source's position is
	// the same after the call as before it.
	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _sampleRate; }
	bool endOfData() const override;

	// Moves to where; false and at the end when where lies beyond the data or before its start. The
	// end of the data itself is a valid position.
	bool seek(const Timestamp &where) override;
	using SeekableAudioStream::seek;
	Timestamp getLength() const override { return _length; }

private:
	// Loads the next piece of the current block into the load buffer.
	void refill();

	byte *_loadBuffer;
	const byte *_loadPos; // next unconverted byte in _loadBuffer
	int _sampleRate;
	bool _stereo;
	Timestamp _length;
	Common::DisposablePtr<Common::SeekableReadStream> _source;
	int32 _sourceOffset; // byte offset in the source of the next sample to load
	int32 _blockLeft;    // samples of the current block not yet loaded
	int32 _loadedLeft;   // samples in _loadBuffer not yet returned
	RawStreamBlockList _blocks;
	RawStreamBlockList::const_iterator _currentBlock; // end() once every block is loaded
};

// A memory stream over size bytes at buffer in the layout flags names; with YES it frees the buffer.
// Null with a warning for a rate below 1 (an owned buffer is freed).
SeekableAudioStream *makeRawStream(const byte *buffer, uint32 size, int rate, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES);

// A block stream over the blocks of stream, in list order; with YES it deletes the stream. Null with a
// warning for an empty list or a rate below 1 (an owned stream is then deleted).
SeekableAudioStream *makeRawStream(Common::SeekableReadStream *stream, const RawStreamBlockList &blocks,
                                   int rate, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES);

// The whole of stream as one block; as the list form.
SeekableAudioStream *makeRawStream(Common::SeekableReadStream *stream, int rate, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::YES);

// The numBlocks blocks of the array (which stays the caller's) as the list form.
SeekableAudioStream *makeRawDiskStream_OLD(Common::SeekableReadStream *stream, RawStreamBlock *block,
                                           int numBlocks, int rate, byte flags,
                                           DisposeAfterUse::Flag disposeStream = DisposeAfterUse::YES);

} // End of namespace Audio

#endif
