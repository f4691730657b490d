// Arbitrary bytes as SPU ADPCM blocks: requests of every size, end blocks, rewinding; the outputs must
// stay defined whatever the filters do to the values.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "audio/decoders/vag.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16))
		return 0;
	// The stream owns its source and the source reads a copy that lives as long.
	byte *copy = (byte *)malloc(size);
	memcpy(copy, data, size);
	Common::MemoryReadStream *source = new Common::MemoryReadStream(copy, (uint32)size, DisposeAfterUse::YES);
	Audio::RewindableAudioStream *s = Audio::makeVagStream(source, 1 + data[0] * 100);
	if (!s)
		return 0;
	int16 buf[512];
	for (size_t i = 0; i < 2 * size && !s->endOfData(); ++i) {
		const int want = 1 + data[i % size] % 64;
		FUZZ_CHECK(s->readBuffer(buf, want) <= want);
	}
	s->rewind();
	s->readBuffer(buf, 500);
	delete s;
	return 0;
}
