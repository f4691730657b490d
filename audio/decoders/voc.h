// Creative Voice (VOC) sounds: the block-chain reader that gathers the 8-bit mono sample data of a VOC
// file into one buffer, and the factories that play it, optionally looping a window of it.
#ifndef AUDIO_DECODERS_VOC_H
#define AUDIO_DECODERS_VOC_H

#include "core/dispose.h"
#include "core/types.h"

namespace Common {
class ReadStream;
class SeekableReadStream;
} // namespace Common

namespace Audio {

class AudioStream;
class SeekableAudioStream;

// The sample rate in Hz of a VOC time-constant byte; 0 (with a warning) for a code that gives none.
int getSampleRateFromVOCRate(int rateCode);

// Reads a VOC file from the stream and returns its sample data in one malloc'ed buffer (the caller
// frees it), size its length in bytes, rate the rate of the last sound block. Null when the header is
// refused, no sound data was taken, or memory ran out (with a warning). A header that begins like a VOC
// header but is not one is fatal.
byte *loadVOCFromStream(Common::ReadStream &stream, int &size, int &rate);

// The VOC sound as a raw memory stream in the layout of flags (the file's own format is not consulted).
// The stream stays the caller's whatever disposeAfterUse says. Null when nothing could be loaded or the
// rate is 0.
SeekableAudioStream *makeVOCStream(Common::SeekableReadStream &stream, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::NO);

// As above; unless loopStart equals loopEnd, the sound plays from its start and then repeats the byte
// window [loopStart, loopEnd) of the sample data forever (a loopEnd of 0 means the end of the data).
AudioStream *makeVOCStream(Common::SeekableReadStream &stream, byte flags, uint loopStart, uint loopEnd,
                           DisposeAfterUse::Flag disposeAfterUse = DisposeAfterUse::NO);

} // End of namespace Audio

#endif
