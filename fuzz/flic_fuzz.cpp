// Arbitrary bytes as an FLC file: loaded and played within the frame budget, once round the ring frame
// and on to the second frame, with the dirty rectangles checked after every frame and copied out after
// every second one, so that some are kept across a frame that changes the picture's size.
#include "fuzz/fuzz_check.h"
#include "fuzz/video_exercise.h"
#include "graphics/video/flic_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		WatchedDecoder<Graphics::FlicDecoder> flic;
		Common::String fault;
		flic.setFatalSink(&fault);
		if (flic.loadStream(stream)) {
			const uint32 w = flic.getWidth(), h = flic.getHeight();
			byte *screen = frameScratch();
			FrameBudget budget((uint64)flic.getFrameCount() + 2);
			for (uint32 i = 0; fault.empty() && budget.allows(w, h, flic.fileRead()); ++i) {
				flic.decodeNextFrame();
				// A frame may shrink the picture, never grow it past the buffer of the header's size.
				FUZZ_CHECK(flic.getWidth() * flic.getHeight() <= w * h);
				for (const Common::Rect &r : flic.getDirtyRects())
					FUZZ_CHECK(r.left >= 0 && r.top >= 0 && r.right <= (int)flic.getWidth() &&
					           r.bottom <= (int)flic.getHeight() && r.isValidRect());
				if (i & 1)
					flic.copyDirtyRectsToBuffer(screen, flic.getWidth());
			}
		}
	});
}
