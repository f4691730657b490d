// Shared by the Amiga player fuzz targets: a system object for the players' mutex, and a player run
// for a few hundred ticks at a low rate in both output layouts. The fewer frames a tick lasts, the less
// mixing an input costs for the ticks that reach the players' paths.
#ifndef FUZZ_AMIGA_EXERCISE_H
#define FUZZ_AMIGA_EXERCISE_H

#include <stdint.h>
#include <stdlib.h>

#include "audio/audiostream.h"
#include "core/system.h"
#include "test/support/stub_system.h"

namespace AmigaFuzz {

inline void installSystem() {
	static TestSupport::StubSystem sys;
	g_system = &sys;
}

// Pulls rounds buffers of up to 512 frames from the stream (deleting it afterwards); the counts must
// come back whole.
inline void play(Audio::AudioStream *stream, int rounds = 48) {
	if (!stream)
		return;
	int16 buffer[1024];
	for (int round = 0; round < rounds && !stream->endOfData(); ++round) {
		const int n = stream->isStereo() ? 1024 : 511;
		if (stream->readBuffer(buffer, n) != n)
			abort();
	}
	delete stream;
}

} // namespace AmigaFuzz

#endif
