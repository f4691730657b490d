// Writing FLC files for the tests: the 128-byte header, frame chunks with their sub-chunks, and small
// encoders for the three picture and palette chunks (byte runs of a whole frame, word deltas against the
// previous frame, palettes whole or as skip/count packets).
#ifndef TEST_GRAPHICS_VIDEO_FLIC_BUILDER_H
#define TEST_GRAPHICS_VIDEO_FLIC_BUILDER_H

#include <string.h>

#include <vector>

#include "test/graphics/video/video_test_support.h"

namespace VideoTest {

inline Bytes flicSubChunk(uint16 type, const Bytes &data) {
	Bytes b;
	putLE32(b, (uint32)data.size() + 6);
	putLE16(b, type);
	append(b, data);
	return b;
}

// A frame chunk: size, 0xF1FA, sub-chunk count, delay, reserved, width and height overrides.
inline Bytes flicFrame(const std::vector<Bytes> &subChunks, uint16 delay = 0, uint16 width = 0,
                       uint16 height = 0) {
	Bytes body;
	for (const Bytes &s : subChunks)
		append(body, s);
	Bytes b;
	putLE32(b, (uint32)body.size() + 16);
	putLE16(b, 0xF1FA);
	putLE16(b, (uint32)subChunks.size());
	putLE16(b, delay);
	putLE16(b, 0);
	putLE16(b, width);
	putLE16(b, height);
	append(b, body);
	return b;
}

// The whole file: the header, then the frames from offset 128; frames.size() - 1 frames plus the ring
// frame last, as animation programs write them.
inline Bytes buildFlic(uint16 width, uint16 height, uint32 speed, const std::vector<Bytes> &frames,
                       uint16 type = 0xAF12, uint16 depth = 8) {
	Bytes b(128, 0);
	uint32 size = 128;
	for (const Bytes &f : frames)
		size += (uint32)f.size();
	setLE32(b, 0, size);
	setLE16(b, 4, type);
	setLE16(b, 6, frames.empty() ? 0 : (uint32)frames.size() - 1);
	setLE16(b, 8, width);
	setLE16(b, 10, height);
	setLE16(b, 12, depth);
	setLE32(b, 16, speed);
	setLE32(b, 80, 128);
	setLE32(b, 84, 128 + (frames.empty() ? 0 : (uint32)frames[0].size()));
	for (const Bytes &f : frames)
		append(b, f);
	return b;
}

// Palette chunk data: the whole palette (one packet of skip 0 and count 0, then 768 bytes).
inline Bytes flicWholePalette(const std::vector<byte> &rgb) {
	Bytes b;
	putLE16(b, 1);
	putLE16(b, 0);
	b.insert(b.end(), rgb.begin(), rgb.begin() + 768);
	return b;
}

// Palette chunk data from (skip, count, entries) packets.
struct FlicPalettePacket {
	byte skip, count;
	Bytes rgb;
};
inline Bytes flicPalettePackets(const std::vector<FlicPalettePacket> &packets) {
	Bytes b;
	putLE16(b, (uint32)packets.size());
	for (const FlicPalettePacket &p : packets) {
		b.push_back(p.skip);
		b.push_back(p.count);
		append(b, p.rgb);
	}
	return b;
}

// Byte-run data of a whole frame: per line its packet count, then runs of a repeated byte (positive
// counts) and literal copies (negative counts), never crossing the end of a line.
inline Bytes flicByteRun(const std::vector<byte> &pic, int width, int height) {
	Bytes out;
	for (int y = 0; y < height; ++y) {
		const byte *row = &pic[y * width];
		Bytes line;
		int packets = 0, x = 0;
		while (x < width) {
			int run = 1;
			while (x + run < width && run < 127 && row[x + run] == row[x])
				++run;
			if (run >= 3) {
				line.push_back((byte)run);
				line.push_back(row[x]);
				x += run;
			} else {
				int lit = 0;
				while (x + lit < width && lit < 128 &&
				       !(x + lit + 2 < width && row[x + lit] == row[x + lit + 1] &&
				         row[x + lit] == row[x + lit + 2]))
					++lit;
				line.push_back((byte)(-lit));
				line.insert(line.end(), row + x, row + x + lit);
				x += lit;
			}
			++packets;
		}
		out.push_back((byte)packets);
		append(out, line);
	}
	return out;
}

// Word-delta data of a frame against the previous one (even widths): unchanged lines become line-skip
// opcodes, changed words packets of literal words (positive counts) or of one repeated word (negative
// counts) after a skip of unchanged bytes.
inline Bytes flicDelta(const std::vector<byte> &prev, const std::vector<byte> &cur, int width, int height) {
	Bytes body;
	uint32 lines = 0;
	int skipLines = 0;
	auto word = [&](const std::vector<byte> &p, int y, int x) {
		return p[y * width + x] | p[y * width + x + 1] << 8;
	};
	for (int y = 0; y < height; ++y) {
		if (memcmp(&prev[y * width], &cur[y * width], width) == 0) {
			++skipLines;
			continue;
		}
		if (skipLines)
			putLE16(body, (uint32)(0x10000 - skipLines));
		skipLines = 0;
		Bytes packets;
		uint32 count = 0;
		int x = 0, column = 0;
		while (true) {
			while (x < width && word(prev, y, x) == word(cur, y, x))
				x += 2;
			if (x >= width)
				break;
			while (x - column > 254) { // a skip longer than a byte: an empty-looking fill packet of one word
				packets.push_back(254);
				packets.push_back(0xFF);
				column += 254;
				putLE16(packets, word(cur, y, column));
				column += 2;
				++count;
			}
			if (x < column)
				x = column;
			packets.push_back((byte)(x - column));
			int n = 1;
			while (x + 2 * n < width && n < 127 && word(cur, y, x + 2 * n) == word(cur, y, x))
				++n;
			if (n >= 2) {
				packets.push_back((byte)(-n));
				putLE16(packets, word(cur, y, x));
			} else {
				n = 0;
				while (x + 2 * n < width && n < 127 && word(prev, y, x + 2 * n) != word(cur, y, x + 2 * n) &&
				       !(x + 2 * n + 2 < width && word(cur, y, x + 2 * n) == word(cur, y, x + 2 * n + 2)))
					++n;
				if (n == 0)
					n = 1;
				packets.push_back((byte)n);
				for (int k = 0; k < n; ++k)
					putLE16(packets, word(cur, y, x + 2 * k));
			}
			x += 2 * n;
			column = x;
			++count;
		}
		putLE16(body, count);
		append(body, packets);
		++lines;
	}
	Bytes b;
	putLE16(b, lines);
	append(b, body);
	return b;
}

} // namespace VideoTest

#endif
