// Decode speed of the Microsoft IMA and Microsoft ADPCM decoders: in memory (mono and stereo, blocks of
// 1024 bytes as WAVE files use them) against a plain memcpy of the same amount of 16-bit output, and a
// 600-second WAVE file (made here by ffmpeg) read from disk through the WAVE loader against `ffmpeg`
// decoding the same file to its null output.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/adpcm.h"
#include "audio/decoders/wave.h"
#include "bench/bench_support.h"
#include "core/memstream.h"
#include "files/stdiostream.h"

namespace {

// Times ADPCM decoding by draining a stream in fixed chunks until readBuffer returns no more
// samples. For the in-memory cases, makeData gives decode and copy identical input, and copy first
// asks countSamples how much that input decodes to, so both sides of a pair move the same number
// of output bytes per iteration. The file cases share one WaveFiles object, built on first use,
// whose error text turns them into skipped benchmarks when the files could not be made. The _Ours
// and _Ref endings of the registered names pair each decoder with its reference in the ratio
// table.
const uint32_t kBlockAlign = 1024;
const uint32_t kBlocks = 256;
const int kChunk = 2048; // samples per readBuffer, as the mixer asks

// Blocks of pseudo-random codes behind valid headers for the variant.
std::vector<uint8_t> makeData(Audio::typesADPCM type, int channels) {
	std::vector<uint8_t> v(kBlockAlign * kBlocks);
	uint32_t x = 0x9E3779B9;
	for (uint8_t &b : v) {
		// Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes every call yield the
		// same bytes. The top byte is taken because the low bits of such a generator repeat after
		// few steps.
		x = x * 1664525u + 1013904223u;
		b = (uint8_t)(x >> 24);
	}
	for (uint32_t blk = 0; blk < kBlocks; ++blk) {
		uint8_t *h = &v[blk * kBlockAlign];
		for (int c = 0; c < channels; ++c) {
			if (type == Audio::kMSImaADPCM) {
				// Each channel has a 4-byte header, so stereo has its indices at offsets 2 and 6.
				// The step table has 89 entries, so the remainder keeps the index in 0 to 88: a
				// byte of 200 becomes 22.
				h[4 * c + 2] = (uint8_t)(h[4 * c + 2] % 89); // step index
				h[4 * c + 3] = 0;
			} else {
				// The predictor bytes of all channels come first in the block, one each. The
				// remainder keeps them in 0 to 6, the seven standard coefficient pairs.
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
	// The decoder reads from source, a local it does not own, so it is deleted while source still
	// exists.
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
		// The previous iteration read the stream to its end; without the rewind, later iterations
		// would decode nothing.
		s->rewind();
		int n;
		while ((n = s->readBuffer(out.data(), kChunk)) > 0)
			samples += (size_t)n;
		benchmark::DoNotOptimize(out.data());
	}
	// Counts 16-bit output, two bytes a sample, not the compressed input, so the rate is
	// comparable with that of copy.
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
			// The last chunk may be short: a total of 5000 samples is copied as 2048, 2048 and
			// 904.
			const size_t n = total - pos < (size_t)kChunk ? total - pos : (size_t)kChunk;
			memcpy(out.data(), in.data() + pos, n * 2);
			// Each chunk overwrites the one before, so the buffer is marked as used every time to
			// keep the compiler from dropping copies.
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

// The two 600-second files (22050 Hz mono, a sweep over noise), made once.
struct WaveFiles {
	// Declared before the paths because they are built from it, and members are initialised in
	// declaration order. Its destructor removes the directory with both files.
	BenchSupport::TempDir dir;
	std::string ima, ms;
	// Empty when both files were made; otherwise the reason the file benchmarks are skipped.
	std::string error;

	WaveFiles() : dir("adpcm_bench"), ima(dir.path("ima.wav")), ms(dir.path("ms.wav")) {
		if (system("command -v ffmpeg >/dev/null 2>&1") != 0) {
			error = "ffmpeg is not available";
			return;
		}
		const std::string source = "ffmpeg -v quiet -y -f lavfi -i 'sine=frequency=440:duration=600,"
		                           "aeval=val(0)*0.6+0.2*random(0)' -ar 22050 -ac 1 ";
		if (system((source + "-c:a adpcm_ima_wav '" + ima + "'").c_str()) != 0 ||
		    system((source + "-c:a adpcm_ms '" + ms + "'").c_str()) != 0)
			error = "ffmpeg could not make the WAVE files";
	}
};

WaveFiles &waveFiles() {
	// Built at the first call, so runs that select only in-memory cases never start ffmpeg;
	// destroyed at program exit.
	static WaveFiles f;
	return f;
}

void decodeFile(benchmark::State &state, const std::string WaveFiles::*which) {
	WaveFiles &f = waveFiles();
	if (!f.error.empty()) {
		state.SkipWithError(f.error.c_str());
		return;
	}
	const std::string &path = f.*which;
	std::vector<int16> out(kChunk);
	for (auto _ : state) {
		// Opening the file and parsing its header are inside the timed loop, as process start and
		// file opening are for ffmpeg.
		Common::SeekableReadStream *file = StdioStream::makeFromPath(Common::String(path.c_str()), false);
		// With YES the stream takes over the file, so deleting the stream below also releases the
		// file.
		Audio::RewindableAudioStream *s = file ? Audio::makeWAVStream(file, DisposeAfterUse::YES) : nullptr;
		if (!s) {
			state.SkipWithError("our WAVE loader did not open the file");
			return;
		}
		int64_t sum = 0;
		int n;
		// Adding the last sample of each chunk gives a result that depends on the decoded output.
		while ((n = s->readBuffer(out.data(), kChunk)) > 0)
			sum += out[(size_t)n - 1];
		benchmark::DoNotOptimize(sum);
		delete s;
	}
}

void decodeFileWithFfmpeg(benchmark::State &state, const std::string WaveFiles::*which) {
	WaveFiles &f = waveFiles();
	if (!f.error.empty()) {
		state.SkipWithError(f.error.c_str());
		return;
	}
	const std::string cmd = "ffmpeg -v quiet -nostdin -i '" + f.*which + "' -f null - && echo ok";
	for (auto _ : state) {
		// spinRun returns the number of bytes printed, not the exit status. Only a successful
		// ffmpeg run lets echo print "ok" and a newline, which makes 3. spinRun polls without
		// sleeping, so the CPU time of this process covers the wait for ffmpeg.
		if (BenchSupport::spinRun(cmd) != 3) {
			state.SkipWithError("ffmpeg failed");
			return;
		}
	}
}

void BM_MSImaFile600s_Ours(benchmark::State &state) {
	decodeFile(state, &WaveFiles::ima);
}
void BM_MSImaFile600s_Ref(benchmark::State &state) {
	decodeFileWithFfmpeg(state, &WaveFiles::ima);
}
void BM_MSAdpcmFile600s_Ours(benchmark::State &state) {
	decodeFile(state, &WaveFiles::ms);
}
void BM_MSAdpcmFile600s_Ref(benchmark::State &state) {
	decodeFileWithFfmpeg(state, &WaveFiles::ms);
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
// Both sides of a pair need the same unit, because the ratio is taken from times already scaled to
// it.
BENCHMARK(BM_MSImaFile600s_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImaFile600s_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSAdpcmFile600s_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSAdpcmFile600s_Ref)->Unit(benchmark::kMillisecond);
