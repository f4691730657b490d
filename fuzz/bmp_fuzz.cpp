// Arbitrary bytes through the image decoder registry and the BMP decoder. Refusals are fine; a decoded
// surface must match the sizes its header gave and the stream must be back at its start.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "graphics/imagedec.h"

#define check(cond)                                                                                          \
	do {                                                                                                     \
		if (!(cond)) {                                                                                       \
			fprintf(stderr, "bmp_fuzz: line %d: %s\n", __LINE__, #cond);                                     \
			abort();                                                                                         \
		}                                                                                                    \
	} while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, (uint32)size);
	Graphics::Surface *s = Graphics::ImageDecoder::loadFile(stream, Graphics::createPixelFormat<565>());
	if (!s)
		return 0;
	check(size >= 54);
	check(s->pixels && s->bytesPerPixel == 2 && s->pitch == s->width * 2);
	check(s->width == (data[18] | (data[19] << 8)) && s->height == (data[22] | (data[23] << 8)));
	check(stream.pos() == 0);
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
