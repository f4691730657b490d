// What the file-based video readers share: opening by name through the search set and handing the
// stream to loadStream, taking the stream over and letting it go, the frame timing of a header's signed
// rate, and the audio lag of those with sound.
#ifndef GRAPHICS_VIDEO_STREAM_VIDEO_DECODER_H
#define GRAPHICS_VIDEO_STREAM_VIDEO_DECODER_H

#include "graphics/video/video_decoder.h"
#include "graphics/video/video_fatal_sink.h"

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
	// The first step of every loadStream: closes the open video and makes stream the file; false (nothing
	// open) without a stream.
	bool adoptStream(Common::SeekableReadStream *stream);
	// The first step of every closeFile: deletes the file's stream; false when no video is open.
	bool dropStream();
	// Sets the frame rate and delay from a header's signed rate: above 0 milliseconds per frame, below 0
	// hundredths of a millisecond per frame, 0 for ten frames a second.
	void setFrameTiming(int32 rate);
	// The bytes of the file after its current position.
	int64 bytesLeft() const { return (int64)_fileStream->size() - _fileStream->pos(); }

	// getAudioLag of a video whose sound (when it has any) plays on handle: the audio clock is the
	// mixer's time of that sound, else the wall clock since the start.
	int32 soundLag(Audio::Mixer *mixer, const Audio::SoundHandle &handle, bool hasSound);
};

} // End of namespace Graphics

#endif
