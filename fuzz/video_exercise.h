// What the video fuzz targets share: the input copied into a memory stream for the decoder to take over,
// with a stub system in place, and the frame budget that keeps large pictures from running long.
#ifndef FUZZ_VIDEO_EXERCISE_H
#define FUZZ_VIDEO_EXERCISE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/memstream.h"
#include "core/system.h"
#include "test/support/stub_system.h"

// At most 300 frames, fewer of large pictures (pixels per frame), so that every input runs quickly.
inline bool videoFrameInBudget(uint64 frame, uint64 pixels) {
	return frame < 300 && frame * pixels < (1u << 24);
}

// Hands play a stream over a copy of the input (inputs past 1 MiB are passed over).
template <class Play> int exerciseVideo(const uint8_t *data, size_t size, Play play) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	if (size > (1 << 20))
		return 0;
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	play(new Common::MemoryReadStream(copy, (uint32)size, DisposeAfterUse::YES));
	g_system = nullptr;
	return 0;
}

#endif
