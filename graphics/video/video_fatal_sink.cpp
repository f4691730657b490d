// Reporting the fatal faults of a video file.
#include "graphics/video/video_fatal_sink.h"

#include <stdarg.h>
#include <stdio.h>

#include "core/textconsole.h"

namespace Graphics {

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
