// Common::sort against std::sort on random, sorted and many-equal-key integers, and Common::Array
// appending against std::vector.
#include "core/algorithm.h"
#include "core/array.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The sort pairs share runSort, which prepares one input and restores it before each timed sort,
// so both implementations are measured on identical data. The thin BM_ functions choose the
// implementation and the input kind, while the registrations supply the element count through
// state.range(0). The append pairs build a new container in each iteration, so growth from empty
// and destruction are part of their time.
enum Input { kRandom, kSorted, kFewKeys };

// The fixed seed makes repeated calls with the same kind and n return the same values, which keeps
// the two sides comparable. Few-keys values lie in 0 to 7, so 8000 elements hold roughly 1000
// copies of each.
std::vector<int> makeInput(Input kind, int n) {
	std::mt19937 rng(42);
	std::vector<int> v(n);
	for (int i = 0; i < n; ++i) {
		switch (kind) {
			case kRandom:
				v[i] = (int)rng();
				break;
			case kSorted:
				v[i] = i;
				break;
			case kFewKeys:
				v[i] = (int)(rng() % 8);
				break;
		}
	}
	return v;
}

template <bool ours> void runSort(benchmark::State &state, Input kind) {
	const std::vector<int> input = makeInput(kind, (int)state.range(0));
	std::vector<int> v;
	for (auto _ : state) {
		state.PauseTiming();
		// Sorting is in place, so without this copy later iterations would sort already sorted
		// data. The clock is stopped to keep the copy out of the result.
		v = input;
		state.ResumeTiming();
		if (ours)
			Common::sort(v.data(), v.data() + v.size());
		else
			std::sort(v.begin(), v.end());
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortRandom_Ours(benchmark::State &state) {
	runSort<true>(state, kRandom);
}
void BM_SortRandom_Ref(benchmark::State &state) {
	runSort<false>(state, kRandom);
}
void BM_SortSorted_Ours(benchmark::State &state) {
	runSort<true>(state, kSorted);
}
void BM_SortSorted_Ref(benchmark::State &state) {
	runSort<false>(state, kSorted);
}
// Equal keys always go to the front part, so this input is quadratic for our sort by design.
void BM_SortFewKeys_Ours(benchmark::State &state) {
	runSort<true>(state, kFewKeys);
}
void BM_SortFewKeys_Ref(benchmark::State &state) {
	runSort<false>(state, kFewKeys);
}

BENCHMARK(BM_SortRandom_Ours)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SortRandom_Ref)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SortSorted_Ours)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SortSorted_Ref)->Arg(1000)->Arg(100000);
// The larger size stays at 8000 because quadratic work at 100000 would be about 156 times as much
// (12.5 squared).
BENCHMARK(BM_SortFewKeys_Ours)->Arg(1000)->Arg(8000);
BENCHMARK(BM_SortFewKeys_Ref)->Arg(1000)->Arg(8000);

void BM_PushBack_Ours(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		Common::Array<int> a;
		for (int i = 0; i < n; ++i)
			a.push_back(i);
		benchmark::DoNotOptimize(a.begin());
	}
	state.SetItemsProcessed(state.iterations() * n);
}

void BM_PushBack_Ref(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		std::vector<int> a;
		for (int i = 0; i < n; ++i)
			a.push_back(i);
		benchmark::DoNotOptimize(a.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_PushBack_Ours)->Arg(16)->Arg(10000);
BENCHMARK(BM_PushBack_Ref)->Arg(16)->Arg(10000);

} // namespace
