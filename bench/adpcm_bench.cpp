// Decode speed of the Microsoft IMA and Microsoft ADPCM decoders (mono and stereo, blocks of 1024 bytes
// as WAVE files use them) against a plain memcpy of the same amount of 16-bit output.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "audio/decoders/adpcm.h"
#include "core/memstream.h"

namespace {

const uint32_t kBlockAlign = 1024;
const uint32_t kBlocks = 256;
const int kChunk = 2048; // samples per readBuffer, as the mixer asks

// Blocks of pseudo-random codes behind valid headers for the variant.
std::vector<uint8_t> makeData(Audio::typesADPCM type, int channels) {
	std::vector<uint8_t> v(kBlockAlign * kBlocks);
	uint32_t x = 0x9E3779B9;
	for (uint8_t &b : v) {
		x = x * 1664525u + 1013904223u;
		b = (uint8_t)(x >> 24);
	}
	for (uint32_t blk = 0; blk < kBlocks; ++blk) {
		uint8_t *h = &v[blk * kBlockAlign];
		for (int c = 0; c < channels; ++c) {
			if (type == Audio::kMSImaADPCM) {
				h[4 * c + 2] = (uint8_t)(h[4 * c + 2] % 89); // step index
				h[4 * c + 3] = 0;
			} else {
				h[c] = (uint8_t)(h[c] % 7); // predictor index
			}
		}
	}
	return v;
}

// Samples one pass over the data gives.
size_t countSamples(const std::vector<uint8_t> &data, Audio::typesADPCM type, int channels) {
	Common::MemoryReadStream source(data.data(), (uint32_t)data.size());
	Audio::RewindableAudioStream *s = Audio::makeADPCMStream(
	    &source, DisposeAfterUse::NO, (uint32_t)data.size(), type, 22050, channels, kBlockAlign);
	std::vector<int16> out(kChunk);
	size_t total = 0;
	int n;
	while ((n = s->readBuffer(out.data(), kChunk)) > 0)
		total += (size_t)n;
	delete s;
	return total;
}

void decode(benchmark::State &state, Audio::typesADPCM type, int channels) {
	const std::vector<uint8_t> data = makeData(type, channels);
	Common::MemoryReadStream source(data.data(), (uint32_t)data.size());
	Audio::RewindableAudioStream *s = Audio::makeADPCMStream(
	    &source, DisposeAfterUse::NO, (uint32_t)data.size(), type, 22050, channels, kBlockAlign);
	std::vector<int16> out(kChunk);
	size_t samples = 0;
	for (auto _ : state) {
		s->rewind();
		int n;
		while ((n = s->readBuffer(out.data(), kChunk)) > 0)
			samples += (size_t)n;
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed((int64_t)(samples * 2));
	delete s;
}

void copy(benchmark::State &state, Audio::typesADPCM type, int channels) {
	const std::vector<uint8_t> data = makeData(type, channels);
	const size_t total = countSamples(data, type, channels);
	std::vector<int16> in(total), out(kChunk);
	for (size_t i = 0; i < total; ++i)
		in[i] = (int16)(i * 31);
	size_t samples = 0;
	for (auto _ : state) {
		for (size_t pos = 0; pos < total; pos += kChunk) {
			const size_t n = total - pos < (size_t)kChunk ? total - pos : (size_t)kChunk;
			memcpy(out.data(), in.data() + pos, n * 2);
			benchmark::DoNotOptimize(out.data());
			samples += n;
		}
	}
	state.SetBytesProcessed((int64_t)(samples * 2));
}

void BM_MSImaMono_Ours(benchmark::State &state) {
	decode(state, Audio::kMSImaADPCM, 1);
}
void BM_MSImaMono_Ref(benchmark::State &state) {
	copy(state, Audio::kMSImaADPCM, 1);
}
void BM_MSImaStereo_Ours(benchmark::State &state) {
	decode(state, Audio::kMSImaADPCM, 2);
}
void BM_MSImaStereo_Ref(benchmark::State &state) {
	copy(state, Audio::kMSImaADPCM, 2);
}
void BM_MSAdpcmMono_Ours(benchmark::State &state) {
	decode(state, Audio::kMSADPCM, 1);
}
void BM_MSAdpcmMono_Ref(benchmark::State &state) {
	copy(state, Audio::kMSADPCM, 1);
}
void BM_MSAdpcmStereo_Ours(benchmark::State &state) {
	decode(state, Audio::kMSADPCM, 2);
}
void BM_MSAdpcmStereo_Ref(benchmark::State &state) {
	copy(state, Audio::kMSADPCM, 2);
}

} // namespace

BENCHMARK(BM_MSImaMono_Ours);
BENCHMARK(BM_MSImaMono_Ref);
BENCHMARK(BM_MSImaStereo_Ours);
BENCHMARK(BM_MSImaStereo_Ref);
BENCHMARK(BM_MSAdpcmMono_Ours);
BENCHMARK(BM_MSAdpcmMono_Ref);
BENCHMARK(BM_MSAdpcmStereo_Ours);
BENCHMARK(BM_MSAdpcmStereo_Ref);
