// Opening a video by name and reporting its fatal faults.
#include "graphics/video/stream_video_decoder.h"

#include <stdarg.h>
#include <stdio.h>

#include "core/textconsole.h"
#include "files/archive.h"

namespace Graphics {

bool StreamVideoDecoder::loadFile(const char *fileName) {
	closeFile();
	return loadStream(Common::SearchManager::instance().createReadStreamForMember(fileName));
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
