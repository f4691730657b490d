// Writing AVI files for the tests: the RIFF structure with one 8-bit video stream and an optional PCM
// stream, extra chunks where real files carry them, and the two picture codings made by small encoders
// (Microsoft RLE runs and Microsoft Video 1 blocks) from frames of palette indices.
#ifndef TEST_GRAPHICS_VIDEO_AVI_BUILDER_H
#define TEST_GRAPHICS_VIDEO_AVI_BUILDER_H

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "test/graphics/video/video_test_support.h"

namespace VideoTest {

inline Bytes chunk(const char *tag, const Bytes &data) {
	return TestSupport::chunk(TestSupport::Endian::kLittle, tag, data, true);
}

inline Bytes list(const char *type, const Bytes &children) {
	return TestSupport::group(TestSupport::Endian::kLittle, "LIST", type, {children});
}

struct AviSpec {
	uint32 width = 16, height = 8;
	uint16 bitCount = 8;
	std::string handler = "RLE ";
	std::string compression; // the bitmap header's; empty: BI_RLE8 for "RLE ", else "CRAM"
	uint32 usPerFrame = 100000;
	uint32 rate = 10, scale = 1;
	std::vector<byte> palette; // RGB triples; clrUsed is their count (0 when the list says so)
	bool clrUsedZero = false;
	std::vector<Bytes> frames; // coded chunk data, "00dc" each
	// Sound: wave format tag 0 means no audio stream.
	uint16 waveTag = 0, channels = 1, bitsPerSample = 8;
	uint32 sampleRate = 11025;
	std::vector<Bytes> sound; // one "01wb" chunk before frame i, when present
	Bytes extraStrl;          // chunks appended to the video 'strl' list
	Bytes betweenHeaderAndMovi;
	Bytes extraMovi; // chunks after the last frame
	bool index = true;
};

inline Bytes buildAvi(const AviSpec &s) {
	Bytes avih;
	putLE32(avih, s.usPerFrame);
	putLE32(avih, 0);
	putLE32(avih, 0);
	putLE32(avih, 0x10 | 0x100);
	putLE32(avih, (uint32)s.frames.size());
	putLE32(avih, 0);
	putLE32(avih, s.waveTag ? 2 : 1);
	putLE32(avih, 0);
	putLE32(avih, s.width);
	putLE32(avih, s.height);
	avih.resize(avih.size() + 16, 0);

	Bytes strh;
	putTag(strh, "vids");
	putTag(strh, s.handler.c_str());
	putLE32(strh, 0);
	putLE32(strh, 0);
	putLE32(strh, 0);
	putLE32(strh, s.scale);
	putLE32(strh, s.rate);
	putLE32(strh, 0);
	putLE32(strh, (uint32)s.frames.size());
	putLE32(strh, 0);
	putLE32(strh, 0xFFFFFFFF);
	putLE32(strh, 0);
	putLE16(strh, 0);
	putLE16(strh, 0);
	putLE16(strh, (uint16)s.width);
	putLE16(strh, (uint16)s.height);

	const uint32 colors = (uint32)s.palette.size() / 3;
	Bytes strf;
	putLE32(strf, 40);
	putLE32(strf, s.width);
	putLE32(strf, s.height);
	putLE16(strf, 1);
	putLE16(strf, s.bitCount);
	if (!s.compression.empty())
		putTag(strf, s.compression.c_str());
	else if (s.handler == "RLE ")
		putLE32(strf, 1); // BI_RLE8
	else
		putTag(strf, "CRAM");
	putLE32(strf, s.width * s.height);
	putLE32(strf, 0);
	putLE32(strf, 0);
	putLE32(strf, s.clrUsedZero ? 0 : colors);
	putLE32(strf, 0);
	for (uint32 i = 0; i < colors; ++i) {
		strf.push_back(s.palette[i * 3 + 2]);
		strf.push_back(s.palette[i * 3 + 1]);
		strf.push_back(s.palette[i * 3]);
		strf.push_back(0);
	}
	Bytes strl = chunk("strh", strh);
	append(strl, chunk("strf", strf));
	append(strl, s.extraStrl);
	Bytes hdrl = chunk("avih", avih);
	append(hdrl, list("strl", strl));

	if (s.waveTag) {
		const uint32 blockAlign = s.channels * s.bitsPerSample / 8;
		Bytes ash;
		putTag(ash, "auds");
		putLE32(ash, 0);
		putLE32(ash, 0);
		putLE32(ash, 0);
		putLE32(ash, 0);
		putLE32(ash, blockAlign);
		putLE32(ash, s.sampleRate * blockAlign);
		putLE32(ash, 0);
		putLE32(ash, 0);
		putLE32(ash, 0);
		putLE32(ash, 0);
		putLE32(ash, blockAlign);
		ash.resize(ash.size() + 8, 0);
		Bytes wf;
		putLE16(wf, s.waveTag);
		putLE16(wf, s.channels);
		putLE32(wf, s.sampleRate);
		putLE32(wf, s.sampleRate * blockAlign);
		putLE16(wf, (uint16)blockAlign);
		putLE16(wf, s.bitsPerSample);
		Bytes astrl = chunk("strh", ash);
		append(astrl, chunk("strf", wf));
		append(hdrl, list("strl", astrl));
	}

	Bytes movi;
	Bytes idx;
	putTag(movi, "movi");
	for (size_t i = 0; i < s.frames.size(); ++i) {
		if (i < s.sound.size()) {
			putTag(idx, "01wb");
			putLE32(idx, 0x10);
			putLE32(idx, (uint32)movi.size());
			putLE32(idx, (uint32)s.sound[i].size());
			append(movi, chunk("01wb", s.sound[i]));
		}
		putTag(idx, "00dc");
		putLE32(idx, 0x10);
		putLE32(idx, (uint32)movi.size());
		putLE32(idx, (uint32)s.frames[i].size());
		append(movi, chunk("00dc", s.frames[i]));
	}
	append(movi, s.extraMovi);

	Bytes riff;
	putTag(riff, "AVI ");
	append(riff, list("hdrl", hdrl));
	append(riff, s.betweenHeaderAndMovi);
	append(riff, chunk("LIST", movi));
	if (s.index)
		append(riff, chunk("idx1", idx));
	return chunk("RIFF", riff);
}

// Microsoft RLE of frame (row-major, top row first) against prev (null: a key frame that codes every
// pixel). Unchanged pixels are passed over with end-of-line and delta codes.
inline Bytes encodeRle(const std::vector<byte> &frame, const std::vector<byte> *prev, int w, int h) {
	Bytes out;
	int line = h - 1, x = 0; // where the decoder writes next
	auto moveTo = [&](int tline, int tx) {
		if (tline != line) {
			out.insert(out.end(), {0, 0});
			--line;
			x = 0;
			while (line - tline > 0) {
				const int dy = line - tline > 255 ? 255 : line - tline;
				out.insert(out.end(), {0, 2, 0, (byte)dy});
				line -= dy;
			}
		}
		while (tx > x) {
			const int dx = tx - x > 255 ? 255 : tx - x;
			out.insert(out.end(), {0, 2, (byte)dx, 0});
			x += dx;
		}
	};
	for (int row = h - 1; row >= 0; --row) {
		const byte *p = &frame[row * w];
		int first = 0, last = w - 1;
		if (prev) {
			const byte *q = &(*prev)[row * w];
			while (first < w && p[first] == q[first])
				++first;
			if (first == w)
				continue;
			while (p[last] == q[last])
				--last;
		}
		moveTo(row, first);
		int i = first;
		while (i <= last) {
			int run = 1;
			while (i + run <= last && p[i + run] == p[i] && run < 255)
				++run;
			if (run >= 3 || last - i + 1 < 3) {
				out.push_back((byte)run);
				out.push_back(p[i]);
				i += run;
				continue;
			}
			// A literal stretch up to the next run of three.
			int len = 0;
			while (i + len <= last && len < 255) {
				if (i + len + 2 <= last && p[i + len] == p[i + len + 1] && p[i + len] == p[i + len + 2])
					break;
				++len;
			}
			if (len < 3) {
				for (int k = 0; k < len; ++k)
					out.insert(out.end(), {1, p[i + k]});
			} else {
				out.push_back(0);
				out.push_back((byte)len);
				out.insert(out.end(), p + i, p + i + len);
				if (len & 1)
					out.push_back(0);
			}
			i += len;
		}
		x = last + 1;
	}
	out.insert(out.end(), {0, 1});
	return out;
}

// Microsoft Video 1 (8-bit) of frame against prev. Each 4x4 block is skipped when unchanged, coded with
// one colour, two colours, or, when every 2x2 quadrant has at most two colours, eight colours; frames
// must be made of such blocks.
inline Bytes encodeVideo1(const std::vector<byte> &frame, const std::vector<byte> *prev, int w, int h) {
	Bytes out;
	int pendingSkip = 0;
	auto flushSkip = [&]() {
		while (pendingSkip > 0) {
			const int n = pendingSkip > 1023 ? 1023 : pendingSkip;
			out.push_back((byte)(n & 0xFF));
			out.push_back((byte)(0x84 + (n >> 8)));
			pendingSkip -= n;
		}
	};
	for (int by = h / 4 - 1; by >= 0; --by) {
		for (int bx = 0; bx < w / 4; ++bx) {
			byte px[16]; // k = 0 bottom-left, along the row, then up
			bool same = prev != nullptr;
			for (int k = 0; k < 16; ++k) {
				const int idx = (by * 4 + 3 - (k >> 2)) * w + bx * 4 + (k & 3);
				px[k] = frame[idx];
				if (prev && (*prev)[idx] != frame[idx])
					same = false;
			}
			if (same) {
				++pendingSkip;
				continue;
			}
			flushSkip();
			std::vector<byte> distinct;
			for (byte v : px)
				if (std::find(distinct.begin(), distinct.end(), v) == distinct.end())
					distinct.push_back(v);
			if (distinct.size() == 1) {
				out.push_back(px[0]);
				out.push_back(0x80);
			} else if (distinct.size() == 2) {
				const byte c1 = px[15], c0 = px[15] == distinct[0] ? distinct[1] : distinct[0];
				uint32 flags = 0;
				for (int k = 0; k < 16; ++k)
					if (px[k] == c0)
						flags |= 1u << k;
				out.push_back((byte)flags);
				out.push_back((byte)(flags >> 8));
				out.push_back(c0);
				out.push_back(c1);
			} else {
				byte colors[8];
				uint32 flags = 0;
				// The quadrant of pair p holds pixels (row, col) with row >> 1 == p >> 2, col >> 1 == (p >>
				// 1) & 1.
				for (int q = 0; q < 4; ++q) {
					const int pair = q * 2;
					const int rowBase = (q >> 1) * 2, colBase = (q & 1) * 2;
					// The pair's first colour is that of the quadrant's top-right pixel, so that bits 13
					// and 15 are set and the high byte (0xA0 or above) marks an eight-colour block.
					const byte first = px[(rowBase + 1) * 4 + colBase + 1];
					byte second = first;
					for (int r = 0; r < 2; ++r)
						for (int c = 0; c < 2; ++c) {
							const byte v = px[(rowBase + r) * 4 + colBase + c];
							if (v != first)
								second = v;
						}
					colors[pair] = first;
					colors[pair + 1] = second;
					for (int r = 0; r < 2; ++r)
						for (int c = 0; c < 2; ++c) {
							const int k = (rowBase + r) * 4 + colBase + c;
							if (px[k] == first)
								flags |= 1u << k;
						}
				}
				out.push_back((byte)flags);
				out.push_back((byte)(flags >> 8));
				out.insert(out.end(), colors, colors + 8);
			}
		}
	}
	flushSkip();
	return out;
}

} // namespace VideoTest

#endif
