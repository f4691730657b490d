// Opening a video by name and reporting its fatal faults.
#include "graphics/video/stream_video_decoder.h"

#include <stdarg.h>
#include <stdio.h>

#include "audio/mixer.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/archive.h"

namespace Graphics {

bool StreamVideoDecoder::loadFile(const char *fileName) {
	closeFile();
	return loadStream(Common::SearchManager::instance().createReadStreamForMember(fileName));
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

bool VideoFatalSink::fatal(const char *fmt, ...) {
	char message[1024];
	va_list va;
	va_start(va, fmt);
	vsnprintf(message, sizeof(message), fmt, va);
	va_end(va);
	if (!_fatalSink)
		error("%s", message);
	*_fatalSink = message;
	_broken = true;
	return false;
}

} // End of namespace Graphics
