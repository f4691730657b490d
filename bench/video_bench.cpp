// Decoding whole videos made here, all 320x200: an AVI in Microsoft RLE and one in Microsoft Video 1
// (600 frames each, changing in patches), a Smacker file of 300 frames of random block runs, an FLC
// animation of 600 word-delta frames and a DXA film of 600 block-coded frames; and 120 Indeo 3 frames
// (vector-quantised cells, inter frames on motion vectors). Ours decodes from memory into the frame
// buffer; the reference is `ffmpeg -threads 1` decoding the same file to its null output, counted by
// the decoding time ffmpeg reports itself (-benchmark), so that its start-up and the opening of the file
// are not part of it. The FLC, DXA and Indeo 3 cases also show our frames per second.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/memstream.h"
#include "core/system.h"
#include "graphics/dither.h"
#include "graphics/video/avi_decoder.h"
#include "graphics/video/dxa_decoder.h"
#include "graphics/video/flic_decoder.h"
#include "graphics/video/indeo3.h"
#include "graphics/video/smacker_decoder.h"
#include "test/graphics/video/avi_builder.h"
#include "test/graphics/video/dxa_builder.h"
#include "test/graphics/video/flic_builder.h"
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
	const auto frames = patchFrames(600);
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
	for (int i = 0; i < 300; ++i)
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

Bytes makeFlic() {
	const auto frames = patchFrames(600);
	std::vector<byte> pal(768);
	for (int i = 0; i < 768; ++i)
		pal[i] = (byte)(i * 37);
	std::vector<Bytes> chunks = {flicFrame(
	    {flicSubChunk(4, flicWholePalette(pal)), flicSubChunk(15, flicByteRun(frames[0], kWidth, kHeight))})};
	for (size_t i = 1; i < frames.size(); ++i)
		chunks.push_back(flicFrame({flicSubChunk(7, flicDelta(frames[i - 1], frames[i], kWidth, kHeight))}));
	chunks.push_back(flicFrame({flicSubChunk(7, flicDelta(frames.back(), frames[0], kWidth, kHeight))}));
	return buildFlic(kWidth, kHeight, 66, chunks);
}

Bytes makeDxa() {
	const auto frames = patchFrames(600);
	std::vector<byte> pal(768);
	for (int i = 0; i < 768; ++i)
		pal[i] = (byte)(i * 37);
	Bytes file = dxaHeader(0, (uint16)frames.size(), 66, kWidth, kHeight);
	append(file, dxaFrame(&pal, 2, zlibCompress(frames[0])));
	for (size_t i = 1; i < frames.size(); ++i)
		append(file, dxaFrame(nullptr, i % 4 ? 13 : 12,
		                      zlibCompress(i % 4 ? dxaEncode13(frames[i - 1], frames[i], kWidth, kHeight)
		                                         : dxaEncode12(frames[i - 1], frames[i], kWidth, kHeight))));
	return file;
}

// Indeo 3 frames: the luma plane as two strips of 160, the chroma planes as one cell each; the first
// frame in modes 3 (luma) and 0 (chroma) from the row above, the others in mode 11 (luma) and copies
// (chroma) on a motion vector into the previous frame. Codes are random small pairs and quads around
// zero. ffmpeg takes the data size in bits and counted from the end of the check words, so a frame
// ends in 32 spare bytes.
struct Indeo3Codes {
	Bytes bytes;
	int bitByte = -1, used = 4;
	void code(int c) {
		if (used == 4) {
			bytes.push_back(0);
			bitByte = (int)bytes.size() - 1;
			used = 0;
		}
		bytes[bitByte] |= (byte)(c << (6 - 2 * used));
		++used;
	}
};

void indeo3Cell(Indeo3Codes &c, std::mt19937 &rng, bool inter, int width, int height, byte mode) {
	if (inter) {
		c.code(3);
		c.bytes.push_back(0);
	} else {
		c.code(2);
	}
	c.code(3);
	c.bytes.push_back(mode);
	const int band = mode == 0 ? 4 : 8;
	const int blocks = (width / 4) * ((height + band - 1) / band) * 4;
	for (int i = 0; i < blocks; ++i) {
		const int kind = (int)(rng() % 8);
		if (kind < 3) {
			c.bytes.push_back((byte)(1 + rng() % 12));
			c.bytes.push_back((byte)(1 + rng() % 12));
		} else if (kind < 7) {
			c.bytes.push_back((byte)(195 + rng() % 20));
		} else {
			c.bytes.push_back(253); // the rest of the block copied
			i += 3 - (i % 4);
		}
	}
}

Bytes indeo3Frame(int n, std::mt19937 &rng) {
	const bool inter = n > 0;
	Bytes planes[3];
	for (int p = 0; p < 3; ++p) {
		Indeo3Codes c;
		if (p == 0) {
			c.code(1);
			indeo3Cell(c, rng, inter, 160, kHeight, inter ? 0xB0 : 0x30);
			indeo3Cell(c, rng, inter, 160, kHeight, inter ? 0xB0 : 0x30);
		} else if (!inter) {
			indeo3Cell(c, rng, false, 80, 52, 0x00);
		} else {
			c.code(3); // a copy on the motion vector
			c.bytes.push_back(0);
			c.code(2);
			c.code(0);
		}
		putLE32(planes[p], inter ? 1 : 0);
		if (inter) {
			planes[p].push_back(0);
			planes[p].push_back(0);
		}
		append(planes[p], c.bytes);
	}
	Bytes f(64, 0);
	uint32 offsets[3];
	for (int p = 0; p < 3; ++p) {
		offsets[p] = (uint32)f.size() - 16;
		append(f, planes[p]);
	}
	f.resize(f.size() + 32, 0);
	const uint32 size = (uint32)f.size();
	setLE32(f, 0, 0x46524D48 ^ (uint32)n ^ size);
	setLE32(f, 8, (uint32)n);
	setLE32(f, 12, size);
	setLE16(f, 16, 32); // the codec version
	setLE16(f, 18, (n & 1) ? 0x200 : 0);
	setLE32(f, 20, size * 8);
	setLE16(f, 28, kHeight);
	setLE16(f, 30, kWidth);
	for (int p = 0; p < 3; ++p)
		setLE32(f, 32 + 4 * p, offsets[p]);
	return f;
}

std::vector<Bytes> &indeo3Frames() {
	static std::vector<Bytes> frames = [] {
		std::mt19937 rng(7);
		std::vector<Bytes> f;
		for (int n = 0; n < 120; ++n)
			f.push_back(indeo3Frame(n, rng));
		return f;
	}();
	return frames;
}

Bytes makeIndeo3Avi() {
	AviSpec spec;
	spec.width = kWidth;
	spec.height = kHeight;
	spec.bitCount = 24;
	spec.handler = "IV32";
	spec.compression = "IV32";
	spec.frames = indeo3Frames();
	return buildAvi(spec);
}
Clip &indeo3Clip() {
	static Clip c("video_bench_indeo3", makeIndeo3Avi());
	return c;
}
Clip &flicClip() {
	static Clip c("video_bench_flic", makeFlic());
	return c;
}
Clip &dxaClip() {
	static Clip c("video_bench_dxa", makeDxa());
	return c;
}
// Loads a copy of the clip that the decoder owns, as a file read into memory would be.
template <class Decoder> bool loadCopy(Decoder &decoder, const Clip &clip) {
	byte *copy = (byte *)malloc(clip.data.size());
	memcpy(copy, clip.data.data(), clip.data.size());
	return decoder.loadStream(
	    new Common::MemoryReadStream(copy, (uint32)clip.data.size(), DisposeAfterUse::YES));
}

template <class Decoder> void runOursPlain(benchmark::State &state, Clip &clip, uint32 extraFrames) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	Decoder decoder;
	int64 frames = 0;
	for (auto _ : state) {
		if (!loadCopy(decoder, clip)) {
			state.SkipWithError("our decoder did not load the clip");
			break;
		}
		const uint32 count = decoder.getFrameCount() + extraFrames;
		for (uint32 i = 0; i < count; ++i)
			decoder.decodeNextFrame();
		frames += count;
		benchmark::DoNotOptimize(decoder.getCurFrame());
		decoder.closeFile();
	}
	state.counters["frames/s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
	g_system = nullptr;
}

template <class Decoder> void runOurs(benchmark::State &state, Clip &clip) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	Decoder decoder(nullptr);
	for (auto _ : state) {
		if (!loadCopy(decoder, clip)) {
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
	BenchSupport::runFfmpegDecode(state, clip.path);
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

// The ring frame is decoded too, as ffmpeg does.
void BM_Flic320x200_Ours(benchmark::State &state) {
	runOursPlain<Graphics::FlicDecoder>(state, flicClip(), 1);
}
void BM_Flic320x200_Ref(benchmark::State &state) {
	runRef(state, flicClip());
}
void BM_Dxa320x200_Ours(benchmark::State &state) {
	runOursPlain<Graphics::DXADecoder>(state, dxaClip(), 0);
}
void BM_Dxa320x200_Ref(benchmark::State &state) {
	runRef(state, dxaClip());
}

// 120 frames decoded and converted to palette indices (without dithering, through a complete lookup);
// ffmpeg decodes the same frames (in an AVI) to YUV only, with the codec's own codebooks.
void BM_Indeo3_320x200_Ours(benchmark::State &state) {
	Graphics::PaletteLUT lut(6, Graphics::PaletteLUT::kPaletteYUV);
	byte pal[768];
	for (int i = 0; i < 768; ++i)
		pal[i] = (byte)(i * 37);
	lut.setPalette(pal, Graphics::PaletteLUT::kPaletteYUV, 8, -1);
	for (int p = 0; p < 64; ++p)
		lut.build(p);
	std::vector<byte> out(kWidth * kHeight);
	const std::vector<Bytes> &frames = indeo3Frames();
	for (auto _ : state) {
		Graphics::Indeo3 dec(kWidth, kHeight, &lut);
		dec.setDither(Graphics::Indeo3::kDitherNone);
		for (const Bytes &f : frames)
			if (!dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), kWidth, kHeight)) {
				state.SkipWithError("our decoder refused a frame");
				return;
			}
		benchmark::DoNotOptimize(out[0]);
	}
	state.counters["frames/s"] =
	    benchmark::Counter((double)(state.iterations() * frames.size()), benchmark::Counter::kIsRate);
}
void BM_Indeo3_320x200_Ref(benchmark::State &state) {
	runRef(state, indeo3Clip());
}

} // namespace

BENCHMARK(BM_Flic320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flic320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxa320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxa320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Indeo3_320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Indeo3_320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviRle320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviRle320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviVideo1_320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviVideo1_320x200_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smacker320x200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smacker320x200_Ref)->Unit(benchmark::kMillisecond);
