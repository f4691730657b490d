// Arbitrary bytes as PackBits data, read in pieces whose sizes the first bytes choose, each into a
// buffer of exactly that size. No read may deliver more than it was asked for or write past it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/memstream.h"
#include "fuzz/fuzz_check.h"
#include "graphics/iff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > (1 << 16))
		return 0;
	uint32 pieces[4];
	for (int i = 0; i < 4; ++i)
		pieces[i] = data[i] * 3u;
	Common::MemoryReadStream in(data + 4, (uint32)size - 4);
	Graphics::PackBitsReadStream packed(in);
	uint32 total = 0;
	for (int i = 0; i < 1000 && !packed.eos(); ++i) {
		const uint32 want = pieces[i % 4];
		byte *buf = (byte *)malloc(want ? want : 1);
		const uint32 got = packed.read(buf, want);
		FUZZ_CHECK(got <= want);
		total += got;
		free(buf);
	}
	// Every input byte expands to at most 64 output bytes.
	FUZZ_CHECK(total <= (size - 4) * 64);
	return 0;
}
