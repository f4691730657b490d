// Arbitrary bytes as a save stream that may start with a thumbnail block: test for it, skip it and load
// it. Refusals are fine; a loaded thumbnail must fit the bytes it came from, and the header test must
// never move the stream.
#include <stdint.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "core/system.h"
#include "fuzz/fuzz_check.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "test/support/stub_system.h"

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
	FUZZ_CHECK(stream.pos() == 0);
	FUZZ_CHECK(Graphics::skipThumbnailHeader(stream) == hasHeader);
	if (!hasHeader)
		FUZZ_CHECK(stream.pos() == 0);

	stream.seek(0);
	Graphics::Surface thumb;
	if (Graphics::loadThumbnail(stream, thumb)) {
		FUZZ_CHECK(hasHeader);
		FUZZ_CHECK(thumb.bytesPerPixel == 2 || (!thumb.width && !thumb.height));
		FUZZ_CHECK((size_t)thumb.width * thumb.height * 2 + 14 <= size);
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
