// Arbitrary bytes as a Protracker module (also as the second module behind a first one), played for a
// few hundred ticks of 20 and 15 frames.
#include <stddef.h>
#include <stdint.h>

#include "audio/amiga/protracker.h"
#include "core/memstream.h"
#include "fuzz/amiga_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	AmigaFuzz::installSystem();
	Common::MemoryReadStream stream(data, (uint32)size);
	AmigaFuzz::play(Audio::makeProtrackerStream(&stream, 0, 1000, true), 12);
	if (size > 2200) {
		stream.seek(0);
		AmigaFuzz::play(Audio::makeProtrackerStream(&stream, (int)(size / 2), 750, false), 12);
	}
	return 0;
}
