// Arbitrary bytes as a Smacker file: loaded and played within the frame budget, with the queued sound
// read back.
#include "fuzz/video_exercise.h"
#include "graphics/video/smacker_decoder.h"
#include "test/graphics/video/video_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		VideoTest::RecordingMixer mixer;
		WatchedDecoder<Graphics::SmackerDecoder> smk(&mixer);
		if (smk.loadStream(stream)) {
			FrameBudget budget;
			while (smk.getCurFrame() < (int32)smk.getFrameCount() &&
			       budget.allows(smk.getWidth(), smk.getHeight(), smk.fileRead())) {
				smk.decodeNextFrame();
				mixer.drain(4096);
			}
		}
	});
}
