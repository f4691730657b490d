// Compressed sound files by base name: the table of extensions and decoders that
// SeekableAudioStream::openStreamFile tries in order.
#include "audio/audiostream.h"

#include "audio/decoders/mp3.h"
#include "audio/decoders/vorbis.h"
#include "core/debug.h"
#include "core/str.h"
#include "files/file.h"

namespace Audio {

namespace {

struct StreamFileFormat {
	const char *decoderName; // not used by the program itself
	const char *fileExtension;
	// The stream over the file, or null when it does not decode; takes the file over with YES.
	SeekableAudioStream *(*openStreamFile)(Common::SeekableReadStream *stream,
	                                       DisposeAfterUse::Flag disposeAfterUse);
};

const StreamFileFormat compressedAudioFormats[] = {{"Ogg Vorbis", ".ogg", makeVorbisStream},
                                                   {"MPEG Layer 3", ".mp3", makeMP3Stream}};

} // namespace

SeekableAudioStream *SeekableAudioStream::openStreamFile(const Common::String &basename) {
	SeekableAudioStream *stream = nullptr;
	Common::File *fileHandle = new Common::File();

	// The first file found decides: one that does not decode is not followed by the next extension.
	for (uint i = 0; i < ARRAYSIZE(compressedAudioFormats); ++i) {
		const Common::String filename = basename + compressedAudioFormats[i].fileExtension;
		if (fileHandle->open(filename)) {
			stream = compressedAudioFormats[i].openStreamFile(fileHandle, DisposeAfterUse::YES);
			fileHandle = nullptr;
			break;
		}
	}
	delete fileHandle;

	if (!stream)
		debug(1, "SeekableAudioStream::openStreamFile: Could not open compressed AudioFile %s",
		      basename.c_str());
	return stream;
}

} // End of namespace Audio
