// Arbitrary bytes as an AVI file: loaded and played to the end (at most a few hundred frames, fewer of large
// pictures), with the queued sound read back. Structural faults are collected instead of ending the process.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/memstream.h"
#include "core/system.h"
#include "graphics/video/avi_decoder.h"
#include "test/graphics/video/video_test_support.h"
#include "test/support/stub_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	if (size > (1 << 20))
		return 0;
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	VideoTest::RecordingMixer mixer;
	{
		Graphics::AviDecoder avi(&mixer);
		Common::String fault;
		avi.setFatalSink(&fault);
		if (avi.loadStream(new Common::MemoryReadStream(copy, (uint32)size, DisposeAfterUse::YES))) {
			// Large pictures get fewer frames, so that every input runs quickly.
			const uint64 pixels = (uint64)avi.getWidth() * avi.getHeight() + 1;
			for (uint64 i = 0; i < 300 && i * pixels < (1u << 24) && avi.getCurFrame() >= 0 &&
			                   avi.getCurFrame() < (int32)avi.getFrameCount();
			     ++i) {
				avi.decodeNextFrame();
				mixer.drain(4096);
			}
		}
	}
	g_system = nullptr;
	return 0;
}
