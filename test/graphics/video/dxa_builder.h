// Writing DXA files for the tests: the big-endian header, frames with optional palette and picture
// slots (zlib-compressed by the real zlib), and small encoders for the two block codings that pick, per
// 4x4 block, the cheapest of the kinds the coding offers (unchanged, one colour, motion copy, masks,
// two-to-four colour palettes, 2x2 sub-blocks, raw).
#ifndef TEST_GRAPHICS_VIDEO_DXA_BUILDER_H
#define TEST_GRAPHICS_VIDEO_DXA_BUILDER_H

#include <zlib.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "test/graphics/video/video_test_support.h"

namespace VideoTest {

using TestSupport::putBE16;
using TestSupport::putBE32;

inline Bytes zlibCompress(const Bytes &raw) {
	uLongf len = compressBound((uLong)raw.size());
	Bytes out(len);
	compress2(out.data(), &len, raw.data(), (uLong)raw.size(), 6);
	out.resize(len);
	return out;
}

inline Bytes dxaHeader(byte flags, uint16 frames, int32 rate, uint16 width, uint16 height) {
	Bytes b;
	putTag(b, "DEXA");
	b.push_back(flags);
	putBE16(b, frames);
	putBE32(b, (uint32)rate);
	putBE16(b, width);
	putBE16(b, height);
	putBE32(b, 0);
	return b;
}

// One frame: the palette slot ("CMAP" and 768 bytes, or "NULL"), then the picture slot ("FRAM", the
// type, the size and the compressed data, or "NULL" when compressed is empty and type is 0).
inline Bytes dxaFrame(const std::vector<byte> *palette, byte type, const Bytes &compressed) {
	Bytes b;
	if (palette) {
		putTag(b, "CMAP");
		b.insert(b.end(), palette->begin(), palette->begin() + 768);
	} else {
		putTag(b, "NULL");
	}
	if (type) {
		putTag(b, "FRAM");
		b.push_back(type);
		putBE32(b, (uint32)compressed.size());
		append(b, compressed);
	} else {
		putTag(b, "NULL");
	}
	return b;
}

inline byte dxaMotionByte(int dx, int dy) {
	return (byte)((dx < 0 ? 0x80 : 0) | (std::abs(dx) << 4) | (dy < 0 ? 0x08 : 0) | std::abs(dy));
}

// The offset (within +-7) at which prev holds the size x size block of cur at (x, y); false without one.
inline bool dxaFindMotion(const std::vector<byte> &prev, const std::vector<byte> &cur, int w, int h, int x,
                          int y, int size, byte &motion) {
	for (int dy = -7; dy <= 7; ++dy)
		for (int dx = -7; dx <= 7; ++dx) {
			if ((dx == 0 && dy == 0) || x + dx < 0 || y + dy < 0 || x + dx + size > w || y + dy + size > h)
				continue;
			bool same = true;
			for (int j = 0; j < size && same; ++j)
				same = memcmp(&prev[(y + dy + j) * w + x + dx], &cur[(y + j) * w + x], size) == 0;
			if (same) {
				motion = dxaMotionByte(dx, dy);
				return true;
			}
		}
	return false;
}

// Type 12 data for cur after prev (sizes multiples of 4).
inline Bytes dxaEncode12(const std::vector<byte> &prev, const std::vector<byte> &cur, int w, int h) {
	Bytes out;
	for (int y = 0; y < h; y += 4)
		for (int x = 0; x < w; x += 4) {
			byte px[16], old[16];
			uint32 mask = 0;
			int changed = 0;
			for (int k = 0; k < 16; ++k) {
				px[k] = cur[(y + k / 4) * w + x + k % 4];
				old[k] = prev[(y + k / 4) * w + x + k % 4];
				if (px[k] != old[k]) {
					mask |= 0x8000 >> k;
					++changed;
				}
			}
			byte motion;
			if (!changed) {
				out.push_back((x + y) & 4 ? 5 : 0);
			} else if (std::count(px, px + 16, px[0]) == 16) {
				out.push_back(2);
				out.push_back(px[0]);
			} else if (dxaFindMotion(prev, cur, w, h, x, y, 4, motion)) {
				out.push_back(4);
				out.push_back(motion);
			} else if (changed <= 12) {
				// Two changed rows of a pair the shift table names use the one-byte form.
				static const int kRows[6][2] = {{2, 3}, {0, 3}, {0, 1}, {0, 2}, {1, 3}, {1, 2}};
				int form = -1;
				for (int f = 0; f < 6 && form < 0; ++f) {
					uint32 rowsMask = (0xF000u >> (4 * kRows[f][0])) | (0xF000u >> (4 * kRows[f][1]));
					if ((mask & ~rowsMask) == 0)
						form = f;
				}
				if (form >= 0) {
					const uint32 hi = (mask >> (12 - 4 * kRows[form][0])) & 0xF;
					const uint32 lo = (mask >> (12 - 4 * kRows[form][1])) & 0xF;
					out.push_back((byte)(10 + form));
					out.push_back((byte)(hi << 4 | lo));
				} else {
					out.push_back(1);
					putLE16(out, mask);
				}
				for (int k = 0; k < 16; ++k)
					if (mask & (0x8000 >> k))
						out.push_back(px[k]);
			} else {
				out.push_back(3);
				out.insert(out.end(), px, px + 16);
			}
		}
	return out;
}

// Type 13 data for cur after prev (sizes multiples of 4; only the coded height h).
inline Bytes dxaEncode13(const std::vector<byte> &prev, const std::vector<byte> &cur, int w, int h) {
	Bytes codes, data, motion, masks;
	for (int y = 0; y < h; y += 4)
		for (int x = 0; x < w; x += 4) {
			byte px[16];
			uint32 mask = 0;
			int changed = 0;
			for (int k = 0; k < 16; ++k) {
				px[k] = cur[(y + k / 4) * w + x + k % 4];
				if (px[k] != prev[(y + k / 4) * w + x + k % 4]) {
					mask |= 0x8000 >> k;
					++changed;
				}
			}
			std::vector<byte> colours;
			for (byte p : px)
				if (std::find(colours.begin(), colours.end(), p) == colours.end())
					colours.push_back(p);
			byte m;
			if (!changed) {
				codes.push_back(0);
			} else if (colours.size() == 1) {
				codes.push_back(2);
				data.push_back(px[0]);
			} else if (dxaFindMotion(prev, cur, w, h, x, y, 4, m)) {
				codes.push_back(4);
				motion.push_back(m);
			} else if (colours.size() <= 4 && changed > 6) {
				codes.push_back((byte)(30 + std::max<size_t>(2, colours.size())));
				if (colours.size() == 3 && (x / 4) % 2)
					codes.back() = 34; // four colours, one of them unused
				const int n = codes.back() - 30;
				while ((int)colours.size() < n)
					colours.push_back(colours[0]);
				append(data, Bytes(colours.begin(), colours.end()));
				uint32 sel = 0;
				for (int k = 15; k >= 0; --k) {
					const uint32 c =
					    (uint32)(std::find(colours.begin(), colours.end(), px[k]) - colours.begin());
					sel = n == 2 ? (sel << 1 | c) : (sel << 2 | c);
				}
				if (n == 2)
					putBE16(masks, sel);
				else
					putBE32(masks, sel);
			} else if (changed <= 6) {
				codes.push_back(1);
				putBE16(masks, mask);
				for (int k = 0; k < 16; ++k)
					if (mask & (0x8000 >> k))
						data.push_back(px[k]);
			} else if ((x + y) & 4) {
				// Four 2x2 sub-blocks, each unchanged, one colour, moved or raw.
				codes.push_back(8);
				byte s = 0;
				Bytes subData, subMotion;
				for (int sub = 0; sub < 4; ++sub) {
					const int sx = x + (sub & 1) * 2, sy = y + (sub >> 1) * 2;
					byte q[4], sm;
					bool same = true;
					for (int k = 0; k < 4; ++k) {
						q[k] = cur[(sy + k / 2) * w + sx + k % 2];
						same = same && q[k] == prev[(sy + k / 2) * w + sx + k % 2];
					}
					int kind;
					if (same) {
						kind = 0;
					} else if (std::count(q, q + 4, q[0]) == 4) {
						kind = 1;
						subData.push_back(q[0]);
					} else if (dxaFindMotion(prev, cur, w, h, sx, sy, 2, sm)) {
						kind = 2;
						subMotion.push_back(sm);
					} else {
						kind = 3;
						subData.insert(subData.end(), q, q + 4);
					}
					s = (byte)(s | kind << (6 - 2 * sub));
				}
				masks.push_back(s);
				append(data, subData);
				append(motion, subMotion);
			} else {
				codes.push_back(3);
				data.insert(data.end(), px, px + 16);
			}
		}
	Bytes out;
	putBE32(out, (uint32)data.size());
	putBE32(out, (uint32)motion.size());
	putBE32(out, (uint32)masks.size());
	append(out, codes);
	append(out, data);
	append(out, motion);
	append(out, masks);
	return out;
}

} // namespace VideoTest

#endif
