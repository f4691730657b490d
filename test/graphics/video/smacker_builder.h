// Writing Smacker files for the tests. The frames are generated block by block (fill, mono, full in
// each mode, skip) together with the picture they must decode to; the values each tree has to code are
// gathered first, then balanced trees over them are written and the frames coded, sometimes through the
// cache leaves of the big trees. Sound chunks are given as they stand.
#ifndef TEST_GRAPHICS_VIDEO_SMACKER_BUILDER_H
#define TEST_GRAPHICS_VIDEO_SMACKER_BUILDER_H

#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test/graphics/video/video_test_support.h"

namespace VideoTest {

// Bits least significant first.
struct LsbBitWriter {
	Bytes out;
	uint32 acc = 0;
	int n = 0;
	void put(uint32 value, int bits) {
		for (int i = 0; i < bits; ++i) {
			acc |= ((value >> i) & 1) << n;
			if (++n == 8) {
				out.push_back((byte)acc);
				acc = 0;
				n = 0;
			}
		}
	}
	// Code bits in the order the decoder reads them.
	void putCode(const std::vector<int> &code) {
		for (int b : code)
			put((uint32)b, 1);
	}
	Bytes finish() {
		if (n)
			out.push_back((byte)acc);
		acc = 0;
		n = 0;
		return out;
	}
};

// A balanced tree over leaves (in order); code[i] holds the path bits of leaf i.
struct TreeShape {
	std::vector<std::vector<int>> codes;
	// Pre-order description: for each node 1 (inner) or 0 (leaf, with its leaf number).
	std::vector<std::pair<int, int>> preorder;

	explicit TreeShape(size_t leaves) {
		codes.resize(leaves);
		std::vector<int> path;
		build(0, leaves, path);
	}
	void build(size_t from, size_t to, std::vector<int> &path) {
		if (to - from == 1) {
			preorder.push_back({0, (int)from});
			codes[from] = path;
			return;
		}
		preorder.push_back({1, -1});
		const size_t mid = (from + to) / 2;
		path.push_back(0);
		build(from, mid, path);
		path.back() = 1;
		build(mid, to, path);
		path.pop_back();
	}
};

// A small tree over at least two byte values.
struct SmallTreeEnc {
	std::vector<byte> values;
	std::map<byte, std::vector<int>> code;
	explicit SmallTreeEnc(std::set<byte> set) {
		for (byte extra = 0; set.size() < 2; ++extra)
			set.insert(extra);
		values.assign(set.begin(), set.end());
		TreeShape shape(values.size());
		for (size_t i = 0; i < values.size(); ++i)
			code[values[i]] = shape.codes[i];
		_shape = shape.preorder;
	}
	void write(LsbBitWriter &w) const {
		w.put(1, 1);
		for (const auto &node : _shape) {
			w.put((uint32)node.first ? 1 : 0, 1);
			if (!node.first)
				w.put(values[node.second], 8);
		}
		w.put(0, 1);
	}

private:
	std::vector<std::pair<int, int>> _shape;
};

// A big tree over 16-bit values plus three escape leaves, with the decoder's cache simulated so that a
// value may be coded through a cache leaf that holds it.
struct BigTreeEnc {
	std::vector<uint32> leaves; // the values, then the three escapes
	uint32 escapes[3];
	std::map<uint32, std::vector<int>> code;
	std::vector<int> escapeCode[3];
	uint32 cache[3] = {0, 0, 0};
	size_t entries = 0;

	explicit BigTreeEnc(std::set<uint32> set) {
		if (set.empty())
			set.insert(0);
		uint32 e = 0xBEEF;
		for (int i = 0; i < 3; ++i) {
			while (set.count(e) || std::find(escapes, escapes + i, e) != escapes + i)
				++e;
			escapes[i] = e;
		}
		leaves.assign(set.begin(), set.end());
		for (uint32 esc : escapes)
			leaves.push_back(esc);
		TreeShape shape(leaves.size());
		for (size_t i = 0; i < leaves.size(); ++i) {
			if (i + 3 >= leaves.size())
				escapeCode[i + 3 - leaves.size()] = shape.codes[i];
			else
				code[leaves[i]] = shape.codes[i];
		}
		_shape = shape.preorder;
		entries = _shape.size();
	}
	// The allocation size a header gives for this tree.
	uint32 allocSize() const { return (uint32)(entries + 16) * 4; }

	void write(LsbBitWriter &w) const {
		std::set<byte> lo, hi;
		for (uint32 v : leaves) {
			lo.insert((byte)v);
			hi.insert((byte)(v >> 8));
		}
		SmallTreeEnc low(lo), high(hi);
		w.put(1, 1);
		low.write(w);
		high.write(w);
		for (uint32 esc : escapes)
			w.put(esc, 16);
		for (const auto &node : _shape) {
			w.put((uint32)node.first ? 1 : 0, 1);
			if (!node.first) {
				const uint32 v = leaves[node.second];
				w.putCode(low.code.at((byte)v));
				w.putCode(high.code.at((byte)(v >> 8)));
			}
		}
		w.put(0, 1);
	}

	void reset() { cache[0] = cache[1] = cache[2] = 0; }
	// Codes v, through a cache leaf when useCache and one holds it.
	void emit(LsbBitWriter &w, uint32 v, bool useCache) {
		int slot = -1;
		for (int i = 0; i < 3 && useCache; ++i)
			if (cache[i] == v) {
				slot = i;
				break;
			}
		w.putCode(slot >= 0 ? escapeCode[slot] : code.at(v));
		if (v != cache[0]) {
			cache[2] = cache[1];
			cache[1] = cache[0];
			cache[0] = v;
		}
	}

private:
	std::vector<std::pair<int, int>> _shape;
};

// One coded symbol of a frame: which tree and which value.
enum SmkTree { kMMap = 0, kMClr = 1, kFull = 2, kType = 3, kRawBits = 4 };
struct Symbol {
	int tree;
	uint32 value;
	int bits; // for kRawBits: the number of bits of value
};

struct SmkSpec {
	std::string signature = "SMK2";
	uint32 width = 32, height = 16;
	int32 rate = 100; // ms per frame when positive
	uint32 flags = 0;
	uint32 trackDesc[7] = {0, 0, 0, 0, 0, 0, 0};
	std::vector<Bytes> palettes; // palette chunk codes per frame (empty: no palette chunk)
	std::vector<std::vector<Symbol>> frames;
	std::vector<Bytes> sound;          // track 0 chunk data (after length and unpacked size) per frame
	std::vector<uint32> unpackedSizes; // per frame, for a compressed track 0
	bool useCache = true;
};

// Generates frames of random block runs, recording both the symbols and the pictures they decode to
// (width x height x (flags ? 2 : 1) bytes each).
struct SmkFrameGenerator {
	std::mt19937 rng;
	uint32 w, h, d;
	bool modes; // full blocks carry mode bits (any signature but SMK2)
	std::vector<byte> picture;

	SmkFrameGenerator(uint32 width, uint32 height, bool doubled, bool withModes, unsigned seed)
	    : rng(seed), w(width), h(height), d(doubled ? 2 : 1), modes(withModes),
	      picture(width * height * (doubled ? 2 : 1), 0) {}

	static int runIndexFor(uint32 len, uint32 &run) {
		static const uint32 big[] = {2048, 1024, 512, 256, 128};
		for (int i = 0; i < 5; ++i)
			if (len >= big[i]) {
				run = big[i];
				return 63 - i;
			}
		run = len > 59 ? 59 : len;
		return (int)run - 1;
	}

	byte *blockAt(uint32 b) { return &picture[(b / (w / 4)) * 4 * d * w + (b % (w / 4)) * 4]; }

	std::vector<Symbol> frame(bool first) {
		std::vector<Symbol> syms;
		const uint32 total = (w / 4) * (h / 4);
		uint32 b = 0;
		while (b < total) {
			int type = rng() % 4;
			if (first && type == 2)
				type = 3;
			uint32 len = 1 + rng() % 8;
			if (rng() % 10 == 0)
				len = 60 + rng() % 200;
			if (len > total - b)
				len = total - b;
			uint32 run;
			const int idx = runIndexFor(len, run);
			const byte fillColor = (byte)(rng() % 256);
			syms.push_back({kType, (uint32)(type | idx << 2 | (type == 3 ? fillColor << 8 : 0)), 0});
			int mode = 0;
			if (type == 1 && modes) {
				mode = rng() % 3;
				if (mode == 1)
					syms.push_back({kRawBits, 1, 1});
				else
					syms.push_back({kRawBits, mode == 2 ? 2u : 0u, 2}); // bits 0 then 1 (mode 2) or 0 0
			}
			for (uint32 i = 0; i < run; ++i, ++b) {
				byte *out = blockAt(b);
				if (type == 0) {
					const uint32 colors = rng() % 65536, mask = rng() % 65536;
					syms.push_back({kMClr, colors, 0});
					syms.push_back({kMMap, mask, 0});
					for (uint32 row = 0; row < 4; ++row)
						for (uint32 rep = 0; rep < d; ++rep)
							for (int k = 0; k < 4; ++k)
								out[(row * d + rep) * w + k] =
								    (mask >> (row * 4 + k)) & 1 ? (byte)(colors >> 8) : (byte)colors;
				} else if (type == 1) {
					auto px = [&]() { return (uint32)(rng() % 4 == 0 ? 0x1234 : rng() % 65536); };
					if (mode == 1) {
						for (int half = 0; half < 2; ++half) {
							const uint32 v = px();
							syms.push_back({kFull, v, 0});
							for (int l = 0; l < 2; ++l) {
								byte *line = out + (half * 2 + l) * w;
								line[0] = line[1] = (byte)v;
								line[2] = line[3] = (byte)(v >> 8);
							}
						}
					} else {
						const uint32 rows = mode == 2 ? 2 : 4, lines = (mode == 2 ? 2 : 1) * d;
						for (uint32 r = 0; r < rows; ++r) {
							const uint32 a = px(), bb = px();
							syms.push_back({kFull, a, 0});
							syms.push_back({kFull, bb, 0});
							for (uint32 l = 0; l < lines; ++l) {
								byte *line = out + (r * lines + l) * w;
								line[0] = (byte)bb;
								line[1] = (byte)(bb >> 8);
								line[2] = (byte)a;
								line[3] = (byte)(a >> 8);
							}
						}
					}
				} else if (type == 3) {
					for (uint32 l = 0; l < 4 * d; ++l)
						memset(out + l * w, fillColor, 4);
				}
			}
		}
		return syms;
	}
};

inline Bytes buildSmacker(SmkSpec &s) {
	std::set<uint32> values[4];
	for (const auto &f : s.frames)
		for (const Symbol &sym : f)
			if (sym.tree < 4)
				values[sym.tree].insert(sym.value);
	BigTreeEnc trees[4] = {BigTreeEnc(values[0]), BigTreeEnc(values[1]), BigTreeEnc(values[2]),
	                       BigTreeEnc(values[3])};
	LsbBitWriter tw;
	for (auto &t : trees)
		t.write(tw);
	Bytes treeData = tw.finish();
	while (treeData.size() % 4)
		treeData.push_back(0);

	std::mt19937 rng(77);
	std::vector<Bytes> frameBytes;
	std::vector<byte> types;
	const bool compressed = (s.trackDesc[0] & 0x80000000) != 0;
	for (size_t i = 0; i < s.frames.size(); ++i) {
		Bytes fb;
		byte type = 0;
		if (i < s.palettes.size() && !s.palettes[i].empty()) {
			type |= 1;
			Bytes pal = s.palettes[i];
			const size_t len = (pal.size() + 1 + 3) / 4;
			fb.push_back((byte)len);
			pal.resize(len * 4 - 1, 0);
			append(fb, pal);
		}
		if (i < s.sound.size() && !s.sound[i].empty()) {
			type |= 2;
			putLE32(fb, (uint32)s.sound[i].size() + 4 + (compressed ? 4 : 0));
			if (compressed)
				putLE32(fb, s.unpackedSizes[i]);
			append(fb, s.sound[i]);
		}
		LsbBitWriter w;
		for (auto &t : trees)
			t.reset();
		for (const Symbol &sym : s.frames[i]) {
			if (sym.tree == kRawBits)
				w.put(sym.value, sym.bits);
			else
				trees[sym.tree].emit(w, sym.value, s.useCache && rng() % 2);
		}
		append(fb, w.finish());
		while (fb.size() % 4)
			fb.push_back(0);
		frameBytes.push_back(fb);
		types.push_back(type);
	}

	Bytes out;
	putTag(out, s.signature.c_str());
	putLE32(out, s.width);
	putLE32(out, s.height);
	putLE32(out, (uint32)s.frames.size());
	putLE32(out, (uint32)s.rate);
	putLE32(out, s.flags);
	for (int i = 0; i < 7; ++i)
		putLE32(out, 0);
	putLE32(out, (uint32)treeData.size());
	for (auto &t : trees)
		putLE32(out, t.allocSize());
	for (uint32 desc : s.trackDesc)
		putLE32(out, desc);
	putLE32(out, 0);
	for (const Bytes &fb : frameBytes)
		putLE32(out, (uint32)fb.size());
	append(out, Bytes(types.begin(), types.end()));
	append(out, treeData);
	for (const Bytes &fb : frameBytes)
		append(out, fb);
	return out;
}

// A palette chunk's codes that set all 256 entries to new 6-bit colours (components below 16, which
// every decoder scales alike), and the RGB palette they give.
inline Bytes fullPaletteCodes(unsigned seed, std::vector<byte> &rgb) {
	std::mt19937 rng(seed);
	Bytes codes;
	rgb.assign(768, 0);
	std::set<uint32> used;
	for (int i = 0; i < 256; ++i) {
		uint32 c;
		do
			c = rng() % 4096;
		while (used.count(c));
		used.insert(c);
		const byte r = (byte)(c & 15), g = (byte)((c >> 4) & 15), b = (byte)(c >> 8);
		codes.insert(codes.end(), {r, g, b});
		rgb[i * 3] = (byte)(r << 2);
		rgb[i * 3 + 1] = (byte)(g << 2);
		rgb[i * 3 + 2] = (byte)(b << 2);
	}
	return codes;
}

} // namespace VideoTest

#endif
