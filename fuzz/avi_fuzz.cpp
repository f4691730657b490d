// Arbitrary bytes as an AVI file: loaded and played to the end (at most a few hundred frames, fewer of large
// pictures), with the queued sound read back. Structural faults are collected instead of ending the process.
#include "fuzz/video_exercise.h"
#include "graphics/video/avi_decoder.h"
#include "test/graphics/video/video_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		VideoTest::RecordingMixer mixer;
		Graphics::AviDecoder avi(&mixer);
		Common::String fault;
		avi.setFatalSink(&fault);
		if (avi.loadStream(stream)) {
			const uint64 pixels = (uint64)avi.getWidth() * avi.getHeight() + 1;
			for (uint64 i = 0; videoFrameInBudget(i, pixels) && avi.getCurFrame() >= 0 &&
			                   avi.getCurFrame() < (int32)avi.getFrameCount();
			     ++i) {
				avi.decodeNextFrame();
				mixer.drain(4096);
			}
		}
	});
}
