// Arbitrary bytes as MPEG audio: libmad's errors must end or skip cleanly, and reads, seeks and
// rewinds must stay within the stream.
#include <stddef.h>
#include <stdint.h>

#include "audio/audiostream.h"
#include "audio/decoders/mp3.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 18))
		return 0;
	Audio::SeekableAudioStream *s =
	    Audio::makeMP3Stream(new Common::MemoryReadStream(data, (uint32)size), DisposeAfterUse::YES);
	if (!s)
		return 0;
	int16 buf[2049];
	for (int i = 0; i < 200 && !s->endOfData(); ++i) {
		FUZZ_CHECK(s->readBuffer(buf, 2049) <= 2049);
	}
	const Audio::Timestamp length = s->getLength();
	s->seek(Audio::Timestamp(length.msecs() / 2, 1000));
	s->readBuffer(buf, 1001);
	s->seek(length);
	s->readBuffer(buf, 10);
	s->rewind();
	s->readBuffer(buf, 2048);
	delete s;
	return 0;
}
