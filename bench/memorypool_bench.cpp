// Common::MemoryPool chunks against malloc and free of blocks of the same size: a batch of allocations
// released in the same order, and one block allocated and released at a time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/memorypool.h"

namespace {

const size_t kChunkSize = 32;

void BM_AllocFreeBatch_Ours(benchmark::State &state) {
	Common::MemoryPool pool(kChunkSize);
	std::vector<void *> chunks(state.range(0));
	for (auto _ : state) {
		for (void *&c : chunks)
			c = pool.allocChunk();
		benchmark::DoNotOptimize(chunks.data());
		for (void *c : chunks)
			pool.freeChunk(c);
	}
	state.SetItemsProcessed(state.iterations() * chunks.size());
}

void BM_AllocFreeBatch_Ref(benchmark::State &state) {
	std::vector<void *> chunks(state.range(0));
	for (auto _ : state) {
		for (void *&c : chunks)
			c = std::malloc(kChunkSize);
		benchmark::DoNotOptimize(chunks.data());
		for (void *c : chunks)
			std::free(c);
	}
	state.SetItemsProcessed(state.iterations() * chunks.size());
}

void BM_AllocFreeSingle_Ours(benchmark::State &state) {
	Common::MemoryPool pool(kChunkSize);
	for (auto _ : state) {
		void *c = pool.allocChunk();
		benchmark::DoNotOptimize(c);
		pool.freeChunk(c);
	}
	state.SetItemsProcessed(state.iterations());
}

void BM_AllocFreeSingle_Ref(benchmark::State &state) {
	for (auto _ : state) {
		void *c = std::malloc(kChunkSize);
		benchmark::DoNotOptimize(c);
		std::free(c);
	}
	state.SetItemsProcessed(state.iterations());
}

// A fresh pool per round: includes taking the pages from the heap and giving them back.
void BM_FreshPoolBatch_Ours(benchmark::State &state) {
	std::vector<void *> chunks(state.range(0));
	for (auto _ : state) {
		Common::MemoryPool pool(kChunkSize);
		for (void *&c : chunks)
			c = pool.allocChunk();
		benchmark::DoNotOptimize(chunks.data());
	}
	state.SetItemsProcessed(state.iterations() * chunks.size());
}

void BM_FreshPoolBatch_Ref(benchmark::State &state) {
	BM_AllocFreeBatch_Ref(state);
}

} // namespace

BENCHMARK(BM_AllocFreeBatch_Ours)->Arg(64)->Arg(4096);
BENCHMARK(BM_AllocFreeBatch_Ref)->Arg(64)->Arg(4096);
BENCHMARK(BM_AllocFreeSingle_Ours);
BENCHMARK(BM_AllocFreeSingle_Ref);
BENCHMARK(BM_FreshPoolBatch_Ours)->Arg(64)->Arg(4096);
BENCHMARK(BM_FreshPoolBatch_Ref)->Arg(64)->Arg(4096);
