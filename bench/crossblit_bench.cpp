// crossBlit against its references: memcpy for equal formats (one block, or row by row with padded
// pitches), and a plain per-pixel loop that reads and writes each pixel byte by byte for conversions.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "graphics/pixelformat.h"

namespace {

using Graphics::PixelFormat;

const int kW = 320;
const int kH = 240;

// 2 bytes per pixel, so a 320x240 picture takes 153600 bytes.
const PixelFormat k565 = Graphics::createPixelFormat<565>();
// Alpha sits in bits 24 to 31, then red, green and blue downwards; stored little-endian, the bytes
// in memory run blue, green, red, alpha.
const PixelFormat kARGB8888(4, 8, 8, 8, 8, 16, 8, 0, 24);
// The same colour shifts in 3 bytes, with no alpha bits.
const PixelFormat kRGB888(3, 8, 8, 8, 0, 16, 8, 0, 0);

// i * 7 alone would repeat every 256 bytes; adding i >> 8 shifts each such block by one. Byte 0 is
// 0 and byte 256 is 1.
std::vector<byte> pattern(size_t n) {
	std::vector<byte> v(n);
	for (size_t i = 0; i < n; ++i)
		v[i] = (byte)(i * 7 + (i >> 8));
	return v;
}

// The straightforward conversion: every pixel assembled and stored byte by byte (little-endian).
void naiveConvert(byte *dst, const byte *src, int dstPitch, int srcPitch, int w, int h,
                  const PixelFormat &dstFmt, const PixelFormat &srcFmt) {
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			const byte *s = src + y * srcPitch + x * srcFmt.bytesPerPixel;
			// Starts at zero because only bytesPerPixel bytes are filled in. The 565 bytes 0x00,
			// 0xF8 give 0xF800, pure red.
			uint32 v = 0;
			for (int i = 0; i < srcFmt.bytesPerPixel; ++i)
				v |= (uint32)s[i] << (8 * i);
			uint8 a, r, g, b;
			srcFmt.colorToARGB(v, a, r, g, b);
			const uint32 out = dstFmt.ARGBToColor(a, r, g, b);
			byte *d = dst + y * dstPitch + x * dstFmt.bytesPerPixel;
			// Writes just the low bytesPerPixel bytes, so a narrower target never spills into the
			// next pixel.
			for (int i = 0; i < dstFmt.bytesPerPixel; ++i)
				d[i] = (byte)(out >> (8 * i));
		}
	}
}

void BM_SameFormat_Ours(benchmark::State &state) {
	const std::vector<byte> src = pattern(kW * kH * 2);
	std::vector<byte> dst(src.size());
	for (auto _ : state) {
		// Both pitches equal the row's 640 bytes, so the picture has no gaps and the reference can
		// copy it as one block.
		Graphics::crossBlit(dst.data(), src.data(), kW * 2, kW * 2, kW, kH, k565, k565);
		benchmark::DoNotOptimize(dst.data());
		// Together with DoNotOptimize this makes the compiler treat the picture as read, so the
		// copy cannot be dropped as unused.
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)src.size());
}

void BM_SameFormat_Ref(benchmark::State &state) {
	const std::vector<byte> src = pattern(kW * kH * 2);
	std::vector<byte> dst(src.size());
	for (auto _ : state) {
		memcpy(dst.data(), src.data(), src.size());
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)src.size());
}

// 640 bytes of pixels and 64 of padding, 704 per row.
const int kPaddedPitch = kW * 2 + 64;

void BM_SameFormatPadded_Ours(benchmark::State &state) {
	const std::vector<byte> src = pattern(kPaddedPitch * kH);
	std::vector<byte> dst(src.size());
	for (auto _ : state) {
		Graphics::crossBlit(dst.data(), src.data(), kPaddedPitch, kPaddedPitch, kW, kH, k565, k565);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
}

void BM_SameFormatPadded_Ref(benchmark::State &state) {
	const std::vector<byte> src = pattern(kPaddedPitch * kH);
	std::vector<byte> dst(src.size());
	for (auto _ : state) {
		// Copies 640 of every 704 bytes and leaves the padding alone, so one memcpy over the
		// buffer would do more work than the blit asks for.
		for (int y = 0; y < kH; ++y)
			memcpy(&dst[y * kPaddedPitch], &src[y * kPaddedPitch], kW * 2);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
}

// Both sides share buffers, pitches and loop, so the timings differ only in the conversion. ours
// is a compile-time constant, which lets the compiler remove the branch from the loop.
template <bool ours>
void convert(benchmark::State &state, const PixelFormat &dstFmt, const PixelFormat &srcFmt) {
	const std::vector<byte> src = pattern(kW * kH * srcFmt.bytesPerPixel);
	// Sized by its own format: from 565 to 8888, 153600 bytes become 307200.
	std::vector<byte> dst(kW * kH * dstFmt.bytesPerPixel);
	const int dstPitch = kW * dstFmt.bytesPerPixel, srcPitch = kW * srcFmt.bytesPerPixel;
	for (auto _ : state) {
		if (ours)
			Graphics::crossBlit(dst.data(), src.data(), dstPitch, srcPitch, kW, kH, dstFmt, srcFmt);
		else
			naiveConvert(dst.data(), src.data(), dstPitch, srcPitch, kW, kH, dstFmt, srcFmt);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	// Counts pixels, 76800 per iteration, since source and target differ in bytes.
	state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_Convert565To8888_Ours(benchmark::State &state) {
	convert<true>(state, kARGB8888, k565);
}
void BM_Convert565To8888_Ref(benchmark::State &state) {
	convert<false>(state, kARGB8888, k565);
}
// Colour components keep their 8 bits here; the work is widening 3-byte pixels to 4, unlike 565,
// whose components must also be expanded.
void BM_Convert888To8888_Ours(benchmark::State &state) {
	convert<true>(state, kARGB8888, kRGB888);
}
void BM_Convert888To8888_Ref(benchmark::State &state) {
	convert<false>(state, kARGB8888, kRGB888);
}

} // End of anonymous namespace

// Each _Ours case is followed by the _Ref case that handles the same formats and pitches.
BENCHMARK(BM_SameFormat_Ours);
BENCHMARK(BM_SameFormat_Ref);
BENCHMARK(BM_SameFormatPadded_Ours);
BENCHMARK(BM_SameFormatPadded_Ref);
BENCHMARK(BM_Convert565To8888_Ours);
BENCHMARK(BM_Convert565To8888_Ref);
BENCHMARK(BM_Convert888To8888_Ours);
BENCHMARK(BM_Convert888To8888_Ref);
