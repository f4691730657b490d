// Arbitrary bytes as an FLC file: loaded and played through its ring frame (at most a few hundred
// frames, fewer of large pictures), with the dirty rectangles copied out after every frame.
#include "fuzz/fuzz_check.h"
#include "fuzz/video_exercise.h"
#include "graphics/video/flic_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		Graphics::FlicDecoder flic;
		Common::String fault;
		flic.setFatalSink(&fault);
		if (flic.loadStream(stream)) {
			const uint32 w = flic.getWidth(), h = flic.getHeight();
			byte *screen = (byte *)malloc(w * h);
			const uint64 pixels = (uint64)w * h + 1;
			for (uint64 i = 0; videoFrameInBudget(i, pixels) && fault.empty(); ++i) {
				flic.decodeNextFrame();
				// A frame may shrink the picture, never grow it past the buffer of the header's size.
				FUZZ_CHECK(flic.getWidth() * flic.getHeight() <= w * h);
				for (Common::List<Common::Rect>::const_iterator it = flic.getDirtyRects().begin();
				     it != flic.getDirtyRects().end(); ++it)
					FUZZ_CHECK(it->left >= 0 && it->top >= 0 && it->right <= (int)flic.getWidth() &&
					           it->bottom <= (int)flic.getHeight() && it->isValidRect());
				flic.copyDirtyRectsToBuffer(screen, flic.getWidth());
			}
			free(screen);
		}
	});
}
