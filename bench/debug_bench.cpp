// What a disabled debug call costs in an engine's hot loop: the level and channel tests come before any
// formatting, so a debugC whose channel is off should cost little more than calling an empty function.
#include "core/debug-channels.h"
#include "core/debug.h"

#include <benchmark/benchmark.h>

namespace {

// The reference: an empty function taking the same arguments, inlined away to nothing but the loop.
inline void emptyDebug(int level, uint32 channels, const char *s, int value) {
	benchmark::DoNotOptimize(level);
	benchmark::DoNotOptimize(channels);
	benchmark::DoNotOptimize(s);
	benchmark::DoNotOptimize(value);
}

void setUpChannels() {
	gDebugLevel = 5;
	Common::clearAllDebugChannels();
	Common::addDebugChannel(1, "script", "");
	Common::addDebugChannel(2, "sound", "");
	Common::enableDebugChannel("sound");
}

// Channel "script" (bit 1) is declared but off.
void BM_DisabledDebugC_Ours(benchmark::State &state) {
	setUpChannels();
	int value = 0;
	for (auto _ : state) {
		debugC(3, 1, "opcode %d", value);
		++value;
	}
	benchmark::DoNotOptimize(value);
}

void BM_DisabledDebugC_Ref(benchmark::State &state) {
	setUpChannels();
	int value = 0;
	for (auto _ : state) {
		emptyDebug(3, 1, "opcode %d", value);
		++value;
	}
	benchmark::DoNotOptimize(value);
}

// A level above gDebugLevel.
void BM_DisabledDebugLevel_Ours(benchmark::State &state) {
	setUpChannels();
	int value = 0;
	for (auto _ : state) {
		debug(9, "frame %d", value);
		++value;
	}
	benchmark::DoNotOptimize(value);
}

void BM_DisabledDebugLevel_Ref(benchmark::State &state) {
	setUpChannels();
	int value = 0;
	for (auto _ : state) {
		emptyDebug(9, 0, "frame %d", value);
		++value;
	}
	benchmark::DoNotOptimize(value);
}

} // namespace

BENCHMARK(BM_DisabledDebugC_Ours);
BENCHMARK(BM_DisabledDebugC_Ref);
BENCHMARK(BM_DisabledDebugLevel_Ours);
BENCHMARK(BM_DisabledDebugLevel_Ref);
