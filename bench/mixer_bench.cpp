// Cost of one mix pass: 16 channels of 11025 Hz mono (linear interpolation up to 44100 Hz, volume,
// balance, saturation) mixed into a 44100 Hz stereo buffer, against a plain memset + add loop that
// writes the same output from 16 ready-made buffers. The counters give the frames mixed per second and
// how many times faster than real time that is (the goal is 500 or more).
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "audio/audiostream.h"
#include "audio/mixer_intern.h"

// The mixer needs a system object for its mutex and clock; the test double is complete and has no
// test-framework dependency, so the benchmark builds it in directly.
#include "test/support/test_system.cpp"

namespace {

const int kChannels = 16;
const int kOutputRate = 44100;
const int kFramesPerPass = 1024; // a typical audio device request: 4096 bytes

// An endless mono signal, a noise table played round and round.
class NoiseStream : public Audio::AudioStream {
public:
	explicit NoiseStream(uint32_t seed) {
		for (int i = 0; i < kTable; ++i) {
			seed = seed * 1664525u + 1013904223u;
			_table[i] = (int16)((int32_t)(seed >> 16) / 4);
		}
	}
	int readBuffer(int16 *buffer, const int numSamples) override {
		for (int i = 0; i < numSamples; ++i) {
			buffer[i] = _table[_pos];
			_pos = (_pos + 1) & (kTable - 1);
		}
		return numSamples;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return 11025; }
	bool endOfData() const override { return false; }

private:
	enum { kTable = 4096 };
	int16 _table[kTable];
	int _pos = 0;
};

void setCounters(benchmark::State &state) {
	const double frames = (double)state.iterations() * kFramesPerPass;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["x_realtime"] = benchmark::Counter(frames / kOutputRate, benchmark::Counter::kIsRate);
}

void BM_Mix16Channels_Ours(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		Audio::MixerImpl mixer(&system);
		mixer.setOutputRate(kOutputRate);
		mixer.setReady(true);
		for (int c = 0; c < kChannels; ++c)
			mixer.playInputStream(Audio::Mixer::kSoundEffects, nullptr, new NoiseStream(c + 1), -1,
			                      (uint8)(160 + c * 5), (int8)(c * 16 - 120));
		std::vector<int16> out(2 * kFramesPerPass);
		for (auto _ : state) {
			mixer.mixCallback((byte *)out.data(), kFramesPerPass * 4);
			benchmark::DoNotOptimize(out.data());
			benchmark::ClobberMemory();
		}
	}
	system.uninstall();
	setCounters(state);
}

// The same output size written by zeroing it and adding 16 buffers that need no conversion.
void BM_Mix16Channels_Ref(benchmark::State &state) {
	std::vector<std::vector<int16>> sources(kChannels, std::vector<int16>(2 * kFramesPerPass));
	for (int c = 0; c < kChannels; ++c)
		for (int i = 0; i < 2 * kFramesPerPass; ++i)
			sources[c][i] = (int16)((i * 37 + c * 101) & 0x7FF);
	std::vector<int16> out(2 * kFramesPerPass);
	for (auto _ : state) {
		memset(out.data(), 0, out.size() * sizeof(int16));
		for (int c = 0; c < kChannels; ++c) {
			const int16 *src = sources[c].data();
			int16 *dst = out.data();
			for (int i = 0; i < 2 * kFramesPerPass; ++i)
				dst[i] = (int16)(dst[i] + src[i]);
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

} // namespace

BENCHMARK(BM_Mix16Channels_Ours);
BENCHMARK(BM_Mix16Channels_Ref);
