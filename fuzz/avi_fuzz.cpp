// Arbitrary bytes as an AVI file: loaded and played within the frame budget, with the queued sound read
// back. Structural faults are collected instead of ending the process.
#include "fuzz/video_exercise.h"
#include "graphics/video/avi_decoder.h"
#include "test/graphics/video/video_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		VideoTest::RecordingMixer mixer;
		WatchedDecoder<Graphics::AviDecoder> avi(&mixer);
		Common::String fault;
		avi.setFatalSink(&fault);
		if (avi.loadStream(stream)) {
			FrameBudget budget;
			while (avi.getCurFrame() >= 0 && avi.getCurFrame() < (int32)avi.getFrameCount() &&
			       budget.allows(avi.getWidth(), avi.getHeight(), avi.fileRead())) {
				avi.decodeNextFrame();
				mixer.drain(4096);
			}
		}
	});
}
