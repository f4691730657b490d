// MPEG audio (".mp3" files) as a seekable audio stream, decoded frame by frame by libmad while it plays.
#ifndef AUDIO_DECODERS_MP3_H
#define AUDIO_DECODERS_MP3_H

#include "core/dispose.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class SeekableAudioStream;

// A stream over the MPEG audio data that starts at position 0 of stream; with YES the stream is deleted
// with it. Making it reads every frame header once to learn the length. Null (the stream deleted with
// YES) when nothing in the data decodes.
SeekableAudioStream *makeMP3Stream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse);

} // End of namespace Audio

#endif
