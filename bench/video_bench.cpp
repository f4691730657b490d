// Decoding whole videos made here: a 320x200 AVI in Microsoft RLE and one in Microsoft Video 1 (100
// frames each, changing in patches), and a 320x200 Smacker file of 60 frames of random block runs. Ours
// decodes from memory into the frame buffer; the reference is `ffmpeg -threads 1` decoding the same file
// to its null output, a process of its own whose start is part of its time.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/memstream.h"
#include "core/system.h"
#include "graphics/video/avi_decoder.h"
#include "graphics/video/smacker_decoder.h"
#include "test/graphics/video/avi_builder.h"
#include "test/graphics/video/smacker_builder.h"
#include "test/support/stub_system.h"

namespace {

using namespace VideoTest;

const int kWidth = 320;
const int kHeight = 200;

// Frames that change in moving patches of flat colour, stripes and noise, all 4x4-block aligned so that
// both AVI codings can carry them.
std::vector<std::vector<byte>> patchFrames(int count) {
	std::mt19937 rng(1);
	std::vector<std::vector<byte>> frames;
	std::vector<byte> f(kWidth * kHeight);
	for (int y = 0; y < kHeight; ++y)
		for (int x = 0; x < kWidth; ++x)
			f[y * kWidth + x] = (byte)((x / 16 + y / 8) & 1 ? 17 : 90 + (x / 40));
	for (int n = 0; n < count; ++n) {
		for (int p = 0; p < 6; ++p) {
			const int bx = (int)(rng() % (kWidth / 4 - 8)), by = (int)(rng() % (kHeight / 4 - 6));
			const int bw = 2 + (int)(rng() % 6), bh = 2 + (int)(rng() % 4);
			const byte a = (byte)(rng() % 256), b = (byte)(rng() % 256);
			const int kind = (int)(rng() % 3);
			for (int y = by * 4; y < (by + bh) * 4; ++y)
				for (int x = bx * 4; x < (bx + bw) * 4; ++x)
					f[y * kWidth + x] = kind == 0   ? a
					                    : kind == 1 ? ((x / 2) & 1 ? a : b)
					                                : (rng() & 1 ? a : b);
		}
		frames.push_back(f);
	}
	return frames;
}

struct Clip {
	BenchSupport::TempDir dir;
	std::string path;
	Bytes data;
	std::string error;
	explicit Clip(const char *name, const Bytes &bytes) : dir(name), path(dir.path("clip")), data(bytes) {
		if (!BenchSupport::writeFile(path, data.data(), data.size()))
			error = "the clip could not be written";
		else if (system("command -v ffmpeg >/dev/null 2>&1") != 0)
			error = "ffmpeg is not available";
	}
};

Bytes makeAvi(bool rle) {
	AviSpec spec;
	spec.width = kWidth;
	spec.height = kHeight;
	spec.handler = rle ? "RLE " : "CRAM";
	spec.palette.resize(768);
	for (int i = 0; i < 768; ++i)
		spec.palette[i] = (byte)(i * 37);
	const auto frames = patchFrames(100);
	for (size_t i = 0; i < frames.size(); ++i)
		spec.frames.push_back(rle ? encodeRle(frames[i], i ? &frames[i - 1] : nullptr, kWidth, kHeight)
		                          : encodeVideo1(frames[i], i ? &frames[i - 1] : nullptr, kWidth, kHeight));
	return buildAvi(spec);
}

Bytes makeSmacker() {
	SmkSpec spec;
	spec.signature = "SMK4";
	spec.width = kWidth;
	spec.height = kHeight;
	SmkFrameGenerator gen(kWidth, kHeight, false, true, 3);
	std::vector<byte> pal;
	spec.palettes = {fullPaletteCodes(3, pal)};
	for (int i = 0; i < 60; ++i)
		spec.frames.push_back(gen.frame(i == 0));
	return buildSmacker(spec);
}

Clip &rleClip() {
	static Clip c("video_bench_rle", makeAvi(true));
	return c;
}
Clip &video1Clip() {
	static Clip c("video_bench_video1", makeAvi(false));
	return c;
}
Clip &smackerClip() {
	static Clip c("video_bench_smacker", makeSmacker());
	return c;
}

template <class Decoder> void runOurs(benchmark::State &state, Clip &clip) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	Decoder decoder(nullptr);
	for (auto _ : state) {
		byte *copy = (byte *)malloc(clip.data.size());
		memcpy(copy, clip.data.data(), clip.data.size());
		if (!decoder.loadStream(
		        new Common::MemoryReadStream(copy, (uint32)clip.data.size(), DisposeAfterUse::YES))) {
			state.SkipWithError("our decoder did not load the clip");
			break;
		}
		while (decoder.getCurFrame() < (int32)decoder.getFrameCount())
			decoder.decodeNextFrame();
		benchmark::DoNotOptimize(decoder.getCurFrame());
		decoder.closeFile();
	}
	g_system = nullptr;
}

void runRef(benchmark::State &state, Clip &clip) {
	if (!clip.error.empty()) {
		state.SkipWithError(clip.error.c_str());
		return;
	}
	const std::string cmd = "ffmpeg -v error -threads 1 -i '" + clip.path + "' -f null - && echo ok";
	for (auto _ : state) {
		if (BenchSupport::spinRun(cmd) != 3) {
			state.SkipWithError("ffmpeg failed");
			return;
		}
	}
}

void BM_AviRle320x200_Ours(benchmark::State &state) {
	runOurs<Graphics::AviDecoder>(state, rleClip());
}
void BM_AviRle320x200_Ref(benchmark::State &state) {
	runRef(state, rleClip());
}
void BM_AviVideo1_320x200_Ours(benchmark::State &state) {
	runOurs<Graphics::AviDecoder>(state, video1Clip());
}
void BM_AviVideo1_320x200_Ref(benchmark::State &state) {
	runRef(state, video1Clip());
}
void BM_Smacker320x200_Ours(benchmark::State &state) {
	runOurs<Graphics::SmackerDecoder>(state, smackerClip());
}
void BM_Smacker320x200_Ref(benchmark::State &state) {
	runRef(state, smackerClip());
}

} // namespace

BENCHMARK(BM_AviRle320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviRle320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviVideo1_320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviVideo1_320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smacker320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smacker320x200_Ref)->Unit(benchmark::kMillisecond);
