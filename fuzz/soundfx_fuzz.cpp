// Arbitrary bytes as a SoundFX module, once with the samples inline and once through a loader callback
// that hands out buffers of sizes taken from the input.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "audio/amiga/soundfx.h"
#include "core/memstream.h"
#include "fuzz/amiga_exercise.h"

namespace {

uint32 g_nextSize = 0;

byte *loadSample(const char *name, uint32 *size) {
	const uint32 n = (g_nextSize + (uint32)strlen(name) * 37) % 3000;
	g_nextSize = g_nextSize * 31 + 7;
	if (n == 0)
		return nullptr;
	byte *buffer = (byte *)malloc(n);
	memset(buffer, 0x55, n);
	if (size)
		*size = n;
	return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	AmigaFuzz::installSystem();
	Common::MemoryReadStream stream(data, (uint32)size);
	AmigaFuzz::play(Audio::makeSoundFxStream(&stream, nullptr, 1000, true), 12);
	if (size > 60) {
		Common::MemoryReadStream withoutSizes(data + 60, (uint32)(size - 60));
		g_nextSize = size;
		AmigaFuzz::play(Audio::makeSoundFxStream(&withoutSizes, loadSample, 1250, false), 12);
	}
	return 0;
}
