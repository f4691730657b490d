// Adaptive differential PCM: decoders that turn 4-bit codes (6- and 8-bit ones for the Tinsel family)
// read from a seekable byte stream into signed 16-bit samples while the sound plays. The WAVE loader uses
// the two Microsoft variants; engines pick any variant through the one factory.
#ifndef AUDIO_DECODERS_ADPCM_H
#define AUDIO_DECODERS_ADPCM_H

#include "audio/audiostream.h"
#include "core/dispose.h"
#include "core/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

// The ADPCM variants the factory knows. The underlying type is fixed so that any int handed in is a
// value the factory can check and refuse.
enum typesADPCM : int {
	kOkiADPCM = 0,     // Oki / Dialogic 12-bit ADPCM, 4-bit codes, no blocks
	kMSImaADPCM = 1,   // Microsoft IMA ADPCM (WAVE format tag 17), blocks with a header per channel
	kMSADPCM = 2,      // Microsoft ADPCM (WAVE format tag 2), blocks with a header per channel
	kTinsel4ADPCM = 3, // Tinsel ADPCM, 4-bit codes, blocks, mono
	kTinsel6ADPCM = 4, // Tinsel ADPCM, 6-bit codes, blocks, mono
	kTinsel8ADPCM = 5, // Tinsel ADPCM, 8-bit codes, blocks, mono
	kImaADPCM = 6,     // plain IMA ADPCM, no blocks
	kAppleADPCM = 7    // Apple IMA4, packets of blockAlign bytes per channel
};

// A decoder of the variant type over the size bytes that follow the stream's current position (clamped
// to what the stream holds), rate frames per second, channels interleaved, blockAlign bytes per block
// (0: not given). With YES the decoder owns the stream, also when it refuses it. A type outside the enum
// is fatal, as are a missing block alignment for the block variants and a Tinsel stream that is not
// mono. Null with a warning for a null stream, a rate below 1, or a channel count other than 1 or 2.
RewindableAudioStream *makeADPCMStream(Common::SeekableReadStream *stream,
                                       DisposeAfterUse::Flag disposeAfterUse, uint32 size, typesADPCM type,
                                       int rate, int channels, uint32 blockAlign);

} // End of namespace Audio

#endif
