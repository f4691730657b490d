// RIFF WAVE sounds: the header parser that reports the sample format of a WAVE file as raw format flags,
// and the factory that plays one, PCM from memory and Microsoft (IMA) ADPCM decoded while it plays.
#ifndef AUDIO_DECODERS_WAVE_H
#define AUDIO_DECODERS_WAVE_H

#include "core/dispose.h"
#include "core/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class RewindableAudioStream;

// Parses the WAVE headers at the stream's position. On true: size is the data chunk's length in bytes
// (clamped to what the stream holds), rate the samples per second, flags the raw format flags, and the
// stream stands at the first data byte. The format tag and block align are stored through their pointers
// (when given) as soon as the format chunk is read. False with a warning for anything it cannot play;
// size, rate and flags are then not to be used.
bool loadWAVFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags,
                       uint16 *wavType = nullptr, int *blockAlign = nullptr);

// A stream playing the WAVE sound at the stream's position. With YES the stream belongs to the call: it
// is deleted on failure and after PCM data has been read, and handed to the ADPCM decoder otherwise. Null
// with a warning when the file is refused, its rate is 0, or the sample memory cannot be had.
RewindableAudioStream *makeWAVStream(Common::SeekableReadStream *stream,
                                     DisposeAfterUse::Flag disposeAfterUse);

} // End of namespace Audio

#endif
