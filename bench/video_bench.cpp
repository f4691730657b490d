// Decoding whole videos made here, in two kinds of clips. The patch clips are 320x200 and change in small
// patches: an AVI in Microsoft RLE and one in Microsoft Video 1 (600 frames each), a Smacker file of 300
// frames of random block runs, an FLC animation of 600 word-delta frames and a DXA film of 600
// block-coded frames; and 120 Indeo 3 frames (vector-quantised cells, inter frames on motion vectors).
// The full-picture clips are 640x480 and change over about half of the picture every frame: ffmpeg's
// testsrc2 with its hue turning, reduced to one 256-colour palette with error diffusion, coded by the
// project's own encoders as RLE, Video 1, FLC and DXA; Indeo 3 (which has no such encoder) as random
// codes over the whole picture, converted through a lookup of the same palette.
// Ours decodes from memory into the frame buffer; the reference is `ffmpeg -threads 1` decoding the same
// file to its null output, counted by the decoding time ffmpeg reports itself (-benchmark), so that its
// start-up and the opening of the file are not part of it. Each case is the best of interleaved runs, as a
// busy machine only adds time. The FLC, DXA and Indeo 3 cases also show our frames per second.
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

typedef std::vector<std::vector<byte>> Pictures;

const int kWidth = 320;
const int kHeight = 200;
const int kFullWidth = 640;
const int kFullHeight = 480;

// Frames that change in moving patches of flat colour, stripes and noise, all 4x4-block aligned so that
// both AVI codings can carry them.
Pictures patchFrames(int count) {
	std::mt19937 rng(1);
	Pictures frames;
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

// The palette of the patch clips.
std::vector<byte> patchPalette() {
	std::vector<byte> pal(768);
	for (int i = 0; i < 768; ++i)
		pal[i] = (byte)(i * 37);
	return pal;
}

// The pictures of the full-picture clips, 75 frames and their palette (256 RGB triples); no frames when
// ffmpeg could not make them.
struct TestPictures {
	Pictures frames;
	std::vector<byte> palette;
};

const TestPictures &testPictures() {
	static const TestPictures pictures = [] {
		TestPictures p;
		std::string raw;
		const std::string filter = "hue=H=2*PI*t/4,split[a][b];[a]palettegen[p];[b][p]paletteuse";
		BenchSupport::spinRun(
		    "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=" + std::to_string(kFullWidth) +
		        "x" + std::to_string(kFullHeight) + ":rate=25:duration=3 -vf '" + filter +
		        "' -f rawvideo -pix_fmt pal8 - 2>/dev/null",
		    &raw);
		// Each frame is its palette indices, then the palette as 256 entries of blue, green, red, alpha.
		const size_t pixels = (size_t)kFullWidth * kFullHeight, frameBytes = pixels + 1024;
		for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
			p.frames.emplace_back(raw.begin() + at, raw.begin() + at + pixels);
		if (!p.frames.empty())
			for (int i = 0; i < 256; ++i)
				for (int c = 0; c < 3; ++c)
					p.palette.push_back((byte)raw[pixels + 4 * i + 2 - c]);
		return p;
	}();
	return pictures;
}

// The pictures with every 2x2 quadrant reduced to two colours (its top-right pixel's and one other), the
// most a Video 1 block of eight colours holds.
Pictures video1Pictures(const Pictures &frames, int w, int h) {
	Pictures out = frames;
	for (std::vector<byte> &f : out)
		for (int y = 0; y < h; y += 2)
			for (int x = 0; x < w; x += 2) {
				byte *q[4] = {&f[y * w + x + 1], &f[y * w + x], &f[(y + 1) * w + x], &f[(y + 1) * w + x + 1]};
				const byte first = *q[0];
				byte second = first;
				for (byte *p : q)
					if (*p != first && second == first)
						second = *p;
				for (byte *p : q)
					if (*p != first)
						*p = second;
			}
	return out;
}

struct Clip {
	BenchSupport::TempDir dir;
	std::string path;
	Bytes data;
	std::string error;
	explicit Clip(const char *name, const Bytes &bytes) : dir(name), path(dir.path("clip")), data(bytes) {
		if (data.empty())
			error = "ffmpeg could not make the pictures";
		else if (!BenchSupport::writeFile(path, data.data(), data.size()))
			error = "the clip could not be written";
		else if (system("command -v ffmpeg >/dev/null 2>&1") != 0)
			error = "ffmpeg is not available";
	}
};

// Each maker returns no bytes without frames.
Bytes makeAvi(bool rle, const Pictures &pictures, const std::vector<byte> &palette, int w, int h) {
	if (pictures.empty())
		return Bytes();
	AviSpec spec;
	spec.width = w;
	spec.height = h;
	spec.handler = rle ? "RLE " : "CRAM";
	spec.palette = palette;
	const Pictures frames = rle ? pictures : video1Pictures(pictures, w, h);
	for (size_t i = 0; i < frames.size(); ++i)
		spec.frames.push_back(rle ? encodeRle(frames[i], i ? &frames[i - 1] : nullptr, w, h)
		                          : encodeVideo1(frames[i], i ? &frames[i - 1] : nullptr, w, h));
	return buildAvi(spec);
}

Bytes makeFlic(const Pictures &frames, const std::vector<byte> &palette, int w, int h) {
	if (frames.empty())
		return Bytes();
	std::vector<Bytes> chunks = {flicFrame(
	    {flicSubChunk(4, flicWholePalette(palette)), flicSubChunk(15, flicByteRun(frames[0], w, h))})};
	for (size_t i = 1; i < frames.size(); ++i)
		chunks.push_back(flicFrame({flicSubChunk(7, flicDelta(frames[i - 1], frames[i], w, h))}));
	chunks.push_back(flicFrame({flicSubChunk(7, flicDelta(frames.back(), frames[0], w, h))}));
	return buildFlic((uint16)w, (uint16)h, 66, chunks);
}

// Every frame carries the palette and the later ones are of type 13, so that ffmpeg decodes the frames
// we do: it takes a "NULL" palette slot for a frame of its own, and reads type 12 as type 13.
Bytes makeDxa(const Pictures &frames, const std::vector<byte> &palette, int w, int h) {
	if (frames.empty())
		return Bytes();
	Bytes file = dxaHeader(0, (uint16)frames.size(), 66, (uint16)w, (uint16)h);
	append(file, dxaFrame(&palette, 2, zlibCompress(frames[0])));
	for (size_t i = 1; i < frames.size(); ++i)
		append(file, dxaFrame(&palette, 13, zlibCompress(dxaEncode13(frames[i - 1], frames[i], w, h))));
	return file;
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

// Indeo 3 frames: the luma plane as strips of 160, the chroma planes as one cell each; the first frame in
// modes 3 (luma) and 0 (chroma) from the row above, the others in mode 11 (luma) and copies (chroma) on
// a motion vector into the previous frame. Codes are random small pairs and quads around zero. ffmpeg
// takes the data size in bits and counted from the end of the check words, so a frame ends in 32 spare
// bytes.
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

// The luma plane of the given width split in halves (a vertical split, its first part the half rounded
// to 8) down to strips of 160.
void indeo3Strips(Indeo3Codes &c, std::mt19937 &rng, bool inter, int width, int height) {
	if (width <= 160) {
		indeo3Cell(c, rng, inter, width, height, inter ? 0xB0 : 0x30);
		return;
	}
	const int left = ((width + 8) >> 4) << 3;
	c.code(1);
	indeo3Strips(c, rng, inter, left, height);
	indeo3Strips(c, rng, inter, width - left, height);
}

Bytes indeo3Frame(int n, std::mt19937 &rng, int width, int height) {
	const bool inter = n > 0;
	const int chromaWidth = ((width / 4) + 3) & ~3, chromaHeight = ((height / 4) + 3) & ~3;
	Bytes planes[3];
	for (int p = 0; p < 3; ++p) {
		Indeo3Codes c;
		if (p == 0) {
			indeo3Strips(c, rng, inter, width, height);
		} else if (!inter) {
			indeo3Cell(c, rng, false, chromaWidth, chromaHeight, 0x00);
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
	setLE16(f, 28, (uint32)height);
	setLE16(f, 30, (uint32)width);
	for (int p = 0; p < 3; ++p)
		setLE32(f, 32 + 4 * p, offsets[p]);
	return f;
}

std::vector<Bytes> makeIndeo3Frames(int count, int width, int height) {
	std::mt19937 rng(7);
	std::vector<Bytes> f;
	for (int n = 0; n < count; ++n)
		f.push_back(indeo3Frame(n, rng, width, height));
	return f;
}

Bytes makeIndeo3Avi(const std::vector<Bytes> &frames, int width, int height) {
	AviSpec spec;
	spec.width = width;
	spec.height = height;
	spec.bitCount = 24;
	spec.handler = "IV32";
	spec.compression = "IV32";
	spec.frames = frames;
	return buildAvi(spec);
}

// One clip of each kind and size, made when first used.
enum ClipKind { kRle, kVideo1, kFlic, kDxa, kIndeo3, kSmacker };

const std::vector<Bytes> &indeo3Frames(bool full) {
	static const std::vector<Bytes> patch = makeIndeo3Frames(120, kWidth, kHeight);
	static const std::vector<Bytes> whole = makeIndeo3Frames(75, kFullWidth, kFullHeight);
	return full ? whole : patch;
}

Bytes makeClip(ClipKind kind, bool full) {
	static const Pictures patch = patchFrames(600);
	const Pictures &frames = full ? testPictures().frames : patch;
	const std::vector<byte> palette = full ? testPictures().palette : patchPalette();
	const int w = full ? kFullWidth : kWidth, h = full ? kFullHeight : kHeight;
	switch (kind) {
		case kRle:
		case kVideo1:
			return makeAvi(kind == kRle, frames, palette, w, h);
		case kFlic:
			return makeFlic(frames, palette, w, h);
		case kDxa:
			return makeDxa(frames, palette, w, h);
		case kIndeo3:
			return makeIndeo3Avi(indeo3Frames(full), w, h);
		case kSmacker:
			break;
	}
	return makeSmacker();
}

template <ClipKind kind, bool full> Clip &clip() {
	static Clip c(full ? "video_bench_full" : "video_bench_patch", makeClip(kind, full));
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

// The frames decoded and converted to palette indices (without dithering, through a complete lookup);
// ffmpeg decodes the same frames (in an AVI) to YUV only, with the codec's own codebooks.
void runOursIndeo3(benchmark::State &state, bool full) {
	const std::vector<byte> palette = full ? testPictures().palette : patchPalette();
	if (palette.empty()) {
		state.SkipWithError("ffmpeg could not make the palette");
		return;
	}
	const int w = full ? kFullWidth : kWidth, h = full ? kFullHeight : kHeight;
	Graphics::PaletteLUT lut(6, Graphics::PaletteLUT::kPaletteYUV);
	// The patch clip takes its palette's bytes as YUV, the full-picture clip converts its RGB.
	lut.setPalette(palette.data(),
	               full ? Graphics::PaletteLUT::kPaletteRGB : Graphics::PaletteLUT::kPaletteYUV, 8, -1);
	for (int p = 0; p < 64; ++p)
		lut.build(p);
	std::vector<byte> out((size_t)w * h);
	const std::vector<Bytes> &frames = indeo3Frames(full);
	for (auto _ : state) {
		Graphics::Indeo3 dec((int16)w, (int16)h, &lut);
		dec.setDither(Graphics::Indeo3::kDitherNone);
		for (const Bytes &f : frames)
			if (!dec.decompressFrame((byte *)f.data(), (uint32)f.size(), out.data(), (uint16)w, (uint16)h)) {
				state.SkipWithError("our decoder refused a frame");
				return;
			}
		benchmark::DoNotOptimize(out[0]);
	}
	state.counters["frames/s"] =
	    benchmark::Counter((double)(state.iterations() * frames.size()), benchmark::Counter::kIsRate);
}

// Our side and ffmpeg's of one clip: BM_<name>_Ours and BM_<name>_Ref, ours run on the clip c.
#define VIDEO_CASE(name, kind, full, ours)                                                                   \
	void BM_##name##_Ours(benchmark::State &state) {                                                         \
		Clip &c = clip<kind, full>();                                                                        \
		if (!c.data.empty())                                                                                 \
			ours;                                                                                            \
		else                                                                                                 \
			state.SkipWithError(c.error.c_str());                                                            \
	}                                                                                                        \
	void BM_##name##_Ref(benchmark::State &state) {                                                          \
		runRef(state, clip<kind, full>());                                                                   \
	}                                                                                                        \
	BENCHMARK(BM_##name##_Ours)->Unit(benchmark::kMillisecond)->Apply(BenchSupport::bestOfRuns);             \
	BENCHMARK(BM_##name##_Ref)->Unit(benchmark::kMillisecond)->Apply(BenchSupport::bestOfRuns)

// The ring frame of an FLC is decoded too, as ffmpeg does.
VIDEO_CASE(Flic320x200, kFlic, false, runOursPlain<Graphics::FlicDecoder>(state, c, 1));
VIDEO_CASE(Flic640x480, kFlic, true, runOursPlain<Graphics::FlicDecoder>(state, c, 1));
VIDEO_CASE(Dxa320x200, kDxa, false, runOursPlain<Graphics::DXADecoder>(state, c, 0));
VIDEO_CASE(Dxa640x480, kDxa, true, runOursPlain<Graphics::DXADecoder>(state, c, 0));
VIDEO_CASE(Indeo3_320x200, kIndeo3, false, runOursIndeo3(state, false));
VIDEO_CASE(Indeo3_640x480, kIndeo3, true, runOursIndeo3(state, true));
VIDEO_CASE(AviRle320x200, kRle, false, runOurs<Graphics::AviDecoder>(state, c));
VIDEO_CASE(AviRle640x480, kRle, true, runOurs<Graphics::AviDecoder>(state, c));
VIDEO_CASE(AviVideo1_320x200, kVideo1, false, runOurs<Graphics::AviDecoder>(state, c));
VIDEO_CASE(AviVideo1_640x480, kVideo1, true, runOurs<Graphics::AviDecoder>(state, c));
VIDEO_CASE(Smacker320x200, kSmacker, false, runOurs<Graphics::SmackerDecoder>(state, c));

} // namespace
