// What the file-based video readers share: opening by name through the search set and handing the
// stream to loadStream, the audio lag of those with sound, and the fatal-fault sink that lets a caller
// survive any input.
#ifndef GRAPHICS_VIDEO_STREAM_VIDEO_DECODER_H
#define GRAPHICS_VIDEO_STREAM_VIDEO_DECODER_H

#include "core/str.h"
#include "graphics/video/video_decoder.h"

namespace Audio {
class Mixer;
class SoundHandle;
} // namespace Audio

namespace Graphics {

// A video decoder whose loadFile opens the named member and passes it on to loadStream.
class StreamVideoDecoder : public VideoDecoder {
public:
	bool loadFile(const char *fileName) override;
	// As loadFile, on a stream the decoder takes over (deleted on failure or by closeFile).
	virtual bool loadStream(Common::SeekableReadStream *stream) = 0;

protected:
	// getAudioLag of a video whose sound (when it has any) plays on handle: the audio clock is the
	// mixer's time of that sound, else the wall clock since the start.
	int32 soundLag(Audio::Mixer *mixer, const Audio::SoundHandle &handle, bool hasSound);
};

// Structural faults of a file end the program with a fatal error. With a sink set they are written
// there instead and decoding stops, for callers that must survive any input (the fuzz targets).
class VideoFatalSink {
public:
	void setFatalSink(Common::String *sink) { _fatalSink = sink; }

protected:
	VideoFatalSink() : _fatalSink(nullptr), _broken(false) {}
	// Ends the program with the message, or writes it to the sink and marks the video broken; false.
	bool fatal(const char *fmt, ...) GCC_PRINTF(2, 3);

	Common::String *_fatalSink;
	bool _broken; // a fatal fault was written to the sink
};

} // End of namespace Graphics

#endif
