// Decoding 640x480 and 2000x2000 colour JPEGs (baseline, 4:2:0, made here by ImageMagick from its plasma
// pattern): our decoder reading each from memory into its full-size Y, Cb and Cr planes, against `djpeg`
// writing the same file to /dev/null. The tool runs as a process of its own, so its time includes the
// start.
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

// A picture of the given size, made once per size; an empty error means it is there. Which tools are
// missing is found here so that each side can skip with a message of its own.
struct Fixture {
	BenchSupport::TempDir dir;
	int width, height;
	std::string path;
	std::vector<uint8_t> data;
	std::string error;
	bool haveDjpeg;

	Fixture(int w, int h) : dir("jpeg_bench"), width(w), height(h), path(dir.path("picture.jpg")) {
		haveDjpeg = system("command -v djpeg >/dev/null 2>&1") == 0;
		if (system("command -v convert >/dev/null 2>&1") != 0) {
			error = "ImageMagick's convert is not available";
			return;
		}
		const std::string make = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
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

// The two pictures, each made once: 640x480 and 2000x2000.
Fixture &smallPicture() {
	static Fixture small(640, 480);
	return small;
}

Fixture &largePicture() {
	static Fixture large(2000, 2000);
	return large;
}

// True when the decoder holds three planes of the picture's size.
bool hasPlanes(Graphics::JPEG &jpeg, const Fixture &f) {
	for (uint c = 1; c <= 3; ++c) {
		const Graphics::Surface *s = jpeg.getComponent(c);
		if (!s || s->width != f.width || s->height != f.height)
			return false;
	}
	return true;
}

void decodeOurs(benchmark::State &state, Fixture &f) {
	if (!f.error.empty()) {
		state.SkipWithError(f.error.c_str());
		return;
	}
	Graphics::JPEG jpeg;
	for (auto _ : state) {
		Common::MemoryReadStream in(f.data.data(), (uint32)f.data.size());
		if (!jpeg.read(&in) || !hasPlanes(jpeg, f)) {
			state.SkipWithError("our decoder did not read the picture");
			return;
		}
		benchmark::DoNotOptimize(jpeg.getComponent(1)->pixels);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.data.size());
}

void decodeDjpeg(benchmark::State &state, Fixture &f, const char *options) {
	if (!f.error.empty()) {
		state.SkipWithError(f.error.c_str());
		return;
	}
	if (!f.haveDjpeg) {
		state.SkipWithError("djpeg is not available");
		return;
	}
	const std::string cmd =
	    std::string("djpeg ") + options + " -outfile /dev/null '" + f.path + "' && echo ok";
	for (auto _ : state) {
		if (BenchSupport::spinRun(cmd) != 3) {
			state.SkipWithError("djpeg failed");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.data.size());
}

void BM_JpegDecode640x480_Ours(benchmark::State &state) {
	decodeOurs(state, smallPicture());
}

void BM_JpegDecode640x480_Ref(benchmark::State &state) {
	// Float IDCT and repeated chroma, as our decoder did; the tool still converts to RGB on top.
	decodeDjpeg(state, smallPicture(), "-dct float -nosmooth");
}

void BM_JpegDecode2000x2000_Ours(benchmark::State &state) {
	decodeOurs(state, largePicture());
}

void BM_JpegDecode2000x2000_Ref(benchmark::State &state) {
	// The tool's own integer transform with its default (smooth) upsampling and the RGB conversion.
	decodeDjpeg(state, largePicture(), "-dct int");
}

} // namespace

BENCHMARK(BM_JpegDecode640x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode640x480_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode2000x2000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode2000x2000_Ref)->Unit(benchmark::kMillisecond);
