// The rate converters' mixing step on blocks of 256 frames of noise at two volumes below unity, mono and
// stereo: the form they run (SSE2 where the build has it) against the portable form, which the SSE2 form
// must beat by 1.5x to stay.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "audio/mix-block.h"
#include "bench/bench_support.h"

namespace {

const int kFrames = 256; // the converters' block

template <bool stereo> const std::vector<int16> &noise() {
	static const std::vector<int16> values = [] {
		std::mt19937 rng(stereo ? 2 : 1);
		std::vector<int16> v((stereo ? 2 : 1) * kFrames);
		for (int16 &s : v)
			s = (int16)rng();
		return v;
	}();
	return values;
}

template <bool stereo, bool vector> void runMix(benchmark::State &state) {
#ifndef AUDIO_MIX_BLOCK_SSE2
	if (vector) {
		state.SkipWithError("this build has no SSE2 form");
		return;
	}
#endif
	const std::vector<int16> &values = noise<stereo>();
	std::vector<int16> out(2 * kFrames, 0);
	for (auto _ : state) {
		if (vector)
			Audio::mixBlock<stereo, false>(out.data(), values.data(), kFrames, 200 * 257, 90 * 257);
		else
			Audio::mixBlockPortable<stereo, false>(out.data(), values.data(), kFrames, 200 * 257, 90 * 257);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed((int64_t)state.iterations() * kFrames);
}

void BM_MixBlockSse2Mono_Ours(benchmark::State &state) {
	runMix<false, true>(state);
}

void BM_MixBlockSse2Mono_RefPortable(benchmark::State &state) {
	runMix<false, false>(state);
}

void BM_MixBlockSse2Stereo_Ours(benchmark::State &state) {
	runMix<true, true>(state);
}

void BM_MixBlockSse2Stereo_RefPortable(benchmark::State &state) {
	runMix<true, false>(state);
}

} // namespace

BENCHMARK(BM_MixBlockSse2Mono_Ours)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_MixBlockSse2Mono_RefPortable)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_MixBlockSse2Stereo_Ours)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_MixBlockSse2Stereo_RefPortable)->Apply(BenchSupport::bestOfRuns);
