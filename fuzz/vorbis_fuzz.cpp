// Arbitrary bytes as an Ogg Vorbis file: Tremor reads only through the stream, and the stream's reads,
// seeks and rewinds must end cleanly whatever the pages hold.
#include <stddef.h>
#include <stdint.h>

#include "audio/audiostream.h"
#include "audio/decoders/vorbis.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 18))
		return 0;
	Audio::SeekableAudioStream *s =
	    Audio::makeVorbisStream(new Common::MemoryReadStream(data, (uint32)size), DisposeAfterUse::YES);
	if (!s)
		return 0;
	int16 buf[5001];
	for (int i = 0; i < 200 && !s->endOfData(); ++i) {
		FUZZ_CHECK(s->readBuffer(buf, 5001) <= 5001);
	}
	s->seek(Audio::Timestamp(s->getLength().msecs() / 3, 1000));
	s->readBuffer(buf, 333);
	s->rewind();
	s->readBuffer(buf, 4096);
	delete s;
	return 0;
}
