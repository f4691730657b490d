// A four-channel Protracker module (looped samples, slides, vibrato and arpeggio on every channel)
// played through Paula at 44100 Hz stereo, against zeroing and adding four ready-made sample buffers of
// the same output size. x_realtime says how many times faster than real time the player runs (the
// goal is 200 or more).
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "audio/amiga/protracker.h"
#include "core/memstream.h"
#include "test/audio/amiga/mod_builder.h"

// The players need a system object for their mutex; the test double has no test-framework dependency.
#include "test/support/test_system.cpp"

namespace {

const int kOutputRate = 44100;
const int kFramesPerPass = 1024;

std::vector<uint8_t> benchModule() {
	TestSupport::ModBuilder mod;
	for (int s = 0; s < 4; ++s) {
		mod.samples[s].name = "wave";
		mod.samples[s].data.resize(2048);
		for (int i = 0; i < 2048; ++i)
			mod.samples[s].data[i] = (int8_t)(((i * (s + 3)) & 0xFF) - 128);
		mod.samples[s].repeatStartWords = 256;
		mod.samples[s].repeatLengthWords = 768;
	}
	const int effects[4] = {0x037, 0x446, 0x301, 0xA01};
	const int periods[8] = {428, 381, 339, 320, 285, 254, 226, 214};
	for (int row = 0; row < 64; ++row)
		for (int ch = 0; ch < 4; ++ch)
			mod.cell(0, row, ch, row % 4 == 0 ? ch + 1 : 0, row % 4 == 0 ? periods[(row / 4 + ch) % 8] : 0,
			         effects[ch]);
	return mod.build();
}

void setCounters(benchmark::State &state) {
	const double frames = (double)state.iterations() * kFramesPerPass;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["x_realtime"] = benchmark::Counter(frames / kOutputRate, benchmark::Counter::kIsRate);
}

void BM_Protracker4Channels_Ours(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		const std::vector<uint8_t> bytes = benchModule();
		Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
		Audio::AudioStream *player = Audio::makeProtrackerStream(&stream, 0, kOutputRate, true);
		std::vector<int16> out(2 * kFramesPerPass);
		for (auto _ : state) {
			player->readBuffer(out.data(), 2 * kFramesPerPass);
			benchmark::DoNotOptimize(out.data());
			benchmark::ClobberMemory();
		}
		delete player;
	}
	system.uninstall();
	setCounters(state);
}

void BM_Protracker4Channels_Ref(benchmark::State &state) {
	std::vector<std::vector<int16>> sources(4, std::vector<int16>(2 * kFramesPerPass));
	for (int c = 0; c < 4; ++c)
		for (int i = 0; i < 2 * kFramesPerPass; ++i)
			sources[c][i] = (int16)((i * 37 + c * 101) & 0x7FF);
	std::vector<int16> out(2 * kFramesPerPass);
	for (auto _ : state) {
		memset(out.data(), 0, out.size() * sizeof(int16));
		for (int c = 0; c < 4; ++c)
			for (int i = 0; i < 2 * kFramesPerPass; ++i)
				out[i] = (int16)(out[i] + sources[c][i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

} // namespace

BENCHMARK(BM_Protracker4Channels_Ours);
BENCHMARK(BM_Protracker4Channels_Ref);
