// Ogg Vorbis (".ogg" files) as a seekable audio stream, decoded by Tremor, the integer Vorbis decoder,
// into a buffer that is refilled while the sound plays.
#ifndef AUDIO_DECODERS_VORBIS_H
#define AUDIO_DECODERS_VORBIS_H

#include "core/dispose.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class SeekableAudioStream;

// A stream over the Ogg Vorbis file in stream; with YES the stream is deleted with it. Null (the stream
// deleted with YES) when the file does not open or yields no samples.
SeekableAudioStream *makeVorbisStream(Common::SeekableReadStream *stream,
                                      DisposeAfterUse::Flag disposeAfterUse);

} // End of namespace Audio

#endif
