// Arbitrary bytes as Indeo 3 frames: the first byte picks the decoder's size (small or doubled) and
// whether to dither, the rest is split into frames at "FRMH" check words and decoded in turn into an
// output of the decoder's size.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz/fuzz_check.h"
#include "graphics/dither.h"
#include "graphics/video/indeo3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 18))
		return 0;
	static Graphics::PaletteLUT *lut = [] {
		Graphics::PaletteLUT *l = new Graphics::PaletteLUT(5, Graphics::PaletteLUT::kPaletteYUV);
		byte pal[768];
		for (int i = 0; i < 768; ++i)
			pal[i] = (byte)(i * 7);
		l->setPalette(pal, Graphics::PaletteLUT::kPaletteYUV, 8, -1);
		return l;
	}();
	const int16 w = (data[0] & 1) ? 64 : 32, h = (data[0] & 2) ? 48 : 24;
	Graphics::Indeo3 dec(w, h, lut);
	dec.setDither((data[0] & 4) ? Graphics::Indeo3::kDitherSierraLight : Graphics::Indeo3::kDitherNone);
	// Output for any frame the decoder takes: at most its own size.
	std::vector<byte> out((size_t)w * h + 1, 0);
	std::vector<byte> frames(data + 1, data + size);
	size_t start = 0;
	while (start < frames.size()) {
		size_t next = start + 16;
		while (next + 16 <= frames.size() && !Graphics::Indeo3::isIndeo3(&frames[next], 16))
			++next;
		if (next + 16 > frames.size())
			next = frames.size();
		std::vector<byte> frame(frames.begin() + start, frames.begin() + next);
		if (!frame.empty() && dec.decompressFrame(frame.data(), (uint32)frame.size(), out.data(), 0, 0))
			FUZZ_CHECK(out.back() == 0);
		start = next;
	}
	return 0;
}
