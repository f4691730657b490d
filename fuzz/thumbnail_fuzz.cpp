// Arbitrary bytes as a save stream that may start with a thumbnail block: test for it, skip it and load
// it. Refusals are fine; a loaded thumbnail must fit the bytes it came from, and the header test must
// never move the stream.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "core/system.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "test/support/stub_system.h"

#define check(cond)                                                                                          \
	do {                                                                                                     \
		if (!(cond)) {                                                                                       \
			fprintf(stderr, "thumbnail_fuzz: line %d: %s\n", __LINE__, #cond);                               \
			abort();                                                                                         \
		}                                                                                                    \
	} while (0)

namespace {

// Loading a thumbnail asks the system object for the overlay format; nothing else is used.
class OverlayOnlySystem : public TestSupport::StubSystem {
public:
	Graphics::PixelFormat getOverlayFormat() const override { return Graphics::createPixelFormat<555>(); }
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static OverlayOnlySystem sys;
	g_system = &sys;

	Common::MemoryReadStream stream(data, (uint32)size);
	const bool hasHeader = Graphics::checkThumbnailHeader(stream);
	check(stream.pos() == 0);
	check(Graphics::skipThumbnailHeader(stream) == hasHeader);
	if (!hasHeader)
		check(stream.pos() == 0);

	stream.seek(0);
	Graphics::Surface thumb;
	if (Graphics::loadThumbnail(stream, thumb)) {
		check(hasHeader);
		check(thumb.bytesPerPixel == 2 || (!thumb.width && !thumb.height));
		check((size_t)thumb.width * thumb.height * 2 + 14 <= size);
		uint32 sum = 0;
		for (int y = 0; y < thumb.height; ++y)
			for (int x = 0; x < thumb.width; ++x)
				sum += *(const uint16 *)thumb.getBasePtr(x, y);
		(void)sum;
	}
	thumb.free();

	g_system = nullptr;
	return 0;
}
