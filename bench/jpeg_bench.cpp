// Decoding 640x480 and 2000x2000 colour JPEGs (baseline, 4:2:0, made here by ImageMagick from its plasma
// pattern) against `djpeg` writing the same file to /dev/null, in two ways:
// - repeated: our decoder reads the picture from memory again and again into the planes it keeps, while
//   the tool runs as a process of its own, its start included;
// - once: as a game reads a picture, each side decodes the file in a fresh process (ours through
//   jpeg_decode_once), so that our first touch of fresh planes counts; the start of each side's process
//   is taken off as its time on a 16x16 picture of the same kind.
// And the inverse DCT's AVX2 form against its portable one, which it must beat by 1.5x to stay.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/memstream.h"
#include "graphics/jpeg-idct.h"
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

// The pictures, each made once: 640x480, 2000x2000, and the 16x16 one that shows a process's start.
Fixture &startPicture() {
	static Fixture start(16, 16);
	return start;
}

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

// Per iteration, the processor time of the tool (a command that takes the file's name last) on the
// picture less its time on the 16x16 picture is spent here.
void decodeOnce(benchmark::State &state, Fixture &f, const std::string &tool) {
	Fixture &start = startPicture();
	if (!f.error.empty() || !start.error.empty()) {
		state.SkipWithError((f.error.empty() ? start.error : f.error).c_str());
		return;
	}
	for (auto _ : state) {
		state.PauseTiming();
		double whole = 0, startOnly = 0;
		const bool ok = BenchSupport::cpuRun(tool + " '" + start.path + "' && echo ok", startOnly) == 3 &&
		                BenchSupport::cpuRun(tool + " '" + f.path + "' && echo ok", whole) == 3;
		state.ResumeTiming();
		if (!ok) {
			state.SkipWithError("the decoder did not read the picture");
			return;
		}
		BenchSupport::spendCpu(whole > startOnly ? whole - startOnly : 0);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.data.size());
}

void decodeOnceOurs(benchmark::State &state, Fixture &f) {
	decodeOnce(state, f, "'" TAVRION_JPEG_DECODE_ONCE "'");
}

void decodeOnceDjpeg(benchmark::State &state, Fixture &f, const char *options) {
	if (!f.haveDjpeg) {
		state.SkipWithError("djpeg is not available");
		return;
	}
	decodeOnce(state, f, std::string("djpeg ") + options + " -outfile /dev/null");
}

// The tool's options for each picture: for the small one float IDCT and repeated chroma, as our decoder
// did; for the large one the tool's own integer transform with its default (smooth) upsampling. It
// converts to RGB on top.
const char *const kSmallOptions = "-dct float -nosmooth";
const char *const kLargeOptions = "-dct int";

void BM_JpegDecode640x480_Ours(benchmark::State &state) {
	decodeOurs(state, smallPicture());
}

void BM_JpegDecode640x480_Ref(benchmark::State &state) {
	decodeDjpeg(state, smallPicture(), kSmallOptions);
}

void BM_JpegDecode2000x2000_Ours(benchmark::State &state) {
	decodeOurs(state, largePicture());
}

void BM_JpegDecode2000x2000_Ref(benchmark::State &state) {
	decodeDjpeg(state, largePicture(), kLargeOptions);
}

void BM_JpegDecodeOnce640x480_Ours(benchmark::State &state) {
	decodeOnceOurs(state, smallPicture());
}

void BM_JpegDecodeOnce640x480_Ref(benchmark::State &state) {
	decodeOnceDjpeg(state, smallPicture(), kSmallOptions);
}

void BM_JpegDecodeOnce2000x2000_Ours(benchmark::State &state) {
	decodeOnceOurs(state, largePicture());
}

void BM_JpegDecodeOnce2000x2000_Ref(benchmark::State &state) {
	decodeOnceDjpeg(state, largePicture(), kLargeOptions);
}

// Picture-like blocks, made once: a DC and up to 16 AC coefficients of up to 60 in the low frequencies
// (rows and columns 0 to 5, the lowest likeliest), with the shape the decoder hands over.
struct DctBlock {
	std::array<int16, 64> coefficients{};
	uint8 rows = 0, cols = 0;
	int32 magnitude = 0;
};

const std::vector<DctBlock> &dctBlocks() {
	static const std::vector<DctBlock> blocks = [] {
		std::mt19937 rng(2000);
		std::vector<DctBlock> made(4096);
		for (DctBlock &b : made) {
			b.coefficients[0] = (int16)((int)(rng() % 801) - 400);
			const int count = (int)(rng() % 17);
			for (int n = 0; n < count; ++n) {
				const int u = (int)(rng() % 6 * (rng() % 6) / 5), v = (int)(rng() % 6 * (rng() % 6) / 5);
				const int value = (int)(rng() % 121) - 60;
				if ((u == 0 && v == 0) || value == 0)
					continue;
				b.magnitude += abs(value) - abs(b.coefficients[v * 8 + u]);
				b.coefficients[v * 8 + u] = (int16)value;
				b.rows |= (uint8)(1 << v);
				b.cols |= (uint8)(1 << u);
			}
		}
		return made;
	}();
	return blocks;
}

void runInverseDct(benchmark::State &state, Graphics::JpegInverseDct form) {
	if (!form) {
		state.SkipWithError("no AVX2 form runs here");
		return;
	}
	const std::vector<DctBlock> &blocks = dctBlocks();
	std::vector<byte> pixels(blocks.size() * 64);
	for (auto _ : state) {
		for (size_t i = 0; i < blocks.size(); ++i) {
			const DctBlock &b = blocks[i];
			form(b.coefficients.data(), b.rows, b.cols, b.magnitude, &pixels[i * 64], 8);
		}
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)blocks.size());
}

void BM_JpegInverseDctAvx2_Ours(benchmark::State &state) {
	runInverseDct(state, Graphics::jpegInverseDctAvx2());
}

void BM_JpegInverseDctAvx2_RefPortable(benchmark::State &state) {
	runInverseDct(state, Graphics::jpegInverseDctPortable);
}

} // namespace

BENCHMARK(BM_JpegInverseDctAvx2_Ours)->Unit(benchmark::kMicrosecond)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_JpegInverseDctAvx2_RefPortable)->Unit(benchmark::kMicrosecond)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_JpegDecode640x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode640x480_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode2000x2000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode2000x2000_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeOnce640x480_Ours)->Unit(benchmark::kMillisecond)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_JpegDecodeOnce640x480_Ref)->Unit(benchmark::kMillisecond)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_JpegDecodeOnce2000x2000_Ours)->Unit(benchmark::kMillisecond)->Apply(BenchSupport::bestOfRuns);
BENCHMARK(BM_JpegDecodeOnce2000x2000_Ref)->Unit(benchmark::kMillisecond)->Apply(BenchSupport::bestOfRuns);
