// Decoding a 640x480 colour JPEG (baseline, 4:2:0, made here by ImageMagick from its plasma pattern):
// our decoder reading it from memory into its full-size Y, Cb and Cr planes, against `djpeg` writing
// the same file to /dev/null. The tool runs as a process of its own, so its time includes the start.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/memstream.h"
#include "graphics/jpeg.h"
#include "graphics/surface.h"

namespace {

const int kWidth = 640;
const int kHeight = 480;

// The picture, made once; an empty error means it is there. Which tools are missing is found here so
// that each side can skip with a message of its own.
struct Fixture {
	BenchSupport::TempDir dir;
	std::string path;
	std::vector<uint8_t> data;
	std::string error;
	bool haveDjpeg;

	Fixture() : dir("jpeg_bench"), path(dir.path("picture.jpg")) {
		haveDjpeg = system("command -v djpeg >/dev/null 2>&1") == 0;
		if (system("command -v convert >/dev/null 2>&1") != 0) {
			error = "ImageMagick's convert is not available";
			return;
		}
		const std::string make = "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
		                         " -seed 7 plasma:fractal -interlace none -sampling-factor 2x2,1x1,1x1"
		                         " -quality 85 'jpeg:" +
		                         path + "' >/dev/null 2>&1";
		if (system(make.c_str()) != 0) {
			error = "convert could not make the picture";
			return;
		}
		std::ifstream in(path, std::ios::binary);
		data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		if (data.empty())
			error = "the picture could not be read back";
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

// True when the decoder holds three planes of the picture's size.
bool hasPlanes(Graphics::JPEG &jpeg) {
	for (uint c = 1; c <= 3; ++c) {
		const Graphics::Surface *s = jpeg.getComponent(c);
		if (!s || s->width != kWidth || s->height != kHeight)
			return false;
	}
	return true;
}

void BM_JpegDecode640x480_Ours(benchmark::State &state) {
	Fixture &f = fixture();
	if (!f.error.empty()) {
		state.SkipWithError(f.error.c_str());
		return;
	}
	Graphics::JPEG jpeg;
	for (auto _ : state) {
		Common::MemoryReadStream in(f.data.data(), (uint32)f.data.size());
		if (!jpeg.read(&in) || !hasPlanes(jpeg)) {
			state.SkipWithError("our decoder did not read the picture");
			return;
		}
		benchmark::DoNotOptimize(jpeg.getComponent(1)->pixels);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.data.size());
}

void BM_JpegDecode640x480_Ref(benchmark::State &state) {
	Fixture &f = fixture();
	if (!f.error.empty()) {
		state.SkipWithError(f.error.c_str());
		return;
	}
	if (!f.haveDjpeg) {
		state.SkipWithError("djpeg is not available");
		return;
	}
	// Float IDCT and repeated chroma, as our decoder does; the tool still converts to RGB on top.
	const std::string cmd = "djpeg -dct float -nosmooth -outfile /dev/null '" + f.path + "' && echo ok";
	for (auto _ : state) {
		if (BenchSupport::spinRun(cmd) != 3) {
			state.SkipWithError("djpeg failed");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.data.size());
}

} // namespace

BENCHMARK(BM_JpegDecode640x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode640x480_Ref)->Unit(benchmark::kMillisecond);
