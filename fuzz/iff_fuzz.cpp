// Arbitrary bytes as an IFF FORM, walked through the checking forms of the parser. The walk must end, every
// chunk stream must deliver no more than its chunk's size, and the parser must stop within the input no
// matter what sizes the headers claim.
#include <stdint.h>

#include "core/memstream.h"
#include "files/iff-container.h"
#include "fuzz/fuzz_check.h"

namespace {

// Reads a share of each chunk chosen by the chunk's id, and stops at a chunk with the id "STOP".
class Reader {
public:
	uint32 calls = 0;

	bool onChunk(Common::IFFChunk &chunk) {
		++calls;
		byte buf[512];
		const uint32 want = chunk.id & 0x1FF;
		uint32 total = 0;
		for (int i = 0; i < 4; ++i) {
			const uint32 got = chunk.stream->read(buf, want < sizeof(buf) ? want : (uint32)sizeof(buf));
			total += got;
			if (got == 0)
				break;
		}
		FUZZ_CHECK(total <= chunk.size);
		return chunk.id == 0x53544F50; // "STOP"
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16))
		return 0;
	Common::MemoryReadStream *in = new Common::MemoryReadStream(data, (uint32)size);
	Reader reader;
	{
		// The checking forms: a broken form is reported, not fatal.
		Common::String failure;
		Common::IFFParser parser(in, false, failure);
		Common::Functor1Mem<Common::IFFChunk &, bool, Reader> cb(&reader, &Reader::onChunk);
		const bool sound = parser.parse(cb, failure) && failure.empty();
		// Every chunk header takes 8 bytes of the input.
		FUZZ_CHECK(reader.calls <= size / 8);
		// A second walk goes on after a stop, and finds nothing after the end.
		if (sound) {
			parser.parse(cb, failure);
			FUZZ_CHECK(reader.calls <= size / 8);
		}
	}
	delete in;
	return 0;
}
