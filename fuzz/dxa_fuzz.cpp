// Arbitrary bytes as a DXA file: loaded and played within the frame budget; the shown picture must stay
// the decoder's own buffer of the header's size.
#include "fuzz/fuzz_check.h"
#include "fuzz/video_exercise.h"
#include "graphics/video/dxa_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		WatchedDecoder<Graphics::DXADecoder> dxa;
		Common::String fault;
		dxa.setFatalSink(&fault);
		if (dxa.loadStream(stream)) {
			const uint32 w = dxa.getWidth(), h = dxa.getHeight();
			byte *screen = frameScratch();
			FrameBudget budget;
			while (fault.empty() && dxa.getCurFrame() < (int32)dxa.getFrameCount() &&
			       budget.allows(w, h, dxa.fileRead())) {
				dxa.decodeNextFrame();
				FUZZ_CHECK(dxa.getWidth() == w && dxa.getHeight() == h);
				dxa.copyFrameToBuffer(screen, 0, 0, w);
			}
		}
	});
}
