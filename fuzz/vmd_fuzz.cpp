// Arbitrary bytes as a VMD film: loaded and played within the frame budget with sound enabled on a mixer
// that keeps what it is given, every embedded file fetched, the film switched to double size, seeked and
// moved between the first steps, and the frame copied out.
#include <stdint.h>

#include "fuzz/drop_mixer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/video_exercise.h"
#include "graphics/video/coktel_vmd.h"

namespace {

// Opens up the embedded files' names.
class FuzzVmd : public Graphics::Vmd {
public:
	explicit FuzzVmd(Graphics::PaletteLUT *lut) : Vmd(lut) {}
	void fetchAll() {
		for (uint32 i = 0; i < _extraData.size(); ++i) {
			FUZZ_CHECK(hasExtraData(_extraData[i].name));
			Common::MemoryReadStream *file = getExtraData(_extraData[i].name);
			if (file)
				FUZZ_CHECK(file->size() == (int32)_extraData[i].realSize);
			delete file;
		}
	}
};

Graphics::PaletteLUT &lookup() {
	static Graphics::PaletteLUT *lut = [] {
		Graphics::PaletteLUT *l = new Graphics::PaletteLUT(5, Graphics::PaletteLUT::kPaletteYUV);
		byte pal[768];
		for (int i = 0; i < 768; ++i)
			pal[i] = (byte)(i * 29);
		l->setPalette(pal, Graphics::PaletteLUT::kPaletteRGB, 8, -1);
		return l;
	}();
	return *lut;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseVideo(data, size, [&](Common::MemoryReadStream *stream) {
		DropMixer mixer;
		{
			FuzzVmd vmd(&lookup());
			if (vmd.load(*stream)) {
				vmd.enableSound(mixer);
				vmd.fetchAll();
				const uint32 w = vmd.getWidth() > 0 ? vmd.getWidth() : 0,
				             h = vmd.getHeight() > 0 ? vmd.getHeight() : 0;
				byte *screen = frameScratch();
				FrameBudget budget;
				uint64 scale = 1; // double size decodes twice the width and height
				for (uint32 i = 0; vmd.getCurrentFrame() < vmd.getFramesCount() &&
				                   budget.allows(w * scale, h * scale, stream->pos() >= stream->size());
				     ++i) {
					Graphics::CoktelVideo::State s = vmd.nextFrame();
					(void)s;
					vmd.getFrameWaitTime();
					vmd.copyCurrentFrame(screen, 0, 0, (uint16)w, (uint16)h, 0, 0, (uint16)w,
					                     (int16)(i & 1 ? -1 : 0));
					int16 x, y, fw, fh;
					vmd.getFrameCoords((int16)i, x, y, fw, fh);
					if (i == 0 && (vmd.getFeatures() & Graphics::CoktelVideo::kFeatureSupportsDouble)) {
						vmd.setDoubleMode(true);
						scale = 2;
					}
					if (i == 1)
						vmd.seekFrame(1, SEEK_CUR);
					if (i == 2)
						vmd.setXY(3, 2);
				}
				FUZZ_CHECK(vmd.getPalette() != nullptr);
			}
		}
		delete stream;
	});
}
