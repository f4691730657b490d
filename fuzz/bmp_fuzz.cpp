// Arbitrary bytes through the image decoder registry and the BMP decoder. Refusals are fine; a decoded
// surface must match the sizes its header gave and the stream must be back at its start.
#include <stdint.h>
#include <stdlib.h>

#include "core/endian.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"
#include "graphics/imagedec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, (uint32)size);
	Graphics::Surface *s = Graphics::ImageDecoder::loadFile(stream, Graphics::createPixelFormat<565>());
	if (!s)
		return 0;
	FUZZ_CHECK(size >= 54);
	FUZZ_CHECK(s->pixels && s->bytesPerPixel == 2 && s->pitch == s->width * 2);
	FUZZ_CHECK(s->width == READ_LE_UINT16(data + 18) && s->height == READ_LE_UINT16(data + 22));
	FUZZ_CHECK(stream.pos() == 0);
	// Touch every pixel so the sanitizers see the whole buffer.
	uint32 sum = 0;
	for (int y = 0; y < s->height; ++y)
		for (int x = 0; x < s->width; ++x)
			sum += *(const uint16 *)s->getBasePtr(x, y);
	(void)sum;
	s->free();
	delete s;
	return 0;
}
