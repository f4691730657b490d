// How the video readers report the faults of a file's structure that the formats treat as fatal.
#ifndef GRAPHICS_VIDEO_VIDEO_FATAL_SINK_H
#define GRAPHICS_VIDEO_VIDEO_FATAL_SINK_H

#include "core/str.h"

namespace Graphics {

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
