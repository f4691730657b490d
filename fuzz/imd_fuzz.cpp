// Arbitrary bytes as an IMD film: loaded and played within the frame budget with sound enabled on a
// mixer that keeps what it is given, with a seek after the first frame (to a frame and with a restart
// chosen by the input's size) and copies of the frame between the steps. A seek the format makes fatal
// is collected instead of ending the process.
#include "fuzz/drop_mixer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/video_exercise.h"
#include "graphics/video/coktel_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [&](Common::SeekableReadStream *stream) {
		DropMixer mixer;
		{
			Graphics::Imd imd;
			Common::String fault;
			imd.setFatalSink(&fault);
			if (imd.load(*stream)) {
				imd.enableSound(mixer);
				const uint32 w = imd.getWidth() > 0 ? imd.getWidth() : 0,
				             h = imd.getHeight() > 0 ? imd.getHeight() : 0;
				byte *screen = frameScratch();
				FrameBudget budget;
				for (uint32 i = 0; imd.getCurrentFrame() < imd.getFramesCount() &&
				                   budget.allows(w, h, stream->pos() >= stream->size());
				     ++i) {
					imd.nextFrame();
					imd.getFrameWaitTime();
					imd.copyCurrentFrame(screen, 0, 0, (uint16)w, (uint16)h, 0, 0, (uint16)w,
					                     (int16)(i & 1 ? -1 : 0));
					if (i == 0)
						imd.seekFrame((int32)(size % 4), SEEK_SET, (size & 4) != 0);
				}
				FUZZ_CHECK(imd.getPalette() != nullptr);
			}
		}
		delete stream;
	});
}
