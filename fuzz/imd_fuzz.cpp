// Arbitrary bytes as an IMD film: loaded, played to its end with sound enabled on a mixer that keeps
// what it is given, with seeks and copies of the frame between the steps (fewer steps of large films).
// A seek the format makes fatal is collected instead of ending the process.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/memstream.h"
#include "core/system.h"
#include "fuzz/drop_mixer.h"
#include "fuzz/fuzz_check.h"
#include "graphics/video/coktel_video.h"
#include "test/support/stub_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	if (size > (1 << 20))
		return 0;
	DropMixer mixer;
	{
		Common::MemoryReadStream stream(data, (uint32)size);
		Graphics::Imd imd;
		Common::String fault;
		imd.setFatalSink(&fault);
		if (imd.load(stream)) {
			imd.enableSound(mixer);
			const uint32 w = imd.getWidth() > 0 ? imd.getWidth() : 0,
			             h = imd.getHeight() > 0 ? imd.getHeight() : 0;
			byte *screen = (byte *)malloc(w * h + 1);
			const uint64 pixels = (uint64)w * h + 1;
			for (uint64 i = 0;
			     i < 300 && i * pixels < (1u << 24) && imd.getCurrentFrame() < imd.getFramesCount(); ++i) {
				Graphics::CoktelVideo::State s = imd.nextFrame();
				(void)s;
				imd.getFrameWaitTime();
				imd.copyCurrentFrame(screen, 0, 0, (uint16)w, (uint16)h, 0, 0, (uint16)w,
				                     (int16)(i & 1 ? -1 : 0));
				if (i == 5)
					imd.seekFrame(1, SEEK_CUR, (size & 1) != 0);
			}
			FUZZ_CHECK(imd.getPalette() != nullptr);
			free(screen);
		}
	}
	g_system = nullptr;
	return 0;
}
