// Opening a video by name, taking its stream over and letting it go, the frame timing of a signed rate,
// and the sound clock.
#include "graphics/video/stream_video_decoder.h"

#include "audio/mixer.h"
#include "core/system.h"
#include "files/archive.h"

namespace Graphics {

bool StreamVideoDecoder::loadFile(const char *fileName) {
	closeFile();
	return loadStream(Common::SearchManager::instance().createReadStreamForMember(fileName));
}

bool StreamVideoDecoder::adoptStream(Common::SeekableReadStream *stream) {
	closeFile();
	_fileStream = stream;
	return stream != nullptr;
}

bool StreamVideoDecoder::dropStream() {
	if (!_fileStream)
		return false;
	delete _fileStream;
	_fileStream = nullptr;
	return true;
}

void StreamVideoDecoder::setFrameTiming(int32 rate) {
	if (rate > 0) {
		_frameRate = 1000 / rate;
		_frameDelay = (int32)((uint32)rate * 100); // wraps like the 32-bit field it comes from
	} else if (rate < 0) {
		// -rate in 64 bits: the most negative rate has no positive 32-bit counterpart.
		const int64 delay = -(int64)rate;
		_frameRate = (int32)(100000 / delay);
		_frameDelay = (int32)delay;
	} else {
		_frameRate = 10;
		_frameDelay = 10000;
	}
}

int32 StreamVideoDecoder::soundLag(Audio::Mixer *mixer, const Audio::SoundHandle &handle, bool hasSound) {
	if (!_fileStream)
		return 0;
	const uint32 videoTime = _curFrame * (uint32)getFrameDelay();
	uint32 audioTime;
	if (hasSound)
		audioTime = (uint32)mixer->getElapsedTime(handle).convertToFramerate(100000).totalNumberOfFrames();
	else
		audioTime = (g_system->getMillis() - _startTime) * 100;
	return (int32)(videoTime - audioTime);
}

} // End of namespace Graphics
