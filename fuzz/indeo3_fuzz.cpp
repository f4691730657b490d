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

namespace {

// A small lookup: its planes are rebuilt for every converted frame, and a coarse one builds quickly.
Graphics::PaletteLUT &lookup() {
	static Graphics::PaletteLUT *l = [] {
		Graphics::PaletteLUT *made = new Graphics::PaletteLUT(3, Graphics::PaletteLUT::kPaletteYUV);
		byte pal[768];
		for (int i = 0; i < 768; ++i)
			pal[i] = (byte)(i * 7);
		made->setPalette(pal, Graphics::PaletteLUT::kPaletteYUV, 8, -1);
		return made;
	}();
	return *l;
}

// A decoder and an output of its size (at most what it may write, and a mark after it).
struct Target {
	Graphics::Indeo3 *dec;
	std::vector<byte> out;
};

// The decoders are made once for each choice of the first byte and kept across inputs, so that an input
// costs its frames rather than the decoder's tables. What a decoder holds from earlier inputs are sample
// values; where a frame reads and writes follows from the frame alone.
Target &target(byte choice) {
	static Target targets[8] = {};
	Target &t = targets[choice & 7];
	if (!t.dec) {
		const int16 w = (choice & 1) ? 64 : 32, h = (choice & 2) ? 48 : 24;
		t.dec = new Graphics::Indeo3(w, h, &lookup());
		t.dec->setDither((choice & 4) ? Graphics::Indeo3::kDitherSierraLight : Graphics::Indeo3::kDitherNone);
		t.out.assign((size_t)w * h + 1, 0);
	}
	return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 18))
		return 0;
	Target &t = target(data[0]);
	const uint8_t *frames = data + 1, *end = data + size;
	while (frames < end) {
		const uint8_t *next = frames + 16;
		while (next + 16 <= end && !Graphics::Indeo3::isIndeo3((byte *)next, 16))
			++next;
		if (next + 16 > end)
			next = end;
		// A copy of just the frame, so that reading past it is caught.
		std::vector<byte> frame(frames, next);
		if (t.dec->decompressFrame(frame.data(), (uint32)frame.size(), t.out.data(), 0, 0))
			FUZZ_CHECK(t.out.back() == 0);
		frames = next;
	}
	return 0;
}
