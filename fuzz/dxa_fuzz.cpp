// Arbitrary bytes as a DXA file: loaded and played to its end (at most a few hundred frames, fewer of
// large pictures); the shown picture must stay the decoder's own buffer of the header's size.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/memstream.h"
#include "core/system.h"
#include "fuzz/fuzz_check.h"
#include "graphics/video/dxa_decoder.h"
#include "test/support/stub_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	if (size > (1 << 20))
		return 0;
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	{
		Graphics::DXADecoder dxa;
		Common::String fault;
		dxa.setFatalSink(&fault);
		if (dxa.loadStream(new Common::MemoryReadStream(copy, (uint32)size, DisposeAfterUse::YES))) {
			const uint32 w = dxa.getWidth(), h = dxa.getHeight();
			byte *screen = (byte *)malloc(w * h + 1);
			const uint64 pixels = (uint64)w * h + 1;
			for (uint64 i = 0; i < 300 && i * pixels < (1u << 24) && fault.empty() &&
			                   dxa.getCurFrame() < (int32)dxa.getFrameCount();
			     ++i) {
				dxa.decodeNextFrame();
				FUZZ_CHECK(dxa.getWidth() == w && dxa.getHeight() == h);
				dxa.copyFrameToBuffer(screen, 0, 0, w);
			}
			free(screen);
		}
	}
	g_system = nullptr;
	return 0;
}
