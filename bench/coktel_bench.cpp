// Playing VMD films made here, 320x200: 60 frames of LZ77-packed palette pictures that change in moving
// patches, and 60 frames of raw 16-bit pixels turned into palette indices through the palette lookup
// and the Sierra Lite ditherer. There is no outside reference: each case shows its frames per second,
// and, as its ratio, fps/1000 (the handheld needs 15 frames per second; the aim here is 1000).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "core/system.h"
#include "graphics/dither.h"
#include "graphics/video/coktel_vmd.h"
#include "test/support/byte_writers.h"
#include "test/support/stub_system.h"

namespace {

typedef std::vector<byte> Bytes;

const int kWidth = 320;
const int kHeight = 200;
const int kFrames = 60;

using TestSupport::putLE16;
using TestSupport::putLE32;

// Greedy LZ77 packing of the film's plain variant: references to earlier output through a hash of
// three bytes, at most 4000 bytes back and 18 long.
Bytes packLZ77(const Bytes &data) {
	Bytes out;
	putLE32(out, (uint32)data.size());
	std::vector<int> head(1 << 16, -1), prev(data.size(), -1);
	auto hash = [&](size_t i) {
		return (data[i] | data[i + 1] << 8 | data[i + 2] << 16) * 2654435761u >> 16;
	};
	size_t i = 0;
	while (i < data.size()) {
		const size_t cmdAt = out.size();
		out.push_back(0);
		for (int bit = 0; bit < 8 && i < data.size(); ++bit) {
			int bestLen = 0, bestPos = 0;
			if (i + 3 <= data.size()) {
				const uint32 h = hash(i);
				for (int cand = head[h], tries = 0; cand >= 0 && tries < 16 && (int)i - cand <= 4000;
				     cand = prev[cand], ++tries) {
					int len = 0;
					while (len < 18 && i + len < data.size() && data[cand + len] == data[i + len])
						++len;
					if (len > bestLen) {
						bestLen = len;
						bestPos = cand;
					}
				}
			}
			const size_t take = bestLen >= 3 ? bestLen : 1;
			for (size_t k = i; k < i + take; ++k) {
				if (k + 3 <= data.size()) {
					const uint32 h = hash(k);
					prev[k] = head[h];
					head[h] = (int)k;
				}
			}
			if (bestLen >= 3) {
				const uint32 offset = (4078 + bestPos) & 0xFFF;
				putLE16(out, (offset & 0xFF) | ((offset & 0xF00) << 4) | ((bestLen - 3) << 8));
			} else {
				out[cmdAt] |= (byte)(1 << bit);
				out.push_back(data[i]);
			}
			i += take;
		}
	}
	return out;
}

// A film of one whole picture per frame; the header states the frame data size.
Bytes makeFilm(const std::vector<Bytes> &pictures, uint16 handle, uint16 version, uint16 flags) {
	Bytes b;
	putLE16(b, 814);
	putLE16(b, handle);
	putLE16(b, version);
	putLE16(b, (uint16)pictures.size());
	putLE16(b, 0);
	putLE16(b, 0);
	putLE16(b, kWidth);
	putLE16(b, kHeight);
	putLE16(b, flags);
	putLE16(b, 1);
	const size_t firstAt = b.size();
	putLE32(b, 0);
	putLE32(b, 0);
	for (int i = 0; i < 768; ++i) {
		// A 6x7x6 colour cube in 8-bit components.
		const int e = i / 3, c = i % 3;
		const int v = c == 0 ? (e / 42) % 6 * 51 : c == 1 ? (e / 6) % 7 * 42 : e % 6 * 51;
		b.push_back((byte)v);
	}
	size_t largest = 0;
	for (const Bytes &p : pictures)
		largest = std::max(largest, p.size());
	putLE32(b, (uint32)largest);
	putLE32(b, 0);
	putLE16(b, 0);
	putLE16(b, 0);
	putLE16(b, 0);
	putLE16(b, 0);
	const size_t infoAt = b.size();
	putLE32(b, 0);
	const uint32 first = (uint32)b.size();
	memcpy(&b[firstAt], &first, 4);
	std::vector<uint32> offsets;
	for (const Bytes &p : pictures) {
		offsets.push_back((uint32)b.size());
		b.insert(b.end(), p.begin(), p.end());
	}
	const uint32 info = (uint32)b.size();
	memcpy(&b[infoAt], &info, 4);
	for (uint32 o : offsets) {
		putLE16(b, 0);
		putLE32(b, o);
	}
	for (const Bytes &p : pictures) {
		Bytes rec(16, 0);
		rec[0] = 2;
		const uint32 size = (uint32)p.size();
		memcpy(&rec[2], &size, 4);
		const int16 rect[4] = {0, 0, kWidth - 1, kHeight - 1};
		memcpy(&rec[6], rect, 8);
		b.insert(b.end(), rec.begin(), rec.end());
	}
	return b;
}

// Frames of moving patches of flat colour, stripes and noise over a checked background; each pixel is
// bytesPerPixel bytes made from its 8-bit value by pixel().
template <class Pixel> std::vector<Bytes> patchFrames(int bytesPerPixel, Pixel pixel) {
	std::mt19937 rng(1);
	std::vector<byte> f(kWidth * kHeight);
	for (int y = 0; y < kHeight; ++y)
		for (int x = 0; x < kWidth; ++x)
			f[y * kWidth + x] = (byte)((x / 16 + y / 8) & 1 ? 17 : 90 + (x / 40));
	std::vector<Bytes> frames;
	for (int n = 0; n < kFrames; ++n) {
		for (int p = 0; p < 6; ++p) {
			const int bx = (int)(rng() % (kWidth - 32)), by = (int)(rng() % (kHeight - 24));
			const int bw = 8 + (int)(rng() % 24), bh = 8 + (int)(rng() % 16);
			const byte a = (byte)(rng() % 256), c = (byte)(rng() % 256);
			const int kind = (int)(rng() % 3);
			for (int y = by; y < by + bh; ++y)
				for (int x = bx; x < bx + bw; ++x)
					f[y * kWidth + x] = kind == 0   ? a
					                    : kind == 1 ? ((x / 2) & 1 ? a : c)
					                                : (rng() & 1 ? a : c);
		}
		Bytes picture;
		picture.reserve(f.size() * bytesPerPixel);
		for (byte v : f)
			pixel(picture, v);
		frames.push_back(picture);
	}
	return frames;
}

const Bytes &lz77Film() {
	static const Bytes film = [] {
		std::vector<Bytes> pictures = patchFrames(1, [](Bytes &b, byte v) { b.push_back(v); });
		for (Bytes &p : pictures) {
			Bytes packed(1, 0x82);
			const Bytes data = packLZ77(p);
			packed.insert(packed.end(), data.begin(), data.end());
			p = packed;
		}
		return makeFilm(pictures, 0, 0, 0);
	}();
	return film;
}

const Bytes &colourFilm() {
	static const Bytes film = [] {
		std::vector<Bytes> pictures = patchFrames(2, [](Bytes &b, byte v) {
			// A colour of 5 bits per component from the 8-bit value.
			putLE16(b, (uint32)((v & 0x1F) << 10 | ((v * 7) & 0x1F) << 5 | ((v * 13) & 0x1F)));
		});
		for (Bytes &p : pictures)
			p.insert(p.begin(), 2);
		// 3 bytes per pixel in the header with 16-bit pixels: x values count pixels.
		return makeFilm(pictures, 2, 4, 0x80);
	}();
	return film;
}

// Prints the last frames per second of each case, and its ratio to 1000, once the benchmarks are over.
struct FpsSummary {
	std::map<std::string, double> seen;
	~FpsSummary() {
		if (seen.empty())
			return;
		printf("\n%-30s %12s %10s\n", "case", "frames/s", "ratio");
		for (const auto &e : seen)
			printf("%-30s %12.0f %10.3f\n", e.first.c_str(), e.second, e.second / 1000.0);
	}
} g_summary;

void playFilm(benchmark::State &state, const Bytes &film, const char *name) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	Graphics::PaletteLUT lut(5, Graphics::PaletteLUT::kPaletteYUV);
	lut.setPalette(film.data() + 28, Graphics::PaletteLUT::kPaletteRGB, 8, -1);
	for (int p = 0; p < 32; ++p)
		lut.build(p);
	Common::MemoryReadStream stream(film.data(), (uint32)film.size());
	Graphics::Vmd vmd(&lut);
	if (!vmd.load(stream)) {
		state.SkipWithError("the film did not load");
		return;
	}
	uint64 frames = 0;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		vmd.seekFrame(0);
		while (vmd.getCurrentFrame() < vmd.getFramesCount()) {
			benchmark::DoNotOptimize(vmd.nextFrame().flags);
			++frames;
		}
	}
	state.counters["frames/s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	if (seconds > 0)
		g_summary.seen[name] = (double)frames / seconds;
	g_system = nullptr;
}

void BM_VmdLZ77_320x200(benchmark::State &state) {
	playFilm(state, lz77Film(), "VmdLZ77_320x200");
}
void BM_VmdColour16_320x200(benchmark::State &state) {
	playFilm(state, colourFilm(), "VmdColour16_320x200");
}

} // namespace

BENCHMARK(BM_VmdLZ77_320x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmdColour16_320x200)->Unit(benchmark::kMillisecond);
