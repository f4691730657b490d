// WAVE files over arbitrary bytes: the header parse, then the stream it makes read to its end, rewound,
// and read again.
#include <stddef.h>
#include <stdint.h>

#include "audio/audiostream.h"
#include "audio/decoders/wave.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream probe(data, (uint32)size);
	int dataSize, rate, blockAlign = 0;
	byte flags;
	uint16 tag = 0;
	if (!Audio::loadWAVFromStream(probe, dataSize, rate, flags, &tag, &blockAlign))
		return 0;
	FUZZ_CHECK(dataSize >= 0 && dataSize <= (int)size - probe.pos());
	// An ADPCM file without a block alignment is refused as fatal by the decoders.
	if ((tag == 2 || tag == 17) && blockAlign == 0)
		return 0;

	Audio::RewindableAudioStream *s =
	    Audio::makeWAVStream(new Common::MemoryReadStream(data, (uint32)size), DisposeAfterUse::YES);
	if (!s)
		return 0;
	int16 buffer[1024];
	for (int pass = 0; pass < 2; ++pass) {
		for (int rounds = 0; rounds < 100000; ++rounds) {
			const int n = s->readBuffer(buffer, 1 + (rounds * 37) % 1024);
			if (n <= 0)
				break;
		}
		s->endOfData();
		s->rewind();
	}
	delete s;
	return 0;
}
