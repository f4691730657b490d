// VOC files over arbitrary bytes: the block chain, the plain stream and the looping form (loop points
// from the last two bytes), each read for a while.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/decoders/voc.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

namespace {

void readSome(Audio::AudioStream *s) {
	int16 buffer[512];
	for (int rounds = 0; rounds < 64; ++rounds) {
		const int n = s->readBuffer(buffer, 512);
		FUZZ_CHECK(n >= 0 && n <= 512);
		if (n == 0)
			break;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// A header that starts like a VOC header but is not one is refused as fatal.
	const char *magic = "Creative Voice File";
	if (size >= 26 && memcmp(data, "Creative", 8) == 0 && memcmp(data, magic, 19) != 0)
		return 0;
	if (size >= 4 && memcmp(data, "VTLK", 4) == 0 && size >= 34 && memcmp(data + 8, magic, 19) != 0)
		return 0;

	Common::MemoryReadStream stream(data, (uint32)size);
	int vocSize = -1, rate = 0;
	byte *samples = Audio::loadVOCFromStream(stream, vocSize, rate);
	FUZZ_CHECK(!samples || vocSize > 0);
	free(samples);

	const byte flags = size > 2 ? (data[size - 1] & 0x0F) : 0;
	stream.seek(0);
	Audio::SeekableAudioStream *plain = Audio::makeVOCStream(stream, flags);
	if (plain) {
		readSome(plain);
		plain->rewind();
		readSome(plain);
		delete plain;
	}

	stream.seek(0);
	const uint loopStart = size > 2 ? data[size - 2] * 3u : 0;
	const uint loopEnd = size > 2 ? data[size - 1] * 5u : 0;
	Audio::AudioStream *looped = Audio::makeVOCStream(stream, flags, loopStart, loopEnd);
	if (looped) {
		readSome(looped);
		delete looped;
	}
	return 0;
}
