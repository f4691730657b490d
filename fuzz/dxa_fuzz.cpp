// Arbitrary bytes as a DXA file: loaded and played to its end (at most a few hundred frames, fewer of
// large pictures); the shown picture must stay the decoder's own buffer of the header's size.
#include "fuzz/fuzz_check.h"
#include "fuzz/video_exercise.h"
#include "graphics/video/dxa_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		Graphics::DXADecoder dxa;
		Common::String fault;
		dxa.setFatalSink(&fault);
		if (dxa.loadStream(stream)) {
			const uint32 w = dxa.getWidth(), h = dxa.getHeight();
			byte *screen = (byte *)malloc(w * h + 1);
			const uint64 pixels = (uint64)w * h + 1;
			for (uint64 i = 0; videoFrameInBudget(i, pixels) && fault.empty() &&
			                   dxa.getCurFrame() < (int32)dxa.getFrameCount();
			     ++i) {
				dxa.decodeNextFrame();
				FUZZ_CHECK(dxa.getWidth() == w && dxa.getHeight() == h);
				dxa.copyFrameToBuffer(screen, 0, 0, w);
			}
			free(screen);
		}
	});
}
