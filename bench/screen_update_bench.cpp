// Updates of a 320x200 game screen through the SDL backend (dummy video driver): the copy into the game
// screen, the 8-to-16-bit conversion through the palette, the scaler and the stretch to 240 lines, in
// frames per second, against a memcpy of the bytes the display shows and against the plain look-up of the
// pixels it shows in the palette's table. The mode "1x" with aspect-ratio correction is the handheld's (its
// backend runs the same pass): a full screen and one small rectangle.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <vector>

#include "backend/sdl/sdl.h"
#include "bench/bench_support.h"

namespace {

using BenchSupport::runPictureCopy;
using BenchSupport::runPlainLookup;
using BenchSupport::setFrameRate;

struct Backend {
	OSystem_SDL *sys;
	std::vector<byte> picture;

	Backend() : sys(nullptr), picture(320 * 200) { sys = BenchSupport::startDummyBackend(); }

	void setMode(int mode, bool aspect) {
		sys->beginGFXTransaction();
		sys->setGraphicsMode(mode);
		sys->initSize(320, 200);
		sys->setFeatureState(OSystem::kFeatureAspectRatioCorrection, aspect);
		sys->endGFXTransaction();
		byte pal[256 * 4];
		for (int i = 0; i < 256; ++i) {
			pal[i * 4] = (byte)i;
			pal[i * 4 + 1] = (byte)(i * 3);
			pal[i * 4 + 2] = (byte)(255 - i);
			pal[i * 4 + 3] = 0;
		}
		sys->setPalette(pal, 0, 256);
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				picture[y * 320 + x] = (byte)((x / 8 + y / 5) * 7 + (x * y) % 3);
	}
};

Backend &backend() {
	static Backend b;
	return b;
}

void runUpdate(benchmark::State &state, int mode, bool aspect) {
	Backend &b = backend();
	b.setMode(mode, aspect);
	for (auto _ : state) {
		b.sys->copyRectToScreen(b.picture.data(), 320, 0, 0, 320, 200);
		b.sys->updateScreen();
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}

// Mode "2x" with aspect-ratio correction: a 640x480 display.
void BM_ScreenUpdate2xAspect_Ours(benchmark::State &state) {
	runUpdate(state, 1, true);
}
void BM_ScreenUpdate2xAspect_Ref(benchmark::State &state) {
	runPictureCopy(state, 640, 480);
}
void BM_ScreenUpdate2xAspect_RefPlainLookup(benchmark::State &state) {
	runPlainLookup(state, 640, 480);
}

// Mode "1x" with aspect-ratio correction: the handheld's 320x240 display.
void BM_ScreenUpdate1xAspect_Ours(benchmark::State &state) {
	runUpdate(state, 0, true);
}
void BM_ScreenUpdate1xAspect_Ref(benchmark::State &state) {
	runPictureCopy(state, 320, 240);
}
void BM_ScreenUpdate1xAspect_RefPlainLookup(benchmark::State &state) {
	runPlainLookup(state, 320, 240);
}

// One square block (32x32 or 64x64) copied and shown in mode "1x" with aspect-ratio correction; the
// references copy or look up the pixels it covers on the display (the side x 6/5 lines).
void BM_ScreenUpdate1xAspectBlock_Ours(benchmark::State &state) {
	const int side = (int)state.range(0);
	Backend &b = backend();
	b.setMode(0, true);
	b.sys->copyRectToScreen(b.picture.data(), 320, 0, 0, 320, 200);
	b.sys->updateScreen();
	for (auto _ : state) {
		b.sys->copyRectToScreen(b.picture.data(), 320, 64, 50, side, side);
		b.sys->updateScreen();
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}
void BM_ScreenUpdate1xAspectBlock_Ref(benchmark::State &state) {
	const int side = (int)state.range(0);
	runPictureCopy(state, side, side * 6 / 5);
}
void BM_ScreenUpdate1xAspectBlock_RefPlainLookup(benchmark::State &state) {
	const int side = (int)state.range(0);
	runPlainLookup(state, side, side * 6 / 5);
}

} // namespace

BENCHMARK(BM_ScreenUpdate2xAspect_Ours)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate2xAspect_Ref)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate2xAspect_RefPlainLookup)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate1xAspect_Ours)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate1xAspect_Ref)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate1xAspect_RefPlainLookup)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate1xAspectBlock_Ours)->Arg(32)->Arg(64)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate1xAspectBlock_Ref)->Arg(32)->Arg(64)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_ScreenUpdate1xAspectBlock_RefPlainLookup)->Arg(32)->Arg(64)->Apply(BenchSupport::bestOfRuns);
