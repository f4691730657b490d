// Arbitrary bytes as an 8SVX file, played plain or looped (by the input's parity). Compressed bodies
// end the process by design, so inputs that reach one are passed over.
#include <stddef.h>
#include <stdint.h>

#include "audio/audiostream.h"
#include "audio/decoders/iff_sound.h"
#include "core/func.h"
#include "core/memstream.h"
#include "files/iff-container.h"

namespace {

// Walks the file as the loader does and tells whether its body would be read as compressed.
class CompressionProbe {
public:
	bool compressed = false;

	bool onChunk(Common::IFFChunk &chunk) {
		if (chunk.id == Audio::kIdVHDR) {
			_header.load(*chunk.stream);
			return false;
		}
		if (chunk.id == Audio::kIdBODY) {
			compressed = _header.sCompression == 1;
			return true;
		}
		return false;
	}

private:
	Audio::Voice8Header _header;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20))
		return 0;
	{
		Common::MemoryReadStream probeIn(data, (uint32)size);
		CompressionProbe probe;
		// The probe stops where the loader does, so a form the loader would find broken (fatal) is
		// found here by the checking forms first.
		Common::String failure;
		Common::IFFParser parser(&probeIn, false, failure);
		Common::Functor1Mem<Common::IFFChunk &, bool, CompressionProbe> cb(&probe,
		                                                                   &CompressionProbe::onChunk);
		if (!parser.parse(cb, failure) || !failure.empty() || probe.compressed)
			return 0;
	}

	Common::MemoryReadStream in(data, (uint32)size);
	Audio::AudioStream *s = Audio::make8SVXStream(in, size & 1);
	if (!s)
		return 0;
	int16 buf[1024];
	// A looped sound never ends: read a bounded amount.
	for (int i = 0; i < 32 && s->readBuffer(buf, 1000) > 0; ++i) {
	}
	s->endOfData();
	delete s;
	return 0;
}
