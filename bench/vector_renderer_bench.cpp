// The vector renderer's hot paths against plain references over a 320x240 16-bit screen: colorFill
// against a plain store loop, dimming the screen against memcpy of the same bytes, and a rounded square
// with gradient and shadow (standard and anti-aliased) against a plain fill of its box.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "graphics/vector-primitives.h"
#include "graphics/vector-renderer-aa.h"

namespace {

// Each case owns its picture and draws into it again and again, with setup kept outside the timed
// loop. The fill and shading pairs cover the whole picture and report bytes, while the square
// pairs report only time per drawing. Both square variants run the same template with a different
// renderer class and share one reference.
const int kW = 320;
const int kH = 240;

// The surface points into the vector's storage and does not own it, so pixels must not be resized,
// and a copied Screen would still draw into the original's pixels.
struct Screen {
	std::vector<uint16> pixels;
	Graphics::Surface surface;

	Screen() : pixels(kW * kH) {
		// Bits 16 to 31 of the product become the pixel, which spreads neighbouring indices over
		// varied values: i = 0 gives 0 and i = 1 gives 0x9E37.
		for (size_t i = 0; i < pixels.size(); ++i)
			pixels[i] = (uint16)(i * 2654435761u >> 16);
		surface.width = kW;
		surface.height = kH;
		// The pitch is in bytes, not pixels: 320 * 2 = 640.
		surface.pitch = kW * 2;
		surface.bytesPerPixel = 2;
		surface.pixels = pixels.data();
	}
};

void BM_ColorFill_Ours(benchmark::State &state) {
	Screen s;
	for (auto _ : state) {
		for (int y = 0; y < kH; ++y) {
			uint16 *row = &s.pixels[y * kW];
			Graphics::colorFill<uint16>(row, row + kW, (uint16)(0x1234 + y));
		}
		// The compiler must assume the pixels are read here, so it cannot drop stores that the
		// next iteration overwrites.
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void BM_ColorFill_Ref(benchmark::State &state) {
	Screen s;
	for (auto _ : state) {
		for (int y = 0; y < kH; ++y) {
			uint16 *row = &s.pixels[y * kW];
			const uint16 c = (uint16)(0x1234 + y);
			for (int x = 0; x < kW; ++x)
				row[x] = c;
		}
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void BM_ScreenShading_Ours(benchmark::State &state) {
	Screen s;
	Graphics::VectorRendererSpec<uint16> r(Graphics::createPixelFormat<565>());
	r.setSurface(&s.surface);
	for (auto _ : state) {
		// The picture is not restored between iterations, so each pass works on what the previous
		// one left.
		r.applyScreenShading(GUI::ThemeRenderEnums::kShadingDim);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void BM_ScreenShading_Ref(benchmark::State &state) {
	Screen s, d;
	for (auto _ : state) {
		memcpy(d.pixels.data(), s.pixels.data(), kW * kH * 2);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// The colours, fill mode, stroke and shadow are set once and apply to each drawing in the loop.
// The surface must be set before anything is drawn.
template <class RendererType> void roundedSquare(benchmark::State &state) {
	Screen s;
	RendererType r(Graphics::createPixelFormat<565>());
	r.setSurface(&s.surface);
	r.setFgColor(255, 255, 255);
	r.setGradientColors(40, 60, 200, 200, 220, 255);
	r.setFillMode(Graphics::VectorRenderer::kFillGradient);
	r.setStrokeWidth(1);
	r.setShadowOffset(3);
	for (auto _ : state) {
		r.drawRoundedSquare(20, 20, 8, 200, 120);
		benchmark::ClobberMemory();
	}
}

void plainBox(benchmark::State &state) {
	Screen s;
	for (auto _ : state) {
		// The edges 221 and 141 lie one beyond 20 + 200 and 20 + 120. The gradient, corners and
		// shadow have no counterpart here.
		s.surface.fillRect(Common::Rect(20, 20, 221, 141), 0x7BEF);
		benchmark::ClobberMemory();
	}
}

void BM_RoundedSquare_Ours(benchmark::State &state) {
	roundedSquare<Graphics::VectorRendererSpec<uint16>>(state);
}
void BM_RoundedSquare_Ref(benchmark::State &state) {
	plainBox(state);
}
void BM_RoundedSquareAA_Ours(benchmark::State &state) {
	roundedSquare<Graphics::VectorRendererAA<uint16>>(state);
}
void BM_RoundedSquareAA_Ref(benchmark::State &state) {
	plainBox(state);
}

BENCHMARK(BM_ColorFill_Ours);
BENCHMARK(BM_ColorFill_Ref);
BENCHMARK(BM_ScreenShading_Ours);
BENCHMARK(BM_ScreenShading_Ref);
BENCHMARK(BM_RoundedSquare_Ours);
BENCHMARK(BM_RoundedSquare_Ref);
BENCHMARK(BM_RoundedSquareAA_Ours);
BENCHMARK(BM_RoundedSquareAA_Ref);

} // namespace
