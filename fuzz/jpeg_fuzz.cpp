// Arbitrary bytes through the baseline JPEG decoder. Refusals are fine; every plane it leaves must lie
// inside its own buffer, and the same decoder object must read the next input cleanly.
#include <stdint.h>

#include "core/memstream.h"
#include "fuzz/fuzz_check.h"
#include "graphics/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16))
		return 0;
	static Graphics::JPEG jpeg;
	Common::MemoryReadStream in(data, (uint32)size);
	jpeg.read(&in);

	// Component ids are bytes: look at every plane there is.
	uint32 sum = 0;
	for (uint id = 0; id < 256; ++id) {
		const Graphics::Surface *s = jpeg.getComponent(id);
		if (!s || !s->pixels)
			continue;
		FUZZ_CHECK(s->bytesPerPixel == 1 && s->pitch >= s->width);
		for (int y = 0; y < s->height; ++y)
			for (int x = 0; x < s->width; ++x)
				sum += *(const byte *)s->getBasePtr(x, y);
	}
	(void)sum;
	return 0;
}
