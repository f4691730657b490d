// Apple AIFF sounds: the header parser that finds the sample format and data of an uncompressed AIFF
// file, and the factory that plays one from memory as a raw PCM stream.
#ifndef AUDIO_DECODERS_AIFF_H
#define AUDIO_DECODERS_AIFF_H

#include "core/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class SeekableAudioStream;

// Reads an 80-bit IEEE extended value (big-endian) and returns it as an integer rounded to the nearest
// value, halves up, as sample rates are stored. Values outside the 32-bit range give meaningless results.
int readExtended(Common::SeekableReadStream &stream);

// Parses the AIFF headers at the stream's position. On true: size is the sample data's length in bytes
// (clamped to what the stream holds), rate the sample rate, flags the raw format flags (signed
// big-endian), and the stream stands at the first sample byte. rate and size are written as soon as the
// "COMM" chunk is read. False with a warning for anything it cannot play; the outputs are then not to be
// used.
bool loadAIFFFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags);

// A memory stream playing the AIFF sound at the stream's position; the stream stays the caller's. Null
// with a warning when the file is refused, its rate is not positive, or the sample memory cannot be had.
SeekableAudioStream *makeAIFFStream(Common::SeekableReadStream &stream);

} // End of namespace Audio

#endif
