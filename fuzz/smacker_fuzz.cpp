// Arbitrary bytes as a Smacker file: loaded and played to the end (at most a few hundred frames, fewer of
// large pictures), with the queued sound read back.
#include "fuzz/video_exercise.h"
#include "graphics/video/smacker_decoder.h"
#include "test/graphics/video/video_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [](Common::SeekableReadStream *stream) {
		VideoTest::RecordingMixer mixer;
		Graphics::SmackerDecoder smk(&mixer);
		if (smk.loadStream(stream)) {
			const uint64 pixels = (uint64)smk.getWidth() * smk.getHeight() + 1;
			for (uint64 i = 0;
			     videoFrameInBudget(i, pixels) && smk.getCurFrame() < (int32)smk.getFrameCount(); ++i) {
				smk.decodeNextFrame();
				mixer.drain(4096);
			}
		}
	});
}
