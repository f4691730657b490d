// Sony PlayStation SPU ADPCM (the sample data of "VAG" files): a mono stream that decodes the 16-byte
// blocks of 28 four-bit samples through the SPU's prediction filters while it plays.
#ifndef AUDIO_DECODERS_VAG_H
#define AUDIO_DECODERS_VAG_H

#include "audio/audiostream.h"
#include "core/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

// Block layout:
//   0  1   ffffssss  filter index (f), shift (s)
//   1  1   flags: 7 ends the sound, other values are ignored
//   2  14  28 samples of 4 bits, the earlier one of each byte in its low nibble
class VagStream : public RewindableAudioStream {
public:
	// Reads blocks from the source's first byte; the source is deleted with the stream.
	VagStream(Common::SeekableReadStream *source, int rate);
	~VagStream() override;

	VagStream(const VagStream &) = delete;
	VagStream &operator=(const VagStream &) = delete;

	// Decodes up to numSamples samples; stops early (leaving the rest of the source) at an end block.
	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	int getRate() const override { return _sampleRate; }
	// True once the whole source has been read.
	bool endOfData() const override;
	// Starts again at the source's first byte with a clear filter history; true.
	bool rewind() override;

private:
	enum { kSamplesPerBlock = 28 };

	// Filters value j of the current block and returns its output sample.
	int16 filterStep(int j);

	Common::SeekableReadStream *_source;
	uint8 _predictor; // filter index of the current block
	double _blockSamples[kSamplesPerBlock];
	uint8 _samplesPending; // values of the current block not yet returned
	int _sampleRate;
	double _history1; // the last filtered value
	double _history2; // the one before it
};

// A stream over the SPU ADPCM blocks of the source (from its first byte), taking the source over. Null,
// the source deleted, with a warning for a missing source or a rate below 1.
RewindableAudioStream *makeVagStream(Common::SeekableReadStream *stream, int rate);

} // End of namespace Audio

#endif
