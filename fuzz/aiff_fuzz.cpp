// Arbitrary bytes as an AIFF file: the header walk must end, and the stream made from it must deliver
// only the data present, through reads and seeks.
#include <stddef.h>
#include <stdint.h>

#include "audio/audiostream.h"
#include "audio/decoders/aiff.h"
#include "core/memstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20))
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Audio::SeekableAudioStream *s = Audio::makeAIFFStream(in);
	if (!s)
		return 0;
	int16 buf[1024];
	for (int i = 0; i < 64 && s->readBuffer(buf, 1023) > 0; ++i) {
	}
	s->seek(s->getLength().addFrames(-3));
	s->readBuffer(buf, 1024);
	s->rewind();
	s->readBuffer(buf, 17);
	delete s;
	return 0;
}
