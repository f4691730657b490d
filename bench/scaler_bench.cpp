// Every scaler on a 320x200 16-bit picture (frames per second as a counter) against memcpy of the same
// output size and a plain copy of its rows, and the aspect-ratio stretch against the same copies of the rows
// it writes. Every case is the best of short runs, interleaved with those of the others.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "backend/scaler/downscaler.h"
#include "backend/scaler/scalers.h"
#include "backend/scaler/stretch.h"
#include "bench/bench_support.h"

namespace {

using BenchSupport::runPictureCopy;
using BenchSupport::runPlainRowCopy;
using BenchSupport::setFrameRate;

const int kWidth = 320;
const int kHeight = 200;

// The game picture in a scaler input with the backend's border: (width + 3) x (height + 3), picture at
// (1, 1). Large flat areas, edges and dithered patches, like a game screen after palette conversion.
struct Input {
	std::vector<uint16> pixels;
	uint32 pitch;

	Input() : pixels((size_t)(kWidth + 3) * (kHeight + 3)), pitch((kWidth + 3) * 2) {
		std::mt19937 rng(1);
		static const uint16 kPalette[] = {0x0000, 0xFFFF, 0x39E7, 0xF800, 0x07E0, 0x001F, 0x8410, 0xFFE0};
		for (int y = 0; y < kHeight + 3; ++y)
			for (int x = 0; x < kWidth + 3; ++x) {
				uint16 p;
				if (y < 60)
					p = kPalette[(x / 16 + y / 20) % 8]; // flat blocks
				else if (y < 130)
					p = (uint16)((x * 7 + y * 3) & 0xFFFF); // gradients
				else
					p = kPalette[rng() % 8]; // dithered noise
				pixels[(size_t)y * (kWidth + 3) + x] = p;
			}
	}
	const uint8 *area() const { return (const uint8 *)&pixels[(size_t)(kWidth + 3) + 1]; }
};

const Input &input() {
	static const Input in;
	return in;
}

// Output size of a scaler, in pixels, as factor numerator / denominator of the input size.
void runScaler(benchmark::State &state, ScalerProc *scaler, int outWidth, int outHeight) {
	InitScalers(565);
	std::vector<uint16> out((size_t)outWidth * outHeight);
	const Input &in = input();
	for (auto _ : state) {
		scaler(in.area(), in.pitch, (uint8 *)out.data(), (uint32)outWidth * 2, kWidth, kHeight);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}

#define SCALER_PAIR(name, proc, outW, outH)                                                                  \
	void BM_##name##_Ours(benchmark::State &state) {                                                         \
		runScaler(state, proc, outW, outH);                                                                  \
	}                                                                                                        \
	void BM_##name##_Ref(benchmark::State &state) {                                                          \
		runPictureCopy(state, outW, outH);                                                                   \
	}                                                                                                        \
	void BM_##name##_RefPlainRowCopy(benchmark::State &state) {                                              \
		runPlainRowCopy(state, outW, outH);                                                                  \
	}                                                                                                        \
	BENCHMARK(BM_##name##_Ours)->Apply(BenchSupport::bestOfRuns);                                            \
	BENCHMARK(BM_##name##_Ref)->Apply(BenchSupport::bestOfRuns);                                             \
	BENCHMARK(BM_##name##_RefPlainRowCopy)->Apply(BenchSupport::bestOfRuns)

SCALER_PAIR(Normal1x, Normal1x, kWidth, kHeight);
SCALER_PAIR(Normal2x, Normal2x, kWidth * 2, kHeight * 2);
SCALER_PAIR(Normal3x, Normal3x, kWidth * 3, kHeight * 3);
SCALER_PAIR(Normal1o5x, Normal1o5x, kWidth * 3 / 2, kHeight * 3 / 2);
SCALER_PAIR(TV2x, TV2x, kWidth * 2, kHeight * 2);
SCALER_PAIR(DotMatrix, DotMatrix, kWidth * 2, kHeight * 2);
SCALER_PAIR(AdvMame2x, AdvMame2x, kWidth * 2, kHeight * 2);
SCALER_PAIR(AdvMame3x, AdvMame3x, kWidth * 3, kHeight * 3);
SCALER_PAIR(2xSaI, _2xSaI, kWidth * 2, kHeight * 2);
SCALER_PAIR(Super2xSaI, Super2xSaI, kWidth * 2, kHeight * 2);
SCALER_PAIR(SuperEagle, SuperEagle, kWidth * 2, kHeight * 2);
SCALER_PAIR(DownscaleAllByHalf, DownscaleAllByHalf, kWidth / 2, kHeight / 2);
SCALER_PAIR(DownscaleHorizByHalf, DownscaleHorizByHalf, kWidth / 2, kHeight);

// The stretch of a full screen at scale 1 (the handheld) and 2: 200 x scale rows become 240 x scale, in
// place; the references copy the same 240 x scale rows.
void stretchOurs(benchmark::State &state) {
	const int scale = (int)state.range(0);
	const int w = kWidth * scale, h = kHeight * scale;
	InitScalers(565);
	std::vector<uint16> surface((size_t)w * stretchedRow(h - 1) + w);
	std::mt19937 rng(2);
	for (size_t i = 0; i < (size_t)w * h; ++i)
		surface[i] = (uint16)rng();
	for (auto _ : state) {
		benchmark::DoNotOptimize(stretch200To240((uint8 *)surface.data(), (uint32)w * 2, w, h, 0, 0, 0));
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}

// The rows the stretch writes: 240 x scale of the full width.
void stretchRef(benchmark::State &state, void (*copy)(benchmark::State &, int, int)) {
	const int scale = (int)state.range(0);
	copy(state, kWidth * scale, stretchedRow(kHeight * scale - 1) + 1);
}

void BM_Stretch200To240_Ours(benchmark::State &state) {
	stretchOurs(state);
}
void BM_Stretch200To240_Ref(benchmark::State &state) {
	stretchRef(state, runPictureCopy);
}
void BM_Stretch200To240_RefPlainRowCopy(benchmark::State &state) {
	stretchRef(state, runPlainRowCopy);
}
BENCHMARK(BM_Stretch200To240_Ours)->Arg(1)->Arg(2)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_Stretch200To240_Ref)->Arg(1)->Arg(2)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_Stretch200To240_RefPlainRowCopy)->Arg(1)->Arg(2)->Apply(BenchSupport::bestOfRuns);

} // namespace
